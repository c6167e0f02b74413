#pragma once
// The draw item that shows the outline of a mask pyramid as marching black-and-white lines
// (draw mode Selection). It traces the mask when the source changes and rebuilds its line lists
// when the view changes; while shown it asks for a frame every animation tick.
//
// GUI thread only; Paint with the widget's context current.

#include "gpu/DrawItem.h"
#include "gpu/SelectionOutline.h"

namespace Vemra::GPU {

class SelectionDI final : public DrawItemWO {
public:
    SelectionDI(DataStorage::DataPyramid* source, DPoint offset);

    bool TestPaint(FastViewport& viewport, RectList& region, const IRect& clip, bool tick,
                   int& repaintRequests) override;
    bool IntersectsRegion(const RectList& region) const override;
    void Paint(FastViewport& viewport, const RectList& region) override;
    bool HasGPUObjects() const override { return false; }
    void ReleaseGPUObjects(FastViewport&) override {}

    DataStorage::DataPyramid* Source() const override { return source; }
    DPoint Offset() const override { return offset; }
    void SetOffset(DPoint newOffset) override { offset = newOffset; }
    ImageDrawMode DrawMode() const override { return ImageDrawMode::Selection; }
    void SetDrawMode(ImageDrawMode) override {}
    float Parameter() const override { return 1.0f; }
    void SetParameter(float) override {}
    bool IsVisible() const override { return visible; }
    void SetVisible(bool show) override { visible = show; }
    unsigned ChannelMask() const override { return channelMask; }
    void SetChannelMask(unsigned mask) override { channelMask = mask; }
    bool IsMonitorIndependent() const override { return true; }
    // Any change of the source traces the whole mask again.
    void Recreate(int) override { outline.MarkDirty(); }
    void Invalidate(int) override { outline.MarkDirty(); }

    DRect Bounds() const { return outline.Bounds(); }

private:
    DataStorage::DataPyramid* source;
    unsigned channelMask;
    DPoint offset;
    bool visible = true;
    bool idle = true;
    cSelectionOutline outline;
};

// The outline's tiles that have lines and meet the region, in the viewport's line pattern.
void PaintOutlineTiles(FastViewport& viewport, cSelectionOutline& outline, const RectList& region);

} // namespace Vemra::GPU
