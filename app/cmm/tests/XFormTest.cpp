/*
 * Checks how CreateTransform fills a cXForm from profiles, format codes, an intent and proofing
 * options. The tests load fixture profiles or assemble small ones by hand, then look at validity,
 * at critical messages captured from the lib.cmm log, or at the 16-bit words that Run writes. A
 * refusal shows up as an invalid transform plus a message, while some messages accompany a
 * transform that still works, so validity and log are asserted separately. Conversion results are
 * judged against another transform's output, except for the fixed alarm colour of the gamut check.
 */
#include "cmm/BuiltinProfiles.h"
#include "cmm/Processing.h"
#include "cmm/Profile.h"
#include "cmm/XForm.h"

#include "IccFixtures.h"
#include "testsupport/LogCapture.h"
#include "ProfileTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using Vemra::Testing::LogCapture;
using namespace Vemra::CMM;
using ProfileTestSupport::Load;

TEST(XForm, RefusedConstructionsLeaveAnInvalidTransform)
{
    const auto rgb = Load(IccFixtures::Fixture("rgb_v2"));
    const auto cmyk = Load(IccFixtures::Fixture("cmyk_builtin"));
    // Only the device class is set; that is enough for the two named-colour rows, one using the
    // profile as input and one as output.
    cProfile::ptr_t named(new cProfile);
    named->deviceClass = IccSignature("nmcl");
    struct Case {
        const cProfile* in;
        uint32_t inFormat;
        const cProfile* out;
        uint32_t outFormat;
        int intent;
        int proofIntent;
        const char* message;
    };
    // Rows vary an RGB to RGB request with intent 0 and proof intent 3. Intents 4 and -1 lie just
    // outside 0 to 3 on either side, and proof intent 7 shows that the proof intent is checked
    // even when no proof profile is given.
    const Case cases[] = {
        {rgb.get(), 0x6001A, rgb.get(), 0x6001A, 4, 3, "CreateTransform: intent mismatch\n"},
        {rgb.get(), 0x6001A, rgb.get(), 0x6001A, -1, 3, "CreateTransform: intent mismatch\n"},
        {rgb.get(), 0x6001A, rgb.get(), 0x6001A, 0, 7, "CreateTransform: intent mismatch\n"},
        {nullptr, 0x6001A, rgb.get(), 0x6001A, 0, 3, "Input profile cannot be nullptr!\n"},
        {rgb.get(), 0x6001A, nullptr, 0x6001A, 0, 3, "Output profile cannot be null!\n"},
        {cmyk.get(), 0x6001A, rgb.get(), 0x6001A, 0, 3, "Input profile is operating on wrong colorspace\n"},
        {rgb.get(), 0x6001A, cmyk.get(), 0x6001A, 0, 3, "Output profile is operating on wrong colorspace\n"},
        {named.get(), 0x1A, rgb.get(), 0x6001A, 0, 3, "Named color not supported\n"},
        {rgb.get(), 0x1A, named.get(), 0x1A, 0, 3, "Named color profiles are not supported as output\n"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each row, so a message logged by an earlier row cannot satisfy this
        // one; the three intent rows expect the same text.
        LogCapture log;
        cXForm xform;
        CreateTransform(xform, c.in, c.inFormat, c.out, c.outFormat, c.intent, {kNoPrecalculation, nullptr, c.proofIntent});
        EXPECT_FALSE(xform.IsValid()) << c.message;
        EXPECT_TRUE(log.hasCritical("lib.cmm", c.message)) << c.message;
        // Processors over it convert nothing.
        cInternalProcessing processor(xform);
        // The input is all 1 and the output all 7, so an output still full of 7 proves that
        // nothing was written, neither converted values, copied input nor zeros.
        std::vector<uint16_t> in(8, 1), out(8, 7);
        processor.process(in.data(), out.data(), 1);
        EXPECT_EQ(out, std::vector<uint16_t>(8, 7));
    }
}

TEST(XForm, BareFormatsFitAnyProfile)
{
    const auto cmyk = Load(IccFixtures::Fixture("cmyk_builtin"));
    const auto lab = BuildLabIdentityProfile(nullptr);
    cXForm xform;
    // The same CMYK profile is refused with 0x6001A in the table above, but 0x22 and 0x1A, which
    // have no bits above the low byte, are accepted.
    CreateTransform(xform, cmyk.get(), 0x22, lab.get(), 0x1A, 1, {kNoPrecalculation, nullptr, 3});
    EXPECT_TRUE(xform.IsValid());
}

TEST(XForm, DeviceLinkIgnoresAnOutputProfileWithAMessage)
{
    const auto link = Load(IccFixtures::Fixture("link_mft2"));
    const auto rgb = Load(IccFixtures::Fixture("rgb_v2"));
    LogCapture log;
    cXForm xform;
    // The extra output profile is reported but does not invalidate the transform.
    CreateTransform(xform, link.get(), 0x6001A, rgb.get(), 0x80022, 2, {kNoPrecalculation, nullptr, 3});
    EXPECT_TRUE(xform.IsValid());
    EXPECT_TRUE(log.hasCritical("lib.cmm",
                                "Output Profile profile should be nullptr, since this is a device-link transform\n"));
    cXForm wrong;
    // Passing nullptr as output is the regular form for a device link, so the refusal comes from
    // the input format: 0x80022 here, where the accepted call had 0x6001A. The log is shared with
    // the first call, which works because the two messages differ.
    CreateTransform(wrong, link.get(), 0x80022, nullptr, 0x80022, 0, {kNoPrecalculation, nullptr, 3});
    EXPECT_FALSE(wrong.IsValid());
    EXPECT_TRUE(log.hasCritical("lib.cmm", "Device link is operating on wrong colorspace on input\n"));
}

TEST(XForm, SupportsIntentByTagsOrMatrixShaper)
{
    const auto rgb = Load(IccFixtures::Fixture("rgb_v2"));
    const auto link = Load(IccFixtures::Fixture("link_mft2"));
    for (uint32_t intent = 0; intent < 4; ++intent)
        for (uint32_t direction = 0; direction < 3; ++direction)
            EXPECT_TRUE(SupportsIntent(rgb.get(), intent, direction));
    // The link answers yes for the intent stored in its own header and no for the next one, unlike
    // the RGB profile, which accepts all twelve intent and direction pairs above.
    EXPECT_EQ(SupportsIntent(link.get(), link->renderingIntent, 0), true);
    EXPECT_EQ(SupportsIntent(link.get(), link->renderingIntent + 1, 0), false);
    LogCapture log;
    // Directions run from 0 to 2, so 3 is the first value out of range; it gives false and a
    // critical message.
    EXPECT_FALSE(SupportsIntent(rgb.get(), 0, 3));
    EXPECT_TRUE(log.hasCritical("lib.cmm", "Unexpected direction 3"));
}

TEST(XForm, CopiesAndSwapsCarryTheWholeTransform)
{
    const auto rgb = Load(IccFixtures::Fixture("rgb_v2"));
    const auto lab = BuildLabIdentityProfile(nullptr);
    cXForm built;
    CreateTransform(built, rgb.get(), 0x6001A, lab.get(), 0x4001A, 1, {kNoPrecalculation, nullptr, 3});
    ASSERT_TRUE(built.IsValid());
    const uint16_t in[3] = {40000, 20000, 10000};
    // Sixteen words leave room beyond the three channels that are compared.
    uint16_t expected[16] = {}, got[16] = {};
    built.Run(in, expected);
    const cXForm copy(built);
    copy.Run(in, got);
    EXPECT_EQ(std::vector<uint16_t>(got, got + 3), std::vector<uint16_t>(expected, expected + 3));
    cXForm empty;
    // Swap must move both ways: the built transform takes over the empty state and becomes
    // invalid, while the formerly empty one now has to give the original result.
    empty.Swap(built);
    EXPECT_FALSE(built.IsValid());
    ASSERT_TRUE(empty.IsValid());
    empty.Run(in, got);
    EXPECT_EQ(std::vector<uint16_t>(got, got + 3), std::vector<uint16_t>(expected, expected + 3));
}

TEST(XForm, ProofingThroughTheProofDevice)
{
    const auto rgb = Load(IccFixtures::Fixture("rgb_v2"));
    const auto cmyk = Load(IccFixtures::Fixture("cmyk_builtin"));
    const auto lab = BuildLabIdentityProfile(nullptr);
    const uint16_t saturatedBlue[3] = {0, 0, 65535};
    const uint16_t midGray[3] = {30000, 30000, 30000};
    // Reference without proofing, with the same profiles, formats and intent as the proofed
    // transforms below, so that differences come from the proofing options alone.
    cXForm plain;
    CreateTransform(plain, rgb.get(), 0x6001A, lab.get(), 0x4001A, 1, {kNoPrecalculation, nullptr, 3});
    ASSERT_TRUE(plain.IsValid());
    const auto run = [](const cXForm& x, const uint16_t* in) {
        uint16_t out[16] = {};
        x.Run(in, out);
        return std::vector<int>(out, out + 3);
    };

    // The press profile has no preview tables: soft proofing sends the colours to the press and
    // back. A mid gray prints; saturated blue comes back much less blue (LabV2 b*). Relative
    // colorimetric towards the output, so that the paper white does not tint the gray.
    {
        LogCapture log;
        cXForm proofed;
        CreateTransform(proofed, rgb.get(), 0x6001A, lab.get(), 0x4001A, 1,
                        {kSoftProofing | kNoPrecalculation, cmyk.get(), 1});
        ASSERT_TRUE(proofed.IsValid());
        EXPECT_FALSE(log.hasCritical("lib.cmm", "Sorry, the proof profile has not previewing capabilities\n"));
        const std::vector<int> gray = run(proofed, midGray), grayPlain = run(plain, midGray);
        // 0x300 is 768. In 16-bit LabV2 one unit of a* or b* is 256 steps, which allows 3 units
        // there, and one unit of L* is about 653 steps, which allows roughly 1.2.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(gray[size_t(c)], grayPlain[size_t(c)], 0x300) << c;
        // Blue has a negative b*, so a larger word means less blue; the proof must raise it by
        // more than 5120 steps, or 20 units.
        EXPECT_GT(run(proofed, saturatedBlue)[2], run(plain, saturatedBlue)[2] + 20 * 256);
    }
    // A proof profile that reaches no device and has no preview tables is dropped, and says so.
    {
        // Only the class and the two colour spaces are set and no tables are added, so there is no
        // path to the press or back.
        cProfile::ptr_t bare(new cProfile);
        bare->deviceClass = IccSignature("prtr");
        bare->colorSpace = IccSignature("CMYK");
        bare->pcs = IccSignature("Lab ");
        LogCapture log;
        cXForm proofed;
        CreateTransform(proofed, rgb.get(), 0x6001A, lab.get(), 0x4001A, 1,
                        {kSoftProofing | kNoPrecalculation, bare.get(), 3});
        ASSERT_TRUE(proofed.IsValid());
        EXPECT_TRUE(log.hasCritical("lib.cmm", "Sorry, the proof profile has not previewing capabilities\n"));
        // Exact equality, without a tolerance: with the proof profile dropped, the transform must
        // behave just like the plain one.
        EXPECT_EQ(run(proofed, saturatedBlue), run(plain, saturatedBlue));
    }
    // Its gamut table marks saturated blue, not a mid gray, with the alarm colour.
    cXForm checked;
    CreateTransform(checked, rgb.get(), 0x6001A, lab.get(), 0x4001A, 1, {kGamutCheck | kNoPrecalculation, cmyk.get(), 3});
    ASSERT_TRUE(checked.IsValid());
    uint16_t out[16] = {};
    checked.Run(saturatedBlue, out);
    // The alarm value fills the three Lab channels; the fourth word still has the zero it was
    // initialised with.
    EXPECT_EQ(std::vector<uint16_t>(out, out + 4), (std::vector<uint16_t>{0x8FFF, 0x8FFF, 0x8FFF, 0}));
    // The buffer still holds the alarm colour from the previous run, so this check also fails if
    // Run writes nothing.
    checked.Run(midGray, out);
    EXPECT_NE(out[0], 0x8FFF);
}
