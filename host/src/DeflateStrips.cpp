/*
 * Turns an image into zlib-compressed strips on several threads while the calling thread writes
 * them in order. Strips are grouped into runs; a maker fetches, differences and compresses each
 * strip of a run, and the pipeline hands the runs back by index. Each maker owns a compressor and
 * two scratch buffers, so makers share only the layout, the run arithmetic and the fetch callback,
 * which must therefore tolerate concurrent calls.
 */
#include "DeflateStrips.h"

#include "OrderedPipeline.h"

#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Vemra::Host::detail {

namespace {

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

// The first `channels` samples have no left neighbour and stay as they are, so a row one pixel
// wide is unchanged.
template <class T>
void differenceHorizontally(std::uint8_t* row, std::size_t samples, std::size_t channels)
{
    // From the right end, so every left neighbour is still the original sample when it is used.
    for (std::size_t i = samples; i-- > channels;) {
        T value;
        T left;
        // Copied through memcpy because the row is a byte buffer, which must not be read through a
        // T pointer.
        std::memcpy(&value, row + i * sizeof(T), sizeof(T));
        std::memcpy(&left, row + (i - channels) * sizeof(T), sizeof(T));
        // Wraps modulo the width of T, which a reader's wrapping addition undoes: for bytes, 3
        // after 5 is stored as 254, and 254 + 5 gives 3 again.
        value = static_cast<T>(value - left);
        std::memcpy(row + i * sizeof(T), &value, sizeof(T));
    }
}

// Byte plane p holds byte p of every float counted from the most significant one; the planes'
// bytes are then differenced with the pixel's sample count as the distance, as the
// floating-point predictor of TIFF readers undoes it.
void differenceFloatRow(const std::uint8_t* in, std::uint8_t* out, std::size_t samples, std::size_t channels)
{
    constexpr std::size_t bytes = sizeof(float);
    for (std::size_t plane = 0; plane < bytes; ++plane) {
        // On a little-endian machine 1.0f lies in memory as 00 00 80 3F, so plane 0 takes byte 3,
        // the 3F.
        const std::size_t source = std::endian::native == std::endian::little ? bytes - 1 - plane : plane;
        std::uint8_t* target = out + plane * samples;
        for (std::size_t i = 0; i < samples; ++i)
            target[i] = in[i * bytes + source];
    }
    // Runs over all four planes as one row, so differences cross plane borders: two one-channel
    // samples of 1.0f split into 3F 3F 80 80 00 00 00 00 and become 3F 00 41 00 80 00 00 00.
    differenceHorizontally<std::uint8_t>(out, samples * bytes, channels);
}

// Differences the rows of `strip` in place (the float split needs one row of `spare`).
void applyPredictor(std::vector<std::uint8_t>& strip, std::vector<std::uint8_t>& spare, const StripLayout& layout,
                    std::size_t rows)
{
    const std::size_t samples = layout.width * layout.channels;
    const std::size_t rowBytes = samples * layout.sampleBytes;
    if (layout.predictor == RowPredictor::FloatingPoint)
        spare.resize(rowBytes);
    for (std::size_t y = 0; y < rows; ++y) {
        std::uint8_t* row = strip.data() + y * rowBytes;
        if (layout.predictor == RowPredictor::FloatingPoint) {
            // The split scatters each float across the whole row, so it needs an untouched copy to
            // read from.
            std::memcpy(spare.data(), row, rowBytes);
            differenceFloatRow(spare.data(), row, samples, layout.channels);
        } else if (layout.sampleBytes == 1) {
            differenceHorizontally<std::uint8_t>(row, samples, layout.channels);
        } else if (layout.sampleBytes == 2) {
            differenceHorizontally<std::uint16_t>(row, samples, layout.channels);
        } else {
            differenceHorizontally<std::uint32_t>(row, samples, layout.channels);
        }
    }
}

// One strip, rows `first` up to `end`, fetched, differenced and compressed.
std::vector<std::uint8_t> compressStrip(const StripLayout& layout, const StripRows& fetch, std::size_t first,
                                        std::size_t end, libdeflate_compressor* compressor,
                                        std::vector<std::uint8_t>& strip, std::vector<std::uint8_t>& spare)
{
    const std::size_t stripBytes = (end - first) * layout.width * layout.channels * layout.sampleBytes;
    strip.resize(stripBytes);
    fetch(first, end - first, strip.data());
    applyPredictor(strip, spare, layout, end - first);
    std::vector<std::uint8_t> compressed(libdeflate_zlib_compress_bound(compressor, stripBytes));
    const std::size_t size =
        libdeflate_zlib_compress(compressor, strip.data(), stripBytes, compressed.data(), compressed.size());
    // libdeflate reports output that does not fit as size 0.
    if (size == 0)
        throw std::runtime_error("deflate compression did not fit its bound");
    compressed.resize(size);
    return compressed;
}

// A run of consecutive strips holds at least this much of pixels, so the threads meet at the
// pipeline's lock far less often than they compress.
constexpr std::size_t runBytes = std::size_t{1} << 18;

} // namespace

