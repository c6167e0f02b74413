#pragma once
// Small rules of view geometry shared by the viewport's items and the views above them: the
// tolerances of view comparisons, joining and rounding boxes, the 8-pixel repaint grid and a
// transform's scale along an axis.

#include "gpu/DAffineTransform.h"
#include "gpu/ViewTransform.h"
#include "kernel/Rounding.h"

#include <algorithm>
#include <cmath>

namespace Vemra::GPU {

// The view transform's tolerance: 1e-6 as single precision holds it (9.99999997e-7), which its
// comparisons of scale, pivot and offset have always used.
constexpr double kSingleMicro = static_cast<double>(1e-6f);
// The tolerance of the viewports' shared zoom, of guide angles and of snap marks: 1e-6.
constexpr double kMicro = 1e-6;

inline bool nearWithinSingleMicro(double a, double b) { return std::fabs(a - b) <= kSingleMicro; }
inline bool nearWithinSingleMicro(DPoint a, DPoint b)
{
    return nearWithinSingleMicro(a.x, b.x) && nearWithinSingleMicro(a.y, b.y);
}

inline bool nearWithinMicro(double a, double b) { return std::fabs(a - b) <= kMicro; }
inline bool nearWithinMicro(DPoint a, DPoint b) { return nearWithinMicro(a.x, b.x) && nearWithinMicro(a.y, b.y); }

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

// The box with each edge rounded to the nearest pixel line, halves away from zero.
inline IRect roundedHalfAway(const DRect& r)
{
    return {roundHalfAwayToInt(r.x0), roundHalfAwayToInt(r.y0), roundHalfAwayToInt(r.x1), roundHalfAwayToInt(r.y1)};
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
