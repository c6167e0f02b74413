#pragma once
// The pixel format a GPU widget asks for, and the one its context obtained.
//
// The request starts from the widget's defaults, takes the colour layout of the widget's
// screen, is adjusted (depth and stencil resolved and capped, at least 16 colour bits) and
// becomes the QSurfaceFormat of the context: an OpenGL 2.1 compatibility profile, so that
// the fixed-function pipeline is available. What the context delivered is written back.
//
// GUI thread only (screens are read through QGuiApplication).

#include <QSurfaceFormat>

#include <cstdint>

class QRect;

namespace Vemra::GPU::OGL {

struct PixelFormat {
    int width = -1;    // size of the drawable; -1: the screen gives it
    int height = -1;
    int colorBpp = -1; // colour bits per pixel; -1: the screen gives it
    int redBits = 0;
    int greenBits = 0;
    int blueBits = 0;
    int alphaBits = 0;
    bool followWidget = true; // the drawable's size follows the widget's
    bool doubleBuffer = true;
    uint8_t swapInterval = 1; // used only when the size does not follow the widget
    int depthBits = 24;       // -1: chosen from the colour depth, 0: none
    int stencilBits = 0;      // -1: chosen (none), 0: none
};

// The screen's index in QGuiApplication::screens(): -1 is the primary screen, and so is a
// number outside the list, with the critical line "Invalid screenNum: <n>, switch to
// parimary screenNum" ("lib.dv").
int ResolveScreen(int screenNum);

// Size and colour layout of a screen with `geometry` and colour `depth`: 32 gives 8/8/8/8,
// 24 gives 8/8/8 and no alpha, 16 gives 5/6/5; any other depth logs "Invalid ColorBpp:<depth>
// for screenNum: <n>" and leaves the components 0. Other fields keep their defaults.
PixelFormat ScreenLayout(const QRect& geometry, int depth, int screenNum);

// ScreenLayout of screen `screenNum` (resolved as by ResolveScreen).
PixelFormat ScreenPixelFormat(int screenNum);

// Resolves automatic depth (16 below 24 colour bits, else 24) and stencil (0), caps the
// depth at 16 below 24 colour bits and the stencil at 8, with a warning line per cap.
void AdjustDepthStencil(PixelFormat& format);

// Raises colorBpp to at least 16, adjusts depth and stencil, and gives the surface format
// the context is asked for.
QSurfaceFormat ChoosePixelFormat(PixelFormat& format);

// What a context delivered.
struct DeliveredFormat {
    bool doubleBuffer;
    int colorBpp; // all colour bits, alpha included
    int alphaBits;
    int depthBits;
    int stencilBits;
};

// Writes the delivered values into `format`; red, green and blue each get a third of the
// non-alpha bits.
void AdoptDelivered(PixelFormat& format, const DeliveredFormat& delivered);

} // namespace Vemra::GPU::OGL
