/*
 * Builds each built-in profile in memory or from a file and checks its header fields, tags, texts
 * and tables against fixed values. The RGB, gray and Lab cases vary which of white point,
 * primaries and curves are passed as null, because that decides which tags are written and how the
 * profile is named. Table tests go further and evaluate the lookup tables at known colors. Each
 * test makes its own profiles, so the order of the tests doesn't matter.
 */
#include "IccFixtures.h"
#include "testsupport/LogCapture.h"
#include "ProfileTestSupport.h"

#include "cmm/BuiltinProfiles.h"
#include "cmm/ColorNumerics.h"
#include "cmm/Interpolation.h"
#include "cmm/WhitePoint.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Vemra::Testing::LogCapture;
using namespace Vemra::CMM;
using ProfileTestSupport::Sig;

namespace {

// The array reference accepts only literals of four characters plus the terminator. The loops
// below hold plain pointers, which don't fit it, and use SigOf instead.
QString Text(const cProfile& p, const char (&sig)[5])
{
    // A missing text becomes a visible marker, so a comparison fails with a readable message
    // instead of dereferencing null.
    const QString* t = p.TagAs<QString>(Sig(sig));
    return t ? *t : QStringLiteral("<none>");
}

TEST(BuiltinProfilesTest, SRGBColorantsAndCurves)
{
    const cProfile::ptr_t p = BuildSRGBProfile();
    ASSERT_TRUE(p);
    // The returned pointer must be the sole reference; one left behind by the builder would keep
    // the profile alive after the caller lets go.
    EXPECT_EQ(p->useCount(), 1);
    EXPECT_EQ(p->deviceClass, Sig("mntr"));
    EXPECT_EQ(p->colorSpace, Sig("RGB "));
    EXPECT_EQ(p->pcs, Sig("XYZ "));
    EXPECT_EQ(p->version, 0x02300000u);
    // These are colorants adapted to D50: their X values add up to 0.9642, Y to 1.0 and Z to
    // 0.8249. The 'wtpt' checked below stays at the unadapted white, with X near 0.950 and Z near
    // 1.088.
    const struct {
        const char* sig;
        sCIEXYZ expected;
    } colorants[] = {{"rXYZ", {0.43586f, 0.22238f, 0.01392f}},
                     {"gXYZ", {0.38532f, 0.71703f, 0.09713f}},
                     {"bXYZ", {0.14302f, 0.06059f, 0.71384f}}};
    for (const auto& c : colorants) {
        SCOPED_TRACE(c.sig);
        const sCIEXYZ* got = p->TagAs<sCIEXYZ>(ProfileTestSupport::SigOf(c.sig));
        ASSERT_TRUE(got);
        EXPECT_NEAR(got->X, c.expected.X, 2e-4);
        EXPECT_NEAR(got->Y, c.expected.Y, 2e-4);
        EXPECT_NEAR(got->Z, c.expected.Z, 2e-4);
    }
    const sCIEXYZ* white = p->TagAs<sCIEXYZ>(Sig("wtpt"));
    ASSERT_TRUE(white);
    EXPECT_NEAR(white->X, 0.950155, 1e-4);
    EXPECT_NEAR(white->Z, 1.088259, 1e-4);
    EXPECT_NEAR(p->mediaWhite.X, 0.950155, 1e-4);
    for (const char* sig : {"rTRC", "gTRC", "bTRC"}) {
        const sCurve* curve = p->TagAs<sCurve>(ProfileTestSupport::SigOf(sig));
        ASSERT_TRUE(curve);
        EXPECT_EQ(curve->table.size(), 1024u);
        EXPECT_EQ(curve->type, 4);
        // 1023 is the last index of the 1024 entries. Both ends must be exact, or black and white
        // would shift in every conversion through the curve.
        EXPECT_EQ(EvalCurve16(1023, 0, curve->table.data()), 0);
        EXPECT_EQ(EvalCurve16(1023, 65535, curve->table.data()), 65535);
    }
    const sChromaticity* chrm = p->TagAs<sChromaticity>(Sig("chrm"));
    ASSERT_TRUE(chrm);
    EXPECT_FLOAT_EQ(chrm->red.x, 0.64f);
    EXPECT_EQ(Text(*p, "desc"), QStringLiteral("sRGB IEC61966-2.1"));
    EXPECT_EQ(Text(*p, "dmdd"), QStringLiteral("sRGB built-in"));
    EXPECT_FALSE(Text(*p, "cprt").isEmpty());
    EXPECT_TRUE(p->IsMatrixShaper());
}

TEST(BuiltinProfilesTest, RGBWithoutWhite)
{
    const cProfile::ptr_t p = BuildRGBProfile(nullptr, nullptr, nullptr);
    ASSERT_TRUE(p);
    EXPECT_EQ(Text(*p, "desc"), QStringLiteral("RGB virtual profile"));
    EXPECT_FALSE(p->HasTag(Sig("wtpt")));
    // Without a white point no tag is written, yet the field still has a usable value, D50.
    EXPECT_FLOAT_EQ(p->mediaWhite.X, D50.X);
    // One of the three is 'desc', which leaves too few for a set of colorants or of curves.
    EXPECT_EQ(p->Tags().size(), 3u);
}

TEST(BuiltinProfilesTest, CollinearPrimariesGiveNull)
{
    sCIExyY white;
    WhitePointFromTemp(white, 6504);
    // All three points lie on the line x = y, so the X and Y rows of the primaries matrix are
    // equal. It has no inverse, and no colorants can be solved from it.
    const sCIExyY primaries[3] = {{0.2f, 0.2f, 1}, {0.3f, 0.3f, 1}, {0.4f, 0.4f, 1}};
    EXPECT_FALSE(BuildRGBProfile(&white, primaries, nullptr));
}

TEST(BuiltinProfilesTest, PrimariesWithoutWhiteOnlySetChromaticities)
{
    const sCIExyY primaries[3] = {{0.64f, 0.33f, 1}, {0.3f, 0.6f, 1}, {0.15f, 0.06f, 1}};
    // Scaling primaries to colorants needs a white to sum to, so without one the chromaticities
    // are recorded and no colorants appear.
    const cProfile::ptr_t p = BuildRGBProfile(nullptr, primaries, nullptr);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->HasTag(Sig("chrm")));
    EXPECT_FALSE(p->HasTag(Sig("rXYZ")));
}

