// Texel conversion, mip reduction and the uniform test of the tile textures.

#include "gpu/TextureFormats.h"
#include "gpu/TileTexture.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace Vemra::GPU {

namespace {

// Copying through memcpy allows any alignment; Store32 and Load16 do the same.
uint32_t Load32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

void Store32(uint8_t* p, uint32_t value)
{
    std::memcpy(p, &value, sizeof value);
}

uint16_t Load16(const uint8_t* p)
{
    uint16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The bit fields of the 16-bit formats (shift, width), lowest first. They are averaged field
// by field: averaging the bytes of a packed texel would mix the fields.
struct Field {
    int shift;
    int bits;
};
struct PackedLayout {
    Field fields[4];
    int count;
};
// Null means that each byte of a texel is a value of its own and may be averaged alone.
const PackedLayout* PackedFields(int format)
{
    static const PackedLayout rgb565 = {{{0, 5}, {5, 6}, {11, 5}, {}}, 3};
    static const PackedLayout bgr5a1 = {{{0, 5}, {5, 5}, {10, 5}, {15, 1}}, 4};
    static const PackedLayout bgra4 = {{{0, 4}, {4, 4}, {8, 4}, {12, 4}}, 4};
    switch (format) {
    case TextureRGB565: return &rgb565;
    case TextureBGR5A1: return &bgr5a1;
    case TextureBGRA4: return &bgra4;
    default: return nullptr;
    }
}

// Averages the texels at `sources` (one, two or four) into `dst`.
void AverageTexels(uint8_t* dst, const uint8_t* const* sources, int count, int bytes, const PackedLayout* packed)
{
    // Half the count added first makes the shift round to nearest: 1 and 2 give (1 + 1 + 2) >> 1 =
    // 2. A count of 1 has neither rounding nor shift and copies the texel.
    const unsigned round = unsigned(count) / 2;
    const int shift = count == 4 ? 2 : count == 2 ? 1 : 0;
    if (!packed) {
        for (int b = 0; b < bytes; ++b) {
            unsigned sum = round;
            for (int i = 0; i < count; ++i)
                sum += sources[i][b];
            dst[b] = uint8_t(sum >> shift);
        }
        return;
    }
    uint16_t result = 0;
    for (int f = 0; f < packed->count; ++f) {
        const Field field = packed->fields[f];
        // Each field is brought down to bit 0, averaged and put back. For the middle field of
        // RGB565 the mask is 63, and 10 and 13 give (1 + 23) >> 1 = 12. The average cannot exceed
        // the mask, so nothing spills into the next field.
        const unsigned mask = (1u << field.bits) - 1;
        unsigned sum = round;
        for (int i = 0; i < count; ++i)
            sum += (Load16(sources[i]) >> field.shift) & mask;
        result = uint16_t(result | ((sum >> shift) << field.shift));
    }
    std::memcpy(dst, &result, sizeof result);
}

// Whether all `count` texels of `bytes` each equal the first: then, and only then, every
// texel equals the next one, which one comparison of the data with itself shifted by a
// texel tells.
bool AllEqual(const uint8_t* data, size_t count, int bytes)
{
    // With a count of 0 the length count - 1 would wrap, hence the test first.
    return count < 2 || std::memcmp(data, data + bytes, (count - 1) * size_t(bytes)) == 0;
}

} // namespace

// Converts texels to a format with alpha, row by row. Source rows are packed without gaps, while
// destination rows lie dstPitch bytes apart. A pair of formats not listed below ends the program.
void convertTexels(void* dst, int dstFormat, int dstPitch, const void* src, ISize size, int srcFormat)
{
    const auto* in = static_cast<const uint8_t*>(src);
    auto* out = static_cast<uint8_t*>(dst);
    const size_t srcPitch = size_t(size.width) * size_t(textureBytesPerTexel(srcFormat));
    const bool known = (dstFormat == TextureBGRA8
                        && (srcFormat == TextureAlpha8 || srcFormat == TextureLuminance8
                            || srcFormat == TextureLuminance8Alpha8 || srcFormat == TextureBGRX8))
                    || (dstFormat == TextureLuminance8Alpha8
                        && (srcFormat == TextureLuminance8 || srcFormat == TextureAlpha8));
    if (!known)
        qFatal("Unsupported convertion texture format (source: %d, destination: %d)\n", srcFormat, dstFormat);

    for (int y = 0; y < size.height; ++y) {
        const uint8_t* s = in + size_t(y) * srcPitch;
        uint8_t* d = out + size_t(y) * size_t(dstPitch);
        for (int x = 0; x < size.width; ++x) {
            if (dstFormat == TextureLuminance8Alpha8) {
                const uint8_t value = s[x];
                // The missing half is filled in: luminance gets full alpha, alpha gets white.
                d[2 * x] = srcFormat == TextureLuminance8 ? value : 255;
                d[2 * x + 1] = srcFormat == TextureLuminance8 ? 255 : value;
                continue;
            }
            switch (srcFormat) {
            // On a little-endian machine 0xAARRGGBB puts blue in the first byte. Alpha 0x80
            // becomes 0x80FFFFFF; the multiplication copies a luminance into three bytes, 0x40
            // giving 0xFF404040.
            case TextureAlpha8: Store32(d + 4 * x, 0x00FFFFFFu | uint32_t(s[x]) << 24); break;
            case TextureLuminance8: Store32(d + 4 * x, 0xFF000000u | uint32_t(s[x]) * 0x010101u); break;
            case TextureLuminance8Alpha8:
                Store32(d + 4 * x, uint32_t(s[2 * x + 1]) << 24 | uint32_t(s[2 * x]) * 0x010101u);
                break;
            default: // bgrx8, also in place: only the fourth byte changes
                if (d == s)
                    d[4 * x + 3] = 255;
                else
                    Store32(d + 4 * x, Load32(s + 4 * x) | 0xFF000000u);
            }
        }
    }
}

// Makes the next smaller level, each side halved, rounded down and at least 1. An odd last row or
// column is left out: a width of 5 gives 2 texels from columns 0 to 3. The source must be packed
// without gaps. A side of 1 gets an offset of 0, so that no read leaves the image.
void reduceMipLevel(void* dst, int dstPitch, const void* src, ISize srcSize, int format)
{
    const int bytes = textureBytesPerTexel(format);
    const PackedLayout* packed = PackedFields(format);
    const auto* in = static_cast<const uint8_t*>(src);
    auto* out = static_cast<uint8_t*>(dst);
    const size_t srcPitch = size_t(srcSize.width) * size_t(bytes);
    const int width = std::max(1, srcSize.width / 2);
    const int height = std::max(1, srcSize.height / 2);
    // One texel wide: vertical pairs; one high: horizontal pairs; else 2 x 2 blocks.
    const size_t across = srcSize.width > 1 ? size_t(bytes) : 0;
    const size_t down = srcSize.height > 1 ? srcPitch : 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* a = in + size_t(2 * y) * srcPitch + size_t(2 * x) * size_t(bytes);
            const uint8_t* four[4] = {a, a + across, a + down, a + across + down};
            // With one side of 1, the neighbour lies along the other side; a single texel uses
            // just the first entry.
            const uint8_t* two[2] = {a, across ? a + across : a + down};
            const bool block = across && down;
            const bool single = !across && !down;
            AverageTexels(out + size_t(y) * size_t(dstPitch) + size_t(x) * size_t(bytes), block ? four : two,
                          block ? 4 : single ? 1 : 2, bytes, packed);
        }
    }
}

