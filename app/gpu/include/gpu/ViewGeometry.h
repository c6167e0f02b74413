#pragma once
// Small rules of view geometry shared by the viewport's items: rounding to view pixels,
// joining and rounding boxes, the 8-pixel repaint grid and a transform's scale along an axis.

#include "gpu/DAffineTransform.h"
#include "gpu/ViewTransform.h"

#include <algorithm>
#include <cmath>

namespace Vemra::GPU {

// Half away from zero: x + 0.5 truncated for x >= 0, x - 0.5 truncated otherwise.
inline double roundHalfAway(double v) { return std::trunc(v < 0 ? v - 0.5 : v + 0.5); }

// The bounding box of both; an empty box adds nothing.
template <typename T>
Vemra::Detail::RectT<T> unite(const Vemra::Detail::RectT<T>& a, const Vemra::Detail::RectT<T>& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The whole pixels a box touches.
inline IRect outward(const DRect& r)
{
    return {int(std::floor(r.x0)), int(std::floor(r.y0)), int(std::ceil(r.x1)), int(std::ceil(r.y1))};
}

// A box of whole pixels grown out to the 8-pixel repaint grid with at least one pixel of
// margin before it.
inline IRect onRepaintGrid(const IRect& r) { return {(r.x0 - 1) & ~7, (r.y0 - 1) & ~7, (r.x1 & ~7) + 8, (r.y1 & ~7) + 8}; }

// The length of the image of the unit step (dx, dy).
inline double unitLength(const DAffineTransform& t, double dx, double dy)
{
    const QPointF d = t.map(dx, dy) - t.map(0, 0);
    return std::hypot(d.x(), d.y());
}

} // namespace Vemra::GPU
