#pragma once
// A projective 3 x 3 transform of the plane: (x, y) goes to
// ((m11 x + m21 y + m31) / w, (m12 x + m22 y + m32) / w) with w = m13 x + m23 y + m33; an
// affine matrix (|m13|, |m23| and |m33 - 1| all at most 1e-6) skips the division.

#include "datastorage/Geometry.h"

#include <QPointF>

namespace Vemra::GPU {

struct DAffineTransform {
    double m11 = 1, m12 = 0, m13 = 0;
    double m21 = 0, m22 = 1, m23 = 0;
    double m31 = 0, m32 = 0, m33 = 1;

    static DAffineTransform scaleAndShift(double sx, double sy, double dx, double dy)
    {
        DAffineTransform t;
        t.m11 = sx;
        t.m22 = sy;
        t.m31 = dx;
        t.m32 = dy;
        return t;
    }

    QPointF map(double x, double y) const;
    // The inverse, by the adjugate and the determinant.
    DAffineTransform inverted() const;
    // This transform followed by `next`.
    DAffineTransform then(const DAffineTransform& next) const;
    // The bounding box of the four mapped corners.
    Vemra::Detail::RectT<double> mapRect(const Vemra::Detail::RectT<double>& r) const;
};

} // namespace Vemra::GPU
