/*
 * Zooms and pans the image with the left button. A short click zooms one step, holding the button
 * zooms on until release, dragging a band fits the banded area into the view, and dragging in pan
 * mode moves the image. Alt turns zooming in into zooming out and Control asks for panning. A
 * press starts holdTimer, whose expiry starts zoomTimer unless a band or a pan has taken over. The
 * flags pressed, panning, panRequested and zoomingOut decide what a move or release means, and
 * updateCursor mirrors them in the cursor.
 */
#include "dataview/ZoomTool.h"

#include "dataview/ImageWindow.h"
#include "dataview/MoveTool.h"

#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "zoomscale/ZoomScale.h"

#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace Vemra::DataView {

namespace {

// A press held for half a second turns into continuous zooming, with a step every 40 ms.
constexpr int kHoldMs = 500;
constexpr int kZoomTickMs = 40;
// A smaller drag is a click.
constexpr int kBandThreshold = 20;

} // namespace

ZoomTool::ZoomTool()
{
    rubberBand.Reset(8, false, 4, 1.0f);
    rubberBand.SetColor(Qt::white);
    rubberBand.AddArea(false, true, 1, 0, 0, -1, -1);
    rubberBand.UpdateBounds();
    zoomTimer.setInterval(kZoomTickMs);
    zoomTimer.setTimerType(Qt::PreciseTimer);
    // anchor and zoomingOut are read at each tick, so pressing or releasing Alt reverses a zoom
    // that is already running.
    connect(&zoomTimer, &QTimer::timeout, this, [this] { zoomTick(anchor, !zoomingOut); });
}

// Runs here while the timers, the band and this class's detach() still exist.
ZoomTool::~ZoomTool() { leaveWindow(); }

void ZoomTool::attach(ImageWindow* imageWindow)
{
    AbstractTool::attach(imageWindow);
    if (window && window->activeViewport())
        updateCursor(0);
}

void ZoomTool::detach()
{
    panning = zoomingOut = panRequested = pressed = false;
    // Both timers stop before the base class detaches, so no zoom tick is left running on a
    // detached tool.
    zoomTimer.stop();
    holdTimer.stop();
    if (bandViewport)
        bandViewport->DisconnectDecoration(&rubberBand);
    bandViewport = nullptr;
    AbstractTool::detach();
}

void ZoomTool::updateCursor(int state)
{
    GPU::GPUWidget* gpu = cursorTarget(state);
    if (!gpu)
        return;
    // Panning has priority over zooming out, and that over zooming in. At a zoom limit the cursor
    // shows that a further step in that direction has no effect.
    const double zoom = window->imageZoom();
    if (panning || panRequested)
        gpu->SetCursor(pressed ? cursors.handClose : cursors.handOpen);
    else if (zoomingOut)
        gpu->SetCursor(zoom <= min_zoom() ? cursors.zoomNone : cursors.zoomOut);
    else
        gpu->SetCursor(zoom >= max_zoom() ? cursors.zoomNone : cursors.zoomIn);
}

// A zoom change can reach or leave a limit, which changes the cursor without any key or pointer
// event.
void ZoomTool::imageZoomed(double) { updateCursor(0); }

void ZoomTool::hideBand()
{
    rubberBand.SetVisible(false);
}

void ZoomTool::keyPress(int key, Qt::KeyboardModifiers, bool autoRepeat, bool& accepted, int64_t)
{
    // A held key repeats, but the modes change just on the first press and the real release.
    if (autoRepeat)
        return;
    if (key == Qt::Key_Alt) {
        // Alt is refused while panning, and Control below while zooming out or while the zoom
        // timer runs.
        if (!panning && !panRequested) {
            accepted = true;
            zoomingOut = true;
        }
    } else if (key == Qt::Key_Control) {
        if (!zoomingOut && !zoomTimer.isActive()) {
            accepted = true;
            panRequested = panning = true;
        }
    } else if (key == Qt::Key_Escape) {
        // Escape also forgets held modifier keys. With pressed cleared, the button release that
        // follows returns at once and neither zooms nor pans.
        if (pressed) {
            accepted = true;
            hideSnapMarks();
            hideBand();
            pressed = zoomingOut = panRequested = panning = false;
            zoomTimer.stop();
            holdTimer.stop();
        }
    } else {
        return;
    }
    updateCursor(0);
}

void ZoomTool::keyRelease(int key, Qt::KeyboardModifiers, bool autoRepeat, bool& accepted, int64_t)
{
    if (autoRepeat)
        return;
    if (key == Qt::Key_Alt && zoomingOut) {
        accepted = true;
        zoomingOut = false;
    } else if (key == Qt::Key_Control && (panRequested || panning)) {
        accepted = true;
        panRequested = false;
        // A pan drag goes on until the button comes up.
        if (!pressed)
            panning = false;
    }
    updateCursor(0);
}

void ZoomTool::pointerPress(QPoint position, Qt::MouseButtons, Qt::KeyboardModifiers, Qt::MouseButton button,
                            bool& accepted, int64_t, const PenState*)
{
    if (button != Qt::LeftButton || !window || !window->hasImage())
        return;
    pressed = true;
    accepted = true;
    // A finished pan clears panning but not panRequested, so with Control still held the next
    // press pans again.
    if (!panning)
        panning = panRequested;
    if (panning) {
        lastPosition = position;
        // Compared on release to tell whether the pan changed the visible pixels.
        rectAtPress = visibleWholePixels(*window);
    } else {
        if (!zoomingOut) {
            resetSnap();
            if (canSnap())
                snapPoint(window->viewportToImage({double(position.x()), double(position.y())}));
        }
        bandStart = position;
        anchor = anchorAt(position);
        holdTimer.start(kHoldMs, this);
    }
    updateCursor(0);
}

