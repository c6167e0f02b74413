#pragma once
// Everything a viewport draws is a draw item. Each frame the viewport asks every item what it
// needs repainted (TestPaint), then lets those that meet the frame's dirty region paint into
// it, restricted by the item's clip mask or the viewport's mask of dirty rectangles.
//
// DrawItemWO adds what an item showing a data source needs: an offset, a draw mode with its
// parameter, the channels shown and the reactions to the source's signals.
//
// GUI thread only; TestPaint, Paint and ReleaseGPUObjects with the widget's context current.

#include "gpu/ImageDrawMode.h"
#include "gpu/ViewTransform.h"

#include "datastorage/RectList.h"

namespace Vemra::DataStorage {
class DataPyramid;
}

namespace Vemra::GPU {

class ClipperItem;
class FastViewport;

class DrawItemGPU {
public:
    DrawItemGPU() = default;
    DrawItemGPU(const DrawItemGPU&) = delete;
    DrawItemGPU& operator=(const DrawItemGPU&) = delete;
    virtual ~DrawItemGPU() = default;

    // Prepares the coming frame: adds to region the screen areas (viewport pixels, within
    // clip) the item needs repainted and returns whether it paints at all. `tick` is set when
    // the animation clock advanced; an animated item adds to repaintRequests to be called
    // again.
    virtual bool TestPaint(FastViewport& viewport, RectList& region, const IRect& clip, bool tick,
                           int& repaintRequests) = 0;
    // Whether the region meets what the item covered at its last TestPaint.
    virtual bool IntersectsRegion(const RectList& region) const = 0;
    virtual void Paint(FastViewport& viewport, const RectList& region) = 0;
    virtual bool HasGPUObjects() const = 0;
    // Drops every GL object; they are rebuilt when the item paints again.
    virtual void ReleaseGPUObjects(FastViewport& viewport) = 0;
    // The clip mask restricting the item, or null for the viewport's own mask.
    virtual ClipperItem* Clipper() const { return nullptr; }
};

class DrawItemWO : public DrawItemGPU {
public:
    virtual DataStorage::DataPyramid* Source() const = 0;
    virtual DPoint Offset() const = 0;
    virtual void SetOffset(DPoint offset) = 0;
    virtual ImageDrawMode DrawMode() const = 0;
    virtual void SetDrawMode(ImageDrawMode mode) = 0;
    virtual float Parameter() const = 0;
    virtual void SetParameter(float value) = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetVisible(bool show) = 0;
    virtual unsigned ChannelMask() const = 0;
    virtual void SetChannelMask(unsigned mask) = 0;
    // Whether the item looks the same on every monitor profile.
    virtual bool IsMonitorIndependent() const = 0;
    // The source was recreated (transaction 0: the monitor profile changed): everything is
    // rebuilt at the next TestPaint.
    virtual void Recreate(int transaction) = 0;
    // The source reported an update: what its reported region covers becomes stale.
    virtual void Invalidate(int transaction) = 0;
};

} // namespace Vemra::GPU
