/*
 * Finds the offset that pulls a position onto nearby edges, centres, points, grid lines or guides,
 * along with the line segments that show what it caught. A SnapQuery is built for one call; run
 * feeds it the target kinds enabled in the bit mask, one after another. Each axis keeps its
 * nearest distance so far, which starts at the tolerance and can shrink but not grow, so later
 * targets must be at least as near. Oblique guides move both axes at once. When all targets are
 * done, extendMarks stretches the marks to the final position and buildMarks drops those that were
 * overtaken.
 */
#include "dataview/Snapping.h"

#include "dataview/RulerScale.h"

#include "gpu/ViewGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vemra::DataView {

namespace {

constexpr double noDistance = std::numeric_limits<double>::max();
enum RecordKind { HorizontalMark = 0, VerticalMark = 1, FreeMark = 2 };

// An unused axis keeps noDistance, so a record counts as set once either distance holds a real
// value.
struct SnapRecord {
    Segment segment;
    double dx = noDistance;
    double dy = noDistance;
    int kind = FreeMark;
    bool isSet() const { return dx != noDistance || dy != noDistance; }
};

class SnapQuery {
public:
    // The tolerance is 5 view pixels expressed in image units: 5 at zoom 1, 2.5 at zoom 2, 10 at
    // zoom 0.5. The zoom must not be zero. With s starting at the position itself, a query that
    // catches nothing returns a zero offset.
    SnapQuery(DPoint position, int kinds, double zoom)
        : p(position), s(position), kinds(kinds), tolerance(5 / zoom), bx(tolerance), by(tolerance)
    {
    }

    SnapResult run(const SnapTargets& targets, double zoom)
    {
        if (kinds & SnapImageBounds)
            snapToRect(targets.image);
        // Grid and guides need both their kind bit and their shown flag, so hidden ones do not
        // attract.
        if ((kinds & SnapGrid) && targets.gridShown)
            snapToGrid(targets.gridOrigin, targets.gridStep);
        if (kinds & SnapRectangles)
            for (const DRect& rect : targets.rectangles)
                snapToRect(rect);
        if (kinds & SnapSelectionBounds)
            snapToRect(targets.selection);
        if (kinds & SnapPoints)
            snapToPoints(targets.points);
        if (kinds & SnapMorePoints)
            snapToPoints(targets.morePoints);
        if ((kinds & SnapGuides) && targets.guidesShown)
            for (const Guide& guide : targets.guides)
                snapToGuide(guide);
        // Needs the final s, hence after all targets; buildMarks then measures the stretched
        // marks.
        extendMarks();
        SnapResult result{{s.x - p.x, s.y - p.y}, {snappedX, snappedY}, {}};
        buildMarks(result.marks, zoom);
        return result;
    }

private:
    // These bits switch an axis off, so a mask with neither of them snaps on both axes.
    bool xOn() const { return !(kinds & SnapNoHorizontal); }
    bool yOn() const { return !(kinds & SnapNoVertical); }

    void candidateX(double c, const Segment& mark) { candidate(true, c, mark); }
    void candidateY(double c, const Segment& mark) { candidate(false, c, mark); }

    // A line at c on one axis: the nearest so far moves the position and takes the mark; one
    // as near as the best moves the position too and widens the mark.
    void candidate(bool xAxis, double c, const Segment& mark)
    {
        double& best = xAxis ? bx : by;
        const double d = std::abs(c - (xAxis ? p.x : p.y));
        // An equal distance passes, including one exactly at the tolerance. With p.x at 100, a
        // line at 103 is taken with distance 3; a later one at 97 ties and moves s.x to 97, while
        // one at 104 is turned away.
        if (d > best)
            return;
        (xAxis ? s.x : s.y) = c;
        (xAxis ? acceptedX : acceptedY) = true;
        SnapRecord& record = xAxis ? vertical : horizontal;
        if (!record.isSet() || d < best) {
            if (!record.isSet())
                (xAxis ? snappedX : snappedY) = true;
            best = d;
            record = {mark, xAxis ? d : noDistance, xAxis ? noDistance : d, xAxis ? VerticalMark : HorizontalMark};
        } else if (xAxis) {
            widen(record.segment.x1, record.segment.x2, mark.x1, mark.x2);
        } else {
            widen(record.segment.y1, record.segment.y2, mark.y1, mark.y2);
        }
    }

