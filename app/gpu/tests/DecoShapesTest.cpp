// The geometry of decoration shapes: bounds, hit tests and view points.

#include "ManagerSandbox.h"
#include "TestSupport.h"

#include "gpu/Decoration.h"
#include "gpu/FastViewport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Vemra::GPU;

// The initialiser runs before main, so the environment is registered by the time the tests start.
// GoogleTest takes ownership of the object, and the variable exists only to make the call happen.
const auto* managerSetup = ::testing::AddGlobalTestEnvironment(new ManagerSandbox);

struct Shapes : ::testing::Test {
    // The ids hit at an image point (identity transform, so view and image agree).
    std::vector<int> hits(DPoint p, bool precise)
    {
        // Hit tests rely on bounds that edits do not refresh by themselves, so they are brought up
        // to date before each query.
        decoration.UpdateBounds();
        return decoration.HitTest(p, precise);
    }

    // Members are initialised in the order they are declared, so the application has to stay above
    // the viewport and the decoration.
    QApplication& app = GpuTest::app();
    FastViewport viewport;
    Decoration decoration;
    const IRect clip{0, 0, 400, 300};
};

TEST_F(Shapes, AOnePointLineHasAPixelOfBoundsAndIsHitOnlyLoosely)
{
    decoration.AddLine(true, -1, 10, 10, 10, 10);
    decoration.UpdateBounds();
    // From the point at 10 the box reaches half a pixel back and one and a half forward. A loose
    // hit needs only this box, while a precise one needs a segment with some length.
    EXPECT_EQ(decoration.Bounds(), (DRect{9.5, 9.5, 11.5, 11.5}));
    EXPECT_EQ(hits({10, 10}, false), std::vector<int>{-1});
    EXPECT_TRUE(hits({10, 10}, true).empty());
}

TEST_F(Shapes, APreciseHitReachesHalfTheWidthAndMoreButAtLeast3Point5)
{
    struct Case {
        double width;
        double distance;
        bool hit;
    };
    // The pairs bracket the limit from both sides. For width 4 it lies at 3.75, which is 1.75 more
    // than half the width; for width 1 the same sum would be only 2.25, so the floor of 3.5
    // applies.
    for (const Case c : {Case{4, 3.74, true}, Case{4, 3.76, false}, Case{1, 3.49, true}, Case{1, 3.51, false}}) {
        Decoration d;
        d.SetWidth(c.width);
        d.AddLine(true, -7, 0, 0, 100, 100);
        d.UpdateBounds();
        const std::vector<int> expected = c.hit ? std::vector<int>{-7} : std::vector<int>{};
        // Moving by (s, -s) leaves the diagonal at a right angle and covers s times the root of 2,
        // hence the division.
        const double step = c.distance / std::sqrt(2.0); // across the diagonal from (50, 50)
        EXPECT_EQ(d.HitTest({50 + step, 50 - step}, true), expected) << c.width << " " << c.distance;
    }
}

TEST_F(Shapes, ASegmentListUsesItsPointsInPairs)
{
    const DPoint points[3] = {{0, 0}, {10, 0}, {10, 50}};
    decoration.AddLines(points, 3, true, -2);
    EXPECT_EQ(hits({5, 1}, true), std::vector<int>{-2});
    EXPECT_TRUE(hits({11, 40}, true).empty()); // near the second pair, which has no partner
    // The loose test asks only for the box around the points, and the unpaired third point still
    // stretches that box down to y 50.
    EXPECT_EQ(hits({11, 40}, false), std::vector<int>{-2});
}

TEST_F(Shapes, OnlyShapesWithANegativeIdAreHit)
{
    decoration.AddArea(true, true, 3, 0, 0, 9, 9);
    decoration.AddArea(true, true, -3, 0, 0, 9, 9);
    EXPECT_EQ(hits({5, 5}, false), std::vector<int>{-3});
}

