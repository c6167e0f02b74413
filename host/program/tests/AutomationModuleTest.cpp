/*
 * Runs a test automation plug-in and a test filter plug-in through HostSession. The tests pass
 * keys in, then check the result codes, the descriptor that comes back and the state of the
 * document. The fixture's run() uses a new session for each call and notes which suites,
 * descriptors and references the plug-in left behind.
 */
#include "hostprogram/HostSession.h"
#include "hostprogram/PluginModule.h"

#include "ProgramFixture.h"
#include "TestImages.h"

#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIErrors.h"

#include <gtest/gtest.h>

namespace Vemra::Host::Testing {
namespace {

// GoogleTest creates a new fixture object for each test, so both modules are opened again every
// time.
class AutomationModule : public ::testing::Test {
protected:
    AutomationPlugin plugin{testAutomationModule()};
    FilterPlugin filter{testFilterModule()};

    HostSession::Outcome run(Document& document, const std::optional<ActionDescriptor>& parameters)
    {
        // The session ends with this method, so the counts are copied into the fixture before it
        // goes.
        HostSession session(document, filter.entry());
        auto outcome = session.run(plugin.entry(), parameters, plugInDialogDontDisplay);
        outstanding = session.suites().outstandingAcquisitions();
        descriptorsLeft = session.suites().descriptors().size();
        referencesLeft = session.suites().references().size();
        return outcome;
    }

