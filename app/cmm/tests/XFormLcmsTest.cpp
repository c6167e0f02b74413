// Stage-by-stage transforms against Little CMS 2 as an independent reference, on the
// generated fixture profiles, over a 17^3 grid (9^4 for CMYK input). Tolerances, as CIE76
// differences of the results (CMYK results measured through Little CMS's own CMYK to Lab):
// - mean under 0.5 and maximum under 2 in general, into the CMYK press profile and in soft
//   proofing through it too (both engines read its 8-bit separation tables in the standard
//   8-bit Lab encoding);
// - from Lab into the press profile with compensation in the perceptual and saturation
//   intents, maximum under 3: the press black is measured through its darker colorant (or the
//   perceptual round trip) here, while Little CMS estimates a destination black its own way,
//   about 1.5 L* apart, and the Lab grid's out-of-gamut colours at L* 0 are compensated
//   towards those two blacks;
// - from CMYK with compensation, maximum under 4.5: the black points differ by about 0.5 L*,
//   and the compensated colours next to black (L* under 5) reach Lab through XYZ16 values of a
//   few codes, which carry their a* and b* coarsely (about 4 apart where L* is about 0).
// Where the two engines follow different rules, the reference is set up to follow ours:
// - our transforms never adapt the observer (adaptation state 0 in every transform), Little
//   CMS adapts fully by default, so the reference runs with adaptation state 0;
// - with a version 4 profile on either side, perceptual and saturation transforms compensate
//   the black point (outside proofing); Little CMS forces that only for a version 4 output
//   profile, so the reference is asked for compensation in those cases.
// Absolute colorimetry is compared on profiles whose media white and adaptation agree in both
// engines: version 4 profiles (white read back through 'chad'), version 2 profiles without
// 'chad'. A version 2 display profile that carries a 'chad' beside a D50 media white (as Little
// CMS writes them) is left out there: our engine applies its 'chad' to that white, Little CMS
// reads D50 for every version 2 display profile.
//
// RGB to RGB through the joined matrix-shaper carries linear light in 16 bits between its two
// curve sets; where the output curve is steep (sRGB's toe, 12.92 output codes per linear code)
// that intermediate's rounding shows up to about 12 codes in the output. Each output value
// therefore agrees within 2 codes in 16 bits either as a device value or as linear light.

#include "cmm/BuiltinProfiles.h"
#include "cmm/ColorNumerics.h"
#include "cmm/Processing.h"
#include "cmm/XForm.h"

#include "IccFixtures.h"
#include "ProfileTestSupport.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Vemra::CMM;
using ProfileTestSupport::Load;

namespace {

struct LcmsProfileCloser {
    void operator()(void* h) const { cmsCloseProfile(h); }
};
using LcmsProfile = std::unique_ptr<void, LcmsProfileCloser>;

LcmsProfile OpenLcms(const QByteArray& bytes)
{
    return LcmsProfile(cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size())));
}

const QByteArray& LabBytes()
{
    static const QByteArray bytes = IccFixtures::SaveLcmsProfile(cmsCreateLab2Profile(nullptr));
    return bytes;
}

const QByteArray& SRGBBytes()
{
    static const QByteArray bytes = IccFixtures::SaveLcmsProfile(cmsCreate_sRGBProfile());
    return bytes;
}

// A version 2 display profile in the classic form: the display's own D65 media white and no
// 'chad' (both engines then derive the adaptation from the media white).
const QByteArray& ClassicDisplayBytes()
{
    static const QByteArray bytes = [] {
        cmsCIExyY d65;
        cmsWhitePointFromTemp(&d65, 6504);
        const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
        cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
        cmsToneCurve* curves[3] = {gamma, gamma, gamma};
        cmsHPROFILE h = cmsCreateRGBProfile(&d65, &primaries, curves);
        cmsFreeToneCurve(gamma);
        cmsSetProfileVersion(h, 2.1);
        cmsWriteTag(h, cmsSigChromaticAdaptationTag, nullptr);
        cmsCIEXYZ white;
        cmsxyY2XYZ(&white, &d65);
        cmsWriteTag(h, cmsSigMediaWhitePointTag, &white);
        return IccFixtures::SaveLcmsProfile(h);
    }();
    return bytes;
}

