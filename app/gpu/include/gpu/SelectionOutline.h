#pragma once
// The outline of a mask: the border of its pixels above half, traced once per change of the
// mask into polylines on pixel edges, and turned into line lists in viewport pixels for each
// new view. Edges on the far side of their pixels are moved by the zoom so that they land on
// the last displayed pixel inside; below 50 % zoom simplified polylines are drawn. Up to 49
// polylines get a tile each (drawn as a strip); more are spread over 50 tiles (drawn as
// segment pairs), which bounds the rectangles a frame repaints.
//
// The mask channel: gray when present, else a lone channel, else the first of two or more
// extra channels, else the lowest. Samples other than 8-bit are converted first.
//
// GUI thread only.

#include "gpu/DAffineTransform.h"
#include "gpu/MaskContour.h"

#include "datastorage/RectList.h"

#include <QPointF>

#include <vector>

namespace Vemra::DataStorage {
class DataChannel;
class DataPyramid;
class PixelPlane;
}

namespace Vemra::GPU {

class cSelectionOutline {
public:
    struct Tile {
        enum Flag { HasLines = 1, Painted = 2 };
        int flags = 0;
        IRect rect;
        std::vector<QPointF> segments; // pairs, drawn as separate lines
        std::vector<QPointF> strip;    // one connected line
    };
    struct Polyline {
        int first = 0;
        int count = 0;
        IRect box; // image pixels
    };
    static constexpr int MaxStripTiles = 49;
    static constexpr int GroupedTiles = 50;

    // The mask changed: everything is rebuilt at the next build, what was shown is repainted.
    void MarkDirty();
    void Reset();
    bool IsDirty() const { return dirty; }
    // Traces the mask channel of the pyramid's base level, or of the plane, when dirty;
    // false when a new trace found no border.
    bool BuildFromPyramid(const DataStorage::DataPyramid& pyramid);
    bool BuildFromPlane(const DataStorage::PixelPlane& plane);
    bool Build(const DataStorage::DataChannel* channel);

    // The line lists for the visible image rectangle and the image-to-viewport transform;
    // nothing when both are as last time.
    void UpdateView(const IRect& visible, const DAffineTransform& toView);
    // Adds the dropped tiles' areas and every tile's area within viewRect; true when it
    // added anything.
    bool AddRepaint(RectList& region, const IRect& viewRect);
    // Adds only the dropped tiles' areas.
    bool FlushDirty(RectList& region, const IRect& viewRect);

    // The polylines' bounds in image pixels; zero while dirty.
    DRect Bounds() const;
    std::vector<Tile>& Tiles() { return tiles; }
    const std::vector<Polyline>& Polylines() const { return records; }
    bool UsesSimplified() const { return simplified; }

private:
    void RecordsFrom(const std::vector<ContourPoint>& from);
    void DropTiles();

    bool dirty = true;
    IRect keyRect;
    double keyScale[2] = {-1, -1};
    int keyShift[2] = {0, 0};
    std::vector<Polyline> records;
    std::vector<Tile> tiles;
    bool simplified = false;
    int polylineCount = 0;
    int simplifiedCount = 0;
    std::vector<ContourPoint> points;
    std::vector<ContourPoint> simplifiedPoints;
    RectList dirtyRegion;
};

} // namespace Vemra::GPU
