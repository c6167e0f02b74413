/*
 * Tests the interpolation kernels, curve evaluation and its inverse, the fixed-point matrix
 * product and the grid node lookup. The expected results come from worked numbers, from tables
 * whose interpolated value is known in advance, or from comparing two kernels. Loops over kKernels
 * put the kernels for 1 and 3 to 8 inputs through the same checks. Random tables and inputs use
 * fixed seeds, so a failure repeats on the next run.
 */
#include "cmm/Interpolation.h"

#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

using Vemra::Testing::LogCapture;
using namespace Vemra::CMM;

namespace {

// A table of gridPoints^inputs nodes with `outputs` values each, filled by f(node, channel).
template <class F>
std::vector<uint16_t> MakeTable(const sLUTGrid& g, F f)
{
    // Values are stored node by node with the channels of a node side by side, which matches a
    // smallest stride equal to the number of outputs.
    size_t nodes = 1;
    for (int i = 0; i < g.inputs; ++i)
        nodes *= size_t(g.gridPoints);
    std::vector<uint16_t> t(nodes * size_t(g.outputs));
    for (size_t n = 0; n < nodes; ++n)
        for (int c = 0; c < g.outputs; ++c)
            t[n * size_t(g.outputs) + size_t(c)] = f(n, c);
    return t;
}

std::vector<uint16_t> RandomTable(const sLUTGrid& g, unsigned seed)
{
    std::mt19937 rng(seed);
    return MakeTable(g, [&](size_t, int) { return uint16_t(rng() & 0xFFFF); });
}

// The loops over kKernels build a grid from inputs and tetrahedral, then compare or call expected.
// A new row is therefore covered by those tests, as long as it has at most 8 inputs, the size of
// their input arrays.
struct KernelCase {
    const char* name;
    int inputs;
    bool tetrahedral;
    InterpKernel expected;
};

const KernelCase kKernels[] = {
    {"linear", 1, false, InterpLinear1},       {"trilinear", 3, false, InterpTrilinear3},
    {"tetrahedral", 3, true, InterpTetrahedral3}, {"nested4", 4, false, InterpNested4},
    {"nested5", 5, false, InterpNested5},      {"nested6", 6, false, InterpNested6},
    {"nested7", 7, false, InterpNested7},      {"nested8", 8, false, InterpNested8},
};

} // namespace

TEST(Interpolation, GridRecordFields)
{
    const sLUTGrid g(17, 3, 4, true);
    EXPECT_EQ(g.gridPoints, 17);
    // The domain is the index of the last node, one less than the number of points.
    EXPECT_EQ(g.domain, 16);
    // Strides count table values, not nodes, and run from the last input to the first: strides[0]
    // belongs to the fastest input. Here they are 4, 68 and 1156.
    EXPECT_EQ(g.strides[0], 4);
    EXPECT_EQ(g.strides[1], 4 * 17);
    EXPECT_EQ(g.strides[2], 4 * 17 * 17);
    EXPECT_TRUE(g.tetrahedral);
    const sLUTGrid cleared;
    EXPECT_EQ(cleared.gridPoints, 0);
    EXPECT_EQ(cleared.domain, 0);
    EXPECT_EQ(cleared.strides[7], 0);
    EXPECT_FALSE(cleared.tetrahedral);
}

TEST(Interpolation, ChoiceByInputCount)
{
    for (const KernelCase& k : kKernels) {
        const sLUTGrid g(3, k.inputs, 3, k.tetrahedral);
        EXPECT_EQ(ChooseInterpolation(g), k.expected) << k.name;
    }
}

TEST(Interpolation, NoKernelForTwoOrNineInputs)
{
    // Zero inputs are refused as well. Each refusal must return null and log the count it was
    // given.
    for (int inputs : {0, 2, 9}) {
        LogCapture log;
        EXPECT_EQ(ChooseInterpolation(sLUTGrid(3, inputs, 3, false)), nullptr);
        EXPECT_TRUE(log.hasCritical(
            "lib.cmm", QStringLiteral("Unsupported restoration (%1 channels)\n").arg(inputs)));
    }
}