TEST(BuiltinProfilesTest, IdentityProfiles)
{
    const cProfile::ptr_t xyz = BuildXYZIdentityProfile();
    EXPECT_EQ(xyz->deviceClass, Sig("abst"));
    EXPECT_EQ(xyz->colorSpace, Sig("XYZ "));
    EXPECT_EQ(xyz->pcs, Sig("XYZ "));
    EXPECT_EQ(Text(*xyz, "desc"), QStringLiteral("XYZ identity"));
    EXPECT_EQ(Text(*xyz, "dmdd"), QStringLiteral("XYZ built-in"));
    EXPECT_NEAR(xyz->mediaWhite.Z, D50.Z, 1e-4);
    for (const char* sig : {"A2B0", "B2A0", "pre0"}) {
        const cLUT* lut = xyz->TagAs<cLUT>(ProfileTestSupport::SigOf(sig));
        ASSERT_TRUE(lut) << sig;
        ASSERT_TRUE(lut->IsValid());
        // The middle value lies inside the range, so it also shows that a table interpolates
        // without changing its input; the end values alone wouldn't.
        const uint16_t in[3] = {100, 20000, 65535};
        uint16_t out[3];
        lut->Eval(in, out);
        EXPECT_EQ(out[1], 20000);
    }

    sCIExyY d50;
    XYZ2xyY(d50, D50);
    const cProfile::ptr_t lab = BuildLabIdentityProfile(&d50);
    EXPECT_EQ(lab->colorSpace, Sig("Lab "));
    EXPECT_EQ(Text(*lab, "desc"), QStringLiteral("Lab D50 identity"));
    EXPECT_FALSE(lab->HasTag(Sig("pre0")));
    sCIExyY d65;
    WhitePointFromTemp(d65, 6504);
    // The temporary profile lives until the end of the full expression, and Text returns its
    // string by value.
    EXPECT_EQ(Text(*BuildLabIdentityProfile(&d65), "desc"), QStringLiteral("Lab D65 (daylight) identity"));
    const cProfile::ptr_t plain = BuildLabIdentityProfile(nullptr);
    EXPECT_EQ(Text(*plain, "desc"), QStringLiteral("Lab identity"));
    EXPECT_FALSE(plain->HasTag(Sig("wtpt")));
}

TEST(BuiltinProfilesTest, GrayProfiles)
{
    sCIExyY d65;
    WhitePointFromTemp(d65, 6504);
    sCurve curve;
    // Only the first parameter is given, the exponent 1.8; the language sets the other nine to
    // zero.
    const float gamma[10] = {1.8f};
    BuildParametricCurve(curve, 256, 1, gamma);
    const cProfile::ptr_t p = BuildGrayProfile(&d65, &curve);
    EXPECT_EQ(p->colorSpace, Sig("GRAY"));
    EXPECT_EQ(Text(*p, "desc"), QStringLiteral("Gray D65 (daylight) virtual profile"));
    EXPECT_EQ(Text(*p, "dmdd"), QStringLiteral("Gray built-in"));
    EXPECT_EQ(p->TagAs<sCurve>(Sig("kTRC"))->table.size(), 256u);
    EXPECT_TRUE(p->IsMatrixShaper());
    // White and curve may both be null, and the name then leaves out the white.
    EXPECT_EQ(Text(*BuildGrayProfile(nullptr, nullptr), "desc"), QStringLiteral("Gray virtual profile"));
}

