// Transforms through a list of profiles: against the two-profile transforms they are made of,
// against Little CMS 2's multi-profile transform, with a device link built here, and the lists
// that give no transform.

#include "cmm/BuiltinProfiles.h"
#include "cmm/ColorNumerics.h"
#include "cmm/Precalculation.h"
#include "cmm/Processing.h"
#include "cmm/XForm.h"

#include "IccFixtures.h"
#include "LcmsReference.h"
#include "testsupport/LogCapture.h"
#include "ProfileTestSupport.h"

#include "pixelformat/ColorFormatCode.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using Vemra::Testing::LogCapture;
using namespace Vemra::CMM;
using ProfileTestSupport::Load;

namespace {

// Wide-gamut primaries with the sRGB curve, D50 white.
const QByteArray& WideBytes()
{
    static const QByteArray bytes = [] {
        const cmsCIExyY white{0.3457, 0.3585, 1.0};
        const cmsCIExyYTRIPLE primaries{{0.7347, 0.2653, 1.0}, {0.1152, 0.8264, 1.0}, {0.1566, 0.0177, 1.0}};
        const double params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
        cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
        cmsToneCurve* curves[3] = {curve, curve, curve};
        const QByteArray saved = IccFixtures::SaveLcmsProfile(cmsCreateRGBProfile(&white, &primaries, curves));
        cmsFreeToneCurve(curve);
        return saved;
    }();
    return bytes;
}

// A device link from sRGB to the wide-gamut space, made by Little CMS.
const QByteArray& SRGBToWideLinkBytes()
{
    static const QByteArray bytes = [] {
        const LcmsReference::Profile srgb = LcmsReference::Open(LcmsReference::SRGBBytes());
        const LcmsReference::Profile wide = LcmsReference::Open(WideBytes());
        const LcmsReference::Transform t(cmsCreateTransform(srgb.get(), TYPE_RGB_16, wide.get(), TYPE_RGB_16,
                                                            INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOWHITEONWHITEFIXUP));
        return IccFixtures::SaveLcmsProfile(cmsTransform2DeviceLink(t.get(), 4.3, 0));
    }();
    return bytes;
}

struct sProfiles {
    cProfile::ptr_t srgb = Load(LcmsReference::SRGBBytes());
    cProfile::ptr_t wide = Load(WideBytes());
    cProfile::ptr_t cmyk = Load(LcmsReference::CMYKBytes());
    cProfile::ptr_t lab = BuildLabIdentityProfile(nullptr);
    cProfile::ptr_t link = Load(SRGBToWideLinkBytes());
};

const sProfiles& Profiles()
{
    static const sProfiles profiles;
    return profiles;
}

// RGB nodes of a 17-point grid in 8 bits (0, 16, 32, ..., 255) and in 16 bits.
std::vector<uint8_t> Grid8()
{
    std::vector<uint8_t> grid;
    for (int r = 0; r < 17; ++r)
        for (int g = 0; g < 17; ++g)
            for (int b = 0; b < 17; ++b)
                for (int v : {r, g, b})
                    grid.push_back(uint8_t(std::min(v * 16, 255)));
    return grid;
}

std::vector<uint16_t> Grid16()
{
    std::vector<uint16_t> grid;
    for (uint8_t v : Grid8())
        grid.push_back(uint16_t(v * 257));
    return grid;
}

template <class T>
std::vector<T> Convert(const cXForm& xform, const std::vector<T>& in, int inChannels, int outChannels)
{
    const int count = int(in.size()) / inChannels;
    std::vector<T> out(size_t(count) * size_t(outChannels));
    cInternalProcessing(xform).process(in.data(), out.data(), count);
    return out;
}

int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

struct sDeltaE {
    double mean = 0.0;
    double worst = 0.0;
};

// CIE76 differences between two lists of 16-bit sRGB colours, measured through Little CMS.
sDeltaE DeltaEOfSRGB16(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b)
{
    const LcmsReference::Profile srgb = LcmsReference::Open(LcmsReference::SRGBBytes());
    const LcmsReference::Profile lab(cmsCreateLab4Profile(nullptr));
    const LcmsReference::Transform t(
        cmsCreateTransform(srgb.get(), TYPE_RGB_16, lab.get(), TYPE_Lab_FLT, INTENT_RELATIVE_COLORIMETRIC, 0));
    const int count = int(a.size() / 3);
    std::vector<float> la(a.size()), lb(b.size());
    cmsDoTransform(t.get(), a.data(), la.data(), cmsUInt32Number(count));
    cmsDoTransform(t.get(), b.data(), lb.data(), cmsUInt32Number(count));
    sDeltaE d;
    for (int i = 0; i < count; ++i) {
        const float* p = &la[3 * size_t(i)];
        const float* q = &lb[3 * size_t(i)];
        const double e = DeltaE({p[0], p[1], p[2]}, {q[0], q[1], q[2]});
        d.mean += e / count;
        d.worst = std::max(d.worst, e);
    }
    return d;
}

} // namespace

