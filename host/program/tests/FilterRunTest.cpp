/*
 * Runs a real filter module against documents in memory and checks both sides of the exchange. A
 * test picks the filter's behaviour through keys in the parameter descriptor; the filter reports
 * what it saw in the result descriptor, and the document shows what it wrote. The parameterised
 * tests repeat reading and inverting over colour modes and depths, while the single cases cover
 * rectangles, misbehaving filters, parameters and callbacks. Several tests also require that no
 * handle is left in the host after a run, whether it succeeded or failed.
 */
#include "hostprogram/FilterRun.h"
#include "hostprogram/PluginModule.h"

#include "ProgramFixture.h"
#include "TestImages.h"

#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIErrors.h"

#include <gtest/gtest.h>

#include <numeric>

namespace Vemra::Host::Testing {
namespace {

struct FilterCase {
    ColorMode mode;
    SampleDepth depth;
    bool transparency;
    // The number the filter is expected to report as the image mode, written as a literal so that
    // it is checked independently of the host's constants.
    std::int16_t imageMode;
};

void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << colorModeName(c.mode) << static_cast<int>(c.depth) << (c.transparency ? "Alpha" : "");
}

class FilterRecordRun : public ::testing::TestWithParam<FilterCase> {
protected:
    FilterPlugin filter{testFilterModule()};
    // Declared after the filter and therefore destroyed before it.
    SuiteHost host;

