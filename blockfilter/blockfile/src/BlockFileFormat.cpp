/*
 * Turns headers and block prefixes into bytes and back, works out how an image is tiled, and
 * judges decoded values. Both directions go through storeInt32 and loadInt32, which settle the
 * byte order in one place. decodeHeader accepts whatever it is given, so its result has to pass
 * headerProblem, which draws on the mode tables, blockCountFor and readFormSize. decodeBlockPrefix
 * checks the tag and rectangle size itself but leaves the corners to rectProblem, which needs the
 * image size.
 */
#include "blockfile/BlockFileFormat.h"

#include <algorithm>
#include <limits>

namespace Vemra::BlockFile {

namespace {

// Rounds up for a >= 0 and b > 0: 1025 by 1024 gives 2048 / 1024 = 2. The 64-bit parameters keep
// the sum from overflowing for a side near the int32 maximum.
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

} // namespace

void storeInt32(std::uint8_t* out, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    out[0] = std::uint8_t(v);
    out[1] = std::uint8_t(v >> 8);
    out[2] = std::uint8_t(v >> 16);
    out[3] = std::uint8_t(v >> 24);
}

std::int32_t loadInt32(const std::uint8_t* in)
{
    // Each byte is widened to unsigned before its shift; left as a promoted int, a top byte of
    // 0x80 or more would be shifted into the sign bit.
    const std::uint32_t v = std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16
                            | std::uint32_t(in[3]) << 24;
    return static_cast<std::int32_t>(v);
}

int colourPlanesForMode(std::int32_t mode)
{
    // Must list the same modes as bytesPerSampleForMode: headerProblem tests only this table, and
    // a mode missing from the other one would count as 0 bytes per sample in readFormSize.
    switch (mode) {
    case 1: case 10: case 17: return 1;
    case 3: case 9: case 11: case 12: case 16: return 3;
    case 4: case 13: return 4;
    default: return -1;
    }
}

int bytesPerSampleForMode(std::int32_t mode)
{
    switch (mode) {
    case 1: case 3: case 4: case 9: return 1;
    case 10: case 11: case 12: case 13: return 2;
    case 16: case 17: return 4;
    default: return 0;
    }
}

std::int64_t blockCountFor(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // 1025 x 3000 pixels give 3 rows of 2 columns, 6 blocks. The product can exceed int32 for huge
    // sides, hence the 64-bit result.
    return ceilDiv(height, blockSide) * ceilDiv(width, blockSide);
}

Rect blockRect(std::int64_t index, std::int32_t width, std::int32_t height)
{
    // For 1025 x 3000 and index 3 there are 2 columns, so left = 1024 and top = 1024; the block
    // ends at right 1025 and bottom 2048, one pixel wide.
    const std::int64_t columns = ceilDiv(width, blockSide);
    const std::int64_t left = (index % columns) * blockSide;
    const std::int64_t top = (index / columns) * blockSide;
    Rect r;
    r.top = std::int32_t(top);
    r.left = std::int32_t(left);
    // The edge blocks are cut at the image border. The sum is taken in 64 bits because top + 1024
    // may pass the int32 maximum.
    r.bottom = std::int32_t(std::min<std::int64_t>(top + blockSide, height));
    r.right = std::int32_t(std::min<std::int64_t>(left + blockSide, width));
    return r;
}

Problem rectProblem(const Rect& r, std::int32_t width, std::int32_t height)
{
    if (r.width() <= 0 || r.height() <= 0)
        return "empty block rectangle";
    if (r.top < 0 || r.left < 0 || r.bottom > height || r.right > width)
        return "block rectangle outside the image";
    // This limit also bounds what a reader allocates for one block: 5 planes of 4 bytes come to 20
    // MiB at most.
    if (r.width() > blockSide || r.height() > blockSide)
        return "block rectangle larger than 1024 pixels a side";
    return nullptr;
}

std::int64_t readFormSize(const Header& h)
{
    // Computed wide and saturated: a hostile header may multiply to more than 63 bits.
    const int planes = colourPlanesForMode(h.mode) + (h.transparency ? 1 : 0);
    // Negative fields are raised to 0 before the unsigned conversion, which would otherwise turn
    // -1 into an enormous factor. Example: 100 x 50 in mode 3 with transparency, no profile and
    // one block gives 36 + 24 + 5000 x 4 = 20060.
    const unsigned __int128 pixels = static_cast<unsigned __int128>(std::max(h.width, 0))
                                     * static_cast<unsigned __int128>(std::max(h.height, 0));
    const unsigned __int128 total = headerSize + static_cast<unsigned __int128>(std::max(h.profileSize, 0))
                                    + static_cast<unsigned __int128>(std::max(h.blockCount, 0)) * blockPrefixSize
                                    + pixels * static_cast<unsigned>(std::max(planes, 0))
                                          * static_cast<unsigned>(bytesPerSampleForMode(h.mode));
    constexpr auto limit = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max());
    return total > limit ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(total);
}

