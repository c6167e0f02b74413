#pragma once
// The program's side of the block file: reading the document that the block filter saved
// (read form) into a plane in a colour space the engine works in, and writing a result as
// the blocks that the block filter restores into the document (write form). The format is
// in blockfile/BlockFileFormat.h.
//
// Host modes and transparency to the image store's formats (pixelFormatForHostMode): 1 gray
// 8-bit, 3 RGB 8-bit, 4 CMYK 8-bit, 9 Lab 8-bit, 10 gray 16-bit, 11 RGB 16-bit, 12 Lab 16-bit,
// 13 CMYK 16-bit, 16 RGB float, 17 gray float (ids: gray 1, RGB 2..4, CMYK 5..8, Lab 9..11),
// with transparency the alpha channel 13; every other mode gives an empty format.
//
// Reading checks before it allocates or copies anything: the header (its size field, the
// image size, a supported mode, the transparency flag, the profile size, the block count)
// against the rules and the real file size, then every block's tag, rectangle size and
// rectangle against the image, each block exactly one cell of the 1024 x 1024 grid and no
// cell twice; the pixels are read only after their block passed. A profile that does not
// parse, or describes another colour model than the document's, is dropped.
//
// On the way in, 16-bit samples go from the host's 0..32768 to the store's 0..65535, CMYK is
// inverted (the host keeps it as 255 = no ink), float becomes 16-bit, and CMYK and Lab are
// converted into RGB (8-bit stays 8-bit, else 16-bit) in the RGB working profile; gray and
// RGB keep their profile, or get their model's working profile. On the way out everything is
// undone into the document's own format and profile.
//
// Pure file work: no host call. Any thread, one call per file.

#include "datastorage/ColorProfileRef.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"

#include <cstdint>
#include <string>

namespace Vemra::HostLink {

DataStorage::PixelFormat pixelFormatForHostMode(int32_t mode, bool transparency);

// The document as the block filter saved it.
struct LoadedDocument {
    // The document's own channels and sample types (store types), and its own profile (null
    // when it has none, or it does not parse or fit).
    DataStorage::PixelFormat documentFormat;
    DataStorage::ProfileRef documentProfile;
    // Dots per inch, rounded half away from zero from the header's 16.16 values.
    int32_t resolutionX = 72;
    int32_t resolutionY = 72;
    // The image in the engine's colour space, with its profile.
    DataStorage::PixelPlane image;
};

// Reads the read form at fd (fileSize bytes). Returns nullptr, or the failing step ("LFH.2"
// header short, "LFH.3" header unsound, "LFH.5" profile short, "LFH.7" block prefix, "LFH.9"
// block rectangle, "LFH.10" block pixels, "LFH.11" no colour conversion) with the reason in
// `reason`. On failure `out` is unchanged.
const char* readDocumentBlocks(int fd, int64_t fileSize, LoadedDocument& out, std::string& reason);

// The write form's bytes for an image of width x height in a format of pixelBytes per pixel.
int64_t writeFormSize(int32_t width, int32_t height, int64_t pixelBytes);

// Writes `result` (the engine's image and profile) at fd as the write form in the document's
// format and profile. Returns nullptr or the failing step ("STH.6" count, "STH.9".."STH.12"
// block, "STH.11" no colour conversion) with the reason; when the system refused a write, its
// error number goes to `writeError` (when given) and its text ends the reason.
const char* writeResultBlocks(int fd, const DataStorage::PixelPlane& result,
                              const DataStorage::PixelFormat& documentFormat,
                              const DataStorage::ProfileRef& documentProfile, std::string& reason,
                              int* writeError = nullptr);

} // namespace Vemra::HostLink