    // Starts at -1, so the check for 0 cannot pass unless run() has stored a count.
    int outstanding = -1;
    std::size_t descriptorsLeft = 0;
    std::size_t referencesLeft = 0;
};

// Gives only the horizontal scale and the resolution, with no vertical scale or unit.
ActionDescriptor percent(double value, std::int32_t dpi)
{
    ActionDescriptor d;
    d.put(keyScaleX, {value});
    d.put(keyResolutionDPI, {dpi});
    return d;
}

TEST_F(AutomationModule, ReadsTheDocumentsPropertiesAndPutsAndGetsKeys)
{
    Document document = makeDocument(12, 8, ColorMode::Lab, SampleDepth::Bits16);
    document.setLayers(1, false);
    document.setTitle("Landschaft.tif");
    // An empty descriptor is not the same as none: the plug-in is handed a descriptor here, which
    // tsIn reports as true.
    const auto outcome = run(document, ActionDescriptor());

    EXPECT_EQ(outcome.reload, kSPNoError);
    // Asserted, because doIt is empty if reload failed and the next line dereferences it.
    ASSERT_TRUE(outcome.doIt);
    EXPECT_EQ(*outcome.doIt, kSPNoError);
    EXPECT_EQ(outcome.unload, kSPNoError);
    ASSERT_TRUE(outcome.recorded);
    const ActionDescriptor& back = *outcome.recorded;
    EXPECT_EQ(*back.get<std::int32_t>(keyNumberOfLayers), 1);
    EXPECT_EQ(*back.get<Enumerated>(keyMode), (Enumerated{typeColorSpace, enumLabColorMode}));
    EXPECT_EQ(*back.get<std::int32_t>(keyDepth), 16);
    EXPECT_EQ(back.get<Text>(keyTitle)->bytes, "Landschaft.tif");
    // Goes with setLayers(1, false) above. The flat image in the next test gives 1.
    EXPECT_EQ(*back.get<std::int32_t>(keyCount), 0);
    EXPECT_EQ(*back.get<double>(code("tsRd")), 1.0);
    // The bytes c3 a4 are "ä" in UTF-8. The escape ends before "s", which is not a hexadecimal
    // digit.
    EXPECT_EQ(back.get<Text>(code("tsSt"))->bytes, "G\xc3\xa4ste!");
    EXPECT_TRUE(*back.get<bool>(code("tsIn")));
    EXPECT_TRUE(*back.get<bool>(code("tsGl"))) << "globals set at Reload come back at Do It";

    EXPECT_EQ(outstanding, 0) << "every acquired suite was released";
    EXPECT_EQ(descriptorsLeft, 0u);
    EXPECT_EQ(referencesLeft, 0u);
}

TEST_F(AutomationModule, WithoutParametersTheActionHasNoDescriptor)
{
    Document document = makeDocument(4, 4);
    // With nullopt the action's descriptor starts as null, so recorded is filled only if the
    // plug-in sets a descriptor of its own.
    const auto outcome = run(document, std::nullopt);
    ASSERT_TRUE(outcome.recorded);
    EXPECT_FALSE(*outcome.recorded->get<bool>(code("tsIn")));
    EXPECT_EQ(*outcome.recorded->get<std::int32_t>(keyCount), 1) << "a flat image has a background layer";
}

TEST_F(AutomationModule, ImageSizeInsideTheStepResizesAndSetsTheResolution)
{
    Document document = makeDocument(10, 6, ColorMode::Grayscale, SampleDepth::Float32);
    const auto outcome = run(document, percent(250, 600));
    ASSERT_EQ(outcome.doIt, kSPNoError);
    // 250 percent of 10 by 6 is 25 by 15, so the single scale given applies to both sides.
    EXPECT_EQ(document.width(), 25);
    EXPECT_EQ(document.height(), 15);
    EXPECT_EQ(document.resolution(), (Resolution{600, 600}));
}

TEST_F(AutomationModule, TheBlockFilterEventRunsTheFilterOverTheDocument)
{
    Document document = makeDocument(9, 7, ColorMode::RGB, SampleDepth::Bits8, true);
    // Taken before the run, because the filter writes into the document itself.
    const Document before = document.snapshot();
    ActionDescriptor parameters;
    parameters.put(code("tsFl"), {std::int32_t(1)});
    const auto outcome = run(document, parameters);
    ASSERT_EQ(outcome.doIt, kSPNoError);
    EXPECT_EQ(*outcome.recorded->get<double>(code("tsSm")), sampleSum(before));
    // Plane 3 comes after the three RGB planes, so this shows that the filter reached the extra
    // channel too. A sample of 200 has to become 55.
    EXPECT_EQ(document.plane<std::uint8_t>(3)[5], 255 - before.plane<std::uint8_t>(3)[5]);
}

// Pairs the result the step ends with and the error that do-it must return for it.
struct FailureCase {
    std::int32_t stepResult;
    SPErr expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailureCase.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << "step" << c.stepResult;
}

// The fixture already derives from Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class AutomationStepFailure : public AutomationModule, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AutomationStepFailure, RestoresTheDocumentAndPassesTheResultOn)
{
    Document document = makeDocument(10, 6, ColorMode::RGB, SampleDepth::Bits16, true);
    const Document before = document.snapshot();
    ActionDescriptor parameters = percent(300, 1200);
    // Filter and resize are both requested, so the restore has to cover samples, size and
    // resolution.
    parameters.put(code("tsFl"), {std::int32_t(1)});
    parameters.put(code("tsRt"), {GetParam().stepResult});
    const auto outcome = run(document, parameters);
    EXPECT_EQ(outcome.doIt, GetParam().expected);
    // The step's own result stays available even where do-it returns a different error.
    EXPECT_EQ(outcome.stepResult, GetParam().stepResult);
    EXPECT_EQ(document.width(), 10);
    EXPECT_EQ(document.height(), 6);
    EXPECT_EQ(document.resolution(), before.resolution());
    EXPECT_TRUE(sameSamples(document, before)) << "the filter's writes were undone too";
}

// Cancelling and -1 come back unchanged, while kPIInternalFailure is reported as
// kHostErrStepFailed.
INSTANTIATE_TEST_SUITE_P(Results, AutomationStepFailure,
                         ::testing::Values(FailureCase{kPIUserCanceledErr, kPIUserCanceledErr},
                                           FailureCase{kPIInternalFailure, kHostErrStepFailed},
                                           FailureCase{-1, -1}));

TEST_F(AutomationModule, AnUnknownEventFailsWhenNoFilterIsLoaded)
{
    Document document = makeDocument(5, 5);
    ActionDescriptor parameters;
    parameters.put(code("tsFl"), {std::int32_t(0)});
    // Built directly because the fixture's run() passes a filter. Without one, the constructor
    // sets no play handler for the block filter event.
    HostSession session(document);
    const auto outcome = session.run(plugin.entry(), parameters, plugInDialogDontDisplay);
    EXPECT_EQ(outcome.doIt, kHostErrNoSuchEvent);
}

} // namespace
} // namespace Vemra::Host::Testing
