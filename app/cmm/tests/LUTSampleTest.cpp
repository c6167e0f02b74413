/*
 * Exercises the operations of cLUT that work on nodes: walking the grid with a callback,
 * overwriting a single node, and searching for the input that gives a wanted Lab colour. The walk
 * tests share the Record callback, which receives a Walk as its cargo, logs what it is shown and
 * stores numbers derived from the node's position. A second walk or a direct look at the table
 * then shows what was stored. The reverse tests use a small linear table whose answers can be
 * worked out by hand.
 */
#include "cmm/ColorNumerics.h"
#include "cmm/LUT.h"

#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using Vemra::Testing::LogCapture;
using namespace Vemra::CMM;

namespace {

// Log and settings of one walk. The channel counts must be set before the walk, because Record
// uses them to know how many words to copy. A stopAt of -1 matches no node, since numbering starts
// at 0.
struct Walk {
    std::vector<std::vector<uint16_t>> inputs;
    std::vector<std::vector<uint16_t>> outputs;
    int nIn = 0;
    int nOut = 0;
    int stopAt = -1;
    uint16_t write = 0;
};

// Records what it is shown and writes node number + `write` into every output.
int Record(uint16_t* in, uint16_t* out, void* cargo)
{
    auto* walk = static_cast<Walk*>(cargo);
    // The number of nodes logged so far is the number of the current one, so a Walk has to be
    // fresh for the numbering to match the table.
    const int node = int(walk->inputs.size());
    walk->inputs.emplace_back(in, in + walk->nIn);
    walk->outputs.emplace_back(out, out + walk->nOut);
    // Returning 0 ends the walk. The node has been logged by now, but nothing has been written to
    // its outputs.
    if (node == walk->stopAt)
        return 0;
    for (int c = 0; c < walk->nOut; ++c)
        out[c] = uint16_t(node + walk->write);
    return 1;
}

sCurve GammaCurve(float g)
{
    sCurve c;
    const float p[] = {g};
    return BuildParametricCurve(c, 1024, 1, p);
}

// A 2-point table mapping device (r, g, b) linearly onto LabV2: L = r, a = g, b = b.
cLUT LinearLabTable(int nIn)
{
    cLUT lut(2, nIn, 3);
    auto t = lut.MutableTable();
    // Two points per axis give 8 nodes for three inputs and 16 for four.
    const size_t nodes = t.size() / 3;
    for (size_t node = 0; node < nodes; ++node) {
        const size_t inner = nIn == 4 ? node >> 1 : node; // the fourth input changes nothing
        // In the 16-bit version 2 Lab encoding L = 100 is 0xFF00, not 0xFFFF, so the L axis ends
        // there while a and b use the full range.
        t[node * 3 + 0] = (inner >> 2) & 1 ? 0xFF00 : 0;
        t[node * 3 + 1] = (inner >> 1) & 1 ? 0xFFFF : 0;
        t[node * 3 + 2] = inner & 1 ? 0xFFFF : 0;
    }
    return lut;
}

} // namespace

TEST(LUTSample, WalksEveryNodeInTableOrder)
{
    cLUT lut(3, 3, 2);
    Walk walk;
    walk.nIn = 3;
    walk.nOut = 2;
    walk.write = 100;
    ASSERT_TRUE(lut.Sample(Record, &walk, 0));
    // Three points on three axes make 27 nodes, and the last input varies fastest: node = i0 * 9 +
    // i1 * 3 + i2. Nodes 1 and 3 are therefore the first steps of the third and second input.
    ASSERT_EQ(walk.inputs.size(), 27u);
    EXPECT_EQ(walk.inputs.front(), (std::vector<uint16_t>{0, 0, 0}));
    EXPECT_EQ(walk.inputs[1], (std::vector<uint16_t>{0, 0, 32768})); // 32767.5 rounds up
    EXPECT_EQ(walk.inputs[3], (std::vector<uint16_t>{0, 32768, 0}));
    EXPECT_EQ(walk.inputs.back(), (std::vector<uint16_t>{65535, 65535, 65535}));
    for (size_t node = 0; node < 27; ++node) {
        EXPECT_EQ(lut.Table()[node * 2], node + 100);
        EXPECT_EQ(lut.Table()[node * 2 + 1], node + 100);
    }
    // The second walk is shown what the first one stored.
    Walk again;
    again.nIn = 3;
    again.nOut = 2;
    ASSERT_TRUE(lut.Sample(Record, &again, 0));
    // Record logs the outputs before overwriting them, so node 5 still shows 5 + 100 here although
    // this walk stores plain node numbers.
    EXPECT_EQ(again.outputs[5], (std::vector<uint16_t>{105, 105}));
}

