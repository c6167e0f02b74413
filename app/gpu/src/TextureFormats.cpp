/*
 * Looks up OpenGL upload parameters, texel size and alpha presence for integer texture formats in
 * tables indexed by format; an unknown format is fatal in TextureFormatInfo but gives 0 or false
 * from the two query functions.
 */
#include "gpu/TextureFormats.h"

#include <QtGlobal>
#include <QtGui/qopengl.h>

namespace Vemra::GPU {

namespace {

const TextureFormatGL formats[] = {
    {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, 1},
    {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1},
    {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
    {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2},
    {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2},
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4},
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4},
};

// Parallel to formats and indexed the same way; entries 6 and 7 share all their GL parameters, so
// only this table tells them apart.
constexpr bool formatHasAlpha[] = {true, false, true, false, true, true, false, true};

bool KnownFormat(int format)
{
    return format >= 0 && format <= TextureBGRA8;
}

} // namespace

const TextureFormatGL& TextureFormatInfo(int format)
{
    if (!KnownFormat(format))
        qFatal("unknown the texture format: %d\n", format);
    return formats[format];
}

int textureBytesPerTexel(int format)
{
    return KnownFormat(format) ? formats[format].bytesPerTexel : 0;
}

bool textureHasAlpha(int format)
{
    return KnownFormat(format) && formatHasAlpha[format];
}

} // namespace Vemra::GPU
