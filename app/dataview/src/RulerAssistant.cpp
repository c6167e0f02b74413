/*
 * Coordinates the rulers, grid, pixel grid, guides and snap marks of one image window. Settings
 * live here; each update method turns them into line lists in viewport coordinates and hands these
 * to decorations connected to the viewports. The rulers instead read the settings back when they
 * paint. Grid and pixel grid exist once per viewport, while guides and snap marks exist only for
 * viewport 0. The scratch lists are shared by the update methods and snap(), so each must clear
 * what it uses before filling it.
 */
#include "dataview/RulerAssistant.h"

#include "dataview/CornerWidget.h"
#include "dataview/ImageWindow.h"
#include "dataview/MouseInfoPanel.h"
#include "dataview/Ruler.h"
#include "dataview/RulerScale.h"
#include "dataview/Snapping.h"

#include "gpu/FastViewport.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/UiScale.h"

#include <QWidgetItem>

#include <cmath>

namespace Vemra::DataView {

namespace {

enum DecorationStyle { PlainColour = 2 };
constexpr int aboveImage = 1;

// Creates one empty line shape per opacity, with ids counting from 1. The grid's {0.8, 0.4} thus
// yields shape 1 for major lines and shape 2 for minor ones, the ids updateGrid() relies on.
void resetLines(GPU::Decoration& decoration, int zOrder, std::initializer_list<float> shapeOpacities)
{
    decoration.Reset(PlainColour, false, zOrder, 1.0f);
    int id = 1;
    for (float opacity : shapeOpacities) {
        decoration.SetOpacity(opacity);
        decoration.AddLines(nullptr, 0, true, id++);
    }
    decoration.UpdateBounds();
}

DPoint toViewport(const FastViewport& viewport, DPoint p) { return viewport.View().imageToViewport(p); }

// Points are read in pairs, two per line, so callers append both ends of a line together.
void setLines(GPU::Decoration& decoration, int shape, const std::vector<DPoint>& points)
{
    decoration.SetLines(shape, points.data(), points.size());
}

} // namespace

RulerColors::RulerColors()
    : background(Style::extendedColor(Style::RulersBackground, Qt::white)),
      marks(Style::extendedColor(Style::RulersMarks, Qt::black)),
      mouseMark(Style::extendedColor(Style::RulersMouseMark, QColor(136, 136, 136)))
{
}

// Index 0 is the horizontal ruler and index 1 the vertical one. All three widgets are children of
// the window and stay hidden until layoutRulers() shows them.
RulerAssistant::RulerAssistant(ImageWindow* window) : imageWindow(window)
{
    rulers[1] = new Ruler(Qt::Vertical, this, window);
    rulers[0] = new Ruler(Qt::Horizontal, this, window);
    corner = new CornerWidget(this, window);
    for (QWidget* widget : {static_cast<QWidget*>(rulers[0]), static_cast<QWidget*>(rulers[1]),
                            static_cast<QWidget*>(corner)})
        widget->hide();
    rulers[0]->setImageWindow(window);
    rulers[1]->setImageWindow(window);
    corner->setImageWindow(window);

    for (int index : {0, 1}) {
        resetLines(pixelGrid[index], 0, {1.0f});
        resetLines(grid[index], 2, {0.8f, 0.4f});
    }
    resetLines(guideLines, 2, {1.0f});
    marks.Reset(PlainColour, false, 3, 1.0f);
    marks.SetColor(QColor(255, 0, 255));
    marks.AddLines(nullptr, 0, true, 1);
    marks.UpdateBounds();

    if (FastViewport* first = window->viewport(0)) {
        first->ConnectDecoration(&pixelGrid[0], aboveImage, nullptr);
        first->ConnectDecoration(&grid[0], aboveImage, nullptr);
        first->ConnectDecoration(&guideLines, aboveImage, nullptr);
        first->ConnectDecoration(&marks, aboveImage, nullptr);
    }
    // The second viewport may not exist yet; viewportsChanged() tries again later.
    connectViewport(1);
}

// The viewports were given the addresses of decorations stored in this object, so these must be
// disconnected before the members are destroyed.
RulerAssistant::~RulerAssistant()
{
    if (FastViewport* first = imageWindow->viewport(0)) {
        for (GPU::Decoration* decoration : {&grid[0], &pixelGrid[0], &guideLines, &marks})
            if (first->IsConnected(decoration))
                first->DisconnectDecoration(decoration);
    }
    if (FastViewport* second = imageWindow->viewport(1); second && secondConnected) {
        for (GPU::Decoration* decoration : {&grid[1], &pixelGrid[1]})
            if (second->IsConnected(decoration))
                second->DisconnectDecoration(decoration);
    }
}

// Can be called repeatedly: secondConnected stops the decorations from being connected twice.
// Whatever the index, it attaches the second set of grid decorations, so index 0 must not be
// passed.
void RulerAssistant::connectViewport(int index)
{
    FastViewport* second = imageWindow->viewport(index);
    if (!second || secondConnected)
        return;
    second->ConnectDecoration(&pixelGrid[1], aboveImage, nullptr);
    second->ConnectDecoration(&grid[1], aboveImage, nullptr);
    secondConnected = true;
}

void RulerAssistant::refreshRulers()
{
    corner->update();
    for (Ruler* ruler : rulers) {
        // Without the dirty mark the repaint would only copy the cached ticks.
        ruler->markDirty();
        ruler->update();
    }
}

void RulerAssistant::update(bool rulersToo, bool gridToo, bool pixelGridToo, bool guidesToo)
{
    if (rulersToo)
        refreshRulers();
    // Both viewports are refreshed here, and the update methods themselves skip one that is absent
    // or hidden.
    for (int index : {0, 1}) {
        if (gridToo)
            updateGrid(index);
        if (pixelGridToo)
            updatePixelGrid(index);
    }
    if (guidesToo)
        updateGuides(0);
}

void RulerAssistant::viewportsChanged()
{
    connectViewport(1);
    update(true, true, true, true);
}

void RulerAssistant::setMousePosition(QPoint global)
{
    for (Ruler* ruler : rulers) {
        // The rulers are deliberately not marked dirty: only the mouse mark moves, and it is
        // painted over the cached ticks.
        ruler->setMousePosition(global);
        ruler->update();
    }
}

void RulerAssistant::retranslate()
{
    for (Ruler* ruler : rulers)
        ruler->retranslateUnits();
}

// Truncated to whole pixels: a style scale of 1.5 gives 19.5 and so 19.
int RulerAssistant::rulerThickness() const { return int(13 * Style::styleScale()); }

// The area is both input and output. With rulers shown it loses the ruler thickness at the top and
// left, and the caller keeps the rest for the image; with rulers hidden it is returned unchanged.
void RulerAssistant::layoutRulers(QRect& area)
{
    if (!showRulers) {
        for (QWidget* widget : {static_cast<QWidget*>(rulers[0]), static_cast<QWidget*>(rulers[1]),
                                static_cast<QWidget*>(corner)})
            widget->hide();
        return;
    }
    const int d = rulerThickness();
    const int x = area.left(), y = area.top();
    QWidgetItem(corner).setGeometry(QRect(QPoint(x, y), QPoint(x + d - 2, y + d - 2)));
    QWidgetItem(rulers[0]).setGeometry(QRect(QPoint(x + d - 1, y), QPoint(area.right() - 2, y + d - 1)));
    area.setTop(y + d);
    QWidgetItem(rulers[1]).setGeometry(QRect(QPoint(x, y + d - 1), QPoint(x + d - 1, area.bottom() - 2)));
    area.setLeft(x + d);
    for (QWidget* widget : {static_cast<QWidget*>(rulers[0]), static_cast<QWidget*>(rulers[1]),
                            static_cast<QWidget*>(corner)})
        widget->show();
    update(true, true, true, true);
}

void RulerAssistant::setRulerColors(const RulerColors& newColors)
{
    if (newColors == colors)
        return;
    colors = newColors;
    refreshRulers();
}

// The grid has its own gridUnit, so only the rulers need redrawing. Choosing the current unit
// again returns early and emits no change.
void RulerAssistant::setUnit(int unit)
{
    if (unit == colors.unit)
        return;
    colors.unit = unit;
    refreshRulers();
    imageWindow->emitInternalAssistantChanged();
}

// Rulers and grid are measured from the origin. Pixel grid and guides do not use it, so they are
// not rebuilt.
void RulerAssistant::setOrigin(QPoint origin)
{
    if (origin == originPoint)
        return;
    originPoint = origin;
    refreshRulers();
    updateGrid(0);
    updateGrid(1);
}

// The panel is created on first demand. With create false the result can be null, so such callers
// must check it.
MouseInfoPanel* RulerAssistant::infoPanel(bool create)
{
    if (!panel && create)
        panel = new MouseInfoPanel(imageWindow);
    return panel;
}

FastViewport* RulerAssistant::shownViewport(int index) const
{
    FastViewport* viewport = imageWindow->viewport(index);
    return viewport && viewport->isVisible() ? viewport : nullptr;
}

// Rebuilds the major and minor lines for one viewport. With the grid off or the image empty, the
// lists stay empty and the decoration is hidden, so no old lines remain.
void RulerAssistant::updateGrid(int index)
{
    FastViewport* viewport = shownViewport(index);
    if (!viewport)
        return;
    scratch[0].clear();
    scratch[1].clear();
    const GPU::ViewTransform& view = viewport->View();
    const ISize image = view.baseImageSize();
    const IRect a = view.imageToViewportIRect({0, 0, image.width, image.height});
    const bool drawn = showGrid && a.x0 < a.x1 && a.y0 < a.y1;
    if (drawn) {
        // The visible bounds give the lines their length and end the walk over positions, so a
        // high zoom does not produce lines far outside the view.
        const DRect v = view.imageToViewportBounds(viewport->VisibleImageRect(nullptr, true));
        const double zoom = viewport->ImageZoom();
        auto axis = [&](bool rows) {
            const double start = rows ? a.y0 : a.x0, end = rows ? a.y1 : a.x1;
            const double unitPixels = pixels_per_unit(gridUnit, zoom, rows ? dpi[1] : dpi[0], end - start);
            // Spacing is chosen in screen pixels, so the grid thins out as the zoom falls while
            // the setting itself stays unchanged.
            const GridSpacing spacing = choose_grid_spacing(unitPixels * gridSpacing, gridSubdivisions);
            const double originPixels = (rows ? originPoint.y() : originPoint.x()) * zoom;
            const GridLines lines = grid_lines(originPixels, start, end, rows ? v.y1 : v.x1, spacing);
            for (int list : {0, 1})
                for (double p : list == 0 ? lines.major : lines.minor) {
                    if (rows)
                        scratch[list].insert(scratch[list].end(), {{v.x0, p}, {v.x1, p}});
                    else
                        scratch[list].insert(scratch[list].end(), {{p, v.y0}, {p, v.y1}});
                }
        };
        // Both directions append to the same two lists, so each shape holds horizontal and
        // vertical lines together.
        axis(true);
        axis(false);
    }
    GPU::Decoration& decoration = grid[index];
    decoration.BeginUpdate();
    decoration.SetVisible(drawn);
    for (int shape : {1, 2}) {
        decoration.SetShapeColor(shape, gridColor);
        decoration.SetShapeStipple(shape, shape == 1 ? gridMajorStipple : gridMinorStipple);
        setLines(decoration, shape, scratch[shape - 1]);
    }
    decoration.EndUpdate();
}

// Draws lines at image pixel boundaries, but only once the zoom reaches pixelGridZoom.
void RulerAssistant::updatePixelGrid(int index)
{
    FastViewport* viewport = shownViewport(index);
    if (!viewport)
        return;
    scratch[0].clear();
    const GPU::ViewTransform& view = viewport->View();
    const ISize image = view.baseImageSize();
    const double zoom = viewport->ImageZoom();
    const bool drawn =
        showPixelGrid && zoom >= pixelGridZoom && !view.imageToViewportIRect({0, 0, image.width, image.height}).isEmpty();
    if (drawn) {
        const DRect visible = viewport->VisibleImageRect(nullptr, true);
        const DRect area = view.imageToViewportRect(visible);
        const ISize size = view.viewportSize();
        // Rounding outwards includes pixels that are only partly visible. A range of 10.4 to 19.2
        // becomes 10 to 20.
        const int x0 = int(std::floor(visible.x0)), y0 = int(std::floor(visible.y0));
        const int x1 = int(std::ceil(visible.x1)), y1 = int(std::ceil(visible.y1));
        for (int row : pixel_grid_positions(y0, y1, image.height, size.height,
                                            [&](double c) { return view.imageToViewport({0, c}).y; }))
            scratch[0].insert(scratch[0].end(), {{area.x0, double(row)}, {area.x1, double(row)}});
        for (int column : pixel_grid_positions(x0, x1, image.width, size.width,
                                               [&](double c) { return view.imageToViewport({c, 0}).x; }))
            scratch[0].insert(scratch[0].end(), {{double(column), area.y0}, {double(column), area.y1}});
    }
    GPU::Decoration& decoration = pixelGrid[index];
    decoration.BeginUpdate();
    decoration.SetVisible(drawn);
    decoration.SetShapeOpacity(1, float(pixel_grid_opacity(zoom)));
    decoration.SetShapeColor(1, pixelGridColor);
    decoration.SetShapeStipple(1, pixelGridStipple);
    setLines(decoration, 1, scratch[0]);
    decoration.EndUpdate();
}

void RulerAssistant::updateGuides(int index)
{
    FastViewport* viewport = shownViewport(index);
    if (!viewport)
        return;
    scratch[0].clear();
    const GPU::ViewTransform& view = viewport->View();
    const ISize size = view.viewportSize();
    const DRect area = view.viewportToImageRect({0, 0, double(size.width), double(size.height)});
    if (showGuides) {
        // Clipped segments are kept in image coordinates and recomputed only when the visible area
        // changes. A guide edited while the area stays the same keeps the segment it already has,
        // so code that changes guides must take care of that.
        if (!(area == guideArea)) {
            guideArea = area;
            for (Guide& guide : guides)
                guide.segment = clip_guide(guide, area);
        }
        for (const Guide& guide : guides) {
            if (guide.angle == emptyGuideAngle)
                continue;
            const DPoint a = toViewport(*viewport, {guide.segment.x1, guide.segment.y1});
            const DPoint b = toViewport(*viewport, {guide.segment.x2, guide.segment.y2});
            // Ends that coincide on screen leave no line to draw.
            if (std::abs(a.x - b.x) <= 1e-6 && std::abs(a.y - b.y) <= 1e-6)
                continue;
            scratch[0].insert(scratch[0].end(), {a, b});
        }
    }
    guideLines.BeginUpdate();
    guideLines.SetShapeColor(1, guideColor);
    guideLines.SetShapeStipple(1, guideStipple);
    // Guides are switched off by submitting an empty list here, not through the visibility flag.
    setLines(guideLines, 1, scratch[0]);
    guideLines.EndUpdate();
}

// Passing a zoom of 1 gives the step in image pixels. If a unit is 100 pixels, a spacing of 2 with
// 4 subdivisions gives 50. Unlike the drawn grid, this step is not thinned at low zoom.
double RulerAssistant::gridImageStep(double resolution, int imageExtent) const
{
    return pixels_per_unit(gridUnit, 1.0, resolution, imageExtent) * gridSpacing / gridSubdivisions;
}

// Tells whether at least one requested kind that is also offered has something to snap to. It only
// checks that targets exist, not whether one is near.
bool RulerAssistant::canSnap(int kinds, FastViewport* viewport) const
{
    const int k = kinds & offeredKinds;
    if (!snapping || k == 0)
        return false;
    if ((k & SnapGrid) && showGrid)
        return true;
    if ((k & SnapImageBounds) && viewport && viewport->View().baseImageUsable())
        return true;
    if ((k & SnapGuides) && showGuides && !guides.empty())
        return true;
    if ((k & SnapRectangles) && !rectangleTargets.empty())
        return true;
    if ((k & SnapMorePoints) && !morePointTargets.empty())
        return true;
    if ((k & SnapPoints) && !pointTargets.empty())
        return true;
    return (k & SnapSelectionBounds) && viewport && !viewport->SelectionBounds().isEmpty();
}

// Returns the offset reported by snap_position(), not the snapped point. The input and the targets
// are in image coordinates. The snapped flags are cleared first, so they are valid even when there
// is no viewport and a default point is returned.
DPoint RulerAssistant::snap(const DPoint& p, int snapped[2], int kinds)
{
    snapped[0] = snapped[1] = 0;
    FastViewport* first = imageWindow->viewport(0);
    if (!first)
        return {};
    const ISize image = first->View().baseImageSize();
    SnapTargets targets;
    targets.image = {0, 0, double(image.width), double(image.height)};
    targets.selection = first->SelectionBounds();
    targets.rectangles = rectangleTargets;
    targets.points = pointTargets;
    targets.morePoints = morePointTargets;
    targets.gridShown = showGrid;
    targets.gridOrigin = {double(originPoint.x()), double(originPoint.y())};
    targets.gridStep = {gridImageStep(dpi[0], image.width), gridImageStep(dpi[1], image.height)};
    targets.guidesShown = showGuides;
    targets.guides = guides;
    const SnapResult result = snap_position(p, kinds, first->ImageZoom(), targets);
    snapped[0] = result.snapped[0];
    snapped[1] = result.snapped[1];
    if (snapping) {
        scratch[0].clear();
        for (const Segment& mark : result.marks) {
            // Marks come back in image coordinates, but the decoration takes viewport ones.
            scratch[0].push_back(toViewport(*first, {mark.x1, mark.y1}));
            scratch[0].push_back(toViewport(*first, {mark.x2, mark.y2}));
        }
        marks.SetVisible(true);
        marks.BeginUpdate();
        setLines(marks, 1, scratch[0]);
        marks.EndUpdate();
    }
    return result.offset;
}

// The lines are only hidden, not cleared; the next snap() with snapping on replaces them and shows
// them again.
void RulerAssistant::hideSnapMarks() { marks.SetVisible(false); }

} // namespace Vemra::DataView
