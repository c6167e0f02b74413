// Sizes in units and pixels, and the output's limits, at their edges.

#include "hostlink/SizeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Checks unitToPixels and pixelsToUnit against worked values and against each other, then pins the
// two output limits. Physical sizes go through 25.4 millimetres per inch: 10 mm at 254 pixels per
// inch is 10 * 254 / 25.4 = 100 pixels. A unit without a physical size, or a physical unit at a
// zero or negative resolution, gives 0, while a value already in pixels passes through at any
// resolution.
struct UnitCase {
    double value;
    int32_t unit;
    int32_t resolution;
    double pixels;
};

TEST(SizeUnits, ValuesInEachUnitBecomePixels)
{
    const UnitCase cases[] = {
        {10, unitMillimetres, 254, 100},
        {25.4, unitMillimetres, 300, 300},
        {2.54, unitCentimetres, 300, 300},
        {1, unitCentimetres, 254, 100},
        {3, unitInches, 72, 216},
        {0.0254, unitMetres, 300, 300},
        {1501, unitPixels, 0, 1501},
        {1501, unitPixels, 300, 1501},
        {-4, unitPixels, 300, -4},
        {200, unitPercent, 300, 0},
        {200, unitNone, 300, 0},
        {200, 7, 300, 0},
        {200, -1, 300, 0},
        {10, unitMillimetres, 0, 0},
        {10, unitInches, -72, 0},
        // The largest script resolution and beyond: no 32-bit product, so no overflow.
        {1, unitMetres, 2147483, 2147483 * 1000 / 25.4},
        {1, unitMetres, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max() * 1000.0 / 25.4},
        {1, unitCentimetres, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max() * 10.0 / 25.4},
    };
    // A failed row doesn't stop the loop, so the streamed text is what tells the rows apart.
    for (const UnitCase& c : cases)
        EXPECT_DOUBLE_EQ(unitToPixels(c.value, c.unit, c.resolution), c.pixels)
            << c.value << " in unit " << c.unit << " at " << c.resolution;
}

TEST(SizeUnits, PixelsGoBackToTheSameValueInEveryPhysicalUnit)
{
    // Percent and none are left out: they become 0 pixels, from which no value can come back.
    for (int32_t unit : {unitPixels, unitMillimetres, unitCentimetres, unitInches, unitMetres})
        for (int32_t resolution : {1, 72, 254, 300, 3600, 2147483})
            for (double value : {0.001, 1.0, 100.0, 12345.678}) {
                const double pixels = unitToPixels(value, unit, resolution);
                // EXPECT_DOUBLE_EQ tolerates a few units in the last place, enough for the
                // rounding of one conversion each way.
                EXPECT_DOUBLE_EQ(pixelsToUnit(pixels, unit, resolution), value)
                    << "unit " << unit << " at " << resolution;
            }
}

TEST(SizeUnits, PixelsInUnitsWithoutAPhysicalSizeAreZero)
{
    EXPECT_EQ(pixelsToUnit(1000, unitPercent, 300), 0);
    EXPECT_EQ(pixelsToUnit(1000, unitNone, 300), 0);
    EXPECT_EQ(pixelsToUnit(1000, 8, 300), 0);
    EXPECT_EQ(pixelsToUnit(1000, unitMillimetres, 0), 0);
    // Unlike the millimetres above, pixels need no resolution.
    EXPECT_EQ(pixelsToUnit(1000, unitPixels, 0), 1000);
    EXPECT_DOUBLE_EQ(pixelsToUnit(300, unitInches, 300), 1);
}

TEST(SizeUnits, TheOutputLimits)
{
    EXPECT_EQ(maxOutputSide(), 300000);
    EXPECT_EQ(maxScalePercent(), 800);
}

} // namespace
