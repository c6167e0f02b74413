/*
 * Tests how the host answers a plug-in's questions about the document and how it carries out an
 * image size event, first by direct calls and then through the suites. The direct calls take a
 * document, a reference or parameter descriptor, and a descriptor that receives the answer or an
 * error text. The history tests go the plug-in's way: they acquire suites, build a target
 * reference and hand SuspendHistory a callback that plays a resize. The callback's return value
 * then decides whether the resize stays or is rolled back. Snapshots taken before each change are
 * the reference for what must be preserved.
 */
#include "hostprogram/DocumentEvents.h"
#include "hostprogram/HostSession.h"

#include "ProgramFixture.h"
#include "TestImages.h"

#include "pluginapi/PIErrors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vemra::Host::Testing {
namespace {

ActionReference targetDocument()
{
    return {{ReferencePart{classDocument, Enumerated{typeOrdinal, enumTarget}}}};
}

// The order of the parts matters: the property that is asked for comes first and the document that
// contains it last. The refusal test takes part 0 alone to get a reference without its document.
ActionReference backgroundOfTarget()
{
    ActionReference r;
    r.parts.push_back(ReferencePart{classBackgroundLayer, ReferencePart::Property{keyBackground}});
    r.parts.push_back(targetDocument().parts[0]);
    return r;
}

// The background is counted apart from the layers: the case with 2 layers and a background expects
// 2 for the number of layers and 1 from the background query.
struct GetCase {
    ColorMode mode;
    SampleDepth depth;
    int layers;
    bool background;
    DescriptorEnumID modeCode;
};

void PrintTo(const GetCase& c, std::ostream* os)
{
    *os << colorModeName(c.mode) << static_cast<int>(c.depth) << "_layers" << c.layers
        << (c.background ? "_background" : "");
}

class DocumentGet : public ::testing::TestWithParam<GetCase> {};

TEST_P(DocumentGet, AnswersTheKeysThePlugInReads)
{
    const GetCase c = GetParam();
    // The sides differ, so an answer that swaps width and height is noticed.
    Document document = makeDocument(7, 5, c.mode, c.depth);
    document.setLayers(c.layers, c.background);
    document.setTitle("Bild.tif");

    ActionDescriptor answer;
    ASSERT_EQ(answerDocumentGet(document, targetDocument(), answer), kPINoErr);
    ASSERT_NE(answer.get<std::int32_t>(keyNumberOfLayers), nullptr);
    EXPECT_EQ(*answer.get<std::int32_t>(keyNumberOfLayers), c.layers);
    EXPECT_EQ(*answer.get<Enumerated>(keyMode), (Enumerated{typeColorSpace, c.modeCode}));
    EXPECT_EQ(*answer.get<std::int32_t>(keyDepth), static_cast<int>(c.depth));
    EXPECT_EQ(answer.get<Text>(keyTitle)->bytes, "Bild.tif");
    EXPECT_EQ(*answer.get<UnitFloat>(keyWidth), (UnitFloat{unitPixels, 7}));
    EXPECT_EQ(*answer.get<UnitFloat>(keyHeight), (UnitFloat{unitPixels, 5}));
    EXPECT_EQ(*answer.get<UnitFloat>(keyResolution), (UnitFloat{unitDensity, 300}));

    ActionDescriptor count;
    ASSERT_EQ(answerDocumentGet(document, backgroundOfTarget(), count), kPINoErr);
    EXPECT_EQ(*count.get<std::int32_t>(keyCount), c.background ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, DocumentGet,
                         ::testing::Values(GetCase{ColorMode::Grayscale, SampleDepth::Bits8, 0, true, enumGrayscaleMode},
                                           GetCase{ColorMode::Grayscale, SampleDepth::Float32, 1, false, enumGrayscaleMode},
                                           GetCase{ColorMode::RGB, SampleDepth::Bits16, 0, true, enumRGBColorMode},
                                           GetCase{ColorMode::RGB, SampleDepth::Float32, 2, true, enumRGBColorMode},
                                           GetCase{ColorMode::CMYK, SampleDepth::Bits8, 1, false, enumCMYKColorMode},
                                           GetCase{ColorMode::Lab, SampleDepth::Bits16, 0, true, enumLabColorMode}));

// Asking by index is refused even for index 1, and so are a layer without its document and a
// reference with no parts. The caller gets an explanation in the answer along with the error code.
TEST(DocumentGet, OtherReferencesAreRefusedWithAText)
{
    const Document document = makeDocument(3, 3);
    ActionReference byIndex{{ReferencePart{classDocument, ReferencePart::Index{1}}}};
    ActionReference layerOnly{{backgroundOfTarget().parts[0]}};
    for (const ActionReference& r : {byIndex, layerOnly, ActionReference{}}) {
        ActionDescriptor answer;
        EXPECT_EQ(answerDocumentGet(document, r, answer), kHostErrNoTarget);
        EXPECT_NE(answer.get<Text>(keyMessage), nullptr);
    }
}

// Gives a complete set of parameters that the host accepts for sensible numbers. The refusal test
// starts from it and spoils one value at a time, so each refusal has a single cause.
ActionDescriptor imageSize(double width, double height, double dpi)
{
    ActionDescriptor d;
    d.put(keyWidth, {UnitFloat{unitPixels, width}});
    d.put(keyHeight, {UnitFloat{unitPixels, height}});
    d.put(keyResolution, {UnitFloat{unitDensity, dpi}});
    d.put(keyConstrainProportions, {false});
    d.put(keyInterpolation, {Enumerated{typeInterpolation, enumNearestNeighbor}});
    return d;
}

// Requested sizes are fractional and expected ones whole, because the host rounds to the nearest
// pixel: 30.5 gives 31 and 6.49 gives 6.
struct SizeCase {
    double width, height, dpi;
    int expectWidth, expectHeight;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.width << "x" << c.height << "_" << c.dpi << "dpi";
}

class ImageSizeEvent : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ImageSizeEvent, ResizesByNearestNeighbourAndSetsTheResolution)
{
    const SizeCase c = GetParam();
    Document document = makeDocument(10, 6, ColorMode::RGB, SampleDepth::Bits16, true);
    // The event changes the document in place, so the source samples must be kept before it is
    // played.
    const Document before = document.snapshot();
    ActionDescriptor result;
    ASSERT_EQ(playImageSize(document, imageSize(c.width, c.height, c.dpi), result), kPINoErr);
    EXPECT_EQ(document.width(), c.expectWidth);
    EXPECT_EQ(document.height(), c.expectHeight);
    EXPECT_EQ(document.resolution(), (Resolution{c.dpi, c.dpi}));
    // Nearest neighbour: every output sample is the input sample at the scaled position.
    for (int p = 0; p < document.planeCount(); ++p) {
        const auto out = document.plane<std::uint16_t>(p);
        const auto in = before.plane<std::uint16_t>(p);
        for (int y = 0; y < document.height(); ++y)
            for (int x = 0; x < document.width(); ++x) {
                // Maps the centre of the output pixel back to the input, in integers to avoid
                // rounding differences. From width 10 to 5, x = 1 gives 3 * 10 / 10 = 3; from 10
                // to 20, x = 3 gives 7 * 10 / 40 = 1. As 2x + 1 is below twice the output width,
                // the index stays inside the input row.
                const int sx = (2 * x + 1) * before.width() / (2 * document.width());
                const int sy = (2 * y + 1) * before.height() / (2 * document.height());
                ASSERT_EQ(out[y * document.width() + x], in[sy * before.width() + sx]) << p << " " << x << "," << y;
            }
    }
}

// Besides growing and shrinking, 10 x 6 at 150 changes the resolution alone, 1 x 1 reduces each
// plane to one sample taken from column 5 and row 3, and 299.5 must be kept with its fraction.
INSTANTIATE_TEST_SUITE_P(Sizes, ImageSizeEvent,
                         ::testing::Values(SizeCase{20, 12, 600, 20, 12}, SizeCase{5, 3, 72, 5, 3},
                                           SizeCase{10, 6, 150, 10, 6}, SizeCase{1, 1, 1, 1, 1},
                                           SizeCase{30.5, 6.49, 300, 31, 6}, SizeCase{21, 13, 299.5, 21, 13}));

TEST(ImageSizeEvent, RefusesWhatItCannotDoAndLeavesTheDocument)
{
    // Works on its own copy of the descriptor, so the accepted base stays the same for the cases
    // that follow.
    auto withKey = [](ActionDescriptor d, DescriptorKeyID key, DescriptorValue v) {
        d.put(key, std::move(v));
        return d;
    };
    const ActionDescriptor good = imageSize(20, 12, 300);
    // The sizes fail because 0.4 rounds to no pixel at all, or because they are negative, not a
    // number or one above the largest side. The others carry a wrong unit, a plain number where a
    // unit is required, or an option the host does not carry out.
    const ActionDescriptor cases[] = {
        imageSize(0.4, 12, 300),
        imageSize(20, -3, 300),
        imageSize(20, 12, 0),
        imageSize(double(maxDocumentSide) + 1, 1, 300),
        imageSize(std::nan(""), 12, 300),
        withKey(good, keyWidth, {UnitFloat{PI_CODE('#', 'P', 'r', 'c'), 200}}),
        withKey(good, keyHeight, {20.0}),
        withKey(good, keyResolution, {UnitFloat{unitPixels, 300}}),
        withKey(good, keyConstrainProportions, {true}),
        withKey(good, keyInterpolation, {Enumerated{typeInterpolation, PI_CODE('b', 'c', 'b', 'c')}}),
    };
    for (const ActionDescriptor& parameters : cases) {
        // Each case gets a fresh document, so damage done by one refusal cannot hide in the next.
        Document document = makeDocument(10, 6);
        const Document before = document.snapshot();
        ActionDescriptor result;
        EXPECT_EQ(playImageSize(document, parameters, result), kPIParamErr);
        EXPECT_NE(result.get<Text>(keyMessage), nullptr);
        EXPECT_TRUE(sameSamples(document, before));
        EXPECT_EQ(document.width(), 10);
        EXPECT_EQ(document.resolution(), before.resolution());
    }
}

// Only the width is sent. Height and resolution must come from the document, and the width alone
// must not scale the height in proportion.
TEST(ImageSizeEvent, MissingKeysKeepTheDocumentsValues)
{
    Document document = makeDocument(10, 6);
    ActionDescriptor only;
    only.put(keyWidth, {UnitFloat{unitPixels, 4}});
    ActionDescriptor result;
    ASSERT_EQ(playImageSize(document, only, result), kPINoErr);
    EXPECT_EQ(document.width(), 4);
    EXPECT_EQ(document.height(), 6);
    EXPECT_EQ(document.resolution(), (Resolution{300, 300}));
}

// SuspendHistory through the control suite, as a plug-in calls it.
struct StepData {
    // The callback receives nothing but a void pointer, so the suites it calls and the value it
    // should return travel together in this struct.
    const PSActionControlProcs* control;
    const PSActionDescriptorProcs* desc;
    std::int32_t result;
};

// Runs as the history step. It resizes before it answers, so a step that returns an error has a
// real change to undo. An error from Play takes precedence over the requested result; otherwise a
// failed resize could pass for a successful step.
std::int32_t resizeThenAnswer(void* data)
{
    auto& step = *static_cast<StepData*>(data);
    PIActionDescriptor size = nullptr;
    step.desc->Make(&size);
    step.desc->PutUnitFloat(size, keyWidth, unitPixels, 3);
    step.desc->PutUnitFloat(size, keyHeight, unitPixels, 2);
    step.desc->PutUnitFloat(size, keyResolution, unitDensity, 1200);
    PIActionDescriptor result = nullptr;
    const OSErr err = step.control->Play(&result, eventImageSize, size, plugInDialogDontDisplay);
    // The step owns the descriptor it made and the one Play handed out, and releases both before
    // it returns on either path.
    step.desc->Free(size);
    step.desc->Free(result);
    return err != kPINoErr ? err : step.result;
}

class History : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(History, AFailedStepRestoresTheDocumentAndASuccessfulOneKeepsIt)
{
    const std::int32_t stepResult = GetParam();
    // Sixteen-bit CMYK with transparency and a profile gives the rollback more to restore than
    // plain pixels.
    Document document = makeDocument(8, 4, ColorMode::CMYK, SampleDepth::Bits16, true);
    document.setIccProfile(makeIccProfile(ColorMode::CMYK));
    const Document before = document.snapshot();
    // The session works on this very document, not on a copy: the checks below read the resized
    // sides from the local variable.
    HostSession session(document);

