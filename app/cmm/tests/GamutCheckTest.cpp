// The gamut-check table: its node rule, its shapes, and its verdicts against Little CMS's gamut
// check (cmsFLAGS_GAMUTCHECK) for sRGB colours proofed on the CMYK press profile.

#include "LcmsReference.h"
#include "ProfileTestSupport.h"

#include "cmm/BuiltinProfiles.h"
#include "cmm/ColorNumerics.h"
#include "cmm/GamutCheck.h"
#include "cmm/Precalculation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace Vemra::CMM;
using ProfileTestSupport::Load;

TEST(GamutCheck, NodeRule)
{
    struct Case {
        float dE1, dE2, threshold;
        uint16_t expected;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 1.0f, 0},   // both below: inside
        {0.5f, 1.0f, 1.0f, 0},   // dE2 equals T: the ratio 0.5 decides
        {30.4f, 0.2f, 5.0f, 25}, // far outside, stable second trip: dE1 - T
        {30.6f, 0.2f, 5.0f, 26},
        {7.0f, 0.0f, 5.0f, 2},
        {5.0f, 0.0f, 5.0f, 0},  // dE2 = 0, dE1 = T: r = dE1, not above T
        {8.0f, 4.0f, 1.0f, 1},  // both above: ratio 2 less T
        {3.0f, 1.0f, 1.0f, 2},  // dE2 equals T: ratio 3
        {6.0f, 6.0f, 5.0f, 0},  // ratio 1 not above T
        {70000.0f, 0.1f, 1.0f, 0xFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GamutNodeValue(c.dE1, c.dE2, c.threshold), c.expected) << c.dE1 << " " << c.dE2 << " " << c.threshold;
}

TEST(GamutCheck, GamutProfileWithoutTablesGivesAnEmptyTable)
{
    const cProfile::ptr_t lab = BuildLabIdentityProfile(nullptr);
    cProfile::ptr_t bare(new cProfile);
    bare->deviceClass = IccSignature("prtr");
    bare->colorSpace = IccSignature("CMYK");
    bare->pcs = IccSignature("Lab ");
    cLUT table(5, 3, 1);
    BuildGamutTable(table, nullptr, *bare, 0, *lab);
    EXPECT_FALSE(table.IsValid());
}

TEST(GamutCheck, LabIndexedTable)
{
    const cProfile::ptr_t lab = BuildLabIdentityProfile(nullptr);
    const cProfile::ptr_t cmyk = Load(LcmsReference::CMYKBytes());
    cLUT table;
    BuildGamutTable(table, nullptr, *cmyk, 0, *lab);
    ASSERT_TRUE(table.IsValid());
    EXPECT_EQ(table.InputCount(), 3);
    EXPECT_EQ(table.Grid().gridPoints, 53);

    const auto check = [&](const sCIELab& colour) {
        uint16_t in[16] = {};
        uint16_t out[16] = {};
        LabToLabV2(in, colour);
        table.Eval(in, out);
        return out[0];
    };
    EXPECT_EQ(check({50.0f, 0.0f, 0.0f}), 0) << "mid gray prints";
    EXPECT_GT(check({50.0f, 110.0f, -110.0f}), 20) << "a saturated violet does not";
}

TEST(GamutCheck, AgreesWithLittleCMS)
{
    const cProfile::ptr_t lab = BuildLabIdentityProfile(nullptr);
    const cProfile::ptr_t srgb = Load(LcmsReference::SRGBBytes());
    const cProfile::ptr_t cmyk = Load(LcmsReference::CMYKBytes());
    const auto lcmsRGB = LcmsReference::Open(LcmsReference::SRGBBytes());
    const auto lcmsCMYK = LcmsReference::Open(LcmsReference::CMYKBytes());
    const cmsUInt16Number alarm[cmsMAXCHANNELS] = {0x1357, 0x2468, 0x3579};
    cmsSetAlarmCodes(alarm);

    for (int intent : {0, 1}) {
        cLUT table;
        BuildGamutTable(table, srgb.get(), *cmyk, intent, *lab);
        ASSERT_TRUE(table.IsValid());
        EXPECT_EQ(table.InputCount(), 3) << "as many inputs as the input profile has channels";
        EXPECT_EQ(table.Grid().gridPoints, 49);

        const LcmsReference::Transform reference(cmsCreateProofingTransform(
            lcmsRGB.get(), TYPE_RGB_16, lcmsRGB.get(), TYPE_RGB_16, lcmsCMYK.get(), intent,
            INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_GAMUTCHECK));
        ASSERT_TRUE(reference);

        int total = 0;
        int disagreements = 0;
        int outside = 0;
        constexpr int points = 13;
        for (int r = 0; r < points; ++r)
            for (int g = 0; g < points; ++g)
                for (int b = 0; b < points; ++b) {
                    uint16_t in[16] = {uint16_t(r * 65535 / (points - 1)), uint16_t(g * 65535 / (points - 1)),
                                       uint16_t(b * 65535 / (points - 1))};
                    uint16_t ours[16] = {};
                    table.Eval(in, ours);
                    uint16_t theirs[3] = {};
                    cmsDoTransform(reference.get(), in, theirs, 1);
                    const bool theirAlarm = theirs[0] == alarm[0] && theirs[1] == alarm[1] && theirs[2] == alarm[2];
                    outside += theirAlarm;
                    disagreements += (ours[0] >= 1) != theirAlarm;
                    ++total;
                }
        std::printf("intent %d: %d of %d verdicts differ, %d outside for Little CMS\n", intent, disagreements, total,
                    outside);
        EXPECT_GT(outside, total / 10) << "the press gamut excludes saturated screen colours";
        EXPECT_LE(disagreements, total * 3 / 100) << "intent " << intent << ": " << disagreements << " of " << total
                                                  << " verdicts differ (" << outside << " outside for Little CMS)";
    }
}

