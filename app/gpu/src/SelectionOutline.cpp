/*
 * Traces the edge of a mask channel into polylines and turns them into view-space tiles for
 * drawing. After MarkDirty, one of the Build methods traces the mask again into points and
 * records, which stay in mask coordinates. UpdateView maps them through the current transform into
 * tiles, and does nothing while its key of visible rectangle, scale and shift still fits. Places
 * that lose their tiles gather in dirtyRegion until FlushDirty or AddRepaint hands them on, so the
 * old outline is repainted as well as the new one.
 */
#include "gpu/SelectionOutline.h"

#include "gpu/ViewGeometry.h"

#include "datastorage/DataChannel.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"

#include <bit>
#include <cmath>
#include <memory>

namespace Vemra::GPU {
namespace {

constexpr int kMaskLevel = 127;
constexpr unsigned kExtraChannels = 0x3E000; // ids 13..17

// The id to trace among the channels present, or -1 for none.
int maskChannelOf(unsigned present)
{
    if (present == 0)
        return -1;
    if (present & (1u << 1))
        return 1;
    // Two or more extra channels win over colours: ids 2, 13 and 14 give 13, while ids 2 and 13
    // give 2 by the plain lowest-id rule below.
    if (std::popcount(present) >= 2 && std::popcount(present & kExtraChannels) >= 2)
        return std::countr_zero(present & kExtraChannels);
    return std::countr_zero(present);
}

} // namespace

void cSelectionOutline::MarkDirty()
{
    dirty = true;
    Reset();
}

void cSelectionOutline::DropTiles()
{
    // The rectangles must reach dirtyRegion before the tiles go, as nothing else remembers where
    // the old lines were drawn.
    for (const Tile& tile : tiles)
        if (!tile.rect.isEmpty())
            dirtyRegion.add(tile.rect);
    tiles.clear();
}

void cSelectionOutline::Reset()
{
    DropTiles();
    records.clear();
    points.clear();
    simplifiedPoints.clear();
    simplified = false;
    keyRect = {};
    // No real scale equals -1, so the next UpdateView cannot take its early return, whatever
    // keyShift still holds.
    keyScale[0] = keyScale[1] = -1;
    polylineCount = simplifiedCount = 0;
}

bool cSelectionOutline::BuildFromPyramid(const DataStorage::DataPyramid& pyramid)
{
    if (!dirty)
        return true;
    if (pyramid.levelCount() == 0)
        return Build(nullptr);
    const int id = maskChannelOf(pyramid.channelMask(0x3FFFE));
    return Build(id < 0 ? nullptr : pyramid.channel(id));
}

bool cSelectionOutline::BuildFromPlane(const DataStorage::PixelPlane& plane)
{
    if (!dirty)
        return true;
    const int id = maskChannelOf(plane.channelMask(0x7FFFFFFE));
    return Build(id < 0 ? nullptr : plane.channel(id));
}

// Clears dirty before tracing, so a trace that finds nothing returns false once, and later calls
// return true without another try until MarkDirty. A null channel counts as success with an empty
// outline.
bool cSelectionOutline::Build(const DataStorage::DataChannel* channel)
{
    if (!dirty)
        return true;
    Reset();
    dirty = false;
    if (!channel)
        return true;
    std::unique_ptr<DataStorage::DataChannel> converted;
    if (channel->type() != DataStorage::TypeUInt8) {
        converted = std::make_unique<DataStorage::DataChannel>(*channel, DataStorage::TypeUInt8);
        channel = converted.get();
    }
    const std::vector<ContourSegment> segments = TraceMaskContour(*channel, channel->rect(), kMaskLevel);
    if (segments.empty())
        return false;
    polylineCount = ChainContour(segments, points);
    RecordsFrom(points);
    return !records.empty();
}

// Each polyline is stored as a header followed by its points, and the header's y holds the index
// of the next header. With y = 5 at index 0, first is 1, count is 4 and the walk goes on at 5. A
// header's y must lie beyond its own index, or the loop would not advance.
void cSelectionOutline::RecordsFrom(const std::vector<ContourPoint>& from)
{
    records.clear();
    for (size_t at = 0; at < from.size(); at = size_t(from[at].y)) {
        Polyline line;
        line.first = int(at) + 1;
        line.count = from[at].y - line.first;
        const ContourPoint& p0 = from[size_t(line.first)];
        line.box = {p0.x, p0.y, p0.x, p0.y};
        for (int i = line.first; i < line.first + line.count; ++i) {
            const ContourPoint& p = from[size_t(i)];
            line.box = {std::min(line.box.x0, p.x), std::min(line.box.y0, p.y), std::max(line.box.x1, p.x),
                        std::max(line.box.y1, p.y)};
        }
        // Makes the far edges exclusive, so a flat line still has area: x 3 to 7 at y 2 gives {3,
        // 2, 8, 3}.
        line.box.x1 += 1;
        line.box.y1 += 1;
        records.push_back(line);
    }
}

void cSelectionOutline::UpdateView(const IRect& visible, const DAffineTransform& t)
{
    const double sx = unitLength(t, 1, 0), sy = unitLength(t, 0, 1);
    const QPointF origin = t.map(0, 0);
    // Rounding to whole pixels means that a move from 10.2 to 10.4 alone keeps the tiles.
    const int shift[2] = {int(std::lround(origin.x())), int(std::lround(origin.y()))};
    if (visible == keyRect && std::abs(sx - keyScale[0]) <= 1e-6 && std::abs(sy - keyScale[1]) <= 1e-6 &&
        shift[0] == keyShift[0] && shift[1] == keyShift[1])
        return;
    keyRect = visible;
    keyScale[0] = sx, keyScale[1] = sy;
    keyShift[0] = shift[0], keyShift[1] = shift[1];

    const double c = std::max(sx, sy);
    // Far-side edges move towards the last displayed pixel inside: + when zooming in, -
    // when zooming out.
    const double d = std::abs(c - 1) <= 1e-6 ? 0.0 : 1 - 1 / c;
    const bool useSimplified = c < 0.5;
    // Simplified on first need and kept until Reset. The records must be rebuilt when the list in
    // use changes, since their indices refer to it.
    if (useSimplified && simplifiedPoints.empty() && !points.empty())
        simplifiedCount = SimplifyContour(simplifiedPoints, points, polylineCount);
    if (useSimplified != simplified || records.empty()) {
        simplified = useSimplified;
        RecordsFrom(simplified ? simplifiedPoints : points);
    }
    const std::vector<ContourPoint>& source = simplified ? simplifiedPoints : points;

    DropTiles();
    const auto drawn = [&](const Polyline& line) { return line.count > 1 && line.box.overlaps(visible); };
    const auto moved = [&](const Polyline& line) {
        std::vector<QPointF> out;
        out.reserve(size_t(line.count));
        const ContourPoint* previous = nullptr;
        for (int i = line.first; i < line.first + line.count; ++i) {
            const ContourPoint& p = source[size_t(i)];
            // A point's flags describe the edge that leaves it, so a point moves if either that
            // edge or the one arriving from previous lies on the far side; both ends of an edge
            // thus shift together. At scale 4, d is 0.75 and y = 10 maps to 43 instead of 40,
            // before any shift.
            const auto marks = [&](bool axisY) {
                const auto says = [axisY](const ContourPoint* q) {
                    return q && (q->flags & ContourFlags::FarSide) && bool(q->flags & ContourFlags::AxisY) == axisY;
                };
                return says(&p) || says(previous);
            };
            const double x = p.x + (marks(false) ? d : 0.0), y = p.y + (marks(true) ? d : 0.0);
            out.push_back(t.map(x, y));
            previous = &p;
        }
        return out;
    };
    const auto viewBox = [&](const Polyline& line) {
        return outward(t.mapRect({double(line.box.x0), double(line.box.y0), double(line.box.x1), double(line.box.y1)}));
    };

    const int count = int(records.size());
    if (count <= MaxStripTiles) {
        tiles.resize(size_t(count));
        for (int k = 0; k < count; ++k) {
            const Polyline& line = records[size_t(k)];
            if (!drawn(line))
                continue;
            Tile& tile = tiles[size_t(k)];
            tile.strip = moved(line);
            tile.rect = viewBox(line);
            tile.flags = Tile::HasLines;
        }
        return;
    }
    tiles.resize(GroupedTiles);
    // Rounded up, so that no record is left over; the last tiles may then get none.
    const int perTile = (count + GroupedTiles - 1) / GroupedTiles;
    for (int k = 0; k < GroupedTiles; ++k) {
        Tile& tile = tiles[size_t(k)];
        tile.segments.reserve(size_t(perTile) * 30);
        for (int j = k * perTile; j < std::min(count, (k + 1) * perTile); ++j) {
            const Polyline& line = records[size_t(j)];
            if (!drawn(line))
                continue;
            const std::vector<QPointF> view = moved(line);
            // Separate point pairs let several polylines share a tile: a line of 4 points gives 3
            // pairs, 6 entries.
            for (size_t i = 0; i + 1 < view.size(); ++i) {
                tile.segments.push_back(view[i]);
                tile.segments.push_back(view[i + 1]);
            }
            tile.rect = unite(tile.rect, viewBox(line));
        }
        if (!tile.segments.empty())
            tile.flags = Tile::HasLines;
    }
}

bool cSelectionOutline::FlushDirty(RectList& region, const IRect& viewRect)
{
    if (dirtyRegion.isEmpty())
        return false;
    // What lies outside viewRect is dropped for good, as the whole region is cleared below.
    dirtyRegion.intersect(viewRect);
    const bool flushed = !dirtyRegion.isEmpty();
    region.add(dirtyRegion);
    dirtyRegion.clear();
    return flushed;
}

bool cSelectionOutline::AddRepaint(RectList& region, const IRect& viewRect)
{
    bool added = FlushDirty(region, viewRect);
    for (const Tile& tile : tiles) {
        const IRect r = tile.rect.intersected(viewRect);
        if (!tile.rect.isEmpty() && !r.isEmpty()) {
            region.add(r);
            added = true;
        }
    }
    return added;
}

DRect cSelectionOutline::Bounds() const
{
    if (dirty)
        return {};
    IRect b;
    for (const Polyline& line : records)
        if (line.count > 1 && !line.box.isEmpty())
            b = unite(b, line.box);
    return {double(b.x0), double(b.y0), double(b.x1), double(b.y1)};
}

} // namespace Vemra::GPU