    const void* control = nullptr;
    const void* desc = nullptr;
    const void* ref = nullptr;
    SPBasicSuite* basic = SuiteHost::basicSuite();
    ASSERT_EQ(basic->AcquireSuite(kPSActionControlSuiteName, 2, &control), kSPNoError);
    ASSERT_EQ(basic->AcquireSuite(kPSActionDescriptorSuiteName, 2, &desc), kSPNoError);
    ASSERT_EQ(basic->AcquireSuite(kPSActionReferenceSuiteName, 2, &ref), kSPNoError);
    auto* refs = static_cast<const PSActionReferenceProcs*>(ref);
    PIActionReference target = nullptr;
    refs->Make(&target);
    refs->PutEnumerated(target, classDocument, typeOrdinal, enumTarget);

    StepData data{static_cast<const PSActionControlProcs*>(control), static_cast<const PSActionDescriptorProcs*>(desc),
                  stepResult};
    // The step runs inside this call, which is why its data may live on the stack and the outcome
    // can be checked right after.
    const OSErr err = data.control->SuspendHistory(target, resizeThenAnswer, &data, nullptr);
    // The session keeps the step's own return value. The error branch below only requires that
    // SuspendHistory itself fails, so this is the check for the exact code.
    EXPECT_EQ(session.suites().lastStepResult(), stepResult);
    if (stepResult == 0) {
        EXPECT_EQ(err, kPINoErr);
        EXPECT_EQ(document.width(), 3);
        EXPECT_EQ(document.resolution(), (Resolution{1200, 1200}));
        EXPECT_EQ(session.history().committedSteps(), 1);
    } else {
        EXPECT_NE(err, kPINoErr);
        EXPECT_EQ(document.width(), 8);
        EXPECT_EQ(document.height(), 4);
        EXPECT_TRUE(sameSamples(document, before));
        EXPECT_EQ(document.resolution(), before.resolution());
        EXPECT_EQ(document.iccProfile(), before.iccProfile());
        // The failed step must count as undone once, in addition to leaving the document as it
        // was.
        EXPECT_EQ(session.history().undoneSteps(), 1);
    }
    refs->Free(target);
}

INSTANTIATE_TEST_SUITE_P(Results, History,
                         ::testing::Values(0, kPIUserCanceledErr, kPIInternalFailure, kPIParamErr));

TEST(History, AStepOnAnotherTargetIsRefusedWithoutRunning)
{
    Document document = makeDocument(4, 4);
    HostSession session(document);
    const void* control = nullptr;
    const void* ref = nullptr;
    SuiteHost::basicSuite()->AcquireSuite(kPSActionControlSuiteName, 2, &control);
    SuiteHost::basicSuite()->AcquireSuite(kPSActionReferenceSuiteName, 2, &ref);
    auto* refs = static_cast<const PSActionReferenceProcs*>(ref);
    PIActionReference other = nullptr;
    refs->Make(&other);
    refs->PutIndex(other, classDocument, 2);
    // The null suites act as a trap: if the host ran the step despite the foreign target, its
    // first call would go through a null pointer instead of returning an error quietly.
    StepData data{nullptr, nullptr, 0};
    EXPECT_EQ(static_cast<const PSActionControlProcs*>(control)->SuspendHistory(other, resizeThenAnswer, &data, nullptr),
              kHostErrNoTarget);
    EXPECT_EQ(document.width(), 4);
}

} // namespace
} // namespace Vemra::Host::Testing
