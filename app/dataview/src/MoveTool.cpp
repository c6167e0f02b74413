/*
 * Pans the image with a left-button drag and zooms it while Control or Alt is held. The keys set
 * direction, and direction decides whether a press starts a pan or a zoom. In zoom mode a press
 * starts holdTimer; if that runs out, zoomTimer repeats zoom steps until release, while an earlier
 * release makes a single step. Both modes share dragging and lastPosition, so a drag can turn into
 * a pan when the key goes up first.
 */
#include "dataview/MoveTool.h"

#include "dataview/ImageWindow.h"

#include "gpu/GPUWidget.h"
#include "zoomscale/ZoomScale.h"

#include <QTimerEvent>

namespace Vemra::DataView {

namespace {

constexpr int kHoldMs = 500;
constexpr int kZoomTickMs = 40;

} // namespace

// Cutting to whole pixels lets pointerRelease ignore tiny pans: a left edge moving from 10.2 to
// 10.7 counts as unchanged.
IRect visibleWholePixels(const ImageWindow& window)
{
    const DRect r = window.visibleImageRect(true);
    return {int32_t(r.x0), int32_t(r.y0), int32_t(r.x1), int32_t(r.y1)};
}

MoveTool::MoveTool()
{
    zoomTimer.setInterval(kZoomTickMs);
    zoomTimer.setTimerType(Qt::PreciseTimer);
    // The anchor is fixed at the press, so repeated steps keep zooming around that point even if
    // the pointer moves.
    connect(&zoomTimer, &QTimer::timeout, this, [this] { zoomTick(anchor, direction > 0); });
}

MoveTool::~MoveTool() { leaveWindow(); }

void MoveTool::attach(ImageWindow* imageWindow)
{
    AbstractTool::attach(imageWindow);
    updateCursor(0);
}

void MoveTool::detach()
{
    // State and timers are cleared before the base class lets go of the window, so no zoom tick
    // can fire after it.
    dragging = false;
    direction = 0;
    zoomTimer.stop();
    holdTimer.stop();
    AbstractTool::detach();
}

// Zoom mode takes priority over the hand cursors, and at the zoom limit in the current direction
// the cursor shows that nothing more will happen.
void MoveTool::updateCursor(int state)
{
    GPU::GPUWidget* gpu = cursorTarget(state);
    if (!gpu)
        return;
    const double zoom = window->imageZoom();
    if (direction > 0)
        gpu->SetCursor(zoom >= max_zoom() ? cursors.zoomNone : cursors.zoomIn);
    else if (direction < 0)
        gpu->SetCursor(zoom <= min_zoom() ? cursors.zoomNone : cursors.zoomOut);
    else
        gpu->SetCursor(dragging ? cursors.handClose : cursors.handOpen);
}

// A zoom step may reach or leave the limit, which changes the zoom cursor.
void MoveTool::imageZoomed(double)
{
    if (direction != 0)
        updateCursor(0);
}

void MoveTool::keyPress(int key, Qt::KeyboardModifiers, bool autoRepeat, bool& accepted, int64_t)
{
    if (autoRepeat)
        return;
    if (key == Qt::Key_Escape) {
        accepted = true;
        // Escape ends the drag but leaves the image where it was moved to; the later button
        // release is then ignored because dragging is already false.
        direction = 0;
        zoomTimer.stop();
        holdTimer.stop();
        dragging = false;
        updateCursor(0);
    } else if ((key == Qt::Key_Control || key == Qt::Key_Alt) && !dragging && direction == 0) {
        accepted = true;
        // Control zooms in and Alt zooms out. The mode cannot start during a drag or change
        // direction while it is on.
        direction = key == Qt::Key_Control ? 1 : -1;
        updateCursor(0);
    }
}

void MoveTool::keyRelease(int key, Qt::KeyboardModifiers, bool autoRepeat, bool& accepted, int64_t)
{
    if (autoRepeat)
        return;
    if (key == Qt::Key_Escape) {
        accepted = true;
    } else if ((key == Qt::Key_Control || key == Qt::Key_Alt) && direction != 0) {
        accepted = true;
        endZoomMode();
        updateCursor(0);
    }
}

// With the button still held the drag goes on as a pan from where the pointer is now.
void MoveTool::endZoomMode()
{
    direction = 0;
    zoomTimer.stop();
    holdTimer.stop();
    if (dragging)
        startPan(lastPosition);
}

// Moves are measured from this starting point and not from the previous event, so rounding does
// not add up and returning the pointer returns the image.
void MoveTool::startPan(QPoint position)
{
    panStart = position;
    panPivot = window->imagePivot();
    rectAtPress = visibleWholePixels(*window);
}

void MoveTool::pointerPress(QPoint position, Qt::MouseButtons, Qt::KeyboardModifiers, Qt::MouseButton button,
                            bool& accepted, int64_t, const PenState*)
{
    if (button != Qt::LeftButton || !window || !window->hasImage())
        return;
    dragging = true;
    accepted = true;
    lastPosition = position;
    if (direction != 0) {
        anchor = anchorAt(position);
        holdTimer.start(kHoldMs, this);
        return;
    }
    startPan(position);
    updateCursor(0);
}

// Qt sends a double click in place of the second press, so without this a quick second click could
// not pan or zoom.
void MoveTool::pointerDoubleClick(QPoint position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                                  Qt::MouseButton button, bool& accepted, int64_t time, const PenState* pen)
{
    pointerPress(position, buttons, modifiers, button, accepted, time, pen);
}

void MoveTool::pointerMove(QPoint position, Qt::MouseButtons, Qt::KeyboardModifiers, bool& accepted, int64_t,
                           const PenState*)
{
    if (!dragging || position == lastPosition)
        return;
    if (direction != 0) {
        // Kept for a pan that may follow when the key goes up.
        lastPosition = position;
        return;
    }
    accepted = true;
    const DPoint scale = window->imageScale();
    // The pivot moves against the pointer so that the image follows it: at scale 2, dragging 40
    // pixels right lowers the pivot by 20 image pixels.
    window->SetImagePivot({panPivot.x + (panStart.x() - position.x()) / scale.x,
                           panPivot.y + (panStart.y() - position.y()) / scale.y},
                          true);
    lastPosition = position;
}

void MoveTool::pointerRelease(QPoint position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                              Qt::MouseButton button, bool& accepted, int64_t time, const PenState* pen)
{
    if (button != Qt::LeftButton || !dragging)
        return;
    holdTimer.stop();
    if (direction != 0) {
        dragging = false;
        accepted = true;
        // A running zoomTimer means the hold has already zoomed; otherwise this was a click and
        // gets its one step at the release position.
        if (zoomTimer.isActive())
            zoomTimer.stop();
        else
            zoomStepAt(position, direction > 0);
        updateCursor(0);
        return;
    }
    // Applies the last stretch of the drag. It has to run before dragging is cleared, since
    // pointerMove does nothing without it.
    if (position != lastPosition)
        pointerMove(position, buttons, modifiers, accepted, time, pen);
    dragging = false;
    accepted = true;
    zoomTimer.stop();
    if (visibleWholePixels(*window) != rectAtPress) {
        window->restartDeferredUpdate(false);
        rectAtPress = {};
    }
    updateCursor(0);
}

void MoveTool::wheel(QPoint, Qt::MouseButtons, Qt::KeyboardModifiers, int, Qt::Orientation, bool& accepted, int64_t)
{
    if (dragging)
        accepted = true;
}

void MoveTool::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != holdTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // A QBasicTimer repeats until stopped, so stopping it here makes the hold fire once.
    holdTimer.stop();
    if (dragging && direction != 0)
        zoomTimer.start();
}

} // namespace Vemra::DataView
