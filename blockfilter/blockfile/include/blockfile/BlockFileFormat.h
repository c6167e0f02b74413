#pragma once
// The temporary block file through which the block filter and the program exchange pixels.
//
// Two forms share one block layout. All integer fields are little-endian int32; pixel samples
// are the host's bytes as they are in its buffers (little-endian on this platform).
//
// Read form (the filter writes it for the program's loading):
//   0  header size (always 36)      4  width          8  height      12 host image mode
//   16 transparency (0 or 1)        20 ICC size       24 horizontal resolution (16.16 dpi)
//   28 vertical resolution (16.16)  32 block count = ceil(height/1024) x ceil(width/1024)
//   36 ICC profile (ICC size bytes), then the blocks.
// Write form (the program writes it for the filter's restore): int32 block count, then the
//   blocks; no header, no profile.
// Block: tag 'B','t','x','N'; int32 16; rectangle top, left, bottom, right (image pixels,
//   bottom and right exclusive); then (bottom - top) rows of (right - left) x planes x
//   bytes-per-sample bytes, planes interleaved per pixel, transparency last.
// Blocks tile the image in 1024 x 1024 squares, rows top to bottom, left to right in a row;
// a reader places each block by its rectangle and needs no order.
//
// Everything here is a pure function of its arguments: any thread may call it. Checks of
// untrusted values are done in 64-bit arithmetic and answer a static reason text (nullptr
// when the value is sound), so that the caller decides how a failure is reported.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Vemra::BlockFile {

inline constexpr std::int32_t headerSize = 36;
inline constexpr std::uint32_t blockTag = 0x4E787442; // the bytes 'B', 't', 'x', 'N'
inline constexpr std::int32_t blockRectSize = 16;
inline constexpr std::size_t blockPrefixSize = 24; // tag, rectangle size, rectangle
inline constexpr std::int32_t blockSide = 1024;

// A problem found in a file or a value, or nullptr for none. Always a static text.
using Problem = const char*;

struct Rect {
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;

    std::int64_t width() const { return std::int64_t{right} - left; }
    std::int64_t height() const { return std::int64_t{bottom} - top; }
    bool operator==(const Rect&) const = default;
};

struct Header {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t mode = 0;
    std::int32_t transparency = 0;
    std::int32_t profileSize = 0;
    std::int32_t hResolution = 0; // 16.16 fixed point, dots per inch
    std::int32_t vResolution = 0;
    std::int32_t blockCount = 0;
    bool operator==(const Header&) const = default;
};

// How the pixels of one image are laid out in its blocks.
struct PixelLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int planes = 0;         // colour planes plus transparency
    int bytesPerSample = 0; // 1, 2 or 4

    std::int64_t pixelBytes() const { return std::int64_t{planes} * bytesPerSample; }
    std::int64_t rowBytes(const Rect& r) const { return r.width() * pixelBytes(); }
    std::int64_t blockBytes(const Rect& r) const { return r.height() * rowBytes(r); }
};

// Colour planes of a host image mode (1, 3, 4 or 3), or -1 for a mode without them here
// (bitmap, indexed, HSL, HSB, multichannel, duotone and mode 0).
int colourPlanesForMode(std::int32_t mode);
// Bytes per sample a host image mode implies (1, 2 or 4), or 0 for an unsupported mode.
int bytesPerSampleForMode(std::int32_t mode);

// Blocks of an image, ceil(height / 1024) x ceil(width / 1024); 0 for an empty size.
std::int64_t blockCountFor(std::int32_t width, std::int32_t height);
// The block at `index` in file order (rows top to bottom, left to right). index < blockCountFor.
Rect blockRect(std::int64_t index, std::int32_t width, std::int32_t height);

// A block rectangle read from a file must lie inside the image with sides 1..1024.
Problem rectProblem(const Rect& rect, std::int32_t width, std::int32_t height);

// Bytes of the read form that the header promises: header, profile, every block prefix and
// every pixel. Only meaningful for a header that passed headerProblem's field checks.
std::int64_t readFormSize(const Header& header);

// Checks a decoded header against the rules of the read form and the real file size.
Problem headerProblem(std::int32_t headerSizeField, const Header& header, std::int64_t fileSize);

std::array<std::uint8_t, headerSize> encodeHeader(const Header& header);
// Decodes the 36 bytes; the first field (the header size) goes to headerSizeField.
Header decodeHeader(std::span<const std::uint8_t, headerSize> bytes, std::int32_t& headerSizeField);

std::array<std::uint8_t, blockPrefixSize> encodeBlockPrefix(const Rect& rect);
// The rectangle of a block prefix; a wrong tag or rectangle size is a problem.
Problem decodeBlockPrefix(std::span<const std::uint8_t, blockPrefixSize> bytes, Rect& rect);

void storeInt32(std::uint8_t* out, std::int32_t value);
std::int32_t loadInt32(const std::uint8_t* in);

} // namespace Vemra::BlockFile
