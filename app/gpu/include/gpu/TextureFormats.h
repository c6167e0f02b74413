#pragma once
// The texture formats the renderer uploads, by code:
//   0 alpha8, 1 luminance8, 2 luminance8-alpha8, 3 rgb565, 4 bgr5-a1, 5 bgra4,
//   6 bgrx8 (32-bit texels whose fourth byte means nothing), 7 bgra8, 8 none.
// A texel of 6 or 7 is the little-endian word 0xAARRGGBB (bytes B, G, R, A).

namespace Vemra::GPU {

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
};

// The GL parameters of formats 0..7; any other code stops the program with the fatal
// message "unknown the texture format: <code>".
const TextureFormatGL& TextureFormatInfo(int format);

} // namespace Vemra::GPU
