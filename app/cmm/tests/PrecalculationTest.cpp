/*
 * Checks that baking a colour transform into a lookup table leaves its results almost unchanged,
 * and that grid size, table routine, input curves and the white entry follow from the colour
 * spaces, flags and intents. The transforms come either from synthetic profiles or from small
 * analytic routines with known formulas. The comparison tests keep a stage-by-stage twin, run the
 * same pixels through both forms and bound the largest difference. Later tests call the
 * prelinearisation and soft proof computations directly and inspect the resulting tables. Profiles
 * are shared through one lazily built set, and random pixels come from fixed seeds, so a run can
 * be repeated exactly.
 */
#include "cmm/BuiltinProfiles.h"
#include "cmm/Precalculation.h"
#include "cmm/Prelinearisation.h"
#include "cmm/Processing.h"
#include "cmm/Profile.h"
#include "cmm/Saturate.h"

#include "IccFixtures.h"
#include "testsupport/LogCapture.h"
#include "ProfileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using Vemra::Testing::LogCapture;
using namespace Vemra::CMM;
using ProfileTestSupport::Load;
using ProfileTestSupport::Sig;

namespace {

// One exponent serves all three channels, and a gamma of 1 gives a linear profile.
cProfile::ptr_t RGBWithGamma(float gamma)
{
    // D65 white with the sRGB primaries. Both are fixed, so profiles built here differ from one
    // another only in their curves.
    const sCIExyY white{0.3127f, 0.3290f, 1.0f};
    const sCIExyY primaries[3] = {{0.64f, 0.33f, 1.0f}, {0.30f, 0.60f, 1.0f}, {0.15f, 0.06f, 1.0f}};
    sCurve curves[3];
    const float g[1] = {gamma};
    for (sCurve& c : curves)
        BuildParametricCurve(c, 4096, 1, g);
    return BuildRGBProfile(&white, primaries, curves);
}

// Wide-gamut primaries with the sRGB curve.
cProfile::ptr_t WideRGB()
{
    // D50 white, where the gamma profiles above use D65, so a conversion between the two kinds has
    // to deal with a change of white as well as of primaries.
    const sCIExyY white{0.3457f, 0.3585f, 1.0f};
    const sCIExyY primaries[3] = {{0.7347f, 0.2653f, 1.0f}, {0.1152f, 0.8264f, 1.0f}, {0.1566f, 0.0177f, 1.0f}};
    // The order is exponent, scale, offset, slope of the straight part and break point. Up to
    // 0.04045 the curve is x / 12.92, above it ((x + 0.055) / 1.055) to the power 2.4; both give
    // about 0.00313 at the break, so the pieces meet without a step.
    const float p[5] = {2.4f, float(1 / 1.055), float(0.055 / 1.055), float(1 / 12.92), 0.04045f};
    sCurve curves[3];
    for (sCurve& c : curves)
        BuildParametricCurve(c, 4096, 4, p);
    return BuildRGBProfile(&white, primaries, curves);
}

cProfile::ptr_t LinearGray()
{
    const float g[1] = {1.0f};
    sCurve curve;
    BuildParametricCurve(curve, 4096, 1, g);
    return BuildGrayProfile(nullptr, &curve);
}

// Owns the profiles, while the case tables below hold raw pointers taken with get(). The set
// therefore has to outlive every test that uses it.
struct sProfiles {
    cProfile::ptr_t srgb = BuildSRGBProfile();
    cProfile::ptr_t wide = WideRGB();
    cProfile::ptr_t gamma22 = RGBWithGamma(2.2f);
    cProfile::ptr_t linear = RGBWithGamma(1.0f);
    cProfile::ptr_t lab = BuildLabIdentityProfile(nullptr);
    cProfile::ptr_t cmyk = BuildCMYKProfile();
    cProfile::ptr_t gray = LinearGray();
};

const sProfiles& Profiles()
{
    // Built on the first call and kept until the program ends, which keeps those raw pointers
    // valid and builds the profiles just once.
    static const sProfiles profiles;
    return profiles;
}

// Puts the colour space number from bit 16 up, the channel count from bit 3 and the sample size of
// 2 bytes in the lowest bits. Three channels give 3 * 8 + 2 = 26 there. The bits for extra
// channels and sample order stay 0.
uint32_t Format16(const cProfile& p)
{
    const int channels = ChannelsOf(p.colorSpace);
    return uint32_t(ColorSpaceNumber(p.colorSpace)) << 16 | uint32_t(channels) << 3 | 2u;
}

// The lowest bits hold 2, so subtracting 1 leaves a sample size of 1 byte and borrows nothing from
// the channel count: 26 becomes 25.
uint32_t Format8(const cProfile& p) { return Format16(p) - 1; }

// Largest difference between the precalculated transform and its stage-by-stage twin on
// random pixels, through processors of the given formats.
int MaxDifference(const cProfile& in, const cProfile& out, int intent, int32_t flags, bool tableRows, std::mt19937& rng)
{
    // The flag selects the sample size on both sides at once; mixed sizes are not compared.
    const uint32_t inFormat = tableRows ? Format8(in) : Format16(in);
    const uint32_t outFormat = tableRows ? Format8(out) : Format16(out);
    cXForm precalculated, staged;
    CreateTransform(precalculated, &in, inFormat, &out, outFormat, intent, {flags, nullptr, 3});
    // Differs from the transform above in kNoPrecalculation alone, so a difference in the output
    // comes from the table and not from another setting.
    CreateTransform(staged, &in, inFormat, &out, outFormat, intent, {flags | kNoPrecalculation, nullptr, 3});
    EXPECT_TRUE(precalculated.IsValid() && staged.IsValid());
    // EXPECT_TRUE does not leave the function, hence the explicit return. Two 16-bit samples
    // differ by at most 65535, so 65536 exceeds whatever tolerance a caller may set.
    if (!precalculated.IsValid() || !staged.IsValid())
        return 65536;
    const cInternalProcessing a(precalculated), b(staged);
    const int inChannels = ChannelsOf(in.colorSpace);
    const int outChannels = ChannelsOf(out.colorSpace);
    constexpr int count = 20000;
    int worst = 0;
    if (tableRows) {
        std::vector<uint8_t> pixels(size_t(count * inChannels));
        // The generator belongs to the caller and keeps its state between calls. Each case gets
        // new pixels, and inserting a case changes the pixels of those after it.
        for (uint8_t& v : pixels)
            v = uint8_t(rng());
        std::vector<uint8_t> x(size_t(count * outChannels)), y(x.size());
        a.process(pixels.data(), x.data(), count);
        b.process(pixels.data(), y.data(), count);
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max(worst, std::abs(int(x[i]) - int(y[i])));
    } else {
        std::vector<uint16_t> pixels(size_t(count * inChannels));
        for (uint16_t& v : pixels)
            v = uint16_t(rng());
        std::vector<uint16_t> x(size_t(count * outChannels)), y(x.size());
        a.process(pixels.data(), x.data(), count);
        b.process(pixels.data(), y.data(), count);
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max(worst, std::abs(int(x[i]) - int(y[i])));
    }
    return worst;
}

// Clamps before adding the half, so the largest sum is 65535.5, which truncates to 65535 instead
// of running past 16 bits. Negative values become 0, and 1.5 becomes 2.
uint16_t Clip(double v) { return uint16_t(std::clamp(v, 0.0, 65535.0) + 0.5); }
double Unit(uint16_t v) { return v / 65535.0; }

// Smooth routines whose precalculated form must stay within rounding of the original.
void MixRGB(const cXForm&, const uint16_t* in, uint16_t* out)
{
    // Each row sums to 1, so equal inputs give equal outputs and white stays white.
    static constexpr double m[3][3] = {{0.8, 0.15, 0.05}, {0.1, 0.85, 0.05}, {0.05, 0.1, 0.85}};
    for (int j = 0; j < 3; ++j) {
        const double x = m[j][0] * Unit(in[0]) + m[j][1] * Unit(in[1]) + m[j][2] * Unit(in[2]);
        // The bend vanishes at 0 and 1 and peaks at 0.005 for x = 0.5. That keeps the routine
        // close enough to linear that the prelinearisation test expects no curves for it.
        out[j] = Clip(65535.0 * (x + 0.02 * x * (1.0 - x)));
    }
}
// The sRGB decoding curve: linear in its first 4 per cent, a power above.
double SRGBToLinear(double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); }
// Each output depends on its own input alone, so one curve per channel can carry the whole bend
// and leave the grid little to approximate.
void LinearizeRGB(const cXForm&, const uint16_t* in, uint16_t* out)
{
    for (int j = 0; j < 3; ++j)
        out[j] = Clip(65535.0 * SRGBToLinear(Unit(in[j])));
}
void LinearizeGray(const cXForm&, const uint16_t* in, uint16_t* out) { out[0] = Clip(65535.0 * SRGBToLinear(Unit(in[0]))); }
void GammaRGB(const cXForm&, const uint16_t* in, uint16_t* out)
{
    for (int j = 0; j < 3; ++j)
        out[j] = Clip(65535.0 * std::pow(Unit(in[j]), 2.2));
}
// Gamma 2.2 clipped: red reaches full scale at 90 per cent, the other channels only at the
// end; or red stays at 0 up to 10 per cent.
void ClippedHighlights(const cXForm&, const uint16_t* in, uint16_t* out)
{
    // Above 90 per cent the quotient exceeds 1 and Clip cuts it off: an input of 0.95 gives about
    // 1.13 and ends at 65535. The curve still reaches both ends of the range, but has a flat top.
    out[0] = Clip(65535.0 * std::pow(Unit(in[0]) / 0.9, 2.2));
    for (int j = 1; j < 3; ++j)
        out[j] = Clip(65535.0 * std::pow(Unit(in[j]), 2.2));
}
void CrushedShadows(const cXForm&, const uint16_t* in, uint16_t* out)
{
    // The maximum keeps the base at 0 or above, since a negative base with the exponent 2.2 would
    // give NaN.
    out[0] = Clip(65535.0 * std::pow(std::max(Unit(in[0]) - 0.1, 0.0) / 0.9, 2.2));
    for (int j = 1; j < 3; ++j)
        out[j] = Clip(65535.0 * std::pow(Unit(in[j]), 2.2));
}
void TurnLab(const cXForm&, const uint16_t* in, uint16_t* out)
{
    // Moves the neutral point 32768 to 0, so that the turn below leaves neutral colours neutral.
    const double a = in[1] - 32768.0, b = in[2] - 32768.0;
    out[0] = Clip(in[0] * 0.97 + 600.0);
    // The weights 0.75 and 0.2 move a value at most 0.95 * 32768 = 31130 codes from neutral, and
    // lightness runs from 600 to about 64169. Clip therefore only rounds here, and the routine
    // stays linear over the full input range, which grid interpolation can follow to within
    // rounding.
    out[1] = Clip(32768.0 + 0.75 * a - 0.2 * b);
    out[2] = Clip(32768.0 + 0.2 * a + 0.75 * b);
}
void InkCMYK(const cXForm&, const uint16_t* in, uint16_t* out)
{
    const double k = Unit(in[3]);
    for (int j = 0; j < 3; ++j) {
        // The modulo makes the third channel take the first as its neighbour. The weights add up
        // to 1, so ink stays between 0 and 1: no ink gives 65535, full ink in all four channels
        // gives 0.
        const double ink = 0.7 * Unit(in[j]) + 0.1 * Unit(in[(j + 1) % 3]) + 0.2 * k;
        out[j] = Clip(65535.0 * (1.0 - ink - 0.005 * ink * (1.0 - ink)));
    }
}
// White comes out a few codes short of the output white.
void DimRGB(const cXForm&, const uint16_t* in, uint16_t* out)
{
    // Integer division takes nothing off below 8192 and 7 codes at the top, so 65535 becomes
    // 65528. The loss is never larger than the value itself, so nothing wraps.
    for (int j = 0; j < 3; ++j)
        out[j] = uint16_t(in[j] - in[j] / 8192);
}

