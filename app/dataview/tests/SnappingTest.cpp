// Snapping of tool positions onto image, selection, grid, guide and target edges, the marks
// it shows, and how guides are cut to the visible area.

#include "dataview/Snapping.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Vemra::DataView;

// Feeds single points to snap_position and checks the parts of its result: the offset that moves
// the point, a snapped flag for x and one for y, and the marks to draw. The kind bits choose which
// members of SnapTargets take part, and the reach is measured on screen: 3 pixels snap, 6 do not.
// Tests that change one SnapTargets step by step depend on their order, since earlier settings
// stay in place. The last test covers clip_guide and clip_segment_to_rect, which cut guides to a
// rectangle.
constexpr int toolKinds = SnapImageBounds | SnapGrid | SnapSelectionBounds | SnapGuides;

SnapTargets imageOnly(double width, double height)
{
    SnapTargets targets;
    targets.image = {0, 0, width, height};
    return targets;
}

void expectMarks(const SnapResult& result, const std::vector<Segment>& marks)
{
    // The size check is fatal because the loop indexes both lists; a failure leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(result.marks.size(), marks.size());
    for (size_t i = 0; i < marks.size(); ++i) {
        EXPECT_DOUBLE_EQ(result.marks[i].x1, marks[i].x1) << i;
        EXPECT_DOUBLE_EQ(result.marks[i].y1, marks[i].y1) << i;
        EXPECT_DOUBLE_EQ(result.marks[i].x2, marks[i].x2) << i;
        EXPECT_DOUBLE_EQ(result.marks[i].y2, marks[i].y2) << i;
    }
}

TEST(Snapping, APointerThreeScreenPixelsOutsideSnapsOntoTheEdge)
{
    // Zoom 2: 3 screen pixels are 1.5 image pixels.
    const SnapResult result = snap_position({401.5, 150}, toolKinds, 2, imageOnly(400, 300));
    // The right edge is at 400, so 401.5 moves by -1.5. y = 150 is the middle of the height, which
    // attracts only with SnapCentres.
    EXPECT_DOUBLE_EQ(result.offset.x, -1.5);
    EXPECT_DOUBLE_EQ(result.offset.y, 0);
    EXPECT_TRUE(result.snapped[0]);
    EXPECT_FALSE(result.snapped[1]);
    expectMarks(result, {{400, 0, 400, 300}});

    // Below the image (too far to snap y), the mark reaches down to the snapped point.
    const SnapResult below = snap_position({401.5, 303}, toolKinds, 2, imageOnly(400, 300));
    EXPECT_DOUBLE_EQ(below.offset.y, 0);
    expectMarks(below, {{400, 0, 400, 303}});
}

TEST(Snapping, SixScreenPixelsFromEveryEdgeSnapNothing)
{
    // Each point lies 3 image pixels outside one edge (right, left, bottom, top), which zoom 2
    // makes 6 screen pixels.
    for (DPoint p : {DPoint{403, 150}, DPoint{-3, 150}, DPoint{200, 303}, DPoint{200, -3}}) {
        const SnapResult result = snap_position(p, toolKinds, 2, imageOnly(400, 300));
        EXPECT_EQ(result.offset, (DPoint{0, 0}));
        EXPECT_FALSE(result.snapped[0] || result.snapped[1]);
        EXPECT_TRUE(result.marks.empty());
    }
}

TEST(Snapping, OfTwoEqualCandidatesTheLastMovesAndTheFirstMarks)
{
    // x = 2 is 2 pixels from both the left edge at 0 and the right edge at 4. The offset comes
    // from the right edge and the mark from the left one, so on a tie the two need not agree.
    const SnapResult result = snap_position({2, 50}, SnapImageBounds, 1, imageOnly(4, 100));
    EXPECT_DOUBLE_EQ(result.offset.x, 2);
    expectMarks(result, {{0, 0, 0, 100}});

    // The empty selection (all zeros) is examined after the image: its left edge wins back.
    const SnapResult withSelection = snap_position({2, 50}, toolKinds, 1, imageOnly(4, 100));
    EXPECT_DOUBLE_EQ(withSelection.offset.x, -2);
}

