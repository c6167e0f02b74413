// TIFF through libtiff. Errors come through a per-file handler that keeps the first message;
// every libtiff call's result is checked, so no error passes unnoticed.

#include "Codecs.h"
#include "DeflateStrips.h"
#include "SampleCodec.h"
#include "host/ImageFile.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <span>

#include <unistd.h>

namespace Vemra::Host::detail {

namespace {

// The fastest level: on photographs the files come out about a tenth larger than at the
// usual level 6, for a fifth of the time.
constexpr int deflateLevel = 1;

// Strips and tiles of real files are far smaller; this only stops a hostile header from
// making libtiff allocate gigabytes for one of them.
constexpr tmsize_t maxChunkAllocation = tmsize_t{1} << 30;

// onTiffError fills this through a raw pointer, so it must outlive the TIFF opened with it.
// readTiff and writeTiff declare it before their TiffPtr, which makes the TIFF close first even
// when an exception unwinds them.
struct TiffMessages {
    std::string error;
    int systemError = 0; // errno when the first error came
};

// Called by libtiff in the middle of its own work. errno is saved before the formatting can change
// it, and an error that follows the first is ignored, so the text and the errno kept belong
// together. Text beyond 511 characters is cut. The nonzero result tells libtiff that the message
// is dealt with and must not go on to the global handler.
int onTiffError(TIFF*, void* userData, const char* module, const char* format, va_list args)
{
    const int systemError = errno;
    auto* messages = static_cast<TiffMessages*>(userData);
    if (messages->error.empty()) {
        messages->systemError = systemError;
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        messages->error = module ? std::string(module) + ": " + text : std::string(text);
    }
    return 1;
}

// Warnings are dropped. The nonzero result keeps libtiff from passing them to its global handler,
// which prints to stderr by default.
int onTiffWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

using OptionsPtr = std::unique_ptr<TIFFOpenOptions, OptionsDeleter>;

// Options that keep libtiff's first error in `messages`.
OptionsPtr openOptions(TiffMessages& messages)
{
    OptionsPtr options(TIFFOpenOptionsAlloc());
    if (!options)
        throw std::bad_alloc();
    // The address of `messages` comes back as onTiffError's user data, for this TIFF alone, so
    // files open at the same time do not mix their errors.
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onTiffError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onTiffWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), maxChunkAllocation);
    return options;
}

// The common end of both openTiff overloads: takes ownership of an open TIFF, or turns null into
// an exception. The handler has run by then, so `messages` already holds the reason if libtiff
// gave one.
TiffPtr opened(TIFF* tiff, const TiffMessages& messages, const std::string& shownPath)
{
    if (!tiff)
        throw ImageFileError(shownPath, "cannot open as TIFF: "
                                            + writeFailure(messages.systemError, messages.error.empty()
                                                                                     ? std::string("unknown reason")
                                                                                     : messages.error));
    return TiffPtr(tiff);
}

TiffPtr openTiff(const std::string& file, const char* mode, TiffMessages& messages, const std::string& shownPath)
{
    // Needed only until the open call returns: libtiff copies the handlers and the limit into the
    // TIFF, so the options may be freed while it is in use.
    const OptionsPtr options = openOptions(messages);
    return opened(TIFFOpenExt(file.c_str(), mode, options.get()), messages, shownPath);
}

// Through a duplicate of the open `file`, which goes with the TIFF.
TiffPtr openTiff(int file, const char* mode, TiffMessages& messages, const std::string& shownPath)
{
    const OptionsPtr options = openOptions(messages);
    const int own = duplicateDescriptor(file, shownPath);
    // A new file's header is written here.
    errno = 0;
    TIFF* tiff = TIFFFdOpenExt(own, shownPath.c_str(), mode, options.get());
    // libtiff takes over the descriptor only when the open succeeds; after that TIFFClose closes
    // it. On failure it is still ours and would leak. An errno that came with a reported error is
    // already in `messages`, so close() cannot disturb it.
    if (!tiff)
        ::close(own);
    return opened(tiff, messages, shownPath);
}

// The fallback serves failures seen only in a return value, such as a chunk that decodes to fewer
// bytes than needed without an error message.
std::string reasonOr(const TiffMessages& messages, const char* fallback)
{
    return messages.error.empty() ? std::string(fallback) : messages.error;
}