// A transform between two colour spaces with a routine of the test's own; precalculation
// samples it like any stage-by-stage transform.
class tAnalyticXForm : public cXForm {
public:
    // The defaults describe a relative colorimetric transform without flags. A null routine is
    // accepted and leaves a transform that cannot run.
    tAnalyticXForm(const char* in, const char* out, Routine r, int32_t options = 0, int intentValue = 1)
    {
        inputSpace = ProfileTestSupport::SigOf(in);
        outputSpace = ProfileTestSupport::SigOf(out);
        // Holds only the channel count and a sample size of 2 bytes, without a colour space
        // number: three channels give 26.
        inputFormat = uint32_t(ChannelsOf(inputSpace)) * 8 + 2;
        outputFormat = uint32_t(ChannelsOf(outputSpace)) * 8 + 2;
        flags = options;
        intent = intentValue;
        // Absolute colorimetric. It matters only once a proof profile is supplied, as the white
        // fix test shows.
        proofIntent = 3;
        routine = r;
    }
    void SetProofIntent(int value) { proofIntent = value; }
};

} // namespace

TEST(Precalculation, GridPointsByChannelsAndFlags)
{
    struct Case {
        const char* space;
        int32_t flags;
        int points;
    };
    // A grid has points to the power of channels as its node count, so more inputs demand fewer
    // points: 33 points make 35937 nodes for three inputs, while 17 already make 83521 for four.
    // Gray ignores the low resolution flag, and rows with both flags show that high resolution
    // wins.
    const Case cases[] = {
        {"GRAY", 0, 33},    {"GRAY", kLowResolution, 33},   {"GRAY", kHighResolution, 49},
        {"RGB ", 0, 33},    {"RGB ", kLowResolution, 17},   {"RGB ", kHighResolution, 49},
        {"2CLR", 0, 33},    {"2CLR", kLowResolution, 17},   {"CMYK", 0, 17},
        {"CMYK", kLowResolution, 17},  {"CMYK", kHighResolution, 23}, {"6CLR", 0, 7},
        {"6CLR", kLowResolution, 6},   {"6CLR", kHighResolution | kLowResolution, 7},
        {"RGB ", kHighResolution | kLowResolution, 49},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrecalcGridPoints(ProfileTestSupport::SigOf(c.space), c.flags), c.points) << c.space << c.flags;
}

