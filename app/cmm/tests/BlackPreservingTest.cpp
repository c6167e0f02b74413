// Black-preserving CMYK-to-CMYK tables: pure black, paper white, K-plane nodes and the refusals,
// and their results against Little CMS's K-only and K-plane intents
// (INTENT_PRESERVE_K_ONLY_*, INTENT_PRESERVE_K_PLANE_*) on the CMYK press profile and a second
// press profile with heavier dot gain made from it. Results are compared as CIE76 differences
// measured through Little CMS's CMYK to Lab of the output profile, and on K alone for pure black.

#include "LcmsReference.h"
#include "ProfileTestSupport.h"

#include "cmm/BlackPreserving.h"
#include "cmm/BuiltinProfiles.h"
#include "cmm/Interpolation.h"
#include "cmm/Precalculation.h"

#include <gtest/gtest.h>
#include <lcms2_plugin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace Vemra::CMM;
using ProfileTestSupport::Load;

namespace {

constexpr uint32_t kA2B1 = IccSignature("A2B1");
// Both sides of the transforms below use this same format, which is why their cells are filled
// with 16-bit values in C, M, Y, K order.
constexpr uint32_t kCMYK16 = 0x80022;

// The profile's tags and header without 'A2B1'.
cProfile::ptr_t WithoutA2B1(const cProfile& source)
{
    // The header fields are set one by one because the tag loop carries none of them. Every other
    // tag, 'A2B0' included, stays, so a refusal seen with this profile comes from the one absent
    // table.
    cProfile::ptr_t copy(new cProfile);
    copy->deviceClass = source.deviceClass;
    copy->colorSpace = source.colorSpace;
    copy->pcs = source.pcs;
    copy->version = source.version;
    for (const auto& [signature, value] : source.Tags())
        if (signature != kA2B1)
            copy->SetTag(signature, value);
    return copy;
}

std::array<uint16_t, 4> Eval(const cLUT& table, std::array<uint16_t, 4> cmyk)
{
    // The buffers hold 16 channels although four are used; the zero fill gives the unused inputs a
    // defined value.
    uint16_t in[16] = {cmyk[0], cmyk[1], cmyk[2], cmyk[3]};
    uint16_t out[16] = {};
    table.Eval(in, out);
    return {out[0], out[1], out[2], out[3]};
}

// Gives the 16-bit input that falls on node i of a 17-point axis, for i from 0 to 16. Node(4) is
// floor(16383.75 + 0.5) = 16384, Node(8) is 32768 and Node(16) is 65535. On a node the table
// returns a stored entry, so the tests can compare within one unit without interpolation error.
uint16_t Node(int i)
{
    return uint16_t(std::floor(i * 65535.0 / 16.0 + 0.5));
}

// Replaces each curve of the pipeline's first (or last) stage, which must be a curve set, by
// `compose` applied to it, tabulated at 4096 points.
bool ComposeCurves(cmsPipeline* pipeline, bool first, double (*compose)(const cmsToneCurve*, double))
{
    // An empty pipeline gives a null stage here. That case and a stage of another type return
    // false before anything is changed.
    cmsStage* stage = first ? cmsPipelineGetPtrToFirstStage(pipeline) : cmsPipelineGetPtrToLastStage(pipeline);
    if (stage == nullptr || cmsStageType(stage) != cmsSigCurveSetElemType)
        return false;
    // This is the stage's own data, not a copy, so writing to TheCurves edits the pipeline in
    // place.
    auto* data = static_cast<_cmsStageToneCurvesData*>(cmsStageData(stage));
    for (cmsUInt32Number i = 0; i < data->nCurves; ++i) {
        std::vector<cmsFloat32Number> values(4096);
        for (size_t j = 0; j < values.size(); ++j)
            values[j] = cmsFloat32Number(compose(data->TheCurves[i], double(j) / 4095.0));
        // The new curve must be finished before the old one is freed, because `compose` reads the
        // old one for all 4096 samples. The pipeline then owns the replacement and frees it with
        // its other curves.
        cmsToneCurve* composed = cmsBuildTabulatedToneCurveFloat(nullptr, cmsUInt32Number(values.size()), values.data());
        cmsFreeToneCurve(data->TheCurves[i]);
        data->TheCurves[i] = composed;
    }
    return true;
}

// Ink x prints as x^0.8: heavier dot gain.
double GainThenCurve(const cmsToneCurve* curve, double x)
{
    // The gain comes before the curve because the device values enter this side: ink 0.5 becomes
    // 0.5^0.8 = 0.574, and the first press's curve is read at 0.574.
    return cmsEvalToneCurveFloat(curve, cmsFloat32Number(std::pow(x, 0.8)));
}

double CurveThenInverseGain(const cmsToneCurve* curve, double x)
{
    // Undoes GainThenCurve on the way out to the device. Where the first press needs ink 0.574,
    // this one gets 0.574^1.25 = 0.5, which prints as 0.574 again, so the two directions of the
    // new profile stay consistent with each other.
    return std::pow(double(cmsEvalToneCurveFloat(curve, cmsFloat32Number(x))), 1.0 / 0.8);
}

// The second press profile: the first one with heavier dot gain on every ink, written by
// Little CMS with its device-side curves composed with the gain.
const QByteArray& DotGainBytes()
{
    // Built on the first call and kept for the whole run, so the tests share one profile and may
    // hold pointers to these bytes.
    static const QByteArray bytes = [] {
        const auto base = LcmsReference::Open(LcmsReference::CMYKBytes());
        cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
        cmsSetDeviceClass(profile, cmsSigOutputClass);
        cmsSetColorSpace(profile, cmsSigCmykData);
        cmsSetPCS(profile, cmsSigLabData);
        // A version below 4 makes Little CMS store the pipelines in the older table types, whose
        // outer stages are the curve sets composed below.
        cmsSetProfileVersion(profile, 2.1);
        cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsReadTag(base.get(), cmsSigMediaWhitePointTag));
        cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(mlu, "en", "US", "Dot gain press");
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
        // cmsWriteTag keeps its own duplicate, so the text is freed here, and the pipelines below,
        // once written.
        cmsMLUfree(mlu);
        const cmsTagSignature aToB[] = {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag};
        const cmsTagSignature bToA[] = {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag};
        for (int i = 0; i < 3; ++i) {
            // cmsReadTag returns an object that still belongs to `base`. Composing its curves
            // without the duplicate would alter the first press's own tables.
            cmsPipeline* a = cmsPipelineDup(static_cast<cmsPipeline*>(cmsReadTag(base.get(), aToB[i])));
            // The device side is the first stage from CMYK to Lab and the last stage from Lab to
            // CMYK, hence true here and false for the other direction.
            EXPECT_TRUE(ComposeCurves(a, true, GainThenCurve));
            EXPECT_TRUE(cmsWriteTag(profile, aToB[i], a));
            cmsPipelineFree(a);
            cmsPipeline* b = cmsPipelineDup(static_cast<cmsPipeline*>(cmsReadTag(base.get(), bToA[i])));
            EXPECT_TRUE(ComposeCurves(b, false, CurveThenInverseGain));
            EXPECT_TRUE(cmsWriteTag(profile, bToA[i], b));
            cmsPipelineFree(b);
        }
        return IccFixtures::SaveLcmsProfile(profile);
    }();
    return bytes;
}

