/*
 * Checks how ICC table elements of the types mft1, mft2, mAB and mBA become cLUT objects, and how
 * those are written back. Most tests describe an element in a fixture struct, serialise it, wrap
 * it in a small printer profile through WithTable and inspect the result with TableOf; others load
 * a ready-made fixture profile. A refused element shows as a null profile, usually together with
 * an exact critical line caught by LogCapture. The write tests skip the profile loader and pass
 * cLUT objects through Write and ReadBack on in-memory buffers.
 */
#include "IccFixtures.h"
#include "testsupport/LogCapture.h"
#include "ProfileTestSupport.h"

#include "cmm/ProfileTags.h"

#include <QBuffer>
#include <QDataStream>

#include <gtest/gtest.h>

using Vemra::Testing::LogCapture;
using namespace Vemra::CMM;
using namespace IccFixtures;
using ProfileTestSupport::Load;
using ProfileTestSupport::Sig;

namespace {

constexpr const char* kCat = "lib.cmm";

// Builds a description whose curves and table agree with the counts given. Tests for broken
// layouts start from this and then alter one field, so the header no longer matches the data
// behind it.
sLut16 Lut(int inputs, int outputs, int grid, int inEntries = 256, int outEntries = 256)
{
    sLut16 lut;
    lut.inputs = inputs;
    lut.outputs = outputs;
    lut.gridPoints = grid;
    lut.inCurves.assign(size_t(inputs), Ramp(inEntries));
    lut.table = SmoothTable(grid, inputs, outputs);
    lut.outCurves.assign(size_t(outputs), Ramp(outEntries));
    return lut;
}

// A profile holding one table under `tag`; null when the load fails.
cProfile::ptr_t WithTable(const QByteArray& element, const char* tag = "A2B0", const char* pcs = "XYZ ",
                          uint32_t version = 0x02100000, const char* space = "RGB ")
{
    // The defaults give a version 2 RGB printer profile with an XYZ connection space, so no Lab
    // handling takes part unless a test asks for it.
    sProfile p;
    p.version = version;
    p.pcs = pcs;
    p.colorSpace = space;
    p.deviceClass = "prtr";
    p.tags = {{tag, element}};
    return Load(p.Build());
}

// Dereferences the lookup without a check, so the profile must be loaded and hold a table under
// this tag. The array reference accepts only four-character literals plus the terminator. The
// result refers into the profile and is valid only as long as that profile lives.
const cLUT& TableOf(const cProfile::ptr_t& p, const char (&tag)[5] = "A2B0")
{
    return *p->TagAs<cLUT>(Sig(tag));
}

TEST(LUTElementTest, Mft2IdentityCurvesAreDropped)
{
    sLut16 lut = Lut(3, 3, 3, 64, 32);
    // One entry 3 codes off the ramp still counts as identity, so the curve stage is left out and
    // only the table flag remains.
    lut.inCurves[1][10] = uint16_t(lut.inCurves[1][10] + 3);
    cProfile::ptr_t p = WithTable(Mft2(lut));
    ASSERT_TRUE(p);
    EXPECT_EQ(TableOf(p).Flags(), uint32_t(cLUT::kTable));
    EXPECT_EQ(TableOf(p).tagType, Sig("mft2"));
    EXPECT_TRUE(TableOf(p).IsValid());

    // Now the entry is 4 codes off, which is past the tolerance. One such curve is enough to keep
    // the input set, with its 64 entries and the altered value unchanged.
    lut.inCurves[1][10] = uint16_t(lut.inCurves[1][10] + 1);
    p = WithTable(Mft2(lut));
    ASSERT_TRUE(p);
    EXPECT_EQ(TableOf(p).Flags(), uint32_t(cLUT::kTable | cLUT::kInputCurves));
    EXPECT_EQ(TableOf(p).CurveEntries(cLUT::kInputSet), 64);
    EXPECT_EQ(TableOf(p).Curves(cLUT::kInputSet)[1].table[10], lut.inCurves[1][10]);
}

TEST(LUTElementTest, Mft2PreMatrixRules)
{
    sLut16 lut = Lut(3, 3, 2, 2, 2);
    for (int i = 0; i < 9; ++i)
        lut.matrix[i] += 3; // 3 / 65536 = 4.6e-5
    // The temporary profile lives until the end of this full expression, so the reference from
    // TableOf is still valid when the flags are read.
    EXPECT_FALSE(TableOf(WithTable(Mft2(lut))).Flags() & cLUT::kPreMatrix);
    // In 16.16 fixed point 0x2000 is 0.125, far outside the identity tolerance, so the matrix
    // stage must appear and keep the value exactly.
    lut.matrix[1] = 0x2000;
    const cProfile::ptr_t three = WithTable(Mft2(lut));
    EXPECT_TRUE(TableOf(three).Flags() & cLUT::kPreMatrix);
    EXPECT_EQ(TableOf(three).Matrix(cLUT::kPreMatrix)[1], 0x2000);

    // With four inputs a 3x3 matrix has nothing to apply to, so even an off-diagonal term of 0.5
    // must not switch the stage on.
    sLut16 four = Lut(4, 3, 2, 2, 2);
    four.matrix[1] = 0x8000;
    EXPECT_FALSE(TableOf(WithTable(Mft2(four))).Flags() & cLUT::kPreMatrix);
}

TEST(LUTElementTest, Mft2TableMatchesTheFileOrder)
{
    // Different input, output and grid counts (3, 2, 4) make a mix-up of the factors in the index
    // visible.
    const sLut16 lut = Lut(3, 2, 4, 2, 2);
    const cProfile::ptr_t p = WithTable(Mft2(lut));
    ASSERT_TRUE(p);
    const auto table = TableOf(p).Table();
    ASSERT_EQ(table.size(), lut.table.size());
    EXPECT_TRUE(std::equal(table.begin(), table.end(), lut.table.begin()));
    // The node (1, 2, 3) sits at ((1 * 4 + 2) * 4 + 3) * 2 in file order.
    uint16_t in[3] = {uint16_t(65535 / 3), uint16_t(2 * 65535 / 3), 65535};
    uint16_t out[2];
    // 65535 / 3 is exactly 21845, so the inputs fall on grid positions 1, 2 and 3 and no
    // neighbouring node is blended in. The expected values start at index ((1 * 4 + 2) * 4 + 3) *
    // 2 = 54.
    TableOf(p).Eval(in, out);
    EXPECT_NEAR(out[0], lut.table[size_t(((1 * 4 + 2) * 4 + 3) * 2)], 2);
}

// Elements that cannot be read with the file's own layout are refused as corrupt.
TEST(LUTElementTest, ImpossibleLayoutsAreRefused)
{
    struct sCase {
        const char* name;
        QByteArray element;
        const char* line;
    };
    const char* corrupted = "Corrupted 'MemoryBlock' profile structure\n";
    const char* invalidClut = "Invalid CLUT structure\n";
    // The table is cut to match the header: one node with three outputs is 3 entries. That leaves
    // the grid size itself as the only reason to refuse the element.
    sLut16 grid1 = Lut(3, 3, 2, 2, 2);
    grid1.gridPoints = 1;
    grid1.table.resize(3);
    sLut16 entries1 = Lut(3, 3, 2, 1, 2);
    // Only the channel count in the header grows; the curves and the table still describe three
    // inputs.
    sLut16 channels17 = Lut(3, 3, 2);
    channels17.inputs = 17;
    // The header claims 255 points per axis, or 255^3 * 3 = 49744125 table bytes, while the data
    // holds only 8 nodes.
    sLut16 mft1Grid = Lut(3, 3, 2);
    mft1Grid.gridPoints = 255;
    // 255^15 nodes fit neither 32 nor 64 bits, so the size must be refused before a wrapped
    // product can look small enough for the tag.
    sLut16 huge = Lut(3, 3, 2, 2, 2);
    huge.inputs = 15;
    huge.gridPoints = 255;
    sMultiProcess uneven;
    uneven.clut = sClut{3, 2, SmoothTable(3, 3, 3)};
    QByteArray unevenBytes = MultiProcess(uneven);
    unevenBytes[32 + 1] = 4; // second input's grid points
    sMultiProcess channels0;
    channels0.inputs = 0;
    // In the truncated case a 9-point grid needs 9^3 * 3 * 2 = 4374 table bytes, but the whole
    // element is cut to 200.
    const sCase cases[] = {
        {"mft2 grid of 1", Mft2(grid1), corrupted},
        {"mft2 curves of 1 entry", Mft2(entries1), corrupted},
        {"mft2 17 inputs", Mft2(channels17), corrupted},
        {"mft1 17 inputs", Mft1(channels17), corrupted},
        {"mft1 grid of 255", Mft1(mft1Grid), corrupted},
        {"mft2 grid beyond 32 bits", Mft2(huge), corrupted},
        {"mft2 table beyond the tag", Mft2(Lut(3, 3, 9, 2, 2)).left(200), corrupted},
        {"mAB uneven grid", unevenBytes, invalidClut},
        {"mAB no inputs", MultiProcess(channels0), corrupted},
    };
    // A fresh capture for each case keeps a line logged by an earlier case from satisfying this
    // one.
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(WithTable(c.element));
        EXPECT_TRUE(log.hasCritical(kCat, QString::fromLatin1(c.line)));
    }
}