TEST(Precalculation, RoutineAndGridFollowTheSpaces)
{
    const sProfiles& p = Profiles();
    struct Case {
        const char* name;
        const cProfile* in;
        const cProfile* out;
        int32_t flags;
        eXFormRoutine routine;
        int points;
        bool inputCurves;
    };
    // The expected routine depends on the input space and on whether curves were added. Without
    // curves, RGB input goes to the tetrahedral routine and Lab input to the trilinear one. Gray
    // input, CMYK input and every row with input curves end at the general table routine.
    const Case cases[] = {
        {"same curves RGB to RGB", p.srgb.get(), p.wide.get(), 0, eXFormRoutine::TableTetrahedral, 33, false},
        {"without prelinearisation", p.lab.get(), p.srgb.get(), kNoPrelinearisation, eXFormRoutine::TableTrilinear,
         33, false},
        {"high resolution", p.srgb.get(), p.wide.get(), kHighResolution | kLowResolution,
         eXFormRoutine::TableTetrahedral, 49, false},
        {"CMYK input", p.cmyk.get(), p.srgb.get(), 0, eXFormRoutine::Table, 17, false},
        {"CMYK input, high resolution", p.cmyk.get(), p.srgb.get(), kHighResolution, eXFormRoutine::Table, 23,
         false},
        {"Lab to Lab", p.lab.get(), p.lab.get(), 0, eXFormRoutine::TableTrilinear, 33, false},
        {"Lab to RGB", p.lab.get(), p.srgb.get(), 0, eXFormRoutine::Table, 33, true},
        {"Gray to RGB", p.gray.get(), p.srgb.get(), kNoPrelinearisation, eXFormRoutine::Table, 33, false},
        {"Gray, high resolution", p.gray.get(), p.srgb.get(), kHighResolution | kNoPrelinearisation,
         eXFormRoutine::Table, 49, false},
        {"RGB to CMYK", p.srgb.get(), p.cmyk.get(), 0, eXFormRoutine::TableTetrahedral, 33, false},
        // The chain's white reaches full scale, so the transfer curves qualify as prelinearisation.
        {"sRGB to linear, joined", p.srgb.get(), p.linear.get(), 0, eXFormRoutine::Table, 33, true},
        {"gamma 2.2 to linear, joined", p.gamma22.get(), p.linear.get(), 0, eXFormRoutine::Table, 33, true},
        {"linear to gamma 2.2, through XYZ", p.linear.get(), p.gamma22.get(), kBlackPointCompensation,
         eXFormRoutine::Table, 33, true},
        {"stage by stage", p.srgb.get(), p.cmyk.get(), kNoPrecalculation, eXFormRoutine::StageByStage, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cXForm xform;
        CreateTransform(xform, c.in, Format16(*c.in), c.out, Format16(*c.out), 1, {c.flags, nullptr, 3});
        EXPECT_EQ(RoutineOf(xform), c.routine);
        const cLUT& table = DeviceTableOf(xform);
        // In the stage-by-stage row no table is made, which shows as a grid of 0 points.
        EXPECT_EQ(table.Grid().gridPoints, c.points);
        EXPECT_EQ((table.Flags() & cLUT::kInputCurves) != 0, c.inputCurves);
        // The caller's codes are back after sampling.
        EXPECT_EQ(xform.InputFormat(), Format16(*c.in));
        EXPECT_EQ(xform.OutputFormat(), Format16(*c.out));
    }
}

TEST(Precalculation, EveryTableRoutineMatchesItsStageByStageTwin)
{
    struct Case {
        const char* name;
        const char* in;
        const char* out;
        cXForm::Routine routine;
        int32_t flags;
        eXFormRoutine expected;
        // In 16 bits: rounding of the nodes, of the kernel and of the reference; a 4-input
        // kernel rounds once more, at the 3-input level before it blends along input 0.
        int tolerance;
    };
    const Case cases[] = {
        {"RGB mixing", "RGB ", "RGB ", MixRGB, 0, eXFormRoutine::TableTetrahedral, 2},
        {"RGB decoding, prelinearised", "RGB ", "RGB ", LinearizeRGB, 0, eXFormRoutine::Table, 2},
        {"Lab turn", "Lab ", "Lab ", TurnLab, 0, eXFormRoutine::TableTrilinear, 2},
        {"CMYK inks", "CMYK", "RGB ", InkCMYK, 0, eXFormRoutine::Table, 3},
        {"CMYK inks, high resolution", "CMYK", "RGB ", InkCMYK, kHighResolution, eXFormRoutine::Table, 3},
        {"Gray decoding, prelinearised", "GRAY", "GRAY", LinearizeGray, 0, eXFormRoutine::Table, 2},
    };
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tAnalyticXForm staged(c.in, c.out, c.routine, c.flags);
        // Precalculation changes the object it is given, so it works on a copy and the original
        // remains the reference. Copying into the base class drops nothing needed, because these
        // routines ignore their transform argument.
        cXForm precalculated(staged);
        PrecalculateTransform(precalculated, {});
        // The tolerance applies to a particular kernel, so measuring a different one would mean
        // little. A failure here ends the whole test, including the cases still to come.
        ASSERT_EQ(RoutineOf(precalculated), c.expected);
        const int inputs = ChannelsOf(ProfileTestSupport::SigOf(c.in));
        const int outputs = ChannelsOf(ProfileTestSupport::SigOf(c.out));
        int worst16 = 0, worst8 = 0;
        for (int i = 0; i < 20000; ++i) {
            // Working pixels have 16 slots whatever the colour space. Only the used inputs are
            // randomised and only the used outputs compared; the rest stay 0.
            uint16_t in[16] = {}, a[16] = {}, b[16] = {};
            for (int k = 0; k < inputs; ++k)
                in[k] = uint16_t(rng());
            precalculated.Run(in, a);
            staged.Run(in, b);
            for (int k = 0; k < outputs; ++k) {
                worst16 = std::max(worst16, std::abs(int(a[k]) - int(b[k])));
                // Narrows both results to 8 bits before comparing. The step from 0 to 1 lies
                // between 129 and 130, so even a difference of one 16-bit code can flip the
                // result; hence the allowance of 1 below.
                worst8 = std::max(worst8, std::abs(int((a[k] + 127u) / 257u) - int((b[k] + 127u) / 257u)));
            }
        }
        EXPECT_LE(worst16, c.tolerance);
        EXPECT_LE(worst8, 1);
    }
}

