/*
 * Tests tone curves held as 16-bit tables, optionally tagged with the parametric formula that
 * produced them. BuildParametricCurve fills the table, type, parameters and checksum together, and
 * the checksum later tells whether the table still matches its formula. ReverseCurve relies on
 * this: an intact curve is inverted by formula, an edited one by searching its table. Operations
 * that yield a free-form table reset type and checksum to 0, and the remaining tests cover
 * joining, resampling, slope limiting and the special Lab curves.
 */
#include "cmm/Curve.h"
#include "cmm/Interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Vemra::CMM;

namespace {

// Parameters in the order g, a, b, c, d: the curve is (a * x + b)^g from d upwards and c * x below
// it.
const float kSRGB[] = {2.4f, 1.0f / 1.055f, 0.055f / 1.055f, 1.0f / 12.92f, 0.04045f};

sCurve Gamma(int entries, float g)
{
    sCurve c;
    const float p[] = {g};
    return BuildParametricCurve(c, entries, 1, p);
}

sCurve Plain(std::vector<uint16_t> table)
{
    sCurve c;
    c.table = std::move(table);
    return c;
}

} // namespace

TEST(Curve, SRGBParametric)
{
    sCurve c;
    BuildParametricCurve(c, 1024, 4, kSRGB);
    ASSERT_EQ(c.table.size(), 1024u);
    EXPECT_EQ(c.table.front(), 0);
    EXPECT_EQ(c.table.back(), 65535);
    EXPECT_EQ(c.type, 4);
    EXPECT_EQ(c.params[4], 0.04045f);
    // Parameters the type does not use must be zero, since the checksum covers them too.
    EXPECT_EQ(c.params[5], 0.0f);
    EXPECT_EQ(c.checksum, CurveChecksum(c));
    for (int i = 0; i < 1024; ++i) {
        const float x = float(i) / 1023.0f;
        // Only the linear part is compared exactly. It holds entries 0 to 41, as 41 / 1023 =
        // 0.0401 and 42 / 1023 = 0.0411.
        if (x < 0.04045f) {
            EXPECT_EQ(c.table[size_t(i)], std::lround(x / 12.92f * 65535.0f)) << i;
        }
    }
    EXPECT_TRUE(IsMonotonic(c));
}

TEST(Curve, EntryCountIsCapped)
{
    EXPECT_EQ(Gamma(70000, 2.2f).table.size(), size_t(kMaxParametricEntries));
    // A single entry is the edge case of the i / (entries - 1) spacing, where the divisor would be
    // 0.
    EXPECT_EQ(Gamma(1, 2.2f).table.size(), 1u);
}

TEST(CurveDeathTest, UnsupportedTypeEndsTheProgram)
{
    const float p[] = {1.0f};
    sCurve c;
    // The message prints the type less one, so 6 is reported as 5 and 0 as -1.
    EXPECT_DEATH(BuildParametricCurve(c, 16, 6, p), "Unsupported parametric curve type=5");
    EXPECT_DEATH(BuildParametricCurve(c, 16, 0, p), "Unsupported parametric curve type=-1");
}

// Zeros where the formulas divide (a, c, g) are guarded: every entry is a defined code.
TEST(Curve, DegenerateParametersStayDefined)
{
    const float zero[10] = {};
    const float noA[] = {2.2f, 0.0f, 0.5f, 0.1f, 0.5f, 0.0f, 0.0f};
    for (int type : {-5, -4, -3, -2, -1, 1, 2, 3, 4, 5}) {
        for (const float* p : {zero, noA}) {
            sCurve c;
            BuildParametricCurve(c, 64, type, p);
            ASSERT_EQ(c.table.size(), 64u);
        }
    }
    sCurve c;
    BuildParametricCurve(c, 16, -2, zero);
    for (uint16_t v : c.table)
        EXPECT_EQ(v, 0);
    BuildParametricCurve(c, 16, 2, noA); // a = 0: (b)^g = 0.5^2.2 everywhere
    EXPECT_EQ(c.table[7], std::lround(std::pow(0.5f, 2.2f) * 65535.0f));
}

