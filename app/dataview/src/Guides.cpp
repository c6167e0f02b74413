/*
 * Classifies guides by angle and cuts them to a rectangle. Upright and level guides are answered
 * directly from their position; a slanted one becomes a segment long enough to cross the
 * rectangle, which is then clipped. A guide that misses gives an empty segment.
 */
#include "dataview/Guides.h"

#include "gpu/ViewGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vemra::DataView {

bool is_vertical_guide(float angle) { return GPU::nearWithinMicro(std::abs(angle), 90); }
bool is_horizontal_guide(float angle)
{
    return GPU::nearWithinMicro(std::abs(angle), 0) || GPU::nearWithinMicro(std::abs(angle), 180);
}

bool clip_segment_to_rect(Segment& segment, const DRect& rect)
{
    const double dx = segment.x2 - segment.x1;
    const double dy = segment.y2 - segment.y1;
    double t0 = 0, t1 = 1;
    // Each edge as (direction towards outside, distance to the edge).
    const double p[4] = {-dx, dx, -dy, dy};
    // A negative q means the start lies outside that edge. For x from -50 to 150 and edges 0 and
    // 100, the left edge gives t = -50 / -200 = 0.25 and the right 150 / 200 = 0.75, leaving 0 to
    // 100.
    const double q[4] = {segment.x1 - rect.x0, rect.x1 - segment.x1, segment.y1 - rect.y0, rect.y1 - segment.y1};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: there is no crossing to compute, and dividing would blow up, so
        // only the side matters.
        if (std::abs(p[i]) <= 1e-6) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    segment = {segment.x1 + t0 * dx, segment.y1 + t0 * dy, segment.x1 + t1 * dx, segment.y1 + t1 * dy};
    return true;
}

Segment clip_guide(const Guide& guide, const DRect& rect)
{
    if (is_vertical_guide(guide.angle))
        return rect.x0 <= guide.x && guide.x <= rect.x1 ? Segment{guide.x, rect.y0, guide.x, rect.y1} : Segment{};
    if (is_horizontal_guide(guide.angle))
        return rect.y0 <= guide.y && guide.y <= rect.y1 ? Segment{rect.x0, guide.y, rect.x1, guide.y} : Segment{};
    double reach = 0;
    for (double cx : {rect.x0, rect.x1})
        for (double cy : {rect.y0, rect.y1})
            reach = std::max(reach, std::hypot(cx - guide.x, cy - guide.y));
    // No point of the rectangle is farther from the guide than reach, so this length passes it
    // both ways at any angle.
    const double half = 2 * reach;
    const double radians = guide.angle * std::numbers::pi / 180;
    const double ux = std::cos(radians), uy = std::sin(radians);
    Segment segment{guide.x - half * ux, guide.y - half * uy, guide.x + half * ux, guide.y + half * uy};
    return clip_segment_to_rect(segment, rect) ? segment : Segment{};
}

} // namespace Vemra::DataView