TEST(LUTSample, InspectOnlyLeavesTableUnchanged)
{
    cLUT lut(5, 4, 3);
    std::mt19937 rng(2);
    for (uint16_t& v : lut.MutableTable())
        v = uint16_t(rng());
    const std::vector<uint16_t> before(lut.Table().begin(), lut.Table().end());
    Walk walk;
    walk.nIn = 4;
    walk.nOut = 3;
    // Record writes to its outputs in this mode too, so the walk has to discard those writes
    // rather than rely on the callback.
    ASSERT_TRUE(lut.Sample(Record, &walk, cLUT::kSampleInspectOnly));
    EXPECT_EQ(walk.inputs.size(), 625u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), lut.Table().begin()));
    // 5^4 gives the 625 nodes, and with three outputs node 17 starts at entry 17 * 3 = 51.
    EXPECT_EQ(walk.outputs[17], (std::vector<uint16_t>{before[51], before[52], before[53]}));
}

TEST(LUTSample, StoppedWalkKeepsWhatWasStored)
{
    cLUT lut(2, 3, 1);
    // The fill value differs from all node numbers, which tells untouched entries from stored
    // ones.
    std::fill(lut.MutableTable().begin(), lut.MutableTable().end(), 0xEEEE);
    Walk walk;
    walk.nIn = 3;
    walk.nOut = 1;
    walk.stopAt = 5;
    EXPECT_FALSE(lut.Sample(Record, &walk, 0));
    for (size_t node = 0; node < 8; ++node)
        EXPECT_EQ(lut.Table()[node], node < 5 ? node : 0xEEEE) << node;

    // Without grid points there is nothing to walk, and the call reports failure rather than an
    // empty success.
    cLUT gridless(0, 3, 3);
    EXPECT_FALSE(gridless.Sample(Record, &walk, 0));
}

TEST(LUTSample, ThroughCurves)
{
    const sCurve in[16] = {GammaCurve(2.0f)};
    const sCurve out[16] = {GammaCurve(0.5f)};
    cLUT lut(17, 1, 1);
    lut.SetCurves(cLUT::kInputSet, in);
    lut.SetCurves(cLUT::kOutputSet, out);
    Walk walk;
    walk.nIn = 1;
    walk.nOut = 1;
    walk.write = 10000;
    // The table's own stage flags, masked down, serve as the sampling flags, so the walk goes
    // through the curves that are installed.
    ASSERT_TRUE(lut.Sample(Record, &walk, lut.Flags() & 0xA));
    // Node 8 sits at 0x8000; the callback sees it through the inverse input curve.
    EXPECT_NEAR(walk.inputs[8][0], std::sqrt(32768 / 65535.0) * 65535, 30);
    // Stored through the inverse output curve, shown back through the output curve.
    Walk again;
    again.nIn = 1;
    again.nOut = 1;
    ASSERT_TRUE(lut.Sample(Record, &again, cLUT::kSampleThroughOutputCurves | cLUT::kSampleInspectOnly));
    EXPECT_NEAR(again.outputs[8][0], 10008, 40);
    // The output curve is a square root, so its inverse squares the value: 10008 is stored as
    // 10008^2 / 65535, about 1528.
    EXPECT_NEAR(lut.Table()[8], std::pow(10008 / 65535.0, 2.0) * 65535, 20);
}