// Samples a Lab-to-Lab round trip, both ends in the version 2 16-bit Lab encoding.
int SampleRoundTrip(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    const auto* trip = static_cast<const std::pair<cmsHTRANSFORM, cmsHTRANSFORM>*>(cargo);
    cmsUInt16Number device[4];
    cmsDoTransform(trip->first, in, device, 1);
    cmsDoTransform(trip->second, device, out, 1);
    return 1;
}

// The press profile as a proof profile with preview tables: 'pre0' to 'pre2' hold its own Lab to
// press (by the tag's intent) and back (relative colorimetric) round trip, which is the proof
// that Little CMS computes from the same profile.
const QByteArray& ProofBytes()
{
    static const QByteArray bytes = [] {
        const QByteArray& press = IccFixtures::Fixture("cmyk_builtin");
        cmsHPROFILE proof = cmsOpenProfileFromMem(press.constData(), cmsUInt32Number(press.size()));
        LcmsProfile reader = OpenLcms(press);
        LcmsProfile lab = OpenLcms(LabBytes());
        const cmsTagSignature tags[3] = {cmsSigPreview0Tag, cmsSigPreview1Tag, cmsSigPreview2Tag};
        for (int intent = 0; intent < 3; ++intent) {
            std::pair<cmsHTRANSFORM, cmsHTRANSFORM> trip{
                cmsCreateTransform(lab.get(), TYPE_LabV2_16, reader.get(), TYPE_CMYK_16, cmsUInt32Number(intent),
                                   cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE),
                cmsCreateTransform(reader.get(), TYPE_CMYK_16, lab.get(), TYPE_LabV2_16,
                                   INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE)};
            cmsPipeline* table = cmsPipelineAlloc(nullptr, 3, 3);
            cmsStage* grid = cmsStageAllocCLut16bit(nullptr, 33, 3, 3, nullptr);
            cmsStageSampleCLut16bit(grid, SampleRoundTrip, &trip, 0);
            cmsPipelineInsertStage(table, cmsAT_END, grid);
            cmsWriteTag(proof, tags[intent], table);
            cmsPipelineFree(table);
            cmsDeleteTransform(trip.first);
            cmsDeleteTransform(trip.second);
        }
        return IccFixtures::SaveLcmsProfile(proof);
    }();
    return bytes;
}

const QByteArray& Bytes(const std::string& name)
{
    if (name == "rgb_v2_d65")
        return ClassicDisplayBytes();
    if (name == "proof")
        return ProofBytes();
    if (name == "lab")
        return LabBytes();
    if (name == "srgb")
        return SRGBBytes();
    return IccFixtures::Fixture(name);
}

enum Space { Gray, RGB, CMYK, Lab };

int ChannelsOfSpace(Space s) { return s == Gray ? 1 : s == CMYK ? 4 : 3; }

uint32_t OurFormat(Space s)
{
    switch (s) {
    case Gray: return 0x5000A;
    case RGB: return 0x6001A;
    case CMYK: return 0x80022;
    default: return 0x40018;
    }
}

cmsUInt32Number LcmsFormat(Space s)
{
    switch (s) {
    case Gray: return TYPE_GRAY_16;
    case RGB: return TYPE_RGB_16;
    case CMYK: return TYPE_CMYK_16;
    default: return TYPE_Lab_FLT;
    }
}

// The grid of input pixels: 16-bit device values, or float Lab.
std::vector<uint16_t> DeviceGrid(int channels, int points)
{
    std::vector<uint16_t> grid;
    int total = 1;
    for (int c = 0; c < channels; ++c)
        total *= points;
    for (int i = 0; i < total; ++i) {
        int rest = i;
        for (int c = 0; c < channels; ++c) {
            grid.push_back(uint16_t((rest % points) * 65535 / (points - 1)));
            rest /= points;
        }
    }
    return grid;
}

// The largest XYZ component that the 16-bit connection space carries.
constexpr double kXYZ16Ceiling = 65535.0 / 32768;