Problem headerProblem(std::int32_t headerSizeField, const Header& h, std::int64_t fileSize)
{
    if (headerSizeField != headerSize)
        return "header size is not 36";
    if (h.width < 1 || h.height < 1)
        return "empty image size";
    if (colourPlanesForMode(h.mode) < 0)
        return "unsupported image mode";
    if (h.transparency != 0 && h.transparency != 1)
        return "transparency flag is neither 0 nor 1";
    if (h.profileSize < 0)
        return "negative profile size";
    if (h.blockCount != blockCountFor(h.width, h.height))
        return "block count does not match the image size";
    // Comes last because the size means something only once mode, transparency and block count
    // hold; an unsupported mode would add no pixel bytes. Extra bytes at the end of a file are
    // accepted.
    if (readFormSize(h) > fileSize)
        return "file is shorter than its header promises";
    return nullptr;
}

std::array<std::uint8_t, headerSize> encodeHeader(const Header& h)
{
    std::array<std::uint8_t, headerSize> out{};
    const std::int32_t fields[] = {headerSize,     h.width,       h.height,      h.mode,      h.transparency,
                                   h.profileSize,  h.hResolution, h.vResolution, h.blockCount};
    // The array order is the file order: field i lands at byte 4 x i, so blockCount (i = 8) lands
    // at 32. It has to agree with the offsets in decodeHeader.
    for (std::size_t i = 0; i < std::size(fields); ++i)
        storeInt32(out.data() + 4 * i, fields[i]);
    return out;
}

Header decodeHeader(std::span<const std::uint8_t, headerSize> bytes, std::int32_t& headerSizeField)
{
    const std::uint8_t* p = bytes.data();
    headerSizeField = loadInt32(p);
    Header h;
    h.width = loadInt32(p + 4);
    h.height = loadInt32(p + 8);
    h.mode = loadInt32(p + 12);
    h.transparency = loadInt32(p + 16);
    h.profileSize = loadInt32(p + 20);
    h.hResolution = loadInt32(p + 24);
    h.vResolution = loadInt32(p + 28);
    h.blockCount = loadInt32(p + 32);
    return h;
}

std::array<std::uint8_t, blockPrefixSize> encodeBlockPrefix(const Rect& r)
{
    std::array<std::uint8_t, blockPrefixSize> out{};
    storeInt32(out.data(), static_cast<std::int32_t>(blockTag));
    storeInt32(out.data() + 4, blockRectSize);
    storeInt32(out.data() + 8, r.top);
    storeInt32(out.data() + 12, r.left);
    storeInt32(out.data() + 16, r.bottom);
    storeInt32(out.data() + 20, r.right);
    return out;
}

Problem decodeBlockPrefix(std::span<const std::uint8_t, blockPrefixSize> bytes, Rect& r)
{
    const std::uint8_t* p = bytes.data();
    if (static_cast<std::uint32_t>(loadInt32(p)) != blockTag)
        return "block tag is not 'BtxN'";
    if (loadInt32(p + 4) != blockRectSize)
        return "block rectangle size is not 16";
    // Written only after both checks, so on a problem the caller's rectangle keeps its old value.
    r.top = loadInt32(p + 8);
    r.left = loadInt32(p + 12);
    r.bottom = loadInt32(p + 16);
    r.right = loadInt32(p + 20);
    return nullptr;
}

} // namespace Vemra::BlockFile
