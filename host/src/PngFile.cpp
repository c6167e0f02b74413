// PNG through libpng. libpng reports errors by longjmp, so every function below that holds a
// setjmp point creates no object with a destructor after it: the C++ objects live in the
// callers, which turn a false result into an ImageFileError.

#include "Codecs.h"
#include "PngImageData.h"
#include "SampleCodec.h"
#include "host/ImageFile.h"

#include <png.h>

#include <array>
#include <bit>
#include <cmath>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <span>
#include <utility>

namespace Vemra::Host::detail {

namespace {

constexpr double metresPerInch = 0.0254;

struct PngMessages {
    char error[512] = "";
    int systemError = 0; // errno when the error came
    char warning[256] = ""; // the first warning
    int warnings = 0;
    bool profileRefused = false;
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message)
{
    auto* messages = static_cast<PngMessages*>(png_get_error_ptr(png));
    messages->systemError = errno;
    std::snprintf(messages->error, sizeof messages->error, "%s", message);
    png_longjmp(png, 1);
}

void onPngWarning(png_structp png, png_const_charp message)
{
    auto* messages = static_cast<PngMessages*>(png_get_error_ptr(png));
    if (messages->warnings++ == 0)
        std::snprintf(messages->warning, sizeof messages->warning, "%s", message);
}

class PngReader {
public:
    PngReader()
        : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, &messages, onPngError, onPngWarning))
    {
        if (!png)
            throw std::bad_alloc();
        info = png_create_info_struct(png);
        if (!info) {
            png_destroy_read_struct(&png, nullptr, nullptr);
            throw std::bad_alloc();
        }
    }
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    PngMessages messages;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

class PngWriter {
public:
    PngWriter()
        : png(png_create_write_struct(PNG_LIBPNG_VER_STRING, &messages, onPngError, onPngWarning))
    {
        if (!png)
            throw std::bad_alloc();
        info = png_create_info_struct(png);
        if (!info) {
            png_destroy_write_struct(&png, nullptr);
            throw std::bad_alloc();
        }
    }
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    PngMessages messages;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

// PNG's 16-bit samples are big endian.
void swapBytePairs(std::uint8_t* data, std::size_t samples)
{
    for (std::size_t i = 0; i < samples; ++i)
        std::swap(data[2 * i], data[2 * i + 1]);
}

png_uint_32 pixelsPerMetre(double dpi)
{
    const double ppm = std::round(dpi / metresPerInch);
    return ppm < 1.0 ? 1u : ppm > 2147483647.0 ? 2147483647u : static_cast<png_uint_32>(ppm);
}

// pHYs counts pixels per metre, so a whole dpi value comes back slightly off (72 dpi is
// 2835 per metre, 72.009 dpi); a count that is the rounding of a whole dpi reads as that.
double dpiFromPixelsPerMetre(png_uint_32 ppm)
{
    const double dpi = ppm * metresPerInch;
    const double whole = std::round(dpi);
    return whole >= 1.0 && pixelsPerMetre(whole) == ppm ? whole : dpi;
}

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int channels = 0;
    std::size_t rowBytes = 0;
    Resolution resolution;
};

// Reads up to the image data and sets up the transforms that give 8- or 16-bit gray or RGB,
// with alpha when the file has any, in native byte order.
bool readHeader(PngReader& r, std::FILE* file, PngHeader& header, std::vector<std::uint8_t>& profile)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_init_io(r.png, file);
    png_set_user_limits(r.png, maxDocumentSide, maxDocumentSide);
    png_read_info(r.png, r.info);

