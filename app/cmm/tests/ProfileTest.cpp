/*
 * Checks reading and writing of ICC profiles on data assembled in memory. Many tests build an
 * sProfile, overwrite single words of its bytes, pass them to Load and look at the resulting
 * profile, or at a null result and the critical line logged. Positions follow the ICC layout: a
 * 128-byte header, the tag count at 128, then from 132 entries of 12 bytes with the signature, the
 * offset at +4 and the size at +8. Other tests fill a cProfile through SetTag and check what is
 * derived from its tags.
 */
#include "IccFixtures.h"
#include "testsupport/LogCapture.h"
#include "ProfileTestSupport.h"

#include "cmm/ColorNumerics.h"
#include "cmm/ProfileTags.h"

#include <QBuffer>
#include <QDataStream>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

using Vemra::Testing::LogCapture;
using namespace Vemra::CMM;
using namespace IccFixtures;
using ProfileTestSupport::Load;
using ProfileTestSupport::Sig;

namespace {

constexpr const char* kCat = "lib.cmm";

// The order of the two tags matters: tests that damage the tag table reach desc as the entry at
// 132 and wtpt as the one at 132 + 12.
sProfile MinimalRGB()
{
    sProfile p;
    p.tags = {{"desc", Desc("Minimal")}, {"wtpt", Xyz(0.9642, 1.0, 0.8249)}};
    return p;
}

// Writes big-endian, as ICC files store numbers: 1000 is 0x000003E8, so the four bytes from at
// onwards become 00, 00, 03 and E8.
void PutU32(QByteArray& b, int at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = char(uint8_t(v >> (24 - 8 * k)));
}

TEST(ProfileTest, DefaultProfileHasTheDocumentedFields)
{
    const cProfile p;
    EXPECT_EQ(p.deviceClass, 0xFFFFFFFFu);
    EXPECT_EQ(p.colorSpace, Sig("RGB "));
    EXPECT_EQ(p.pcs, Sig("XYZ "));
    EXPECT_EQ(p.version, 0x02300000u);
    EXPECT_EQ(p.cmmType, Sig("VMRA"));
    EXPECT_EQ(p.platform, Sig("APPL"));
    EXPECT_FLOAT_EQ(p.mediaWhite.Z, D50.Z);
    EXPECT_EQ(p.blackPoint.Y, 0.0f);
    EXPECT_TRUE(p.created.isValid());
    EXPECT_TRUE(p.Tags().empty());
    EXPECT_EQ(p.useCount(), 0);
}

TEST(ProfileTest, HeaderFieldsAndTagsAreRead)
{
    const cProfile::ptr_t p = Load(Fixture("bytes_rgb_lab_mft1"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->version, 0x02100000u);
    EXPECT_EQ(p->deviceClass, Sig("prtr"));
    EXPECT_EQ(p->colorSpace, Sig("RGB "));
    EXPECT_EQ(p->pcs, Sig("Lab "));
    EXPECT_EQ(p->cmmType, Sig("lcms"));
    EXPECT_EQ(p->manufacturer, Sig("ACME"));
    EXPECT_EQ(p->model, 7u);
    EXPECT_EQ(p->creator, Sig("test"));
    EXPECT_EQ(p->created, QDateTime(QDate(2026, 12, 16), QTime(12, 30, 0), Qt::LocalTime));
    EXPECT_NEAR(p->illuminant.X, 0.9642, 1e-4);
    ASSERT_TRUE(p->TagAs<QString>(Sig("desc")));
    EXPECT_EQ(*p->TagAs<QString>(Sig("desc")), QStringLiteral("RGB Lab lut8"));
    EXPECT_EQ(*p->TagAs<QString>(Sig("cprt")), QStringLiteral("No rights reserved"));
    EXPECT_EQ(*p->TagAs<QDateTime>(Sig("calt")), QDateTime(QDate(2026, 12, 16), QTime(22, 30, 5), Qt::LocalTime));
    const sChromaticity* chrm = p->TagAs<sChromaticity>(Sig("chrm"));
    ASSERT_TRUE(chrm);
    EXPECT_NEAR(chrm->green.y, 0.60, 1e-4);
    // The file stores only x and y for each colorant, so the reader supplies Y = 1.
    EXPECT_EQ(chrm->blue.Y, 1.0f);
    const sRawTag* meas = p->TagAs<sRawTag>(Sig("meas"));
    ASSERT_TRUE(meas);
    // A tag kept raw holds its whole element, including the eight bytes of type signature and
    // reserved field at its start.
    EXPECT_EQ(meas->bytes.size(), 32);
    EXPECT_TRUE(meas->bytes.startsWith("meas"));
    EXPECT_NEAR(p->blackPoint.Y, 0.0105, 1e-4);
    EXPECT_NEAR(p->mediaWhite.Z, 0.8249, 1e-4);
}

struct sHeaderCase {
    const char* name;
    int at;
    uint32_t value;
    const char* line;
};

TEST(ProfileTest, BadHeadersFailWithTheirMessages)
{
    // 127 is one byte short of the header itself; 36 is where the acsp mark belongs; 0x80000000
    // would be negative as a signed count; and 1000 entries need 12,000 bytes of table, far beyond
    // this small profile.
    const sHeaderCase cases[] = {
        {"size 127", 0, 127, "Invalid 'MemoryBlock' profile header\n"},
        {"no acsp", 36, Sig("acsq"), "Corrupted profile header\n"},
        {"zero tags", 128, 0, "Corrupted 'MemoryBlock' profile structure\n"},
        {"negative tags", 128, 0x80000000u, "Corrupted 'MemoryBlock' profile structure\n"},
        {"tags beyond data", 128, 1000, "Corrupted 'MemoryBlock' profile structure\n"},
    };
    for (const sHeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = MinimalRGB().Build();
        PutU32(bytes, c.at, c.value);
        LogCapture log;
        EXPECT_FALSE(Load(bytes));
        EXPECT_TRUE(log.hasCritical(kCat, QString::fromLatin1(c.line)));
    }
}

TEST(ProfileTest, ShortDataFailsAsAHeaderError)
{
    LogCapture log;
    EXPECT_FALSE(Load(QByteArray(100, 'x')));
    EXPECT_TRUE(log.hasCritical(kCat, QStringLiteral("Invalid 'MemoryBlock' profile header\n")));
    EXPECT_FALSE(Load(QByteArray()));
}

TEST(ProfileTest, TagOffsetInsideTheHeaderNamesTheEntry)
{
    QByteArray bytes = MinimalRGB().Build();
    // 132 + 4 is the offset field of the first entry. An offset of 100 points into the 128-byte
    // header, so the load fails with two lines, one for the entry and one for the structure.
    PutU32(bytes, 132 + 4, 100);
    LogCapture log;
    EXPECT_FALSE(Load(bytes));
    EXPECT_TRUE(log.hasCriticalStartingWith(kCat, QStringLiteral("Invalid icTags1[")));
    EXPECT_TRUE(log.hasCritical(kCat, QStringLiteral("Corrupted 'MemoryBlock' profile structure\n")));
}

TEST(ProfileTest, DataEndingInsideATagIsACorruptStructure)
{
    const QByteArray bytes = MinimalRGB().Build();
    LogCapture log;
    // Losing six bytes cuts the last element short while its table entry still claims them, which
    // fails the whole load. An offset wholly beyond the data is treated more mildly, as the next
    // test shows.
    EXPECT_FALSE(Load(bytes.left(bytes.size() - 6)));
    EXPECT_TRUE(log.hasCritical(kCat, QStringLiteral("Corrupted 'MemoryBlock' profile structure\n")));
}

TEST(ProfileTest, TagOffsetBeyondTheDataEndsTagReading)
{
    QByteArray bytes = MinimalRGB().Build();
    // 132 + 12 + 4 is the offset field of the second entry, wtpt. Reading stops there but the load
    // succeeds with the tags read before it, so a loaded profile may still lack tags its table
    // names.
    PutU32(bytes, 132 + 12 + 4, uint32_t(bytes.size() + 1000));
    const cProfile::ptr_t p = Load(bytes);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->HasTag(Sig("desc")));
    EXPECT_FALSE(p->HasTag(Sig("wtpt")));
}

// Sizes from the tag table are bounded by the data before anything is allocated.
TEST(ProfileTest, HugeTagSizesCostNothing)
{
    sProfile p;
    p.tags = {{"desc", Desc("Sized")}, {"ncl2", Bytes().sig("ncl2").zeros(20).data}};
    QByteArray bytes = p.Build();
    PutU32(bytes, 132 + 12 + 8, 0xFFFFFFF0u); // the raw tag claims almost 4 GiB
    const cProfile::ptr_t loaded = Load(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->TagAs<sRawTag>(Sig("ncl2"))->bytes.size(), 24);

    PutU32(bytes, 132 + 8, 0xFFFFFFFFu); // the text claims 4 GiB and a count to match
    // The table of two entries ends at 132 + 24 = 156, where the desc element starts; its
    // character count follows 8 bytes of signature and reserved field, at 164. With size and count
    // both huge, the count has to be checked against the real data, not against the size in the
    // table.
    PutU32(bytes, 132 + 12 + 12 + 8, 0xFFFFFFF0u);
    LogCapture log;
    EXPECT_FALSE(Load(bytes));
    EXPECT_TRUE(log.hasCritical(kCat, QStringLiteral("Invalid TextDescriptionType structure\n")));
}

TEST(ProfileTest, CurvesOfEveryCount)
{
    struct sCase {
        const char* name;
        QByteArray element;
        bool ok;
        size_t entries;
        int type;
    };
    // A count of 0 means identity and becomes a two-point table; a single entry is a gamma,
    // expanded to 4096 points. A parametric curve's type is its number in the file plus one, so 4
    // becomes 5, and 0 means a plain table. The last three rows fail: an unknown function, a count
    // of 65536, and 5000 entries, which need 10,000 bytes where only 2 are present.
    const sCase cases[] = {
        {"count 0 identity", Curv({}), true, 2, 0},
        {"gamma 0x0233", CurvGamma(0x0233), true, 4096, 1},
        {"table", Curv({0, 1000, 65535}), true, 3, 0},
        {"para type 0", Para(0, {2.2}), true, 4096, 1},
        {"para type 4", Para(4, {2.4, 0.9, 0.1, 0.07, 0.04, 0.01, 0.02}), true, 4096, 5},
        {"para type 5", Para(5, {1, 1, 1, 1, 1, 1, 1}), false, 0, 0},
        {"count 65536", Bytes().sig("curv").u32(0).u32(65536).data, false, 0, 0},
        {"count beyond the tag", Bytes().sig("curv").u32(0).u32(5000).u16(1).data, false, 0, 0},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        sProfile p;
        p.tags = {{"kTRC", c.element}};
        p.colorSpace = "GRAY";
        const cProfile::ptr_t profile = Load(p.Build());
        ASSERT_EQ(bool(profile), c.ok);
        if (!c.ok)
            continue;
        const sCurve* curve = profile->TagAs<sCurve>(Sig("kTRC"));
        ASSERT_TRUE(curve);
        EXPECT_EQ(curve->table.size(), c.entries);
        EXPECT_EQ(curve->type, c.type);
        EXPECT_EQ(curve->checksum, CurveChecksum(*curve));
    }
    sProfile gamma;
    gamma.tags = {{"kTRC", CurvGamma(0x0233)}};
    // The single entry has 8 fraction bits: 0x0233 is 563, and 563 / 256 = 2.19921875.
    EXPECT_FLOAT_EQ(Load(gamma.Build())->TagAs<sCurve>(Sig("kTRC"))->params[0], 2.19921875f);
}

TEST(ProfileTest, CurveMessages)
{
    sProfile p;
    p.tags = {{"rTRC", Bytes().sig("curv").u32(0).u32(65536).data}};
    {
        LogCapture log;
        EXPECT_FALSE(Load(p.Build()));
        EXPECT_TRUE(log.hasCritical(kCat, QStringLiteral("Too large curve table: 65536 items.\n")));
    }
    p.tags = {{"rTRC", Para(7, {1})}};
    LogCapture log;
    EXPECT_FALSE(Load(p.Build()));
    EXPECT_TRUE(log.hasCritical(kCat, QStringLiteral("Unknown parametric curve type '7' found.\n")));
}

TEST(ProfileTest, XYZOnAHundredScaleIsNormalised)
{
    sProfile p;
    // The white on a scale of 100 is divided down, 96.42 to 0.9642, while rXYZ at 0.5 is left as
    // it is. mediaWhite has to come from the corrected value.
    p.tags = {{"wtpt", Xyz(96.42, 100.0, 82.49)}, {"rXYZ", Xyz(0.5, 0.25, 0.0, "\x07\xC3\xB1\x0C")}};
    const cProfile::ptr_t profile = Load(p.Build());
    ASSERT_TRUE(profile);
    const sCIEXYZ* w = profile->TagAs<sCIEXYZ>(Sig("wtpt"));
    EXPECT_NEAR(w->X, 0.9642, 1e-4);
    EXPECT_NEAR(w->Y, 1.0, 1e-4);
    EXPECT_NEAR(w->Z, 0.8249, 1e-4);
    EXPECT_NEAR(profile->mediaWhite.X, 0.9642, 1e-4);
    EXPECT_NEAR(profile->TagAs<sCIEXYZ>(Sig("rXYZ"))->X, 0.5, 1e-4);
}

TEST(ProfileTest, TextsOfEveryType)
{
    struct sCase {
        const char* name;
        QByteArray element;
        bool ok;
        QString text;
    };
    // All elements sit under the one text tag dmdd, so the type at the head of the element selects
    // the decoding. An empty text, or an mluc with records of 16 bytes instead of the usual 12,
    // loads as an empty string; a count larger than the data, or a type that is no text, fails the
    // whole profile.
    const sCase cases[] = {
        {"text", Text("Plain words"), true, QStringLiteral("Plain words")},
        {"empty text", Bytes().sig("text").u32(0).data, true, QString()},
        {"desc", Desc("Described"), true, QStringLiteral("Described")},
        {"desc count 0", Desc("", 0), true, QString()},
        {"desc count beyond the tag", Desc("Long", 5000), false, QString()},
        {"mluc english wins", Mluc(QStringLiteral("Unicode \u00e9")), true, QStringLiteral("Unicode \u00e9")},
        {"mluc record size 16", Mluc(QStringLiteral("ignored"), 16), true, QString()},
        {"cprt type", Bytes().sig("cprt").u32(0).raw(QByteArray("Old\0", 4)).data, true, QStringLiteral("Old")},
        {"wrong type", Xyz(1, 1, 1), false, QString()},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        sProfile p;
        p.tags = {{"dmdd", c.element}};
        const cProfile::ptr_t profile = Load(p.Build());
        ASSERT_EQ(bool(profile), c.ok);
        if (c.ok) {
            EXPECT_EQ(*profile->TagAs<QString>(Sig("dmdd")), c.text);
        }
    }
}

TEST(ProfileTest, ElementMessages)
{
    struct sCase {
        const char* tag;
        QByteArray element;
        const char* line;
    };
    // The number 74657874 is the signature found, text, in hexadecimal: t is 74, e is 65, x is 78.
    // For chad, 60 bytes of zeros make five rows of three 4-byte numbers where a 3x3 matrix has
    // three, hence the 5 in the message. A chrm element must have three channels.
    const sCase cases[] = {
        {"desc", Desc("Long", 5000), "Invalid TextDescriptionType structure\n"},
        {"wtpt", Text("x"), "Bad tag signature 74657874 found\n"},
        {"wtpt", Bytes().u32(0).u32(0).zeros(12).data, "Bad icTagBase\n"},
        {"chad", Bytes().sig("sf32").u32(0).zeros(60).data, "Bad array size of 5 entries.\n"},
        {"chrm", Chrm({0.6, 0.3, 0.3, 0.6, 0.1, 0.1}, 4), "Bad channels count 4.\n"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.line);
        sProfile p;
        p.tags = {{c.tag, c.element}};
        LogCapture log;
        EXPECT_FALSE(Load(p.Build()));
        EXPECT_TRUE(log.hasCritical(kCat, QString::fromLatin1(c.line)));
    }
}

TEST(ProfileTest, Version4WhiteIsUnadaptedThroughChad)
{
    const cProfile::ptr_t p = Load(Fixture("bytes_gray_v4_mluc"));
    ASSERT_TRUE(p);
    // Version 4 stores the white already adapted to D50, with chad as the matrix that did it, so
    // the inverse applied to D50 gives back the real media white.
    sMatrix3 chad = *p->TagAs<sMatrix3>(Sig("chad"));
    sMatrix3 inverse;
    ASSERT_TRUE(Matrix3Inverse(chad, inverse));
    const sCIEXYZ expected = inverse * D50;
    EXPECT_NEAR(p->mediaWhite.X, expected.X, 1e-5);
    EXPECT_NEAR(p->mediaWhite.Z, expected.Z, 1e-5);
    // Guards the test itself: were chad the identity, the two checks above would pass without any
    // conversion of the white.
    EXPECT_GT(std::fabs(p->mediaWhite.Z - D50.Z), 0.05);
    EXPECT_EQ(*p->TagAs<QString>(Sig("desc")), QStringLiteral("Gray v4 \u00e9"));
}

TEST(ProfileTest, SettersRefreshTheDerivedPoints)
{
    cProfile p;
    // Each SetTag recomputes the points at once. The default version is 2 and there is no chad, so
    // the white is taken over unchanged.
    p.SetTag(Sig("wtpt"), sCIEXYZ{0.95f, 1.0f, 1.09f});
    EXPECT_FLOAT_EQ(p.mediaWhite.Z, 1.09f);
    p.SetTag(Sig("bkpt"), sCIEXYZ{0.01f, 0.01f, 0.01f});
    EXPECT_FLOAT_EQ(p.blackPoint.Y, 0.01f);
    p.SetTag(Sig("wtpt"), sCIEXYZ{0.9f, 1.0f, 1.0f});
    EXPECT_FLOAT_EQ(p.mediaWhite.X, 0.9f);
    EXPECT_EQ(p.Tags().size(), 2u);
}

TEST(ProfileTest, ChromaticAdaptationChoices)
{
    cProfile display;
    display.deviceClass = Sig("mntr");
    display.SetTag(Sig("wtpt"), sCIEXYZ{0.9505f, 1.0f, 1.089f});
    sMatrix3 m;
    ASSERT_TRUE(display.GetChromaticAdaptation(m));
    const sCIEXYZ adapted = m * display.mediaWhite;
    EXPECT_NEAR(adapted.X, D50.X, 1e-3);
    EXPECT_NEAR(adapted.Z, D50.Z, 1e-3);

    // The white is the same as the display's, so the device class alone decides: the display's
    // matrix carries its white to D50, while a printer gets the identity.
    cProfile printer;
    printer.deviceClass = Sig("prtr");
    printer.SetTag(Sig("wtpt"), sCIEXYZ{0.9505f, 1.0f, 1.089f});
    ASSERT_TRUE(printer.GetChromaticAdaptation(m));
    EXPECT_EQ(m.m[0][0], 1.0f);
    EXPECT_EQ(m.m[0][1], 0.0f);
}

TEST(ProfileTest, MatrixShaperDetection)
{
    EXPECT_TRUE(Load(Fixture("rgb_v2"))->IsMatrixShaper());
    EXPECT_TRUE(Load(Fixture("gray_v4"))->IsMatrixShaper());
    EXPECT_FALSE(Load(Fixture("rgb_lut_v4"))->IsMatrixShaper());
    EXPECT_FALSE(Load(Fixture("cmyk_builtin"))->IsMatrixShaper());
}

TEST(ProfileTest, DisplayNames)
{
    struct sCase {
        const char* desc;
        const char* maker;
        const char* model;
        const char* name;
    };
    const sCase cases[] = {
        {"Copyright 2001", nullptr, "Model X", "Model X"},
        {"Office", "ACME", nullptr, "ACME - Office"},
        {"ACME Office", "acme", nullptr, "ACME Office"},
        {"Office", "http://acme.example", nullptr, "Office"},
        {nullptr, "ACME", "Model X", "Model X - ACME"},
        {nullptr, "ACME Corporation", "ACME Corp Model X", "ACME Corp Model X"},
        {nullptr, "ACME", "A model description longer than thirty", "A model description longer than thirty"},
        {nullptr, nullptr, "https://example.org", ""},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        cProfile p;
        if (c.desc)
            p.SetTag(Sig("desc"), QString::fromUtf8(c.desc));
        if (c.maker)
            p.SetTag(Sig("dmnd"), QString::fromUtf8(c.maker));
        if (c.model)
            p.SetTag(Sig("dmdd"), QString::fromUtf8(c.model));
        EXPECT_EQ(ProfileDisplayName(p), QString::fromUtf8(c.name));
    }
}

TEST(ProfileTest, FilesLoadAndMissingFilesFail)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.icc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Fixture("rgb_v4"));
    file.close();
    cProfile p;
    EXPECT_TRUE(p.LoadFromFile(path));
    EXPECT_TRUE(p.IsMatrixShaper());

    LogCapture log;
    cProfile missing;
    EXPECT_FALSE(missing.LoadFromFile(dir.filePath(QStringLiteral("none.icc"))));
    EXPECT_EQ(log.count(), 1);
}