TEST(Precalculation, ProfileTransformsStayWithinOneCodeInEightBits)
{
    const sProfiles& p = Profiles();
    std::mt19937 rng(3);
    struct Case {
        const char* name;
        const cProfile* in;
        const cProfile* out;
        int32_t flags;
    };
    const Case cases[] = {
        {"sRGB to wide RGB", p.srgb.get(), p.wide.get(), 0},
        {"gamma 2.2 to linear RGB", p.gamma22.get(), p.linear.get(), 0},
        {"CMYK to sRGB", p.cmyk.get(), p.srgb.get(), 0},
        {"CMYK to Lab", p.cmyk.get(), p.lab.get(), 0},
        {"sRGB to Lab", p.srgb.get(), p.lab.get(), 0},
        {"sRGB to Gray", p.srgb.get(), p.gray.get(), 0},
        {"Lab to Lab", p.lab.get(), p.lab.get(), 0},
    };
    for (const Case& c : cases)
        EXPECT_LE(MaxDifference(*c.in, *c.out, 1, c.flags, true, rng), 1) << c.name;
    // Only Lab to Lab is compared in 16 bits as well, with the same allowance as the Lab turn
    // above.
    EXPECT_LE(MaxDifference(*p.lab, *p.lab, 1, 0, false, rng), 2);
}