    const int colorType = png_get_color_type(r.png, r.info);
    const int bitDepth = png_get_bit_depth(r.png, r.info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(r.png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(r.png);
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(r.png);
    if (bitDepth == 16 && std::endian::native == std::endian::little)
        png_set_swap(r.png);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);

    header.width = png_get_image_width(r.png, r.info);
    header.height = png_get_image_height(r.png, r.info);
    header.bitDepth = png_get_bit_depth(r.png, r.info);
    header.channels = png_get_channels(r.png, r.info);
    header.rowBytes = png_get_rowbytes(r.png, r.info);

    png_charp name = nullptr;
    int compression = 0;
    png_bytep data = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(r.png, r.info, &name, &compression, &data, &length) && data && length > 0)
        profile.assign(data, data + length);

    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = 0;
    if (png_get_pHYs(r.png, r.info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER && x > 0 && y > 0)
        header.resolution = {dpiFromPixelsPerMetre(x), dpiFromPixelsPerMetre(y)};
    return true;
}

bool readRows(PngReader& r, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_read_image(r.png, rows);
    png_read_end(r.png, nullptr);
    return true;
}

struct PngOutput {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_GRAY;
    png_uint_32 pixelsPerMetreX = 0;
    png_uint_32 pixelsPerMetreY = 0;
    const std::uint8_t* profile = nullptr;
    png_uint_32 profileSize = 0;
};

// Signature, header and the chunks before the image data, as libpng writes them.
bool writeHeader(PngWriter& w, std::FILE* file, const PngOutput& out)
{
    // errno at an error then is that of the failing write, if one failed.
    errno = 0;
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    png_init_io(w.png, file);
    png_set_IHDR(w.png, w.info, out.width, out.height, out.bitDepth, out.colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (out.profileSize > 0) {
        // The profile is the document's own, usually read from a PNG: libpng's list of
        // "known incorrect" sRGB profiles must not keep the result from being written.
        png_set_option(w.png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
        // A profile libpng refuses is left out rather than losing the whole result: its
        // refusal is a warning while the profile is set.
        png_set_benign_errors(w.png, 1);
        png_set_iCCP(w.png, w.info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE, out.profile, out.profileSize);
        png_set_benign_errors(w.png, 0);
        w.messages.profileRefused = !png_get_valid(w.png, w.info, PNG_INFO_iCCP);
    }
    png_set_pHYs(w.png, w.info, out.pixelsPerMetreX, out.pixelsPerMetreY, PNG_RESOLUTION_METER);
    png_write_info(w.png, w.info);
    return true;
}

// One whole chunk: length, type, data and checksum.
bool writeChunk(PngWriter& w, const char* type, std::span<const std::uint8_t> data)
{
    errno = 0;
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    png_write_chunk(w.png, reinterpret_cast<png_const_bytep>(type), data.data(), data.size());
    return true;
}

// The document's rows `first` .. `first + count` as the file holds them: PNG's 16-bit
// samples are big endian.
void fetchFileRows(const Document& document, std::size_t first, std::size_t count, std::uint8_t* out)
{
    const std::size_t samples = std::size_t(document.width()) * document.planeCount();
    const PixelRect rows{static_cast<int>(first), 0, static_cast<int>(first + count), document.width()};
    document.readRect(rows, 0, document.planeCount() - 1, out,
                      static_cast<std::ptrdiff_t>(samples * document.bytesPerSample()));
    const std::array<FileChannel, 4> plain{};
    hostToFile(out, count * std::size_t(document.width()), document.depth(),
               std::span(plain.data(), static_cast<std::size_t>(document.planeCount())));
    if (document.depth() == SampleDepth::Bits16 && std::endian::native == std::endian::little)
        swapBytePairs(out, samples * count);
}

} // namespace

Document readPng(const std::string& path, ImageWarnings& warnings)
{
    StdioFile file(path, "rb", path);
    PngReader reader;
    PngHeader header;
    std::vector<std::uint8_t> profile;
    if (!readHeader(reader, file.get(), header, profile))
        throw ImageFileError(path, std::string("not a readable PNG: ") + reader.messages.error);

    const bool colour = header.channels >= 3;
    const bool alpha = header.channels == 2 || header.channels == 4;
    const SampleDepth depth = header.bitDepth == 16 ? SampleDepth::Bits16 : SampleDepth::Bits8;
    Document document = newDocument(path, header.width, header.height,
                                    colour ? ColorMode::RGB : ColorMode::Grayscale, depth, alpha);

    SampleBuffer pixels(header.rowBytes * header.height);
    auto rows = rowPointers(pixels, header.rowBytes, header.height);
    if (!readRows(reader, rows.data()))
        throw ImageFileError(path, std::string("corrupt or truncated PNG: ") + reader.messages.error);

    const std::array<FileChannel, 4> plain{};
    fileToHost(pixels.data(), std::size_t{header.width} * header.height, depth,
               std::span(plain.data(), static_cast<std::size_t>(header.channels)));
    document.writeRect(document.bounds(), 0, document.planeCount() - 1, pixels.data(),
                       static_cast<std::ptrdiff_t>(header.rowBytes));
    document.setIccProfile(std::move(profile));
    document.setResolution(header.resolution);
    // libpng passes over damaged ancillary data (a profile with a bad checksum or invalid
    // contents, say) with a warning: the user hears of it.
    if (reader.messages.warnings > 0)
        warnings.push_back(path + ": damaged data was ignored (" + reader.messages.warning + ")");
    return document;
}

void writePng(const Document& document, int file, const std::string& shownPath, ImageWarnings& warnings)
{
    PngOutput out;
    out.width = static_cast<png_uint_32>(document.width());
    out.height = static_cast<png_uint_32>(document.height());
    out.bitDepth = static_cast<int>(document.depth());
    const bool colour = document.mode() == ColorMode::RGB;
    out.colorType = colour ? (document.hasTransparency() ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB)
                           : (document.hasTransparency() ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY);
    out.pixelsPerMetreX = pixelsPerMetre(document.resolution().horizontal);
    out.pixelsPerMetreY = pixelsPerMetre(document.resolution().vertical);
    out.profile = document.iccProfile().data();
    out.profileSize = static_cast<png_uint_32>(document.iccProfile().size());

    StdioFile stream(file, shownPath);
    PngWriter writer;
    const auto failed = [&] {
        return ImageFileError(shownPath, "cannot write PNG: "
                                             + writeFailure(writer.messages.systemError, writer.messages.error));
    };
    if (!writeHeader(writer, stream.get(), out))
        throw failed();
    // The image data is compressed here, on every core, and stored chunk by chunk as it comes.
    const std::size_t pixelBytes = std::size_t(document.planeCount()) * document.bytesPerSample();
    const PngImageLayout layout{std::size_t(document.width()) * pixelBytes, std::size_t(document.height()), pixelBytes};
    const auto fetch = [&](std::size_t first, std::size_t count, std::uint8_t* rows) {
        fetchFileRows(document, first, count, rows);
    };
    const auto store = [&](std::span<const std::uint8_t> bytes) { return writeChunk(writer, "IDAT", bytes); };
    if (!compressPngImageData(layout, fetch, store) || !writeChunk(writer, "IEND", {}))
        throw failed();
    stream.close(shownPath);
    if (writer.messages.profileRefused)
        warnings.push_back(shownPath + ": the ICC profile was left out: PNG refuses it ("
                           + (writer.messages.warning[0] ? writer.messages.warning : "not valid for this image") + ")");
}

} // namespace Vemra::Host::detail
