/*
 * Pins down the colour arithmetic with worked values: white points and their names, Lab, XYZ and
 * xyY conversions with their 16-bit encodings, colour distance, 3x3 matrices and white adaptation,
 * then colour space lookups and the CRC. The tests share no state, so they can run in any order.
 * Many of the functions write through an output argument and some also return a success flag,
 * which is why some cases fill the output with marker values first and then look at whether it
 * changed. Integer codes and clamped results are compared exactly, rounded floats with a
 * tolerance.
 */
#include "cmm/ColorNumerics.h"
#include "cmm/ColorSpace.h"
#include "cmm/Crc32.h"
#include "cmm/WhitePoint.h"

#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using Vemra::Testing::LogCapture;
using namespace Vemra::CMM;

TEST(WhitePoint, DaylightAt6504K)
{
    sCIExyY w;
    ASSERT_TRUE(WhitePointFromTemp(w, 6504));
    // 6504 K is on the first branch of the daylight locus: x = -0.01674 + 0.07016 + 0.01524 +
    // 0.24406, about 0.3127, and y = -3x^2 + 2.87x - 0.275, about 0.3291.
    EXPECT_FLOAT_EQ(w.x, 0.31271407f);
    EXPECT_FLOAT_EQ(w.y, 0.32911912f);
    EXPECT_EQ(w.Y, 1.0f);
}

TEST(WhitePoint, TemperatureRange)
{
    // The accepted range is 4000 to 25000 inclusive. 3999 and 25001 are the nearest values outside
    // it, and the loop further down takes both limits themselves.
    for (int t : {3999, 25001, 0, -6500}) {
        LogCapture log;
        // These markers are not a daylight result, so finding them intact after the call proves
        // that a rejected temperature writes nothing, not even Y.
        sCIExyY w{0.5f, 0.25f, 2.0f};
        EXPECT_FALSE(WhitePointFromTemp(w, t));
        EXPECT_EQ(w.x, 0.5f);
        EXPECT_EQ(w.y, 0.25f);
        EXPECT_EQ(w.Y, 2.0f);
        EXPECT_TRUE(log.hasCritical("lib.cmm", "WhitePointFromTemp: invalid temperature\n"));
    }
    for (int t : {4000, 7000, 7001, 25000}) {
        sCIExyY w;
        EXPECT_TRUE(WhitePointFromTemp(w, t)) << t;
    }
    // 7000 K lies on the first branch of the locus, 7001 K on the second.
    sCIExyY w7000, w7001;
    WhitePointFromTemp(w7000, 7000);
    WhitePointFromTemp(w7001, 7001);
    const double t = 7000.0;
    // The polynomial is evaluated in double and narrowed once at the end, so the expected value
    // carries a single float rounding.
    EXPECT_FLOAT_EQ(w7000.x, float(-4.607e9 / (t * t * t) + 2.9678e6 / (t * t) + 99.11 / t + 0.244063));
    const double u = 7001.0;
    EXPECT_FLOAT_EQ(w7001.x, float(-2.0064e9 / (u * u * u) + 1.9018e6 / (u * u) + 247.48 / u + 0.23704));
}

TEST(WhitePoint, Names)
{
    struct Case {
        int kelvin;
        const char* name;
    };
    // The first entry within the radius wins, in table order.
    const Case cases[] = {{6504, "D65 (daylight)"}, {6500, "D65 (daylight)"}, {5000, "D50"},
                          {5500, "D55"},            {7500, "D74"},            {9300, "D91"}};
    for (const Case& c : cases) {
        sCIExyY w;
        ASSERT_TRUE(WhitePointFromTemp(w, c.kelvin));
        EXPECT_EQ(WhitePointName(w), QString::fromLatin1(c.name)) << c.kelvin;
    }
    EXPECT_EQ(WhitePointName({0.4476f, 0.4074f, 1.0f}), "CIE illuminant A");
    EXPECT_EQ(WhitePointName({0.3101f, 0.3162f, 1.0f}), "CIE illuminant C");

    // Off the locus and off the table: named by its correlated colour temperature.
    const sCIExyY offLocus{0.33f, 0.36f, 1.0f};
    const QString name = WhitePointName(offLocus);
    // The expected text is built from TemperatureFromWhitePoint itself, so this checks the
    // rounding to whole kelvins and the suffix, not whether the temperature is right.
    EXPECT_EQ(name, QStringLiteral("%1K").arg(std::lround(TemperatureFromWhitePoint(offLocus))));
    EXPECT_TRUE(name.endsWith('K'));
    // Colder than the last isotemperature line: no temperature, no name.
    EXPECT_EQ(WhitePointName({0.70f, 0.29f, 1.0f}), QString());
    // A zero chromaticity also ends without a name. Qt treats null and empty strings as equal, so
    // these two checks accept either.
    EXPECT_EQ(WhitePointName({0.0f, 0.0f, 0.0f}), QString());
}