TEST(Snapping, AxisSwitchesLeaveTheirCoordinateAlone)
{
    const SnapResult noX = snap_position({401, 299}, toolKinds | SnapNoHorizontal, 1, imageOnly(400, 300));
    EXPECT_DOUBLE_EQ(noX.offset.x, 0);
    EXPECT_DOUBLE_EQ(noX.offset.y, 1);
    EXPECT_FALSE(noX.snapped[0]);
    EXPECT_TRUE(noX.snapped[1]);

    const SnapResult noY = snap_position({401, 299}, toolKinds | SnapNoVertical, 1, imageOnly(400, 300));
    EXPECT_DOUBLE_EQ(noY.offset.x, -1);
    EXPECT_DOUBLE_EQ(noY.offset.y, 0);
}

TEST(Snapping, TheCentreOptionAddsTheCentreLines)
{
    const SnapResult plain = snap_position({201, 150.5}, SnapImageBounds, 1, imageOnly(400, 300));
    EXPECT_EQ(plain.offset, (DPoint{0, 0}));

    const SnapResult centred = snap_position({201, 150.5}, SnapImageBounds | SnapCentres, 1, imageOnly(400, 300));
    EXPECT_DOUBLE_EQ(centred.offset.x, -1);
    EXPECT_DOUBLE_EQ(centred.offset.y, -0.5);
    // Marks are compared in order: the horizontal line of the y snap comes before the vertical
    // one.
    expectMarks(centred, {{0, 150, 400, 150}, {200, 0, 200, 300}});
}

TEST(Snapping, SelectionBoundsAndTargetListsSnap)
{
    SnapTargets targets = imageOnly(400, 300);
    targets.selection = {100, 50, 200, 120};
    const SnapResult onSelection = snap_position({198, 80}, toolKinds, 1, targets);
    EXPECT_DOUBLE_EQ(onSelection.offset.x, 2);
    expectMarks(onSelection, {{200, 50, 200, 120}});

    // A single point is drawn as a 100-pixel cross centred on it.
    const std::vector<DPoint> point{{10, 10}};
    targets.points = point;
    const SnapResult onPoint = snap_position({12, 13}, SnapPoints, 1, targets);
    EXPECT_DOUBLE_EQ(onPoint.offset.x, -2);
    EXPECT_DOUBLE_EQ(onPoint.offset.y, -3);
    expectMarks(onPoint, {{-40, 10, 60, 10}, {10, -40, 10, 60}});

    // Four corners of an axis-parallel rectangle act as its edges.
    const std::vector<DPoint> corners{{20, 20}, {60, 20}, {60, 40}, {20, 40}};
    targets.morePoints = corners;
    // x = 58 is 2 from the right edge at 60, while y = 30 is 10 from both 20 and 40 and out of
    // reach, so one mark is expected.
    const SnapResult onEdge = snap_position({58, 30}, SnapMorePoints, 1, targets);
    EXPECT_DOUBLE_EQ(onEdge.offset.x, 2);
    expectMarks(onEdge, {{60, 20, 60, 40}});

    const std::vector<DRect> rectangles{{300, 200, 350, 260}};
    targets.rectangles = rectangles;
    EXPECT_DOUBLE_EQ(snap_position({353, 230}, SnapRectangles, 1, targets).offset.x, -3);
    // The rectangle is still set, but without its kind bit it is not examined, and the image edge
    // at 400 is 47 away.
    EXPECT_DOUBLE_EQ(snap_position({353, 230}, SnapImageBounds, 1, targets).offset.x, 0);
}