TEST(LUTElementTest, Lut8LabConnectionSpace)
{
    // In an RGB profile with a Lab connection space, 'B2A0' takes Lab in (stretched by 257/256)
    // and 'A2B0' gives Lab out (table entries cut to multiples of 256).
    const cProfile::ptr_t p = Load(Fixture("bytes_rgb_lab_mft1"));
    ASSERT_TRUE(p);
    const cLUT& forward = TableOf(p, "A2B0");
    // Lab is on the output side here, so no input matrix is needed; the adjustment is made in the
    // table entries instead.
    EXPECT_FALSE(forward.Flags() & cLUT::kPreMatrix);
    for (uint16_t v : forward.Table())
        EXPECT_EQ(v & 0xFF, 0);
    EXPECT_TRUE(forward.Flags() & cLUT::kInputCurves);

    const cLUT& backward = TableOf(p, "B2A0");
    ASSERT_TRUE(backward.Flags() & cLUT::kPreMatrix);
    // 65792 is 65536 * 257 / 256, the stretch in 16.16 fixed point. It sits on the diagonal while
    // the off-diagonal term stays 0.
    EXPECT_EQ(backward.Matrix(cLUT::kPreMatrix)[0], 65792);
    EXPECT_EQ(backward.Matrix(cLUT::kPreMatrix)[4], 65792);
    EXPECT_EQ(backward.Matrix(cLUT::kPreMatrix)[1], 0);
    // A low byte other than zero shows that the cut to multiples of 256 is not applied in this
    // direction.
    EXPECT_NE(backward.Table()[1] & 0xFF, 0);
    EXPECT_EQ(backward.tagType, Sig("mft1"));
    EXPECT_TRUE(backward.IsValid());
}

