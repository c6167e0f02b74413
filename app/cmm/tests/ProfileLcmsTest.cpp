// Agreement with Little CMS 2 on every fixture: header fields and tag sets, lookup tables
// evaluated tag by tag, matrix-shaper colours, white and black points.

#include "IccFixtures.h"
#include "ProfileTestSupport.h"

#include "cmm/ColorNumerics.h"
#include "cmm/MatrixShaper.h"

#include <lcms2.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>

using namespace Vemra::CMM;
using namespace IccFixtures;
using ProfileTestSupport::Load;
using ProfileTestSupport::Sig;

namespace {

// Little CMS handles are plain void pointers, so unique_ptr<void> needs this deleter. It is not
// called for a null handle, which lets a failed open be stored and then tested.
struct LcmsProfileCloser {
    void operator()(void* h) const { cmsCloseProfile(h); }
};
using LcmsProfile = std::unique_ptr<void, LcmsProfileCloser>;

// A separate deleter type keeps a transform from being released as a profile, although both
// handles are void pointers.
struct LcmsTransformCloser {
    void operator()(void* t) const { cmsDeleteTransform(t); }
};
using LcmsTransform = std::unique_ptr<void, LcmsTransformCloser>;

LcmsProfile Open(const QByteArray& bytes)
{
    return LcmsProfile(cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size())));
}

// Corners of the input cube plus pseudo-random points, the same on every run.
std::vector<std::vector<uint16_t>> Inputs(int channels, int count = 200)
{
    std::vector<std::vector<uint16_t>> points;
    // Bit c of the corner number chooses 0 or 0xFFFF for channel c, so corner 5 with three
    // channels is {0xFFFF, 0, 0xFFFF}. The cap limits this to 16 points; channels beyond the
    // fourth stay 0 here.
    for (int corner = 0; corner < (1 << std::min(channels, 4)); ++corner) {
        std::vector<uint16_t> p(size_t(channels), 0);
        for (int c = 0; c < std::min(channels, 4); ++c)
            p[size_t(c)] = (corner >> c) & 1 ? 0xFFFF : 0;
        points.push_back(p);
    }
    // The generator is created anew on each call, so equal channel counts get equal points. Three
    // channels with the default count give 8 + 200 = 208.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> value(0, 0xFFFF);
    for (int i = 0; i < count; ++i) {
        std::vector<uint16_t> p(static_cast<size_t>(channels));
        for (uint16_t& v : p)
            v = uint16_t(value(random));
        points.push_back(p);
    }
    return points;
}

TEST(ProfileLcmsTest, HeadersAndTagSetsAgree)
{
    for (const sFixture& f : AllFixtures()) {
        SCOPED_TRACE(f.name);
        const cProfile::ptr_t ours = Load(f.bytes);
        ASSERT_TRUE(ours);
        const LcmsProfile ref = Open(f.bytes);
        ASSERT_TRUE(ref);
        EXPECT_EQ(ours->deviceClass, uint32_t(cmsGetDeviceClass(ref.get())));
        EXPECT_EQ(ours->colorSpace, uint32_t(cmsGetColorSpace(ref.get())));
        EXPECT_EQ(ours->pcs, uint32_t(cmsGetPCS(ref.get())));
        // cmsGetEncodedICCversion gives the raw header encoding, not the decimal version number,
        // so it can be compared with the integer the engine keeps.
        EXPECT_EQ(ours->version, uint32_t(cmsGetEncodedICCversion(ref.get())));
        EXPECT_EQ(ours->renderingIntent, uint32_t(cmsGetHeaderRenderingIntent(ref.get())));
        // Sets make the comparison independent of tag order. Signatures alone are compared here;
        // tag contents are left to the later tests.
        std::set<uint32_t> refTags;
        for (cmsInt32Number i = 0; i < cmsGetTagCount(ref.get()); ++i)
            refTags.insert(uint32_t(cmsGetTagSignature(ref.get(), cmsUInt32Number(i))));
        std::set<uint32_t> ourTags;
        for (const auto& entry : ours->Tags())
            ourTags.insert(entry.first);
        EXPECT_EQ(ourTags, refTags);
    }
}