// What the reader makes of the file's tags.
struct TiffLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t samplesPerPixel = 1;
    // TIFF's own default for a file without the tag. readLayout then refuses such a file, since it
    // accepts 8, 16 and 32 bits only.
    std::uint16_t bitsPerSample = 1;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    bool separatePlanes = false;
    ColorMode mode = ColorMode::Grayscale;
    SampleDepth depth = SampleDepth::Bits8;
    int colourChannels = 1;
    bool alpha = false;
    // Implies `alpha`: the samples are then unpremultiplied by the last channel kept.
    bool associatedAlpha = false;
};

// Reads the tags and throws for whatever the later steps cannot handle. A layout that comes back
// has 8, 16 or 32 bits per sample, at least as many samples per pixel as its mode has colours, and
// one more when `alpha` is set. readPixels and placeChunk depend on this and do not check it
// again.
TiffLayout readLayout(TIFF* tiff, const std::string& path)
{
    TiffLayout layout;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height))
        throw ImageFileError(path, "TIFF without image size");
    // The defaulted calls fill in the TIFF default where a tag is absent. Size and photometric
    // interpretation have none that could be used here, so their absence is an error.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &layout.sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric))
        throw ImageFileError(path, "TIFF without photometric interpretation");
    layout.separatePlanes = planar == PLANARCONFIG_SEPARATE;

    switch (layout.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE: layout.mode = ColorMode::Grayscale; break;
    case PHOTOMETRIC_RGB: layout.mode = ColorMode::RGB; break;
    case PHOTOMETRIC_SEPARATED: {
        std::uint16_t inkSet = INKSET_CMYK;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
        if (inkSet != INKSET_CMYK)
            throw ImageFileError(path, "TIFF separations other than CMYK are not supported");
        layout.mode = ColorMode::CMYK;
        break;
    }
    // The two differ in how a and b are stored: CIELAB as two's complement, ICCLAB as unsigned
    // values with an offset. Both become Lab here, and channelKinds later tells them apart by
    // `photometric`.
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB: layout.mode = ColorMode::Lab; break;
    default:
        throw ImageFileError(path, "TIFF photometric interpretation " + std::to_string(layout.photometric)
                                       + " is not supported (gray, RGB, CMYK and Lab are)");
    }
    layout.colourChannels = colourPlaneCount(layout.mode);
    // With fewer samples than colours, placeChunk would copy past the end of each pixel: an RGB
    // file with 2 samples per pixel would have 3 read from each, and bytes beyond the chunk from
    // the last.
    if (layout.samplesPerPixel < layout.colourChannels)
        throw ImageFileError(path, "TIFF has " + std::to_string(layout.samplesPerPixel) + " samples per pixel, "
                                       + colorModeName(layout.mode) + " needs "
                                       + std::to_string(layout.colourChannels));

    const bool lab = layout.mode == ColorMode::Lab;
    if (layout.bitsPerSample == 8 || layout.bitsPerSample == 16) {
        // Signed samples are accepted for Lab alone, where a and b may be negative. The format has
        // no further effect: which channels are converted as signed follows from the photometric
        // interpretation.
        if (layout.sampleFormat != SAMPLEFORMAT_UINT && !(lab && layout.sampleFormat == SAMPLEFORMAT_INT))
            throw ImageFileError(path, "TIFF integer samples must be unsigned");
        layout.depth = layout.bitsPerSample == 8 ? SampleDepth::Bits8 : SampleDepth::Bits16;
    } else if (layout.bitsPerSample == 32 && layout.sampleFormat == SAMPLEFORMAT_IEEEFP) {
        layout.depth = SampleDepth::Float32;
    } else {
        throw ImageFileError(path, "TIFF with " + std::to_string(layout.bitsPerSample)
                                       + "-bit samples of format " + std::to_string(layout.sampleFormat)
                                       + " is not supported (8, 16 bits or 32-bit float are)");
    }
    if (!isSupported(layout.mode, layout.depth))
        throw ImageFileError(path, std::string(colorModeName(layout.mode)) + " TIFF with "
                                       + std::to_string(layout.bitsPerSample) + "-bit samples is not supported");

    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    // The tag alone is not enough. An RGB file with 3 samples per pixel may still list an extra
    // one; taking it for alpha would make the reader keep 4 samples of a pixel that has 3.
    // `extraTypes` points into libtiff's memory and must not be freed.
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) && extraCount > 0 && extraTypes
        && layout.samplesPerPixel > layout.colourChannels) {
        // Only the first extra sample can be the transparency; others (spot or mask channels)
        // are not part of the host's one-layer document and are left out.
        layout.alpha = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA;
        layout.associatedAlpha = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    return layout;
}

