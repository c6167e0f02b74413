// Sizes in units and pixels, and the output's limits, at their edges.

#include "engine/SizeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Checks the conversions between units and pixels, the two output limits and the refusal texts
// against tables of worked values. A value, its unit number and a resolution in pixels per inch go
// in, and pixels come out as a double, so fractions survive. The unit numbers are plain integers,
// which lets the tables also pass numbers that name no unit.
struct UnitCase {
    double value;
    int32_t unit;
    int32_t resolution;
    double pixels;
};

TEST(SizeUnits, ValuesInEachUnitBecomePixels)
{
    // Physical units go through inches: 10 mm at 254 is 10 / 25.4 * 254 = 100. Pixels pass through
    // at any resolution, even 0, while percent, no unit, unknown numbers and physical units at a
    // resolution of 0 or less give 0. In the expected values 2147483 * 1000 still fits an int; the
    // rows after it multiply by 1000.0 and 10.0 because an int product would overflow.
    const UnitCase cases[] = {
        {10, sizeUnitMillimetres, 254, 100},
        {25.4, sizeUnitMillimetres, 300, 300},
        {2.54, sizeUnitCentimetres, 300, 300},
        {1, sizeUnitCentimetres, 254, 100},
        {3, sizeUnitInches, 72, 216},
        {0.0254, sizeUnitMetres, 300, 300},
        {1501, sizeUnitPixels, 0, 1501},
        {1501, sizeUnitPixels, 300, 1501},
        {-4, sizeUnitPixels, 300, -4},
        {200, sizeUnitPercent, 300, 0},
        {200, sizeUnitNone, 300, 0},
        {200, 7, 300, 0},
        {200, -1, 300, 0},
        {10, sizeUnitMillimetres, 0, 0},
        {10, sizeUnitInches, -72, 0},
        // The largest script resolution and beyond: no 32-bit product, so no overflow.
        {1, sizeUnitMetres, 2147483, 2147483 * 1000 / 25.4},
        {1, sizeUnitMetres, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max() * 1000.0 / 25.4},
        {1, sizeUnitCentimetres, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max() * 10.0 / 25.4},
    };
    for (const UnitCase& c : cases)
        EXPECT_DOUBLE_EQ(unitToPixels(c.value, c.unit, c.resolution), c.pixels)
            << c.value << " in unit " << c.unit << " at " << c.resolution;
}

TEST(SizeUnits, PixelsGoBackToTheSameValueInEveryPhysicalUnit)
{
    for (int32_t unit : {sizeUnitPixels, sizeUnitMillimetres, sizeUnitCentimetres, sizeUnitInches, sizeUnitMetres})
        for (int32_t resolution : {1, 72, 254, 300, 3600, 2147483})
            for (double value : {0.001, 1.0, 100.0, 12345.678}) {
                const double pixels = unitToPixels(value, unit, resolution);
                // The way there and back may round, so the comparison allows the few last-place
                // steps of EXPECT_DOUBLE_EQ.
                EXPECT_DOUBLE_EQ(pixelsToUnit(pixels, unit, resolution), value)
                    << "unit " << unit << " at " << resolution;
            }
}

TEST(SizeUnits, PixelsInUnitsWithoutAPhysicalSizeAreZero)
{
    EXPECT_EQ(pixelsToUnit(1000, sizeUnitPercent, 300), 0);
    EXPECT_EQ(pixelsToUnit(1000, sizeUnitNone, 300), 0);
    EXPECT_EQ(pixelsToUnit(1000, 8, 300), 0);
    EXPECT_EQ(pixelsToUnit(1000, sizeUnitMillimetres, 0), 0);
    // Pixels need no resolution, so 0 is no reason to return 0 here, unlike for millimetres above.
    EXPECT_EQ(pixelsToUnit(1000, sizeUnitPixels, 0), 1000);
    EXPECT_DOUBLE_EQ(pixelsToUnit(300, sizeUnitInches, 300), 1);
}

TEST(SizeUnits, TheOutputLimits)
{
    // The refusal texts below spell out 300000, so a new limit means new strings there too.
    EXPECT_EQ(maxOutputSide(), 300000);
    EXPECT_EQ(maxScalePercent(), 800);
}

TEST(SizeUnits, RefusedSizesSayWhatWasAskedAndWhy)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The width and height are the pixel sizes the asked value led to; an empty refusal means the
    // size is accepted.
    struct Case {
        double value;
        int32_t unit, width, height;
        const char* refusal;
    };
    // The first row has one side at each limit, 1 and 300000, and passes. One side below 1 is
    // enough for the "outside the allowed range" text, as 1 x 0 shows; the pixel sizes are quoted
    // for 300001 x 200000, where both are positive. NaN has its own text, although its sizes are 0
    // x 0 like those of 1e9 percent.
    const Case cases[] = {
        {200, sizeUnitPercent, 1, 300000, ""},
        {1e9, sizeUnitPercent, 0, 0,
         "Cannot resize: the new width 1e+09 percent is outside the allowed range; each side must be 1 to 300000 "
         "pixels"},
        {1e-300, sizeUnitPercent, 0, 0,
         "Cannot resize: the new width 1e-300 percent is outside the allowed range; each side must be 1 to 300000 "
         "pixels"},
        {0.1, sizeUnitPercent, 1, 0,
         "Cannot resize: the new width 0.1 percent is outside the allowed range; each side must be 1 to 300000 "
         "pixels"},
        {300001, sizeUnitPixels, 300001, 200000,
         "Cannot resize: the new width 300001 pixels gives 300001 x 200000 pixels; each side must be 1 to 300000 "
         "pixels"},
        {-5, sizeUnitInches, -1500, -1000,
         "Cannot resize: the new width -5 inches is outside the allowed range; each side must be 1 to 300000 pixels"},
        {nan, sizeUnitPercent, 0, 0, "Cannot resize: the new width nan percent is not a number"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outputSizeRefusal(c.value, c.unit, c.width, c.height), c.refusal) << c.value;
}

} // namespace
