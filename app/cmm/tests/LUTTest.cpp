/*
 * Checks the evaluation chain of cLUT and the rules for setting it up. Stages such as matrices,
 * curves, table and Lab re-encodings are installed one at a time, and Flags shows which of them
 * were kept. The Eval helper then runs 16-bit values through the chain. Stages that would change
 * nothing are dropped, and identity curves are used on purpose to bring in the general chain where
 * it would otherwise be bypassed. Further tests cover grids and curve sets that must be refused,
 * and copying and swapping.
 */
#include "cmm/LUT.h"

#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using Vemra::Testing::LogCapture;
using namespace Vemra::CMM;

namespace {

// Matrix terms are 16.16 fixed point, so 0x10000 is 1.0.
constexpr int32_t kIdentity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
constexpr int32_t kNoOffsets[3] = {0, 0, 0};

// Two entries 0 and 0xFFFF: evaluates to exactly its input for every 16-bit value.
sCurve IdentityCurve()
{
    sCurve c;
    c.table = {0, 0xFFFF};
    return c;
}

sCurve GammaCurve(float g)
{
    sCurve c;
    const float p[] = {g};
    return BuildParametricCurve(c, 256, 1, p);
}

// The fixed seed gives the same entries on each run, so a failure can be reproduced. A table
// without entries is left as it is.
void FillRandom(cLUT& lut, unsigned seed)
{
    std::mt19937 rng(seed);
    for (uint16_t& v : lut.MutableTable())
        v = uint16_t(rng());
}

// Pads the input to 16 words, the highest channel count a cLUT accepts, and fills the output with
// a marker so that a channel the evaluator leaves unwritten stands out. Only the table's real
// outputs are returned.
std::vector<uint16_t> Eval(const cLUT& lut, std::vector<uint16_t> in)
{
    in.resize(16);
    std::vector<uint16_t> out(16, 0xABCD);
    lut.Eval(in.data(), out.data());
    out.resize(size_t(lut.OutputCount()));
    return out;
}

} // namespace

TEST(LUT, DefaultIsInvalid)
{
    const cLUT lut;
    EXPECT_FALSE(lut.IsValid());
    EXPECT_EQ(lut.Flags(), 0u);
    EXPECT_EQ(lut.tagType, IccSignature("mft2"));
    EXPECT_EQ(lut.precision, 2u);
    EXPECT_EQ(lut.Kernel(), nullptr);
}

TEST(LUT, WithoutTableStageCopies)
{
    struct Case {
        int nIn, nOut;
        std::vector<uint16_t> in, out;
    };
    // With no stage at all, channels are copied by position: surplus inputs are dropped and
    // missing outputs become 0.
    const Case cases[] = {
        {1, 3, {1234}, {1234, 0, 0}},
        {4, 3, {1, 2, 3, 4}, {1, 2, 3}},
        {3, 4, {7, 8, 9}, {7, 8, 9, 0}},
        {5, 2, {1, 2, 3, 4, 5}, {1, 2}},
    };
    for (const Case& c : cases) {
        const cLUT lut(0, c.nIn, c.nOut);
        ASSERT_TRUE(lut.IsValid());
        EXPECT_EQ(lut.Flags(), 0u);
        EXPECT_EQ(Eval(lut, c.in), c.out) << c.nIn << "->" << c.nOut;
    }
}

TEST(LUT, LabReencodingAloneCopies)
{
    cLUT lut(0, 3, 3);
    lut.SetLabReencoding(cLUT::kInputLabV2ToV4 | cLUT::kOutputLabV4ToV2);
    EXPECT_EQ(lut.Flags(), uint32_t(cLUT::kInputLabV2ToV4 | cLUT::kOutputLabV4ToV2));
    // The last channel shows that this is a plain copy. Running both conversions would clip 0xFFFF
    // and return 0xFF00.
    EXPECT_EQ(Eval(lut, {0xFF00, 0x8000, 0xFFFF}), (std::vector<uint16_t>{0xFF00, 0x8000, 0xFFFF}));

    // Lab needs three channels, so on a single channel both requests are ignored and no flag is
    // set.
    cLUT narrow(0, 1, 1);
    narrow.SetLabReencoding(cLUT::kInputLabV2ToV4 | cLUT::kOutputLabV4ToV2);
    EXPECT_EQ(narrow.Flags(), 0u);
}

