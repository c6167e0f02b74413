// The capability query and the requirement check, with drivers played by a fake.

#include "TestSupport.h"
#include "testsupport/LogCapture.h"
#include "gpu/GPUCaps.h"
#include "gpu/TextureFormats.h"

#include <QTranslator>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace Vemra::GPU;
using Vemra::Testing::LogCapture;

const char* const allRequired = "GL_APPLE_texture_range GL_NV_blend_square GL_ARB_multitexture "
                                "GL_ARB_texture_border_clamp GL_SGIS_generate_mipmap GL_ARB_texture_env_combine "
                                "GL_EXT_texture_env_combine";

void anyFunction() {}
// Each function name resolves to the same non-null address, so no lookup fails in these tests.
OGL::ProcAddress answerAll(const char*)
{
    return &anyFunction;
}

// Answers from plain fields that a test changes before the check. The defaults describe a driver
// that meets all requirements, so a test spells out only what its card lacks.
class FakeDriver : public GLDriver {
public:
    bool Open(int) override
    {
        // Counted even if opening then fails, so the count shows whether the driver was approached
        // at all.
        ++opened;
        return opens;
    }
    void Close() override {}
    const char* String(unsigned name) override
    {
        switch (name) {
        case 0x1F00: return vendor.c_str();
        case 0x1F01: return renderer.c_str();
        case 0x1F02: return version.c_str();
        // A null pointer, unlike an empty string, plays a driver that cannot deliver its
        // extensions.
        case 0x1F03: return hasExtensionString ? extensions.c_str() : nullptr;
        }
        return nullptr;
    }
    // Every integer query other than the texture size gets the number of texture units.
    int Integer(unsigned name) override { return name == 0x0D33 ? maxTextureSize : textureUnits; }
    bool ProxyTextureFits(int format) override { return format != rejectedFormat; }
    unsigned Error() override { return 0; }
    OGL::ProcLookup Lookup() override { return answerAll; }

    bool opens = true;
    bool hasExtensionString = true;
    int opened = 0;
    std::string vendor = "Maker", renderer = "Card", version = "1.5";
    std::string extensions = allRequired;
    int maxTextureSize = 4096;
    int textureUnits = 4;
    int rejectedFormat = -1;
};

// The word must occur in the list: find would otherwise give npos, and erase throws on that. The
// spaces around the word remain, so two can follow each other.
std::string without(std::string extensions, const std::string& word)
{
    extensions.erase(extensions.find(word), word.size());
    return extensions;
}

// Spells out the fake's default maker, card and version; a test that changes those cannot compare
// with it.
const QString header = "Videocard < Maker ( Card : 1.5 ) > not supported required caps:\n";
const QString closing = "\nPlease send us the log file \"VEMRA.log\" to support@vemra.example\n";

class CapsCheck : public ::testing::Test {
protected:
    // The record from ForScreen outlives a single test. Report and capabilities are cleared so
    // that the check queries the driver again instead of keeping an earlier result.
    void SetUp() override
    {
        GpuTest::app();
        caps = GPUCaps::ForScreen(0);
        caps->SetReport(QString(), 0);
        caps->capabilities = 0;
    }
    GPUCaps* caps = nullptr;
    FakeDriver driver;
};

TEST_F(CapsCheck, FullDriverPassesQuietly)
{
    LogCapture log;
    EXPECT_TRUE(caps->CheckRequirements(driver));
    EXPECT_EQ(caps->status, 1);
    EXPECT_EQ(caps->Capabilities(), GPUCaps::requiredRequest);
    EXPECT_EQ(caps->textureUnits, 4);
    EXPECT_EQ(caps->maxTextureSize, 4096);
    EXPECT_EQ(caps->renderer, "Card");
    EXPECT_TRUE(caps->Report().isEmpty());
    // Covers all message kinds, so a complete driver does not even cause an information line.
    EXPECT_TRUE(log.all().empty());
}

// The check passes although the extension is missing: one information line, nothing critical.
TEST_F(CapsCheck, AMissingTextureRangeIsOnlyInformation)
{
    driver.extensions = without(allRequired, "GL_APPLE_texture_range");
    LogCapture log;
    EXPECT_TRUE(caps->CheckRequirements(driver));
    EXPECT_TRUE(log.of(QtCriticalMsg).empty());
    ASSERT_EQ(log.of(QtInfoMsg).size(), 1u);
    EXPECT_EQ(log.of(QtInfoMsg)[0].category, "lib.dv");
    EXPECT_EQ(log.of(QtInfoMsg)[0].text, "OGL extension 'GL_APPLE_texture_range' not found\n");
}

