/*
 * Turns a mask into outlines in three steps. TraceMaskContour compares neighbouring pixels with a
 * level and emits straight edges on the pixel borders, ChainContour joins edges that share end
 * points into polylines, and SimplifyContour drops points that lie close to a straight line. The
 * last two use one flat list: each polyline begins with a header whose y is the index just past
 * its last point, counted from the start of the vector.
 */
#include "gpu/MaskContour.h"

#include "datastorage/ChannelTransfer.h"
#include "datastorage/DataChannel.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace Vemra::GPU {
namespace {

// Rows fetched per getData call, which limits the buffer to 64 times the width in bytes.
constexpr int kBand = 64;

// The member order is the sort order: by y, then x, then segment. The search in ChainContour
// depends on it.
struct EndPoint {
    int y, x, segment;
    friend auto operator<=>(const EndPoint&, const EndPoint&) = default;
};

} // namespace

std::vector<ContourSegment> TraceMaskContour(const DataStorage::DataChannel& channel, const IRect& rect, int level)
{
    std::vector<ContourSegment> segments;
    // One pixel more on each side, so that the edges along the border of rect see their real
    // neighbours where the channel has them.
    const IRect area = IRect{rect.x0 - 1, rect.y0 - 1, rect.x1 + 1, rect.y1 + 1}.intersected(channel.rect());
    if (area.isEmpty())
        return segments;
    const int width = area.width();
    std::vector<uint8_t> band;
    // Zeros stand for everything beyond the area, so level must not be negative, or they would
    // count as inside.
    std::vector<uint8_t> previous(size_t(width), 0), outside(size_t(width), 0);
    // Open vertical runs by crossing position: their first row and flags.
    std::vector<int> runStart(size_t(width) + 1, -1), runFlags(size_t(width) + 1, 0);
    const auto closeRun = [&](int xb, int y) {
        if (runStart[size_t(xb)] < 0)
            return;
        segments.push_back({area.x0 + xb, runStart[size_t(xb)], area.x0 + xb, y, runFlags[size_t(xb)]});
        runStart[size_t(xb)] = -1;
    };
    const auto in = [level](uint8_t v) { return int(v) > level; };

    int bandTop = area.y0;
    // One row past the area, all outside, closes what reaches its end.
    for (int y = area.y0; y <= area.y1; ++y) {
        const bool beyond = y == area.y1;
        if (!beyond && (y - area.y0) % kBand == 0) {
            bandTop = y;
            const int rows = std::min(kBand, area.y1 - y);
            band.resize(size_t(width) * size_t(rows));
            getData(channel, {area.x0, y, area.x1, y + rows}, band.data(), unsigned(width));
        }
        const uint8_t* row = beyond ? outside.data() : band.data() + size_t(y - bandTop) * size_t(width);
        // Horizontal edges between the row above and this one.
        for (int x = 0; x < width;) {
            const bool above = in(previous[size_t(x)]), below = in(row[x]);
            if (above == below) {
                ++x;
                continue;
            }
            const int start = x;
            // The run also ends where inside and outside swap sides, since one segment carries one
            // set of flags.
            while (x < width && in(previous[size_t(x)]) == above && in(row[x]) == below)
                ++x;
            // FarSide means that the inside pixel lies before the edge, above it here and to the
            // left for vertical edges. A lone pixel at (3,5) has its plain edges at y = 5 and x =
            // 3 and its FarSide ones at y = 6 and x = 4.
            const int flags = ContourFlags::AxisY | (above ? ContourFlags::FarSide : 0);
            segments.push_back({area.x0 + start, y, area.x0 + x, y, flags});
        }
        // Vertical edges at the crossings of this row.
        for (int xb = 0; xb <= width; ++xb) {
            const bool left = !beyond && xb > 0 && in(row[xb - 1]);
            const bool right = !beyond && xb < width && in(row[xb]);
            if (left == right) {
                closeRun(xb, y);
                continue;
            }
            const int flags = left ? ContourFlags::FarSide : 0;
            // The same side as in the row above lets the run grow; it is written only when closed,
            // so a tall straight edge becomes one segment.
            if (runStart[size_t(xb)] >= 0 && runFlags[size_t(xb)] == flags)
                continue;
            closeRun(xb, y);
            runStart[size_t(xb)] = y;
            runFlags[size_t(xb)] = flags;
        }
        std::copy(row, row + width, previous.begin());
    }
    return segments;
}