TEST(LUT, LabReencodingValues)
{
    // The identity curves change no value, but they keep the evaluator from taking the plain copy,
    // so the re-encoding really runs.
    const sCurve identity[16] = {IdentityCurve(), IdentityCurve(), IdentityCurve()};
    cLUT in(0, 3, 3);
    in.SetCurves(cLUT::kInputSet, identity);
    in.SetLabReencoding(cLUT::kInputLabV2ToV4);
    // Version 2 to 4 multiplies by 257/256: 0xFF00 becomes 0xFFFF and 0x8000 becomes 0x8080.
    // 0xFF01 would exceed 16 bits and is held at 0xFFFF.
    EXPECT_EQ(Eval(in, {0xFF00, 0x8000, 0xFF01}), (std::vector<uint16_t>{0xFFFF, 0x8080, 0xFFFF}));
    EXPECT_EQ(Eval(in, {0, 0xFFFF, 0x100}), (std::vector<uint16_t>{0, 0xFFFF, 0x101}));

    cLUT out(0, 3, 3);
    out.SetCurves(cLUT::kInputSet, identity);
    out.SetLabReencoding(cLUT::kOutputLabV4ToV2);
    EXPECT_EQ(Eval(out, {0xFFFF, 0x8080, 0}), (std::vector<uint16_t>{0xFF00, 0x8000, 0}));
    // The two re-encodings undo each other on every value the input side can produce.
    cLUT both(0, 3, 3);
    both.SetCurves(cLUT::kInputSet, identity);
    both.SetLabReencoding(cLUT::kInputLabV2ToV4 | cLUT::kOutputLabV4ToV2);
    // The loop ends at 0xFF00 because larger inputs all saturate at 0xFFFF and cannot be told
    // apart on the way back.
    for (int v = 0; v <= 0xFF00; v += 3)
        ASSERT_EQ(Eval(both, {uint16_t(v), 0, 0})[0], v);
}

TEST(LUT, IdentityMatrixStages)
{
    cLUT lut(0, 3, 3);
    // A deviation of 6 / 65536, about 9e-5, still counts as identity, so none of the three matrix
    // stages is installed.
    const int32_t nearIdentity[9] = {0x10000 + 6, 0, 0, 0, 0x10000 - 6, 0, 0, 0, 0x10000};
    lut.SetMatrix(cLUT::kPreMatrix, nearIdentity, nullptr);
    lut.SetMatrix(cLUT::kInputMatrix, nearIdentity, kNoOffsets);
    lut.SetMatrix(cLUT::kOutputMatrix, nearIdentity, kNoOffsets);
    EXPECT_EQ(lut.Flags(), 0u);

    // Identity with one offset installs the output-side stage, which adds the offset; the
    // identity channels pass every value unchanged (narrow(widen(v)) == v).
    const int32_t offsets[3] = {0, 0, 0x1000};
    lut.SetMatrix(cLUT::kOutputMatrix, kIdentity, offsets);
    EXPECT_EQ(lut.Flags(), uint32_t(cLUT::kOutputMatrix));
    for (int v = 0; v <= 0xFFFF; ++v) {
        const std::vector<uint16_t> out = Eval(lut, {uint16_t(v), uint16_t(v), 1000});
        ASSERT_EQ(out[0], v);
        ASSERT_EQ(out[1], v);
    }
    // The offset is added at 16-bit scale, 1000 + 4096 = 5096, and the sum saturates at 0xFFFF
    // instead of wrapping.
    EXPECT_NEAR(Eval(lut, {0, 0, 1000})[2], 1000 + 0x1000, 1);
    EXPECT_EQ(Eval(lut, {0, 0, 0xFFFF})[2], 0xFFFF);

    // An identity without offsets removes the stage set before and also clears the stored offset,
    // so no old value is left behind.
    lut.SetMatrix(cLUT::kOutputMatrix, kIdentity, kNoOffsets);
    EXPECT_EQ(lut.Flags(), 0u);
    EXPECT_EQ(lut.Offsets(cLUT::kOutputMatrix)[2], 0);
}