TEST(ProfileLcmsTest, XYZTagsAndDerivedPoints)
{
    for (const char* name : {"rgb_v2", "rgb_v4", "gray_v2", "bytes_rgb_curv", "bytes_rgb_lab_mft1", "cmyk_builtin"}) {
        SCOPED_TRACE(name);
        const cProfile::ptr_t ours = Load(Fixture(name));
        const LcmsProfile ref = Open(Fixture(name));
        for (uint32_t sig : {Sig("wtpt"), Sig("rXYZ"), Sig("gXYZ"), Sig("bXYZ"), Sig("bkpt")}) {
            // The returned pointer belongs to the profile, so it is not freed here and must not
            // outlive ref.
            const auto* expected = static_cast<const cmsCIEXYZ*>(cmsReadTag(ref.get(), cmsTagSignature(sig)));
            const sCIEXYZ* got = ours->TagAs<sCIEXYZ>(sig);
            // A tag must be present on both sides or on neither; one absent from both is then
            // skipped.
            ASSERT_EQ(bool(expected), bool(got));
            if (!got)
                continue;
            // ICC stores these numbers as s15Fixed16, in steps of 1/65536, so 1e-4 allows a
            // difference of about six steps.
            EXPECT_NEAR(got->X, expected->X, 1e-4);
            EXPECT_NEAR(got->Y, expected->Y, 1e-4);
            EXPECT_NEAR(got->Z, expected->Z, 1e-4);
        }
        // Before version 4 the media white is the stored tag itself, or D50 when the tag is
        // absent.
        if (ours->version < cProfile::kVersion4) {
            const sCIEXYZ* wtpt = ours->TagAs<sCIEXYZ>(Sig("wtpt"));
            EXPECT_FLOAT_EQ(ours->mediaWhite.X, wtpt ? wtpt->X : D50.X);
        }
    }
    // Version 4: the stored D50 white goes back through 'chad' to the profile's own D65.
    const cProfile::ptr_t v4 = Load(Fixture("rgb_v4"));
    cmsCIExyY d65;
    cmsWhitePointFromTemp(&d65, 6504);
    cmsCIEXYZ d65XYZ;
    cmsxyY2XYZ(&d65XYZ, &d65);
    EXPECT_NEAR(v4->mediaWhite.X, d65XYZ.X, 2e-3);
    EXPECT_NEAR(v4->mediaWhite.Y, d65XYZ.Y, 2e-3);
    EXPECT_NEAR(v4->mediaWhite.Z, d65XYZ.Z, 2e-3);
    EXPECT_EQ(v4->blackPoint.X, 0.0f);
    const cProfile::ptr_t withBlack = Load(Fixture("bytes_rgb_lab_mft1"));
    EXPECT_NEAR(withBlack->blackPoint.Z, 0.009, 1e-4);
}

// Lab in the ICC 16-bit encodings, as floats.
sCIELab LabFromV4(const uint16_t v[3])
{
    // L uses the full 16 bits, so 65535 gives 100. For a and b the neutral code is 32896: 32896 *
    // 255 / 65535 is 128, which leaves 0.
    return {v[0] * 100.0f / 65535.0f, v[1] * 255.0f / 65535.0f - 128.0f, v[2] * 255.0f / 65535.0f - 128.0f};
}

// For tables with re-encoded Lab output the tolerance bounds a colour difference instead, after
// division by 64: 64 allows a DeltaE of 1.0 and 1 allows about 0.016.
struct sTableCase {
    const char* fixture;
    uint32_t tag;
    int tolerance; // codes of the 16-bit output
};

