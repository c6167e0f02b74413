/*
 * Plans a frame by clipping the image to the viewport and choosing how much to clear and repaint;
 * also maps rectangles to device pixels and GL boxes.
 */
#include "gpu/FramePlan.h"

#include "kernel/Rounding.h"

namespace Vemra::GPU {
namespace {

// Widened before multiplying, so large areas don't overflow int.
int64_t areaOf(const IRect& r) { return int64_t(r.width()) * r.height(); }

} // namespace

FramePlan planFrame(const ViewTransform& view, bool fullRepaint, bool clearsEveryFrame)
{
    FramePlan plan;
    const ISize size = view.viewportSize();
    plan.viewRect = {0, 0, size.width, size.height};
    plan.imageRect = plan.viewRect;
    if (view.baseImageUsable()) {
        const ISize image = view.baseImageSize();
        plan.imageRect = view.imageToViewportIRect({0, 0, image.width, image.height});
        if (!plan.imageRect.isEmpty())
            plan.imageRect = plan.imageRect.intersected(plan.viewRect);
    }
    plan.needClear = true;
    if (plan.imageRect.isEmpty() || !view.baseImageUsable()) {
        plan.clearAll = true;
    } else {
        plan.imagePart = true;
        plan.imageSmaller = plan.imageRect.width() < size.width || plan.imageRect.height() < size.height;
        if (!clearsEveryFrame) {
            // Above a ninth of the viewport, clearAll follows fullRepaint. In 900x900, a 300x300
            // image gives 810000 > 810000, which is false, so clearAll is left alone.
            if (plan.imageSmaller && 9 * areaOf(plan.imageRect) > areaOf(plan.viewRect))
                plan.clearAll = fullRepaint;
            if (!plan.imageSmaller)
                plan.needClear = fullRepaint;
        }
        if (plan.needClear && !plan.imageSmaller && !plan.clearAll)
            plan.clearAll = true;
    }
    // Clearing everything wipes pixels a partial repaint would keep, so it forces a full one.
    plan.repaintAll = fullRepaint || (plan.needClear && plan.clearAll);
    return plan;
}

IRect toDevicePixels(const IRect& r, IPoint origin, double ratio)
{
    // Edges are rounded, not sizes, so neighbours still meet: at ratio 1.5, 0..1 and 1..2 become
    // 0..2 and 2..3.
    return {roundHalfAwayToInt((r.x0 + origin.x) * ratio), roundHalfAwayToInt((r.y0 + origin.y) * ratio),
            roundHalfAwayToInt((r.x1 + origin.x) * ratio), roundHalfAwayToInt((r.y1 + origin.y) * ratio)};
}

GLBox glBoxOf(const IRect& device, int widgetHeight, double ratio)
{
    const int deviceHeight = roundHalfAwayToInt(widgetHeight * ratio);
    // GL counts y from the bottom: deviceHeight 200 and y1 60 give 140.
    return {device.x0, deviceHeight - device.y1, device.width(), device.height()};
}

} // namespace Vemra::GPU
