#pragma once
// Reading and writing the host's document as a PNG, TIFF or JPEG file.
//
// What each format holds (anything else is refused with an ImageFileError, never
// converted silently):
// - PNG: Grayscale and RGB, 8 and 16 bits, transparency, ICC profile (iCCP), resolution
//   (pHYs). Palette and low-bit-depth files are read as 8-bit RGB or Grayscale, a tRNS
//   chunk as transparency.
// - TIFF: Grayscale, RGB, CMYK and Lab, 8 and 16 bits, 32-bit float for Grayscale and RGB,
//   transparency (the first extra sample when it is associated or unassociated alpha;
//   associated alpha is divided out), ICC profile, resolution. Strips or tiles, contiguous
//   or separate planes, any compression libtiff decodes. Written with Deflate compression.
// - JPEG: 8-bit Grayscale, RGB and CMYK (Adobe-inverted CMYK as image editors write it,
//   plain CMYK is inverted on reading), ICC profile in APP2 chunks, density. No
//   transparency. Written at the quality of WriteOptions with full-resolution colour.
//
// 16-bit samples in files use 0..65535; the document uses the host's 0..32768. Reading
// scales v -> round(v * 32768 / 65535), writing h -> round(h * 65535 / 32768), so a
// document survives a write and a read unchanged. CMYK in files is 0 = no ink; the document
// keeps the host's inverted CMYK. Lab in TIFF is CIELab (signed a, b) on writing; CIELab and
// ICCLab are read.
//
// Reading picks the format by the file's first bytes (the extension does not matter);
// writing picks it by the output's extension (.png, .tif, .tiff, .jpg, .jpeg, any case).
// Writing goes to a new temporary file in the output's folder (TemporaryOutput.h), which
// replaces the output by rename only when everything was written, with the replaced file's
// mode, ACL and extended attributes; on failure the temporary file is removed and an existing output stays as it was.
// Files are never read and written at once, so the input is never changed by reading.
//
// Failures: every problem (missing or unreadable file, unknown format, truncated or corrupt
// data, a file that shrinks while it is read included, since files are read and never mapped
// into memory; a mode or depth the format cannot hold, sizes beyond the document limits)
// throws ImageFileError with one line "<path>: <reason>"; a write that fails on a full disk
// says "out of disk space". The functions are safe to call from several threads on different
// files.

#include "host/Document.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace Vemra::Host {

class ImageFileError : public std::runtime_error {
public:
    ImageFileError(const std::string& path, const std::string& reason)
        : std::runtime_error(path + ": " + reason)
    {
    }
};

enum class ImageFormat { PNG, TIFF, JPEG };

const char* imageFormatName(ImageFormat format);

// The format an output path asks for by its extension; throws ImageFileError for any other.
ImageFormat imageFormatForPath(const std::string& path);

// Whether `format` can hold the document's mode, depth and transparency; when not, `reason`
// (if given) says why.
bool canWrite(ImageFormat format, const Document& document, std::string* reason = nullptr);

struct WriteOptions {
    // JPEG quality 1..100.
    int jpegQuality = 95;
};

// Damage a reader got over, and what a writer had to leave out, one line "<path>: <what>"
// each: a PNG's embedded profile that is damaged (bad checksum, invalid data) and was
// ignored; JPEG data that libjpeg recovered from; a profile the PNG writer refused, which is
// left out of the file.
using ImageWarnings = std::vector<std::string>;

// The document of an image file: its pixels, resolution (72 dpi when the file has none),
// ICC profile (empty when none) and title (the file name without folder). A flat file is
// one background layer, a file with transparency one normal layer.
Document readImageFile(const std::string& path, ImageWarnings* warnings = nullptr);

// Writes the document to `path` in the format of its extension.
void writeImageFile(const Document& document, const std::string& path, const WriteOptions& options = {},
                    ImageWarnings* warnings = nullptr);

} // namespace Vemra::Host
