// The measuring overlay of an image window on the Xvfb display: snapping with its magenta
// marks under the default switches, and, with rulers, grids and guides turned on through the
// test seam, the rulers' place, ticks and pointer line, the grids' lines, the guides, the unit
// menu and the origin corner.

#include "ViewTestSupport.h"

#include "dataview/CornerWidget.h"
#include "dataview/ImageWindow.h"
#include "dataview/Ruler.h"
#include "dataview/RulerAssistant.h"
#include "dataview/MouseInfoPanel.h"
#include "dataview/SetOriginTool.h"
#include "dataview/ZoomTool.h"

#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QtTest/QTest>

#include <cmath>
#include <set>

namespace Vemra::DataView {

// Turns on what no user setting of this program does.
class RulerAssistantTestAccess {
public:
    // Sets the four switches and nothing else. The fixture's showEverything() follows it with a
    // relayout so that the assistant acts on them.
    static void showEverything(RulerAssistant& assistant)
    {
        assistant.showRulers = assistant.showGrid = assistant.showPixelGrid = assistant.showGuides = true;
    }
    static void setResolution(RulerAssistant& assistant, double dpi) { assistant.dpi[0] = assistant.dpi[1] = dpi; }
    static void setGridUnit(RulerAssistant& assistant, int unit) { assistant.gridUnit = unit; }
    // Hands out the assistant's own list for writing. A test that replaces it calls updateGuides()
    // afterwards to have the lines cut anew.
    static std::vector<Guide>& guides(RulerAssistant& assistant) { return assistant.guides; }
    static const GPU::Decoration& grid(const RulerAssistant& assistant, int index) { return assistant.grid[index]; }
    static const GPU::Decoration& pixelGrid(const RulerAssistant& assistant, int index)
    {
        return assistant.pixelGrid[index];
    }
    static const GPU::Decoration& guideLines(const RulerAssistant& assistant) { return assistant.guideLines; }
    static void updateGuides(RulerAssistant& assistant) { assistant.updateGuides(0); }
};

} // namespace Vemra::DataView

namespace {

using namespace Vemra::DataView;
using Vemra::GPU::ImageDrawMode;
using Access = RulerAssistantTestAccess;
using Vemra::GPU::cShapeLines;
using Vemra::GPU::Decoration;
using ViewTest::spinFor;
using ViewTest::spinUntil;

// The four colours lie much further apart than the tolerance of near(), so a pixel can match only
// one of them.
const QColor kImage(40, 120, 40);
const QColor kBackground(250, 250, 250);
const QColor kMarks(200, 0, 0);
const QColor kMouse(0, 0, 200);

// Allows each channel to differ by 3 steps, which absorbs small rounding differences in painting
// and screen capture. Alpha is not compared.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

// Shapes are counted from 1 here but from 0 in Shapes(). The cast is unchecked, so the shape asked
// for must be a line shape. Two consecutive points form one segment, which is why the tests walk
// the result in steps of two.
const std::vector<DPoint>& linesOf(const Decoration& decoration, int shape)
{
    return static_cast<const cShapeLines&>(*decoration.Shapes()[shape - 1]).Points();
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison adds 1 for a paint event and 0 for any other.
        paints += event->type() == QEvent::Paint;
        // Returning false lets the event go on to the widget, so counting doesn't suppress the
        // painting.
        return false;
    }
};

struct RulerAssistantTest : ::testing::Test {
    void SetUp() override
    {
        // The application has to exist before any widget is built, and the skin is installed
        // before the window is constructed.
        ViewTest::application();
        ViewTest::installSkin("ModernDarkShadow");
        window = std::make_unique<ImageWindow>();
        window->setGeometry(0, 0, 900, 700);
        window->masterViewport()->ConnectSource(&pyramids.make({2000, 1500}, kImage), {},
                                                ImageDrawMode::BaseImage, 1, nullptr, 0);
    }