TEST(Curve, ReverseOfIntactParametric)
{
    const sCurve gamma = Gamma(256, 2.2f);
    ASSERT_TRUE(IsIntactParametric(gamma));
    sCurve rev;
    ReverseCurve(gamma, 0, rev);
    // A negative type marks the inverse of the formula with the same number. The parameters stay
    // those of the forward curve, so 2.2 is kept and not turned into 1 / 2.2.
    EXPECT_EQ(rev.type, -1);
    EXPECT_EQ(rev.params[0], 2.2f);
    ASSERT_EQ(rev.table.size(), 256u);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(rev.table[size_t(i)], std::lround(std::pow(i / 255.0f, 1.0f / 2.2f) * 65535.0f));
    EXPECT_FALSE(IsIntactParametric(rev)); // inverse types are not reversed analytically again

    sCurve changed = gamma;
    // One changed entry is enough to break the checksum, which sends the next reversal through the
    // table instead of the formula.
    changed.table[100] += 1;
    EXPECT_FALSE(IsIntactParametric(changed));
    ReverseCurve(changed, 512, rev);
    EXPECT_EQ(rev.type, 0);
    EXPECT_EQ(rev.checksum, 0u);
    ASSERT_EQ(rev.table.size(), 512u);
    for (int i = 0; i < 512; i += 7) {
        const double exact = std::pow(i / 511.0, 1.0 / 2.2) * 65535.0;
        // Near black the source is almost flat: entry 1 is 0.33 before rounding and becomes 0. The
        // inverse is poorly determined there, so the first samples get a wider tolerance.
        EXPECT_NEAR(rev.table[size_t(i)], exact, i < 10 ? 400 : 60) << i;
    }
}

TEST(Curve, ReverseOfEmptyCurveIsEmpty)
{
    sCurve rev;
    ReverseCurve(sCurve(), 0, rev);
    EXPECT_TRUE(rev.table.empty());
    JoinCurves(rev, sCurve(), Gamma(16, 1.0f));
    EXPECT_TRUE(rev.table.empty());
}

TEST(Curve, JoinOfACurveWithItselfIsIdentity)
{
    const sCurve g = Gamma(1024, 1.8f);
    sCurve joined;
    JoinCurves(joined, g, g);
    ASSERT_EQ(joined.table.size(), 256u);
    EXPECT_EQ(joined.type, 0);
    // An identity over 256 entries is i * 257, because 65535 / 255 = 257. The darkest eight are
    // left out, as the flat start of the gamma curve is hard to invert.
    for (int i = 8; i < 256; ++i)
        EXPECT_NEAR(joined.table[size_t(i)], i * 257, 40) << i;
}

TEST(Curve, Resample)
{
    sCurve g = Gamma(256, 2.2f);
    ResampleCurve(g, 256);
    EXPECT_EQ(g.type, 1); // same count: untouched
    ResampleCurve(g, 1024);
    EXPECT_EQ(g.type, 0);
    EXPECT_EQ(g.checksum, 0u);
    // The parameters survive resampling although the type is now 0, so they must not be read
    // without checking the type.
    EXPECT_EQ(g.params[0], 2.2f);
    ASSERT_EQ(g.table.size(), 1024u);
    EXPECT_EQ(g.table.front(), 0);
    EXPECT_EQ(g.table.back(), 65535);
    EXPECT_NEAR(g.table[512], std::pow(512 / 1023.0, 2.2) * 65535, 20);

    sCurve empty;
    // An empty curve counts as the identity, so resampling fills in a ramp: 65535 / 4 = 16383.75
    // rounds to 16384.
    ResampleCurve(empty, 5);
    const std::vector<uint16_t> identity = {0, 16384, 32768, 49151, 65535};
    EXPECT_EQ(empty.table, identity);
}