// Tables compared as stored (the engine's and Little CMS's raw pipelines), with the version 4
// Lab re-encoding of the engine undone on the way.
TEST(ProfileLcmsTest, TablesAgreeTagByTag)
{
    const sTableCase cases[] = {
        {"link_mft2", Sig("A2B0"), 2},      {"link_mft1", Sig("A2B0"), 2},   {"link_mab", Sig("A2B0"), 24},
        {"rgb_lut_v4", Sig("A2B0"), 64},    {"rgb_lut_v4", Sig("B2A0"), 64}, {"lab_v2", Sig("A2B0"), 1},         {"lab_v4", Sig("A2B0"), 1},
        {"xyz", Sig("A2B0"), 1},            {"cmyk_builtin", Sig("A2B0"), 2}, {"bytes_mab_mba", Sig("A2B0"), 64},
        {"bytes_mab_mba", Sig("B2A0"), 64},
    };
    for (const sTableCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fixture << " " << std::hex << c.tag);
        const cProfile::ptr_t ours = Load(Fixture(c.fixture));
        ASSERT_TRUE(ours);
        const uint32_t sig = c.tag;
        const cLUT* stored = ours->TagAs<cLUT>(sig);
        ASSERT_TRUE(stored);
        // The profile hands out its table as const, so the interpolation mode is set on a copy.
        // Tetrahedral matches how Little CMS evaluates a raw table with three inputs.
        cLUT lut = *stored;
        lut.SetTetrahedral(true);
        ASSERT_TRUE(lut.IsValid());
        const LcmsProfile ref = Open(Fixture(c.fixture));
        // cmsReadTag gives the pipeline straight from the tag, without the Lab conversions that a
        // full transform adds. ref keeps ownership of it.
        const auto* pipeline = static_cast<const cmsPipeline*>(cmsReadTag(ref.get(), cmsTagSignature(sig)));
        ASSERT_TRUE(pipeline);
        ASSERT_EQ(int(cmsPipelineInputChannels(pipeline)), lut.InputCount());
        ASSERT_EQ(int(cmsPipelineOutputChannels(pipeline)), lut.OutputCount());

        // With this flag the engine's table takes version 2 Lab and converts it to version 4
        // itself, while the raw pipeline expects version 4 directly. The output flag is the mirror
        // case.
        const bool inV4 = lut.Flags() & cLUT::kInputLabV2ToV4;
        const bool outV4 = lut.Flags() & cLUT::kOutputLabV4ToV2;
        int worst = 0;
        double worstDeltaE = 0;
        for (const auto& point : Inputs(lut.InputCount())) {
            uint16_t in[16] = {};
            uint16_t ourIn[16] = {};
            std::copy(point.begin(), point.end(), in);
            std::copy(point.begin(), point.end(), ourIn);
            if (inV4)
                for (int i = 0; i < 3; ++i) {
                    // Scaling to 65280 first keeps the next step within 16 bits: 65280 * 257 / 256
                    // is exactly 65535, while an unscaled 65535 would go past the top and wrap.
                    ourIn[i] = uint16_t(std::lround(in[i] * 65280.0 / 65535.0));
                    // Derived from the rounded ourIn and not from the original point, so both
                    // engines receive the same colour. 32768 becomes 32896, the neutral a and b of
                    // version 4.
                    in[i] = uint16_t((ourIn[i] * 257 + 128) >> 8);
                }
            uint16_t expected[16] = {};
            uint16_t got[16] = {};
            cmsPipelineEval16(in, expected, pipeline);
            lut.Eval(ourIn, got);
            // One colour has different codes on the two sides, L 100 being 65280 in version 2 and
            // 65535 in version 4. The results are therefore decoded and compared as DeltaE.
            if (outV4) {
                sCIELab mine;
                LabFromLabV2(mine, got);
                worstDeltaE = std::max<double>(worstDeltaE, DeltaE(mine, LabFromV4(expected)));
                continue;
            }
            for (int o = 0; o < lut.OutputCount(); ++o)
                worst = std::max(worst, std::abs(int(got[o]) - int(expected[o])));
        }
        // A table feeds one of the two maxima and the other stays 0, so both limits can be checked
        // without asking which applies.
        EXPECT_LE(worst, c.tolerance);
        EXPECT_LE(worstDeltaE, c.tolerance / 64.0);
    }
}

