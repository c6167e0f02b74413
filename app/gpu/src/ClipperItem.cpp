#include "gpu/ClipperItem.h"

#include "gpu/ViewGeometry.h"

namespace Vemra::GPU {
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
    const IRect box = (flags & PaintInside) ? onRepaintGrid(outward(viewRect)) : given;
    if (!box.isEmpty())
        bounds = unite(bounds, box);
}

void ClipperItem::DrawMask(FastViewport&, const RectList&) {}

} // namespace Vemra::GPU