TEST(LUT, PreMatrixAndInputMode)
{
    cLUT lut(0, 3, 3);
    const int32_t half[9] = {0x8000, 0, 0, 0, 0x8000, 0, 0, 0, 0x8000};
    lut.SetMatrix(cLUT::kPreMatrix, half, nullptr);
    EXPECT_EQ(lut.Flags(), uint32_t(cLUT::kPreMatrix));
    std::vector<uint16_t> out = Eval(lut, {0xFFFF, 1000, 128 + 1000});
    EXPECT_NEAR(out[0], 0x8000, 1);
    EXPECT_NEAR(out[1], 500, 1);
    EXPECT_NEAR(out[2], 564, 1);
    // Mode 1 takes 128 off the second and third input before the matrix. 100 would go negative and
    // is held at 0, while 1128 becomes 1000 and then 500.
    lut.SetMatrixInputMode(1);
    out = Eval(lut, {0xFFFF, 100, 128 + 1000});
    EXPECT_NEAR(out[1], 0, 1);
    EXPECT_NEAR(out[2], 500, 1);
    // Setting an identity turns off a stage that was already installed, and the getter then
    // reports the identity.
    lut.SetMatrix(cLUT::kPreMatrix, kIdentity, nullptr);
    EXPECT_EQ(lut.Flags(), 0u);
    EXPECT_EQ(lut.Matrix(cLUT::kPreMatrix)[0], 0x10000);

    // The input-side matrices need three inputs and are ignored for one. The output matrix depends
    // on the output count, which is three here, so it is accepted.
    cLUT gray(0, 1, 3);
    gray.SetMatrix(cLUT::kPreMatrix, half, nullptr);
    gray.SetMatrix(cLUT::kInputMatrix, half, kNoOffsets);
    EXPECT_EQ(gray.Flags(), 0u);
    gray.SetMatrix(cLUT::kOutputMatrix, half, kNoOffsets);
    EXPECT_EQ(gray.Flags(), uint32_t(cLUT::kOutputMatrix));
}

// Every specialised evaluator gives exactly what the general chain gives: an identity
// output-curve stage forces the general chain without changing values.
TEST(LUT, SpecialisedEvaluatorsMatchGeneralChain)
{
    // Six curves cover the largest shape in the list; the other array elements stay empty and are
    // not needed.
    const sCurve identity[16] = {IdentityCurve(), IdentityCurve(), IdentityCurve(), IdentityCurve(),
                                 IdentityCurve(), IdentityCurve()};
    const sCurve gammas[16] = {GammaCurve(1.8f), GammaCurve(2.2f), GammaCurve(0.6f),
                               GammaCurve(1.2f), GammaCurve(1.0f), GammaCurve(3.0f)};
    struct Shape {
        int nIn, nOut;
    };
    const Shape shapes[] = {{1, 1}, {1, 3}, {1, 4}, {3, 1}, {3, 3}, {3, 4}, {4, 1},
                            {4, 3}, {4, 4}, {5, 3}, {6, 2}, {3, 6}};
    std::mt19937 rng(1);
    for (const Shape& s : shapes) {
        for (int variant = 0; variant < 3; ++variant) {
            // 0: copy, 1: input curves + table, 2: table only.
            cLUT fast(variant == 0 ? 0 : 5, s.nIn, s.nOut, s.nIn == 3);
            FillRandom(fast, unsigned(s.nIn * 10 + s.nOut));
            if (variant == 1)
                fast.SetCurves(cLUT::kInputSet, gammas);
            cLUT general = fast;
            general.SetCurves(cLUT::kOutputSet, identity);
            ASSERT_TRUE(fast.IsValid());
            ASSERT_TRUE(general.IsValid());
            EXPECT_EQ(fast.IsTableOnly(), variant == 2);
            // Guards the comparison below: if both objects were bound to the same evaluator, equal
            // results would prove nothing.
            EXPECT_NE(fast.BoundEvaluator(), general.BoundEvaluator());
            for (int n = 0; n < 200; ++n) {
                std::vector<uint16_t> in(16);
                for (int c = 0; c < s.nIn; ++c)
                    in[size_t(c)] = uint16_t(rng());
                // Exact equality is required, without a tolerance, so a fast path may not round
                // differently from the general one.
                ASSERT_EQ(Eval(fast, in), Eval(general, in))
                    << s.nIn << "->" << s.nOut << " variant " << variant;
            }
        }
    }
}