// What one run of Compare found over its CMYK samples; the tests set the limits. The K difference
// is in 16-bit units, where 65535 is full ink.
struct Agreement {
    // Holds the running sum until Compare divides it by the number of samples.
    double meanDE = 0;
    double maxDE = 0;
    int maxPureBlackK = 0; // largest K difference over pure blacks
    int impurePureBlack = 0; // pure blacks given any C, M or Y by our table
};

// Our results come from the black-preserving table itself, or from a precalculated transform
// created with the flags (which must have built that table).
Agreement Compare(const QByteArray& inBytes, const QByteArray& outBytes, int intent, int32_t flags, int lcmsIntent,
                  bool throughTransform)
{
    const cProfile::ptr_t lab = BuildLabIdentityProfile(nullptr);
    const cProfile::ptr_t input = Load(inBytes);
    const cProfile::ptr_t output = Load(outBytes);
    cLUT table;
    // Built even when the transform is the one sampled, so both ways also check that the table
    // itself can be made for these profiles, intent and flags.
    BuildBlackPreserving(table, *input, *output, *lab, intent, flags);
    EXPECT_TRUE(table.IsValid());
    cXForm xform;
    CreateTransform(xform, input.get(), kCMYK16, output.get(), kCMYK16, intent, {flags, nullptr, 3});
    EXPECT_TRUE(xform.IsValid());
    // Both ways return plain 16-bit inks, so the sampling loop below doesn't depend on which one
    // was chosen.
    const auto ours = [&](const std::array<uint16_t, 4>& cmyk) {
        if (!throughTransform)
            return Eval(table, cmyk);
        uint16_t in[16] = {cmyk[0], cmyk[1], cmyk[2], cmyk[3]};
        uint16_t out[16] = {};
        xform.Run(in, out);
        return std::array<uint16_t, 4>{out[0], out[1], out[2], out[3]};
    };

    const auto lcmsIn = LcmsReference::Open(inBytes);
    const auto lcmsOut = LcmsReference::Open(outBytes);
    const auto lcmsLab = LcmsReference::Profile(cmsCreateLab4Profile(nullptr));
    const LcmsReference::Transform reference(
        cmsCreateTransform(lcmsIn.get(), TYPE_CMYK_16, lcmsOut.get(), TYPE_CMYK_16, cmsUInt32Number(lcmsIntent), 0));
    // Both results go through this one transform of the output profile, whatever intent is under
    // test, so a difference in Lab can only come from a difference in inks.
    const LcmsReference::Transform measure(cmsCreateTransform(lcmsOut.get(), TYPE_CMYK_16, lcmsLab.get(), TYPE_Lab_DBL,
                                                              INTENT_RELATIVE_COLORIMETRIC, 0));
    EXPECT_TRUE(reference && measure);

    Agreement agreement;
    int count = 0;
    // Six levels per ink give 6^4 = 1296 samples. The step is 13107 = 65535 / 5, so level 5 is
    // exactly full ink. On a 17-point axis level 1 lies at 16 / 5 = 3.2 nodes and levels 2 to 4
    // also fall between nodes, so interpolation is tested too.
    constexpr int points = 6;
    for (int c = 0; c < points; ++c)
        for (int m = 0; m < points; ++m)
            for (int y = 0; y < points; ++y)
                for (int k = 0; k < points; ++k) {
                    const std::array<uint16_t, 4> in{uint16_t(c * 13107), uint16_t(m * 13107), uint16_t(y * 13107),
                                                     uint16_t(k * 13107)};
                    const std::array<uint16_t, 4> result = ours(in);
                    std::array<uint16_t, 4> theirs{};
                    cmsDoTransform(reference.get(), in.data(), theirs.data(), 1);
                    cmsCIELab labOurs;
                    cmsCIELab labTheirs;
                    cmsDoTransform(measure.get(), result.data(), &labOurs, 1);
                    cmsDoTransform(measure.get(), theirs.data(), &labTheirs, 1);
                    const double dE = cmsDeltaE(&labOurs, &labTheirs);
                    agreement.meanDE += dE;
                    agreement.maxDE = std::max(agreement.maxDE, dE);
                    ++count;
                    // K level 0 passes this test as well, so paper white counts among the six pure
                    // blacks.
                    if (c == 0 && m == 0 && y == 0) {
                        agreement.maxPureBlackK =
                            std::max(agreement.maxPureBlackK, std::abs(int(result[3]) - int(theirs[3])));
                        // The comparison adds 0 or 1, so a sample with several stray inks still
                        // counts once.
                        agreement.impurePureBlack += result[0] != 0 || result[1] != 0 || result[2] != 0;
                    }
                }
    agreement.meanDE /= count;
    return agreement;
}

} // namespace