TEST_F(CapsCheck, SmallTexturesAndOneUnitAreReportedWithoutClosingLine)
{
    driver.maxTextureSize = 64;
    driver.textureUnits = 1;
    LogCapture log;
    EXPECT_FALSE(caps->CheckRequirements(driver));
    EXPECT_EQ(caps->status, -1);
    // Both shortcomings appear in one report, size before stages. The extensions are complete
    // here, and the closing line is absent.
    EXPECT_EQ(caps->Report(), header + " Too small texture size: 64x64\n Not enough blend stages: 1\n");
    // The whole report is logged as one critical message, not line by line.
    ASSERT_EQ(log.of(QtCriticalMsg).size(), 1u);
    EXPECT_EQ(log.of(QtCriticalMsg)[0].category, "lib.dv");
    EXPECT_TRUE(log.of(QtCriticalMsg)[0].text.contains("Too small texture size: 64x64"));
}

// The same limits as in the test before, plus a missing optional extension. It gets no line of its
// own in the report, yet the closing line now appears.
TEST_F(CapsCheck, AMissingExtensionAddsTheClosingLine)
{
    driver.maxTextureSize = 64;
    driver.textureUnits = 1;
    driver.extensions = without(allRequired, "GL_APPLE_texture_range");
    EXPECT_FALSE(caps->CheckRequirements(driver));
    EXPECT_EQ(caps->Report(), header + " Too small texture size: 64x64\n Not enough blend stages: 1\n" + closing);
}

TEST_F(CapsCheck, EveryUnmetRequirementHasItsLine)
{
    // Multitexturing, both combine forms, border clamp and mipmap generation are missing, but the
    // last two bring no report line.
    driver.extensions = "GL_APPLE_texture_range GL_NV_blend_square";
    driver.rejectedFormat = TextureBGRA8;
    EXPECT_FALSE(caps->CheckRequirements(driver));
    // The fake still offers four units; without the multitexture extension that number is not
    // used, which is what causes the blend stage line.
    EXPECT_EQ(caps->textureUnits, 1) << "no multitexturing: one unit";
    EXPECT_EQ(caps->Report(), header + " Not enough blend stages: 1\n Not supported texture format: 32BGRA\n"
                                       " ARB_multitexture\n XXX_texture_env_combine\n" + closing);
}

TEST_F(CapsCheck, EitherCombineFormPassesAndOnlyTheOptionalOnesMayLack)
{
    for (const char* missing : {"GL_EXT_texture_env_combine", "GL_ARB_texture_env_combine", "GL_NV_blend_square"}) {
        SCOPED_TRACE(missing);
        // Clears what the previous round left in the shared record, so each missing extension is
        // judged by itself.
        SetUp();
        driver.extensions = without(allRequired, missing);
        EXPECT_TRUE(caps->CheckRequirements(driver));
    }
}

TEST_F(CapsCheck, BothCombinesMissingAreLoggedOnceEachAndTogether)
{
    driver.extensions = without(without(allRequired, "GL_EXT_texture_env_combine"), "GL_ARB_texture_env_combine");
    LogCapture log;
    EXPECT_FALSE(caps->CheckRequirements(driver));
    std::vector<QString> lines;
    for (const auto& line : log.of(QtCriticalMsg))
        lines.push_back(line.text);
    // One line for each missing form, one for the pair, and one for the report as a whole, in this
    // order.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "OGL extension 'GL_EXT_texture_env_combine' not found\n");
    EXPECT_EQ(lines[1], "OGL extension 'GL_ARB_texture_env_combine' not found\n");
    EXPECT_EQ(lines[2], "OGL extension XXX_texture_env_combine not found\n");
    EXPECT_TRUE(lines[3].contains("XXX_texture_env_combine")) << "the check's own report line";
}

TEST_F(CapsCheck, OnlyTheExactGenericRendererLosesTheSmallFormats)
{
    driver.renderer = "Generic";
    ASSERT_TRUE(caps->Query(GPUCaps::requiredRequest, driver));
    // Compared with the second query, only the first three formats are lost; the seventh entry is
    // false for both renderers.
    EXPECT_EQ(caps->formatSupported, (std::array{false, false, false, true, true, true, false, true}));

    driver.renderer = "Generic Renderer";
    // Queried again on the same record, so the flags must be set anew and not merely switched off.
    // A renderer name that just begins with the word keeps its formats.
    ASSERT_TRUE(caps->Query(GPUCaps::requiredRequest, driver));
    EXPECT_EQ(caps->formatSupported, (std::array{true, true, true, true, true, true, false, true}))
        << "bgrx8 is never marked: it travels as bgra8";
}