TEST(LUTElementTest, Lut8WhiteTestChoosesTheMatrixInputMode)
{
    // Mode 1 reads a and b 128 codes lower. A table whose outputs fall with a reaches device
    // white more nearly that way and selects mode 1; one whose outputs rise with a keeps mode 0.
    for (bool falling : {false, true}) {
        SCOPED_TRACE(falling);
        sLut16 lut = Lut(3, 3, 2);
        // The first input varies slowest, so bit 2 of the node number is L, bit 1 is a and bit 0
        // is b. The value ignores b, which makes the nodes equal in pairs.
        for (size_t n = 0; n < 8; ++n) {
            const bool lightNode = n & 4;
            const bool highA = n & 2;
            // Dark nodes are 0. Among the light ones, rising tables give 0x8000 at low a and
            // 0xFFFF at high a; falling tables swap the two.
            const uint16_t v = !lightNode ? 0 : (highA != falling ? 0xFFFF : 0x8000);
            for (int c = 0; c < 3; ++c)
                lut.table[n * 3 + size_t(c)] = v;
        }
        const cProfile::ptr_t p = WithTable(Mft1(lut), "B2A0", "Lab ");
        ASSERT_TRUE(p);
        EXPECT_EQ(TableOf(p, "B2A0").MatrixInputMode(), falling ? 1 : 0);
    }
}

