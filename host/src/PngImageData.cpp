#include "PngImageData.h"

#include "OrderedPipeline.h"

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace Vemra::Host::detail {

namespace {

// Paeth on every row: on photographs it keeps files about as small as libpng's trial of all
// five filters per row (a few per cent either way), and with run-length matching (below) its
// files come out smaller than libpng's level 6 for a fraction of the time.
constexpr std::uint8_t paethFilter = 4;

// The filtered bytes of one band, about a megabyte: enough for every core to have several
// bands of a large image while the joins (a flushed block each) cost nothing worth counting.
constexpr std::size_t bandBytes = std::size_t{1} << 20;

// Deflate's window: a band sees this much of the data before it.
constexpr std::size_t windowBytes = std::size_t{1} << 15;

// CMF: deflate with a 32 KiB window; FLG: no dictionary, the fastest compression, check bits.
constexpr std::uint8_t zlibHeader[2] = {0x78, 0x01};

// Of left, up and up-left, the one nearest to left + up - upLeft, ties in that order. Without
// branches: on photographs the choice is as good as random.
inline std::uint8_t paethPredictor(int left, int up, int upLeft)
{
    const int towardsLeft = std::abs(up - upLeft);
    const int towardsUp = std::abs(left - upLeft);
    const int towardsUpLeft = std::abs(left + up - 2 * upLeft);
    const int upOrUpLeft = towardsUp <= towardsUpLeft ? up : upLeft;
    return static_cast<std::uint8_t>(towardsLeft <= towardsUp && towardsLeft <= towardsUpLeft ? left : upOrUpLeft);
}

// Paeth's residuals of out[from..rowBytes), eight samples at a time in 16-bit lanes with the
// same choice as paethPredictor; returns where the samples it left for the scalar loop begin.
std::size_t filterPaethWide(const std::uint8_t* row, const std::uint8_t* previous, std::uint8_t* out,
                            std::size_t from, std::size_t rowBytes, std::size_t bytesPerPixel)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const auto load = [&](const std::uint8_t* at) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)), zero);
    };
    const auto absolute = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    std::size_t i = from;
    for (; i + 8 <= rowBytes; i += 8) {
        const __m128i left = load(row + i - bytesPerPixel);
        const __m128i up = load(previous + i);
        const __m128i upLeft = load(previous + i - bytesPerPixel);
        const __m128i upStep = _mm_sub_epi16(up, upLeft);
        const __m128i leftStep = _mm_sub_epi16(left, upLeft);
        const __m128i towardsLeft = absolute(upStep);
        const __m128i towardsUp = absolute(leftStep);
        const __m128i towardsUpLeft = absolute(_mm_add_epi16(upStep, leftStep));
        const __m128i notLeft =
            _mm_or_si128(_mm_cmpgt_epi16(towardsLeft, towardsUp), _mm_cmpgt_epi16(towardsLeft, towardsUpLeft));
        const __m128i notUp = _mm_cmpgt_epi16(towardsUp, towardsUpLeft);
        const __m128i upOrUpLeft = _mm_or_si128(_mm_and_si128(notUp, upLeft), _mm_andnot_si128(notUp, up));
        const __m128i prediction = _mm_or_si128(_mm_and_si128(notLeft, upOrUpLeft), _mm_andnot_si128(notLeft, left));
        const __m128i residual = _mm_and_si128(_mm_sub_epi16(load(row + i), prediction), _mm_set1_epi16(0xFF));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(residual, residual));
    }
    return i;
#else
    (void)row, (void)previous, (void)out, (void)rowBytes, (void)bytesPerPixel;
    return from;
#endif
}

// One row with its filter byte; `previous` is the row above, null for the first row (the
// filter then reads zeros above, which makes it subtract the left neighbour only).
void filterRow(const std::uint8_t* row, const std::uint8_t* previous, std::uint8_t* out, std::size_t rowBytes,
               std::size_t bytesPerPixel)
{
    out[0] = paethFilter;
    ++out;
    const std::size_t head = std::min(bytesPerPixel, rowBytes);
    if (!previous) {
        std::copy_n(row, head, out);
        for (std::size_t i = head; i < rowBytes; ++i)
            out[i] = static_cast<std::uint8_t>(row[i] - row[i - bytesPerPixel]);
        return;
    }
    for (std::size_t i = 0; i < head; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - previous[i]);
    for (std::size_t i = filterPaethWide(row, previous, out, head, rowBytes, bytesPerPixel); i < rowBytes; ++i)
        out[i] = static_cast<std::uint8_t>(
            row[i] - paethPredictor(row[i - bytesPerPixel], previous[i], previous[i - bytesPerPixel]));
}

struct CompressedBand {
    std::vector<std::uint8_t> bytes;
    uLong adler = 1;
    std::size_t length = 0; // filtered bytes
};

struct DeflateStreamDeleter {
    void operator()(z_stream* stream) const
    {
        deflateEnd(stream);
        delete stream;
    }
};

using DeflateStream = std::unique_ptr<z_stream, DeflateStreamDeleter>;