TEST_F(CapsCheck, NoDriverReportsNoAccelerator)
{
    driver.opens = false;
    EXPECT_FALSE(caps->CheckRequirements(driver));
    // The header with the card's name is absent, as no driver was opened to supply it.
    EXPECT_EQ(caps->Report(), "No graphic 3d accelerator has been found.\n" + closing);
}

TEST_F(CapsCheck, NoExtensionStringIsLoggedAndReportsNoAccelerator)
{
    driver.hasExtensionString = false;
    LogCapture log;
    EXPECT_FALSE(caps->CheckRequirements(driver));
    // Only the first critical line is pinned down; others may follow it.
    ASSERT_GE(log.of(QtCriticalMsg).size(), 1u);
    EXPECT_EQ(log.of(QtCriticalMsg)[0].text, "Problems getting GL extension string using glGetString\n");
    EXPECT_TRUE(caps->Report().startsWith("No graphic 3d accelerator has been found.\n"));
    // The fake does offer a version, but it is not taken over when the extension string is
    // missing.
    EXPECT_TRUE(caps->version.isEmpty());
}

TEST_F(CapsCheck, ASecondCheckAfterAFailureNeitherQueriesNorLogs)
{
    driver.textureUnits = 1;
    EXPECT_FALSE(caps->CheckRequirements(driver));
    ASSERT_EQ(driver.opened, 1);
    const QString report = caps->Report();

    // Created after the first check, so it records the second one alone.
    LogCapture log;
    EXPECT_FALSE(caps->CheckRequirements(driver));
    // The count stays at one: the failure is answered from the record, with the report unchanged.
    EXPECT_EQ(driver.opened, 1);
    EXPECT_TRUE(log.all().empty());
    EXPECT_EQ(caps->Report(), report);
}

// A translation in the widget's context reaches the report, never the log.
class GermanReport : public QTranslator {
public:
    // A QTranslator with no loaded file calls itself empty; this one answers from code and has to
    // say otherwise.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        if (QLatin1String(context) == QLatin1String("Vemra::GPU::GPUWidget")
            && QLatin1String(source) == QLatin1String(" Not enough blend stages: %1\n"))
            return QStringLiteral(" Zu wenige Mischstufen: %1\n");
        // A null string makes Qt go on to the next translator and in the end use the source text,
        // so the rest of the report stays English.
        return QString();
    }
};

TEST_F(CapsCheck, TheReportIsTranslatedAndTheLogIsNot)
{
    GermanReport german;
    QCoreApplication::installTranslator(&german);
    driver.textureUnits = 1;
    LogCapture log;
    EXPECT_FALSE(caps->CheckRequirements(driver));
    // Removed before the report is read, which shows that the text was translated during the check
    // and stored that way.
    QCoreApplication::removeTranslator(&german);
    EXPECT_EQ(caps->Report(), header + " Zu wenige Mischstufen: 1\n");
    ASSERT_EQ(log.of(QtCriticalMsg).size(), 1u);
    EXPECT_TRUE(log.of(QtCriticalMsg)[0].text.contains("Not enough blend stages: 1"));
}

TEST_F(CapsCheck, SetUpErrorsAreStoredOnlyAfterASuccessfulQuery)
{
    LogCapture log;
    // Plays a failed query: the error is logged but leaves the report empty.
    caps->status = -1;
    caps->ReportError("Can't OGL::CreateContext->CreateContext", true);
    EXPECT_TRUE(caps->Report().isEmpty());
    ASSERT_EQ(log.of(QtCriticalMsg).size(), 1u);
    EXPECT_EQ(log.of(QtCriticalMsg)[0].text, "ERROR: Can't OGL::CreateContext->CreateContext\n");

    ASSERT_TRUE(caps->Query(GPUCaps::requiredRequest, driver));
    // After a successful query the same call stores the error and adds the card's description,
    // while the status stays 1.
    caps->ReportError("Can't OGL::CreateContext->CreateContext", true);
    EXPECT_EQ(caps->Report(), "ERROR: Can't OGL::CreateContext->CreateContext\nVideocard: Maker ( Card : 1.5 )\n");
    EXPECT_EQ(caps->status, 1);
}

TEST_F(CapsCheck, InvalidScreenNumberTakesThePrimaryScreensRecord)
{
    LogCapture log;
    EXPECT_EQ(GPUCaps::ForScreen(5), GPUCaps::ForScreen(-1));
    EXPECT_EQ(GPUCaps::ForScreen(-1)->screen, 0);
    // Two calls with -1 and one with 5 give one message, so -1 selects the primary screen without
    // complaint.
    ASSERT_EQ(log.of(QtCriticalMsg).size(), 1u);
    EXPECT_EQ(log.of(QtCriticalMsg)[0].text, "Invalid screenNum: 5, switch to parimary screenNum\n");
}

} // namespace
