// Unit names, how values read, and conversions between units.

#include "dataview/MeasureUnits.h"

#include <gtest/gtest.h>

namespace {

using namespace Vemra::DataView;

// The second argument only counts for pixels: with 2 decimals 12.5 stays "12.5", while with 0
// decimals 12.6 reads "13". Percent given the same 2 still drops its fraction, so 33.4 reads "33".
TEST(MeasureUnits, FormatsWithTheUnitsDecimalsWithoutTrailingZeros)
{
    struct Case {
        int unit;
        int pixelDecimals;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {UnitInches, 0, 2.5, "2.5"},     {UnitMm, 0, 3.0, "3"},         {UnitInches, 0, 1.389, "1.389"},
        {UnitInches, 0, 1.5, "1.5"},     {UnitCm, 0, 0.25, "0.25"},     {UnitPixels, 0, 12.0, "12"},
        {UnitPixels, 0, 12.6, "13"},     {UnitPixels, 2, 12.5, "12.5"}, {UnitPercent, 2, 33.4, "33"},
        {UnitPoints, 0, -4.0, "-4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_unit_value(measureUnits[c.unit], c.pixelDecimals, c.value), QString::fromLatin1(c.text))
            << c.unit << " " << c.value;
}

TEST(MeasureUnits, ConvertsAlongAnAxisAtAResolution)
{
    struct Case {
        int from, to, sizePx;
        double value, dpi, expected;
    };
    // A resolution of 0 yields 0 between different units, even for pixels to percent where only
    // the size matters, but equal units return the value untouched (7.77 mm). Percent of a size of
    // 0 is 0 as well. Percent to inches goes through pixels: 50 % of 144 is 72 pixels, which is 1
    // inch at 72 dpi.
    const Case cases[] = {
        {UnitPixels, UnitInches, 0, 100, 72, 1.389},   // rounded to three places
        {UnitPixels, UnitPercent, 200, 50, 72, 25},    // not rounded
        {UnitPixels, UnitMm, 0, 72, 72, 25.4},         {UnitInches, UnitPixels, 0, 1.5, 200, 300},
        {UnitPercent, UnitPixels, 400, 25, 72, 100},   {UnitPercent, UnitInches, 144, 50, 72, 1},
        {UnitPoints, UnitPicas, 0, 12, 72, 1},         {UnitMm, UnitMm, 0, 7.77, 0, 7.77},
        {UnitPixels, UnitInches, 0, 100, 0, 0},        {UnitPixels, UnitPercent, 200, 50, 0, 0},
        {UnitPercent, UnitMm, 200, 50, 0, 0},          {UnitPixels, UnitPercent, 0, 50, 72, 0},
        {UnitPixels, UnitCm, 0, -100, 72, -3.53},      // negative values round away from zero
    };
    // The tolerance of 1e-9 makes the rounding part of the check: an unrounded 100 / 72 = 1.38889
    // would miss 1.389.
    for (const Case& c : cases)
        EXPECT_NEAR(convert_units(measureUnits[c.from], measureUnits[c.to], c.sizePx, c.value, c.dpi), c.expected,
                    1e-9)
            << c.from << "->" << c.to << " " << c.value;
}

TEST(MeasureUnits, NamesComeFromTheTableAndPercentReadsAsSign)
{
    EXPECT_EQ(unit_name(UnitInches), QStringLiteral("inches"));
    EXPECT_EQ(unit_name(UnitPercent), QStringLiteral("percent"));
    // An index outside the table, at either end, gives an empty name.
    EXPECT_TRUE(unit_name(UnitCount).isEmpty());
    EXPECT_TRUE(unit_name(-1).isEmpty());
    EXPECT_EQ(unit_short_name(QStringLiteral("pr")), QStringLiteral("%"));
    EXPECT_EQ(unit_short_name(QStringLiteral("in")), QStringLiteral("in"));
}

// Arguments are unit, scale, resolution and extent. Lengths use scale times resolution, so inches
// at scale 2 and 72 dpi give 144 and millimetres at 254 dpi give 254 / 25.4 = 10. Percent ignores
// the scale and takes a hundredth of the extent, 500 / 100 = 5, or 1 when the extent is 0.
TEST(MeasureUnits, PixelsPerUnitFollowScaleResolutionAndExtent)
{
    EXPECT_DOUBLE_EQ(pixels_per_unit(UnitPixels, 4, 72, 0), 4);
    EXPECT_DOUBLE_EQ(pixels_per_unit(UnitInches, 2, 72, 0), 144);
    EXPECT_DOUBLE_EQ(pixels_per_unit(UnitMm, 1, 254, 0), 10);
    EXPECT_DOUBLE_EQ(pixels_per_unit(UnitCm, 1, 254, 0), 100);
    EXPECT_DOUBLE_EQ(pixels_per_unit(UnitPoints, 1, 72, 0), 1);
    EXPECT_DOUBLE_EQ(pixels_per_unit(UnitPicas, 1, 72, 0), 12);
    EXPECT_DOUBLE_EQ(pixels_per_unit(UnitPercent, 3, 72, 500), 5);
    EXPECT_DOUBLE_EQ(pixels_per_unit(UnitPercent, 3, 72, 0), 1);
    EXPECT_DOUBLE_EQ(pixels_per_unit(UnitCount, 3, 72, 500), 1);
    // A resolution of 0 gives 0 pixels per unit, so a caller must not divide by the result
    // unchecked.
    EXPECT_DOUBLE_EQ(pixels_per_unit(UnitInches, 1, 0, 0), 0);
}

} // namespace
