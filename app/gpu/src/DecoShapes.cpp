/*
 * Shapes keep their geometry in image coordinates and go through three steps: Bounds gives the
 * extent, UpdateView turns the points into whole view pixels, and Paint draws those in the shape's
 * style. A change of geometry resets viewCount to 0, so nothing is painted until UpdateView has
 * run again. Lines also test hits and visibility against the extent that Bounds stored, so Bounds
 * has to be called after SetPoints and before either.
 */
#include "gpu/DecoShapes.h"

#include "gpu/Decoration.h"
#include "gpu/DrawModes.h"
#include "gpu/FastViewport.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vemra::GPU {
namespace {

// View coordinates are whole pixels, rounded half away from zero.
double roundedAway(double v) { return v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5); }
QPointF rounded(QPointF p) { return {roundedAway(p.x()), roundedAway(p.y())}; }

// An exact test, since it just picks the shortcut in UpdateView that leaves out the mapping.
bool isIdentity(const DAffineTransform& t)
{
    return t.m11 == 1 && t.m12 == 0 && t.m13 == 0 && t.m21 == 0 && t.m22 == 1 && t.m23 == 0 && t.m31 == 0 &&
           t.m32 == 0 && t.m33 == 1;
}

// Edges that merely touch don't count: a box ending at 10 misses a clip that starts at 10.
bool meets(const DRect& box, const IRect& clip)
{
    return box.x1 > clip.x0 && box.x0 < clip.x1 && box.y1 > clip.y0 && box.y0 < clip.y1;
}

// The far edges are outside, which fits the one pixel that the bounds add past the last point.
bool inside(DPoint p, const DRect& r) { return p.x >= r.x0 && p.x < r.x1 && p.y >= r.y0 && p.y < r.y1; }

// Distance to the segment, or to the nearer end point when the projection falls outside.
double distanceToSegment(DPoint p, DPoint a, DPoint b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // A segment of zero length has no direction; t = 0 then measures the distance to its start and
    // avoids a division by zero.
    const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

QColor withOpacity(QColor colour, float opacity)
{
    // The colour's own alpha counts too: 0.5 at an opacity of 0.5 ends up as 0.25.
    colour.setAlphaF(std::clamp(colour.alphaF() * double(opacity), 0.0, 1.0));
    return colour;
}

// Lines in the shape's style; `width` for the coloured and inverted ones.
void PaintLines(FastViewport& viewport, const ShapeLook& look, std::span<const QPointF> points, bool strip,
                double width)
{
    GPUWidget& widget = *viewport.Widget();
    // Opacity reaches just the plain colour of styles 2 and 7; the pattern lines take the colour
    // as it is, and the inverted ones take none.
    switch (look.style) {
    case 2:
    case 7:
        DrawColorLines(widget, points, strip, withOpacity(look.color, look.opacity), look.stipple, float(width));
        break;
    case 8: DrawPatternLines(widget, points, strip, viewport.LinePattern(), look.color); break;
    case 9: DrawInvertLines(widget, points, strip, look.stipple, float(width)); break;
    default: break; // other styles are for bitmaps
    }
}

} // namespace

cDecoShape::cDecoShape(const Decoration& owner, int id, bool visible) : owner(owner), id(id), visible(visible) {}

cShapeLines::cShapeLines(const Decoration& owner, int id, bool visible, std::vector<DPoint> points)
    : cDecoShape(owner, id, visible)
{
    SetPoints(std::move(points));
}

void cShapeLines::SetPoints(std::vector<DPoint> newPoints)
{
    points = std::move(newPoints);
    // The view buffer is sized here, so that UpdateView can write one entry per point without
    // growing it.
    view.assign(points.size(), {});
    viewCount = 0;
    // Empty until Bounds runs again; up to then HitTest and UpdateView give up at once.
    bounds = {};
}

// A hidden shape reports an empty box, which takes it out of the decoration's bounds.
DRect cShapeLines::Bounds()
{
    if (!visible || points.empty())
        return bounds = {};
    DRect b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const DPoint& p : points) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    // One pixel past the far points; an edge the +1 was lost on moves to the next double.
    b.x1 += 1;
    b.y1 += 1;
    if (b.x1 == b.x0)
        b.x1 = std::nextafter(b.x1, INFINITY);
    if (b.y1 == b.y0)
        b.y1 = std::nextafter(b.y1, INFINITY);
    // Half the line width is added on both sides: points from 10 to 20 with a width of 3 span 8.5
    // to 22.5.
    const double grow = look.width / 2;
    return bounds = {b.x0 - grow, b.y0 - grow, b.x1 + grow, b.y1 + grow};
}

void cShapeLines::HitTest(DPoint p, bool precise, std::vector<int>& ids)
{
    // Shapes with an id of 0 or above can't be hit; a negative id is what makes a shape
    // selectable.
    if (!visible || id >= 0 || points.size() < 2 || !inside(p, bounds))
        return;
    if (precise) {
        // Thin lines get a minimum reach: width 1 gives 3.5, width 10 gives 6.75. The distance is
        // in image units, as p is.
        const double reach = std::max(3.5, look.width / 2 + 1.75);
        bool near = false;
        // Points are taken in pairs, 0-1 and 2-3, with no segment between 1 and 2. A pair whose
        // ends coincide is passed over.
        for (size_t i = 0; i + 1 < points.size() && !near; i += 2) {
            const DPoint a = points[i], b = points[i + 1];
            near = (a.x != b.x || a.y != b.y) && distanceToSegment(p, a, b) <= reach;
        }
        if (!near)
            return;
    }
    ids.push_back(id);
}