// The 8-bit separation table of the CMYK resource against Little CMS's whole Lab-to-CMYK
// conversion: both read the table in the standard 8-bit Lab encoding and interpolate it
// trilinearly, as Little CMS does for tables with Lab input.
TEST(ProfileLcmsTest, CMYKSeparationAgrees)
{
    const cProfile::ptr_t ours = Load(Fixture("cmyk_builtin"));
    ASSERT_TRUE(ours);
    // This refers to the table inside the profile, so ours must stay alive. It keeps the
    // interpolation mode it was loaded with, unlike the copies switched to tetrahedral above.
    const cLUT& b2a = *ours->TagAs<cLUT>(Sig("B2A0"));
    ASSERT_TRUE(b2a.IsValid());
    const LcmsProfile cmyk = Open(Fixture("cmyk_builtin"));
    const LcmsProfile lab(cmsCreateLab2Profile(nullptr));
    // Perceptual intent selects B2A0, the table read above. NOOPTIMIZE keeps Little CMS from
    // replacing its pipeline with a resampled table, whose own error would enter the comparison.
    const LcmsTransform xform(cmsCreateTransform(lab.get(), TYPE_Lab_DBL, cmyk.get(), TYPE_CMYK_16,
                                                 INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
    ASSERT_TRUE(xform);
    int worst = 0;
    // The steps give 13 values of L and 6 each of a and b, 468 colours in all.
    for (float L = 10; L <= 95; L += 7)
        for (float a = -40; a <= 40; a += 16)
            for (float b = -40; b <= 40; b += 16) {
                const cmsCIELab in{L, a, b};
                uint16_t expected[4];
                cmsDoTransform(xform.get(), &in, expected, 1);
                uint16_t encoded[3];
                // Little CMS receives the colour as doubles but the engine as 16-bit codes, L 10
                // being 6528, so the limit of 4 codes has to cover that rounding too.
                LabToLabV2(encoded, sCIELab{L, a, b});
                uint16_t got[4];
                b2a.Eval(encoded, got);
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, std::abs(int(got[c]) - int(expected[c])));
            }
    EXPECT_LE(worst, 4);
}

// The limits belong to the two directions: an absolute error from device to XYZ, on a scale where
// white has a Y of 1, and 16-bit codes from XYZ back to the device.
struct sShaperCase {
    const char* fixture;
    double xyzTolerance;
    int deviceTolerance; // codes; reversed curves keep their table's length
};

TEST(ProfileLcmsTest, MatrixShapersAgree)
{
    const LcmsProfile xyz(cmsCreateXYZProfile());
    const sShaperCase cases[] = {{"rgb_v2", 2e-3, 20},         {"rgb_v4", 2e-3, 20},
                                 {"gray_v2", 2e-3, 20},        {"gray_v4", 2e-3, 20},
                                 {"bytes_rgb_curv", 2e-3, 96}, {"bytes_gray_v4_mluc", 2e-3, 20}};
    for (const sShaperCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        const cProfile::ptr_t ours = Load(Fixture(c.fixture));
        ASSERT_TRUE(ours && ours->IsMatrixShaper());
        const bool gray = ours->colorSpace == Sig("GRAY");
        const cMatrixShaper forward = BuildRGBInputShaper(*ours);
        // The RGB builders serve gray profiles too; their shapers still read and write three
        // device channels.
        const cMatrixShaper backward = BuildRGBOutputShaper(*ours);
        ASSERT_TRUE(forward.IsUsable());
        ASSERT_TRUE(backward.IsUsable());
        const LcmsProfile ref = Open(Fixture(c.fixture));
        const cmsUInt32Number deviceFormat = gray ? TYPE_GRAY_16 : TYPE_RGB_16;
        // NOOPTIMIZE makes Little CMS run the curves and matrix themselves, so the limits are not
        // spent on the error of a precomputed table.
        const LcmsTransform toXYZ(cmsCreateTransform(ref.get(), deviceFormat, xyz.get(), TYPE_XYZ_DBL,
                                                     INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE));
        const LcmsTransform fromXYZ(cmsCreateTransform(xyz.get(), TYPE_XYZ_DBL, ref.get(), deviceFormat,
                                                       INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE));
        ASSERT_TRUE(toXYZ && fromXYZ);
        double worstXYZ = 0;
        int worstDevice = 0;
        for (const auto& point : Inputs(3, 100)) {
            // For gray the engine gets one value in all three channels, while Little CMS reads
            // just the first element because its format has a single channel.
            uint16_t device[3] = {point[0], gray ? point[0] : point[1], gray ? point[0] : point[2]};
            uint16_t pcs[3];
            forward.Eval(device, pcs);
            sCIEXYZ mine;
            XYZFromXYZ16(mine, pcs);
            cmsCIEXYZ expected;
            cmsDoTransform(toXYZ.get(), device, &expected, 1);
            worstXYZ = std::max({worstXYZ, std::fabs(mine.X - expected.X), std::fabs(mine.Y - expected.Y),
                                 std::fabs(mine.Z - expected.Z)});

            // Back to the device from the reference's XYZ; skip the darkest colours, where
            // inverse curves are steep and both engines only approximate them.
            if (expected.Y < 0.02)
                continue;
            // Starting from the reference's XYZ keeps errors of the forward shaper out of the
            // backward check.
            uint16_t encoded[3];
            XYZToXYZ16(encoded, sCIEXYZ{float(expected.X), float(expected.Y), float(expected.Z)});
            uint16_t back[3];
            backward.Eval(encoded, back);
            uint16_t refBack[3] = {};
            cmsDoTransform(fromXYZ.get(), &expected, refBack, 1);
            // A colour can pass the brightness test and still have nearly empty channels, such as
            // green and blue in a saturated red. Channels whose reference is below 0x1000 are
            // therefore skipped one by one. For gray, Little CMS writes the first element alone.
            for (int ch = 0; ch < (gray ? 1 : 3); ++ch)
                if (refBack[ch] >= 0x1000)
                    worstDevice = std::max(worstDevice, std::abs(int(back[ch]) - int(refBack[ch])));
        }
        EXPECT_LE(worstXYZ, c.xyzTolerance);
        EXPECT_LE(worstDevice, c.deviceTolerance);
    }
}

// The joined shaper goes from device to device in one Eval, so it is judged by its end result
// against a transform between the same two profiles.
TEST(ProfileLcmsTest, RGBToRGBShaperAgrees)
{
    const cProfile::ptr_t in = Load(Fixture("rgb_v2"));
    const cProfile::ptr_t out = Load(Fixture("bytes_rgb_curv"));
    const cMatrixShaper joined = BuildRGBToRGBShaper(*in, *out);
    ASSERT_TRUE(joined.IsUsable());
    // Masking and then comparing with the whole constant requires all of its bits to be set, where
    // a plain truth test would accept any one of them.
    EXPECT_EQ(joined.Flags() & cMatrixShaper::kDeviceToDevice, uint32_t(cMatrixShaper::kDeviceToDevice));
    const LcmsProfile refIn = Open(Fixture("rgb_v2"));
    const LcmsProfile refOut = Open(Fixture("bytes_rgb_curv"));
    const LcmsTransform xform(cmsCreateTransform(refIn.get(), TYPE_RGB_16, refOut.get(), TYPE_RGB_16,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE));
    // Entries of a 300-entry table lie 65535 / 299, about 219 codes, apart, so the limit of 96
    // below stays under half a step.
    int worst = 0;
    for (const auto& point : Inputs(3, 100)) {
        const uint16_t device[3] = {point[0], point[1], point[2]};
        uint16_t got[3];
        uint16_t expected[3];
        joined.Eval(device, got);
        cmsDoTransform(xform.get(), device, expected, 1);
        // The darkest outputs run through the steep start of the inverse curves.
        for (int c = 0; c < 3; ++c)
            if (expected[c] >= 0x1000)
                worst = std::max(worst, std::abs(int(got[c]) - int(expected[c])));
    }
    // The output's red curve is a 300-entry table, reversed at 300 entries.
    EXPECT_LE(worst, 96);
}

} // namespace
