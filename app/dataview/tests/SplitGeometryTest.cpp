// Where the split puts the viewports and the divider, where drags stop, and how high the
// floating progress widget is placed.

#include "dataview/SplitGeometry.h"

#include <gtest/gtest.h>

namespace {

using namespace Vemra::DataView;
using Vemra::GPU::IRect;

TEST(SplitGeometry, PlacesBothViewportsAroundAThreePixelDivider)
{
    struct Case {
        ISize area;
        int direction;
        double firstShare;
        IRect first, second, divider;
    };
    const Case cases[] = {
        // 1003 pixels at 0.5: 500, the divider, 500.
        {{1003, 600}, 0, 0.5, {0, 0, 500, 600}, {503, 0, 1003, 600}, {500, 0, 503, 600}},
        // Viewport 0's fraction 0.7, not swapped: viewport 1 (first) gets 0.3 of 1000.
        {{1003, 600}, 0, 0.3, {0, 0, 300, 600}, {303, 0, 1003, 600}, {300, 0, 303, 600}},
        // Stacked.
        {{800, 403}, 1, 0.5, {0, 0, 800, 200}, {0, 203, 800, 403}, {0, 200, 800, 203}},
        // Half a pixel rounds away from zero.
        {{6, 100}, 0, 0.5, {0, 0, 2, 100}, {5, 0, 6, 100}, {2, 0, 5, 100}},
    };
    for (const Case& c : cases) {
        const SplitPlacement placed = placeSplit(c.area, c.direction, c.firstShare);
        EXPECT_EQ(placed.first, c.first) << c.area.width << " " << c.firstShare;
        EXPECT_EQ(placed.second, c.second) << c.area.width << " " << c.firstShare;
        EXPECT_EQ(placed.divider, c.divider) << c.area.width << " " << c.firstShare;
    }
    EXPECT_EQ(placeSplit({1003, 600}, 0, 0.5).total, (ISize{1000, 600}));
    EXPECT_EQ(placeSplit({800, 403}, 1, 0.5).total, (ISize{800, 400}));
}

TEST(SplitGeometry, SwappingKeepsTheDividerWhereItIs)
{
    // Not swapped, viewport 0 holds 0.7 and sits second; swapped it holds 0.3 and sits first.
    const SplitPlacement before = placeSplit({1003, 600}, 0, 1 - 0.7);
    const SplitPlacement after = placeSplit({1003, 600}, 0, 0.3);
    EXPECT_EQ(before.divider, after.divider);
    EXPECT_EQ(after.first.width(), 300);
}

TEST(SplitGeometry, DividerDragsStopAtTenAndNinetyPercent)
{
    struct Case {
        double start;
        bool swapped;
        double delta;
        double fraction;
    };
    const Case cases[] = {
        {0.5, false, 100, 0.4},   // viewport 0 on the right loses what the divider gains
        {0.5, true, 100, 0.6},    // swapped, viewport 0 is on the left and grows
        {0.5, false, -5000, 0.9}, {0.5, false, 5000, 0.1},
        {0.5, true, -5000, 0.1},  {0.5, true, 5000, 0.9},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(dividerFractionAfterDrag(c.start, c.swapped, c.delta, 1000), c.fraction, 1e-12)
            << c.delta << (c.swapped ? " swapped" : "");
    EXPECT_DOUBLE_EQ(clampDividerFraction(0.01), 0.1);
    EXPECT_DOUBLE_EQ(clampDividerFraction(0.95), 0.9);
}

TEST(SplitGeometry, TheProgressWidgetIsAtLeast24PixelsHigh)
{
    for (auto [hint, height] : {std::pair{20, 24}, std::pair{24, 24}, std::pair{25, 25}, std::pair{30, 30}})
        EXPECT_EQ(progressWidgetHeight(hint), height) << hint;
}

} // namespace
