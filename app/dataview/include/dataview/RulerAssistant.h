#pragma once
// The measuring overlay of one image window: the ruler origin, the resolution for physical
// units, the rulers' unit and colours, the two rulers and their corner, the pointer read-out,
// a measuring grid, a pixel grid and guides (drawn by the viewports as decorations), and the
// snapping service of the view tools. Each feature has one switch, fixed at construction:
// snapping is on; rulers, grids, guides and guide drags from a ruler are off, so they are
// built and kept up to date but stay hidden. GUI thread only.

#include "dataview/Guides.h"
#include "dataview/MeasureUnits.h"

#include "gpu/Decoration.h"

#include <QColor>
#include <QPoint>
#include <QRect>

#include <vector>

namespace Vemra::GPU {
class FastViewport;
}

namespace Vemra::DataView {

class CornerWidget;
class ImageWindow;
class MouseInfoPanel;
class Ruler;

using GPU::FastViewport;

struct RulerColors {
    // From the style's ruler colours (white, black and grey without a skin), in pixels.
    RulerColors();
    QColor background;
    QColor marks;
    QColor mouseMark;
    int unit = UnitPixels;
    friend bool operator==(const RulerColors&, const RulerColors&) = default;
};

class RulerAssistant {
public:
    explicit RulerAssistant(ImageWindow* window);
    ~RulerAssistant();
    RulerAssistant(const RulerAssistant&) = delete;
    RulerAssistant& operator=(const RulerAssistant&) = delete;

    // Rebuilds what the view's change touches.
    void update(bool rulers, bool grid, bool pixelGrid, bool guides);
    // After a change of split mode: connects viewport 1's decorations once it exists.
    void viewportsChanged();
    // The pointer in global coordinates; (0, 0) when it left the view.
    void setMousePosition(QPoint global);
    void retranslate();
    int rulerThickness() const;
    bool rulersShown() const { return showRulers; }
    // Places the corner and the rulers along the area's top and left and takes them off it.
    void layoutRulers(QRect& area);

    RulerColors rulerColors() const { return colors; }
    void setRulerColors(const RulerColors& newColors);
    void setUnit(int unit);

    QPoint origin() const { return originPoint; }
    // Moves the origin; the corner, the rulers and the grids follow.
    void setOrigin(QPoint origin);
    double resolution(Qt::Orientation axis) const { return axis == Qt::Horizontal ? dpi[0] : dpi[1]; }

    int snapMask() const { return offeredKinds; }
    bool canSnap(int kinds, FastViewport* viewport) const;
    // The offset that moves p (image coordinates of viewport 0) onto the nearest target;
    // snapped tells which axes moved. Shows the snap marks.
    DPoint snap(const DPoint& p, int snapped[2], int kinds);
    void hideSnapMarks();
    const GPU::Decoration& snapMarks() const { return marks; }

    ImageWindow* window() const { return imageWindow; }
    Ruler* horizontalRuler() const { return rulers[0]; }
    Ruler* verticalRuler() const { return rulers[1]; }
    CornerWidget* cornerWidget() const { return corner; }
    // The pointer read-out, made on first use.
    MouseInfoPanel* infoPanel(bool create);

private:
    friend class RulerAssistantTestAccess;

    void refreshRulers();
    void updateGrid(int index);
    void updatePixelGrid(int index);
    void updateGuides(int index);
    void connectViewport(int index);
    void disconnectViewport(int index);
    FastViewport* shownViewport(int index) const;
    double gridImageStep(double resolution, int imageExtent) const;

    ImageWindow* imageWindow;
    QPoint originPoint;
    double dpi[2] = {72, 72};
    DRect guideArea;
    std::vector<Guide> guides;
    std::vector<DPoint> pointTargets;
    std::vector<DRect> rectangleTargets;
    std::vector<DPoint> morePointTargets;
    int offeredKinds = 0x1ff;
    bool snapping = true;
    bool showRulers = false;
    bool showGrid = false;
    bool showPixelGrid = false;
    bool showGuides = false;
    bool secondConnected = false;
    QColor gridColor = Qt::gray;
    double gridSpacing = 100.0;
    int gridSubdivisions = 4;
    int gridUnit = UnitPixels;
    int gridMajorStipple = 0x17777;
    int gridMinorStipple = 0x15555;
    double pixelGridZoom = 6.0;
    QColor pixelGridColor = Qt::white;
    int pixelGridStipple = 0x1ffff;
    QColor guideColor{0, 255, 255};
    int guideStipple = 0x1ffff;
    RulerColors colors;
    Ruler* rulers[2];
    CornerWidget* corner;
    MouseInfoPanel* panel = nullptr;
    GPU::Decoration grid[2];
    GPU::Decoration pixelGrid[2];
    GPU::Decoration guideLines;
    GPU::Decoration marks;
    std::vector<DPoint> scratch[2];
};

} // namespace Vemra::DataView
