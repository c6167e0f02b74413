/*
 * Reads and writes image files by passing them to the codec of their format. Reading trusts the
 * first bytes of the file and ignores its extension, while writing has no content to look at and
 * goes by the extension. A write is first checked against what the format can hold, then encoded
 * into a temporary output that is committed only after the codec has returned. Failures name the
 * path in an ImageFileError, and running out of memory inside a codec is turned into one too.
 */
#include "host/ImageFile.h"

#include "Codecs.h"
#include "host/TemporaryOutput.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vemra::Host {

namespace {

// The result keeps its dot, so "A.TIFF" gives ".tiff", and a name without an extension gives an
// empty string.
std::string lowerExtension(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// The format by the file's first bytes; throws when it is none of ours.
ImageFormat sniffFormat(const std::string& path)
{
    // Opening a FIFO or a device for reading can block for ever: look before opening, and open
    // without blocking in case the name changed in between.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throw ImageFileError(path, std::string("cannot open: ") + std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        throw ImageFileError(path, "not a regular file");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw ImageFileError(path, std::string("cannot open: ") + std::strerror(errno));
    // Asks about the file actually opened, which may differ from the one stat saw. If it is not
    // regular, nothing is read from it.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    std::array<unsigned char, 8> magic{};
    const ssize_t got = regular ? ::read(fd, magic.data(), magic.size()) : 0;
    // Saved now because close can overwrite errno before the message is built.
    const int readError = errno;
    ::close(fd);
    if (!regular)
        throw ImageFileError(path, "not a regular file");
    if (got < 0)
        throw ImageFileError(path, std::string("cannot read: ") + std::strerror(readError));
    auto starts = [&](std::initializer_list<unsigned char> bytes) {
        // The length is compared first because unread bytes of magic are zero: a 3-byte file of
        // 'I', 'I', 42 would otherwise match the four-byte TIFF signature.
        return static_cast<std::size_t>(got) >= bytes.size() && std::equal(bytes.begin(), bytes.end(), magic.begin());
    };
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return ImageFormat::PNG;
    // II marks little-endian and MM big-endian files; 42 is classic TIFF and 43 is BigTIFF.
    if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42}) || starts({'I', 'I', 43, 0}) || starts({'M', 'M', 0, 43}))
        return ImageFormat::TIFF;
    if (starts({0xFF, 0xD8, 0xFF}))
        return ImageFormat::JPEG;
    if (got == 0)
        throw ImageFileError(path, "the file is empty");
    throw ImageFileError(path, "not a PNG, TIFF or JPEG file");
}

// libjpeg splits a profile into at most 255 APP2 chunks of 65519 bytes.
constexpr std::size_t maxJpegProfileSize = 255 * 65519;

} // namespace

const char* imageFormatName(ImageFormat format)
{
    switch (format) {
    case ImageFormat::PNG: return "PNG";
    case ImageFormat::TIFF: return "TIFF";
    case ImageFormat::JPEG: return "JPEG";
    }
    return "unknown";
}

// Looks at the name alone, so the file need not exist yet.
ImageFormat imageFormatForPath(const std::string& path)
{
    const std::string ext = lowerExtension(path);
    if (ext == ".png")
        return ImageFormat::PNG;
    if (ext == ".tif" || ext == ".tiff")
        return ImageFormat::TIFF;
    if (ext == ".jpg" || ext == ".jpeg")
        return ImageFormat::JPEG;
    throw ImageFileError(path, "unknown image file extension \"" + ext + "\" (use .png, .tif, .tiff, .jpg or .jpeg)");
}

bool canWrite(ImageFormat format, const Document& document, std::string* reason)
{
    // The reason is filled in only on refusal, and a caller that wants just the answer may pass
    // null.
    auto refuse = [&](std::string why) {
        if (reason)
            *reason = std::move(why);
        return false;
    };
    const std::string what = std::string(colorModeName(document.mode())) + " "
                             + std::to_string(static_cast<int>(document.depth())) + "-bit";
    switch (format) {
    case ImageFormat::PNG:
        if (document.mode() != ColorMode::Grayscale && document.mode() != ColorMode::RGB)
            return refuse("PNG cannot hold " + what + " images (Grayscale and RGB only)");
        if (document.depth() == SampleDepth::Float32)
            return refuse("PNG cannot hold " + what + " images (8 and 16 bits only)");
        return true;
    case ImageFormat::JPEG:
        if (document.mode() == ColorMode::Lab)
            return refuse("JPEG cannot hold " + what + " images (Grayscale, RGB and CMYK only)");
        if (document.depth() != SampleDepth::Bits8)
            return refuse("JPEG cannot hold " + what + " images (8 bits only)");
        if (document.hasTransparency())
            return refuse("JPEG cannot hold transparency");
        // The limit comes to 16707345 bytes; writeJpeg relies on it when it narrows the profile
        // size to unsigned int.
        if (document.iccProfile().size() > maxJpegProfileSize)
            return refuse("the ICC profile is too large for JPEG");
        return true;
    case ImageFormat::TIFF:
        // TIFF takes every mode and depth a document can have, so only a profile size beyond 32
        // bits is refused.
        if (document.iccProfile().size() > 0xFFFFFFFFu)
            return refuse("the ICC profile is too large for TIFF");
        return true;
    }
    return refuse("unknown format");
}

Document readImageFile(const std::string& path, ImageWarnings* warnings)
{
    const ImageFormat format = sniffFormat(path);
    ImageWarnings ignored;
    // The codecs take a reference, so a null pointer is replaced by a local list that is dropped
    // on return.
    ImageWarnings& noted = warnings ? *warnings : ignored;
    try {
        switch (format) {
        case ImageFormat::PNG: return detail::readPng(path, noted);
        case ImageFormat::TIFF: return detail::readTiff(path);
        case ImageFormat::JPEG: return detail::readJpeg(path, noted);
        }
    } catch (const std::bad_alloc&) {
        throw ImageFileError(path, "not enough memory to read the image");
    }
    throw ImageFileError(path, "unknown format");
}

void writeImageFile(const Document& document, const std::string& path, const WriteOptions& options,
                    ImageWarnings* warnings)
{
    ImageWarnings ignored;
    const ImageFormat format = imageFormatForPath(path);
    std::string reason;
    // Everything that can be refused from the arguments is refused before the temporary output is
    // created.
    if (!canWrite(format, document, &reason))
        throw ImageFileError(path, reason);
    // Applies to every format, so a bad quality is an error even for a PNG or TIFF.
    if (options.jpegQuality < 1 || options.jpegQuality > 100)
        throw ImageFileError(path, "JPEG quality " + std::to_string(options.jpegQuality) + " outside 1..100");

    // The codecs write to its descriptor; the path goes along for their error messages.
    TemporaryOutput output(path);
    try {
        switch (format) {
        case ImageFormat::PNG:
            detail::writePng(document, output.descriptor(), path, warnings ? *warnings : ignored);
            break;
        case ImageFormat::TIFF: detail::writeTiff(document, output.descriptor(), path); break;
        case ImageFormat::JPEG: detail::writeJpeg(document, output.descriptor(), path, options.jpegQuality); break;
        }
    } catch (const std::bad_alloc&) {
        throw ImageFileError(path, "not enough memory to write the image");
    }
    // Reached only when the codec returned normally: any exception leaves the function before it.
    output.commit();
}

} // namespace Vemra::Host