// Copies one decoded strip or tile into the interleaved image buffer, keeping the first
// `keep` samples of each pixel (contiguous) or filling channel `channel` (separate planes).
template <std::size_t N>
void placeChunk(const std::uint8_t* chunk, std::size_t chunkRowBytes, std::size_t chunkStride,
                std::size_t rows, std::size_t cols, std::size_t keep, std::uint8_t* image,
                std::size_t imageRowBytes, std::size_t imageStride)
{
    // The two strides differ when samples are left out. For 8-bit RGB with alpha and a spot
    // channel, `in` moves 5 bytes per pixel and `out` 4, and 4 bytes are copied. For a separate
    // plane `in` moves 1 byte, `out` a whole pixel, and 1 byte is copied.
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint8_t* in = chunk + y * chunkRowBytes;
        std::uint8_t* out = image + y * imageRowBytes;
        for (std::size_t x = 0; x < cols; ++x, in += chunkStride, out += imageStride)
            std::memcpy(out, in, keep * N);
    }
}

// Turns the sample size into a template argument, so that the inner copy is compiled for each
// width. readLayout lets only 1, 2 and 4 bytes through, hence 4 as the default case.
void placeChunk(std::size_t sampleBytes, const std::uint8_t* chunk, std::size_t chunkRowBytes,
                std::size_t chunkStride, std::size_t rows, std::size_t cols, std::size_t keep,
                std::uint8_t* image, std::size_t imageRowBytes, std::size_t imageStride)
{
    switch (sampleBytes) {
    case 1: placeChunk<1>(chunk, chunkRowBytes, chunkStride, rows, cols, keep, image, imageRowBytes, imageStride); break;
    case 2: placeChunk<2>(chunk, chunkRowBytes, chunkStride, rows, cols, keep, image, imageRowBytes, imageStride); break;
    default: placeChunk<4>(chunk, chunkRowBytes, chunkStride, rows, cols, keep, image, imageRowBytes, imageStride); break;
    }
}

