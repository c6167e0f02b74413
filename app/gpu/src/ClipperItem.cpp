/*
 * Maps a clip rectangle from image space into the view and widens a caller's bounds by it. The
 * setters store their value and mark the cached view rectangle stale, so the mapping is done once,
 * by the next ClipBounds.
 */
#include "gpu/ClipperItem.h"

#include <cmath>

namespace Vemra::GPU {
namespace {

// Rounds down to a multiple of 8, also for negative values: 13 gives 8 and -1 gives -8.
int gridBelow(int v) { return v & ~7; }

} // namespace

void ClipperItem::SetImageRect(const DRect& rect)
{
    imageRect = rect;
    flags |= ViewStale;
}

void ClipperItem::SetTransform(const DAffineTransform& t)
{
    transform = t;
    flags |= ViewStale;
}

void ClipperItem::ClipBounds(IRect& bounds, const IRect& given)
{
    if (imageRect.isEmpty())
        return;
    if (flags & ViewStale) {
        viewRect = transform.mapRect(imageRect);
        flags &= ~ViewStale;
    }
    if (viewRect.isEmpty())
        return;
    // With PaintInside an x range of 10.2 to 20.5 becomes 8 to 24; otherwise the caller's own
    // rectangle is taken as it is.
    const IRect box = (flags & PaintInside)
                          ? IRect{gridBelow(int(std::floor(viewRect.x0)) - 1), gridBelow(int(std::floor(viewRect.y0)) - 1),
                                  gridBelow(int(std::ceil(viewRect.x1))) + 8, gridBelow(int(std::ceil(viewRect.y1))) + 8}
                          : given;
    if (box.isEmpty())
        return;
    bounds = bounds.isEmpty() ? box
                              : IRect{std::min(bounds.x0, box.x0), std::min(bounds.y0, box.y0),
                                      std::max(bounds.x1, box.x1), std::max(bounds.y1, box.y1)};
}

void ClipperItem::DrawMask(FastViewport&, const RectList&) {}

} // namespace Vemra::GPU
