/*
 * Keeps a list of rectangles together with its bounds, and draws that stored list, not the region
 * passed to DrawMask, as the mask.
 */
#include "gpu/PartialDrawMask.h"

#include "gpu/DrawModes.h"

namespace Vemra::GPU {

void FastViewport::sPartialDrawMask::SetRegion(const RectList& region)
{
    rects = region;
    const IRect b = rects.bounds();
    imageRect = viewRect = DRect{double(b.x0), double(b.y0), double(b.x1), double(b.y1)};
    flags &= ~ViewStale;
}

void FastViewport::sPartialDrawMask::DrawMask(FastViewport& viewport, const RectList&)
{
    DrawMaskRects(*viewport.Widget(), rects);
}

} // namespace Vemra::GPU
