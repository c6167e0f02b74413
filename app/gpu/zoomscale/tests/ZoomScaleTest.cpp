/*
 * Pins the zoom ladder and both directions of the slider mapping with fixed input and output
 * pairs, then joins the two directions in round trips. Many results are compared exactly, down to
 * the last digits of the accumulated sums, so even a mathematically equal rewrite of the
 * arithmetic can fail here.
 */
#include "zoomscale/ZoomScale.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Vemra::DataView;

namespace {

struct Case {
    double in;
    double out;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(ZoomScale, RangeIsOnePercentTo6400Percent)
{
    EXPECT_EQ(min_zoom(), 0.01);
    EXPECT_EQ(max_zoom(), 64.0);
}

TEST(ZoomScale, StepsWalkTheLadderWithAThousandthTolerance)
{
    // The tolerance skips a step that is almost reached: 0.9995 + 0.001 lies above 1, so the
    // answer is 1.25.
    for (const Case c : {Case{1, 1.25}, {0.9995, 1.25}, {0.66, 1}, {2.5, 3}, {64, 64}, {63.9995, 64},
                         {0.01, 0.05}, {0, 0.01}, {100, 64}})
        EXPECT_EQ(next_zoom_step(c.in), c.out) << c.in;
    for (const Case c : {Case{1, 0.66}, {0.66, 0.5}, {64, 32}, {0.01, 0.01}, {0.0105, 0.01}, {1.0005, 0.66},
                         {1000, 64}})
        EXPECT_EQ(prev_zoom_step(c.in), c.out) << c.in;
}

TEST(ZoomScale, ZoomToSliderGivesTheAccumulatedBoundaries)
{
    // 0.03 lies midway between 0.01 and 0.05, so it gives half of the first interval's 1/18.
    for (const Case c : {Case{0.01, 0}, {0.005, 0}, {-1, 0}, {0.5, 0.38888888888888884}, {1, 0.5},
                         {1.25, 0.5357142857142857}, {32, 0.9642857142857141}, {64, 1}, {65, 1}, {kInf, 1},
                         {0.05, 0.05555555555555547}, {0.03, 0.027777777777777686}})
        EXPECT_DOUBLE_EQ(zoom_to_slider(c.in), c.out) << c.in;
    // Exact where the boundaries are compared by callers.
    EXPECT_EQ(zoom_to_slider(0.5), 0.38888888888888884);
    EXPECT_EQ(zoom_to_slider(32), 0.9642857142857141);
}

TEST(ZoomScale, SliderToZoomIsLinearBetweenSteps)
{
    for (const Case c : {Case{0, 0.01}, {-0.5, 0.01}, {0.25, 0.2250000000000001}, {0.5, 1},
                         {0.75, 5.0000000000000036}, {0.9999, 63.910400000000195}, {1, 64}, {2, 64},
                         {0.9999999999999999, 64}})
        EXPECT_EQ(slider_to_zoom(c.in), c.out) << c.in;
}

TEST(ZoomScale, ZoomBoxStepsOfOneHundredthOfTheSlider)
{
    // Going up, 0.01 is 0.28 of a 1/28 interval, and 0.28 of the way from 1 to 1.25 is 1.07. Going
    // down, it is 0.18 of a 1/18 interval 0.34 wide, hence 0.9388.
    EXPECT_EQ(slider_to_zoom(zoom_to_slider(1) + 0.01), 1.07);
    EXPECT_EQ(slider_to_zoom(zoom_to_slider(1) - 0.01), 0.9388000000000001);
}

TEST(ZoomScale, EveryStepComesBackFromItsSliderPosition)
{
    // Stops before 64, where next_zoom_step() returns 64 again and the loop would not end.
    for (double z = min_zoom(); z < max_zoom(); z = next_zoom_step(z)) {
        const double back = slider_to_zoom(zoom_to_slider(z));
        EXPECT_NEAR(back, z, z * 1e-14) << z;
    }
    EXPECT_EQ(slider_to_zoom(zoom_to_slider(3)), 2.9999999999999996);
}
