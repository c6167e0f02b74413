#pragma once
// The shapes of a decoration: line segments and rectangles, given in image coordinates and
// mapped to the view by the decoration's transform. Each keeps its bounds, a hit test, its
// view geometry (culled against the viewport, rounded to whole pixels) and its painting:
// styles 2 and 7 in its colour, 8 as the marching line pattern, 9 inverted.
//
// A shape's view geometry is recomputed only when its decoration is marked stale. GUI
// thread only; Paint with the widget's context current.

#include "gpu/ViewTransform.h"

#include "datastorage/RectList.h"

#include <QColor>
#include <QPointF>

#include <array>
#include <vector>

namespace Vemra::GPU {

class Decoration;
class FastViewport;

// The attributes a new shape takes from its decoration.
struct ShapeLook {
    int style = 2;
    float opacity = 1.0f;
    QColor color = Qt::black;
    int stipple = 0x1FFFF;
    double width = 1.0;
};

class cDecoShape {
public:
    enum Kind { Line = 2, Lines = 3, Area = 5, Image = 8 };

    cDecoShape(const Decoration& owner, int id, bool visible);
    cDecoShape(const cDecoShape&) = delete;
    cDecoShape& operator=(const cDecoShape&) = delete;
    virtual ~cDecoShape() = default;

    virtual int Type() const = 0;
    // Image coordinates; the zero box for an invisible or empty shape.
    virtual DRect Bounds() = 0;
    // Appends the id when the image point hits the shape (only shapes with a negative id).
    virtual void HitTest(DPoint imagePoint, bool precise, std::vector<int>& ids) = 0;
    // Brings the view geometry up to date for the clip rectangle; true while a bitmap still
    // has tiles to upload.
    virtual bool UpdateView(FastViewport& viewport, const IRect& clip) = 0;
    virtual void Paint(FastViewport& viewport, const RectList& region) = 0;
    virtual bool MonitorProfileChanged() { return false; }
    virtual bool HasGPUObjects() const { return false; }
    virtual void ReleaseGPUObjects() {}

    int Id() const { return id; }
    bool IsVisible() const { return visible; }
    void SetVisible(bool show) { visible = show; }
    ShapeLook look;

protected:
    const Decoration& owner;
    int id;
    bool visible;
};

// A list of points taken in pairs as separate segments (a last unpaired point is ignored);
// a line is the list of its two end points.
class cShapeLines : public cDecoShape {
public:
    cShapeLines(const Decoration& owner, int id, bool visible, std::vector<DPoint> points);

    int Type() const override { return Lines; }
    DRect Bounds() override;
    void HitTest(DPoint imagePoint, bool precise, std::vector<int>& ids) override;
    bool UpdateView(FastViewport& viewport, const IRect& clip) override;
    void Paint(FastViewport& viewport, const RectList& region) override;

    void SetPoints(std::vector<DPoint> newPoints);
    const std::vector<DPoint>& Points() const { return points; }
    // The view points of the last UpdateView (none when culled).
    std::vector<QPointF> ViewPoints() const { return {view.begin(), view.begin() + viewCount}; }

private:
    std::vector<DPoint> points;
    std::vector<QPointF> view;
    int viewCount = 0;
    DRect bounds;
};

class cShapeLine final : public cShapeLines {
public:
    cShapeLine(const Decoration& owner, int id, bool visible, DPoint from, DPoint to)
        : cShapeLines(owner, id, visible, {from, to})
    {
    }
    int Type() const override { return Line; }
};

// A rectangle, outlined or filled; added as inclusive corners, kept with exclusive right
// and bottom edges.
class cShapeArea final : public cDecoShape {
public:
    cShapeArea(const Decoration& owner, int id, bool visible, bool filled, const DRect& inclusive);

    int Type() const override { return Area; }
    DRect Bounds() override;
    void HitTest(DPoint imagePoint, bool precise, std::vector<int>& ids) override;
    bool UpdateView(FastViewport& viewport, const IRect& clip) override;
    void Paint(FastViewport& viewport, const RectList& region) override;

    void SetArea(bool filled, const DRect& inclusive);
    std::vector<QPointF> ViewPoints() const { return {view.begin(), view.begin() + viewCount}; }

private:
    bool filled;
    DRect rect;
    std::array<QPointF, 5> view;
    int viewCount = 0;
};

} // namespace Vemra::GPU