TEST(Snapping, GridLinesSnapOnlyWhileShownAndWithAUsableSpacing)
{
    SnapTargets targets = imageOnly(400, 300);
    targets.gridOrigin = {0, 0};
    targets.gridStep = {25, 25};
    EXPECT_EQ(snap_position({52, 74}, SnapGrid, 1, targets).offset, (DPoint{0, 0}));

    targets.gridShown = true;
    const SnapResult result = snap_position({52, 74}, SnapGrid, 1, targets);
    EXPECT_DOUBLE_EQ(result.offset.x, -2);
    EXPECT_DOUBLE_EQ(result.offset.y, 1);

    // Left of an origin at 10 the lines lie at 10 - 25k.
    targets.gridOrigin = {10, 10};
    EXPECT_DOUBLE_EQ(snap_position({-13, 100}, SnapGrid, 1, targets).offset.x, -2);

    // A step of 0 or NaN has no nearest line, and dividing by it could carry NaN into the offset.
    targets.gridStep = {0, std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(snap_position({52, 74}, SnapGrid, 1, targets).offset, (DPoint{0, 0}));
}

TEST(Snapping, GuidesSnapWhileShown)
{
    SnapTargets targets = imageOnly(400, 300);
    // The second guide, at x = 31, is nearer to the tested x = 32 than the first at 30, but its
    // emptyGuideAngle keeps it out, so the offset below is -2 and not -1.
    const std::vector<Guide> guides{
        {30, 0, 90, {30, 0, 30, 300}},
        {0, 0, emptyGuideAngle, {31, 0, 31, 300}},
        {0, 0, 45, {0, 0, 100, 100}},
    };
    targets.guides = guides;
    EXPECT_EQ(snap_position({32, 200}, SnapGuides, 1, targets).offset, (DPoint{0, 0}));

    targets.guidesShown = true;
    const SnapResult vertical = snap_position({32, 200}, SnapGuides, 1, targets);
    EXPECT_DOUBLE_EQ(vertical.offset.x, -2);
    expectMarks(vertical, {{30, 0, 30, 300}});

    // Onto the oblique guide: the foot of the perpendicular, marked by the guide itself.
    const SnapResult oblique = snap_position({52, 50}, SnapGuides, 1, targets);
    // The foot of (52, 50) on the line y = x is (51, 51). An oblique guide moves both coordinates,
    // so both flags are set.
    EXPECT_DOUBLE_EQ(oblique.offset.x, -1);
    EXPECT_DOUBLE_EQ(oblique.offset.y, 1);
    EXPECT_TRUE(oblique.snapped[0] && oblique.snapped[1]);
    expectMarks(oblique, {{0, 0, 100, 100}});
}

TEST(Guides, AreCutToTheVisibleArea)
{
    const DRect area{0, 0, 100, 80};
    EXPECT_EQ(clip_guide({30, 0, 90}, area), (Segment{30, 0, 30, 80}));
    EXPECT_EQ(clip_guide({0, 20, 180}, area), (Segment{0, 20, 100, 20}));
    EXPECT_EQ(clip_guide({120, 20, -90}, area), Segment{});
    EXPECT_EQ(clip_guide({20, 90, 0}, area), Segment{});

    // The line y = x enters at the corner (0, 0) and leaves through the bottom edge at y = 80,
    // before it can reach x = 100.
    const Segment diagonal = clip_guide({50, 50, 45}, area);
    EXPECT_NEAR(diagonal.x1, 0, 1e-9);
    EXPECT_NEAR(diagonal.y1, 0, 1e-9);
    EXPECT_NEAR(diagonal.x2, 80, 1e-9);
    EXPECT_NEAR(diagonal.y2, 80, 1e-9);

    // A line that passes beside the area.
    EXPECT_EQ(clip_guide({200, 0, 45}, area), Segment{});

    // The segment is cut in place, and the return value tells whether anything is left: x = -10
    // never meets the area, while -50 to 150 becomes 0 to 100.
    Segment parallelOutside{-10, 0, -10, 50};
    EXPECT_FALSE(clip_segment_to_rect(parallelOutside, area));
    Segment through{-50, 40, 150, 40};
    ASSERT_TRUE(clip_segment_to_rect(through, area));
    EXPECT_EQ(through, (Segment{0, 40, 100, 40}));
}

} // namespace