TEST(ColorNumerics, LabXYZEdges)
{
    sCIELab lab;
    // The linear part of the CIE formula would give L of about 0.0009 for Y = 1e-6. Requiring
    // exact zeros means that such tiny inputs are snapped to black.
    XYZ2Lab(lab, {1e-6f, 1e-6f, 1e-6f});
    EXPECT_EQ(lab.L, 0.0f);
    EXPECT_EQ(lab.a, 0.0f);
    EXPECT_EQ(lab.b, 0.0f);
    XYZ2Lab(lab, D50);
    EXPECT_NEAR(lab.L, 100.0f, 1e-4);
    EXPECT_NEAR(lab.a, 0.0f, 1e-4);
    EXPECT_NEAR(lab.b, 0.0f, 1e-4);

    // Starting from ones makes the zero below evidence that a negative L is written out as black,
    // not skipped.
    sCIEXYZ xyz{1, 1, 1};
    Lab2XYZ(xyz, {-1.0f, 10.0f, 10.0f});
    EXPECT_EQ(xyz.X, 0.0f);
    Lab2XYZ(xyz, {100.0f, 0.0f, 0.0f});
    EXPECT_NEAR(xyz.X, D50.X, 1e-6);
    EXPECT_NEAR(xyz.Z, D50.Z, 1e-6);
    // The linear branch never goes negative.
    Lab2XYZ(xyz, {1.0f, -120.0f, 120.0f});
    EXPECT_GE(xyz.X, 0.0f);
    EXPECT_GE(xyz.Z, 0.0f);
}

TEST(ColorNumerics, FastCubeRoot)
{
    // The tolerance scales with the root, so it is a relative error of 2e-7, less than two float
    // epsilons. The inputs include 0.008856452, next to the point where the Lab formula switches
    // from linear to cube root.
    for (float t : {1e-7f, 0.001f, 0.008856452f, 0.1f, 0.5f, 0.9642f, 1.0f, 1.5f, 8.0f, 100.0f})
        EXPECT_NEAR(FastCubeRoot(t), std::cbrt(t), std::cbrt(t) * 2e-7) << t;
}

TEST(ColorNumerics, LabV2Encoding)
{
    struct Case {
        sCIELab lab;
        uint16_t code[3];
    };
    // L is scaled by 652.8 and a, b are stored as (v + 128) * 256: 50 gives 32640, 10.5 gives
    // 138.5 * 256 = 0x8A80. Values outside the range saturate, and a NaN lightness must become
    // code 0, because converting NaN to an integer is undefined.
    const Case cases[] = {
        {{100, 0, 0}, {0xFF00, 0x8000, 0x8000}},
        {{-5, -200, 300}, {0, 0, 0xFFFF}},
        {{0, -128, 127.9961f}, {0, 0, 0xFFFF}},
        {{50, 10.5f, -10.5f}, {32640, 0x8A80, 0x7580}},
        {{std::numeric_limits<float>::quiet_NaN(), 0, 0}, {0, 0x8000, 0x8000}},
    };
    for (const Case& c : cases) {
        uint16_t code[3];
        LabToLabV2(code, c.lab);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(code[i], c.code[i]) << c.lab.L << " " << c.lab.a << " " << c.lab.b;
    }
    sCIELab lab;
    const uint16_t white[] = {0xFF00, 0x8000, 0x8000};
    LabFromLabV2(lab, white);
    EXPECT_FLOAT_EQ(lab.L, 100.0f);
    EXPECT_FLOAT_EQ(lab.a, 0.0f);
}

TEST(ColorNumerics, XYZ16Encoding)
{
    uint16_t code[3];
    // 1.0 is stored as 0x8000, so the largest code stands for 65535 / 32768 = 1.99997 and 3.0 has
    // to saturate.
    XYZToXYZ16(code, {1.0f, 0.5f, 3.0f});
    EXPECT_EQ(code[0], 0x8000);
    EXPECT_EQ(code[1], 0x4000);
    EXPECT_EQ(code[2], 0xFFFF);
    // A negative Y blanks the whole triple: X and Z come out as 0 although both are 0.5.
    XYZToXYZ16(code, {0.5f, -0.1f, 0.5f});
    EXPECT_EQ(code[0], 0);
    EXPECT_EQ(code[2], 0);
    XYZToXYZ16(code, {-0.5f, 0.1f, 0.5f});
    EXPECT_EQ(code[0], 0);
    sCIEXYZ xyz;
    const uint16_t one[] = {0x8000, 0xFFFF, 0};
    XYZFromXYZ16(xyz, one);
    EXPECT_EQ(xyz.X, 1.0f);
    EXPECT_NEAR(xyz.Y, 1.99997f, 1e-5);
}