// Extreme inputs land exactly on the first and last node, for every kernel, and every one of
// 16 outputs is written.
TEST(Interpolation, EndsReturnFirstAndLastNode)
{
    for (const KernelCase& k : kKernels) {
        const sLUTGrid g(3, k.inputs, 16, k.tetrahedral);
        const std::vector<uint16_t> t = RandomTable(g, 7);
        // Sized for the largest kernel; those with fewer inputs use the front of the array.
        uint16_t in[8];
        uint16_t out[16];
        std::fill_n(in, 8, 0);
        k.expected(g, in, out, t.data());
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(out[c], t[size_t(c)]) << k.name;
        // At full scale the position is the last node itself, so a kernel must not blend in a node
        // beyond it. The random table makes a wrong node show up.
        std::fill_n(in, 8, 0xFFFF);
        k.expected(g, in, out, t.data());
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(out[c], t[t.size() - 16 + size_t(c)]) << k.name;
    }
}

TEST(Interpolation, TwoPointLinearMapsMidpoint)
{
    const sLUTGrid g(2, 1, 1, false);
    const uint16_t t[] = {0, 0xFFFF};
    const uint16_t in[] = {0x8000};
    uint16_t out[1];
    // 32768 / 65535 of the way from 0 to 65535 is exactly 32768, so no rounding is involved.
    InterpLinear1(g, in, out, t);
    EXPECT_EQ(out[0], 0x8000);
}

// Node (i, j, k) holds 0x1000 i + 0x2000 j + 0x4000 k; fractions 16384, 32769, 49153.
TEST(Interpolation, WorkedCubeValues)
{
    const sLUTGrid g(2, 3, 1, false);
    std::vector<uint16_t> t(8);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                t[size_t(i * g.strides[2] + j * g.strides[1] + k * g.strides[0])] =
                    uint16_t(0x1000 * i + 0x2000 * j + 0x4000 * k);
    const uint16_t in[] = {0x4000, 0x8000, 0xC000};
    uint16_t out[1];
    InterpTrilinear3(g, in, out, t.data());
    // The weighted sum is 16384 * 0x1000 + 32769 * 0x2000 + 49153 * 0x4000 = 1140875264. Divided
    // by 65536 it is 17408.375, which rounds to 0x4400; divided by 65535 it is 17408.64, which
    // rounds to 0x4401. The two kernels are thus expected to differ by one here.
    EXPECT_EQ(out[0], 0x4400);
    InterpTetrahedral3(g, in, out, t.data());
    EXPECT_EQ(out[0], 0x4401);
}

// On a 4-point grid the inputs k * 21845 sit exactly on nodes: both 3-input kernels return
// the node; between nodes they differ on a non-linear table.
TEST(Interpolation, TrilinearAndTetrahedralAgreeOnNodes)
{
    const sLUTGrid g(4, 3, 3, false);
    const std::vector<uint16_t> t = RandomTable(g, 11);
    uint16_t tri[3], tet[3];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) {
                const uint16_t in[] = {uint16_t(i * 21845), uint16_t(j * 21845), uint16_t(k * 21845)};
                InterpTrilinear3(g, in, tri, t.data());
                InterpTetrahedral3(g, in, tet, t.data());
                // Input 0 goes with the largest stride, so i is paired with strides[2] and k with
                // strides[0].
                const size_t node = size_t(i * g.strides[2] + j * g.strides[1] + k * g.strides[0]);
                for (int c = 0; c < 3; ++c) {
                    EXPECT_EQ(tri[c], t[node + size_t(c)]);
                    EXPECT_EQ(tet[c], t[node + size_t(c)]);
                }
            }
    int differing = 0;
    std::mt19937 rng(3);
    for (int n = 0; n < 200; ++n) {
        const uint16_t in[] = {uint16_t(rng()), uint16_t(rng()), uint16_t(rng())};
        InterpTrilinear3(g, in, tri, t.data());
        InterpTetrahedral3(g, in, tet, t.data());
        differing += tri[0] != tet[0];
    }
    // Guards against both names reaching the same kernel: with a random table, more than half of
    // the 200 points must differ.
    EXPECT_GT(differing, 100);
}