TEST(LUT, FullChainOrder)
{
    // Input curves square-ish, the table doubles nothing (identity ramp), output curves invert:
    // the chain returns roughly its input, which only holds when stages run in order.
    const sCurve in[16] = {GammaCurve(2.0f), GammaCurve(2.0f), GammaCurve(2.0f)};
    sCurve out[16];
    // The output curves are computed as inverses of the input curves, so squaring is undone at the
    // end of the chain.
    for (int c = 0; c < 3; ++c)
        ReverseCurve(in[c], 0, out[c]);
    cLUT lut(2, 3, 3, true);
    auto table = lut.MutableTable();
    // The first input is the highest bit of the node number, so each corner of the cube stores its
    // own coordinates and interpolation returns its input.
    for (int node = 0; node < 8; ++node)
        for (int c = 0; c < 3; ++c)
            table[size_t(node * 3 + c)] = (node >> (2 - c)) & 1 ? 0xFFFF : 0;
    lut.SetCurves(cLUT::kInputSet, in);
    lut.SetCurves(cLUT::kOutputSet, out);
    const int32_t offsets[3] = {0, 0, 0};
    const int32_t swapRB[9] = {0, 0, 0x10000, 0, 0x10000, 0, 0x10000, 0, 0};
    lut.SetMatrix(cLUT::kOutputMatrix, swapRB, offsets);
    ASSERT_TRUE(lut.IsValid());
    // The third input, 50000, is squared to about 38147, passes the table, moves to the first
    // channel in the matrix and is brought back near 50000 by the output curve. The tolerance
    // covers interpolation in curves of 256 entries.
    const std::vector<uint16_t> result = Eval(lut, {10000, 30000, 50000});
    // The output matrix runs before the output curves: its swap sees squared values.
    EXPECT_NEAR(result[0], 50000, 300);
    EXPECT_NEAR(result[1], 30000, 300);
    EXPECT_NEAR(result[2], 10000, 300);
}

TEST(LUT, TetrahedralSwitch)
{
    cLUT lut(9, 3, 3);
    EXPECT_EQ(lut.Kernel(), InterpTrilinear3);
    EXPECT_TRUE(lut.IsTableOnly());
    // The switch picks a new kernel at once; the table does not have to be built again.
    lut.SetTetrahedral(true);
    EXPECT_EQ(lut.Kernel(), InterpTetrahedral3);
    EXPECT_TRUE(lut.Grid().tetrahedral);
    // Four inputs have their own nested kernel.
    cLUT four(3, 4, 3, false);
    EXPECT_EQ(four.Kernel(), InterpNested4);
}

TEST(LUT, SetGridKeepsEntries)
{
    cLUT lut(3, 1, 2);
    FillRandom(lut, 4);
    const std::vector<uint16_t> before(lut.Table().begin(), lut.Table().end());
    // Entries keep their place in the flat array, not their position on the axis: node 1 sat at
    // one half with 3 points and sits at one quarter with 5. Callers that change the grid must
    // fill it again.
    lut.SetGrid(5, 1, 2);
    ASSERT_EQ(lut.Table().size(), 10u);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(lut.Table()[i], before[i]);
    EXPECT_EQ(lut.Table()[9], 0);
    // Zero grid points remove the table and its flag, and the object remains usable as a plain
    // copy.
    lut.SetGrid(0, 1, 2);
    EXPECT_TRUE(lut.Table().empty());
    EXPECT_EQ(lut.Flags() & cLUT::kTable, 0u);
    EXPECT_TRUE(lut.IsValid());
}

TEST(LUT, CorruptGridsAreRefused)
{
    struct Case {
        unsigned gridPoints;
        int nIn, nOut;
    };
    // The channel limits also apply with 0 grid points, where no table would be allocated.
    const Case cases[] = {
        {1, 3, 3},      // no cell to interpolate in
        {255, 8, 3},    // 255^8 nodes overflow every index
        {65536, 2, 1},  // 2^32 nodes
        {70000, 1, 1},  // beyond 16-bit positions
        {2, 17, 3},     // more than 16 channels
        {2, 3, 17},
        {0, 17, 3},
        {2, -1, 3},
        {9, 0, 3},
    };
    for (const Case& c : cases) {
        LogCapture log;
        cLUT lut(c.gridPoints, c.nIn, c.nOut);
        EXPECT_FALSE(lut.IsValid()) << c.gridPoints << " " << c.nIn << " " << c.nOut;
        EXPECT_TRUE(lut.Table().empty());
        // A refused shape leaves the object empty, without the requested channel counts, and logs
        // exactly one line.
        EXPECT_EQ(lut.InputCount(), 0);
        EXPECT_EQ(log.count(), 1);
    }
}