TEST(BlackPreserving, KToKCurveOfOneProfileIsNearlyTheIdentity)
{
    const cProfile::ptr_t lab = BuildLabIdentityProfile(nullptr);
    const cProfile::ptr_t cmyk = Load(LcmsReference::CMYKBytes());
    sCurve curve;
    BuildKToKCurve(curve, *cmyk, *cmyk, *lab, 0, 0);
    ASSERT_EQ(curve.table.size(), 256u);
    EXPECT_TRUE(IsMonotonic(curve));
    // Entry i of 256 stands for input i * 257: entry 15 should be near 3855 and entry 255 near
    // 65535. The step of 15 reaches both ends, and the allowance of 300 is under half a percent of
    // full scale.
    for (size_t i = 0; i < 256; i += 15)
        EXPECT_NEAR(curve.table[i], i * 257, 300) << i;

    const cProfile::ptr_t srgb = BuildSRGBProfile();
    // `curve` still holds the 256 entries from above, so this also requires the call to empty it
    // when it refuses a pair.
    BuildKToKCurve(curve, *srgb, *cmyk, *lab, 0, 0);
    EXPECT_TRUE(curve.table.empty()) << "only between two CMYK profiles";
}

TEST(BlackPreserving, PureBlackAndPaperWhiteStayPure)
{
    const cProfile::ptr_t lab = BuildLabIdentityProfile(nullptr);
    const cProfile::ptr_t input = Load(LcmsReference::CMYKBytes());
    const cProfile::ptr_t output = Load(DotGainBytes());
    sCurve kToK;
    // The reference curve has to use the same profiles and intent as the tables below, since their
    // K is compared with it.
    BuildKToKCurve(kToK, *input, *output, *lab, 1, 0);
    ASSERT_FALSE(kToK.table.empty());

    for (int32_t flags : {kPreserveBlack, kPreserveBlackPlane}) {
        cLUT table;
        BuildBlackPreserving(table, *input, *output, *lab, 1, flags);
        ASSERT_TRUE(table.IsValid()) << flags;
        // Node() assumes 17 points. With another grid size its values would fall between nodes and
        // the checks below would measure interpolation.
        EXPECT_EQ(table.Grid().gridPoints, 17);
        for (int i = 0; i <= 16; ++i) {
            const std::array<uint16_t, 4> out = Eval(table, {0, 0, 0, Node(i)});
            // The OR is zero only when C, M and Y are all zero. Node 0 is the paper white case.
            EXPECT_EQ(out[0] | out[1] | out[2], 0) << flags << " K node " << i;
            // 255 is the last index of the 256-entry curve. One unit is left for rounding.
            EXPECT_NEAR(out[3], EvalCurve16(255, Node(i), kToK.table.data()), 1) << flags << " K node " << i;
        }
    }
}