TEST(Precalculation, WhiteFixWritesTheOutputWhiteUnlessAbsoluteOrAsked)
{
    const std::vector<uint16_t> white{0xFFFF, 0xFFFF, 0xFFFF};
    // Sends full-scale RGB through the transform and keeps the three outputs that count.
    auto whiteOf = [&](const cXForm& x) {
        uint16_t out[16] = {};
        x.Run(white.data(), out);
        return std::vector<uint16_t>(out, out + 3);
    };
    const tAnalyticXForm staged("RGB ", "RGB ", DimRGB);
    const std::vector<uint16_t> dim = whiteOf(staged);
    // If the routine already returned white, the fixed and unfixed results could not be told apart
    // and the checks below would prove nothing.
    ASSERT_NE(dim, white);

    cXForm fixed(staged);
    PrecalculateTransform(fixed, {});
    EXPECT_EQ(whiteOf(fixed), white);

    // Intent 3 is absolute colorimetric, where white is a colour to reproduce and not one to map
    // to the output white. White falls on the last grid node, so the table returns the sampled
    // 65528 without interpolation error.
    cXForm absolute(tAnalyticXForm("RGB ", "RGB ", DimRGB, 0, 3));
    PrecalculateTransform(absolute, {});
    EXPECT_EQ(whiteOf(absolute), dim);

    cXForm asked(tAnalyticXForm("RGB ", "RGB ", DimRGB, kNoWhiteFix));
    PrecalculateTransform(asked, {});
    EXPECT_EQ(whiteOf(asked), dim);

    const cProfile::ptr_t proof = BuildSRGBProfile();
    // The rendering intent is relative here, but the proof intent defaults to absolute. With a
    // proof profile present, that alone is enough to suppress the fix.
    tAnalyticXForm proofedAbsolute("RGB ", "RGB ", DimRGB);
    PrecalculateTransform(proofedAbsolute, {.proof = proof.get()});
    EXPECT_EQ(whiteOf(proofedAbsolute), dim);
    tAnalyticXForm proofedRelative("RGB ", "RGB ", DimRGB);
    // With a relative proof intent the fix applies again, so it is the intent and not the mere
    // presence of a proof profile that decides.
    proofedRelative.SetProofIntent(1);
    PrecalculateTransform(proofedRelative, {.proof = proof.get()});
    EXPECT_EQ(whiteOf(proofedRelative), white);
}

