// Decorations as the viewport sees them: what they ask to repaint, when they signal, how
// they are ordered and connected.

#include "ManagerSandbox.h"
#include "TestSupport.h"
#include "testsupport/LogCapture.h"

#include "gpu/Decoration.h"
#include "gpu/FastViewport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace Vemra::GPU;

const auto* managerSetup = ::testing::AddGlobalTestEnvironment(new ManagerSandbox);

struct Decorations : ::testing::Test {
    // Connected decorations are disconnected before they go.
    void TearDown() override { viewport.DisconnectAll(); }

    // One test paint: the region it asks for, and whether it paints.
    std::pair<std::vector<IRect>, bool> testPaint(Decoration& d)
    {
        // The region is new for each call, but the decoration itself remembers the box it last
        // painted. Repeated calls can therefore give different answers, and their order in a test
        // matters.
        RectList region;
        int requests = 0;
        const bool paints = d.TestPaint(viewport, region, clip, false, requests);
        return {region.rects(), paints};
    }

    // A box whose view bounds are (10.2, 20.0, 30.7, 20.9).
    void addBox(Decoration& d)
    {
        // Corners are inclusive, so one pixel is added to the far ones: 29.7 becomes 30.7 and 19.9
        // becomes 20.9. The box is not empty although its second y is smaller than the first.
        d.AddArea(true, true, 1, 10.2, 20.0, 29.7, 19.9);
        d.UpdateBounds();
    }

    QApplication& app = GpuTest::app();
    FastViewport viewport;
    Decoration d;
    const IRect clip{0, 0, 400, 300};
};

TEST_F(Decorations, RepaintBoxesLieOnTheEightPixelGridAroundTheViewBox)
{
    addBox(d);
    EXPECT_EQ(d.BoundingRect(), (DRect{10.2, 20.0, 30.7, 20.9}));
    EXPECT_EQ(testPaint(d), (std::pair{std::vector<IRect>{{8, 16, 32, 24}}, true}));
    // Moved: where it was and where it is.
    d.SetTransform(DAffineTransform::scaleAndShift(1, 1, 100, 0));
    // The shifted box spans 110.2 to 130.7, or 104 to 136 on the grid. Joined with the old 8 to 32
    // it gives 8 to 136, so the repaint also clears the former place.
    EXPECT_EQ(testPaint(d).first, (std::vector<IRect>{{8, 16, 136, 24}}));
    EXPECT_EQ(d.PaintedRect(), (IRect{104, 16, 136, 24}));
}

TEST_F(Decorations, ABoxTouchingTheRightEdgeStillMeetsTheViewport)
{
    d.AddArea(true, true, 1, 400, 10, 409, 19);
    d.UpdateBounds();
    // The area starts at x 400, just past the last column, 399. The reported box still begins at
    // 392, so it is widened to the left before it goes to the grid, and it is then cut at the clip
    // edge.
    EXPECT_EQ(testPaint(d), (std::pair{std::vector<IRect>{{392, 8, 400, 24}}, true}));
}

TEST_F(Decorations, WithoutUpdateBoundsNothingIsReported)
{
    d.AddLine(true, 1, 0, 0, 50, 50);
    EXPECT_EQ(testPaint(d), (std::pair{std::vector<IRect>{}, false}));
}

TEST_F(Decorations, HidingErasesTheLastAreaOnce)
{
    addBox(d);
    viewport.ConnectDecoration(&d, 1, nullptr);
    // This paint records the area on screen. Without it, hiding the decoration would leave nothing
    // to erase.
    testPaint(d);
    QSignalSpy repaint(&d, &Decoration::Repaint);
    d.SetVisible(false);
    ASSERT_EQ(repaint.count(), 1);
    EXPECT_TRUE(repaint.at(0).at(0).toBool());
    // The first paint after hiding hands out the old box and forgets it, so the second has nothing
    // left to report.
    EXPECT_EQ(testPaint(d), (std::pair{std::vector<IRect>{{8, 16, 32, 24}}, true}));
    EXPECT_EQ(testPaint(d), (std::pair{std::vector<IRect>{}, false}));
}

TEST_F(Decorations, ResetKeepsTheLastPaintedArea)
{
    addBox(d);
    testPaint(d);
    d.Reset(2, true, 0, 1.0f);
    // The box recorded before the reset must still come back, or the pixels painted earlier would
    // stay on screen.
    EXPECT_EQ(testPaint(d), (std::pair{std::vector<IRect>{{8, 16, 32, 24}}, true}));
}