TEST(BlackPreserving, KPlaneKeepsTheMappedBlackOfEveryNode)
{
    const cProfile::ptr_t lab = BuildLabIdentityProfile(nullptr);
    const cProfile::ptr_t input = Load(LcmsReference::CMYKBytes());
    const cProfile::ptr_t output = Load(DotGainBytes());
    sCurve kToK;
    BuildKToKCurve(kToK, *input, *output, *lab, 0, 0);
    cLUT table;
    BuildBlackPreserving(table, *input, *output, *lab, 0, kPreserveBlackPlane);
    ASSERT_TRUE(table.IsValid());
    // Unlike the pure black test, these twelve nodes carry C, M and Y as well. K must still follow
    // the curve from the input K alone, so changing C between 0, 4 and 12 must not move it.
    for (int c : {0, 4, 12})
        for (int k : {0, 5, 11, 16}) {
            const std::array<uint16_t, 4> out = Eval(table, {Node(c), Node(8), Node(3), Node(k)});
            EXPECT_NEAR(out[3], EvalCurve16(255, Node(k), kToK.table.data()), 1) << c << " " << k;
        }
}

TEST(BlackPreserving, BothFlagsMeanKOnly)
{
    const cProfile::ptr_t lab = BuildLabIdentityProfile(nullptr);
    const cProfile::ptr_t cmyk = Load(LcmsReference::CMYKBytes());
    cLUT kOnly;
    cLUT both;
    BuildBlackPreserving(kOnly, *cmyk, *cmyk, *lab, 0, kPreserveBlack);
    BuildBlackPreserving(both, *cmyk, *cmyk, *lab, 0, kPreserveBlack | kPreserveBlackPlane);
    ASSERT_TRUE(both.IsValid());
    // The four-iterator form also fails when the lengths differ, so a missing K-only table can't
    // pass against the valid one.
    EXPECT_TRUE(std::equal(kOnly.Table().begin(), kOnly.Table().end(), both.Table().begin(), both.Table().end()));
}