// Lab nodes of real colours that the 16-bit connection space can carry: a Lab value whose
// XYZ has a negative component names no colour, and XYZ16 ends just below 2.0 (lower still
// when a connection scales XYZ up by `ceiling`'s reciprocal); the two engines carry values
// outside that range differently (16-bit XYZ clamps, floats do not).
std::vector<float> LabGrid(int points, double ceiling)
{
    std::vector<float> grid;
    const std::vector<uint16_t> nodes = DeviceGrid(3, points);
    for (size_t i = 0; i < nodes.size(); i += 3) {
        const sCIELab lab{nodes[i] * 100.0f / 65535.0f, nodes[i + 1] * 255.0f / 65535.0f - 128.0f,
                          nodes[i + 2] * 255.0f / 65535.0f - 128.0f};
        // CIE's inverse without the engine's clamping of negative components.
        const auto inverse = [](double f) { return f > 6.0 / 29 ? f * f * f : (f - 4.0 / 29) * 108.0 / 841; };
        const double fy = (lab.L + 16.0) / 116;
        const double xyz[3] = {inverse(fy + lab.a / 500.0) * 0.9642, inverse(fy), inverse(fy - lab.b / 200.0) * 0.8249};
        if (std::any_of(xyz, xyz + 3, [ceiling](double v) { return v < 0.0 || v > ceiling; }))
            continue;
        grid.insert(grid.end(), {lab.L, lab.a, lab.b});
    }
    return grid;
}

