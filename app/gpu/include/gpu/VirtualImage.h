#pragma once
// The draw item that shows an image pyramid in a viewport: each frame it picks the level for
// the view's zoom and the texture filters, has its texture grid bring the visible tiles up to
// date within the upload budget and reports the screen area it covers; at paint time it
// draws its valid tiles with its draw mode.
//
// GUI thread only; Paint and ReleaseGPUObjects with the widget's context current.

#include "gpu/TextureGrid.h"
#include "gpu/ViewTransform.h"

#include "datastorage/RectList.h"

namespace Vemra::DataStorage {
class DataPyramid;
}

namespace Vemra::GPU {

class FastViewport;

class VirtualImage {
public:
    using Rect = Vemra::Detail::RectT<int>;

    VirtualImage(DataStorage::DataPyramid* source, DPoint offset, int drawMode, float parameter);
    VirtualImage(const VirtualImage&) = delete;
    VirtualImage& operator=(const VirtualImage&) = delete;

    // Prepares the coming frame: adds to region the screen areas (viewport pixels, within
    // clip) that need repainting and returns whether the item paints at all.
    bool TestPaint(FastViewport& viewport, RectList& region, const Rect& clip);
    bool IntersectsRegion(const RectList& region) const;
    void Paint(FastViewport& viewport, const RectList& region);
    bool HasGPUObjects() const { return grid.HasGPUObjects(); }
    void ReleaseGPUObjects() { grid.ReleaseGPUObjects(); }

    DataStorage::DataPyramid* Source() const { return source; }
    DPoint Offset() const { return offset; }
    void SetOffset(DPoint newOffset);
    int DrawMode() const { return drawMode; }
    void SetDrawMode(int mode);
    float Parameter() const { return parameter; }
    void SetParameter(float value) { parameter = value; }
    bool IsVisible() const { return visible; }
    void SetVisible(bool show) { visible = show; }
    unsigned ChannelMask() const { return channelMask; }
    void SetChannelMask(unsigned mask) { channelMask = mask; }
    bool IsMonitorIndependent() const { return grid.IsMonitorIndependent(); }
    void Recreate(int transaction) { grid.Recreate(transaction); }
    void Invalidate(int transaction) { grid.Invalidate(transaction); }

private:
    DataStorage::DataPyramid* source;
    unsigned channelMask;
    DPoint offset;
    int drawMode;
    float parameter;
    cTextureGrid grid;
    bool visible = true;
    Rect paintedRect;
};

} // namespace Vemra::GPU