    static void widen(double& low, double& high, double a, double b)
    {
        const double lowest = std::min({low, high, a, b});
        high = std::max({low, high, a, b});
        low = lowest;
    }

    void snapToRect(const DRect& r)
    {
        if (xOn()) {
            candidateX(r.x0, {r.x0, r.y0, r.x0, r.y1});
            candidateX(r.x1, {r.x1, r.y0, r.x1, r.y1});
            // Edges from 10 to 30 add a centre line at 20. It runs after both edges, so it wins a
            // tie with them for the position.
            if (kinds & SnapCentres) {
                const double c = (r.x0 + r.x1) / 2;
                candidateX(c, {c, r.y0, c, r.y1});
            }
        }
        if (yOn()) {
            candidateY(r.y0, {r.x0, r.y0, r.x1, r.y0});
            candidateY(r.y1, {r.x0, r.y1, r.x1, r.y1});
            if (kinds & SnapCentres) {
                const double c = (r.y0 + r.y1) / 2;
                candidateY(c, {r.x1, c, r.x0, c});
            }
        }
    }

    void snapToPoints(std::span<const DPoint> points)
    {
        // Four corners listed in order round an upright rectangle are treated as that rectangle,
        // which adds its centres and edge-long marks. For example (10,10), (30,10), (30,40),
        // (10,40) becomes 10,10 to 30,40. The comparisons are exact, so a slightly rotated shape
        // falls through to single points.
        if (points.size() == 4 && points[0].y == points[1].y && points[2].y == points[3].y &&
            points[0].x == points[3].x && points[1].x == points[2].x) {
            snapToRect({points[0].x, points[0].y, points[2].x, points[2].y});
            return;
        }
        for (const DPoint& point : points) {
            const Segment mark{point.x, point.y, point.x, point.y};
            if (xOn())
                candidateX(point.x, mark);
            if (yOn())
                candidateY(point.y, mark);
        }
    }

    // The two grid lines on either side of the position, per axis.
    void snapToGrid(DPoint origin, DPoint step)
    {
        // The cast truncates towards zero, so positions below the start need one step less. With
        // start 0 and step 10, position 23 gives 20 and 30, and -23 gives -30 and -20.
        auto axis = [](double position, double start, double g, double& first, double& second) {
            const auto k = static_cast<long long>((position - start) / g);
            first = start + (position < start ? k - 1 : k) * g;
            second = start + (position < start ? k : k + 1) * g;
        };
        double a, b;
        if (xOn() && is_drawable_scale(step.x)) {
            axis(p.x, origin.x, step.x, a, b);
            candidateX(a, {a, p.y, a, p.y});
            candidateX(b, {b, p.y, b, p.y});
        }
        if (yOn() && is_drawable_scale(step.y)) {
            axis(p.y, origin.y, step.y, a, b);
            candidateY(a, {p.x, a, p.x, a});
            candidateY(b, {p.x, b, p.x, b});
        }
    }

    void snapToGuide(const Guide& guide)
    {
        if (guide.angle == emptyGuideAngle)
            return;
        const Segment& g = guide.segment;
        // Upright and level guides are placed by one coordinate and go through the axis
        // candidates; the rest need a perpendicular foot.
        if (is_vertical_guide(guide.angle)) {
            if (xOn())
                candidateX(g.x1, g);
            return;
        }
        if (is_horizontal_guide(guide.angle)) {
            if (yOn())
                candidateY(g.y1, g);
            return;
        }
        snapToObliqueGuide(g);
    }