// Converts pixels of a space into Lab floats with Little CMS (absolute-free, relative intent).
std::vector<float> ToLab(const QByteArray& profile, Space space, const void* pixels, int count)
{
    if (space == Lab) {
        const float* f = static_cast<const float*>(pixels);
        return std::vector<float>(f, f + 3 * count);
    }
    LcmsProfile p = OpenLcms(profile);
    LcmsProfile lab = OpenLcms(LabBytes());
    cmsHTRANSFORM t = cmsCreateTransform(p.get(), LcmsFormat(space), lab.get(), TYPE_Lab_FLT,
                                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    std::vector<float> out(3 * size_t(count));
    cmsDoTransform(t, pixels, out.data(), cmsUInt32Number(count));
    cmsDeleteTransform(t);
    return out;
}

// Little CMS's adaptation state is process-wide: 0 while a reference transform is made.
struct UnadaptedObserver {
    UnadaptedObserver() : previous(cmsSetAdaptationState(0.0)) {}
    ~UnadaptedObserver() { cmsSetAdaptationState(previous); }
    UnadaptedObserver(const UnadaptedObserver&) = delete;
    UnadaptedObserver& operator=(const UnadaptedObserver&) = delete;
    double previous;
};

struct Case {
    std::string input;
    Space inSpace;
    std::string output; // empty for a device link
    Space outSpace;
    int intent;
    bool bpc;
    double meanLimit = 0.5;
    double worstLimit = 2.0;
    double xyzCeiling = kXYZ16Ceiling;
    std::string proof = {}; // soft proofing through this profile when given
    int proofIntent = 3;
};

std::string Name(const Case& c)
{
    return c.input + "->" + (c.output.empty() ? "link" : c.output) + " intent " + std::to_string(c.intent)
         + (c.bpc ? " bpc" : "")
         + (c.proof.empty() ? "" : " proof " + c.proof + " intent " + std::to_string(c.proofIntent));
}

void ExpectAgreement(const Case& c)
{
    SCOPED_TRACE(Name(c));
    const auto ourIn = Load(Bytes(c.input));
    const auto ourOut = c.output.empty() ? cProfile::ptr_t() : Load(Bytes(c.output));
    ASSERT_TRUE(ourIn);
    const auto ourProof = c.proof.empty() ? cProfile::ptr_t() : Load(Bytes(c.proof));
    const int flags = kNoPrecalculation | (c.bpc ? kBlackPointCompensation : 0) | (ourProof ? kSoftProofing : 0);
    cXForm xform;
    CreateTransform(xform, ourIn.get(), OurFormat(c.inSpace), ourOut.get(), OurFormat(c.outSpace), c.intent,
                    {flags, ourProof.get(), c.proofIntent});
    ASSERT_TRUE(xform.IsValid());
    const cInternalProcessing processor(xform);

    LcmsProfile lin = OpenLcms(Bytes(c.input));
    LcmsProfile lout = c.output.empty() ? LcmsProfile() : OpenLcms(Bytes(c.output));
    const bool anyV4 = ourIn->version >= cProfile::kVersion4 || (ourOut && ourOut->version >= cProfile::kVersion4);
    const bool compensated = c.bpc || (c.proof.empty() && (c.intent == 0 || c.intent == 2) && anyV4);
    const UnadaptedObserver unadapted;
    const cmsUInt32Number referenceFlags =
        cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE | (compensated ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
    LcmsProfile lproof = c.proof.empty() ? LcmsProfile() : OpenLcms(Bytes(c.proof));
    cmsHTRANSFORM reference =
        lproof ? cmsCreateProofingTransform(lin.get(), LcmsFormat(c.inSpace), lout.get(), LcmsFormat(c.outSpace),
                                            lproof.get(), cmsUInt32Number(c.intent), cmsUInt32Number(c.proofIntent),
                                            referenceFlags | cmsFLAGS_SOFTPROOFING)
               : cmsCreateTransform(lin.get(), LcmsFormat(c.inSpace), lout.get(), LcmsFormat(c.outSpace),
                                    cmsUInt32Number(c.intent), referenceFlags);
    ASSERT_NE(reference, nullptr);

    const int inChannels = ChannelsOfSpace(c.inSpace);
    const int outChannels = ChannelsOfSpace(c.outSpace);
    std::vector<uint16_t> device = DeviceGrid(inChannels, inChannels == 4 ? 9 : 17);
    std::vector<float> lab = LabGrid(17, c.xyzCeiling);
    const void* in = c.inSpace == Lab ? static_cast<const void*>(lab.data()) : device.data();
    const int count = c.inSpace == Lab ? int(lab.size() / 3) : int(device.size() / size_t(inChannels));

    // Room for float Lab or 16-bit output alike.
    std::vector<float> ours(size_t(count) * size_t(outChannels)), theirs(ours.size());
    processor.process(in, ours.data(), count);
    cmsDoTransform(reference, in, theirs.data(), cmsUInt32Number(count));
    cmsDeleteTransform(reference);

    const QByteArray& outBytes = Bytes(c.output.empty() ? "cmyk_builtin" : c.output);
    const std::vector<float> labOurs = ToLab(outBytes, c.outSpace, ours.data(), count);
    const std::vector<float> labTheirs = ToLab(outBytes, c.outSpace, theirs.data(), count);
    double sum = 0.0, worst = 0.0;
    for (int i = 0; i < count; ++i) {
        const float* a = &labOurs[3 * size_t(i)];
        const float* b = &labTheirs[3 * size_t(i)];
        const double d = std::sqrt(double(a[0] - b[0]) * (a[0] - b[0]) + double(a[1] - b[1]) * (a[1] - b[1])
                                   + double(a[2] - b[2]) * (a[2] - b[2]));
        sum += d;
        worst = std::max(worst, d);
    }
    EXPECT_LT(sum / count, c.meanLimit);
    EXPECT_LT(worst, c.worstLimit);
}

} // namespace

TEST(XFormLcms, StageByStageTransformsAgreeWithLittleCMS)
{
    std::vector<Case> cases;
    for (int intent = 0; intent < 4; ++intent) {
        const bool absolute = intent == 3;
        for (bool bpc : {false, true}) {
            if (!absolute) {
                cases.push_back({"rgb_v2", RGB, "lab", Lab, intent, bpc});
                cases.push_back({"rgb_v2", RGB, "cmyk_builtin", CMYK, intent, bpc});
            }
            cases.push_back({"rgb_v2_d65", RGB, "lab", Lab, intent, bpc});
            cases.push_back({"rgb_v4", RGB, "lab", Lab, intent, bpc});
            cases.push_back({"rgb_v4", RGB, "cmyk_builtin", CMYK, intent, bpc});
            cases.push_back({"gray_v2", Gray, "srgb", RGB, intent, bpc});
            cases.push_back({"cmyk_builtin", CMYK, "lab", Lab, intent, bpc, 0.5, bpc ? 4.5 : 2.0});
            // Absolute colorimetry scales XYZ up by D50 over the paper white (up to 1.17).
            const bool towardsPressBlack = bpc && (intent == 0 || intent == 2);
            cases.push_back({"lab", Lab, "cmyk_builtin", CMYK, intent, bpc, 0.5, towardsPressBlack ? 3.0 : 2.0,
                             absolute ? kXYZ16Ceiling / 1.17 : kXYZ16Ceiling});
        }
    }
    cases.push_back({"link_mft2", RGB, "", CMYK, 0, false});
    for (int intent = 0; intent < 4; ++intent)
        for (bool bpc : {false, true})
            for (int proofIntent : {1, 3})
                cases.push_back({"rgb_v4", RGB, "lab", Lab, intent, bpc, 0.5, 2.0, kXYZ16Ceiling, "proof", proofIntent});
    for (const Case& c : cases)
        ExpectAgreement(c);
}

TEST(XFormLcms, MatrixShaperRGBAgreesWithLittleCMS)
{
    for (int intent : {0, 1}) {
        SCOPED_TRACE(intent);
        const auto in = Load(IccFixtures::Fixture("rgb_v2"));
        const auto out = Load(SRGBBytes());
        cXForm xform;
        CreateTransform(xform, in.get(), 0x6001A, out.get(), 0x6001A, intent, {kNoPrecalculation, nullptr, 3});
        ASSERT_TRUE(xform.IsValid());
        const cInternalProcessing processor(xform);
        LcmsProfile lin = OpenLcms(IccFixtures::Fixture("rgb_v2"));
        LcmsProfile lout = OpenLcms(SRGBBytes());
        cmsHTRANSFORM reference = cmsCreateTransform(lin.get(), TYPE_RGB_16, lout.get(), TYPE_RGB_16,
                                                     cmsUInt32Number(intent), cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
        const std::vector<uint16_t> grid = DeviceGrid(3, 17);
        std::vector<uint16_t> ours(grid.size()), theirs(grid.size());
        processor.process(grid.data(), ours.data(), int(grid.size() / 3));
        cmsDoTransform(reference, grid.data(), theirs.data(), cmsUInt32Number(grid.size() / 3));
        cmsDeleteTransform(reference);
        // sRGB's decoding, exact: the output codes back to linear light.
        const auto linear = [](uint16_t code) {
            const double v = code / 65535.0;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        // Each value agrees within 2 codes as a device value or as linear light, whichever the
        // output curve compresses: linear light in the toe, device values elsewhere.
        double worst = 0.0;
        for (size_t k = 0; k < grid.size(); ++k) {
            const double device = std::abs(int(ours[k]) - int(theirs[k]));
            const double light = std::fabs(linear(ours[k]) - linear(theirs[k])) * 65535.0;
            worst = std::max(worst, std::min(device, light));
        }
        EXPECT_LE(worst, 2.0);
    }
}

TEST(XFormLcms, BlackPointDetectionAgreesWithLittleCMS)
{
    const auto lab = BuildLabIdentityProfile(nullptr);
    for (const char* name : {"cmyk_builtin", "rgb_v2", "rgb_lut_v4"}) {
        const auto profile = Load(IccFixtures::Fixture(name));
        LcmsProfile reference = OpenLcms(IccFixtures::Fixture(name));
        // Little CMS reports no black point for absolute colorimetry; ours is measured there too.
        for (int intent = 0; intent < 3; ++intent) {
            SCOPED_TRACE(std::string(name) + " intent " + std::to_string(intent));
            sCIEXYZ ours;
            cmsCIEXYZ theirs{};
            const bool found = DetectBlackPoint(ours, *profile, intent, *lab);
            const bool referenceFound = cmsDetectBlackPoint(&theirs, reference.get(), cmsUInt32Number(intent), 0);
            ASSERT_EQ(found, bool(referenceFound));
            sCIELab a, b;
            XYZ2Lab(a, ours);
            XYZ2Lab(b, {float(theirs.X), float(theirs.Y), float(theirs.Z)});
            EXPECT_LT(DeltaE(a, b), 2.0f);
        }
    }
}

TEST(XFormLcms, BlackPointIsNeverLighterThanHalf)
{
    const auto lab = BuildLabIdentityProfile(nullptr);
    const auto cmyk = Load(IccFixtures::Fixture("cmyk_builtin"));
    for (int intent = 0; intent < 4; ++intent) {
        sCIEXYZ black;
        ASSERT_TRUE(DetectBlackPoint(black, *cmyk, intent, *lab));
        sCIELab value;
        XYZ2Lab(value, black);
        EXPECT_GT(value.L, 0.0f);
        EXPECT_LE(value.L, 50.0f);
    }
    // A profile that cannot be measured: zero and false.
    sCIEXYZ black{1.0f, 1.0f, 1.0f};
    EXPECT_FALSE(DetectBlackPoint(black, *Load(LabBytes()), 1, *lab));
    EXPECT_EQ(black.Y, 0.0f);
}