// Returns 1 if all texels are equal and not fully transparent, -1 if they are equal with alpha 0,
// -2 if alpha is 0 throughout but the colours differ, and 0 for the rest, including no texels and
// other formats. colour stays 0 when the result is 0. The data must be packed without gaps.
int testUniform(uint32_t& colour, const void* data, const cTileTexture& texture, int format)
{
    const auto* texels = static_cast<const uint8_t*>(data);
    const size_t count = size_t(texture.Width()) * size_t(texture.Height());
    colour = 0;
    if (count == 0)
        return 0;
    switch (format) {
    case TextureAlpha8:
    case TextureLuminance8: {
        if (!AllEqual(texels, count, 1))
            return 0;
        const uint32_t value = texels[0];
        if (format == TextureLuminance8) {
            colour = 0xFF000000u | value * 0x010101u;
            return 1;
        }
        colour = value << 24;
        return value != 0 ? 1 : -1;
    }
    case TextureLuminance8Alpha8: {
        const uint8_t* first = texels;
        const uint8_t* second = count > 1 ? texels + 2 : texels;
        // A cheap look at the first two texels: if they differ and either is visible, the full
        // scan is spared.
        if (std::memcmp(first, second, 2) != 0 && (first[1] != 0 || second[1] != 0))
            return 0;
        if (first[1] == 0) {
            for (size_t i = 0; i < count; ++i)
                if (texels[2 * i + 1] != 0)
                    return 0;
            colour = uint32_t(first[0]) | uint32_t(second[0]) << 8 | uint32_t(second[0]) << 16;
            return AllEqual(texels, count, 2) ? -1 : -2;
        }
        if (!AllEqual(texels, count, 2))
            return 0;
        colour = uint32_t(first[1]) << 24 | uint32_t(first[0]) * 0x010101u;
        return 1;
    }
    case TextureBGRX8:
    case TextureBGRA8: {
        const uint32_t first = Load32(texels);
        // A visible first texel requires exact equality everywhere; with alpha 0 the colours may
        // differ, provided every alpha is 0. BGRX8 is judged by its fourth byte in the same way.
        if (first >> 24 != 0) {
            if (!AllEqual(texels, count, 4))
                return 0;
            colour = first;
            return 1;
        }
        bool equal = true;
        for (size_t i = 1; i < count; ++i) {
            const uint32_t texel = Load32(texels + 4 * i);
            if (texel >> 24 != 0)
                return 0;
            equal = equal && texel == first;
        }
        // Differing colours are reported as transparent white.
        colour = equal ? first : 0x00FFFFFFu;
        return equal ? -1 : -2;
    }
    default:
        return 0;
    }
}

} // namespace Vemra::GPU