TEST(Curve, MonotonicAndEndpoints)
{
    EXPECT_TRUE(IsMonotonic(Plain({0, 5, 5, 9})));
    EXPECT_FALSE(IsMonotonic(Plain({0, 5, 4})));
    EXPECT_TRUE(IsMonotonic(Plain({7})));
    EXPECT_TRUE(IsMonotonic(Plain({})));
    EXPECT_TRUE(HasProperEndpoints(Plain({0, 0xFFFF})));
    EXPECT_FALSE(HasProperEndpoints(Plain({1, 0xFFFF})));
    EXPECT_FALSE(HasProperEndpoints(Plain({})));
}

TEST(Curve, SlopeLimiting)
{
    sCurve small = Gamma(49, 2.2f);
    const std::vector<uint16_t> before = small.table;
    SlopeLimiting(small);
    EXPECT_EQ(small.table, before);

    sCurve big = Gamma(4096, 0.45f);
    const std::vector<uint16_t> original = big.table;
    SlopeLimiting(big);
    // The first 81 entries become a straight line from 0 to the untouched entry 81. Here that
    // lowers entry 1 from about 1552 to about 138. The 49-entry curve above is too short to be
    // changed.
    const float slope = original[81] / 81.0f;
    for (int i = 0; i < 81; ++i)
        EXPECT_EQ(big.table[size_t(i)], std::lround(i * slope)) << i;
    EXPECT_NE(big.table[1], original[1]);
    for (size_t i = 81; i < original.size(); ++i)
        ASSERT_EQ(big.table[i], original[i]);
}

TEST(Curve, LabPrelinearization)
{
    sCurve curves[3];
    LabPrelinearizationCurves(curves);
    ASSERT_EQ(curves[0].table.size(), 257u);
    EXPECT_EQ(curves[0].checksum, 0u);
    // The first argument is the last index, 256, not the size of 257. Full lightness 0xFF00 must
    // reach 0xFFFF, and codes above it saturate.
    EXPECT_EQ(EvalCurve16(256, 0xFF00, curves[0].table.data()), 0xFFFF);
    EXPECT_EQ(EvalCurve16(256, 0x8000, curves[0].table.data()), 0x8081);
    EXPECT_EQ(EvalCurve16(256, 0, curves[0].table.data()), 0);
    EXPECT_EQ(EvalCurve16(256, 0xFF80, curves[0].table.data()), 0xFFFF);
    EXPECT_EQ(curves[1].type, 1);
    EXPECT_TRUE(IsIntactParametric(curves[1]));
    EXPECT_EQ(curves[1].table, curves[2].table);
    // With 257 entries the middle one is exact: 128 / 256 * 65535 rounds to 0x8000, the code of
    // neutral a and b.
    for (int i = 0; i < 257; ++i)
        EXPECT_EQ(curves[1].table[size_t(i)], std::lround(i / 256.0 * 65535.0));
}

TEST(Curve, GrayLabToXYZ)
{
    sCurve xyz[3];
    GrayLabToXYZCurves(Gamma(256, 1.0f), xyz);
    for (const sCurve& c : xyz) {
        ASSERT_EQ(c.table.size(), 4096u);
        EXPECT_EQ(c.table.front(), 0);
        EXPECT_NEAR(c.table.back(), 65535, 1);
        EXPECT_TRUE(IsMonotonic(c));
    }
    // L 50 is Y 0.18419.
    EXPECT_NEAR(xyz[1].table[2048], 0.18419 * 65535, 40);
}

TEST(Curve, ChecksumFollowsContents)
{
    sCurve a = Gamma(64, 2.2f);
    const uint32_t sum = CurveChecksum(a);
    a.table[3] ^= 1;
    EXPECT_NE(CurveChecksum(a), sum);
    a.table[3] ^= 1;
    // The last parameter is not used by type 1, yet changing it must still change the checksum.
    a.params[9] = 1.0f;
    EXPECT_NE(CurveChecksum(a), sum);
    a.params[9] = 0.0f;
    a.type = 2;
    EXPECT_NE(CurveChecksum(a), sum);
}