    void show()
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        spinFor(300);
    }

    // Rulers, grids and guides on, in colours the tests can tell apart.
    void showEverything()
    {
        Access::showEverything(assistant());
        RulerColors colors = assistant().rulerColors();
        colors.background = kBackground;
        colors.marks = kMarks;
        colors.mouseMark = kMouse;
        assistant().setRulerColors(colors);
        relayout();
    }

    void relayout()
    {
        // A resize to the size the window already has would change nothing, so it grows by one
        // pixel and shrinks back. The event loop runs in between so that the two steps are handled
        // separately, and the tests end up with the geometry they started from.
        window->resize(window->width() + 1, window->height());
        spinFor(50);
        window->resize(window->width() - 1, window->height());
        spinFor(300);
    }

    RulerAssistant& assistant() { return *window->rulerAssistant(); }

    // Columns of the horizontal ruler where a tick runs through its whole height.
    std::set<int> tickColumns(Ruler& ruler)
    {
        // The ruler is painted into an image of its own, so this doesn't depend on what the
        // display shows at the moment.
        const QImage picture = ruler.grab().toImage();
        std::set<int> columns;
        for (int x = 0; x < picture.width(); ++x) {
            bool full = true;
            // The last row is left out of the check. The scan of a column stops at its first pixel
            // in another colour, so shorter ticks are not reported.
            for (int y = 0; y < picture.height() - 1 && full; ++y)
                full = near(picture.pixelColor(x, y), kMarks);
            if (full)
                columns.insert(x);
        }
        return columns;
    }

    // Every 50 pixels from `first`, within the ruler's first `extent` columns.
    static std::set<int> every50(int first, int from, int to)
    {
        // `first` starts the series even when it lies below `from`; such columns are skipped but
        // still set the phase. `to` is exclusive. For example, every50(20, 50, 171) gives 70, 120
        // and 170.
        std::set<int> columns;
        for (int x = first; x < to; x += 50)
            if (x >= from)
                columns.insert(x);
        return columns;
    }

    // A mouse event on the GPU widget as the window system would deliver it.
    void mouse(QEvent::Type type, QPoint inGpu, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* gpu = window->gpuWidget();
        QMouseEvent event(type, QPointF(inGpu), QPointF(gpu->mapToGlobal(inGpu)), button, buttons, modifiers);
        // sendEvent() delivers at once, so the tests can check the tool's state right after a
        // call. Only what must reach the screen needs the event loop.
        QApplication::sendEvent(gpu, &event);
    }

    QColor screenPixel(QPoint inWindow)
    {
        // Reads the display itself, and so sees what the GPU widget has presented. That can lag
        // behind the state, so callers poll this through spinUntil().
        const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
        return shot.pixelColor(inWindow);
    }

    // Members are destroyed in reverse order. The window's viewports are given pointers to these
    // sources, so the pyramids must be declared first to outlive the window.
    ViewTest::Pyramids pyramids;
    std::unique_ptr<ImageWindow> window;
};

