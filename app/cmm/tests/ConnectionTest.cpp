/*
 * Tests the stage that joins two profiles through their connection spaces. ConnectSpaces receives
 * a description of both sides and fills an sConnection with a routine, a fixed-point matrix and an
 * offset; calling that object then converts one triple of 16-bit codes. A null routine means that
 * nothing has to be done, so the tests look at the routine before they run a stage or read its
 * matrix in the cases where XYZ2XYZ is expected.
 */
#include "cmm/Connection.h"

#include "cmm/ColorNumerics.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vemra::CMM;

namespace {

sConnectionSide side(int32_t pcs, sCIEXYZ white = D50, sCIEXYZ black = {})
{
    sConnectionSide s;
    s.pcs = pcs;
    s.mediaWhite = white;
    s.illuminant = D50;
    s.blackPoint = black;
    return s;
}

// Matrix entries are 16.16 fixed point, so 65536 stands for 1.0.
float fixedToFloat(int32_t v) { return float(v) / 65536.0f; }

} // namespace

TEST(Connection, IdentityConnectionsAreEmpty)
{
    struct Case {
        int32_t from, to;
        bool compensate;
        ConnectionRoutine routine;
    };
    const sCIEXYZ black{0.01f, 0.01f, 0.008f};
    // Compensation adds no stage while both black points are equal. PCSNone is accepted as a
    // destination and gives an empty stage, whereas as a source it ends the program.
    const Case cases[] = {
        {PCSXYZ, PCSXYZ, false, nullptr},
        {PCSXYZ, PCSXYZ, true, nullptr}, // equal black points
        {PCSLab, PCSLab, false, nullptr},
        {PCSXYZ, PCSLab, false, XYZ2LabStage},
        {PCSLab, PCSXYZ, false, Lab2XYZStage},
        {PCSXYZ, PCSNone, true, nullptr},
    };
    for (const Case& c : cases) {
        sConnection stage;
        ConnectSpaces(stage, false, side(c.from, D50, black), 0.0f, side(c.to, D50, black), c.compensate);
        EXPECT_EQ(stage.routine, c.routine) << c.from << "->" << c.to;
    }
}

TEST(Connection, AbsoluteScalesByTheMediaWhites)
{
    sConnection stage;
    ConnectSpaces(stage, true, side(PCSXYZ), 0.0f, side(PCSXYZ, {0.9505f, 1.0f, 1.089f}), true);
    ASSERT_EQ(stage.routine, XYZ2XYZ);
    // Each diagonal entry is source white over destination white: 0.9642 / 0.9505 = 1.0144 for X
    // and 0.8249 / 1.089 = 0.7575 for Z.
    EXPECT_NEAR(fixedToFloat(stage.matrix[0]), 1.0144f, 1e-4f);
    EXPECT_NEAR(fixedToFloat(stage.matrix[4]), 1.0f, 1e-4f);
    EXPECT_NEAR(fixedToFloat(stage.matrix[8]), 0.7575f, 1e-4f);
    EXPECT_EQ(stage.offset[0], 0);
    // The same with full adaptation state.
    sConnection full;
    ConnectSpaces(full, true, side(PCSXYZ), 1.0f, side(PCSXYZ, {0.9505f, 1.0f, 1.089f}), false);
    EXPECT_EQ(full.matrix[8], stage.matrix[8]);
}

TEST(Connection, CompensationMapsTheInputBlackToTheOutputBlack)
{
    const sCIEXYZ blackIn{0.02f, 0.02f, 0.017f};
    sConnection stage;
    ConnectSpaces(stage, false, side(PCSXYZ, D50, blackIn), 0.0f, side(PCSXYZ), true);
    ASSERT_EQ(stage.routine, XYZ2XYZ);
    uint16_t in[3], out[3];
    XYZToXYZ16(in, blackIn);
    stage(in, out);
    // Uncompensated, the black would stay at about 0.02 * 32768 = 655, so a limit of 2 shows that
    // the offset works.
    for (uint16_t v : out)
        EXPECT_LE(v, 2);
    // White has to stay fixed while black moves; 31595 is 0.9642 * 32768.
    XYZToXYZ16(in, D50);
    stage(in, out);
    EXPECT_NEAR(out[0], 31595, 3);
    EXPECT_NEAR(out[1], 32768, 3);
    EXPECT_NEAR(out[2], 27030, 3);
}

TEST(Connection, LabStageBlackAndWhite)
{
    sConnection stage;
    ConnectSpaces(stage, false, side(PCSXYZ), 0.0f, side(PCSLab), false);
    const uint16_t black[3] = {0, 0, 0};
    const uint16_t d50[3] = {31595, 32768, 27030};
    uint16_t out[3];
    stage(black, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0x8000);
    EXPECT_EQ(out[2], 0x8000);
    stage(d50, out);
    EXPECT_NEAR(out[0], 0xFF00, 2);
    EXPECT_NEAR(out[1], 0x8000, 2);
    EXPECT_NEAR(out[2], 0x8000, 2);

    // Lab to XYZ and back agree with the float conversions.
    sConnection toXYZ, toLab;
    ConnectSpaces(toXYZ, false, side(PCSLab), 0.0f, side(PCSXYZ), false);
    ConnectSpaces(toLab, false, side(PCSXYZ), 0.0f, side(PCSLab), false);
    const uint16_t lab[3] = {0x8000, 0x9000, 0x7000};
    uint16_t xyz[3], back[3];
    toXYZ(lab, xyz);
    toLab(xyz, back);
    // 64 codes are 0.25 in a and b and about 0.1 in L, which leaves room for the 16-bit rounding
    // of the XYZ step in between.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(back[k], lab[k], 64);
}

TEST(ConnectionDeathTest, UnknownFromSpaceEndsTheProgram)
{
    sConnection stage;
    // The call runs in a child process, and the text is matched against what that process writes
    // to stderr.
    EXPECT_DEATH(ConnectSpaces(stage, false, side(PCSNone), 0.0f, side(PCSXYZ), false), "phase error");
}