TEST(LUTElementTest, MultiProcessPartsAndResampling)
{
    const cProfile::ptr_t p = Load(Fixture("bytes_mab_mba"));
    ASSERT_TRUE(p);
    const cLUT& ab = TableOf(p, "A2B0");
    EXPECT_EQ(ab.tagType, Sig("mAB "));
    EXPECT_EQ(ab.precision, 1u);
    // The output curve flag is masked out, so this comparison holds whether or not that stage was
    // kept.
    EXPECT_EQ(ab.Flags() & ~uint32_t(cLUT::kOutputCurves),
              uint32_t(cLUT::kInputCurves | cLUT::kTable | cLUT::kOutputMCurves | cLUT::kOutputMatrix
                       | cLUT::kOutputLabV4ToV2));
    // A curves of 256, 1024 and 4096 (gamma) entries all become 4096.
    EXPECT_EQ(ab.CurveEntries(cLUT::kInputSet), 4096);
    for (const sCurve& c : ab.Curves(cLUT::kInputSet))
        EXPECT_EQ(c.table.size(), 4096u);
    EXPECT_EQ(ab.Offsets(cLUT::kOutputMatrix)[0], 655);
    // A one-byte table keeps only the high byte of each value, and reading widens it by 257: 0xAB
    // becomes 0xABAB, so 0xFF reaches full scale.
    EXPECT_EQ(ab.Table()[0], uint16_t((SmoothTable(5, 3, 3)[0] >> 8) * 257));
    EXPECT_TRUE(ab.IsValid());

    const cLUT& ba = TableOf(p, "B2A0");
    EXPECT_EQ(ba.tagType, Sig("mBA "));
    EXPECT_EQ(ba.precision, 2u);
    EXPECT_TRUE(ba.Flags() & cLUT::kInputMatrix);
    EXPECT_TRUE(ba.Flags() & cLUT::kInputMCurves);
    // In this direction Lab enters the table, so the re-encoding sits on the input side, the
    // mirror image of 'A2B0'.
    EXPECT_TRUE(ba.Flags() & cLUT::kInputLabV2ToV4);
    EXPECT_FALSE(ba.Flags() & cLUT::kOutputLabV4ToV2);
    EXPECT_EQ(ba.Grid().gridPoints, 4);
    EXPECT_TRUE(ba.IsValid());
}

TEST(LUTElementTest, CurvesOf256And1024EntriesMeetAt1024)
{
    sMultiProcess e;
    // The longest curve decides the common length of the set. A set shares one entry count, so the
    // two shorter curves are resampled to 1024.
    e.a = std::vector<QByteArray>{Curv(Ramp(256)), Curv(Ramp(1024)), Curv(Ramp(256))};
    e.clut = sClut{2, 2, SmoothTable(2, 3, 3)};
    const cProfile::ptr_t p = WithTable(MultiProcess(e));
    ASSERT_TRUE(p);
    EXPECT_EQ(TableOf(p).CurveEntries(cLUT::kInputSet), 1024);
    for (const sCurve& c : TableOf(p).Curves(cLUT::kInputSet))
        EXPECT_EQ(c.table.size(), 1024u);
}

TEST(LUTElementTest, ClutMessages)
{
    sMultiProcess e;
    e.clut = sClut{2, 3, SmoothTable(2, 3, 3)};
    {
        // The inner block ends this capture before the second one starts, so each message is
        // looked for in its own log.
        LogCapture log;
        EXPECT_FALSE(WithTable(MultiProcess(e)));
        EXPECT_TRUE(log.hasCritical(kCat, QStringLiteral("Unknow CLUT precission of 3")));
    }
    e.clut = sClut{2, 2, {}};
    QByteArray cut = MultiProcess(e);
    // The part offsets end at byte 32 and the CLUT header takes 20 bytes, so keeping 10 of them
    // cuts the element inside the list of grid points, before the precision byte.
    cut.resize(32 + 10);
    LogCapture log;
    EXPECT_FALSE(WithTable(cut));
    EXPECT_TRUE(log.hasCritical(kCat, QStringLiteral("Invalid CLUT structure\n")));
}

TEST(LUTElementTest, PartOffsetOutsideTheElementFails)
{
    sMultiProcess e;
    e.clut = sClut{2, 2, SmoothTable(2, 3, 3)};
    QByteArray bytes = MultiProcess(e);
    // The offset is a big-endian word at byte 24. Setting its third byte to 0x7F makes it at least
    // 0x7F00 = 32512, while the table data is only 2^3 * 3 * 2 = 48 bytes long.
    bytes[12 + 12 + 2] = char(0x7F); // CLUT offset far beyond the element
    EXPECT_FALSE(WithTable(bytes));
}

// The output re-encoding needs both a version 4 profile and a Lab connection space. The same
// element is loaded three times, and only the combination of the two sets the flag.
TEST(LUTElementTest, Version2LabTablesAreNotReencoded)
{
    sMultiProcess e;
    e.clut = sClut{2, 2, SmoothTable(2, 3, 3)};
    const cProfile::ptr_t v2 = WithTable(MultiProcess(e), "A2B0", "Lab ", 0x02400000);
    EXPECT_FALSE(TableOf(v2).Flags() & cLUT::kOutputLabV4ToV2);
    const cProfile::ptr_t v4 = WithTable(MultiProcess(e), "A2B0", "Lab ", 0x04000000);
    EXPECT_TRUE(TableOf(v4).Flags() & cLUT::kOutputLabV4ToV2);
    const cProfile::ptr_t xyz = WithTable(MultiProcess(e), "A2B0", "XYZ ", 0x04000000);
    EXPECT_FALSE(TableOf(xyz).Flags() & cLUT::kOutputLabV4ToV2);
}