TEST_F(Shapes, ARectangleCoversItsInclusiveCornersAndIsOutlinedOnItsLastPixels)
{
    decoration.AddArea(false, true, -4, 0, 0, 9, 9);
    decoration.UpdateBounds();
    // Corner 9 names the last covered pixel, so the bounds end at 10: 9.5 is inside and 10 is
    // already outside.
    EXPECT_EQ(decoration.Bounds(), (DRect{0, 0, 10, 10}));
    EXPECT_EQ(hits({9.5, 9.5}, false), std::vector<int>{-4});
    EXPECT_TRUE(hits({10, 5}, false).empty());
    EXPECT_TRUE(hits({5, 5}, true).empty()); // farther than 3.5 from every edge
    EXPECT_EQ(hits({5, 8}, true), std::vector<int>{-4});

    auto& area = static_cast<cShapeArea&>(*decoration.Shapes()[0]);
    area.UpdateView(viewport, clip);
    // The outline runs through pixel 9 and not through the bound at 10, and repeats its first
    // point to close the path.
    EXPECT_EQ(area.ViewPoints(), (std::vector<QPointF>{{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}}));
}

TEST_F(Shapes, ATurnedRectangleIsPulledInsideByItsAngle)
{
    struct Case {
        const char* name;
        DAffineTransform transform;
        std::vector<QPointF> points;
    };
    // Turns counted counter-clockwise on the screen.
    DAffineTransform left; // (x, y) -> (y, 100 - x)
    left.m11 = 0, left.m12 = -1, left.m21 = 1, left.m22 = 0, left.m32 = 100;
    DAffineTransform half; // (x, y) -> (100 - x, 100 - y)
    half.m11 = -1, half.m22 = -1, half.m31 = 100, half.m32 = 100;
    DAffineTransform right; // (x, y) -> (100 - y, x)
    right.m11 = 0, right.m12 = 1, right.m21 = -1, right.m22 = 0, right.m31 = 100;
    // With the left turn the box from 0 to 10 lands on x 0 to 10 and y 90 to 100. The pixels it
    // covers are 0 to 9 and 90 to 99, so corners at x 10 or y 100 must be pulled back by one.
    // Which corners those are depends on the turn.
    const Case cases[] = {
        {"90: the 90..179 row", left, {{0, 99}, {0, 90}, {9, 90}, {9, 99}, {0, 99}}},
        {"180", half, {{99, 99}, {90, 99}, {90, 90}, {99, 90}, {99, 99}}},
        {"-90", right, {{99, 0}, {99, 9}, {90, 9}, {90, 0}, {99, 0}}},
    };
    for (const Case& c : cases) {
        Decoration d;
        d.AddArea(false, true, 1, 0, 0, 9, 9);
        d.UpdateBounds();
        d.SetTransform(c.transform);
        auto& area = static_cast<cShapeArea&>(*d.Shapes()[0]);
        area.UpdateView(viewport, {-200, -200, 400, 400});
        EXPECT_EQ(area.ViewPoints(), c.points) << c.name;
    }
}

TEST_F(Shapes, AShapeOutsideTheViewportGetsNoViewPoints)
{
    decoration.AddLine(true, 1, 500, 10, 600, 10);
    decoration.AddArea(true, true, 2, -50, -50, -10, -10);
    // The bounds must be known before UpdateView can compare a shape with the clip box. The line
    // starts at x 500, right of the 400 wide clip, and the area ends left of and above 0.
    decoration.UpdateBounds();
    for (const auto& shape : decoration.Shapes())
        shape->UpdateView(viewport, clip);
    EXPECT_TRUE(static_cast<cShapeLines&>(*decoration.Shapes()[0]).ViewPoints().empty());
    EXPECT_TRUE(static_cast<cShapeArea&>(*decoration.Shapes()[1]).ViewPoints().empty());
}

TEST_F(Shapes, ViewPointsRoundHalfAwayFromZero)
{
    decoration.AddLine(true, 1, 10, 10, 20, 10);
    decoration.UpdateBounds();
    // The shift puts the line's ends on halves: x becomes -0.5 and 9.5, y becomes 10.5. Rounded
    // away from zero they are -1, 10 and 11.
    decoration.SetTransform(DAffineTransform::scaleAndShift(1, 1, -10.5, 0.5));
    auto& line = static_cast<cShapeLines&>(*decoration.Shapes()[0]);
    line.UpdateView(viewport, clip);
    EXPECT_EQ(line.ViewPoints(), (std::vector<QPointF>{{-1, 11}, {10, 11}}));
}

} // namespace