// Every kernel reproduces a table that is linear in its inputs, within the rounding of its
// blending levels: node value = sum of weights * grid index.
TEST(Interpolation, LinearTablesAreReproduced)
{
    for (const KernelCase& k : kKernels) {
        const sLUTGrid g(5, k.inputs, 2, k.tetrahedral);
        // Even with all 8 inputs at grid index 4 the sum is 7300 * 4 = 29200, so v fits in 16 bits
        // and 65535 - v stays positive.
        const int w[8] = {1000, 2000, 1500, 500, 700, 300, 900, 400};
        auto f = [&](size_t node, int c) {
            long v = 0;
            // Takes the node number apart in base 5, the grid size above, starting with the
            // fastest input. Both fives must change together with the grid.
            for (int in = k.inputs - 1; in >= 0; --in, node /= 5)
                v += w[in] * long(node % 5);
            return uint16_t(c == 0 ? v : 65535 - v);
        };
        const std::vector<uint16_t> t = MakeTable(g, f);
        std::mt19937 rng(5);
        for (int n = 0; n < 300; ++n) {
            uint16_t in[8];
            double exact = 0;
            for (int i = 0; i < k.inputs; ++i) {
                in[i] = uint16_t(rng());
                exact += w[i] * (in[i] * 4.0 / 65535.0);
            }
            uint16_t out[2];
            k.expected(g, in, out, t.data());
            // The allowed error grows with the inputs, since each blending level may round once
            // more. The second channel falls where the first rises, so negative differences are
            // covered too.
            EXPECT_NEAR(out[0], exact, k.inputs + 1.0) << k.name;
            EXPECT_NEAR(out[1], 65535 - exact, k.inputs + 1.0) << k.name;
        }
    }
}

// The nested kernels use the tetrahedral kernel at their 3-input level whatever the switch:
// a 4-input table constant along input 0 equals the tetrahedral result on its inner cube.
TEST(Interpolation, NestedKernelUsesTetrahedralLevel)
{
    const sLUTGrid inner(3, 3, 3, false);
    const std::vector<uint16_t> cube = RandomTable(inner, 21);
    const sLUTGrid outer(3, 4, 3, false);
    std::vector<uint16_t> t;
    // Input 0 is the slowest, so repeating the cube three times makes the table constant along it.
    // Blending two equal planes must give back their value, which leaves just the inner three
    // inputs, passed as in + 1.
    for (int i = 0; i < 3; ++i)
        t.insert(t.end(), cube.begin(), cube.end());
    std::mt19937 rng(9);
    for (int n = 0; n < 100; ++n) {
        const uint16_t in[] = {uint16_t(rng()), uint16_t(rng()), uint16_t(rng()), uint16_t(rng())};
        uint16_t four[3], three[3];
        InterpNested4(outer, in, four, t.data());
        InterpTetrahedral3(inner, in + 1, three, cube.data());
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(four[c], three[c]);
    }
}

TEST(Interpolation, CurveEvaluationOfIdentityReturnsInput)
{
    std::vector<uint16_t> t(256);
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = uint16_t(i * 257);
    // The first argument is the last index of the table, not its length. ASSERT stops at the first
    // wrong value instead of reporting up to 65536 of them.
    for (int v = 0; v <= 0xFFFF; ++v)
        ASSERT_EQ(EvalCurve16(255, uint16_t(v), t.data()), v);
}

