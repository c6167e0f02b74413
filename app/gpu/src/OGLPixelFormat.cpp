/*
 * Turns a wanted pixel format into a Qt surface request and takes over what was granted.
 * ChoosePixelFormat fills in defaults and limits in the caller's own format before it builds the
 * request. Once a context exists, AdoptDelivered overwrites that format with the real values, so
 * later code sees what it got rather than what it asked for. ScreenPixelFormat separately
 * describes the layout of a screen.
 */
#include "gpu/OGLPixelFormat.h"

#include "gpu/Logging.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <algorithm>

namespace Vemra::GPU::OGL {

int ResolveScreen(int screenNum)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // indexOf gives -1 if the primary screen is not in the list, which becomes 0. With no screens
    // the result is still 0, so callers check the list before indexing it.
    const int primary = std::max(0, screens.indexOf(QGuiApplication::primaryScreen()));
    if (screenNum == -1)
        return primary;
    if (screenNum < 0 || screenNum >= screens.size()) {
        qCCritical(dataViewLog, "Invalid screenNum: %d, switch to parimary screenNum\n", screenNum);
        return primary;
    }
    return screenNum;
}

PixelFormat ScreenLayout(const QRect& geometry, int depth, int screenNum)
{
    PixelFormat format;
    format.width = geometry.width();
    format.height = geometry.height();
    format.colorBpp = depth;
    switch (depth) {
    case 32:
        format.redBits = format.greenBits = format.blueBits = format.alphaBits = 8;
        break;
    case 24:
        format.redBits = format.greenBits = format.blueBits = 8;
        break;
    case 16:
        format.redBits = format.blueBits = 5;
        format.greenBits = 6;
        break;
    // Other depths keep the default channel bits, while colorBpp still holds the reported depth.
    default:
        qCCritical(dataViewLog, "Invalid ColorBpp:%d for screenNum: %d\n", depth, screenNum);
        break;
    }
    return format;
}

PixelFormat ScreenPixelFormat(int screenNum)
{
    const int resolved = ResolveScreen(screenNum);
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return {};
    QScreen* screen = screens.at(resolved);
    return ScreenLayout(screen->geometry(), screen->depth(), resolved);
}

// A value of -1 means no preference. With 16-bit colour, a depth of 24 and a stencil of -1 end as
// 16 and 0; with 32-bit colour the depth of 24 stays.
void AdjustDepthStencil(PixelFormat& format)
{
    if (format.depthBits == -1)
        format.depthBits = format.colorBpp < 24 ? 16 : 24;
    if (format.stencilBits == -1)
        format.stencilBits = 0;
    if (format.depthBits > 16 && format.colorBpp <= 23) {
        qCWarning(dataViewLog, "Change Z-Buffer from %d to %d depth\n", format.depthBits, 16);
        format.depthBits = 16;
    }
    if (format.stencilBits >= 9) {
        qCWarning(dataViewLog, "Change S-Buffer from %d to %d depth\n", format.stencilBits, 8);
        format.stencilBits = 8;
    }
}

QSurfaceFormat ChoosePixelFormat(PixelFormat& format)
{
    // Comes first because the depth chosen by AdjustDepthStencil rests on colorBpp.
    format.colorBpp = std::max(format.colorBpp, 16);
    AdjustDepthStencil(format);

    QSurfaceFormat surface;
    surface.setRenderableType(QSurfaceFormat::OpenGL);
    surface.setVersion(2, 1);
    surface.setProfile(QSurfaceFormat::CompatibilityProfile);
    if (format.colorBpp >= 24) {
        surface.setRedBufferSize(8);
        surface.setGreenBufferSize(8);
        surface.setBlueBufferSize(8);
        // Bits beyond 24 go to alpha, at most 8: 32 gives 8 and 24 gives 0.
        surface.setAlphaBufferSize(std::min(format.colorBpp - 24, 8));
    } else {
        surface.setRedBufferSize(5);
        surface.setGreenBufferSize(6);
        surface.setBlueBufferSize(5);
        surface.setAlphaBufferSize(0);
    }
    surface.setSwapBehavior(format.doubleBuffer ? QSurfaceFormat::DoubleBuffer : QSurfaceFormat::SingleBuffer);
    surface.setDepthBufferSize(format.depthBits);
    surface.setStencilBufferSize(format.stencilBits);
    // With an interval of 0, swaps do not wait for the vertical refresh.
    surface.setSwapInterval(format.followWidget ? 0 : format.swapInterval);
    return surface;
}

void AdoptDelivered(PixelFormat& format, const DeliveredFormat& delivered)
{
    format.doubleBuffer = delivered.doubleBuffer;
    format.colorBpp = delivered.colorBpp;
    format.depthBits = delivered.depthBits;
    format.stencilBits = delivered.stencilBits;
    format.alphaBits = delivered.alphaBits;
    // An even split: 32 bits with 8 of alpha give 8 per channel, while 16 without alpha give 5,
    // dropping the remainder.
    format.redBits = format.greenBits = format.blueBits = (delivered.colorBpp - delivered.alphaBits) / 3;
}

} // namespace Vemra::GPU::OGL
