// Tick steps of the rulers, where their ticks fall, and the measuring and pixel grids.

#include "dataview/MeasureUnits.h"
#include "dataview/RulerScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace Vemra::DataView;

TEST(RulerScale, ChoosesAboutSeventyPixelsBetweenLabels)
{
    struct Case {
        int unit;
        double unitPixels, uiScale;
        int step, divisions, subdivisions;
    };
    const Case cases[] = {
        {UnitPixels, 1, 1, 50, 5, 2},     // zoom 1
        {UnitPixels, 4, 1, 10, 2, 5},     // zoom 4: 17 units in 70 pixels
        {UnitPixels, 0.01, 1, 5000, 5, 2}, // zoom 0.01: decades
        {UnitPixels, 64, 1, 1, 1, 1},      // one pixel keeps the row's divisions
        {UnitPixels, 2, 2, 50, 5, 2},      // UI scale 2 counts logical pixels
        {UnitInches, 72, 1, 1, 4, 4},      // 72 dpi at zoom 1: no row, one inch in quarters
        {UnitMm, 72 / 25.4 * 8, 1, 2, 2, 1},
        {UnitCm, 72 / 2.54, 1, 2, 2, 1},
        {UnitCm, 72 / 2.54 * 4, 1, 1, 2, 5},
        {UnitPoints, 1, 1, 36, 3, 4},
        {UnitPoints, 30, 1, 1, 1, 1},
        {UnitPicas, 12, 1, 3, 3, 4},
        {UnitPicas, 100, 1, 1, 4, 3},
        {UnitPercent, 5, 1, 10, 2, 5},
    };
    for (const Case& c : cases) {
        const TickStep step = choose_tick_step(c.unit, c.unitPixels, c.uiScale);
        EXPECT_EQ(step.step, c.step) << c.unit << " " << c.unitPixels;
        EXPECT_EQ(step.divisions, c.divisions) << c.unit << " " << c.unitPixels;
        EXPECT_EQ(step.subdivisions, c.subdivisions) << c.unit << " " << c.unitPixels;
    }
}

TEST(RulerScale, LabelsCountFromTheOriginAndArePositiveOnBothSides)
{
    // Origin at viewport pixel 120, 50-pixel steps: ticks at -29, 21, 71, 121, ... up to 271.
    const auto ticks = ruler_ticks(120, 1, 50, 300);
    ASSERT_EQ(ticks.size(), 7u);
    EXPECT_DOUBLE_EQ(ticks[0].position, -29);
    EXPECT_EQ(ticks[0].label, 150);
    EXPECT_EQ(ticks[1].label, 100);
    EXPECT_DOUBLE_EQ(ticks[3].position, 121);
    EXPECT_EQ(ticks[3].label, 0);
    EXPECT_EQ(ticks[4].label, 50);
    EXPECT_DOUBLE_EQ(ticks.back().position, 271);
    EXPECT_EQ(ticks.back().label, 150);

    // The origin on the image's left edge at 0.
    const auto fromEdge = ruler_ticks(0, 1, 50, 100);
    ASSERT_EQ(fromEdge.size(), 3u);
    EXPECT_DOUBLE_EQ(fromEdge[0].position, -49);
    EXPECT_EQ(fromEdge[0].label, 50);
    EXPECT_DOUBLE_EQ(fromEdge[1].position, 1);
    EXPECT_EQ(fromEdge[1].label, 0);
}

TEST(RulerScale, UnusableScalesDrawNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double pixels : {0.0, -1.0, nan, inf}) {
        EXPECT_FALSE(is_drawable_scale(pixels));
        EXPECT_TRUE(ruler_ticks(10, pixels, 1, 100).empty());
        EXPECT_EQ(choose_grid_spacing(pixels, 4).major, 0);
        EXPECT_TRUE(grid_lines(0, 0, 100, 100, {pixels, 1}).major.empty());
    }
}

TEST(RulerScale, GridSpacingKeepsPartsWiderThanFivePixels)
{
    struct Case {
        double major;
        int subdivisions;
        double spacing;
        int parts;
    };
    const Case cases[] = {
        {100, 4, 100, 4}, // zoom 1
        {15, 4, 15, 2},   // zoom 0.15: two parts of 7.5
        {10, 4, 10, 1},   // zoom 0.1: two parts of 5 are too narrow
        {4, 4, 8, 1},     // zoom 0.04: doubled
        {0.1, 4, 6.4, 1},
        {30, 3, 30, 3},
        {12, 3, 12, 1}, // fewer than four: no halving
        {24, 6, 24, 3},
    };
    for (const Case& c : cases) {
        const GridSpacing spacing = choose_grid_spacing(c.major, c.subdivisions);
        EXPECT_DOUBLE_EQ(spacing.major, c.spacing) << c.major;
        EXPECT_EQ(spacing.parts, c.parts) << c.major;
    }
}

TEST(RulerScale, GridLinesSitOnePixelBeforeTheMultiplesOfTheSpacing)
{
    const GridLines lines = grid_lines(0, 0, 400, 300, {100, 4});
    EXPECT_EQ(lines.major, (std::vector<double>{99, 199, 299}));
    ASSERT_GE(lines.minor.size(), 3u);
    EXPECT_EQ(std::vector<double>(lines.minor.begin(), lines.minor.begin() + 3), (std::vector<double>{24, 49, 74}));
    EXPECT_DOUBLE_EQ(lines.minor.back(), 374);

    // Image from viewport pixel 50, origin 30 image pixels in at zoom 2 (60 pixels).
    const GridLines shifted = grid_lines(60, 50, 450, 450, {100, 1});
    EXPECT_EQ(shifted.major, (std::vector<double>{109, 209, 309, 409}));
    EXPECT_TRUE(shifted.minor.empty());
}

TEST(RulerScale, PixelGridMarksEveryPixelBoundaryInTheViewport)
{
    // Zoom 8, image's left edge at viewport -20: boundaries every 8 pixels.
    const auto toViewport = [](double c) { return c * 8 - 20; };
    const auto positions = pixel_grid_positions(2, 12, 10, 60, toViewport);
    EXPECT_EQ(positions, (std::vector<int>{4, 12, 20, 28, 36, 44, 52}));

    // Past the first strip of 128 pixels the mapping starts again.
    const auto far = pixel_grid_positions(126, 131, 1000, 100, [](double c) { return (c - 126) * 6.5; });
    EXPECT_EQ(far, (std::vector<int>{0, 7, 13, 20, 26}));
}

TEST(RulerScale, PixelGridFadesInFromZoomSix)
{
    EXPECT_DOUBLE_EQ(pixel_grid_opacity(6), 0.125);
    EXPECT_DOUBLE_EQ(pixel_grid_opacity(9), 0.1875);
    EXPECT_DOUBLE_EQ(pixel_grid_opacity(12), 0.25);
    EXPECT_DOUBLE_EQ(pixel_grid_opacity(40), 0.25);
}

} // namespace