TEST(ColorNumerics, DeltaE)
{
    EXPECT_FLOAT_EQ(DeltaE({50, 0, 0}, {53, 4, 0}), 5.0f);
    // 65536 is the answer for Lab values out of range, not a distance; the plain formula would
    // give 200.5 here. Code that compares against a tolerance therefore sees such a pair as very
    // far apart.
    EXPECT_EQ(DeltaE({50, 200.5f, 0}, {50, 0, 0}), 65536.0f);
    EXPECT_EQ(DeltaE({50, 0, 0}, {50, 0, -201}), 65536.0f);
    EXPECT_EQ(DeltaE({-1, 0, 0}, {50, 0, 0}), 65536.0f);
}

TEST(ColorNumerics, xyYConversions)
{
    sCIEXYZ xyz;
    xyY2XYZ(xyz, {0.3457f, 0.3585f, 1.0f});
    sCIExyY back;
    XYZ2xyY(back, xyz);
    EXPECT_NEAR(back.x, 0.3457f, 1e-6);
    EXPECT_NEAR(back.y, 0.3585f, 1e-6);
    // Degenerate values give zeros instead of dividing by zero.
    xyY2XYZ(xyz, {0.3f, 0.0f, 1.0f});
    EXPECT_EQ(xyz.X, 0.0f);
    XYZ2xyY(back, {0, 0, 0});
    EXPECT_EQ(back.x, 0.0f);
    EXPECT_EQ(back.y, 0.0f);
}

TEST(ColorNumerics, MatrixInverse)
{
    // The determinant is 2 * 11 - 1 * 2 = 20, so the inverse is well conditioned and the product
    // can be held to 1e-6. The two matrices below have determinant 0, and for them only the return
    // value is checked.
    const sMatrix3 m{{{2, 1, 0}, {0.5f, 3, 1}, {0, 1, 4}}};
    sMatrix3 inv;
    ASSERT_TRUE(Matrix3Inverse(m, inv));
    const sMatrix3 p = m * inv;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(p.m[i][j], i == j ? 1.0f : 0.0f, 1e-6);
    const sMatrix3 equalRows{{{1, 2, 3}, {1, 2, 3}, {0, 1, 4}}};
    EXPECT_FALSE(Matrix3Inverse(equalRows, inv));
    const sMatrix3 zero{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
    EXPECT_FALSE(Matrix3Inverse(zero, inv));
}

TEST(ColorNumerics, RGBMatrixOfSRGBPrimaries)
{
    const sCIExyY primaries[3] = {{0.64f, 0.33f, 1}, {0.30f, 0.60f, 1}, {0.15f, 0.06f, 1}};
    sMatrix3 m;
    ASSERT_TRUE(BuildRGB2XYZMatrix(m, {0.3127f, 0.3290f, 1}, primaries));
    // The columns are the XYZ values of the primaries, scaled so that each row adds up to the
    // white: 0.4124 + 0.3576 + 0.1805 = 0.9505 for X and 1 for Y.
    const float expected[3][3] = {{0.4124f, 0.3576f, 0.1805f},
                                  {0.2126f, 0.7152f, 0.0722f},
                                  {0.0193f, 0.1192f, 0.9505f}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m.m[i][j], expected[i][j], 2e-4);
    // Two coinciding primaries make the system for the scale factors singular. In the next case
    // the white has y = 0, which has no finite XYZ.
    const sCIExyY degenerate[3] = {{0.3f, 0.3f, 1}, {0.3f, 0.3f, 1}, {0.15f, 0.06f, 1}};
    EXPECT_FALSE(BuildRGB2XYZMatrix(m, {0.3127f, 0.3290f, 1}, degenerate));
    EXPECT_FALSE(BuildRGB2XYZMatrix(m, {0.3127f, 0.0f, 1}, primaries));
}

TEST(ColorNumerics, Adaptation)
{
    sMatrix3 m;
    ASSERT_TRUE(AdaptationMatrix(m, D50, D50));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m.m[i][j], i == j ? 1.0f : 0.0f, 1e-5);
    // The source white maps onto the destination white.
    const sCIEXYZ d65{0.9505f, 1.0f, 1.089f};
    ASSERT_TRUE(AdaptationMatrix(m, d65, D50));
    const sCIEXYZ w = m * d65;
    EXPECT_NEAR(w.X, D50.X, 1e-5);
    EXPECT_NEAR(w.Z, D50.Z, 1e-5);
    // A black source white has no adaptation; the output of the wrappers stays as it was.
    EXPECT_FALSE(AdaptationMatrix(m, {0, 0, 0}, D50));
    sCIEXYZ out{7, 8, 9};
    AdaptToIlluminant(out, {0, 0, 0}, D50, {0.5f, 0.5f, 0.5f});
    EXPECT_EQ(out.X, 7.0f);
    // The optional fourth argument replaces the default matrix of the adaptation. With two equal
    // rows it cannot be inverted, so the call must report failure.
    const sMatrix3 singular{{{1, 1, 1}, {1, 1, 1}, {0, 0, 1}}};
    EXPECT_FALSE(AdaptationMatrix(m, d65, D50, &singular));

    sMatrix3 shaper;
    AdaptMatrixToD50(shaper, {0.3127f, 0.3290f, 1.0f});
    // The XYZ triple is the same white at Y = 1, rounded to four digits (0.3127 / 0.3290 =
    // 0.95046), which is why the tolerance is wider than above.
    const sCIEXYZ adapted = shaper * sCIEXYZ{0.9505f, 1.0f, 1.0891f};
    EXPECT_NEAR(adapted.X, D50.X, 1e-3);
}

