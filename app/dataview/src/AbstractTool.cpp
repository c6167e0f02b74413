/*
 * Gives tools what they share while attached to an image window: snapping through the ruler
 * assistant, a say over the GPU widget's cursor, and zooming that holds one image point still on
 * screen. attach() pushes a cursor and detach() pops it, so the two must come in pairs.
 * snapPoint() records which axes snapped, and nudgeSnap() depends on that record. zoomTick() works
 * from an anchor that anchorAt() took before the zoom began.
 */
#include "dataview/AbstractTool.h"

#include "dataview/ImageWindow.h"
#include "dataview/RulerAssistant.h"

#include "gpu/GPUWidget.h"
#include "gui/CursorLoader.h"
#include "zoomscale/ZoomScale.h"

#include <QTabletEvent>

#include <algorithm>

namespace Vemra::DataView {

PenState penStateOf(const QTabletEvent& event)
{
    return {event.z(),
            float(event.pressure()),
            float(event.tangentialPressure()),
            event.xTilt(),
            event.yTilt(),
            float(event.rotation()),
            int(event.deviceType()),
            int(event.pointerType())};
}

void SnappingBase::resetSnap()
{
    snapX = snapY = 0;
    nudgeX = nudgeY = 0;
}

DPoint SnappingBase::snapPoint(DPoint imagePoint, int kinds)
{
    if (!window)
        return {};
    RulerAssistant* assistant = window->rulerAssistant();
    // The centre option and the axis switches are the tool's alone.
    int snapped[2];
    const DPoint offset = assistant->snap(imagePoint, snapped, (assistant->snapMask() | 0x680) & kinds);
    snapX = snapped[0];
    snapY = snapped[1];
    // The nudge counts only on an axis whose snap flag is set: offset 3 with nudge 0.5 gives 2.5.
    return {offset.x - nudgeX * snapX, offset.y - nudgeY * snapY};
}

void SnappingBase::hideSnapMarks()
{
    if (window)
        window->rulerAssistant()->hideSnapMarks();
}

void SnappingBase::nudgeSnap(int delta)
{
    // Exactly one axis must have snapped; with both or none it would be open which nudge to
    // change.
    if (snapX + snapY != 1)
        return;
    double& nudge = snapX ? nudgeX : nudgeY;
    // A delta of 120 changes the nudge by 1, and the total stops at 5 either way.
    nudge = std::clamp(nudge + delta / 120.0, -5.0, 5.0);
}

ToolCursors::ToolCursors()
    : handOpen(loadCursor(QStringLiteral("HandOpen.png"), -1, -1)),
      handClose(loadCursor(QStringLiteral("HandClose.png"), -1, -1)),
      zoomNone(loadCursor(QStringLiteral("ZoomNone.png"), 6, 6)),
      zoomIn(loadCursor(QStringLiteral("ZoomIn.png"), 6, 6)),
      zoomOut(loadCursor(QStringLiteral("ZoomOut.png"), 6, 6))
{
}

AbstractTool::~AbstractTool() { leaveWindow(); }

GPU::GPUWidget* AbstractTool::cursorTarget(int state)
{
    GPU::GPUWidget* gpu = window ? window->gpuWidget() : nullptr;
    // Only state 0 needs the window's permission.
    if (!gpu || (state == 0 && !window->toolMaySetCursor(this)))
        return nullptr;
    if (state == 2) {
        gpu->ApplySavedCursor();
        return nullptr;
    }
    return gpu;
}

void AbstractTool::leaveWindow()
{
    holdTimer.stop();
    // When the destructor calls this, detach() resolves to this class's version, so a derived tool
    // that needs its own detach() must leave earlier.
    if (ImageWindow* attached = window) {
        attached->toolDestroyed(this);
        detach();
    }
}

bool AbstractTool::canSnap() const
{
    return window && window->rulerAssistant()->canSnap(snapFlags(), window->viewport(0));
}

void AbstractTool::attach(ImageWindow* imageWindow)
{
    window = imageWindow;
    // detach() repeats this test and must get the same answer, or pushes and pops no longer match.
    if (window && window->gpuWidget() && (viewportMask() & 3))
        window->gpuWidget()->PushCursor();
}

void AbstractTool::detach()
{
    if (window && window->gpuWidget() && (viewportMask() & 3))
        window->gpuWidget()->PopCursor();
    window = nullptr;
}

void AbstractTool::tabIndexChanged(int index)
{
    if (viewportMask() == 3)
        return;
    // Mask 1 with index 1 gives 1 & 2 = 0, hence state 2, the saved cursor.
    updateCursor(viewportMask() & (1 << index) ? 1 : 2);
}

void AbstractTool::zoomStepAt(QPoint position, bool zoomIn)
{
    const double zoom = window->imageZoom();
    const double next = zoomIn ? next_zoom_step(zoom) : prev_zoom_step(zoom);
    if (next == zoom)
        return;
    const DPoint a = window->viewportToImage({double(position.x()), double(position.y())});
    const DPoint c = window->imagePivot();
    // Scaling the pivot's distance from the pointer by zoom / next keeps the pointed-at pixel in
    // place: zoom 1 to 2 with a.x 100 and c.x 200 gives pivot 150, still 100 screen pixels away.
    window->SetImagePivotZoom({a.x + (c.x - a.x) * zoom / next, a.y + (c.y - a.y) * zoom / next}, next, true);
    window->restartDeferredUpdate(false);
    updateCursor(0);
}

AbstractTool::ZoomAnchor AbstractTool::anchorAt(QPoint position) const
{
    return {window->imageZoom(), window->imagePivot(),
            window->viewportToImage({double(position.x()), double(position.y())})};
}

void AbstractTool::zoomTick(const ZoomAnchor& anchor, bool zoomIn)
{
    constexpr double kTickTravel = 0.002;
    const double zoom = window->imageZoom();
    const double next = slider_to_zoom(zoom_to_slider(zoom) + (zoomIn ? kTickTravel : -kTickTravel));
    if (next == zoom)
        return;
    // Each tick starts from the fixed anchor and not from the previous pivot, so rounding errors
    // do not add up.
    const DPoint a = anchor.imagePoint;
    const DPoint c = anchor.pivot;
    window->SetImagePivotZoom({a.x + (c.x - a.x) * anchor.zoom / next, a.y + (c.y - a.y) * anchor.zoom / next}, next,
                              true);
}

} // namespace Vemra::DataView
