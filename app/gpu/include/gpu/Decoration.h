#pragma once
// A decoration: vector shapes and bitmaps laid over the image in a viewport (a divider
// line, the navigator's frame, a rubber band, the caption). Its shapes are given in image
// coordinates and placed in the view by one transform. The viewport orders its decorations
// by z-order and paints them after the image items, repainting each frame the union of
// where a decoration was and where it is, on an 8-pixel grid.
//
// Editing: shapes are added with the current attributes and then bounded (UpdateBounds) or
// edited between BeginUpdate and EndUpdate; the repaint request comes from EndUpdate,
// SetVisible or SetTransform. Owners disconnect a decoration from its viewport before they
// destroy it. GUI thread only.

#include "gpu/DAffineTransform.h"
#include "gpu/DecoShapes.h"
#include "gpu/DrawItem.h"

#include <QObject>

#include <memory>
#include <vector>

namespace Vemra::DataStorage {
class PixelPlane;
}

namespace Vemra::GPU {

class Decoration : public QObject, public DrawItemGPU {
    Q_OBJECT
public:
    Decoration();
    ~Decoration() override;

    // Deletes the shapes and starts over; the last painted area is kept, so the next test
    // paint still erases it.
    void Reset(int style, bool shown, int zOrder, float opacity);
    void UpdateBounds();
    void BeginUpdate() { updateLock = true; }
    void EndUpdate();
    void SetVisible(bool show);
    void SetOpacity(float opacity) { look.opacity = opacity; }
    void SetColor(const QColor& color) { look.color = color; }
    void SetStipple(int stipple) { look.stipple = stipple; }
    void SetWidth(double width) { look.width = width; }

    void AddLine(bool visible, int id, double x0, double y0, double x1, double y1);
    void AddLines(const DPoint* points, size_t count, bool visible, int id);
    // Inclusive corners: the rectangle covers [left, right + 1) x [top, bottom + 1).
    void AddArea(bool filled, bool visible, int id, double left, double top, double right, double bottom);
    // A bitmap: rect of the plane, its point `origin` at the decoration's (0, 0).
    void AddImage(const DataStorage::PixelPlane& plane, const IRect& rect, const DPoint& origin, bool visible, int id);

    // Edits of the first shape with the id (0 addresses none).
    void SetShapeVisible(int id, bool visible);
    void SetShapeOpacity(int id, float opacity);
    void SetShapeColor(int id, const QColor& color);
    void SetShapeStipple(int id, int stipple);
    void SetLine(int id, double x0, double y0, double x1, double y1);
    void SetLines(int id, const DPoint* points, size_t count);
    void SetArea(int id, bool filled, double left, double top, double right, double bottom);
    void SetImage(int id, const DataStorage::PixelPlane& plane, const IRect& rect, const DPoint& origin);

    // The ids of the shapes (negative ids only) under a view point, in list order.
    std::vector<int> HitTest(const DPoint& viewPoint, bool precise);
    // The view bounds.
    DRect BoundingRect();
    // The union of the shapes' image bounds, as of the last UpdateBounds or EndUpdate.
    const DRect& Bounds() const { return bounds; }
    const DAffineTransform& Transform() const { return transform; }
    int ZOrder() const { return zOrder; }
    bool IsShown() const { return shown; }
    bool HasVisibleShape() const { return hasVisibleShape; }
    bool IsConnected() const { return connected; }
    void SetConnected(bool set) { connected = set; }
    const IRect& PaintedRect() const { return paintedRect; }
    const std::vector<std::unique_ptr<cDecoShape>>& Shapes() const { return shapes; }
    // Asks the shapes; true when one looks different now (it is then rebuilt).
    bool MonitorProfileChanged();

    bool TestPaint(FastViewport& viewport, RectList& region, const IRect& clip, bool tick,
                   int& repaintRequests) override;
    bool IntersectsRegion(const RectList& region) const override;
    void Paint(FastViewport& viewport, const RectList& region) override;
    bool HasGPUObjects() const override;
    void ReleaseGPUObjects(FastViewport& viewport) override;

public slots:
    void SetTransform(const Vemra::GPU::DAffineTransform& transform);

signals:
    void Repaint(bool full);

private:
    cDecoShape* FindShape(int id) const;
    void MarkStale() { viewBoundsStale = viewStale = true; }
    const DRect& ViewBounds();

    bool connected = false;
    bool updateLock = false;
    bool shown = true;
    bool hasVisibleShape = false;
    bool viewBoundsStale = true;
    bool viewStale = true;
    int zOrder = 0;
    DRect bounds;
    DRect viewBounds;
    DAffineTransform transform;
    std::vector<std::unique_ptr<cDecoShape>> shapes;
    ShapeLook look;
    IRect paintedRect;
};

} // namespace Vemra::GPU
