/*
 * Points are row vectors multiplied from the left, so m31 and m32 hold the translation and m13,
 * m23 and m33 the perspective part. mapRect builds on map, while then and inverted return new
 * matrices and leave this one unchanged.
 */
#include "gpu/DAffineTransform.h"

#include <algorithm>
#include <cmath>

namespace Vemra::GPU {

QPointF DAffineTransform::map(double x, double y) const
{
    const double X = m11 * x + m21 * y + m31;
    const double Y = m12 * x + m22 * y + m32;
    constexpr double limit = double(1e-6f);
    // Without perspective w is 1 and the division can be skipped; deviations up to 1e-6 count as
    // none.
    if (std::abs(m13) <= limit && std::abs(m23) <= limit && std::abs(m33 - 1) <= limit)
        return {X, Y};
    const double w = m13 * x + m23 * y + m33;
    return {X / w, Y / w};
}

DAffineTransform DAffineTransform::inverted() const
{
    // The cofactors are divided by the determinant, so the matrix must not be singular: a zero
    // here gives infinite or NaN elements.
    const double det = m11 * (m22 * m33 - m23 * m32) - m12 * (m21 * m33 - m23 * m31) + m13 * (m21 * m32 - m22 * m31);
    DAffineTransform i;
    i.m11 = (m22 * m33 - m23 * m32) / det;
    i.m12 = (m13 * m32 - m12 * m33) / det;
    i.m13 = (m12 * m23 - m13 * m22) / det;
    i.m21 = (m23 * m31 - m21 * m33) / det;
    i.m22 = (m11 * m33 - m13 * m31) / det;
    i.m23 = (m13 * m21 - m11 * m23) / det;
    i.m31 = (m21 * m32 - m22 * m31) / det;
    i.m32 = (m12 * m31 - m11 * m32) / det;
    i.m33 = (m11 * m22 - m12 * m21) / det;
    return i;
}

// The product applies this transform first and n after it: scaling by 2 and then moving by 10
// takes x = 3 to 16.
DAffineTransform DAffineTransform::then(const DAffineTransform& n) const
{
    DAffineTransform r;
    r.m11 = m11 * n.m11 + m12 * n.m21 + m13 * n.m31;
    r.m12 = m11 * n.m12 + m12 * n.m22 + m13 * n.m32;
    r.m13 = m11 * n.m13 + m12 * n.m23 + m13 * n.m33;
    r.m21 = m21 * n.m11 + m22 * n.m21 + m23 * n.m31;
    r.m22 = m21 * n.m12 + m22 * n.m22 + m23 * n.m32;
    r.m23 = m21 * n.m13 + m22 * n.m23 + m23 * n.m33;
    r.m31 = m31 * n.m11 + m32 * n.m21 + m33 * n.m31;
    r.m32 = m31 * n.m12 + m32 * n.m22 + m33 * n.m32;
    r.m33 = m31 * n.m13 + m32 * n.m23 + m33 * n.m33;
    return r;
}

Vemra::Detail::RectT<double> DAffineTransform::mapRect(const Vemra::Detail::RectT<double>& r) const
{
    // A turn or a mirror can make a different corner the leftmost or topmost one, so the four are
    // mapped and their extremes taken.
    const QPointF c[4] = {map(r.x0, r.y0), map(r.x1, r.y0), map(r.x1, r.y1), map(r.x0, r.y1)};
    Vemra::Detail::RectT<double> out{c[0].x(), c[0].y(), c[0].x(), c[0].y()};
    for (const QPointF& p : c) {
        out.x0 = std::min(out.x0, p.x());
        out.y0 = std::min(out.y0, p.y());
        out.x1 = std::max(out.x1, p.x());
        out.y1 = std::max(out.y1, p.y());
    }
    return out;
}

} // namespace Vemra::GPU