int ChainContour(const std::vector<ContourSegment>& segments, std::vector<ContourPoint>& points)
{
    std::vector<EndPoint> ends;
    ends.reserve(segments.size() * 2);
    for (int i = 0; i < int(segments.size()); ++i) {
        ends.push_back({segments[size_t(i)].y0, segments[size_t(i)].x0, i});
        ends.push_back({segments[size_t(i)].y1, segments[size_t(i)].x1, i});
    }
    std::sort(ends.begin(), ends.end());
    std::vector<bool> used(segments.size(), false);
    const auto nextAt = [&](int x, int y) -> int {
        // Segment -1 sorts before the real ones, so the search lands on the first end at this
        // point. Where several unused segments meet, the lowest index wins.
        auto it = std::lower_bound(ends.begin(), ends.end(), EndPoint{y, x, -1});
        for (; it != ends.end() && it->y == y && it->x == x; ++it)
            if (!used[size_t(it->segment)])
                return it->segment;
        return -1;
    };
    int polylines = 0;
    for (int first = 0; first < int(segments.size()); ++first) {
        if (used[size_t(first)])
            continue;
        used[size_t(first)] = true;
        const size_t header = points.size();
        // The y is a placeholder until the length of the polyline is known.
        points.push_back({ContourFlags::HeaderX, 0, ContourFlags::Header});
        const ContourSegment& s = segments[size_t(first)];
        points.push_back({s.x0, s.y0, s.flags});
        int x = s.x1, y = s.y1, lastFlags = s.flags;
        for (int next = nextAt(x, y); next >= 0; next = nextAt(x, y)) {
            used[size_t(next)] = true;
            const ContourSegment& n = segments[size_t(next)];
            // A point carries the flags of the edge that leaves it; the last point repeats those
            // of the edge that reached it.
            points.push_back({x, y, n.flags});
            lastFlags = n.flags;
            // Segments can be walked from either end, so the next position is whichever end is not
            // the current one.
            std::tie(x, y) = n.x0 == x && n.y0 == y ? std::pair{n.x1, n.y1} : std::pair{n.x0, n.y0};
        }
        points.push_back({x, y, lastFlags});
        const size_t end = points.size();
        points[header].y = int(end);
        // Marked edges move onto their inside pixels; a closed polyline moves its closing
        // point with its first, so that it stays closed.
        const size_t begin = header + 1;
        const bool closed = points[begin].x == points[end - 1].x && points[begin].y == points[end - 1].y;
        // The edges are moved in a copy, while flags are read from the list that is still unmoved.
        // For a mask covering columns 3 and 4, the right edge at x = 5 moves to 4.
        std::vector<ContourPoint> moved(points.begin() + std::ptrdiff_t(begin), points.end());
        const auto lower = [](ContourPoint& p, int flags) { (flags & ContourFlags::AxisY ? p.y : p.x) -= 1; };
        for (size_t i = 0; i + 1 < moved.size(); ++i) {
            const int flags = points[begin + i].flags;
            if (!(flags & ContourFlags::FarSide))
                continue;
            lower(moved[i], flags);
            lower(moved[i + 1], flags);
            if (i == 0 && closed && moved.size() > 2)
                lower(moved.back(), flags);
        }
        std::copy(moved.begin(), moved.end(), points.begin() + std::ptrdiff_t(begin));
        ++polylines;
    }
    return polylines;
}

namespace {

// Appends the kept points of hi..lo, without lo itself.
void simplifyRange(std::vector<ContourPoint>& out, const std::vector<ContourPoint>& p, size_t hi, size_t lo)
{
    // Either all points between hi and lo can go, or the range is cut at its middle index:
    // recursion handles the first half and the loop the second. Leaving lo out keeps the shared
    // middle point from being written twice.
    while (lo - hi >= 2) {
        const ContourPoint a = p[hi], b = p[lo];
        bool droppable = true;
        // The ends coincide, as in a closed polyline, so there is no line to measure from; points
        // may then be at most one pixel away.
        if (a.x == b.x && a.y == b.y) {
            for (size_t i = hi + 1; i < lo && droppable; ++i) {
                const int dx = p[i].x - a.x, dy = p[i].y - a.y;
                droppable = dx * dx + dy * dy < 2;
            }
        } else {
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double length = std::round(std::hypot(dx, dy));
            for (size_t i = hi + 1; i < lo && droppable; ++i)
                droppable = std::abs(dx * (p[i].y - a.y) - dy * (p[i].x - a.x)) <= length;
        }
        if (droppable)
            break;
        const size_t middle = (hi + lo) / 2;
        simplifyRange(out, p, hi, middle);
        hi = middle;
    }
    out.push_back(p[hi]);
}

} // namespace

// The vectors must be different, because out grows while points is read. The result can be less
// than polylines, as those with fewer than two points are skipped.
int SimplifyContour(std::vector<ContourPoint>& out, const std::vector<ContourPoint>& points, int polylines)
{
    int written = 0;
    size_t at = 0;
    for (int k = 0; k < polylines && at < points.size(); ++k) {
        const size_t end = size_t(points[at].y);
        const size_t first = at + 1;
        at = end;
        if (end - first < 2)
            continue;
        const size_t header = out.size();
        out.push_back({ContourFlags::HeaderX, 0, ContourFlags::Header});
        simplifyRange(out, points, first, end - 1);
        // simplifyRange leaves out the end of its range, so the last point is added here.
        out.push_back(points[end - 1]);
        out[header].y = int(out.size());
        ++written;
    }
    return written;
}

} // namespace Vemra::GPU
