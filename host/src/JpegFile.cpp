// JPEG through libjpeg. libjpeg reports errors by calling error_exit, which must not return:
// ours longjmps, so the functions below that hold a setjmp point create no object with a
// destructor after it; the C++ objects live in the callers.

#include "Codecs.h"
#include "SampleCodec.h"
#include "host/ImageFile.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <jerror.h>

#include <array>
#include <cmath>
#include <csetjmp>
#include <memory>

namespace Vemra::Host::detail {

namespace {

// The manager has to stay the first member: libjpeg hands back a pointer to it, which the
// callbacks cast to JpegError.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = "";
    char firstWarning[JMSG_LENGTH_MAX] = "";
};

[[noreturn]] void onJpegError(j_common_ptr info)
{
    // The text is formatted into the struct before the jump, as the caller reads it from there
    // once the function holding the setjmp has returned false.
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// libjpeg answers a truncated file with a warning and grey rows; that must be an error here.
// Other damage libjpeg recovers from (corrupt entropy data, extraneous bytes) is kept to be
// reported.
void onJpegMessage(j_common_ptr info, int level)
{
    // Level -1 is a warning; levels from 0 up are trace messages and are dropped.
    if (level != -1)
        return;
    // The input ended early, or a marker turned up inside the image data. Both take the error path
    // and do not return.
    if (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER)
        onJpegError(info);
    auto* error = reinterpret_cast<JpegError*>(info->err);
    // Replacing emit_message also replaces libjpeg's own counting, so the count is kept here;
    // readJpeg uses it to decide whether to warn. Only the first text is stored.
    if (info->err->num_warnings++ == 0)
        (*info->err->format_message)(info, error->firstWarning);
}

void setUpErrors(JpegError& error)
{
    // Fills in all the default handlers, so it must come before the two replacements or it would
    // undo them.
    jpeg_std_error(&error.manager);
    error.manager.error_exit = onJpegError;
    error.manager.emit_message = onJpegMessage;
}

class JpegDecompressor {
public:
    JpegDecompressor()
    {
        setUpErrors(error);
        // Set before the create call, because creating the object can already report an error
        // through it.
        info.err = &error.manager;
    }
    ~JpegDecompressor()
    {
        // Set only after the create call has returned, so an object that was never created is not
        // destroyed.
        if (created)
            jpeg_destroy_decompress(&info);
    }
    // A copy's info.err would still point at the error member of the original.
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;

    jpeg_decompress_struct info{};
    JpegError error{};
    bool created = false;
};

class JpegCompressor {
public:
    JpegCompressor()
    {
        setUpErrors(error);
        info.err = &error.manager;
    }
    ~JpegCompressor()
    {
        if (created)
            jpeg_destroy_compress(&info);
    }
    JpegCompressor(const JpegCompressor&) = delete;
    JpegCompressor& operator=(const JpegCompressor&) = delete;

    jpeg_compress_struct info{};
    JpegError error{};
    bool created = false;
};

// jpeg_read_icc_profile returns memory from malloc, so it has to go back through free, not delete.
struct FreeBytes {
    void operator()(JOCTET* p) const { std::free(p); }
};

struct JpegHeader {
    unsigned width = 0;
    unsigned height = 0;
    int components = 0;
    bool adobeInverted = false;
    Resolution resolution;
};

// Returns false with the text in d.error.message. On success decompression has already started and
// readRows must follow on the same object.
bool readHeader(JpegDecompressor& d, std::FILE* file, JpegHeader& header, std::vector<std::uint8_t>& profile)
{
    // Each function that calls libjpeg sets its own jump point, since a jump into a function that
    // has returned is undefined.
    if (setjmp(d.error.jump))
        return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_stdio_src(&d.info, file);
    // ICC profiles travel in APP2 markers, which libjpeg discards unless asked to keep them before
    // the header is read.
    jpeg_save_markers(&d.info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&d.info, TRUE);

    // Has to be chosen before jpeg_start_decompress. libjpeg turns YCbCr into RGB and YCCK into
    // CMYK, but not CMYK into RGB, so ink images stay CMYK.
    switch (d.info.jpeg_color_space) {
    case JCS_GRAYSCALE: d.info.out_color_space = JCS_GRAYSCALE; break;
    case JCS_YCbCr:
    case JCS_RGB: d.info.out_color_space = JCS_RGB; break;
    case JCS_CMYK:
    case JCS_YCCK: d.info.out_color_space = JCS_CMYK; break;
    default:
        // No libjpeg error happened here, so the message the caller will show is written by hand.
        std::snprintf(d.error.message, sizeof d.error.message, "unsupported colour space %d",
                      static_cast<int>(d.info.jpeg_color_space));
        return false;
    }

    JOCTET* data = nullptr;
    unsigned int length = 0;
    if (jpeg_read_icc_profile(&d.info, &data, &length)) {
        // No libjpeg call while the owner lives, so no longjmp can skip its destructor.
        const std::unique_ptr<JOCTET, FreeBytes> owned(data);
        profile.assign(data, data + length);
    }
    header.adobeInverted = d.info.saw_Adobe_marker;
    if (d.info.density_unit == 1 || d.info.density_unit == 2) {
        // Unit 2 is dots per centimetre: 118 becomes 118 * 2.54 = 299.72 per inch. Without a unit,
        // or with a zero density, the default resolution stays.
        const double perInch = d.info.density_unit == 2 ? 2.54 : 1.0;
        if (d.info.X_density > 0 && d.info.Y_density > 0)
            header.resolution = {d.info.X_density * perInch, d.info.Y_density * perInch};
    }

    jpeg_start_decompress(&d.info);
    header.width = d.info.output_width;
    header.height = d.info.output_height;
    header.components = d.info.output_components;
    return true;
}

bool readRows(JpegDecompressor& d, JSAMPARRAY rows)
{
    if (setjmp(d.error.jump))
        return false;
    // One call may deliver fewer rows than requested. libjpeg advances output_scanline itself, so
    // the loop continues at the first row still missing; rows needs a pointer for each output row.
    while (d.info.output_scanline < d.info.output_height)
        jpeg_read_scanlines(&d.info, rows + d.info.output_scanline,
                            d.info.output_height - d.info.output_scanline);
    jpeg_finish_decompress(&d.info);
    return true;
}

struct JpegOutput {
    unsigned width = 0;
    unsigned height = 0;
    int components = 0;
    J_COLOR_SPACE space = JCS_GRAYSCALE;
    int quality = 95;
    std::uint16_t densityX = 72;
    std::uint16_t densityY = 72;
    // Borrowed from the document, which must outlive the writeAll call.
    const std::uint8_t* profile = nullptr;
    unsigned int profileSize = 0;
};

bool writeAll(JpegCompressor& c, std::FILE* file, const JpegOutput& out, JSAMPARRAY rows)
{
    if (setjmp(c.error.jump))
        return false;
    jpeg_create_compress(&c.info);
    c.created = true;
    jpeg_stdio_dest(&c.info, file);
    c.info.image_width = out.width;
    c.info.image_height = out.height;
    c.info.input_components = out.components;
    // jpeg_set_defaults derives the file's colour space from this, so it comes first, and the
    // settings after it override the defaults.
    c.info.in_color_space = out.space;
    jpeg_set_defaults(&c.info); // CMYK gets the Adobe marker: its samples are stored inverted
    jpeg_set_quality(&c.info, out.quality, TRUE);
    // Full-resolution colour: the result of an enlargement should not lose chroma detail.
    for (int i = 0; i < c.info.num_components; ++i) {
        c.info.comp_info[i].h_samp_factor = 1;
        c.info.comp_info[i].v_samp_factor = 1;
    }
    // The JFIF marker carries the density; libjpeg leaves it out for CMYK, where it would be
    // the only place for the resolution, and its reader takes it with an Adobe marker.
    c.info.write_JFIF_header = TRUE;
    c.info.density_unit = 1;
    c.info.X_density = out.densityX;
    c.info.Y_density = out.densityY;
    jpeg_start_compress(&c.info, TRUE);
    // Markers belong between starting the compressor and the first scanline.
    if (out.profileSize > 0)
        jpeg_write_icc_profile(&c.info, out.profile, out.profileSize);
    while (c.info.next_scanline < c.info.image_height)
        jpeg_write_scanlines(&c.info, rows + c.info.next_scanline, c.info.image_height - c.info.next_scanline);
    jpeg_finish_compress(&c.info);
    return true;
}

std::uint16_t density(double dpi)
{
    // The density field has 16 bits and zero would mean no density, so the value is clamped to
    // 1..65535: 299.72 becomes 300, and 0.3 rounds to 0 and becomes 1.
    const double d = std::round(dpi);
    return d < 1.0 ? 1 : d > 65535.0 ? 65535 : static_cast<std::uint16_t>(d);
}

} // namespace

Document readJpeg(const std::string& path, ImageWarnings& warnings)
{
    // Declared before the decompressor, so the stream outlives the libjpeg object that reads from
    // it.
    StdioFile file(path, "rb", path);
    JpegDecompressor decompressor;
    JpegHeader header;
    std::vector<std::uint8_t> profile;
    if (!readHeader(decompressor, file.get(), header, profile))
        throw ImageFileError(path, std::string("not a readable JPEG: ") + decompressor.error.message);

    const ColorMode mode = header.components == 1 ? ColorMode::Grayscale
                           : header.components == 3 ? ColorMode::RGB
                                                    : ColorMode::CMYK;
    Document document = newDocument(path, header.width, header.height, mode, SampleDepth::Bits8, false);
    // Any count other than 1 or 3 was taken for CMYK above. The planes must match it, since the
    // row size below and writeRect both depend on the number.
    if (document.planeCount() != header.components)
        throw ImageFileError(path, "unexpected number of JPEG components");

    const std::size_t rowBytes = std::size_t{header.width} * static_cast<std::size_t>(header.components);
    SampleBuffer pixels(rowBytes * header.height);
    auto rows = rowPointers(pixels, rowBytes, header.height);
    if (!readRows(decompressor, rows.data()))
        throw ImageFileError(path, std::string("corrupt or truncated JPEG: ") + decompressor.error.message);

    // CMYK samples with an Adobe marker are used as they are stored; without it all four inks are
    // inverted to reach the same form.
    if (mode == ColorMode::CMYK && !header.adobeInverted) {
        const std::array<FileChannel, 4> ink{FileChannel::Inverted, FileChannel::Inverted,
                                             FileChannel::Inverted, FileChannel::Inverted};
        fileToHost(pixels.data(), std::size_t{header.width} * header.height, SampleDepth::Bits8, ink);
    }
    document.writeRect(document.bounds(), 0, document.planeCount() - 1, pixels.data(),
                       static_cast<std::ptrdiff_t>(rowBytes));
    document.setIccProfile(std::move(profile));
    document.setResolution(header.resolution);
    // Read after the last row, when all warnings have been counted. The image is still returned.
    if (decompressor.error.manager.num_warnings > 0)
        warnings.push_back(path + ": damaged JPEG data was recovered (" + decompressor.error.firstWarning + ")");
    return document;
}

// Expects a document that canWrite accepted: a Lab image would be labelled grayscale here, and the
// profile size is narrowed unchecked. The quality was checked by writeImageFile.
void writeJpeg(const Document& document, int file, const std::string& shownPath, int quality)
{
    JpegOutput out;
    out.width = static_cast<unsigned>(document.width());
    out.height = static_cast<unsigned>(document.height());
    out.components = document.planeCount();
    out.space = document.mode() == ColorMode::CMYK ? JCS_CMYK
                : document.mode() == ColorMode::RGB ? JCS_RGB
                                                    : JCS_GRAYSCALE;
    out.quality = quality;
    out.densityX = density(document.resolution().horizontal);
    out.densityY = density(document.resolution().vertical);
    out.profile = document.iccProfile().data();
    out.profileSize = static_cast<unsigned int>(document.iccProfile().size());

    auto pixels = interleavedPixels(document);
    const std::size_t rowBytes = std::size_t(document.width()) * static_cast<std::size_t>(document.planeCount());
    auto rows = rowPointers(pixels, rowBytes, static_cast<std::size_t>(document.height()));

    StdioFile stream(file, shownPath);
    JpegCompressor compressor;
    if (!writeAll(compressor, stream.get(), out, rows.data()))
        throw ImageFileError(shownPath, std::string("cannot write JPEG: ") + compressor.error.message);
    // Closed explicitly so that stdio's buffered bytes are written before writeImageFile commits
    // the output.
    stream.close(shownPath);
}

} // namespace Vemra::Host::detail