    OSErr run(Document& document, const ActionDescriptor& parameters, ActionDescriptor& result)
    {
        return runFilter(filter.entry(), host, document, parameters, plugInDialogSilent, result);
    }
};

// Operation 0 reads and leaves the samples alone; operation 1 replaces them with their inverse.
// The second value is the side of the square tiles in which the filter walks over the document.
ActionDescriptor operation(std::int32_t op, std::int32_t tile = 5)
{
    ActionDescriptor d;
    d.put(code("tsOp"), {op});
    d.put(code("tsTl"), {tile});
    return d;
}

// A key that is missing or holds another type gives -999, so the comparison fails with a visible
// number instead of dereferencing null. The array parameter accepts just four-letter literals,
// five characters with the terminator.
std::int32_t answerInt(const ActionDescriptor& d, const char (&key)[5])
{
    const std::int32_t* v = d.get<std::int32_t>(code(key));
    return v ? *v : -999;
}

TEST_P(FilterRecordRun, DescribesTheDocumentAndReadsWithoutChangingIt)
{
    const FilterCase c = GetParam();
    Document document = makeDocument(13, 7, c.mode, c.depth, c.transparency);
    document.setResolution({300, 150.5});
    document.setIccProfile(makeIccProfile(c.mode, 40));
    const Document before = document.snapshot();

    ActionDescriptor result;
    ASSERT_EQ(run(document, operation(0), result), kPINoErr);
    EXPECT_TRUE(sameSamples(document, before));
    EXPECT_EQ(answerInt(result, "tsMd"), c.imageMode);
    EXPECT_EQ(answerInt(result, "tsDp"), static_cast<int>(c.depth));
    EXPECT_EQ(answerInt(result, "tsPl"), document.planeCount());
    EXPECT_EQ(answerInt(result, "tsTr"), c.transparency ? 1 : 0);
    // Resolutions reach the filter as 16.16 fixed point: 300 becomes 19660800, and 150.5 becomes
    // 9830400 + 32768 = 9863168, which shows that the fraction is kept.
    EXPECT_EQ(answerInt(result, "tsHr"), 300 * 65536);
    EXPECT_EQ(answerInt(result, "tsVr"), 150 * 65536 + 32768);
    EXPECT_EQ(answerInt(result, "tsIc"), std::int32_t(document.iccProfile().size()));
    // The sum of the bytes shows that the profile's content arrived, where the size alone would
    // not.
    EXPECT_EQ(answerInt(result, "tsIb"),
              std::accumulate(document.iccProfile().begin(), document.iccProfile().end(), 0));
    EXPECT_EQ(answerInt(result, "tsDi"), 1);
    // Both counts round up: 13 columns need 3 tiles, the last 3 wide, and 7 rows need 2, the last
    // 2 high.
    EXPECT_EQ(answerInt(result, "tsNk"), 3 * 2); // 5 x 5 tiles over 13 x 7
    ASSERT_NE(result.get<double>(code("tsSm")), nullptr);
    // The filter adds the samples tile by tile, and floating-point sums depend on the order. The
    // tolerance grows with the sum, and the added 1 keeps it above zero for a dark image.
    EXPECT_NEAR(*result.get<double>(code("tsSm")), sampleSum(before), 1e-6 * (1 + sampleSum(before)));
    EXPECT_EQ(host.handles().count(), 0u) << "the run disposes every handle it made";
}

TEST_P(FilterRecordRun, OutputWrittenByTheFilterReachesTheDocument)
{
    const FilterCase c = GetParam();
    // With tiles of 4, the last column of tiles is 3 wide and the last row 1 high, so partial
    // tiles are written as well.
    Document document = makeDocument(11, 9, c.mode, c.depth, c.transparency);
    const Document before = document.snapshot();

    ActionDescriptor result;
    ASSERT_EQ(run(document, operation(1, 4), result), kPINoErr);
    for (int p = 0; p < document.planeCount(); ++p) {
        for (std::size_t i = 0; i < std::size_t(document.width() * document.height()); ++i) {
            switch (c.depth) {
            case SampleDepth::Bits8:
                ASSERT_EQ(document.plane<std::uint8_t>(p)[i], 255 - before.plane<std::uint8_t>(p)[i]);
                break;
            case SampleDepth::Bits16:
                // Full scale for 16-bit samples is 32768 here, not 65535, so a sample of 0 inverts
                // to 32768.
                ASSERT_EQ(document.plane<std::uint16_t>(p)[i], 32768 - before.plane<std::uint16_t>(p)[i]);
                break;
            case SampleDepth::Float32:
                // The comparison is exact, so the expected value is calculated in double and
                // rounded to float once.
                ASSERT_EQ(document.plane<float>(p)[i], float(1.0 - double(before.plane<float>(p)[i])));
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FilterRecordRun,
                         ::testing::Values(FilterCase{ColorMode::Grayscale, SampleDepth::Bits8, false, 1},
                                           FilterCase{ColorMode::RGB, SampleDepth::Bits8, true, 3},
                                           FilterCase{ColorMode::CMYK, SampleDepth::Bits8, false, 4},
                                           FilterCase{ColorMode::Lab, SampleDepth::Bits8, false, 9},
                                           FilterCase{ColorMode::Grayscale, SampleDepth::Bits16, true, 10},
                                           FilterCase{ColorMode::RGB, SampleDepth::Bits16, false, 11},
                                           FilterCase{ColorMode::Lab, SampleDepth::Bits16, true, 12},
                                           FilterCase{ColorMode::CMYK, SampleDepth::Bits16, true, 13},
                                           FilterCase{ColorMode::RGB, SampleDepth::Float32, true, 16},
                                           FilterCase{ColorMode::Grayscale, SampleDepth::Float32, false, 17}));

// Reuses the fixture's filter, host and run() for tests without a parameter. These must not call
// GetParam(), which is valid only in tests made with TEST_P.
class FilterRecordCases : public FilterRecordRun {};

TEST_F(FilterRecordCases, SixteenBitRectanglesServeAFilterWithoutTheBigDocumentFlag)
{
    Document document = makeDocument(9, 6);
    const Document before = document.snapshot();
    ActionDescriptor parameters = operation(1, 4);
    parameters.put(code("ts16"), {std::int32_t(1)});
    ActionDescriptor result;
    ASSERT_EQ(run(document, parameters, result), kPINoErr);
    EXPECT_EQ(answerInt(result, "tsNk"), 3 * 2);
    // In rows of 9, sample 17 is column 8 of row 1. That column forms the last tile column, one
    // pixel wide, so the spot check covers a clipped rectangle.
    EXPECT_EQ(document.plane<std::uint8_t>(2)[17], 255 - before.plane<std::uint8_t>(2)[17]);
}

TEST_F(FilterRecordCases, ARectangleOutsideTheDocumentFailsAdvanceState)
{
    Document document = makeDocument(10, 10);
    ActionDescriptor parameters = operation(1, 4);
    parameters.put(code("tsBd"), {std::int32_t(1)});
    ActionDescriptor result;
    // The host's refusal of the rectangle must come out as the result of the whole run, and the
    // handles must be released on this path too.
    EXPECT_EQ(run(document, parameters, result), kPIParamErr);
    EXPECT_EQ(answerInt(result, "tsNk"), 1) << "the filter's own answer still comes back";
    EXPECT_EQ(host.handles().count(), 0u);
}

TEST_F(FilterRecordCases, AFilterThatNeverEmptiesItsRectanglesIsStopped)
{
    Document document = makeDocument(3, 2);
    ActionDescriptor parameters = operation(0);
    // Makes the filter keep asking for more. The host has to end the loop by itself, or this test
    // would hang.
    parameters.put(code("tsLp"), {std::int32_t(1)});
    ActionDescriptor result;
    EXPECT_EQ(run(document, parameters, result), kHostErrHandlerFailed);
    EXPECT_NE(result.get<Text>(keyMessage), nullptr);
    EXPECT_EQ(host.handles().count(), 0u);
}

TEST_F(FilterRecordCases, TheEventsParametersReachTheFilter)
{
    Document document = makeDocument(3, 3);
    ActionDescriptor parameters = operation(0);
    parameters.put(keyBlockCommand, {std::int32_t(kBlockCommandRead)});
    parameters.put(keyBlockFilePath, {Text{"/tmp/grandisor-block"}});
    ActionDescriptor result;
    ASSERT_EQ(run(document, parameters, result), kPINoErr);
    // The filter answers with the length of the path it received: /tmp/grandisor-block has 20
    // characters.
    EXPECT_EQ(answerInt(result, "tsPa"), 20);
    EXPECT_EQ(result.find(keyBlockCommand), nullptr) << "the result is what the filter closed, not the input";
}

TEST_F(FilterRecordCases, ADocumentWithoutAProfileHasNoProfileHandle)
{
    Document document = makeDocument(3, 2, ColorMode::Grayscale);
    ActionDescriptor result;
    ASSERT_EQ(run(document, operation(0), result), kPINoErr);
    EXPECT_EQ(answerInt(result, "tsIc"), 0);
    EXPECT_EQ(answerInt(result, "tsIb"), 0);
}

TEST_F(FilterRecordCases, AbortPropertiesResourcesAndColourServicesAreServedFromTheRun)
{
    Document document = makeDocument(4, 3);
    document.setTitle("Seven.tif");
    ActionDescriptor result;
    ASSERT_EQ(run(document, operation(0), result), kPINoErr);
    const std::vector<std::pair<const char*, std::int32_t>> expected = {
        {"tsAb", 0},
        {"tsCh", document.planeCount()},
        {"tsTi", 9},
        {"tsRs", 2 * 10 + 1 + 100},
        {"tsCc", kPIUserCanceledErr},
        {"tsCv", 0},
        {"tsCx", kHostErrNotSupported},
    };
    for (const auto& [key, value] : expected) {
        // The loop has only a pointer to the key, while answerInt wants an array of five
        // characters, so the letters are copied.
        const char name[5] = {key[0], key[1], key[2], key[3], 0};
        EXPECT_EQ(answerInt(result, name), value) << key;
    }
    EXPECT_EQ(host.handles().count(), 0u) << "resources and the title handle are gone with the run";
}

// The four picks use each colour mode once and touch each depth. The constants' names count bits
// per pixel: three 16-bit channels give Lab48, three 32-bit ones RGB96 and four 16-bit ones
// CMYK64.
TEST(FilterImageMode, CoversEveryModeAndDepth)
{
    EXPECT_EQ(filterImageMode(ColorMode::Grayscale, SampleDepth::Bits8), plugInModeGrayScale);
    EXPECT_EQ(filterImageMode(ColorMode::Lab, SampleDepth::Bits16), plugInModeLab48);
    EXPECT_EQ(filterImageMode(ColorMode::RGB, SampleDepth::Float32), plugInModeRGB96);
    EXPECT_EQ(filterImageMode(ColorMode::CMYK, SampleDepth::Bits16), plugInModeCMYK64);
}

} // namespace
} // namespace Vemra::Host::Testing