TEST(BlackPreserving, RefusedWithoutTheOutputTableOfTheIntent)
{
    const cProfile::ptr_t lab = BuildLabIdentityProfile(nullptr);
    const cProfile::ptr_t cmyk = Load(LcmsReference::CMYKBytes());
    const cProfile::ptr_t noA2B1 = WithoutA2B1(*cmyk);
    const cProfile::ptr_t srgb = BuildSRGBProfile();
    struct Case {
        const cProfile* input;
        const cProfile* output;
        int intent;
        bool built;
    };
    // The first three rows share one output profile and differ only in intent: 1 and 3 both need
    // the removed table, while 0 still finds 'A2B0'. The last row has a complete output profile,
    // so its refusal comes from the input.
    const Case cases[] = {
        {cmyk.get(), noA2B1.get(), 1, false}, // 'A2B0' does not stand in for 'A2B1'
        {cmyk.get(), noA2B1.get(), 3, false},
        {cmyk.get(), noA2B1.get(), 0, true},
        {srgb.get(), cmyk.get(), 0, false}, // no K-to-K curve from RGB
    };
    for (const Case& c : cases) {
        // The table is given dimensions beforehand, so a refused build is checked by what it
        // leaves in a table that was already set up.
        cLUT table(3, 4, 4);
        BuildBlackPreserving(table, *c.input, *c.output, *lab, c.intent, kPreserveBlack);
        EXPECT_EQ(table.IsValid(), c.built) << c.intent;
    }
}

TEST(BlackPreserving, AgreesWithLittleCMS)
{
    struct Case {
        const char* name;
        const QByteArray* input;
        const QByteArray* output;
        int intent;
        int32_t flags;
        int lcmsIntent;
        double maxMean, maxDE;
        // In 16-bit units: 16 of 65535 is about 0.02 percent of full ink.
        int maxK;
    };
    const QByteArray& press = LcmsReference::CMYKBytes();
    const QByteArray& gain = DotGainBytes();
    const Case cases[] = {
        {"K only, perceptual, same press", &press, &press, 0, kPreserveBlack, INTENT_PRESERVE_K_ONLY_PERCEPTUAL, 1.0, 2.0, 16},
        {"K only, relative, to dot gain", &press, &gain, 1, kPreserveBlack, INTENT_PRESERVE_K_ONLY_RELATIVE_COLORIMETRIC, 1.0, 2.0, 16},
        {"K plane, perceptual, to dot gain", &press, &gain, 0, kPreserveBlackPlane, INTENT_PRESERVE_K_PLANE_PERCEPTUAL, 1.5, 10.0, 16},
        {"K plane, relative, from dot gain", &gain, &press, 1, kPreserveBlackPlane, INTENT_PRESERVE_K_PLANE_RELATIVE_COLORIMETRIC, 1.5, 10.0, 16},
    };
    // Each pair is measured twice against the same limits, so the precalculated transform gets no
    // extra allowance over the bare table.
    for (const Case& c : cases)
        for (bool throughTransform : {false, true}) {
            SCOPED_TRACE(throughTransform ? "precalculated transform" : "table");
            const Agreement a = Compare(*c.input, *c.output, c.intent, c.flags, c.lcmsIntent, throughTransform);
            EXPECT_EQ(a.impurePureBlack, 0) << c.name;
            EXPECT_LE(a.maxPureBlackK, c.maxK) << c.name;
            EXPECT_LE(a.meanDE, c.maxMean) << c.name;
            EXPECT_LE(a.maxDE, c.maxDE) << c.name;
            // Printed on success too, so a drift toward a limit shows before it is crossed.
            std::printf("%-36s %-11s mean dE %.3f  max dE %.3f  max K diff on pure black %d\n", c.name,
                        throughTransform ? "transform" : "table", a.meanDE, a.maxDE, a.maxPureBlackK);
        }
}