DeflateStream newRawDeflateStream()
{
    auto* stream = new z_stream{};
    // Run-length matching only (distance 1): on filtered photographs it finds nearly all that
    // the full search finds, many times faster.
    if (deflateInit2(stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) {
        delete stream;
        throw std::bad_alloc();
    }
    return DeflateStream(stream);
}

// Deflates `data` after `dictionary` into `out` (after what it holds already); the last band
// finishes the stream, the others end with a sync flush.
void deflateBand(z_stream& stream, std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> data,
                 bool last, std::vector<std::uint8_t>& out)
{
    if (deflateReset(&stream) != Z_OK)
        throw std::runtime_error("deflate could not start a band");
    if (!dictionary.empty()
        && deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK)
        throw std::runtime_error("deflate refused the band's window");
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    std::size_t used = out.size();
    // The bound leaves no room for the sync flush's empty block.
    out.resize(used + deflateBound(&stream, static_cast<uLong>(data.size())) + 16);
    stream.next_in = const_cast<Bytef*>(data.data()); // zlib only reads the input
    stream.avail_in = static_cast<uInt>(data.size());
    for (;;) {
        stream.next_out = out.data() + used;
        stream.avail_out = static_cast<uInt>(out.size() - used);
        const int result = deflate(&stream, flush);
        used = out.size() - stream.avail_out;
        if (result == Z_STREAM_END || (!last && result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0))
            break;
        if (result != Z_OK && result != Z_BUF_ERROR)
            throw std::runtime_error("deflate failed");
        out.resize(out.size() * 2);
    }
    out.resize(used);
}

class BandCompressor {
public:
    BandCompressor(const PngImageLayout& layout, const PngRows& fetch, std::size_t rowsPerBand)
        : layout(layout), fetch(fetch), rowsPerBand(rowsPerBand), stream(newRawDeflateStream())
    {
    }

    CompressedBand operator()(std::size_t band)
    {
        const std::size_t filteredRow = layout.rowBytes + 1;
        const std::size_t first = band * rowsPerBand;
        const std::size_t end = std::min(first + rowsPerBand, layout.height);
        // The rows before the band whose filtered bytes make its window, and the row above those.
        const std::size_t windowRows = std::min(first, (windowBytes + filteredRow - 1) / filteredRow);
        const std::size_t filterFirst = first - windowRows;
        const std::size_t fetchFirst = filterFirst > 0 ? filterFirst - 1 : 0;

        raw.resize((end - fetchFirst) * layout.rowBytes);
        fetch(fetchFirst, end - fetchFirst, raw.data());
        filtered.resize((end - filterFirst) * filteredRow);
        for (std::size_t y = filterFirst; y < end; ++y) {
            const std::uint8_t* row = raw.data() + (y - fetchFirst) * layout.rowBytes;
            filterRow(row, y > 0 ? row - layout.rowBytes : nullptr, filtered.data() + (y - filterFirst) * filteredRow,
                      layout.rowBytes, layout.bytesPerPixel);
        }

        const std::span<const std::uint8_t> all(filtered);
        const std::size_t windowLength = std::min(windowRows * filteredRow, windowBytes);
        const auto data = all.subspan(windowRows * filteredRow);
        CompressedBand result;
        result.length = data.size();
        result.adler = adler32_z(1, data.data(), data.size());
        if (band == 0)
            result.bytes.assign(std::begin(zlibHeader), std::end(zlibHeader));
        deflateBand(*stream, all.subspan(windowRows * filteredRow - windowLength, windowLength), data,
                    end == layout.height, result.bytes);
        return result;
    }

private:
    const PngImageLayout& layout;
    const PngRows& fetch;
    const std::size_t rowsPerBand;
    DeflateStream stream;
    std::vector<std::uint8_t> raw;
    std::vector<std::uint8_t> filtered;
};

} // namespace

bool compressPngImageData(const PngImageLayout& layout, const PngRows& fetch, const PngDataWriter& write,
                          unsigned threads)
{
    if (layout.rowBytes == 0 || layout.height == 0 || layout.bytesPerPixel == 0)
        throw std::invalid_argument("PNG image data needs at least one pixel");
    const std::size_t rowsPerBand = std::max<std::size_t>(1, bandBytes / (layout.rowBytes + 1));
    const std::size_t bands = (layout.height + rowsPerBand - 1) / rowsPerBand;

    const auto newMaker = [&]() -> OrderedPipeline<CompressedBand>::Maker {
        auto compressor = std::make_shared<BandCompressor>(layout, fetch, rowsPerBand);
        return [compressor](std::size_t band) { return (*compressor)(band); };
    };
    OrderedPipeline<CompressedBand> pipeline(bands, threads, newMaker);
    CompressedBand band;
    uLong adler = 1;
    bool complete = true;
    for (std::size_t index = 0; index < bands && complete; ++index) {
        if (!pipeline.take(index, band))
            break;
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.length));
        if (index + 1 == bands)
            for (const int shift : {24, 16, 8, 0})
                band.bytes.push_back(static_cast<std::uint8_t>(adler >> shift));
        complete = write(band.bytes);
    }
    pipeline.finish();
    return complete;
}

} // namespace Vemra::Host::detail
