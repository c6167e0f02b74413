#include "gpu/DAffineTransform.h"

#include <algorithm>
#include <cmath>

namespace Vemra::GPU {

QPointF DAffineTransform::map(double x, double y) const
{
    const double X = m11 * x + m21 * y + m31;
    const double Y = m12 * x + m22 * y + m32;
    constexpr double limit = double(1e-6f);
    if (std::abs(m13) <= limit && std::abs(m23) <= limit && std::abs(m33 - 1) <= limit)
        return {X, Y};
    const double w = m13 * x + m23 * y + m33;
    return {X / w, Y / w};
}

Vemra::Detail::RectT<double> DAffineTransform::mapRect(const Vemra::Detail::RectT<double>& r) const
{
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