TEST(LUT, TablesWithoutKernelAreInvalid)
{
    // Both counts are within the limit of 16 channels and the grid is small, but no interpolation
    // kernel exists for them, so the table cannot be evaluated.
    for (int inputs : {2, 9}) {
        LogCapture log;
        const cLUT lut(3, inputs, 3);
        EXPECT_FALSE(lut.IsValid());
        EXPECT_TRUE(log.hasCritical(
            "lib.cmm", QStringLiteral("Unsupported restoration (%1 channels)\n").arg(inputs)));
    }
}

// A curve shorter than its set's entry count would be read past its end.
TEST(LUT, InconsistentCurveSetsAreInvalid)
{
    sCurve curves[16] = {GammaCurve(2.2f), GammaCurve(2.2f), GammaCurve(2.2f)};
    // 100 entries against 256 in the other two curves breaks the rule that a set has one common
    // length.
    curves[1].table.resize(100);
    cLUT lut(3, 3, 3);
    lut.SetCurves(cLUT::kInputSet, curves);
    EXPECT_FALSE(lut.IsValid());
    curves[1] = GammaCurve(1.0f);
    lut.SetCurves(cLUT::kInputSet, curves);
    EXPECT_TRUE(lut.IsValid());
    // Validity follows the current shape: the same three curves that were enough a moment ago fall
    // short after the grid gains an input.
    lut.SetGrid(3, 4, 3); // a fourth input curve is now missing
    EXPECT_FALSE(lut.IsValid());

    sCurve empty[16];
    cLUT none(0, 3, 3);
    // Installing empty curves still sets the stage flag, which leaves the object invalid until
    // usable curves are set.
    none.SetCurves(cLUT::kOutputMSet, empty);
    EXPECT_FALSE(none.IsValid());
    // 7 names no curve set, so the call is ignored and only the flag from the earlier call
    // remains.
    none.SetCurves(7, curves);
    EXPECT_EQ(none.Flags(), uint32_t(cLUT::kOutputMCurves));
}

TEST(LUT, CopyIsDeepAndSwapExchanges)
{
    const sCurve curves[16] = {GammaCurve(2.2f), GammaCurve(2.2f), GammaCurve(2.2f)};
    cLUT a(3, 3, 3, true);
    FillRandom(a, 8);
    a.SetCurves(cLUT::kInputSet, curves);
    a.tagType = IccSignature("mAB ");
    cLUT b = a;
    // Flipping all bits is certain to change the entry, so shared storage would show up as equal
    // values below.
    b.MutableTable()[0] ^= 0xFFFF;
    EXPECT_NE(a.Table()[0], b.Table()[0]);
    EXPECT_EQ(b.tagType, IccSignature("mAB "));
    // The choice of tetrahedral interpolation is copied along with the data.
    EXPECT_EQ(b.Kernel(), InterpTetrahedral3);
    EXPECT_EQ(b.Curves(cLUT::kInputSet)[2].table, curves[2].table);
    EXPECT_EQ(b.CurveEntries(cLUT::kInputSet), 256);

    const std::vector<uint16_t> before = Eval(a, {100, 200, 300});
    cLUT c(0, 1, 1);
    c.Swap(a);
    EXPECT_EQ(c.InputCount(), 3);
    EXPECT_EQ(a.InputCount(), 1);
    EXPECT_EQ(c.Flags(), uint32_t(cLUT::kInputCurves | cLUT::kTable));
    // The result was taken before the swap, so equality shows that table, curves and evaluator
    // moved over together.
    EXPECT_EQ(Eval(c, {100, 200, 300}), before);
    EXPECT_TRUE(a.IsValid());
    // The former 3-channel object now has the other one's shape, one channel without a table, and
    // copies its input.
    EXPECT_EQ(Eval(a, {77}), std::vector<uint16_t>{77});
}