// Decodes every strip or tile into `image` (width x height pixels of `keep` samples).
void readPixels(TIFF* tiff, const TiffLayout& layout, std::size_t keep, SampleBuffer& image,
                TiffMessages& messages, const std::string& path)
{
    const bool tiled = TIFFIsTiled(tiff) != 0;
    std::uint32_t chunkWidth = layout.width;
    std::uint32_t chunkHeight = layout.height;
    if (tiled) {
        if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &chunkWidth) || !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &chunkHeight))
            throw ImageFileError(path, "TIFF tiles without a size");
    } else {
        std::uint32_t rowsPerStrip = layout.height;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        // The tag may be 0, or 4294967295 for a single strip holding the whole image. Keeping it
        // within 1 and the height makes the buffer no larger than the image needs: at height 10
        // the latter becomes 10. A height of 0 still gives 0 and is refused below.
        chunkHeight = std::min(std::max<std::uint32_t>(rowsPerStrip, 1), layout.height);
    }
    // A step of 0 would keep the loops over the chunks from ever ending.
    if (chunkWidth == 0 || chunkHeight == 0)
        throw ImageFileError(path, "TIFF with empty tiles");

    const std::size_t sampleBytes = layout.bitsPerSample / 8;
    // With separate planes a strip or tile holds one channel only, so neighbouring samples in it
    // belong to neighbouring pixels.
    const std::size_t samplesPerChunkPixel = layout.separatePlanes ? 1 : layout.samplesPerPixel;
    const std::size_t chunkStride = samplesPerChunkPixel * sampleBytes;
    const std::size_t chunkRowBytes = std::size_t{chunkWidth} * chunkStride;
    const std::uint64_t chunkBytes64 = std::uint64_t{chunkRowBytes} * chunkHeight;
    if (chunkBytes64 > static_cast<std::uint64_t>(maxChunkAllocation))
        throw ImageFileError(path, "TIFF strips or tiles are too large");
    const auto chunkBytes = static_cast<tmsize_t>(chunkBytes64);
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(chunkBytes));

    const std::size_t imageStride = keep * sampleBytes;
    const std::size_t imageRowBytes = std::size_t{layout.width} * imageStride;
    // Contiguous chunks carry all channels and need one pass. Separate planes take one pass per
    // kept channel, and the planes after those are not decoded.
    const std::size_t planes = layout.separatePlanes ? keep : 1;
    for (std::size_t plane = 0; plane < planes; ++plane) {
        const auto sample = static_cast<std::uint16_t>(plane);
        for (std::uint32_t top = 0; top < layout.height; top += chunkHeight) {
            for (std::uint32_t left = 0; left < layout.width; left += chunkWidth) {
                // Chunks at the bottom and right edges may reach beyond the image, and only the
                // part inside is copied. With a width of 100 and tiles 64 wide, `cols` is 64 and
                // then 36.
                const std::size_t rows = std::min(chunkHeight, layout.height - top);
                const std::size_t cols = std::min(chunkWidth, layout.width - left);
                tmsize_t got;
                if (tiled)
                    got = TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, left, top, 0, sample), chunk.data(), chunkBytes);
                else
                    got = TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, top, sample), chunk.data(), chunkBytes);
                // A strip may legitimately end after its last image row; anything shorter is damage.
                const auto needed = static_cast<tmsize_t>((rows - 1) * chunkRowBytes + cols * chunkStride);
                // The last row needs only its visible part. For 64-wide tiles of 3-byte pixels
                // with 10 rows and 36 columns in the image, that is 9 * 192 + 36 * 3 = 1836 bytes.
                // The -1 of a failed read is caught here too, as `needed` is at least 1.
                if (got < needed)
                    throw ImageFileError(path, "corrupt or truncated TIFF: " + reasonOr(messages, "image data missing"));
                // The last term selects the channel within the pixel. It is 0 for contiguous data;
                // for separate planes each pass fills one sample per pixel and the passes together
                // interleave them.
                std::uint8_t* target = image.data() + top * imageRowBytes + left * imageStride + plane * sampleBytes;
                placeChunk(sampleBytes, chunk.data(), chunkRowBytes, chunkStride, rows, cols,
                           layout.separatePlanes ? 1 : keep, target, imageRowBytes, imageStride);
            }
        }
    }
}

// Gives pixels per inch, or a default Resolution when the file states no absolute unit, has no
// horizontal value, or holds a value that isValidResolution refuses. One bad direction discards
// both.
Resolution readResolution(TIFF* tiff)
{
    float x = 0.0f;
    float y = 0.0f;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit == RESUNIT_NONE || !TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x))
        return {};
    // A file with the horizontal value alone is taken to have square pixels.
    if (!TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y))
        y = x;
    // Values per centimetre are multiplied up to inches: 100 per centimetre becomes 254 per inch.
    const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    const Resolution r{x * perInch, y * perInch};
    if (!isValidResolution(r.horizontal) || !isValidResolution(r.vertical))
        return {};
    return r;
}

// Serves both directions: the reader passes the file's photometric interpretation, the writer the
// one it is about to store, so a written file is read back with the same kinds. `count` includes
// alpha, which stays Plain, and must cover the colour channels of `mode`, as they are set by
// index.
std::vector<FileChannel> channelKinds(ColorMode mode, SampleDepth depth, std::uint16_t photometric, std::size_t count)
{
    std::vector<FileChannel> kinds(count, FileChannel::Plain);
    if (mode == ColorMode::CMYK)
        std::fill_n(kinds.begin(), 4, FileChannel::Inverted);
    if (mode == ColorMode::Lab && photometric == PHOTOMETRIC_CIELAB)
        kinds[1] = kinds[2] = FileChannel::Signed;
    // Float is excluded because fileToHost leaves float samples alone; readTiff calls
    // invertFloatGray for them instead.
    if (photometric == PHOTOMETRIC_MINISWHITE && depth != SampleDepth::Float32)
        kinds[0] = FileChannel::Inverted;
    return kinds;
}