// Every tag kind survives its encoder and decoder, in both version families.
TEST(ProfileTest, TagElementsRoundTrip)
{
    sCurve gamma;
    const float g[10] = {2.2f};
    BuildParametricCurve(gamma, 4096, 1, g);
    sCurve srgb;
    const float s[10] = {2.4f, 0.947867f, 0.0521327f, 0.0773994f, 0.04045f};
    BuildParametricCurve(srgb, 4096, 4, s);
    sCurve table;
    table.table = {0, 100, 30000, 65535};

    struct sCase {
        uint32_t signature;
        cProfile::TagValue value;
    };
    const sCase cases[] = {
        {Sig("desc"), QStringLiteral("Description")},
        {Sig("cprt"), QStringLiteral("Notice")},
        {Sig("targ"), QStringLiteral("Target")},
        {Sig("wtpt"), sCIEXYZ{0.9505f, 1.0f, 1.089f}},
        {Sig("chad"), sMatrix3{{{1.04f, 0.02f, -0.05f}, {0.03f, 0.99f, -0.02f}, {-0.01f, 0.015f, 0.75f}}}},
        {Sig("chrm"), sChromaticity{{0.64f, 0.33f, 1}, {0.3f, 0.6f, 1}, {0.15f, 0.06f, 1}}},
        {Sig("calt"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::LocalTime)},
        {Sig("rTRC"), gamma},
        {Sig("gTRC"), srgb},
        {Sig("bTRC"), table},
        {Sig("meas"), sRawTag{QByteArray("meas\0\0\0\0abc", 11)}},
    };
    // The version of writer selects the encoding, so each element is tried in a version 2 and a
    // version 4 profile.
    for (uint32_t version : {0x02100000u, 0x04300000u}) {
        cProfile writer;
        writer.version = version;
        for (const sCase& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << c.signature << " version " << version);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadWrite);
            QDataStream out(&buffer);
            ASSERT_TRUE(WriteTagElement(writer, out, c.signature, c.value));
            buffer.seek(0);
            QDataStream in(&buffer);
            cProfile::TagValue read;
            ASSERT_TRUE(ReadTagElement({writer, in, c.signature, 0, int64_t(bytes.size())}, read));
            // Equal indexes mean the same kind of value, which the std::get calls below need: on
            // another kind they throw.
            ASSERT_EQ(read.index(), c.value.index());
            if (const auto* text = std::get_if<QString>(&c.value)) {
                EXPECT_EQ(std::get<QString>(read), *text);
            } else if (const auto* xyz = std::get_if<sCIEXYZ>(&c.value)) {
                EXPECT_NEAR(std::get<sCIEXYZ>(read).Z, xyz->Z, 1e-4);
            } else if (const auto* m = std::get_if<sMatrix3>(&c.value)) {
                EXPECT_NEAR(std::get<sMatrix3>(read).m[2][2], m->m[2][2], 1e-4);
                EXPECT_NEAR(std::get<sMatrix3>(read).m[0][2], m->m[0][2], 1e-4);
            } else if (const auto* chrm = std::get_if<sChromaticity>(&c.value)) {
                EXPECT_NEAR(std::get<sChromaticity>(read).blue.y, chrm->blue.y, 1e-4);
            } else if (const auto* when = std::get_if<QDateTime>(&c.value)) {
                EXPECT_EQ(std::get<QDateTime>(read), *when);
            } else if (const auto* curve = std::get_if<sCurve>(&c.value)) {
                const sCurve& r = std::get<sCurve>(read);
                // Version 2 has no parametric element beyond a single gamma, so the sRGB curve is
                // written as its sampled table and read back as one, point for point. A gamma
                // keeps its type in both versions, but with 8 fraction bits 2.2 becomes 563 / 256
                // = 2.1992, hence the tolerance of 1e-2.
                if (curve->type == 0 || (curve->type != 1 && version < 0x04000000u)) {
                    EXPECT_EQ(r.table, curve->table);
                } else {
                    EXPECT_EQ(r.type, curve->type);
                    EXPECT_NEAR(r.params[0], curve->params[0], 1e-2);
                    EXPECT_EQ(r.table.size(), 4096u);
                }
            } else if (const auto* raw = std::get_if<sRawTag>(&c.value)) {
                EXPECT_EQ(std::get<sRawTag>(read).bytes, raw->bytes);
            }
        }
    }
}

TEST(ProfileTest, SetTagKeepsTheKindOfTheSignature)
{
    EXPECT_EQ(TagKindOf(Sig("A2B1")), TagKind::LUT);
    EXPECT_EQ(TagKindOf(Sig("kTRC")), TagKind::Curve);
    EXPECT_EQ(TagKindOf(Sig("bkpt")), TagKind::XYZ);
    EXPECT_EQ(TagKindOf(Sig("vued")), TagKind::Text);
    EXPECT_EQ(TagKindOf(Sig("calt")), TagKind::DateTime);
    EXPECT_EQ(TagKindOf(Sig("chad")), TagKind::Matrix);
    EXPECT_EQ(TagKindOf(Sig("chrm")), TagKind::Chromaticity);
    EXPECT_EQ(TagKindOf(Sig("ncl2")), TagKind::Raw);
    // A value of the wrong kind ends the process instead of being stored. gtest runs the statement
    // in a child process, and the empty pattern accepts whatever it prints.
    EXPECT_DEATH(cProfile().SetTag(Sig("wtpt"), QStringLiteral("not an XYZ")), "");
}

} // namespace