TEST(LUTElementTest, WrongElementTypeFails)
{
    LogCapture log;
    EXPECT_FALSE(WithTable(Curv({0, 65535})));
    // The message prints the signature in hexadecimal: 63 75 72 76 are the characters of 'curv'.
    EXPECT_TRUE(log.hasCritical(kCat, QStringLiteral("Bad tag signature 63757276 found\n")));
}

// Reads one element that fills the whole buffer, so its start is 0 and its length is the buffer
// size. A failed read is recorded as a test failure but still returns the table, since a fatal
// assertion cannot be used in a function that returns a value.
cLUT ReadBack(const cProfile& profile, const QByteArray& bytes, uint32_t signature)
{
    // QBuffer takes a pointer to a mutable array, so it works on a copy that must outlive the
    // stream.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    cLUT lut;
    EXPECT_TRUE(ReadLUTElement({profile, in, signature, 0, int64_t(copy.size())}, lut));
    return lut;
}

// Serialises one table and checks that the outcome is the expected one. After an expected failure
// the returned bytes are not meaningful, and callers then look at the log instead.
QByteArray Write(const cProfile& profile, const cLUT& lut, bool expectOk = true)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    EXPECT_EQ(WriteLUTElement(profile, out, lut), expectOk);
    return bytes;
}

// Each table read from a fixture is written back in its own type and reads back the same.
TEST(LUTElementTest, TablesRoundTripThroughTheirOwnType)
{
    for (const char* fixture : {"link_mft2", "link_mft1", "link_mab", "rgb_lut_v4", "bytes_mab_mba", "lab_v2"}) {
        const cProfile::ptr_t p = Load(Fixture(fixture));
        ASSERT_TRUE(p) << fixture;
        for (const auto& [sig, value] : p->Tags()) {
            // Tags holding another kind of value give null here and are skipped.
            const cLUT* lut = std::get_if<cLUT>(&value);
            if (!lut)
                continue;
            SCOPED_TRACE(testing::Message() << fixture << " " << std::hex << sig);
            const cLUT back = ReadBack(*p, Write(*p, *lut), sig);
            EXPECT_EQ(back.tagType, lut->tagType);
            EXPECT_EQ(back.Flags(), lut->Flags());
            // Stops the test on a size mismatch, because the loop below indexes both tables with
            // one counter.
            ASSERT_EQ(back.Table().size(), lut->Table().size());
            // Neighbouring byte codes are 257 apart in 16 bits, so rounding to the nearest one
            // moves a value by at most 128. Two-byte tables must come back exactly.
            for (size_t i = 0; i < back.Table().size(); ++i)
                ASSERT_NEAR(back.Table()[i], lut->Table()[i], lut->precision == 1 ? 128 : 0) << i;
            for (int kind : {cLUT::kInputSet, cLUT::kOutputSet, cLUT::kInputMSet, cLUT::kOutputMSet})
                EXPECT_EQ(back.CurveEntries(kind), lut->CurveEntries(kind));
        }
    }
}

TEST(LUTElementTest, Lut8NeedsCurvesOf256Entries)
{
    cLUT lut(2, 3, 3);
    lut.tagType = Sig("mft1");
    sCurve curves[3];
    // Three entries are fine for the table in memory, but the mft1 layout has a fixed room of 256
    // bytes per curve and no field for another length.
    for (sCurve& c : curves)
        c.table = {0, 30000, 65535};
    lut.SetCurves(cLUT::kInputSet, curves);
    const cProfile profile;
    LogCapture log;
    Write(profile, lut, false);
    EXPECT_TRUE(log.hasCritical(kCat, QStringLiteral("LUT8 needs 256 entries on prelinearization\n")));
    // A curve signature names no table type, so the writer refuses it before the curve length
    // matters.
    lut.tagType = Sig("curv");
    Write(profile, lut, false);
    EXPECT_TRUE(log.hasCritical(kCat, QStringLiteral("Bad tag signature 63757276 found\n")));
}

} // namespace