TEST(BlackPreserving, PrecalculationTakesTheTableWhenAsked)
{
    const cProfile::ptr_t lab = BuildLabIdentityProfile(nullptr);
    const cProfile::ptr_t input = Load(LcmsReference::CMYKBytes());
    const cProfile::ptr_t output = Load(DotGainBytes());
    const cProfile::ptr_t noA2B1 = WithoutA2B1(*output);
    struct Case {
        const char* name;
        const cProfile* output;
        int intent;
        int32_t flags;
        bool preserved;
    };
    // The unpreserved rows each drop one condition: the flag, precalculation, or the output table
    // of the intent. They must still give a working transform.
    const Case cases[] = {
        {"K only", output.get(), 1, kPreserveBlack, true},
        {"K plane, high resolution", output.get(), 0, kPreserveBlackPlane | kHighResolution, true},
        {"both flags", output.get(), 0, kPreserveBlack | kPreserveBlackPlane, true},
        {"not asked", output.get(), 1, 0, false},
        {"not precalculated", output.get(), 1, kPreserveBlack | kNoPrecalculation, false},
        {"no output table for the intent", noA2B1.get(), 1, kPreserveBlack, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cXForm xform;
        CreateTransform(xform, input.get(), kCMYK16, c.output, kCMYK16, c.intent, {c.flags, nullptr, 3});
        ASSERT_TRUE(xform.IsValid());
        cLUT direct;
        // Takes the same flags as the transform, high resolution included, so the two grids can be
        // compared. The unpreserved rows ignore this table.
        BuildBlackPreserving(direct, *input, *c.output, *lab, c.intent, c.flags);
        const cLUT& device = DeviceTableOf(xform);
        if (!c.preserved) {
            // A pure black keeps the plain conversion's inks.
            uint16_t in[16] = {0, 0, 0, 0xC000};
            // K alone at 0xC000, about 75 percent. A preserving table would leave C, M and Y at
            // zero, so any ink there shows that the plain conversion ran.
            uint16_t out[16] = {};
            xform.Run(in, out);
            EXPECT_NE(out[0] | out[1] | out[2], 0);
            continue;
        }
        ASSERT_TRUE(direct.IsValid());
        ASSERT_EQ(device.Grid().gridPoints, direct.Grid().gridPoints);
        // Node by node the table of the transform; only the white node may carry the white fix.
        const auto& a = device.Table();
        const auto& b = direct.Table();
        ASSERT_EQ(a.size(), b.size());
        // A node holds four inks and node 0 is the input without ink, so skipping four values
        // leaves out just the white node.
        EXPECT_TRUE(std::equal(a.begin() + 4, a.end(), b.begin() + 4));
        // That node is checked on its own and must be bare paper. The parentheses around the
        // expected vector keep the macro from splitting it at the commas.
        EXPECT_EQ(std::vector<uint16_t>(a.begin(), a.begin() + 4), (std::vector<uint16_t>{0, 0, 0, 0}));
    }
}