void invertFloatGray(std::uint8_t* data, std::size_t pixels, std::size_t stride)
{
    for (std::size_t i = 0; i < pixels; ++i, data += stride) {
        float v;
        std::memcpy(&v, data, sizeof v);
        v = 1.0f - v;
        std::memcpy(data, &v, sizeof v);
    }
}

} // namespace

// Decodes the whole image into one interleaved buffer, converts it there step by step and then
// writes it to the document in one call. The conversions must keep their order: alpha is divided
// out first, then gray is inverted and the samples scaled.
Document readTiff(const std::string& path)
{
    TiffMessages messages;
    // Read, not mapped: a file that shrinks while it is read would end the process with SIGBUS
    // where a read gives a short count.
    TiffPtr tiff = openTiff(path, "rm", messages, path);
    const TiffLayout layout = readLayout(tiff.get(), path);
    Document document = newDocument(path, layout.width, layout.height, layout.mode, layout.depth, layout.alpha);

    // The colour channels plus alpha if the layout has one. Further extra samples are dropped by
    // placeChunk, which leaves alpha last, where unpremultiply looks for it.
    const std::size_t keep = static_cast<std::size_t>(document.planeCount());
    const std::size_t pixelCount = std::size_t{layout.width} * layout.height;
    SampleBuffer image(pixelCount * keep * static_cast<std::size_t>(document.bytesPerSample()));
    readPixels(tiff.get(), layout, keep, image, messages, path);

    // Works on the file's values, as those were multiplied by alpha. In 8-bit min-is-white gray,
    // 64 at alpha 128 gives 128, which then inverts to 127. Inverting first would give 191, and
    // the division would push that to the limit of 255.
    if (layout.associatedAlpha)
        unpremultiply(image.data(), pixelCount, layout.depth, static_cast<int>(keep));
    if (layout.photometric == PHOTOMETRIC_MINISWHITE && layout.depth == SampleDepth::Float32)
        invertFloatGray(image.data(), pixelCount, keep * sizeof(float));
    const auto kinds = channelKinds(layout.mode, layout.depth, layout.photometric, keep);
    fileToHost(image.data(), pixelCount, layout.depth, kinds);
    document.writeRect(document.bounds(), 0, document.planeCount() - 1, image.data(),
                       static_cast<std::ptrdiff_t>(std::size_t{layout.width} * keep * document.bytesPerSample()));

    std::uint32_t profileSize = 0;
    void* profile = nullptr;
    // The profile's memory belongs to libtiff and is gone once the TIFF closes.
    if (TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile && profileSize > 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(profile);
        document.setIccProfile({bytes, bytes + profileSize});
    }
    document.setResolution(readResolution(tiff.get()));
    return document;
}

