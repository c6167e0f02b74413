#include "gpu/TextureFormats.h"

#include <QtGlobal>
#include <QtGui/qopengl.h>

namespace Vemra::GPU {

namespace {

const TextureFormatGL formats[] = {
    {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE},
    {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
};

} // namespace

const TextureFormatGL& TextureFormatInfo(int format)
{
    if (format < 0 || format > TextureBGRA8)
        qFatal("unknown the texture format: %d\n", format);
    return formats[format];
}

} // namespace Vemra::GPU