TEST(Precalculation, TwoChannelInputCannotBePrecalculated)
{
    LogCapture log;
    // The routine serves only to make the transform valid beforehand, so that the failure comes
    // from the channel count.
    tAnalyticXForm xform("2CLR", "RGB ", MixRGB);
    PrecalculateTransform(xform, {});
    EXPECT_FALSE(xform.IsValid());
    EXPECT_TRUE(log.hasCritical("lib.cmm", "Cannot precalculate 2->3 channels transform!\n"));
    // The input code is still the original 2 * 8 + 2 = 18 after the failure.
    EXPECT_EQ(xform.InputFormat(), 2u * 8 + 2);
}

TEST(Precalculation, InvalidTransformStaysInvalid)
{
    // There is no routine to sample, so precalculation must produce neither a runnable transform
    // nor a device table.
    tAnalyticXForm xform("RGB ", "RGB ", nullptr);
    PrecalculateTransform(xform, {});
    EXPECT_FALSE(xform.IsValid());
    EXPECT_FALSE(DeviceTableOf(xform).IsValid());
}

TEST(Precalculation, DeviceLinksGetATableRoutine)
{
    const auto link = Load(IccFixtures::Fixture("link_mft2"));
    cXForm xform;
    // The link describes both ends, so no output profile is given. The codes stand for three and
    // four channels of 16 bits. A table routine is expected in spite of kNoPrecalculation, because
    // that flag does not apply to links.
    CreateTransform(xform, link.get(), 0x6001A, nullptr, 0x80022, 0, {kNoPrecalculation, nullptr, 3});
    ASSERT_TRUE(xform.IsValid());
    EXPECT_NE(RoutineOf(xform), eXFormRoutine::StageByStage);
    EXPECT_NE(RoutineOf(xform), eXFormRoutine::None);
}