TEST_F(Decorations, EditsInsideAnUpdateSignalOnce)
{
    addBox(d);
    viewport.ConnectDecoration(&d, 1, nullptr);
    QSignalSpy repaint(&d, &Decoration::Repaint);
    d.BeginUpdate();
    d.SetVisible(false);
    d.SetVisible(true);
    d.SetArea(1, false, 0, 0, 5, 5);
    EXPECT_EQ(repaint.count(), 0);
    d.EndUpdate();
    ASSERT_EQ(repaint.count(), 1);
    EXPECT_TRUE(repaint.at(0).at(0).toBool()) << "nothing painted yet: a full repaint";
    // The edited corners 0 and 5 give bounds from 0 to 6, with no call to UpdateBounds by the
    // test.
    EXPECT_EQ(d.Bounds(), (DRect{0, 0, 6, 6}));

    // Once an area has been painted, the next signal no longer asks for a full repaint, which is
    // what the false argument below checks.
    testPaint(d);
    d.BeginUpdate();
    // The shape with id 1 is an area, so the line edit finds nothing to change, yet closing the
    // update still sends its one signal.
    d.SetLine(1, 0, 0, 1, 1); // not a line: ignored
    d.EndUpdate();
    ASSERT_EQ(repaint.count(), 2);
    EXPECT_FALSE(repaint.at(1).at(0).toBool());
}

TEST_F(Decorations, ATransformOfInvisibleShapesSignalsNothing)
{
    d.AddLine(false, 1, 0, 0, 50, 50);
    d.UpdateBounds();
    viewport.ConnectDecoration(&d, 1, nullptr);
    QSignalSpy repaint(&d, &Decoration::Repaint);
    d.SetTransform(DAffineTransform::scaleAndShift(2, 2, 0, 0));
    EXPECT_EQ(repaint.count(), 0);
}

TEST_F(Decorations, ShapeEditsFindTheFirstShapeOfTheirId)
{
    d.AddLine(true, 5, 0, 0, 1, 1);
    d.AddLine(true, 5, 0, 0, 1, 1);
    d.SetShapeColor(5, Qt::red);
    EXPECT_EQ(d.Shapes()[0]->look.color, QColor(Qt::red));
    EXPECT_EQ(d.Shapes()[1]->look.color, QColor(Qt::black));
    // No shape carries id 0, so this call must not fall back to another shape.
    d.SetShapeColor(0, Qt::green);
    EXPECT_EQ(d.Shapes()[1]->look.color, QColor(Qt::black));
}

TEST_F(Decorations, AHitOutsideTheViewBoundsAsksNoShape)
{
    d.AddArea(true, true, -1, 0, 0, 9, 9);
    d.UpdateBounds();
    // The bounds 0 to 10 map to 10 to 30 in the view, and hit points are view coordinates. The far
    // edge is exclusive: 29.9 hits, while 30 and 9.9 miss.
    d.SetTransform(DAffineTransform::scaleAndShift(2, 2, 10, 10));
    EXPECT_EQ(d.HitTest({29.9, 29.9}, false), std::vector<int>{-1});
    EXPECT_TRUE(d.HitTest({30, 29.9}, false).empty());
    EXPECT_TRUE(d.HitTest({9.9, 15}, false).empty());
}

TEST_F(Decorations, TheViewportOrdersThemByZOrder)
{
    Decoration a, b, c;
    a.Reset(2, true, 2, 1.0f);
    b.Reset(2, true, 2, 1.0f);
    c.Reset(2, true, 1, 1.0f);
    viewport.ConnectDecoration(&a, 1, nullptr);
    viewport.ConnectDecoration(&b, 1, nullptr);
    viewport.ConnectDecoration(&c, 1, nullptr);
    // The third argument of Reset is the order: c with 1 comes before the other two although it
    // was connected last, and a and b with equal values keep the order in which they were
    // connected.
    EXPECT_EQ(viewport.Decorations(), (std::vector<Decoration*>{&c, &a, &b}));
    EXPECT_TRUE(viewport.IsConnected(&a));

    Vemra::Testing::LogCapture log;
    // The second connect must only warn. One disconnect is then enough to remove a, and the next
    // one finds nothing and warns in turn.
    viewport.ConnectDecoration(&a, 1, nullptr);
    viewport.DisconnectDecoration(&a);
    viewport.DisconnectDecoration(&a);
    EXPECT_FALSE(viewport.IsConnected(&a));
    EXPECT_FALSE(a.IsConnected());
    EXPECT_FALSE(viewport.IsConnected(static_cast<Decoration*>(nullptr)));
    std::vector<QString> warnings;
    for (const auto& line : log.of(QtWarningMsg))
        warnings.push_back(line.text);
    EXPECT_EQ(warnings, (std::vector<QString>{"Attempt connect decoration twice",
                                              "Decoration not connected to this viewport",
                                              "FastViewport::IsConnected(Decoration==nullptr)"}));
    // The three decorations are locals and die before TearDown runs, so the viewport has to let go
    // of them here.
    viewport.DisconnectAll();
    EXPECT_TRUE(viewport.Decorations().empty());
    EXPECT_FALSE(b.IsConnected());
}

} // namespace