// Long curves: v * domain exceeds 31 bits; a 65536-entry identity must still return its input.
TEST(Interpolation, CurveEvaluationOfLongTables)
{
    std::vector<uint16_t> t(65536);
    for (int i = 0; i <= 0xFFFF; ++i)
        t[size_t(i)] = uint16_t(i);
    for (int v = 0; v <= 0xFFFF; ++v)
        ASSERT_EQ(EvalCurve16(65535, uint16_t(v), t.data()), v);

    // A length that does not divide the range evenly. The entries are rounded down, hence the
    // tolerance of 1.
    std::vector<uint16_t> ramp(40000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint16_t(i * 65535 / (ramp.size() - 1));
    for (int v = 0; v <= 0xFFFF; ++v)
        ASSERT_NEAR(EvalCurve16(39999, uint16_t(v), ramp.data()), v, 1);
}

TEST(Interpolation, CurveEvaluationEdges)
{
    const uint16_t one[] = {1234};
    // A domain of 0 means a single entry, which must come back for any input without reading a
    // second one.
    EXPECT_EQ(EvalCurve16(0, 0, one), 1234);
    EXPECT_EQ(EvalCurve16(0, 0xFFFF, one), 1234);
    const uint16_t t[] = {10, 20, 0xFFF0};
    // Full scale returns the last entry exactly, with nothing read behind it.
    EXPECT_EQ(EvalCurve16(2, 0xFFFF, t), 0xFFF0);
    EXPECT_EQ(EvalCurve16(2, 0, t), 10);
}

TEST(Interpolation, ReverseCurveWorkedNumbers)
{
    std::vector<uint16_t> t(256);
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = uint16_t(i * 257);
    EXPECT_EQ(ReverseEvalCurve16(255, 1283, t.data()), 1283); // hit by the search
    EXPECT_EQ(ReverseEvalCurve16(255, 30000, t.data()), 30000); // solved on its segment
    // 1284 is one below node 5, at 5 * 257 = 1285, and comes back as 1286: the inverse may be off
    // by a little even on an identity.
    EXPECT_EQ(ReverseEvalCurve16(255, 1284, t.data()), 1286); // ends exactly on node 5

    // The curve stays at 0 up to index 3 of 6, so any input up to 32767 would be a valid answer
    // for 0. The test asks for the lowest.
    const uint16_t zeros[] = {0, 0, 0, 0, 20000, 40000, 65535};
    EXPECT_EQ(ReverseEvalCurve16(6, 0, zeros), 0);
}

// Black comes back as exactly 0 whether the curve starts with one zero, with two, or above 0.
TEST(Interpolation, ReverseCurveMapsBlackToZero)
{
    std::vector<uint16_t> srgbLike(1024);
    for (size_t i = 0; i < srgbLike.size(); ++i) {
        const double v = i / 1023.0;
        srgbLike[i] = uint16_t(std::lround((v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4)) * 65535));
    }
    // These two checks make sure the table really begins with a single zero, the case it stands
    // for below.
    ASSERT_EQ(srgbLike[0], 0);
    ASSERT_NE(srgbLike[1], 0);
    const uint16_t twoZeros[] = {0, 0, 30000, 65535};
    // Here 0 lies below all values of the curve and has no true inverse; the expected answer is
    // still 0.
    const uint16_t raised[] = {500, 30000, 65535};
    EXPECT_EQ(ReverseEvalCurve16(1023, 0, srgbLike.data()), 0);
    EXPECT_EQ(ReverseEvalCurve16(3, 0, twoZeros), 0);
    EXPECT_EQ(ReverseEvalCurve16(2, 0, raised), 0);
}

TEST(Interpolation, ReverseCurveInvertsGamma)
{
    std::vector<uint16_t> t(1024);
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = uint16_t(std::lround(std::pow(i / 1023.0, 2.2) * 65535));
    for (int y = 0; y <= 0xFFFF; y += 97) {
        const uint16_t x = ReverseEvalCurve16(1023, uint16_t(y), t.data());
        // Compares after going back through the curve, not the x values. Near black the curve is
        // so flat that many x give the same y, and x alone would say little.
        EXPECT_NEAR(EvalCurve16(1023, x, t.data()), y, 3) << y;
    }
}

TEST(Interpolation, ReverseCurveWithFlatEnds)
{
    std::vector<uint16_t> t(64, 0);
    // Entries 0 to 10 hold 0 and entries 50 to 63 hold 0xFFFF; between them the curve climbs by
    // about 1638 per entry. The search has to find the slope between two flat stretches.
    for (size_t i = 10; i < 50; ++i)
        t[i] = uint16_t((i - 10) * 65535 / 40);
    for (size_t i = 50; i < 64; ++i)
        t[i] = 0xFFFF;
    EXPECT_EQ(ReverseEvalCurve16(63, 0, t.data()), 0);
    for (int y : {1000, 30000, 60000}) {
        const uint16_t x = ReverseEvalCurve16(63, uint16_t(y), t.data());
        EXPECT_NEAR(EvalCurve16(63, x, t.data()), y, 40) << y;
    }
}

TEST(Interpolation, MatrixProduct)
{
    // Factors are 16.16 fixed point, so 0x10000 is 1.0. Multiplying by identity must leave small
    // and negative values untouched.
    const int32_t identity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
    const int32_t v[3] = {1, 0x10000, -5000};
    int32_t out[3];
    MatrixProduct16(identity, v, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 0x10000);
    EXPECT_EQ(out[2], -5000);

    const int32_t half[9] = {0x8000, 0, 0, 0, 0x8000, 0, 0x8000, 0x8000, 0};
    const int32_t w[3] = {3, 0x20000, 0};
    MatrixProduct16(half, w, out);
    EXPECT_EQ(out[0], 2); // 1.5 rounds up
    EXPECT_EQ(out[1], 0x10000);
    // 0.5 * 3 + 0.5 * 0x20000 = 0x10001.5, rounded up.
    EXPECT_EQ(out[2], 0x10002);

    // Far beyond 32 bits: saturates instead of wrapping.
    const int32_t big[9] = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 0, 0, 0, 0};
    // Each product is close to 2^62, so the sum of three does not fit in a signed 64-bit integer
    // either. Saturating only after adding them up in 64 bits would be too late.
    const int32_t large[3] = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    MatrixProduct16(big, large, out);
    EXPECT_EQ(out[0], INT32_MAX);
}

