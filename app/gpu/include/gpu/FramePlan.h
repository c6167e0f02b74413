#pragma once
// What a viewport's frame must do before its items draw: where the image lies in the
// viewport, whether and how much background to clear, and where the frame lands in device
// pixels.
//
// An image that covers the viewport needs no clear except on a full repaint; a smaller image
// gets the areas beside it cleared, or the whole viewport on a full repaint when it covers
// more than a ninth of it. The navigator clears every frame.

#include "gpu/ViewTransform.h"

namespace Vemra::GPU {

struct FramePlan {
    IRect viewRect;          // the viewport, viewport pixels
    IRect imageRect;         // the image within it
    bool needClear = false;  // the background must be cleared somewhere
    bool clearAll = false;   // the whole viewport rather than the parts beside the image
    bool imagePart = false;  // a usable base image is shown
    bool imageSmaller = false;
    bool repaintAll = false; // the whole viewport goes into the dirty region
};

FramePlan planFrame(const ViewTransform& view, bool fullRepaint, bool clearsEveryFrame);

// A rectangle of a viewport placed at `origin` in the widget, in device pixels: moved, scaled
// by the real device pixel ratio (desktops scale by 1.25 or 1.5) and rounded half away from
// zero.
IRect toDevicePixels(const IRect& viewportPixels, IPoint origin, double devicePixelRatio);

// glViewport and glScissor count rows from the bottom: (x, y, width, height) of a device
// rectangle in a widget `widgetHeight` logical pixels high.
struct GLBox {
    int x = 0, y = 0, width = 0, height = 0;
    friend constexpr bool operator==(const GLBox&, const GLBox&) = default;
};
GLBox glBoxOf(const IRect& device, int widgetHeight, double devicePixelRatio);

} // namespace Vemra::GPU