TEST(GamutCheck, PrecalculatedCheckMarksWhatTheStageByStageCheckMarks)
{
    const cProfile::ptr_t srgb = Load(LcmsReference::SRGBBytes());
    const cProfile::ptr_t cmyk = Load(LcmsReference::CMYKBytes());
    constexpr uint32_t kRGB16 = 0x4001A & 0xFFFF; // three 16-bit channels, any colour space
    const uint16_t alarm[4] = {0x8FFF, 0x8FFF, 0x8FFF, 0};

    for (int intent : {0, 1}) {
        SCOPED_TRACE(intent);
        cXForm precalculated, staged;
        CreateTransform(precalculated, srgb.get(), kRGB16, srgb.get(), kRGB16, intent, {kGamutCheck, cmyk.get(), 3});
        CreateTransform(staged, srgb.get(), kRGB16, srgb.get(), kRGB16, intent,
                        {kGamutCheck | kNoPrecalculation, cmyk.get(), 3});
        ASSERT_TRUE(precalculated.IsValid() && staged.IsValid());
        EXPECT_EQ(RoutineOf(precalculated), eXFormRoutine::TableWithAlarm);
        const cLUT& gamut = GamutTableOf(precalculated);
        ASSERT_TRUE(gamut.IsValid());
        EXPECT_EQ(gamut.InputCount(), 3) << "indexed by the transform's input values";
        EXPECT_EQ(gamut.Grid().gridPoints, 49);

        int total = 0, disagreements = 0, outside = 0;
        constexpr int points = 13;
        for (int r = 0; r < points; ++r)
            for (int g = 0; g < points; ++g)
                for (int b = 0; b < points; ++b) {
                    const uint16_t in[16] = {uint16_t(r * 65535 / (points - 1)), uint16_t(g * 65535 / (points - 1)),
                                             uint16_t(b * 65535 / (points - 1))};
                    uint16_t a[16] = {}, s[16] = {};
                    precalculated.Run(in, a);
                    staged.Run(in, s);
                    const bool alarmA = std::equal(alarm, alarm + 4, a);
                    const bool alarmS = std::equal(alarm, alarm + 4, s);
                    outside += alarmS;
                    disagreements += alarmA != alarmS;
                    ++total;
                }
        std::printf("intent %d: precalculated and stage-by-stage check differ on %d of %d, %d outside\n", intent,
                    disagreements, total, outside);
        // Two interpolated tables on different grids (49^3 by input values, 53^3 by Lab): the
        // alarm border, where the interpolated distance leaves 0, shifts by up to a cell, and
        // this grid puts many samples on the faces of the RGB cube, right at the border.
        EXPECT_GT(outside, total / 10);
        EXPECT_LE(disagreements, total * 4 / 100);
    }

    // Without a proof profile there is nothing to check against: a plain table routine.
    cXForm unproofed;
    CreateTransform(unproofed, srgb.get(), kRGB16, srgb.get(), kRGB16, 1, {kGamutCheck, nullptr, 3});
    EXPECT_EQ(RoutineOf(unproofed), eXFormRoutine::TableTetrahedral);
    EXPECT_FALSE(GamutTableOf(unproofed).IsValid());
}

TEST(GamutCheck, CMYKInputKeepsItsBlack)
{
    // A CMYK input checked on an RGB proof: the table has four inputs and the black matters
    // (a light cyan prints on sRGB, with full black on top it is a dark colour that does too,
    // but the two nodes are different colours, so the table cannot ignore K).
    const cProfile::ptr_t lab = BuildLabIdentityProfile(nullptr);
    const cProfile::ptr_t srgb = Load(LcmsReference::SRGBBytes());
    const cProfile::ptr_t cmyk = Load(LcmsReference::CMYKBytes());
    cLUT table;
    BuildGamutTable(table, cmyk.get(), *srgb, 1, *lab);
    ASSERT_TRUE(table.IsValid());
    EXPECT_EQ(table.InputCount(), 4);
    EXPECT_EQ(table.Grid().gridPoints, 23);
}