TEST(LUTSample, PatchNode)
{
    cLUT lut(9, 3, 3);
    const uint16_t white[] = {0xFFFF, 0xFFFF, 0xFFFF};
    const uint16_t value[] = {1, 2, 3, 4};
    // White is the last node, which starts at entry 9^3 * 3 - 3 = 2184.
    lut.PatchNode(white, value, 3, 3);
    const size_t last = lut.Table().size() - 3;
    EXPECT_EQ(lut.Table()[last], 1);
    EXPECT_EQ(lut.Table()[last + 2], 3);

    const std::vector<uint16_t> before(lut.Table().begin(), lut.Table().end());
    // With 9 points the grid step is about 8192, so 0x1000 lies halfway between two nodes. Such a
    // position is ignored, not rounded to a neighbour.
    const uint16_t between[] = {0x1000, 0, 0};
    lut.PatchNode(between, value, 3, 3);
    const uint16_t zero[] = {0, 0, 0};
    lut.PatchNode(zero, value, 0, 3); // nothing to store
    const uint16_t zero4[] = {0, 0, 0, 0};
    lut.PatchNode(zero4, value, 3, 4); // more inputs than the table has
    EXPECT_TRUE(std::equal(before.begin(), before.end(), lut.Table().begin()));

    // Count beyond the outputs stores only the outputs: the next node stays.
    lut.PatchNode(zero, value, 4, 3);
    EXPECT_EQ(lut.Table()[2], 3);
    // A new table is filled with zeros, so a 4 here would mean that the fourth value had spilled
    // into the next node.
    EXPECT_EQ(lut.Table()[3], 0);

    LogCapture log;
    lut.PatchNode(zero, value, 1, 2);
    EXPECT_TRUE(log.hasCritical("lib.cmm",
                                QStringLiteral("(internal) 2 Channels are not supported on PatchLUT\n")));

    const sCurve curves[16] = {GammaCurve(1.0f), GammaCurve(1.0f), GammaCurve(1.0f)};
    cLUT withCurves(9, 3, 3);
    withCurves.SetCurves(cLUT::kInputSet, curves);
    // Once input curves are installed a device value no longer names a node directly, and the call
    // changes nothing, even for curves of gamma 1.
    withCurves.PatchNode(white, value, 3, 3);
    EXPECT_EQ(withCurves.Table()[withCurves.Table().size() - 1], 0);

    cLUT cmyk(5, 4, 3);
    const uint16_t cmykWhite[] = {0, 0, 0, 0};
    cmyk.PatchNode(cmykWhite, value, 3, 4);
    EXPECT_EQ(cmyk.Table()[0], 1);
}

TEST(LUTSample, ReverseEvaluationConverges)
{
    const cLUT lut = LinearLabTable(3);
    sCIELab goal{40.0f, 20.0f, -30.0f};
    uint16_t target[4];
    LabToLabV2(target, goal);
    target[3] = 0;
    uint16_t result[4] = {};
    // The fourth word of a hint says whether the first three are to be used; 0 means there is no
    // starting point.
    const uint16_t noHint[4] = {0, 0, 0, 0};
    const float e = lut.EvalReverse(target, result, noHint);
    EXPECT_LT(e, 0.05f);
    // The 0xFF00 factors cancel out, which leaves 0.4 * 65535 = 26214 for L. For a and b the table
    // passes codes straight through, so the expected inputs are the encoded values 148 * 256 =
    // 37888 and 98 * 256 = 25088.
    EXPECT_NEAR(result[0], 40.0 / 100.0 * 0xFF00 / 65280.0 * 65535.0, 40);
    EXPECT_NEAR(result[1], (20.0 + 128) * 256, 40);
    EXPECT_NEAR(result[2], (-30.0 + 128) * 256, 40);

    // A hint that already matches is returned with its difference.
    const uint16_t hint[4] = {result[0], result[1], result[2], 1};
    uint16_t again[4];
    EXPECT_FLOAT_EQ(lut.EvalReverse(target, again, hint), e);
    EXPECT_EQ(again[0], result[0]);
    EXPECT_EQ(again[1], result[1]);
    EXPECT_EQ(again[2], result[2]);

    // Without hint[3] the first three words are ignored.
    const uint16_t ignored[4] = {60000, 100, 5, 0};
    uint16_t fromDefault[4];
    lut.EvalReverse(target, fromDefault, ignored);
    EXPECT_EQ(std::vector<uint16_t>(fromDefault, fromDefault + 4),
              std::vector<uint16_t>(result, result + 4));
}

TEST(LUTSample, ReverseEvaluationHoldsFourthChannel)
{
    const cLUT lut = LinearLabTable(4);
    uint16_t target[4];
    LabToLabV2(target, {70.0f, -10.0f, 10.0f});
    // Three Lab values cannot determine four inputs, so the fourth is given with the target and
    // held while the other three are searched.
    target[3] = 0x4000;
    uint16_t result[4] = {};
    const uint16_t noHint[4] = {};
    EXPECT_LT(lut.EvalReverse(target, result, noHint), 0.05f);
    EXPECT_EQ(result[3], 0x4000);
}

TEST(LUTSample, ReverseEvaluationOfInvalidTable)
{
    const cLUT invalid;
    LogCapture log;
    const uint16_t target[4] = {0x8000, 0x8000, 0x8000, 0};
    uint16_t result[4] = {1, 2, 3, 4};
    // An invalid table yields a difference of 0 and leaves the result words as they were, so the
    // return value alone does not prove a match.
    EXPECT_EQ(invalid.EvalReverse(target, result, target), 0.0f);
    EXPECT_EQ(result[0], 1);
    EXPECT_EQ(result[3], 4);
    EXPECT_TRUE(log.hasCritical("lib.cmm", "cLUT::EvalReverse, LUT is not valid\n"));
}