// Qt delivers the second press of a quick pair as a double click; handling it as a press lets fast
// clicking zoom twice.
void ZoomTool::pointerDoubleClick(QPoint position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                                  Qt::MouseButton button, bool& accepted, int64_t time, const PenState* pen)
{
    pointerPress(position, buttons, modifiers, button, accepted, time, pen);
}

void ZoomTool::pointerMove(QPoint position, Qt::MouseButtons buttons, Qt::KeyboardModifiers, bool& accepted,
                           int64_t, const PenState*)
{
    // An exact comparison: a move with a further button held is ignored.
    if (!pressed || buttons != Qt::LeftButton)
        return;
    accepted = true;
    if (panning) {
        if (position == lastPosition)
            return;
        const DPoint pivot = window->imagePivot();
        // View pixels are divided by the scale to get image pixels: a move of 30 to the left at
        // scale 2 shifts the pivot by 15 to the right, so the image stays under the pointer.
        const DPoint scale = window->imageScale();
        window->SetImagePivot({pivot.x + (lastPosition.x() - position.x()) / scale.x,
                               pivot.y + (lastPosition.y() - position.y()) / scale.y},
                              true);
        lastPosition = position;
        return;
    }
    if (zoomTimer.isActive() || zoomingOut)
        return;
    DPoint p{double(position.x()), double(position.y())};
    if (canSnap()) {
        const DPoint image = window->viewportToImage(p);
        const DPoint offset = snapPoint(image);
        p = window->imageToViewport({image.x + offset.x, image.y + offset.y});
    }
    const double dx = std::fabs(p.x - bandStart.x());
    const double dy = std::fabs(p.y - bandStart.y());
    // The threshold counts until the band first shows; after that the band may shrink below 20
    // pixels without turning back into a click.
    if (!rubberBand.IsShown() && dx < kBandThreshold && dy < kBandThreshold)
        return;
    // A band rules out continuous zooming.
    holdTimer.stop();
    const double left = std::min(p.x, double(bandStart.x()));
    const double top = std::min(p.y, double(bandStart.y()));
    GPU::FastViewport* active = window->activeViewport();
    // The band follows the active viewport and leaves the previous one first.
    if (active != bandViewport) {
        if (bandViewport)
            bandViewport->DisconnectDecoration(&rubberBand);
        bandViewport = active;
        if (active)
            active->ConnectDecoration(&rubberBand, 1, nullptr);
    }
    rubberBand.BeginUpdate();
    // The last pixel is inclusive: from 100 with dx 50 the band covers 100 to 149.
    rubberBand.SetArea(1, false, left, top, left + dx - 1, top + dy - 1);
    rubberBand.SetVisible(true);
    rubberBand.EndUpdate();
}

void ZoomTool::pointerRelease(QPoint position, Qt::MouseButtons, Qt::KeyboardModifiers modifiers,
                              Qt::MouseButton button, bool& accepted, int64_t time, const PenState* pen)
{
    if (button != Qt::LeftButton || !pressed)
        return;
    // Brings the pan or band up to the release position. It must run before pressed is cleared,
    // and it passes the left button itself because the move would be ignored without it.
    pointerMove(position, Qt::LeftButton, modifiers, accepted, time, pen);
    pressed = false;
    accepted = true;
    holdTimer.stop();
    // Continuous zooming has done its work, so the release adds no click step.
    if (zoomTimer.isActive()) {
        zoomTimer.stop();
        return;
    }
    if (panning) {
        panning = false;
        // A pan that ends on the same visible pixels asks for no update.
        if (visibleWholePixels(*window) != rectAtPress) {
            window->restartDeferredUpdate(false);
            rectAtPress = {};
        }
        updateCursor(0);
        hideSnapMarks();
        return;
    }
    if (!rubberBand.IsShown()) {
        zoomStepAt(position, !zoomingOut);
        hideSnapMarks();
        return;
    }
    const DRect bounds = rubberBand.BoundingRect();
    if (bounds.x1 > bounds.x0 && bounds.y1 > bounds.y0) {
        // The band is cut to the image as seen in the view, then widened to whole pixels: 10.4 to
        // 50.2 becomes 10 to 51. A band entirely off the image does not zoom.
        const IRect image = window->imageToViewportRect(window->imageRect());
        const double x0 = std::max(bounds.x0, double(image.x0));
        const double y0 = std::max(bounds.y0, double(image.y0));
        const double x1 = std::min(bounds.x1, double(image.x1));
        const double y1 = std::min(bounds.y1, double(image.y1));
        if (x1 > x0 && y1 > y0) {
            const IRect whole{int32_t(std::floor(x0)), int32_t(std::floor(y0)), int32_t(std::ceil(x1)),
                              int32_t(std::ceil(y1))};
            window->FitRect2Viewport(window->viewportToImageRect(whole), true);
            window->restartDeferredUpdate(false);
        }
    }
    hideBand();
    hideSnapMarks();
}

void ZoomTool::wheel(QPoint position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int delta,
                     Qt::Orientation, bool& accepted, int64_t time)
{
    if (!pressed || panning)
        return;
    if (canSnap())
        nudgeSnap(delta);
    pointerMove(position, buttons, modifiers, accepted, time, nullptr);
    accepted = true;
}

void ZoomTool::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != holdTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // A basic timer repeats until stopped; stopping it here makes the hold fire once.
    holdTimer.stop();
    if (pressed && !panning && !rubberBand.IsShown())
        zoomTimer.start();
}

} // namespace Vemra::DataView