TEST_F(RulerAssistantTest, ByDefaultOnlySnappingIsOn)
{
    show();
    EXPECT_FALSE(assistant().horizontalRuler()->isVisible());
    EXPECT_FALSE(assistant().verticalRuler()->isVisible());
    EXPECT_FALSE(assistant().cornerWidget()->isVisible());
    EXPECT_FALSE(Access::grid(assistant(), 0).IsShown());
    EXPECT_FALSE(Access::pixelGrid(assistant(), 0).IsShown());
    EXPECT_EQ(window->gpuWidget()->pos(), QPoint(1, 1)) << "no room is taken for rulers";

    // At zoom 0.25 the image takes 500 by 375 screen pixels, so all its edges are in view and one
    // screen pixel is 4 image pixels.
    window->SetImagePivotZoom({1000, 750}, 0.25);
    spinFor(100);
    FastViewport* view = window->masterViewport();
    // With the mask 0x00f it is enough that one of the requested kinds of target is available; the
    // single bit 0x002 asks for the grid alone.
    EXPECT_TRUE(assistant().canSnap(0x00f, view));
    EXPECT_FALSE(assistant().canSnap(0x002, view)) << "the grid is hidden";

    // 3 screen pixels right of the image's right edge at zoom 0.25.
    int snapped[2];
    const DPoint offset = assistant().snap({2012, 700}, snapped, 0x00f);
    // The result is a correction in image pixels to add to the point: 2012 - 12 = 2000, the right
    // edge. Vertically the point is 800 image pixels, or 200 on the screen, from the bottom edge,
    // so y stays as it is.
    EXPECT_DOUBLE_EQ(offset.x, -12);
    EXPECT_DOUBLE_EQ(offset.y, 0);
    // The flags tell the axes apart: the first is for x, the second for y.
    EXPECT_EQ(snapped[0], 1);
    EXPECT_EQ(snapped[1], 0);
    const Decoration& marks = assistant().snapMarks();
    ASSERT_TRUE(marks.IsShown());
    // The mark's points are in viewport coordinates and run the full height of the image, not just
    // the part near the snapped point.
    const DPoint top = view->ImageToViewportPoint({2000, 0}, nullptr);
    const DPoint bottom = view->ImageToViewportPoint({2000, 1500}, nullptr);
    ASSERT_EQ(linesOf(marks, 1).size(), 2u);
    EXPECT_EQ(linesOf(marks, 1)[0], top);
    EXPECT_EQ(linesOf(marks, 1)[1], bottom);

    // The user sees a magenta line along the edge.
    const QPoint onEdge = window->gpuWidget()->mapTo(window.get(), QPoint(int(top.x), int((top.y + bottom.y) / 2)));
    EXPECT_TRUE(spinUntil([&] { return near(screenPixel(onEdge), QColor(255, 0, 255)); }));

    // 6 screen pixels away nothing snaps and the marks are emptied.
    EXPECT_EQ(assistant().snap({2024, 700}, snapped, 0x00f), (DPoint{0, 0}));
    // The point is 24 image pixels past the edge, which is 6 on the screen at this zoom. `marks`
    // refers to the assistant's own decoration, so it shows the result of the latest snap().
    EXPECT_TRUE(linesOf(marks, 1).empty());
    assistant().hideSnapMarks();
    EXPECT_FALSE(marks.IsShown());
}