    // Projects the position onto the guide. For a guide from (0,0) to (10,10) and the position
    // (6,4), t is 100 / 200 = 0.5, the foot is (5,5) and e about 1.41. As t is not clamped, the
    // guide attracts beyond its end points too.
    void snapToObliqueGuide(const Segment& g)
    {
        const double ux = g.x2 - g.x1, uy = g.y2 - g.y1;
        const double length2 = ux * ux + uy * uy;
        // A guide of zero length has no direction and would divide by zero below.
        if (length2 == 0 || (!xOn() && !yOn()))
            return;
        const double t = ((p.x - g.x1) * ux + (p.y - g.y1) * uy) / length2;
        const DPoint foot{g.x1 + t * ux, g.y1 + t * uy};
        const double ex = foot.x - p.x, ey = foot.y - p.y;
        const double e = std::hypot(ex, ey);
        double limit = std::min(bx, by);
        if (vertical.isSet())
            limit = std::min(limit, vertical.dx);
        if (horizontal.isSet())
            limit = std::min(limit, horizontal.dy);
        if (free.isSet())
            limit = std::min(limit, std::hypot(free.dx, free.dy));
        if (e > limit)
            return;
        s = foot;
        if (!free.isSet()) {
            snappedX = std::abs(ux) > 1e-6;
            snappedY = std::abs(uy) > 1e-6;
        } else if (e >= limit) {
            return;
        }
        // The limits become the parts of the offset, 1 and 1 in the example above. Later lines
        // compete with these per axis, and buildMarks compares the records against them.
        bx = std::abs(ex);
        by = std::abs(ey);
        free = {g, bx, by, FreeMark};
    }

    void extendMarks()
    {
        // A mark from y 0 to 50 with the position ending at y 80 is stretched to 80, so that it
        // reaches the snapped point.
        if (acceptedX)
            widen(vertical.segment.y1, vertical.segment.y2, s.y, s.y);
        if (acceptedY)
            widen(horizontal.segment.x1, horizontal.segment.x2, s.x, s.x);
    }

    void buildMarks(std::vector<Segment>& marks, double zoom) const
    {
        const double reach = 50 / zoom;
        for (const SnapRecord* record : {&horizontal, &vertical, &free}) {
            if (!record->isSet())
                continue;
            const Segment& m = record->segment;
            // A record whose distance no longer matches the current best was overtaken, for
            // instance by an oblique guide, and gives no mark. Marks shorter than the tolerance
            // get 50 view pixels at both ends: at zoom 1 a point at y 30 yields -20 to 80.
            if (record->kind == VerticalMark && GPU::nearWithinMicro(record->dx, bx)) {
                const bool shortMark = std::abs(m.y2 - m.y1) < tolerance;
                marks.push_back({m.x1, m.y1 - (shortMark ? reach : 0), m.x1, m.y2 + (shortMark ? reach : 0)});
            } else if (record->kind == HorizontalMark && GPU::nearWithinMicro(record->dy, by)) {
                const bool shortMark = std::abs(m.x2 - m.x1) < tolerance;
                marks.push_back({m.x1 - (shortMark ? reach : 0), m.y1, m.x2 + (shortMark ? reach : 0), m.y1});
            } else if (record->kind == FreeMark && GPU::nearWithinMicro(record->dx, bx)
                       && GPU::nearWithinMicro(record->dy, by)) {
                marks.push_back(m);
            }
        }
    }

    DPoint p;
    DPoint s;
    int kinds;
    // Must be declared before bx and by, whose initialisers read it.
    double tolerance;
    double bx;
    double by;
    // Reported to the caller. An oblique guide overwrites both, whereas acceptedX and acceptedY
    // stay set for extendMarks.
    bool snappedX = false;
    bool snappedY = false;
    bool acceptedX = false;
    bool acceptedY = false;
    SnapRecord horizontal;
    SnapRecord vertical;
    SnapRecord free;
};

} // namespace

SnapResult snap_position(DPoint position, int kinds, double zoom, const SnapTargets& targets)
{
    return SnapQuery(position, kinds, zoom).run(targets, zoom);
}

} // namespace Vemra::DataView