TEST(Prelinearisation, CurvesFollowTheChainOnlyWhenItBendsAndSpansTheRange)
{
    struct Case {
        const char* name;
        const char* in;
        const char* out;
        cXForm::Routine routine;
        bool curves;
    };
    // Three conditions show in these rows. The chain must bend noticeably, which rules out the
    // mixing routine; it must span the full range, which rules out the dim one; and it must not
    // sit flat at either end, which rules out both clipped ones. CMYK input and Lab to Lab get no
    // curves here either.
    const Case cases[] = {
        {"near-linear RGB", "RGB ", "RGB ", MixRGB, false},
        {"gamma RGB", "RGB ", "RGB ", GammaRGB, true},
        {"dim RGB misses full range", "RGB ", "RGB ", DimRGB, false},
        {"red clips in the highlights", "RGB ", "RGB ", ClippedHighlights, false},
        {"red clips in the shadows", "RGB ", "RGB ", CrushedShadows, false},
        {"Gray decoding", "GRAY", "GRAY", LinearizeGray, true},
        {"CMYK to RGB", "CMYK", "RGB ", InkCMYK, false},
        {"Lab to Lab", "Lab ", "Lab ", TurnLab, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tAnalyticXForm xform(c.in, c.out, c.routine);
        const cInternalProcessing chain[1] = {cInternalProcessing(xform)};
        const uint32_t in = ProfileTestSupport::SigOf(c.in), out = ProfileTestSupport::SigOf(c.out);
        // The grid nodes are not filled in this test; the table only receives the curves.
        cLUT table(17, ChannelsOf(in), ChannelsOf(out));
        ComputePrelinearization(table, chain, 1, in, out);
        EXPECT_EQ((table.Flags() & cLUT::kInputCurves) != 0, c.curves);
    }

    // Gamma 2.2: the curves are the chain's own, their first 81 entries a straight line.
    const tAnalyticXForm gamma("RGB ", "RGB ", GammaRGB);
    const cInternalProcessing chain[1] = {cInternalProcessing(gamma)};
    cLUT table(17, 3, 3);
    ComputePrelinearization(table, chain, 1, Sig("RGB "), Sig("RGB "));
    const auto curves = table.Curves(cLUT::kInputSet);
    ASSERT_EQ(curves.size(), 3u);
    const std::vector<uint16_t>& c0 = curves[0].table;
    ASSERT_EQ(c0.size(), 4096u);
    // Entry 2048 of 4096 stands for the input 2048 * 65535 / 4095 = 32775.5, which rounds to
    // 32776.
    EXPECT_EQ(c0[2048], Clip(65535.0 * std::pow(Unit(32776), 2.2)));
    // The line runs from 0 to the chain's own value at entry 81, so it joins the curve without a
    // step. That value is about 12, which gives a slope of 0.148 and makes entry 40 come out as 6.
    const float slope = float(c0[81]) / 81.0f;
    for (int i = 0; i < 81; ++i)
        EXPECT_EQ(c0[size_t(i)], RoundToU16(float(i) * slope)) << i;
}

TEST(Prelinearisation, LabInputTakesTheLabCurves)
{
    sCurve lab[3];
    LabPrelinearizationCurves(lab);
    // The same routine got no curves with Lab output in the test above. Here the output is RGB, so
    // the curves follow from the pair of spaces and not from a bend in the chain.
    const tAnalyticXForm xform("Lab ", "RGB ", TurnLab);
    const cInternalProcessing chain[1] = {cInternalProcessing(xform)};
    cLUT table(17, 3, 3);
    ComputePrelinearization(table, chain, 1, Sig("Lab "), Sig("RGB "));
    ASSERT_TRUE(table.Flags() & cLUT::kInputCurves);
    EXPECT_EQ(table.Curves(cLUT::kInputSet)[0].table, lab[0].table);
    EXPECT_EQ(table.Curves(cLUT::kInputSet)[2].table, lab[2].table);
}

TEST(Prelinearisation, FewerOutputsThanInputsReadOnlyTheWrittenChannel)
{
    // RGB to Gray through a chain of two: gamma per channel, then the average of the three.
    struct Average : cXForm {
        Average()
        {
            inputFormat = 3 * 8 + 2;
            outputFormat = 1 * 8 + 2;
            routine = [](const cXForm&, const uint16_t* in, uint16_t* out) {
                // The sum can reach 3 * 65535 = 196605, so it is formed in a wider type before the
                // division brings it back to 16 bits. Only the first output is written; the other
                // slots hold nothing to build a curve from.
                out[0] = uint16_t((unsigned(in[0]) + in[1] + in[2]) / 3);
            };
        }
    };
    const tAnalyticXForm gamma("RGB ", "RGB ", GammaRGB);
    const Average average;
    // The order is the order of execution: gamma first, then the average.
    const cInternalProcessing chain[2] = {cInternalProcessing(gamma), cInternalProcessing(average)};
    cLUT table(17, 3, 1);
    ComputePrelinearization(table, chain, 2, Sig("RGB "), Sig("GRAY"));
    ASSERT_TRUE(table.Flags() & cLUT::kInputCurves);
    const auto curves = table.Curves(cLUT::kInputSet);
    // For equal inputs the average equals the gamma value of one channel, so the single output has
    // to supply the same curve for all three inputs.
    EXPECT_EQ(curves[1].table, curves[0].table);
    EXPECT_EQ(curves[2].table, curves[0].table);
}

TEST(SoftProofTable, SendsColoursToTheProofDeviceAndBack)
{
    const sProfiles& p = Profiles();
    cLUT relative, absolute;
    ComputeSoftProofTable(relative, *p.cmyk, 1, *p.lab);
    ComputeSoftProofTable(absolute, *p.cmyk, 3, *p.lab);
    ASSERT_TRUE(relative.IsValid());
    EXPECT_EQ(relative.Grid().gridPoints, 33);
    EXPECT_TRUE(relative.Flags() & cLUT::kInputCurves);
    // Absolute colorimetric goes to the device with relative colorimetric.
    EXPECT_TRUE(std::equal(relative.Table().begin(), relative.Table().end(), absolute.Table().begin(),
                           absolute.Table().end()));

    // A mid gray stays nearly where it was; a saturated green beyond the press gamut comes
    // back less saturated.
    uint16_t gray[3] = {0x8000, 0x8000, 0x8000}, grayOut[16] = {};
    relative.Eval(gray, grayOut);
    // In this encoding one unit of a or b is 256 codes, so 0x300 allows 3 units there. Lightness
    // has 652.8 codes per unit, which makes the same allowance about 1.2 units.
    EXPECT_NEAR(grayOut[0], 0x8000, 0x300);
    EXPECT_NEAR(grayOut[1], 0x8000, 0x300);
    // Encodes a = -100 and b = 60 around the neutral 0x8000, so a becomes 32768 - 25600 = 7168.
    uint16_t green[3] = {0xA000, 0x8000 - 100 * 256, 0x8000 + 60 * 256}, greenOut[16] = {};
    relative.Eval(green, greenOut);
    // The result has to move at least 20 units towards neutral, above 7168 + 5120 = 12288.
    EXPECT_GT(greenOut[1], green[1] + 20 * 256);
}

TEST(SoftProofTable, UnreachableProofDeviceLeavesAnInvalidTable)
{
    // The profile has a class and colour spaces but no curves, matrix or tables, so there is
    // nothing to build a path to the device from.
    cProfile::ptr_t bare(new cProfile);
    bare->deviceClass = Sig("prtr");
    bare->colorSpace = Sig("RGB ");
    bare->pcs = Sig("XYZ ");
    LogCapture log;
    // The table gets its dimensions beforehand, so the check covers one the caller had already set
    // up and not just an empty one.
    cLUT table(9, 3, 3);
    ComputeSoftProofTable(table, *bare, 0, *Profiles().lab);
    EXPECT_FALSE(table.IsValid());
}
