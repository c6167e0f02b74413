// Precalculated Gray-to-RGB transforms over the whole 8-bit gray ramp, against Little CMS 2
// evaluating stage by stage (its own 8-bit gray shortcut shares the shadow fault that is tested
// here) and against our own stage-by-stage transforms: the shadows through an output profile whose tone
// curves are tables (black must map back to exactly black), and the highlights in the absolute
// intent between different whites (where red clips before green and blue).

#include "cmm/ColorNumerics.h"
#include "cmm/Processing.h"
#include "cmm/XForm.h"

#include "IccFixtures.h"
#include "LcmsReference.h"
#include "ProfileTestSupport.h"

#include "pixelformat/ColorFormatCode.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace Vemra::CMM;
using ProfileTestSupport::Load;

namespace {

// Linear gray: its shadows need the steepest part of the output curves.
QByteArray LinearGray(const cmsCIExyY& white)
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0);
    const QByteArray bytes = IccFixtures::SaveLcmsProfile(cmsCreateGrayProfile(&white, curve));
    cmsFreeToneCurve(curve);
    return bytes;
}

// An RGB profile with the D65 white, the primaries and one curve for the three channels.
QByteArray RGBProfile(const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve)
{
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const QByteArray bytes = IccFixtures::SaveLcmsProfile(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

// sRGB whose tone curves are stored as 1024-entry tables rather than parametric curves.
QByteArray TabulatedSRGB()
{
    std::vector<cmsUInt16Number> table(1024);
    for (size_t i = 0; i < table.size(); ++i) {
        const double v = double(i) / 1023.0;
        table[i] = cmsUInt16Number(std::lround(65535.0 * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4))));
    }
    return RGBProfile({{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}},
                      cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(table.size()), table.data()));
}

// Primaries of the common wide print-and-web RGB space, gamma 563/256.
QByteArray WidePrintRGB()
{
    return RGBProfile({{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}}, cmsBuildGamma(nullptr, 563.0 / 256.0));
}

std::array<uint8_t, 256 * 3> OursOnRamp(const QByteArray& gray, const QByteArray& rgb, int intent, int32_t flags)
{
    const auto in = Load(gray);
    const auto out = Load(rgb);
    cXForm xform;
    CreateTransform(xform, in.get(), ColorFormat::Gray8, out.get(), ColorFormat::RGB8, intent, {flags, nullptr, 3});
    EXPECT_TRUE(xform.IsValid());
    std::array<uint8_t, 256> ramp;
    for (int i = 0; i < 256; ++i)
        ramp[size_t(i)] = uint8_t(i);
    std::array<uint8_t, 256 * 3> result{};
    if (xform.IsValid())
        cInternalProcessing(xform).process(ramp.data(), result.data(), 256);
    return result;
}

sCIELab LabOfSRGB8(const LcmsReference::Profile& srgb, const uint8_t* rgb)
{
    LcmsReference::Profile lab(cmsCreateLab4Profile(nullptr));
    const LcmsReference::Transform t(
        cmsCreateTransform(srgb.get(), TYPE_RGB_8, lab.get(), TYPE_Lab_FLT, INTENT_RELATIVE_COLORIMETRIC, 0));
    float v[3];
    cmsDoTransform(t.get(), rgb, v, 1);
    return {v[0], v[1], v[2]};
}

} // namespace

TEST(GrayRampLcms, ShadowsIntoTabulatedSRGBAgreeWithLittleCMS)
{
    const QByteArray gray = LinearGray(*cmsD50_xyY());
    const QByteArray srgb = TabulatedSRGB();
    const std::array<uint8_t, 256 * 3> ours = OursOnRamp(gray, srgb, 0, kBlackPointCompensation);

    const LcmsReference::Profile lin = LcmsReference::Open(gray), lout = LcmsReference::Open(srgb);
    const double previous = cmsSetAdaptationState(0.0);
    const LcmsReference::Transform reference(cmsCreateTransform(lin.get(), TYPE_GRAY_8, lout.get(), TYPE_RGB_8,
                                                                INTENT_PERCEPTUAL,
                                                                cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOOPTIMIZE));
    cmsSetAdaptationState(previous);
    std::array<uint8_t, 256> ramp;
    for (int i = 0; i < 256; ++i)
        ramp[size_t(i)] = uint8_t(i);
    std::array<uint8_t, 256 * 3> theirs{};
    cmsDoTransform(reference.get(), ramp.data(), theirs.data(), 256);

    double worst = 0.0;
    for (size_t i = 0; i < 256; ++i)
        worst = std::max(worst, double(DeltaE(LabOfSRGB8(lout, &ours[3 * i]), LabOfSRGB8(lout, &theirs[3 * i]))));
    EXPECT_LT(worst, 1.0);
    EXPECT_EQ(ours[0], theirs[0]);
}

TEST(GrayRampLcms, AbsoluteHighlightsIntoAnotherWhiteStayApart)
{
    const QByteArray gray = LinearGray(*cmsD50_xyY());
    const QByteArray rgb = WidePrintRGB();
    const std::array<uint8_t, 256 * 3> table = OursOnRamp(gray, rgb, 3, 0);
    const std::array<uint8_t, 256 * 3> staged = OursOnRamp(gray, rgb, 3, kNoPrecalculation);
    for (size_t gray8 : {230u, 254u, 255u}) {
        SCOPED_TRACE(gray8);
        for (size_t c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(int(table[3 * gray8 + c]) - int(staged[3 * gray8 + c])), 1) << c;
    }
    const auto at = [&](size_t gray8) { return std::array{table[3 * gray8], table[3 * gray8 + 1], table[3 * gray8 + 2]}; };
    EXPECT_NE(at(230), at(254));
    EXPECT_NE(at(230), at(255));
}