bool cShapeLines::UpdateView(FastViewport&, const IRect& clip)
{
    // Cleared first, so that a shape that is hidden or off the clip leaves Paint nothing to draw.
    viewCount = 0;
    if (!visible || bounds.isEmpty())
        return false;
    const DAffineTransform& t = owner.Transform();
    const bool identity = isIdentity(t);
    if (!meets(identity ? bounds : t.mapRect(bounds), clip))
        return false;
    for (size_t i = 0; i < points.size(); ++i)
        view[i] = rounded(identity ? QPointF(points[i].x, points[i].y) : t.map(points[i].x, points[i].y));
    viewCount = int(points.size());
    // False tells Decoration::TestPaint that no upload is pending; true would keep its view stale
    // and bring another frame.
    return false;
}

void cShapeLines::Paint(FastViewport& viewport, const RectList&)
{
    if (!visible || viewCount == 0)
        return;
    // A last unpaired point draws nothing.
    const int count = Type() == Line ? viewCount : viewCount & ~1;
    PaintLines(viewport, look, std::span<const QPointF>(view.data(), size_t(count)), Type() == Line, look.width);
}

cShapeArea::cShapeArea(const Decoration& owner, int id, bool visible, bool filled, const DRect& inclusive)
    : cDecoShape(owner, id, visible)
{
    SetArea(filled, inclusive);
}

void cShapeArea::SetArea(bool fill, const DRect& inclusive)
{
    filled = fill;
    // The far edges come in as the last pixels inside and are stored as the first ones outside: 10
    // to 19 becomes 10 to 20.
    rect = {inclusive.x0, inclusive.y0, inclusive.x1 + 1, inclusive.y1 + 1};
    viewCount = 0;
}

DRect cShapeArea::Bounds() { return visible ? rect : DRect{}; }

void cShapeArea::HitTest(DPoint p, bool precise, std::vector<int>& ids)
{
    if (!visible || id >= 0 || !inside(p, rect))
        return;
    if (precise) {
        // The outline runs through the last pixels inside, hence the -1 on the far sides. In
        // precise mode the interior isn't hit, even when the area is filled.
        const DPoint c[4] = {{rect.x0, rect.y0}, {rect.x1 - 1, rect.y0}, {rect.x1 - 1, rect.y1 - 1}, {rect.x0, rect.y1 - 1}};
        bool near = false;
        for (int i = 0; i < 4 && !near; ++i)
            near = distanceToSegment(p, c[i], c[(i + 1) % 4]) <= 3.5;
        if (!near)
            return;
    }
    ids.push_back(id);
}

bool cShapeArea::UpdateView(FastViewport&, const IRect& clip)
{
    viewCount = 0;
    if (!visible || rect.isEmpty())
        return false;
    const DAffineTransform& t = owner.Transform();
    if (!meets(t.mapRect(rect), clip))
        return false;
    QPointF* p = view.data();
    p[0] = rounded(t.map(rect.x0, rect.y0));
    p[1] = rounded(t.map(rect.x1, rect.y0));
    p[2] = rounded(t.map(rect.x1, rect.y1));
    p[3] = rounded(t.map(rect.x0, rect.y1));
    if (!filled) {
        // Onto the last pixel row and column inside, whichever way the transform turned it;
        // the turn of the top edge is counted counter-clockwise on the screen.
        const QPointF edge = p[1] - p[0];
        // The angle is rounded to whole degrees, so the ranges below leave no gap between, say, 89
        // and 90. An edge of zero length counts as unturned.
        const int angle = edge.isNull() ? 0 : int(roundedAway(std::atan2(-edge.y(), edge.x()) * 180 / std::numbers::pi));
        const auto pull = [&](int i, double dx, double dy) { p[i] += QPointF(dx, dy); };
        // Unturned, a rectangle from 10 to 20 is outlined from 10 to 19: the right corners move
        // left and the bottom ones up. The other cases do the same for whichever corners have
        // become right and bottom; the last one takes 180 and the angles below -90.
        if (angle >= 0 && angle <= 89) {
            pull(1, -1, 0), pull(2, -1, -1), pull(3, 0, -1);
        } else if (angle >= 90 && angle <= 179) {
            pull(2, -1, 0), pull(3, -1, -1), pull(0, 0, -1);
        } else if (angle >= -90 && angle <= -1) {
            pull(0, -1, 0), pull(1, -1, -1), pull(2, 0, -1);
        } else {
            pull(3, -1, 0), pull(0, -1, -1), pull(1, 0, -1);
        }
    }
    // Repeating the first corner closes the outline when it is drawn as a strip.
    p[4] = p[0];
    viewCount = 5;
    return false;
}

void cShapeArea::Paint(FastViewport& viewport, const RectList&)
{
    if (!visible || viewCount == 0)
        return;
    // In other styles a filled area is handled like an unfilled one, by its outline. That has a
    // fixed width of 1; look.width isn't used for areas.
    if (filled && (look.style == 2 || look.style == 7)) {
        DrawColorArea(*viewport.Widget(), {view[0], view[1], view[2], view[3]}, withOpacity(look.color, look.opacity));
        return;
    }
    PaintLines(viewport, look, view, true, 1.0);
}

} // namespace Vemra::GPU