// Round trips the identity within one 8-bit step: sRGB through Lab and back, and a device link
// from sRGB to the wide-gamut space followed by that space's profile back to sRGB (the link
// leads straight into the next profile's colour space).
TEST(ProfileListTransform, RoundTripsAreTheIdentityWithinOneStep)
{
    const sProfiles& p = Profiles();
    ASSERT_TRUE(p.link);
    const std::vector<const cProfile*> lists[] = {{p.srgb.get(), p.lab.get(), p.srgb.get()},
                                                  {p.link.get(), p.wide.get(), p.srgb.get()}};
    for (const std::vector<const cProfile*>& list : lists) {
        SCOPED_TRACE(list.front() == p.link.get() ? "device link" : "through Lab");
        cXForm xform;
        CreateTransform(xform, list, ColorFormat::RGB8, ColorFormat::RGB8, 1, 0);
        ASSERT_TRUE(xform.IsValid());
        EXPECT_NE(RoutineOf(xform), eXFormRoutine::StageByStage);
        const std::vector<uint8_t> grid = Grid8();
        EXPECT_LE(LargestDifference(Convert(xform, grid, 3, 3), grid), 1);
    }
}

// The chain against its steps run one after the other in 16 bits: within one 8-bit step
// between RGB spaces; through the press profile within mean 0.1 and maximum 0.5 CIE76 (the
// chain's 33-point table against exact steps; measured 0.03 and 0.32).
TEST(ProfileListTransform, ChainOfThreeEqualsItsTwoSteps)
{
    const sProfiles& p = Profiles();
    struct Case {
        const char* name;
        const cProfile* middle;
        uint32_t middleFormat;
    };
    const Case cases[] = {
        {"through wide-gamut RGB", p.wide.get(), ColorFormat::RGB16},
        {"through the press", p.cmyk.get(), ColorFormat::CMYK16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int middleChannels = int(ColorFormat::colorChannelsField(c.middleFormat));
        cXForm first, second;
        CreateTransform(first, p.srgb.get(), ColorFormat::RGB16, c.middle, c.middleFormat, 1, kNoPrecalculation,
                        nullptr, 3);
        CreateTransform(second, c.middle, c.middleFormat, p.srgb.get(), ColorFormat::RGB16, 1, kNoPrecalculation,
                        nullptr, 3);
        ASSERT_TRUE(first.IsValid() && second.IsValid());
        const std::vector<uint16_t> grid = Grid16();
        const std::vector<uint16_t> stepwise = Convert(second, Convert(first, grid, 3, middleChannels), middleChannels, 3);

        const cProfile* list[] = {p.srgb.get(), c.middle, p.srgb.get()};
        cXForm chain;
        CreateTransform(chain, list, ColorFormat::RGB16, ColorFormat::RGB16, 1, 0);
        ASSERT_TRUE(chain.IsValid());
        const std::vector<uint16_t> chained = Convert(chain, grid, 3, 3);
        if (c.middle == p.wide.get()) {
            std::vector<uint8_t> a, b;
            for (size_t i = 0; i < grid.size(); ++i) {
                a.push_back(uint8_t((chained[i] + 127) / 257));
                b.push_back(uint8_t((stepwise[i] + 127) / 257));
            }
            EXPECT_LE(LargestDifference(a, b), 1);
        } else {
            const sDeltaE d = DeltaEOfSRGB16(chained, stepwise);
            EXPECT_LT(d.mean, 0.1);
            EXPECT_LT(d.worst, 0.5);
        }
    }
}

// Against Little CMS's multi-profile transform on a 17^3 grid (its adaptation state 0, as in
// every transform of ours): sRGB through the press profile and back, relative colorimetric,
// within mean 0.05 and maximum 0.25 CIE76 (measured 0.009 and 0.11).
TEST(ProfileListTransform, AgreesWithLittleCMS)
{
    const sProfiles& p = Profiles();
    const cProfile* list[] = {p.srgb.get(), p.cmyk.get(), p.srgb.get()};
    cXForm xform;
    CreateTransform(xform, list, ColorFormat::RGB16, ColorFormat::RGB16, 1, 0);
    ASSERT_TRUE(xform.IsValid());
    const std::vector<uint16_t> grid = Grid16();
    const std::vector<uint16_t> ours = Convert(xform, grid, 3, 3);

    const LcmsReference::Profile srgb = LcmsReference::Open(LcmsReference::SRGBBytes());
    const LcmsReference::Profile cmyk = LcmsReference::Open(LcmsReference::CMYKBytes());
    // Little CMS takes a middle profile once into its device space and once out of it.
    cmsHPROFILE handles[] = {srgb.get(), cmyk.get(), cmyk.get(), srgb.get()};
    const double previous = cmsSetAdaptationState(0.0);
    const LcmsReference::Transform reference(
        cmsCreateMultiprofileTransform(handles, 4, TYPE_RGB_16, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, 0));
    cmsSetAdaptationState(previous);
    ASSERT_TRUE(reference);
    std::vector<uint16_t> theirs(grid.size());
    cmsDoTransform(reference.get(), grid.data(), theirs.data(), cmsUInt32Number(grid.size() / 3));

    const sDeltaE d = DeltaEOfSRGB16(ours, theirs);
    EXPECT_LT(d.mean, 0.05);
    EXPECT_LT(d.worst, 0.25);
}

TEST(ProfileListTransform, ListsWithoutTransform)
{
    const sProfiles& p = Profiles();
    struct Case {
        const char* name;
        std::vector<const cProfile*> list;
        uint32_t inputFormat;
        const char* critical; // null: no message
    };
    const Case cases[] = {
        {"one profile", {p.srgb.get()}, ColorFormat::RGB8, nullptr},
        {"two with a device link", {p.link.get(), p.srgb.get()}, ColorFormat::RGB8, nullptr},
        {"two with an abstract profile", {p.srgb.get(), p.lab.get()}, ColorFormat::RGB8, nullptr},
        {"a device link at the end", {p.srgb.get(), p.wide.get(), p.link.get()}, ColorFormat::RGB8,
         "A device link cannot end a profile list\n"},
        {"input format of another space", {p.srgb.get(), p.lab.get(), p.srgb.get()}, ColorFormat::CMYK8,
         "Input profile is operating on wrong colorspace\n"},
        {"device link into another space", {p.link.get(), p.cmyk.get(), p.srgb.get()}, ColorFormat::RGB8, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LogCapture log;
        cXForm xform;
        CreateTransform(xform, c.list, c.inputFormat, ColorFormat::RGB8, 1, 0);
        EXPECT_FALSE(xform.IsValid());
        if (c.critical)
            EXPECT_TRUE(log.hasCritical("lib.cmm", QString::fromLatin1(c.critical)));
        else
            EXPECT_EQ(log.count(), 0);
    }
}

// Two ordinary profiles make exactly the two-profile transform.
TEST(ProfileListTransform, TwoProfilesMakeTheTwoProfileTransform)
{
    const sProfiles& p = Profiles();
    const cProfile* list[] = {p.srgb.get(), p.wide.get()};
    cXForm listed, direct;
    CreateTransform(listed, list, ColorFormat::RGB8, ColorFormat::RGB8, 0, kBlackPointCompensation);
    CreateTransform(direct, p.srgb.get(), ColorFormat::RGB8, p.wide.get(), ColorFormat::RGB8, 0,
                    kBlackPointCompensation, nullptr, 3);
    ASSERT_TRUE(listed.IsValid() && direct.IsValid());
    const std::vector<uint8_t> grid = Grid8();
    EXPECT_EQ(Convert(listed, grid, 3, 3), Convert(direct, grid, 3, 3));
}
