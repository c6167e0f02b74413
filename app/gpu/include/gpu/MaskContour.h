#pragma once
// The border between the pixels of an 8-bit mask above a level and the rest, as closed
// polylines on pixel edges.
//
// Tracing gives boundary edges as segments between pixel corners: horizontal edges run as
// far as the rows on either side keep differing the same way, vertical ones as far down as
// the crossing stays at the same x. An edge that lies on the far side of its inside pixels
// (their right or bottom edge) is marked, with its axis, so that it can be drawn on those
// pixels' last column or row. Pixels beyond the channel count as outside, so shapes that
// touch its border are closed along it.
//
// Chaining joins the segments at shared corners into polylines, each stored after a header
// point (x = -777, y = one past its last point, flags 0x80000000); a marked point and the
// one after it are moved onto the inside pixels.

#include "gpu/ViewTransform.h"

#include <vector>

namespace Vemra::DataStorage {
class DataChannel;
}

namespace Vemra::GPU {

struct ContourFlags {
    static constexpr int FarSide = 0x1;   // the edge to the next point lies beyond its pixels
    static constexpr int AxisY = 0x2;     // the coordinate the far-side correction moves is y
    static constexpr int Header = int(0x80000000u);
    static constexpr int HeaderX = -777;
};

struct ContourSegment {
    int x0, y0, x1, y1, flags;
    friend bool operator==(const ContourSegment&, const ContourSegment&) = default;
};

struct ContourPoint {
    int x, y, flags;
    friend bool operator==(const ContourPoint&, const ContourPoint&) = default;
};

// The boundary edges within rect (widened by one pixel, clipped to the channel) of the
// pixels whose 8-bit sample exceeds level.
std::vector<ContourSegment> TraceMaskContour(const DataStorage::DataChannel& channel, const IRect& rect, int level);
// Joins the segments into polylines appended to points; returns their number.
int ChainContour(const std::vector<ContourSegment>& segments, std::vector<ContourPoint>& points);
// Fewer points for far-out zooms: points within a pixel of a chord are dropped; polylines of
// one point are left out. Returns the number of polylines written.
int SimplifyContour(std::vector<ContourPoint>& out, const std::vector<ContourPoint>& points, int polylines);

} // namespace Vemra::GPU
