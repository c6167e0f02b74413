#pragma once
// The bitmap shape of a decoration: its own image pyramid, placed so that the bitmap point
// `origin` lies at the decoration's (0, 0), shown through a texture grid in a draw mode
// chosen by the shape's style (1 to 7 and 9; others show nothing). The grid uploads over
// several frames; the decoration stays stale until none is left.
//
// GUI thread; the view update, painting and destruction with the widget's context current.

#include "gpu/DecoShapes.h"
#include "gpu/TextureGrid.h"

#include "datastorage/DataPyramid.h"

namespace Vemra::DataStorage {
class PixelPlane;
}

namespace Vemra::GPU {

class cShapeImage final : public cDecoShape {
public:
    cShapeImage(const Decoration& owner, int id, bool visible, int style, const DataStorage::PixelPlane& plane,
                const IRect& rect, DPoint origin);

    int Type() const override { return Image; }
    DRect Bounds() override;
    void HitTest(DPoint imagePoint, bool precise, std::vector<int>& ids) override;
    bool UpdateView(FastViewport& viewport, const IRect& clip) override;
    void Paint(FastViewport& viewport, const RectList& region) override;
    bool MonitorProfileChanged() override;
    bool HasGPUObjects() const override { return grid.HasGPUObjects(); }
    void ReleaseGPUObjects() override { grid.ReleaseGPUObjects(); }

    // Shows rect of the plane (the whole plane, or a copy of the part); an empty plane
    // empties the shape.
    void SetContent(const DataStorage::PixelPlane& plane, const IRect& rect, DPoint origin);
    const DataStorage::DataPyramid& Pyramid() const { return pyramid; }
    bool IsEmpty() const { return pyramid.levelCount() == 0; }

private:
    DataStorage::DataPyramid pyramid;
    DRect imageRect;
    DPoint origin;
    bool busy = false;
    cTextureGrid grid;
};

} // namespace Vemra::GPU
