/*
 * Checks the 16-bit matrix-and-curve kernels, first built by hand from a matrix and tables, then
 * derived from whole profiles. The tests build a shaper, compare its flags with the stages it
 * should have kept, and run codes through Eval. Device values use 0xFFFF for full scale while PCS
 * values use 0x8000 for 1.0, so expected numbers depend on the direction. In the flags expected
 * here, 0x1 appears when the matrix is not the identity and 0x2 when curves are kept.
 */
#include "ProfileTestSupport.h"

#include "cmm/BuiltinProfiles.h"
#include "cmm/ColorNumerics.h"
#include "cmm/MatrixShaper.h"
#include "cmm/WhitePoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Vemra::CMM;
using ProfileTestSupport::Sig;

namespace {

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Builds a straight line from 0 to 65535; n must be at least 2 because n - 1 divides. Ramp(256)
// steps by 257, and Ramp(2) is just {0, 65535}.
std::vector<uint16_t> Ramp(size_t n)
{
    std::vector<uint16_t> t(n);
    for (size_t i = 0; i < n; ++i)
        t[i] = uint16_t(std::lround(double(i) * 65535.0 / double(n - 1)));
    return t;
}

TEST(MatrixShaperTest, DefaultObjectHasNoKernel)
{
    const cMatrixShaper shaper;
    EXPECT_FALSE(shaper.IsUsable());
    EXPECT_EQ(shaper.Flags(), 0u);
}

TEST(MatrixShaperTest, IdentityDirections)
{
    cMatrixShaper toPcs;
    // Even an identity matrix rescales towards the PCS: 0x8000 becomes 32768 * 32768 / 65535 =
    // 16384.25, stored as 0x4000.
    toPcs.Build(kIdentity, nullptr, cMatrixShaper::kDeviceToPcs);
    EXPECT_EQ(toPcs.Flags(), 0x8u);
    const uint16_t in[3] = {0xFFFF, 0x8000, 0};
    uint16_t out[3];
    toPcs.Eval(in, out);
    EXPECT_EQ(out[0], 0x8000);
    EXPECT_EQ(out[1], 0x4000);
    EXPECT_EQ(out[2], 0);

    cMatrixShaper fromPcs;
    fromPcs.Build(kIdentity, nullptr, cMatrixShaper::kPcsToDevice);
    const uint16_t pcs[3] = {0x8000, 0x4000, 0};
    fromPcs.Eval(pcs, out);
    EXPECT_EQ(out[0], 0xFFFF);
    // Scaling 0x4000 back up gives 16384 * 65535 / 32768 = 32767.5, which may land on either
    // neighbouring code, hence the tolerance of 1.
    EXPECT_NEAR(out[1], 0x8000, 1);
    EXPECT_EQ(out[2], 0);

    cMatrixShaper deviceToDevice;
    deviceToDevice.Build(kIdentity, nullptr, nullptr, cMatrixShaper::kDeviceToDevice);
    // With device scale on both sides nothing is rescaled, so the codes at the ends and around the
    // middle must return exactly.
    for (uint16_t v : {0, 1, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF}) {
        const uint16_t d[3] = {v, v, v};
        deviceToDevice.Eval(d, out);
        EXPECT_EQ(out[0], v);
    }
}

TEST(MatrixShaperTest, CurvesNearTheIdentityAreDropped)
{
    sCurve linear[3];
    for (sCurve& c : linear)
        c.table = Ramp(256);
    // Entry 100 of the ramp is 25700; moving it by 3 codes still counts as linear, so the curves
    // are dropped in both directions.
    linear[2].table[100] = uint16_t(linear[2].table[100] + 3);
    const float m[9] = {0.4f, 0.35f, 0.18f, 0.22f, 0.71f, 0.07f, 0.01f, 0.1f, 0.71f};
    cMatrixShaper shaper;
    shaper.Build(m, linear, cMatrixShaper::kDeviceToPcs);
    EXPECT_EQ(shaper.Flags(), 0x9u);
    shaper.Build(m, linear, cMatrixShaper::kPcsToDevice);
    EXPECT_EQ(shaper.Flags(), 0x11u);
    // The entry is now 4 codes off the line. One such entry in one channel is enough to keep the
    // curve stage, which adds 0x2 to the flags.
    linear[2].table[100] = uint16_t(linear[2].table[100] + 1);
    shaper.Build(m, linear, cMatrixShaper::kPcsToDevice);
    EXPECT_EQ(shaper.Flags(), 0x13u);
    EXPECT_EQ(shaper.Matrix()[0], 26214); // 0.4 * 65536 rounded
}

TEST(MatrixShaperTest, LinearRGBProfileGetsMatrixOnlyKernels)
{
    sCIExyY white;
    WhitePointFromTemp(white, 6504);
    const sCIExyY primaries[3] = {{0.64f, 0.33f, 1}, {0.3f, 0.6f, 1}, {0.15f, 0.06f, 1}};
    sCurve linear[3];
    for (sCurve& c : linear)
        c.table = Ramp(2);
    // A two-entry ramp is already a straight line, so only the matrix stage should survive in the
    // input and output kernels.
    const cProfile::ptr_t p = BuildRGBProfile(&white, primaries, linear);
    EXPECT_EQ(BuildRGBInputShaper(*p).Flags(), 0x9u);
    EXPECT_EQ(BuildRGBOutputShaper(*p).Flags(), 0x11u);
    EXPECT_EQ(BuildRGBToRGBShaper(*p, *p).Flags(), 0x18u); // M = identity
}

TEST(MatrixShaperTest, MissingTagsGiveNoKernel)
{
    cProfile::ptr_t p = BuildSRGBProfile();
    // Receives every tag of the sRGB profile except the blue curve, to show that two complete
    // channels are not enough for a kernel.
    cProfile partial;
    for (const auto& [sig, value] : p->Tags())
        if (sig != Sig("bTRC"))
            partial.SetTag(sig, value);
    EXPECT_FALSE(BuildRGBInputShaper(partial).IsUsable());
    EXPECT_FALSE(BuildRGBOutputShaper(partial).IsUsable());
    // One incomplete side is enough to refuse the joined kernel; the same call with the complete
    // profile on both sides succeeds.
    EXPECT_FALSE(BuildRGBToRGBShaper(*p, partial).IsUsable());
    EXPECT_TRUE(BuildRGBToRGBShaper(*p, *p).IsUsable());

    cProfile gray;
    gray.colorSpace = Sig("GRAY");
    EXPECT_FALSE(BuildGrayInputShaper(gray).IsUsable());
    EXPECT_FALSE(BuildRGBOutputShaper(gray).IsUsable());
}

TEST(MatrixShaperTest, SingularColorantsGiveNoOutputKernel)
{
    cProfile::ptr_t p = BuildSRGBProfile();
    // Giving green the red colorant makes two matrix columns equal, so the determinant is zero and
    // no inverse exists. The input direction needs only the forward matrix and stays usable.
    p->SetTag(Sig("gXYZ"), *p->TagAs<sCIEXYZ>(Sig("rXYZ")));
    EXPECT_TRUE(BuildRGBInputShaper(*p).IsUsable());
    EXPECT_FALSE(BuildRGBOutputShaper(*p).IsUsable());
}

TEST(MatrixShaperTest, SRGBRoundTrip)
{
    const cProfile::ptr_t p = BuildSRGBProfile();
    const cMatrixShaper in = BuildRGBInputShaper(*p);
    const cMatrixShaper out = BuildRGBOutputShaper(*p);
    EXPECT_EQ(in.Flags(), 0xBu);
    EXPECT_EQ(out.Flags(), 0x13u);
    const uint16_t white[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    uint16_t pcs[3];
    // Device white must reach the D50 white of the PCS: 0.9642 * 32768 rounds to 31595 and 0.8249
    // * 32768 to 27030.
    in.Eval(white, pcs);
    EXPECT_NEAR(pcs[0], std::lround(0.9642 * 32768), 8);
    EXPECT_NEAR(pcs[1], 32768, 8);
    EXPECT_NEAR(pcs[2], std::lround(0.8249 * 32768), 8);
    for (uint16_t v : {0x2000, 0x5555, 0x8000, 0xC000, 0xFFFF}) {
        // Mixes rising and falling channels: v = 0x2000 gives 0x2000, 0xDFFF, 0x5000, while v =
        // 0x8000 gives an almost neutral colour.
        const uint16_t rgb[3] = {v, uint16_t(0xFFFF - v), uint16_t(v / 2 + 0x4000)};
        uint16_t back[3];
        in.Eval(rgb, pcs);
        out.Eval(pcs, back);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(back[c], rgb[c], 200) << v;
    }
}

TEST(MatrixShaperTest, GrayRoundTripAndNeutralOutput)
{
    sCIExyY d50;
    XYZ2xyY(d50, D50);
    sCurve curve;
    const float gamma[10] = {2.2f};
    BuildParametricCurve(curve, 1024, 1, gamma);
    const cProfile::ptr_t p = BuildGrayProfile(&d50, &curve);
    // The RGB builders get a gray profile here and must still return working kernels in both
    // directions.
    const cMatrixShaper in = BuildRGBInputShaper(*p);
    const cMatrixShaper out = BuildRGBOutputShaper(*p);
    ASSERT_TRUE(in.IsUsable() && out.IsUsable());
    for (uint16_t g : {0x1000, 0x4000, 0x8000, 0xFFFF}) {
        const uint16_t gray[3] = {g, g, g};
        uint16_t pcs[3];
        in.Eval(gray, pcs);
        // X over Y must stay at the D50 ratio at every level. At g = 0x1000, Y is only about 73
        // codes, so half a code of rounding in X already shifts the ratio by about 0.007.
        EXPECT_NEAR(double(pcs[0]) / pcs[1], 0.9642, 0.01);
        uint16_t back[3];
        out.Eval(pcs, back);
        EXPECT_NEAR(back[0], g, 64);
        EXPECT_EQ(back[0], back[1]);
    }
}

TEST(MatrixShaperTest, CurvesOfDifferentLengthsShareOneDomain)
{
    sCurve curves[3];
    const float g[10] = {2.0f};
    // The same square curve is tabulated with 300, 4096 and 17 entries, so equal inputs must give
    // nearly equal outputs, around 8192 for 0x8000. The 17-entry channel gets the wider tolerance.
    BuildParametricCurve(curves[0], 300, 1, g);
    BuildParametricCurve(curves[1], 4096, 1, g);
    BuildParametricCurve(curves[2], 17, 1, g);
    cMatrixShaper shaper;
    shaper.Build(kIdentity, curves, cMatrixShaper::kDeviceToPcs);
    EXPECT_EQ(shaper.Flags(), 0xAu);
    const uint16_t in[3] = {0x8000, 0x8000, 0x8000};
    uint16_t out[3];
    shaper.Eval(in, out);
    EXPECT_NEAR(out[0], out[1], 40);
    EXPECT_NEAR(out[2], out[1], 200);
}

TEST(MatrixShaperTest, CopiesAreDeepAndSwapExchanges)
{
    cMatrixShaper a = BuildRGBInputShaper(*BuildSRGBProfile());
    cMatrixShaper b;
    {
        // The intermediate copy is destroyed before b is evaluated, so b must own its tables
        // rather than point into those of the copy.
        const cMatrixShaper copy = a;
        b = copy;
    }
    const uint16_t in[3] = {0x1234, 0x5678, 0x9ABC};
    uint16_t x[3], y[3];
    a.Eval(in, x);
    b.Eval(in, y);
    EXPECT_EQ(std::vector<uint16_t>(x, x + 3), std::vector<uint16_t>(y, y + 3));
    cMatrixShaper empty;
    // Swapping with an empty shaper must move the kernel over and leave a without one.
    empty.Swap(a);
    EXPECT_FALSE(a.IsUsable());
    EXPECT_TRUE(empty.IsUsable());
}

} // namespace

namespace {

// Builds an RGB profile whose three channels share one parametric curve of 4096 entries; params
// must hold as many values as the curve type reads.
cProfile::ptr_t RGBWith(const sCIExyY& white, const sCIExyY (&primaries)[3], int type, const float* params)
{
    sCurve curves[3];
    for (sCurve& c : curves)
        BuildParametricCurve(c, 4096, type, params);
    return BuildRGBProfile(&white, primaries, curves);
}

// sRGB, Rec. 709 primaries with gamma 2.2 and linear light, and wide-gamut primaries at D50.
std::vector<cProfile::ptr_t> BuiltRGBProfiles()
{
    const sCIExyY d65{0.3127f, 0.3290f, 1.0f};
    const sCIExyY d50{0.3457f, 0.3585f, 1.0f};
    const sCIExyY rec709[3] = {{0.64f, 0.33f, 1.0f}, {0.30f, 0.60f, 1.0f}, {0.15f, 0.06f, 1.0f}};
    const sCIExyY wide[3] = {{0.7347f, 0.2653f, 1.0f}, {0.1152f, 0.8264f, 1.0f}, {0.1566f, 0.0177f, 1.0f}};
    const float gamma22[1] = {2.2f};
    const float linear[1] = {1.0f};
    // The order fixes the indexes printed by a failing white check: 0 is sRGB, 1 gamma 2.2, 2
    // linear light and 3 wide gamut.
    return {BuildSRGBProfile(), RGBWith(d65, rec709, 1, gamma22), RGBWith(d65, rec709, 1, linear),
            RGBWith(d50, wide, 1, gamma22)};
}

} // namespace

TEST(MatrixShaperTest, WhiteStaysWhiteBetweenRGBProfiles)
{
    // Every curve output and every matrix row keeps full scale: no code is lost at white, into
    // PCS XYZ or between two profiles joined into one step.
    const std::vector<cProfile::ptr_t> profiles = BuiltRGBProfiles();
    const uint16_t white[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    for (size_t i = 0; i < profiles.size(); ++i) {
        uint16_t xyz[3] = {};
        BuildRGBInputShaper(*profiles[i]).Eval(white, xyz);
        // D50 in XYZ16: 0.9642, 1.0, 0.8249 times 0x8000.
        EXPECT_NEAR(xyz[0], 31595, 1) << i;
        EXPECT_EQ(xyz[1], 32768) << i;
        EXPECT_NEAR(xyz[2], 27030, 1) << i;
        // Covers all ordered pairs, including each profile with itself and pairs whose whites
        // differ, where white must still map to white exactly.
        for (size_t j = 0; j < profiles.size(); ++j) {
            uint16_t out[3] = {};
            BuildRGBToRGBShaper(*profiles[i], *profiles[j]).Eval(white, out);
            EXPECT_EQ(std::vector<uint16_t>(out, out + 3), std::vector<uint16_t>(white, white + 3)) << i << "->" << j;
        }
    }
}

TEST(MatrixShaperTest, MatrixRowsKeepTheirSum)
{
    // Thirds round to 21845 each, 0xFFFF together; the row still sums to 0x10000.
    const float third = 1.0f / 3.0f;
    // Only the first row needs correcting: one of its entries has to become 21846. The others
    // round to the right sum by themselves, such as 13107 + 19661 + 32768 = 65536.
    const float m[9] = {third, third, third, 0.5f, 0.25f, 0.25f, 0.2f, 0.3f, 0.5f};
    cMatrixShaper shaper;
    shaper.Build(m, nullptr, nullptr, cMatrixShaper::kDeviceToDevice);
    const int32_t* fixed = shaper.Matrix();
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(fixed[3 * row] + fixed[3 * row + 1] + fixed[3 * row + 2], 0x10000) << row;
        // Correcting the sum may move an entry by less than one unit from its exact value: 21846
        // against 21845.33 is 0.67 away.
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(double(fixed[3 * row + c]) - double(m[3 * row + c]) * 65536.0), 1.0) << row << c;
    }
    const uint16_t white[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    uint16_t out[3] = {};
    shaper.Eval(white, out);
    // Had the first row summed to 0xFFFF, white would come out as 65535 * 65535 / 65536, about
    // 65534, one code short.
    EXPECT_EQ(out[0], 0xFFFF);
}
