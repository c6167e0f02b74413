/*
 * Holds a list of shapes in image coordinates and reports to a viewport what has to be redrawn.
 * Edits of the geometry mark the view stale; EndUpdate then recomputes the bounds and emits
 * Repaint. In the frame that follows, TestPaint refreshes the shapes' view points and adds the old
 * and the new place to the dirty region, and Paint draws the shapes. paintedRect carries the last
 * painted place from one frame to the next.
 */
#include "gpu/Decoration.h"

#include "gpu/FastViewport.h"
#include "gpu/ShapeImage.h"

#include <cmath>

namespace Vemra::GPU {
namespace {

// b must not be empty: it is returned or merged unchecked, so callers test it beforehand.
DRect unite(const DRect& a, const DRect& b)
{
    if (a.isEmpty())
        return b;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

IRect unite(const IRect& a, const IRect& b)
{
    if (a.isEmpty())
        return b;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

IRect outward(const DRect& r)
{
    // Rounds so that the box covers the pixels it partly touches: 1.2 to 3.1 becomes 1 to 4.
    return {int(std::floor(r.x0)), int(std::floor(r.y0)), int(std::ceil(r.x1)), int(std::ceil(r.y1))};
}

int gridBelow(int v) { return v & ~7; }

} // namespace

Decoration::Decoration() = default;
Decoration::~Decoration() = default;

void Decoration::Reset(int style, bool show, int z, float opacity)
{
    shapes.clear();
    connected = false;
    updateLock = false;
    shown = show;
    hasVisibleShape = false;
    MarkStale();
    zOrder = z;
    // Shapes added from now on copy this look; later changes by id affect one shape and not this
    // default.
    look = ShapeLook{style, opacity};
    bounds = {};
    transform = {};
}

void Decoration::UpdateBounds()
{
    hasVisibleShape = shown && std::any_of(shapes.begin(), shapes.end(), [](const auto& s) { return s->IsVisible(); });
    bounds = {};
    // Bounds also refreshes the extent that line shapes keep for hit tests and view updates, so it
    // is called for hidden shapes as well.
    for (const auto& shape : shapes) {
        const DRect b = shape->Bounds();
        if (!b.isEmpty())
            bounds = unite(bounds, b);
    }
}

void Decoration::EndUpdate()
{
    updateLock = false;
    hasVisibleShape = false;
    // A hidden decoration whose bounds aren't stale can skip the scan, and hasVisibleShape stays
    // false.
    if (viewBoundsStale || shown)
        UpdateBounds();
    // With nothing painted so far a full repaint is asked for; otherwise TestPaint works out the
    // changed area.
    if (connected)
        emit Repaint(paintedRect.isEmpty());
}

void Decoration::SetVisible(bool show)
{
    if (show == shown)
        return;
    shown = show;
    hasVisibleShape = false;
    if (shown)
        hasVisibleShape = std::any_of(shapes.begin(), shapes.end(), [](const auto& s) { return s->IsVisible(); });
    viewBoundsStale = true;
    // While updateLock is set no signal goes out; EndUpdate clears the lock and emits its own.
    if (connected && !updateLock)
        emit Repaint(true);
}

void Decoration::SetTransform(const DAffineTransform& t)
{
    transform = t;
    MarkStale();
    // A partial repaint is enough, since TestPaint adds the old place as well as the new one.
    if (connected && !updateLock && hasVisibleShape)
        emit Repaint(false);
}

// The new shape enters the decoration's bounds when EndUpdate runs; up to then it isn't reported
// for painting.
void Decoration::AddLine(bool visible, int id, double x0, double y0, double x1, double y1)
{
    shapes.push_back(std::make_unique<cShapeLine>(*this, id, visible, DPoint{x0, y0}, DPoint{x1, y1}));
    shapes.back()->look = look;
}

void Decoration::AddLines(const DPoint* points, size_t count, bool visible, int id)
{
    // The points are copied, so the caller's array may go away after the call; null gives a shape
    // without points.
    std::vector<DPoint> copied;
    if (points)
        copied.assign(points, points + count);
    shapes.push_back(std::make_unique<cShapeLines>(*this, id, visible, std::move(copied)));
    shapes.back()->look = look;
}

void Decoration::AddArea(bool filled, bool visible, int id, double left, double top, double right, double bottom)
{
    shapes.push_back(std::make_unique<cShapeArea>(*this, id, visible, filled, DRect{left, top, right, bottom}));
    shapes.back()->look = look;
}

void Decoration::AddImage(const DataStorage::PixelPlane& plane, const IRect& rect, const DPoint& origin, bool visible,
                          int id)
{
    shapes.push_back(std::make_unique<cShapeImage>(*this, id, visible, look.style, plane, rect, origin));
    shapes.back()->look = look;
}

cDecoShape* Decoration::FindShape(int id) const
{
    // 0 stands for a shape that can't be addressed. If several share an id, the first one added is
    // found.
    if (id == 0)
        return nullptr;
    for (const auto& shape : shapes)
        if (shape->Id() == id)
            return shape.get();
    return nullptr;
}

void Decoration::SetShapeVisible(int id, bool visible)
{
    cDecoShape* shape = FindShape(id);
    if (!shape || shape->IsVisible() == visible)
        return;
    shape->SetVisible(visible);
    MarkStale();
}

void Decoration::SetShapeOpacity(int id, float opacity)
{
    // Lines and areas read the look when they paint, so the view points stay valid and nothing is
    // marked stale. The same holds for colour and stipple.
    if (cDecoShape* shape = FindShape(id))
        shape->look.opacity = opacity;
}

void Decoration::SetShapeColor(int id, const QColor& color)
{
    if (cDecoShape* shape = FindShape(id))
        shape->look.color = color;
}

void Decoration::SetShapeStipple(int id, int stipple)
{
    if (cDecoShape* shape = FindShape(id))
        shape->look.stipple = stipple;
}

void Decoration::SetLine(int id, double x0, double y0, double x1, double y1)
{
    cDecoShape* shape = FindShape(id);
    // The type is tested first, because the static_cast below would be undefined on another kind
    // of shape.
    if (!shape || shape->Type() != cDecoShape::Line)
        return;
    static_cast<cShapeLine*>(shape)->SetPoints({{x0, y0}, {x1, y1}});
    MarkStale();
}

void Decoration::SetLines(int id, const DPoint* points, size_t count)
{
    cDecoShape* shape = FindShape(id);
    if (!shape || shape->Type() != cDecoShape::Lines)
        return;
    std::vector<DPoint> copied;
    if (points)
        copied.assign(points, points + count);
    static_cast<cShapeLines*>(shape)->SetPoints(std::move(copied));
    MarkStale();
}

void Decoration::SetArea(int id, bool filled, double left, double top, double right, double bottom)
{
    cDecoShape* shape = FindShape(id);
    if (!shape || shape->Type() != cDecoShape::Area)
        return;
    static_cast<cShapeArea*>(shape)->SetArea(filled, {left, top, right, bottom});
    MarkStale();
}

void Decoration::SetImage(int id, const DataStorage::PixelPlane& plane, const IRect& rect, const DPoint& origin)
{
    cDecoShape* shape = FindShape(id);
    if (!shape || shape->Type() != cDecoShape::Image)
        return;
    static_cast<cShapeImage*>(shape)->SetContent(plane, rect, origin);
    MarkStale();
}

const DRect& Decoration::ViewBounds()
{
    // Mapped on demand, so several changes in a row cost one mapping.
    if (viewBoundsStale) {
        viewBounds = bounds.isEmpty() ? DRect{} : transform.mapRect(bounds);
        viewBoundsStale = false;
    }
    return viewBounds;
}

DRect Decoration::BoundingRect() { return ViewBounds(); }

std::vector<int> Decoration::HitTest(const DPoint& viewPoint, bool precise)
{
    std::vector<int> ids;
    if (!hasVisibleShape)
        return ids;
    const DRect& b = ViewBounds();
    // The view box is tested before the inverse is computed, which spares the work for a miss.
    if (viewPoint.x < b.x0 || viewPoint.x >= b.x1 || viewPoint.y < b.y0 || viewPoint.y >= b.y1)
        return ids;
    const QPointF image = transform.inverted().map(viewPoint.x, viewPoint.y);
    // Ids come in list order, which is also the order of painting, so the last one lies on top.
    for (const auto& shape : shapes)
        shape->HitTest({image.x(), image.y()}, precise, ids);
    return ids;
}

bool Decoration::MonitorProfileChanged()
{
    bool changed = false;
    // |= doesn't stop early, so the call reaches the remaining shapes even after one has reported
    // a change.
    for (const auto& shape : shapes)
        changed |= shape->MonitorProfileChanged();
    if (changed)
        MarkStale();
    return changed;
}

// Adds to region what must be redrawn inside clip and returns whether the decoration takes part in
// the frame. IntersectsRegion and Paint rely on the bounds and view points refreshed here, so they
// come after it.
bool Decoration::TestPaint(FastViewport& viewport, RectList& region, const IRect& clip, bool, int& repaintRequests)
{
    if (!hasVisibleShape || ViewBounds().isEmpty()) {
        // Hidden or emptied: erase what was painted last.
        const IRect last = paintedRect.intersected(clip);
        const bool erase = !paintedRect.isEmpty() && !last.isEmpty();
        if (erase)
            region.add(last);
        // Forgotten after one erasing frame, so the next test reports nothing.
        paintedRect = {};
        return erase;
    }
    if (viewStale) {
        bool uploading = false;
        for (const auto& shape : shapes)
            uploading |= shape->UpdateView(viewport, clip);
        // The view stays stale while a shape is still uploading, and the repaint request brings
        // the frame that goes on with it.
        viewStale = uploading;
        if (uploading)
            viewport.Repaint(1);
    }
    const IRect box = outward(ViewBounds());
    IRect now;
    if (clip.x0 <= box.x1 && clip.y0 <= box.y1 && box.x0 <= clip.x1 && box.y0 <= clip.y1) {
        // Widened to the 8-pixel grid: a box from 10 to 20 is painted as 8 to 24.
        now = {gridBelow(box.x0 - 1), gridBelow(box.y0 - 1), gridBelow(box.x1) + 8, gridBelow(box.y1) + 8};
        if (!now.isEmpty())
            paintedRect = unite(paintedRect, now);
        // Shapes of style 8 are counted one by one into the caller's repaint counter, hidden ones
        // included.
        for (const auto& shape : shapes)
            repaintRequests += shape->look.style == 8 ? 1 : 0;
    }
    // By now paintedRect covers both the old place to erase and the new one to draw.
    const IRect clipped = paintedRect.intersected(clip);
    const bool reported = !paintedRect.isEmpty() && !clipped.isEmpty();
    if (reported)
        region.add(clipped);
    // From here on just the new place is remembered; it is empty if the box lies outside the clip.
    paintedRect = now;
    return reported || !now.isEmpty();
}

bool Decoration::IntersectsRegion(const RectList& region) const
{
    if (!hasVisibleShape || viewBounds.isEmpty())
        return false;
    // These are the bounds as TestPaint left them, since a const method can't refresh them. The
    // extra pixel on each side lets a region that merely touches the box count too.
    const IRect box = outward(viewBounds);
    return region.intersects({box.x0 - 1, box.y0 - 1, box.x1 + 1, box.y1 + 1});
}

void Decoration::Paint(FastViewport& viewport, const RectList& region)
{
    // Hidden shapes are not filtered here; lines and areas check that themselves.
    for (const auto& shape : shapes)
        shape->Paint(viewport, region);
}

bool Decoration::HasGPUObjects() const
{
    return std::any_of(shapes.begin(), shapes.end(), [](const auto& s) { return s->HasGPUObjects(); });
}

void Decoration::ReleaseGPUObjects(FastViewport&)
{
    for (const auto& shape : shapes)
        shape->ReleaseGPUObjects();
    // Makes the next TestPaint run UpdateView again, which has to bring back what was released.
    MarkStale();
    paintedRect = {};
}

} // namespace Vemra::GPU