TEST_F(RulerAssistantTest, TheZoomToolsBandSnapsOntoTheImageEdge)
{
    show();
    window->SetImagePivotZoom({1000, 750}, 0.25);
    spinFor(200);
    ZoomTool zoom;
    window->setTool(&zoom);
    FastViewport* view = window->masterViewport();
    const DPoint edge = view->ImageToViewportPoint({2000, 1500}, nullptr);
    // 200 screen pixels are 800 image pixels at this zoom, so the drag starts at image column 1200
    // or close to it.
    const QPoint start(int(edge.x) - 200, int(edge.y) - 200);
    // 3 screen pixels inside the right edge, well away from the bottom edge.
    const QPoint end(int(edge.x) - 3, int(edge.y) - 100);
    mouse(QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, start + QPoint(50, 50), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);

    const Decoration& marks = assistant().snapMarks();
    ASSERT_TRUE(marks.IsShown());
    ASSERT_EQ(linesOf(marks, 1).size(), 2u);
    // The mark stands on the edge itself, although the pointer stopped 3 pixels short of it.
    EXPECT_DOUBLE_EQ(linesOf(marks, 1)[0].x, edge.x);
    // The band covers the rows from 200 to 100 above the bottom edge. A sample 50 above it lies
    // outside the band but still on the mark, so the band's own drawing can't decide the result.
    const QPoint onEdge = window->gpuWidget()->mapTo(window.get(), QPoint(int(edge.x), int(edge.y) - 50));
    EXPECT_TRUE(spinUntil([&] { return near(screenPixel(onEdge), QColor(255, 0, 255)); }));

    mouse(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(marks.IsShown());
    // The zoom centres on the band: (1200 + 2000) / 2 = 1600. Without snapping the band would end
    // near 1988 and the centre near 1594, outside the tolerance of 2.
    spinFor(100);
    // The band ran from 800 image pixels left of the edge to the edge itself.
    EXPECT_NEAR(window->imagePivot().x, 2000 - 400, 2);
    // The tool is a local object, so the window has to let go of it before the test returns.
    window->setTool(nullptr);
}

TEST_F(RulerAssistantTest, RulersTakeThirteenPixelsAndTickEveryFiftyFromTheOrigin)
{
    show();
    // Taken while the rulers are still off, to measure how far they push the view.
    const QRect before = window->gpuWidget()->geometry();
    showEverything();
    Ruler& horizontal = *assistant().horizontalRuler();
    Ruler& vertical = *assistant().verticalRuler();
    CornerWidget& corner = *assistant().cornerWidget();
    ASSERT_TRUE(horizontal.isVisible() && vertical.isVisible() && corner.isVisible());
    EXPECT_EQ(corner.size(), QSize(12, 12));
    EXPECT_EQ(horizontal.height(), 13);
    EXPECT_EQ(vertical.width(), 13);
    const QRect after = window->gpuWidget()->geometry();
    EXPECT_EQ(after.top(), before.top() + 13);
    EXPECT_EQ(after.left(), before.left() + 13);
    // The rulers begin one pixel before the view, and this is where the shift by 1 in the tick
    // positions below comes from.
    EXPECT_EQ(horizontal.geometry().left(), after.left() - 1);
    EXPECT_EQ(vertical.geometry().top(), after.top() - 1);
    EXPECT_TRUE(spinUntil([&] { return near(screenPixel(corner.geometry().center()), kBackground); }));

    // Zoom 1: the ruler's column x sits over the view's column x - 1.
    window->SetImagePivotZoom({1000, 750}, 1);
    spinFor(100);
    FastViewport* view = window->masterViewport();
    const int imageLeft = int(view->ImageToViewportPoint({0, 0}, nullptr).x);
    const int extent = view->View().viewportSize().width;
    // Works out the first tick as the remainder of the origin's ruler column divided by 50. That
    // column is often negative, and integer division rounds toward zero, so 5000 is added first
    // and the formula holds down to -5000. Example: for column -130, (4870 / 50) * 50 = 4850 and
    // -130 - 4850 + 5000 = 20. Without the shift the result would be -30.
    auto expected = [&](int originX) {
        const int first = imageLeft + originX + 1 - (imageLeft + originX + 1 + 5000) / 50 * 50 + 5000;
        // The end is exclusive: ruler column `extent` lies over the view's last column and still
        // counts.
        return every50(first, 0, extent + 1);
    };
    EXPECT_EQ(tickColumns(horizontal), expected(0));

    // Moving the origin by 37 shifts the ticks by 37 modulo 50: a series starting at column 20
    // would now start at 7.
    assistant().setOrigin({37, 0});
    EXPECT_EQ(tickColumns(horizontal), expected(37));

    // The vertical ruler the same way down the view's rows.
    const QImage side = vertical.grab().toImage();
    // Rows are checked like the columns in tickColumns(), here leaving out the ruler's last
    // column. The origin moved only in x, so these ticks are still counted from the image's top.
    std::set<int> rows;
    for (int y = 0; y < side.height(); ++y) {
        bool full = true;
        for (int x = 0; x < side.width() - 1 && full; ++x)
            full = near(side.pixelColor(x, y), kMarks);
        if (full)
            rows.insert(y);
    }
    const int imageTop = int(view->ImageToViewportPoint({0, 0}, nullptr).y);
    const int height = view->View().viewportSize().height;
    EXPECT_EQ(rows, every50(imageTop + 1 - (imageTop + 1 + 5000) / 50 * 50 + 5000, 0, height + 1));

    // The pointer over the view draws a line in the mouse-mark colour; leaving hides it.
    const QPoint pointer = window->gpuWidget()->mapToGlobal(QPoint(300, 200));
    mouse(QEvent::MouseMove, QPoint(300, 200), Qt::NoButton, Qt::NoButton);
    QImage picture = horizontal.grab().toImage();
    // The ruler and the GPU widget have different left edges, so the pointer's column is found by
    // way of global coordinates. Row 6 is the middle of the 13 pixels.
    const int column = horizontal.mapFromGlobal(pointer).x();
    EXPECT_TRUE(near(picture.pixelColor(column, 6), kMouse));
    // The move above was sent by hand and the real pointer needn't be over the window, so the
    // leave event has to be sent too.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window->gpuWidget(), &leave);
    picture = horizontal.grab().toImage();
    EXPECT_FALSE(near(picture.pixelColor(column, 6), kMouse));
}

TEST_F(RulerAssistantTest, AZeroResolutionDrawsNoTicksAndNoGrid)
{
    show();
    showEverything();
    // An inch is as many pixels as the resolution says, so at 0 the step between ticks or grid
    // lines shrinks to nothing. The drawing code must cope with that step and neither divide by it
    // nor loop on it.
    Access::setResolution(assistant(), 0);
    // The grid and the rulers have separate units, and both must be inches for the resolution to
    // matter to both.
    Access::setGridUnit(assistant(), UnitInches);
    assistant().setUnit(UnitInches);
    window->SetImagePivotZoom({1000, 750}, 1);
    spinFor(100);
    // The test access writes the fields directly, so the rulers and grids are asked to refresh
    // here.
    assistant().update(true, true, true, true);
    EXPECT_TRUE(tickColumns(*assistant().horizontalRuler()).empty());
    // A hidden grid passes, and so does a shown one without lines. The lines are looked at only if
    // the grid is shown.
    EXPECT_FALSE(Access::grid(assistant(), 0).IsShown() && !linesOf(Access::grid(assistant(), 0), 1).empty());
}

TEST_F(RulerAssistantTest, SideBySideTheHorizontalRulerHasTwoSegments)
{
    window->slaveViewport();
    window->setSplitMode(3, 0);
    window->slaveViewport()->ConnectSource(&pyramids.make({2000, 1500}, kImage), {},
                                           ImageDrawMode::BaseImage, 1, nullptr, 0);
    show();
    showEverything();
    window->SetImagePivotZoom({1000, 750}, 1);
    spinFor(200);
    assistant().update(true, false, false, false);
    // Not swapped: viewport 1 is on the left.
    FastViewport* left = window->viewport(1);
    FastViewport* right = window->viewport(0);
    const int leftWidth = left->View().viewportSize().width;
    // The right segment is offset by the left view's width plus a gap of 3 pixels.
    const int offset = leftWidth + 3;
    const int leftImage = int(left->ImageToViewportPoint({0, 0}, nullptr).x);
    const int rightImage = int(right->ImageToViewportPoint({0, 0}, nullptr).x);
    // The same remainder as in the test with a single view, with 5000 added to keep the division
    // away from negative numbers.
    auto firstOf = [](int start) { return start - (start + 5000) / 50 * 50 + 5000; };
    const std::set<int> ticks = tickColumns(*assistant().horizontalRuler());
    // The exclusive end, offset - 2, equals leftWidth + 1, so the last column with a possible tick
    // on the left is leftWidth.
    std::set<int> expected = every50(firstOf(leftImage + 1), 0, offset - 2);
    // The right view has its own image position, so its series is worked out separately and then
    // moved by the offset. It starts at offset + 1, which leaves three columns between the
    // segments without ticks.
    for (int x : every50(firstOf(rightImage + 1) + offset, offset + 1, assistant().horizontalRuler()->width()))
        expected.insert(x);
    EXPECT_EQ(ticks, expected);
}

TEST_F(RulerAssistantTest, GridAndPixelGridFollowTheZoom)
{
    show();
    showEverything();
    window->SetImagePivotZoom({1000, 750}, 1);
    spinFor(100);
    // Refreshes the two grids only; the rulers and guides are not part of this test.
    assistant().update(false, true, true, false);
    FastViewport* view = window->masterViewport();
    const Decoration& grid = Access::grid(assistant(), 0);
    ASSERT_TRUE(grid.IsShown());
    const double imageLeft = view->ImageToViewportPoint({0, 0}, nullptr).x;
    const double imageTop = view->ImageToViewportPoint({0, 0}, nullptr).y;
    int columns = 0;
    for (size_t i = 0; i < linesOf(grid, 1).size(); i += 2) {
        const DPoint a = linesOf(grid, 1)[i], b = linesOf(grid, 1)[i + 1];
        // The list holds columns and rows together. A column has the same x at both ends.
        if (a.x != b.x)
            continue; // a row
        ++columns;
        // Grid lines are drawn one pixel before the position they stand for, hence the + 1.
        // std::remainder() gives the signed distance to the nearest multiple, so columns left of
        // the image's edge work too, and a tiny error below a multiple isn't read as almost 100.
        EXPECT_NEAR(std::remainder(a.x + 1 - imageLeft, 100), 0, 1e-9) << a.x;
    }
    // Makes sure the loop above did check columns and not just skip rows.
    EXPECT_GT(columns, 4);
    for (size_t i = 0; i < linesOf(grid, 2).size(); i += 2) {
        // The second shape holds the finer division: 25 pixels, a quarter of the main step of 100.
        const DPoint a = linesOf(grid, 2)[i];
        if (a.y == linesOf(grid, 2)[i + 1].y) {
            EXPECT_NEAR(std::remainder(a.y + 1 - imageTop, 25), 0, 1e-9) << a.y;
        }
    }
    EXPECT_FALSE(Access::pixelGrid(assistant(), 0).IsShown());

    window->SetImageZoom(0.1);
    spinFor(100);
    assistant().update(false, true, true, false);
    // `grid` is a reference, so it shows the lines made by the update just above.
    EXPECT_TRUE(linesOf(grid, 2).empty()) << "parts of 5 pixels are too narrow";

    window->SetImageZoom(6);
    spinFor(100);
    assistant().update(false, true, true, false);
    const Decoration& pixels = Access::pixelGrid(assistant(), 0);
    ASSERT_TRUE(pixels.IsShown());
    EXPECT_FLOAT_EQ(pixels.Shapes()[0]->look.opacity, 0.125f);
    const auto& lines = linesOf(pixels, 1);
    ASSERT_GE(lines.size(), 4u);
    // The set drops repeated positions and sorts the rest, so its first two entries are
    // neighbouring columns.
    std::set<double> xs;
    for (size_t i = 0; i < lines.size(); i += 2)
        if (lines[i].x == lines[i + 1].x)
            xs.insert(lines[i].x);
    ASSERT_GT(xs.size(), 10u);
    // Neighbouring lines are one image pixel apart, which is 6 screen pixels at zoom 6. The
    // assertion above guarantees that a second entry exists.
    EXPECT_DOUBLE_EQ(*std::next(xs.begin()) - *xs.begin(), 6);
}

TEST_F(RulerAssistantTest, GuidesAreClippedToTheVisibleArea)
{
    show();
    showEverything();
    // Segments are cut again when the visible area changes.
    Access::guides(assistant()) = {{1000, 750, 45}, {1000, 750, emptyGuideAngle}, {5000, 750, 90}};
    // Guides are placed in image coordinates. The first goes through the point in the middle of
    // the view. The third is vertical, 4000 pixels to the right, and so never crosses the window
    // of 900 pixels.
    window->SetImagePivotZoom({1000, 750}, 1);
    spinFor(100);
    Access::updateGuides(assistant());
    const auto& lines = linesOf(Access::guideLines(assistant()), 1);
    ASSERT_EQ(lines.size(), 2u) << "one diagonal; the empty and the far guide give nothing";
    const ISize size = window->masterViewport()->View().viewportSize();
    const DPoint centre = window->masterViewport()->ImageToViewportPoint({1000, 750}, nullptr);
    // Both ends on the viewport's border, on the 45-degree line through the centre.
    for (const DPoint& end : lines) {
        // In viewport coordinates y grows downward, so along this diagonal x and y change by the
        // same amount.
        EXPECT_NEAR(end.x - centre.x, end.y - centre.y, 1e-6);
        // An end may lie on any of the four borders; which one depends on the proportions of the
        // view.
        EXPECT_TRUE(std::abs(end.x) < 1e-6 || std::abs(end.y) < 1e-6 || std::abs(end.x - size.width) < 1e-6 ||
                    std::abs(end.y - size.height) < 1e-6);
    }
}

TEST_F(RulerAssistantTest, TheUnitMenuAndTheCornerChangeWhatTheRulersCount)
{
    show();
    showEverything();
    int changes = 0;
    // Counts how often a change is announced, so that the second, equal choice can be told from
    // the first.
    QObject::connect(window.get(), &ImageWindow::InternalAssistantChanged, [&] { ++changes; });
    Ruler& ruler = *assistant().horizontalRuler();
    EXPECT_EQ(ruler.unitAction(UnitInches)->text(), QStringLiteral("inches"));
    // trigger() acts like a click on the entry without opening the menu.
    ruler.unitAction(UnitInches)->trigger();
    EXPECT_EQ(assistant().rulerColors().unit, UnitInches);
    ruler.unitAction(UnitInches)->trigger();
    EXPECT_EQ(changes, 1) << "the same unit again changes nothing";

    // The actions exist already, so their texts must be renewed when the language changes.
    ViewTest::application().switchLanguage(QStringLiteral("de"));
    EXPECT_EQ(ruler.unitAction(UnitInches)->text(), QStringLiteral("Zoll"));
    // Puts English back, since the language belongs to the application and not to this test's
    // window.
    ViewTest::application().switchLanguage(QStringLiteral("en"));

    CornerWidget& corner = *assistant().cornerWidget();
    // The origin is moved away first, so that the double click has something to reset.
    assistant().setOrigin({30, 10});
    QTest::mouseDClick(&corner, Qt::LeftButton);
    EXPECT_EQ(assistant().origin(), QPoint(0, 0));

    // At the origin already, a double click and equal colours repaint nothing. What the steps
    // above asked for is painted first: on a loaded machine that can take longer than a fixed
    // pause, so wait for a quiet spell.
    PaintCounter counter;
    // One counter serves both widgets, so a repaint of either one shows up in the total.
    corner.installEventFilter(&counter);
    ruler.installEventFilter(&counter);
    // Waits for 150 ms without a paint, at most 40 times, which is about 6 seconds. The count
    // restarts with each spell, so after the loop it tells whether the last one was quiet.
    for (int spell = 0; spell < 40; ++spell) {
        counter.paints = 0;
        spinFor(150);
        if (counter.paints == 0)
            break;
    }
    ASSERT_EQ(counter.paints, 0) << "the rulers never stopped repainting";
    QTest::mouseDClick(&corner, Qt::LeftButton);
    assistant().setRulerColors(assistant().rulerColors());
    spinFor(100);
    EXPECT_EQ(counter.paints, 0);
}

TEST_F(RulerAssistantTest, ReleasingTheOriginToolSetsTheOrigin)
{
    show();
    SetOriginTool tool(&assistant());
    FastViewport* view = window->masterViewport();
    struct Case {
        const char* what;
        double zoom;
        DPoint image;
        Qt::KeyboardModifiers modifiers;
        QPoint origin;
    };
    // Rounding takes 10.4 to 10 and 20.6 to 21. Control cuts down to the ten below: 37 becomes 30,
    // where rounding would give 40. The last two cases use the same point: without a key its x of
    // 3 snaps to 0, with Alt it stays 3.
    const Case cases[] = {
        {"Alt: no snapping, rounded", 10, {10.4, 20.6}, Qt::AltModifier, {10, 21}},
        {"Control: multiples of 10", 10, {37, 12}, Qt::ControlModifier, {30, 10}},
        {"neither: 3 screen pixels from the left edge snap onto it", 1, {3, 300.2}, Qt::NoModifier, {0, 300}},
        {"Alt: no snapping near the edge either", 1, {3, 300.2}, Qt::AltModifier, {3, 300}},
    };
    for (const Case& c : cases) {
        // The view is centred 40 screen pixels to the right of the point, whatever the zoom, so
        // the point is visible in each case.
        window->SetImagePivotZoom({c.image.x + 40 / c.zoom, c.image.y}, c.zoom);
        spinFor(50);
        const DPoint at = view->ImageToViewportPoint(c.image, nullptr);
        // The tool takes whole screen pixels. At zoom 10 that costs at most 0.05 image pixels, too
        // little to change how 10.4 and 20.6 round.
        const QPoint q(int(std::lround(at.x)), int(std::lround(at.y)));
        // Attached anew for each case, because the release detaches the tool.
        window->setTemporaryTool(&tool);
        bool accepted = false;
        tool.pointerPress(q, Qt::LeftButton, c.modifiers, Qt::LeftButton, accepted, 0, nullptr);
        EXPECT_TRUE(accepted && tool.isDragging()) << c.what;
        tool.pointerMove(q, Qt::LeftButton, c.modifiers, accepted, 0, nullptr);
        tool.pointerRelease(q, Qt::NoButton, c.modifiers, Qt::LeftButton, accepted, 0, nullptr);
        EXPECT_EQ(assistant().origin(), c.origin) << c.what;
        EXPECT_EQ(tool.imageWindow(), nullptr) << "the release ends the temporary tool";
        // Each case starts from the image's corner, so a leftover origin can't pass for a new
        // result.
        assistant().setOrigin({0, 0});
    }
}

TEST_F(RulerAssistantTest, TheReadOutShowsTheCrosshairInTheRulerUnit)
{
    show();
    window->SetImagePivotZoom({108, 300}, 1);
    spinFor(50);
    assistant().setUnit(UnitInches);
    SetOriginTool tool(&assistant());
    window->setTemporaryTool(&tool);
    const DPoint at = window->masterViewport()->ImageToViewportPoint({108, 144}, nullptr);
    const QPoint q(int(std::lround(at.x)), int(std::lround(at.y)));
    bool accepted = false;
    // Alt keeps the crosshair from snapping to an edge, so the values read are those of the chosen
    // point.
    tool.pointerPress(q, Qt::LeftButton, Qt::AltModifier, Qt::LeftButton, accepted, 0, nullptr);
    tool.pointerMove(q, Qt::LeftButton, Qt::AltModifier, accepted, 0, nullptr);
    MouseInfoPanel* panel = assistant().infoPanel(false);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    const QString text = panel->label()->text();
    // With the default resolution of 72 pixels per inch, 108 / 72 = 1.5 and 144 / 72 = 2. The
    // angle brackets belong to the label's markup and ensure that the whole value matches, not the
    // end of a longer one such as 11.5in.
    EXPECT_TRUE(text.contains(QStringLiteral(">1.5in<"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(">2in<"))) << text.toStdString();
    window->setTemporaryTool(nullptr);
    EXPECT_FALSE(panel->isVisible()) << "detaching clears the read-out";
}

TEST_F(RulerAssistantTest, ADragFromTheCornerShowsTheCrosshairAndMovesTheOrigin)
{
    show();
    showEverything();
    window->SetImagePivotZoom({300, 300}, 1);
    spinFor(100);
    CornerWidget& corner = *assistant().cornerWidget();
    // All events go to the corner, even when the position is over the view, because Qt keeps
    // sending mouse events to the widget where the button was pressed until it is released. Alt is
    // always held, so nothing snaps.
    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(corner.mapFromGlobal(global)), QPointF(global), button, buttons,
                          Qt::AltModifier);
        QApplication::sendEvent(&corner, &event);
    };
    const QPoint start = corner.mapToGlobal(corner.rect().center());
    const DPoint target = window->masterViewport()->ImageToViewportPoint({120, 80}, nullptr);
    const QPoint inView = window->gpuWidget()->mapToGlobal(QPoint(int(std::lround(target.x)), int(std::lround(target.y))));

    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    const SetOriginTool& tool = corner.originTool();
    ASSERT_TRUE(tool.isDragging());
    send(QEvent::MouseMove, inView, Qt::NoButton, Qt::LeftButton);
    const Decoration& cross = tool.crosshair();
    EXPECT_TRUE(cross.IsShown());
    // IsConnected() takes a pointer to a non-const decoration, while the tool gives out a const
    // one; the cast is only for this lookup.
    EXPECT_TRUE(window->masterViewport()->IsConnected(const_cast<Decoration*>(&cross)));
    const auto& vertical = static_cast<const cShapeLines&>(*cross.Shapes()[0]).Points();
    // The line stands on a whole screen pixel, as the pointer position was rounded.
    EXPECT_DOUBLE_EQ(vertical[0].x, std::lround(target.x));
    MouseInfoPanel* panel = assistant().infoPanel(false);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // Compares the panel's lower left corner with the pointer, both in global coordinates; the
    // horizontal and vertical distances together must stay under 30 pixels.
    EXPECT_LT((panel->geometry().bottomLeft() - inView).manhattanLength(), 30) << "beside the pointer";

    send(QEvent::MouseButtonRelease, inView, Qt::LeftButton, Qt::NoButton);
    // At zoom 1 a screen pixel is an image pixel, so the rounded pointer position leads back to
    // exactly 120, 80.
    EXPECT_EQ(assistant().origin(), QPoint(120, 80));
    EXPECT_FALSE(tool.isDragging());
    EXPECT_FALSE(panel->isVisible());
    // The release must also take the crosshair out of the viewport, not just end the drag.
    EXPECT_FALSE(window->masterViewport()->IsConnected(const_cast<Decoration*>(&cross)));
}

} // namespace