TEST(Interpolation, NodeLookup)
{
    const sLUTGrid g(33, 3, 3, false);
    const uint16_t last[] = {0xFFFF, 0xFFFF, 0xFFFF, 0};
    // The result is an index into the table values, the sum of grid index times stride, ready for
    // reading the node's first output.
    EXPECT_EQ(FindGridNode(g, last, 3), 32 * g.strides[2] + 32 * g.strides[1] + 32 * g.strides[0]);
    // 65280 * 32 / 65535 is about 31.9, between two nodes. One input off the grid is enough for
    // -1.
    const uint16_t off[] = {0xFF00, 0, 0, 0};
    EXPECT_EQ(FindGridNode(g, off, 3), -1);
    const uint16_t first[] = {0, 0, 0, 0};
    EXPECT_EQ(FindGridNode(g, first, 3), 0);

    const sLUTGrid g4(18, 4, 4, false);
    // With 18 points the nodes are 65535 / 17 = 3855 apart.
    const uint16_t node[] = {0, 3855, 0xFFFF, 7710}; // grid indices 0, 1, 17, 2
    EXPECT_EQ(FindGridNode(g4, node, 4), g4.strides[2] + 17 * g4.strides[1] + 2 * g4.strides[0]);

    const sLUTGrid g1(256, 1, 1, false);
    const uint16_t v[] = {257 * 7, 0, 0, 0};
    EXPECT_EQ(FindGridNode(g1, v, 1), 7);

    LogCapture log;
    // This input does lie on a node, so -1 here comes from the channel count. Only the logged
    // message tells the two cases apart.
    EXPECT_EQ(FindGridNode(g, first, 2), -1);
    EXPECT_TRUE(log.hasCritical("lib.cmm",
                                QStringLiteral("(internal) 2 Channels are not supported on PatchLUT\n")));
}

// The 32-bit blend equals the kernel's signed formula, c0 + (S + 32767) / 65535 truncated
// toward zero, on random corners and ordered fractions and on the extremes.
TEST(Interpolation, TetrahedralBlendEqualsTheSignedFormula)
{
    const auto reference = [](int64_t c0, int64_t c1, int64_t c2, int64_t c3, int64_t r1, int64_t r2, int64_t r3) {
        const int64_t s = r1 * (c1 - c0) + r2 * (c2 - c1) + r3 * (c3 - c2);
        // Truncation matters where the values fall: s = -65535 gives -32768 / 65535 = 0, not -1.
        return uint16_t(c0 + (s + 32767) / 65535);
    };
    std::mt19937 rng(7);
    const uint32_t extremes[] = {0, 1, 32767, 32768, 65534, 65535};
    for (int i = 0; i < 4'000'000; ++i) {
        uint32_t c[4], r[3];
        // Corners alternate between random and extreme values, and fractions are extreme at every
        // third step. Six steps in a row thus cover all four combinations.
        for (uint32_t& v : c)
            v = i % 2 ? rng() & 0xFFFF : extremes[rng() % 6];
        for (uint32_t& v : r)
            v = i % 3 ? rng() & 0xFFFF : extremes[rng() % 6];
        // Largest first, because the weights below are unsigned differences and would wrap in
        // another order.
        std::sort(r, r + 3, std::greater<>());
        // The four weights add up to 65535, so the weighted sum is at most 65535 * 65535 =
        // 4294836225. Even with 32767 added for rounding it stays below 2^32.
        ASSERT_EQ(TetrahedralBlend(c[0], c[1], c[2], c[3], 65535 - r[0], r[0] - r[1], r[1] - r[2], r[2]),
                  reference(c[0], c[1], c[2], c[3], r[0], r[1], r[2]))
            << c[0] << " " << c[1] << " " << c[2] << " " << c[3] << " " << r[0] << " " << r[1] << " " << r[2];
    }
}
