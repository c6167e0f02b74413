#pragma once
// The draw item that shows an image pyramid in a viewport: each frame it picks the level for
// the view's zoom and the texture filters, has its texture grid bring the visible tiles up to
// date within the upload budget and reports the screen area it covers; at paint time it
// draws its valid tiles with its draw mode.
//
// GUI thread only; Paint and ReleaseGPUObjects with the widget's context current.

#include "gpu/DrawItem.h"
#include "gpu/TextureGrid.h"

namespace Vemra::GPU {

class VirtualImage final : public DrawItemWO {
public:
    VirtualImage(DataStorage::DataPyramid* source, DPoint offset, ImageDrawMode drawMode, float parameter);

    bool TestPaint(FastViewport& viewport, RectList& region, const IRect& clip, bool tick,
                   int& repaintRequests) override;
    bool IntersectsRegion(const RectList& region) const override;
    void Paint(FastViewport& viewport, const RectList& region) override;
    bool HasGPUObjects() const override { return grid.HasGPUObjects(); }
    void ReleaseGPUObjects(FastViewport&) override { grid.ReleaseGPUObjects(); }

    DataStorage::DataPyramid* Source() const override { return source; }
    DPoint Offset() const override { return offset; }
    void SetOffset(DPoint newOffset) override;
    ImageDrawMode DrawMode() const override { return drawMode; }
    void SetDrawMode(ImageDrawMode mode) override;
    float Parameter() const override { return parameter; }
    void SetParameter(float value) override { parameter = value; }
    bool IsVisible() const override { return visible; }
    void SetVisible(bool show) override { visible = show; }
    unsigned ChannelMask() const override { return channelMask; }
    void SetChannelMask(unsigned mask) override { channelMask = mask; }
    bool IsMonitorIndependent() const override { return grid.IsMonitorIndependent(); }
    void Recreate(int transaction) override { grid.Recreate(transaction); }
    void Invalidate(int transaction) override { grid.Invalidate(transaction); }

private:
    DataStorage::DataPyramid* source;
    unsigned channelMask;
    DPoint offset;
    ImageDrawMode drawMode;
    float parameter;
    cTextureGrid grid;
    bool visible = true;
    IRect paintedRect;
};

} // namespace Vemra::GPU