// Sets the tags through libtiff, has the strips compressed outside it, stores them raw and writes
// the directory last. The tags must therefore describe exactly what compressStrips produces.
// `file` stays open for the caller, since the TIFF works on a duplicate.
void writeTiff(const Document& document, int file, const std::string& shownPath)
{
    const std::size_t planes = static_cast<std::size_t>(document.planeCount());
    const std::size_t pixelCount = std::size_t(document.width()) * document.height();
    // The size before compression, counted in 64 bits. Above 2 GiB the mode gets an 8, for BigTIFF
    // with its 64-bit offsets: 30000 x 20000 pixels of 16-bit RGB are 3.6 GB and take that form.
    const std::uint64_t dataBytes = std::uint64_t{pixelCount} * planes * document.bytesPerSample();
    // Classic TIFF addresses 4 GiB; compression usually shrinks the data, but not always.
    const char* mode = dataBytes > (std::uint64_t{1} << 31) ? "w8" : "w";

    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    switch (document.mode()) {
    case ColorMode::Grayscale: photometric = PHOTOMETRIC_MINISBLACK; break;
    case ColorMode::RGB: photometric = PHOTOMETRIC_RGB; break;
    case ColorMode::CMYK: photometric = PHOTOMETRIC_SEPARATED; break;
    case ColorMode::Lab: photometric = PHOTOMETRIC_CIELAB; break;
    }
    // For Lab this makes a and b signed, as the CIELAB interpretation chosen above requires; for
    // CMYK it inverts the four inks.
    const auto kinds = channelKinds(document.mode(), document.depth(), photometric, planes);

    TiffMessages messages;
    TiffPtr tiff = openTiff(file, mode, messages, shownPath);
    TIFF* t = tiff.get();
    const bool isFloat = document.depth() == SampleDepth::Float32;
    // The chain stops at the first tag refused. The compression has to be set before the
    // predictor, because libtiff knows the predictor tag only once a codec that has it is chosen.
    // The numeric value of SampleDepth is stored as the bit count.
    bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(document.width()))
              && TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(document.height()))
              && TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(planes))
              && TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(document.depth()))
              && TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, isFloat ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT)
              && TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric)
              && TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
              && TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE)
              && TIFFSetField(t, TIFFTAG_PREDICTOR, isFloat ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL)
              && TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH)
              && TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(document.resolution().horizontal))
              && TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(document.resolution().vertical));
    // libtiff's choice from the row size set above.
    const std::uint32_t rowsPerStrip = TIFFDefaultStripSize(t, 0);
    // The same number goes to compressStrips below. If the two differed, a reader would expect
    // other rows in each strip than are there.
    ok = ok && TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    if (ok && document.mode() == ColorMode::CMYK)
        ok = TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
    if (ok && document.hasTransparency()) {
        // Unassociated, because document colour is not multiplied by alpha; readTiff divides it
        // out on the way in.
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        ok = TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    // TIFFSetField takes variable arguments and reads a 32-bit count here, so the cast is needed:
    // a size_t would be passed as another type.
    if (ok && !document.iccProfile().empty())
        ok = TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(document.iccProfile().size()),
                          document.iccProfile().data());
    if (ok && !document.title().empty())
        ok = TIFFSetField(t, TIFFTAG_DOCUMENTNAME, document.title().c_str());
    if (!ok)
        throw ImageFileError(shownPath, "cannot write TIFF tags: " + reasonOr(messages, "unknown reason"));

    // The strips are made here, on every core, and handed to libtiff as they are stored.
    const StripLayout strips{std::size_t(document.width()), std::size_t(document.height()), planes,
                             std::size_t(document.bytesPerSample()), rowsPerStrip,
                             isFloat ? RowPredictor::FloatingPoint : RowPredictor::Horizontal};
    const std::size_t rowBytes = std::size_t(document.width()) * planes * document.bytesPerSample();
    const auto fetch = [&](std::size_t first, std::size_t count, std::uint8_t* out) {
        // The rectangle is given as top, left, bottom and right, with the end row not included.
        const PixelRect rows{static_cast<int>(first), 0, static_cast<int>(first + count), document.width()};
        document.readRect(rows, 0, document.planeCount() - 1, out, static_cast<std::ptrdiff_t>(rowBytes));
        // Converts the copy in `out`, so the document keeps its own samples.
        hostToFile(out, count * std::size_t(document.width()), document.depth(), kinds);
    };
    // Stored as they are: the file is in this machine's byte order, as the fetched rows are.
    const auto store = [t](std::uint32_t strip, std::span<const std::uint8_t> bytes) {
        // libtiff only reads the bytes it is given.
        auto* data = const_cast<std::uint8_t*>(bytes.data());
        const auto size = static_cast<tmsize_t>(bytes.size());
        // errno at an error then is that of the failing write, if one failed.
        errno = 0;
        // The raw call bypasses libtiff's codec and predictor, so the bytes must already be in the
        // form the tags declare. It returns the number of bytes stored, or -1 on failure.
        return TIFFWriteRawStrip(t, strip, data, size) == size;
    };
    // Captures by reference, so the exception carries what `messages` holds at the moment of the
    // failure and not at this point.
    const auto failed = [&] {
        return ImageFileError(shownPath, "cannot write TIFF: "
                                             + writeFailure(messages.systemError, reasonOr(messages, "write failed")));
    };
    const bool written = compressStrips(strips, deflateLevel, fetch, store);
    if (!written)
        throw failed();
    // Clears what earlier calls left behind, so that an error from the directory is not reported
    // with an unrelated errno.
    errno = 0;
    if (!TIFFWriteDirectory(t))
        throw failed();
    // TIFFClose reports no failure; the directory written above has flushed all data.
    tiff.reset();
    // Closing returns no result, but an error during it still reaches onTiffError, so the messages
    // are looked at once more after the reset. This also catches an earlier error that no return
    // value showed.
    if (!messages.error.empty())
        throw failed();
}

} // namespace Vemra::Host::detail