TEST(BuiltinProfilesTest, CMYKResource)
{
    const cProfile::ptr_t p = BuildCMYKProfile();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->version, 0x02100000u);
    EXPECT_EQ(p->deviceClass, Sig("prtr"));
    EXPECT_EQ(p->colorSpace, Sig("CMYK"));
    EXPECT_EQ(p->pcs, Sig("Lab "));
    EXPECT_EQ(Text(*p, "desc"), QStringLiteral("Grandisor coated press CMYK"));
    EXPECT_EQ(Text(*p, "dmdd"), QStringLiteral("CMYK built-in"));
    for (const char* sig : {"A2B0", "A2B1", "A2B2"}) {
        const cLUT* lut = p->TagAs<cLUT>(ProfileTestSupport::SigOf(sig));
        ASSERT_TRUE(lut);
        EXPECT_EQ(lut->tagType, Sig("mft2"));
        EXPECT_EQ(lut->InputCount(), 4);
        EXPECT_EQ(lut->Grid().gridPoints, 9);
        EXPECT_TRUE(lut->IsValid());
    }
    for (const char* sig : {"B2A0", "B2A1", "B2A2", "gamt"}) {
        const cLUT* lut = p->TagAs<cLUT>(ProfileTestSupport::SigOf(sig));
        ASSERT_TRUE(lut);
        EXPECT_EQ(lut->tagType, Sig("mft1"));
        EXPECT_EQ(lut->Grid().gridPoints, 33);
        // The gamut table has one output, the separations one per ink; the first letter of the
        // signature tells them apart.
        EXPECT_EQ(lut->OutputCount(), sig[0] == 'g' ? 1 : 4);
    }
    // Paper prints as L 100; full black is dark.
    const cLUT& a2b = *p->TagAs<cLUT>(Sig("A2B0"));
    const uint16_t paper[4] = {0, 0, 0, 0};
    const uint16_t rich[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    uint16_t lab[3];
    a2b.Eval(paper, lab);
    // L 100 is 0xFF00 in this encoding, so the allowance of 0x100 is about 0.4 L. The limit for
    // full ink below, 0x1000, is about L 6.3.
    EXPECT_NEAR(lab[0], 0xFF00, 0x100);
    a2b.Eval(rich, lab);
    EXPECT_LT(lab[0], 0x1000);
}

// The press tables are written in the standard 8-bit Lab encoding (a, b = 0 at code 128, what
// Little CMS assumes): the reader's white test must keep that reading, which holds when Lab
// white reaches bare paper, in gamut, there.
TEST(BuiltinProfilesTest, CMYKSeparationTablesReadInTheStandardEncoding)
{
    const cProfile::ptr_t p = BuildCMYKProfile();
    ASSERT_TRUE(p);
    const uint16_t labWhite[3] = {0xFF00, 0x8000, 0x8000};
    for (const char* sig : {"B2A0", "B2A1", "B2A2", "gamt"}) {
        SCOPED_TRACE(sig);
        const cLUT* lut = p->TagAs<cLUT>(ProfileTestSupport::SigOf(sig));
        ASSERT_TRUE(lut);
        EXPECT_EQ(lut->MatrixInputMode(), 0);
        // Starts at full ink, so a channel the table fails to write can't pass as bare paper. The
        // gamut table writes just one value, hence the loop to OutputCount, and its zero means in
        // gamut.
        uint16_t out[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        lut->Eval(labWhite, out);
        for (int c = 0; c < lut->OutputCount(); ++c)
            EXPECT_EQ(out[c], 0) << "channel " << c;
    }
}

TEST(BuiltinProfilesTest, CMYKFileWithoutTextsGetsThem)
{
    IccFixtures::sProfile bare;
    bare.deviceClass = "prtr";
    bare.colorSpace = "CMYK";
    bare.pcs = "Lab ";
    // The white point is the only tag, so both texts expected below must come from the builder.
    bare.tags = {{"wtpt", IccFixtures::Xyz(0.9642, 1.0, 0.8249)}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bare.icc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bare.Build());
    // Closing flushes the buffered bytes; the builder opens the file by its path and would
    // otherwise find it incomplete.
    file.close();
    const cProfile::ptr_t p = BuildCMYKProfileFrom(path);
    ASSERT_TRUE(p);
    EXPECT_EQ(Text(*p, "desc"), QStringLiteral("CMYK virtual profile"));
    EXPECT_EQ(Text(*p, "dmdd"), QStringLiteral("CMYK built-in"));

    // Created after the successful load, so the count covers only the missing file, which must
    // give null and leave at least one log message.
    LogCapture log;
    EXPECT_FALSE(BuildCMYKProfileFrom(dir.filePath(QStringLiteral("missing.icc"))));
    EXPECT_GE(log.count(), 1);
}

} // namespace