bool compressStrips(const StripLayout& layout, int level, const StripRows& fetch, const StripWriter& write)
{
    if (layout.rowsPerStrip == 0)
        throw std::invalid_argument("strips need at least one row");
    // Rounds up: 10 rows at 4 per strip give 3 strips, the last with 2 rows.
    const std::size_t strips = (layout.height + layout.rowsPerStrip - 1) / layout.rowsPerStrip;
    if (strips == 0)
        return true;
    const std::size_t stripBytes = layout.rowsPerStrip * layout.width * layout.channels * layout.sampleBytes;
    // With strips of 64 KiB a run holds 4, so 10 strips make 3 runs, the last with 2. Strips
    // larger than runBytes go one to a run, and the inner max avoids dividing by zero when a strip
    // has no bytes.
    const std::size_t stripsPerRun = std::max<std::size_t>(1, runBytes / std::max<std::size_t>(1, stripBytes));
    const std::size_t runs = (strips + stripsPerRun - 1) / stripsPerRun;

    using Run = std::vector<std::vector<std::uint8_t>>;
    const auto newMaker = [&]() -> OrderedPipeline<Run>::Maker {
        // A libdeflate compressor must not be used by two threads at once, so every maker
        // allocates its own. Holding it through shared_ptr keeps the returned lambda copyable.
        auto compressor = std::make_shared<Compressor>(libdeflate_alloc_compressor(level));
        if (!*compressor)
            throw std::bad_alloc();
        auto strip = std::make_shared<std::vector<std::uint8_t>>();
        auto spare = std::make_shared<std::vector<std::uint8_t>>();
        // Refers to this function's locals and parameters; they are declared before the pipeline
        // and so outlive it.
        return [&, compressor, strip, spare](std::size_t run) {
            Run compressed;
            for (std::size_t index = run * stripsPerRun; index < std::min((run + 1) * stripsPerRun, strips); ++index) {
                const std::size_t first = index * layout.rowsPerStrip;
                const std::size_t end = std::min(first + layout.rowsPerStrip, layout.height);
                compressed.push_back(compressStrip(layout, fetch, first, end, compressor->get(), *strip, *spare));
            }
            return compressed;
        };
    };
    OrderedPipeline<Run> pipeline(runs, std::thread::hardware_concurrency(), newMaker);
    Run compressed;
    bool complete = true;
    for (std::size_t run = 0; run < runs && complete; ++run) {
        if (!pipeline.take(run, compressed))
            break;
        // A refused strip ends both loops, so no later strip is offered to `write`.
        for (std::size_t i = 0; i < compressed.size() && complete; ++i)
            complete = write(static_cast<std::uint32_t>(run * stripsPerRun + i), compressed[i]);
    }
    // When take returned false, `complete` is still true, so only an exception from finish keeps
    // that case from returning success.
    pipeline.finish();
    return complete;
}

} // namespace Vemra::Host::detail