TEST(ColorSpace, NumbersAndChannels)
{
    struct Case {
        const char* sig;
        int number;
        int channels;
    };
    // From six channels on, the number is 15 + (channels - 6), so 9CLR gives 18 and FCLR gives 24.
    // Number 0 covers 2CLR to 5CLR as well as unknown signatures, so it does not identify a space.
    // Unknown signatures count as three channels, and so do MCH2 and MCH4, unlike 2CLR and 4CLR.
    const Case cases[] = {
        {"XYZ ", 3, 3},  {"Lab ", 4, 3},  {"GRAY", 5, 1},  {"RGB ", 6, 3},  {"CMY ", 7, 3},
        {"CMYK", 8, 4},  {"YCbr", 9, 3},  {"Luv ", 10, 3}, {"LuvK", 11, 4}, {"HSV ", 12, 3},
        {"HLS ", 13, 3}, {"Yxy ", 14, 3}, {"2CLR", 0, 2},  {"3CLR", 0, 3},  {"4CLR", 0, 4},
        {"5CLR", 0, 5},  {"MCH5", 0, 5},  {"MCH2", 0, 3},  {"MCH4", 0, 3},  {"6CLR", 15, 6},
        {"MCH6", 15, 6}, {"9CLR", 18, 9}, {"ACLR", 19, 10}, {"MCHA", 19, 10}, {"FCLR", 24, 15},
        {"MCHF", 24, 15}, {"GCLR", 0, 3}, {"abcd", 0, 3},
    };
    for (const Case& c : cases) {
        uint32_t sig = 0;
        // Packs the characters with the first in the top byte. The uint8_t cast keeps a signed
        // char from spreading its sign bit over the bytes already packed.
        for (int i = 0; i < 4; ++i)
            sig = (sig << 8) | uint8_t(c.sig[i]);
        EXPECT_EQ(ColorSpaceNumber(sig), c.number) << c.sig;
        EXPECT_EQ(ChannelsOf(sig), c.channels) << c.sig;
    }
}

TEST(ColorSpace, EndPoints)
{
    const uint16_t* white = nullptr;
    const uint16_t* black = nullptr;
    ASSERT_EQ(EndPointsBySpace(IccSignature("Lab "), &white, &black), 3);
    EXPECT_EQ(white[0], 0xFF00);
    EXPECT_EQ(white[1], 0x8000);
    EXPECT_EQ(black[0], 0);
    // Either output may be null when the caller wants only one end. White in CMYK is the absence
    // of ink, hence 0 for the black channel.
    ASSERT_EQ(EndPointsBySpace(IccSignature("CMYK"), &white, nullptr), 4);
    EXPECT_EQ(white[3], 0);
    EXPECT_EQ(EndPointsBySpace(IccSignature("GRAY"), nullptr, &black), 1);
    EXPECT_EQ(black[0], 0);
    const uint16_t* untouched = nullptr;
    // A space without end points returns 0 and leaves the pointers alone, so the count must be
    // tested before they are read.
    EXPECT_EQ(EndPointsBySpace(IccSignature("XYZ "), &untouched, &untouched), 0);
    EXPECT_EQ(untouched, nullptr);
}

// The augmented register started at 0 and fed 32 zero bits after the message is the plain
// CRC-32/POSIX remainder (catalogue check value 0x765E7680 for "123456789").
TEST(Crc32, MatchesCatalogueCheck)
{
    // The length is passed as 13, nine digits plus four zero bytes, because the array also holds
    // the terminator of the literal. The complement in the check below is the final inversion of
    // the POSIX variant.
    const char message[] = "123456789\0\0\0\0";
    EXPECT_EQ(~Crc32(0, message, 13), 0x765E7680u);
    EXPECT_NE(Crc32(0xFFFFFFFFu, "a", 1), Crc32(0xFFFFFFFFu, "b", 1));
}
