#pragma once
// The texture formats the renderer uploads, by code:
//   0 alpha8, 1 luminance8, 2 luminance8-alpha8, 3 rgb565, 4 bgr5-a1, 5 bgra4,
//   6 bgrx8 (32-bit texels whose fourth byte means nothing), 7 bgra8, 8 none.
// A texel of 6 or 7 is the little-endian word 0xAARRGGBB (bytes B, G, R, A).
//
// The texel functions work on tightly packed rows unless a pitch is given.

#include "datastorage/Geometry.h"

#include <cstdint>

namespace Vemra::GPU {

class cTileTexture;

enum eTextureFormat : int {
    TextureAlpha8 = 0,
    TextureLuminance8 = 1,
    TextureLuminance8Alpha8 = 2,
    TextureRGB565 = 3,
    TextureBGR5A1 = 4,
    TextureBGRA4 = 5,
    TextureBGRX8 = 6,
    TextureBGRA8 = 7,
    TextureNone = 8,
};

// The GL parameters of an upload.
struct TextureFormatGL {
    unsigned internalFormat;
    unsigned pixelFormat;
    unsigned pixelType;
    int bytesPerTexel;
};

// The GL parameters of formats 0..7; any other code stops the program with the fatal
// message "unknown the texture format: <code>".
const TextureFormatGL& TextureFormatInfo(int format);
// 0 and false for codes outside 0..7.
int textureBytesPerTexel(int format);
bool textureHasAlpha(int format);

// Converts `size` texels of `srcFormat` into `dstFormat` rows of `dstPitch` bytes. The pairs
// are: alpha8, luminance8, luminance8-alpha8 and bgrx8 to bgra8 (bgrx8 also in place, when
// `dst` is `src`), and luminance8 and alpha8 to luminance8-alpha8. Any other pair stops the
// program (a programming error).
void convertTexels(void* dst, int dstFormat, int dstPitch, const void* src, ISize size, int srcFormat);

// The next mip level of `srcSize` (powers of two) texels: each byte of a texel averaged on
// its own over 2 x 2 blocks, or over pairs when the level is one texel wide or high.
void reduceMipLevel(void* dst, int dstPitch, const void* src, ISize srcSize, int format);

// Whether the texture's width x height texels of `data` (in `format`) are all alike:
//   1  one colour (the key in `colour`),
//  -1  one colour with alpha 0, or alpha8 texels all 0 (key 0 there),
//  -2  alpha 0 everywhere in differing colours,
//   0  otherwise, and always for the 16-bit formats.
int testUniform(uint32_t& colour, const void* data, const cTileTexture& texture, int format);

} // namespace Vemra::GPU
