/*
 * Checks how a pair of pixel formats becomes a processor: a template member compiled for that
 * pair, the run-time processor, or a null pointer with a critical log entry. Most tests use
 * transforms with fixed routines instead of colour profiles, so the expected bytes follow from
 * pixel layout and sample encoding alone. The run-time processor is the reference for the compiled
 * members, which get the same transform and the same random pixels and must produce identical
 * bytes. Its own Lab encodings and channel orders are pinned with literal values near the end.
 */
#include "cmm/BuiltinProfiles.h"
#include "cmm/DefCMMProcessing.h"
#include "cmm/ProcessorFactory.h"

#include "testsupport/LogCapture.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <typeinfo>
#include <vector>

using Vemra::Testing::LogCapture;
using namespace Vemra;
using namespace Vemra::CMM;
using namespace ColorFormat;
using ProcessorTestSupport::Fixed;
using ProcessorTestSupport::tFixedXForm;

namespace {

constexpr ColorFormatCode kIntegerCodes[] = {Lab8,  LabA8,  Lab16,  LabA16,  Gray8, GrayA8, Gray16, GrayA16,
                                             RGB8,  RGBA8,  RGB16,  RGBA16,  CMYK8, CMYKA8, CMYK16, CMYKA16};
constexpr ColorFormatCode kFloatCodes[] = {LabF, LabAF, GrayF, GrayAF, RGBF, RGBAF, CMYKF, CMYKAF};

// A bytes field of 0 marks 32-bit float samples, hence the 4. RGBA16 gives 2 * (3 + 1) = 8 bytes
// and LabF gives 4 * 3 = 12.
size_t pixelBytes(ColorFormatCode code)
{
    const size_t sample = bytesField(code) == 0 ? 4 : bytesField(code);
    return sample * (colorChannelsField(code) + extraChannelsField(code));
}

// Random samples; float buffers also get NaN, infinities and values beyond 0..1.
std::vector<uint8_t> randomPixels(ColorFormatCode code, int count, std::mt19937& rng)
{
    std::vector<uint8_t> bytes(pixelBytes(code) * size_t(count));
    if (bytesField(code) != 0) {
        for (uint8_t& b : bytes)
            b = uint8_t(rng());
        return bytes;
    }
    // The range reaches a quarter beyond both ends of 0..1, so ordinary draws exercise clamping as
    // well as the special values do.
    std::uniform_real_distribution<float> spread(-0.25f, 1.25f);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 0.0f, 1.0f, -0.0f};
    for (size_t i = 0; i < bytes.size() / 4; ++i) {
        // About one sample in eight is a special value. Changing how often this line draws shifts
        // the later pixels of a test that shares the generator.
        const float v = rng() % 8 == 0 ? specials[rng() % 6] : spread(rng);
        std::memcpy(bytes.data() + 4 * i, &v, 4);
    }
    return bytes;
}

// The cast tells the template instances for different pairs apart. A null processor gives false,
// so a refusal fails these checks too.
template <ColorFormatCode In, ColorFormatCode Out>
bool isMember(const cProcessing* p)
{
    return dynamic_cast<const DataStorage::tDefCMMProcessing<In, Out>*>(p) != nullptr;
}

// Null gives false here as well, so a false result points to a compiled member only once the
// pointer itself has been checked.
bool isRuntime(const cProcessing* p) { return dynamic_cast<const DataStorage::cDefCMMProcessing*>(p) != nullptr; }

// Compares the member that `create` makes with the run-time processor on the same
// transform, byte for byte.
void expectSameAsRuntime(cProcessing::ptr_t (*create)(const cXForm::ptr_t&), ColorFormatCode in, ColorFormatCode out,
                         std::mt19937& rng)
{
    SCOPED_TRACE(testing::Message() << std::hex << in << " -> " << out);
    // Mixing makes each output value depend on three of the four working values, so a swapped or
    // dropped channel reaches the compared bytes.
    const cXForm::ptr_t xform = Fixed(in, out, tFixedXForm::Mixing);
    const cProcessing::ptr_t member = create(xform);
    // This assertion returns from the helper alone, so the caller goes on with the next pair and
    // still counts this one.
    ASSERT_TRUE(member);
    EXPECT_FALSE(isRuntime(member.get()));
    const DataStorage::cDefCMMProcessing runtime(xform);
    constexpr int count = 97;
    const std::vector<uint8_t> pixels = randomPixels(in, count, rng);
    // Both buffers start with the same filler, so a byte that one processor writes and the other
    // leaves alone normally shows as a difference.
    std::vector<uint8_t> fromMember(pixelBytes(out) * count, 0xAB), fromRuntime(fromMember);
    member->process(pixels.data(), fromMember.data(), count);
    runtime.process(pixels.data(), fromRuntime.data(), count);
    EXPECT_EQ(fromMember, fromRuntime);
}

} // namespace

// The choice depends on the pair, not on either code alone: RGB8 and RGBF both have members, but
// RGB8 to RGBF goes to the run-time processor. BGRA8 to BGRA8 goes there too, although
// create_display_processing has a compiled member for it.
TEST(ProcessorFactory, PicksCompiledMemberRuntimeProcessorOrNone)
{
    enum Pick { Compiled, Runtime, None };
    struct Case {
        ColorFormatCode in, out;
        Pick pick;
        const char* message;
    };
    const Case cases[] = {
        {RGBA8, RGBA8, Compiled, nullptr},
        {Lab16, CMYKA8, Compiled, nullptr},
        {GrayAF, LabF, Compiled, nullptr},
        {Gray16, RGB8, Compiled, nullptr},
        // Display layouts and other channel orders go to the run-time processor.
        {BGRA8, RGBA8, Runtime, nullptr},
        {BGRA8, BGRA8, Runtime, nullptr},
        {RGB8, BGR8, Runtime, nullptr},
        {RGBA8, BGRA8, Runtime, nullptr},
        {RGBA16 | ExtraFirstBit, CMYK16, Runtime, nullptr},
        // Integer with float, and colour spaces outside the family.
        {RGB8, RGBF, Runtime, nullptr},
        {LabF, CMYK16, Runtime, nullptr},
        {make(7, 3, 0, 1), RGB8, Runtime, nullptr},
        {RGBF, make(7, 3, 0, 0), Runtime, nullptr},
        {0x1A, 0x22, Runtime, nullptr},
        // Refusals.
        {RGB8 | LayoutBit, RGB8, None, "Pixel format not supported\n"},
        {RGB8, RGB8 | FlavourBit, None, "Pixel format not supported\n"},
        {make(6, 3, 0, 3), RGB8, None, "Pixel format not supported\n"},
        {RGB8, make(6, 3, 0, 4), None, "Pixel format not supported\n"},
        {make(6, 3, 0, 5), RGBF, None, "Pixel format not supported\n"},
        {make(6, 3, 2, 1) | ReverseBit, RGB8, None, "Pixel format not supported\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.in << " -> " << c.out);
        // A fresh capture for each case keeps the message of an earlier refusal from satisfying a
        // later one.
        LogCapture log;
        const cProcessing::ptr_t p = create_cmm_processing(Fixed(c.in, c.out));
        switch (c.pick) {
        case Compiled:
            ASSERT_TRUE(p);
            EXPECT_FALSE(isRuntime(p.get()));
            break;
        case Runtime:
            ASSERT_TRUE(p);
            EXPECT_TRUE(isRuntime(p.get()));
            break;
        case None:
            EXPECT_FALSE(p);
            EXPECT_TRUE(log.hasCritical("lib.cmm", c.message));
            break;
        }
    }
    // The extra parentheses keep the comma between the template arguments from splitting the macro
    // argument. The temporary pointer lives until the end of the full expression, so the raw
    // pointer from get() is valid during the cast.
    EXPECT_TRUE((isMember<RGBA8, RGBA8>(create_cmm_processing(Fixed(RGBA8, RGBA8)).get())));
    EXPECT_TRUE((isMember<Lab16, CMYKA8>(create_cmm_processing(Fixed(Lab16, CMYKA8)).get())));
    EXPECT_TRUE((isMember<GrayAF, LabF>(create_cmm_processing(Fixed(GrayAF, LabF)).get())));
    // Two or more extra channels: the member without alpha, as the pixel format lays it out.
    EXPECT_TRUE((isMember<RGB8, CMYK16>(create_cmm_processing(Fixed(make(6, 3, 2, 1), make(8, 4, 3, 2))).get())));
    // The colour-channel field is not consulted.
    EXPECT_TRUE((isMember<RGB16, Gray8>(create_cmm_processing(Fixed(make(6, 5, 0, 2), make(5, 3, 0, 1))).get())));
}

TEST(ProcessorFactory, InvalidTransformIsRefusedFirst)
{
    LogCapture log;
    // Unlike the fixed test transforms, this one is given no formats and no routine, so both
    // factories must return null.
    const cXForm::ptr_t invalid(new cXForm);
    EXPECT_FALSE(create_cmm_processing(invalid));
    // Checked before the display factory runs, so the message must come from
    // create_cmm_processing.
    EXPECT_TRUE(log.hasCritical("lib.cmm", "XForm not valid\n"));
    EXPECT_FALSE(create_display_processing(invalid));
}

TEST(ProcessorFactory, EveryCallMakesANewProcessorHoldingTheTransform)
{
    const cXForm::ptr_t xform = Fixed(RGB8, RGB8);
    // The local pointer is the one owner at this point. The two processors add a reference each,
    // giving 3, and leaving the inner scope must release both. A processor's own count of 1 shows
    // that the factory keeps no reference to what it returns.
    EXPECT_EQ(xform->useCount(), 1);
    {
        const cProcessing::ptr_t a = create_cmm_processing(xform);
        const cProcessing::ptr_t b = create_cmm_processing(xform);
        EXPECT_NE(a.get(), b.get());
        EXPECT_EQ(xform->useCount(), 3);
        EXPECT_EQ(a->useCount(), 1);
    }
    EXPECT_EQ(xform->useCount(), 1);
}

TEST(ProcessorFactory, ProfileFormConvertsRowsThroughANewTransform)
{
    const cProfile::ptr_t srgb = BuildSRGBProfile();
    const cProfile::ptr_t lab = BuildLabIdentityProfile(nullptr);
    const cProcessing::ptr_t p = create_cmm_processing(srgb.get(), RGBA8, lab.get(), Lab8, 1);
    ASSERT_TRUE(p);
    // A white and a black pixel, both with alpha 9, which has no place in Lab8. Output pixels are
    // therefore three bytes long, and labOut[3] is the L of the second one.
    const uint8_t rgba[8] = {255, 255, 255, 9, 0, 0, 0, 9};
    uint8_t labOut[6] = {};
    p->process(rgba, labOut, 2);
    EXPECT_EQ(labOut[0], 255);
    EXPECT_NEAR(labOut[1], 128, 1);
    EXPECT_NEAR(labOut[3], 0, 1);

    // The capture starts here so that it sees just the refused call. CMYK8 does not match the sRGB
    // profile, so the transform built inside is invalid.
    LogCapture log;
    EXPECT_FALSE(create_cmm_processing(srgb.get(), CMYK8, lab.get(), Lab8, 1));
    EXPECT_TRUE(log.hasCritical("lib.cmm", "XForm not valid\n"));
}

TEST(CompiledProcessors, EveryMemberMatchesTheRuntimeProcessorByteForByte)
{
    std::mt19937 rng(11);
    int members = 0;
    // The arrays are taken by reference with their length in the type, so one body serves 16 codes
    // and 8 codes. Integer and float codes are not crossed, because those pairs go to the run-time
    // processor and would fail the isRuntime check.
    auto family = [&](const auto& codes) {
        for (ColorFormatCode in : codes) {
            for (ColorFormatCode out : codes) {
                expectSameAsRuntime(create_cmm_processing, in, out, rng);
                ++members;
            }
        }
    };
    family(kIntegerCodes);
    family(kFloatCodes);
    for (ColorFormatCode in : kIntegerCodes) {
        // A display member needs the same alpha on both sides: RGBA16 goes to BGRA8, RGB16 to
        // BGR8.
        const ColorFormatCode out = extraChannelsField(in) == 1 ? BGRA8 : BGR8;
        expectSameAsRuntime(create_display_processing, in, out, rng);
        ++members;
    }
    for (ColorFormatCode in : kFloatCodes) {
        const ColorFormatCode out = extraChannelsField(in) == 1 ? BGRA8 : BGR8;
        expectSameAsRuntime(create_display_processing, in, out, rng);
        ++members;
    }
    expectSameAsRuntime(create_display_processing, BGRA8, BGRA8, rng);
    ++members;
    // 256 integer pairs, 64 float pairs, 16 + 8 display pairs and BGRA8 to BGRA8 make 345. The
    // count rises even when a comparison fails, so it guards the code lists rather than the
    // results.
    EXPECT_EQ(members, 345);
}

// The first two pairs fail on alpha, BGR8 to BGR8 on its input order and RGB8 to RGB8 on its
// output order. create_cmm_processing does accept the last one, so the factories differ in what
// they support.
TEST(CompiledProcessors, DisplayMembersExistOnlyForTheirPairs)
{
    LogCapture log;
    EXPECT_FALSE(create_display_processing(Fixed(RGBA8, BGR8)));
    EXPECT_FALSE(create_display_processing(Fixed(RGB8, BGRA8)));
    EXPECT_FALSE(create_display_processing(Fixed(BGR8, BGR8)));
    EXPECT_FALSE(create_display_processing(Fixed(RGB8, RGB8)));
    EXPECT_TRUE(log.hasCritical("lib.cmm", "Pixel format not supported\n"));
    EXPECT_TRUE((isMember<RGBA8, BGRA8>(create_display_processing(Fixed(RGBA8, BGRA8)).get())));
    EXPECT_TRUE((isMember<BGRA8, BGRA8>(create_display_processing(Fixed(BGRA8, BGRA8)).get())));
}

TEST(CompiledProcessors, LayoutAndAlphaHandling)
{
    // Two pixels each.
    auto run8 = [](const cProcessing::ptr_t& p, std::vector<uint8_t> in, size_t outSize) {
        // The filler 0xEE occurs in none of the expected results, so an output byte left unwritten
        // fails the comparison.
        std::vector<uint8_t> out(outSize, 0xEE);
        p->process(in.data(), out.data(), 2);
        return out;
    };
    // The identity routine returns its working values, so the result shows layout alone: red and
    // blue swap and alpha 40 stays last.
    EXPECT_EQ(run8(create_display_processing(Fixed(RGBA8, BGRA8)), {10, 20, 30, 40, 1, 2, 3, 4}, 8),
              (std::vector<uint8_t>{30, 20, 10, 40, 3, 2, 1, 4}));
    EXPECT_EQ(run8(create_display_processing(Fixed(BGRA8, BGRA8)), {10, 20, 30, 40, 1, 2, 3, 4}, 8),
              (std::vector<uint8_t>{10, 20, 30, 40, 1, 2, 3, 4}));
    EXPECT_EQ(run8(create_display_processing(Fixed(RGB8, BGR8)), {10, 20, 30, 1, 2, 3}, 6),
              (std::vector<uint8_t>{30, 20, 10, 3, 2, 1}));
    // An input without alpha yields an opaque output: 255 here, 65535 and 1.0 in the wider formats
    // below.
    EXPECT_EQ(run8(create_cmm_processing(Fixed(RGB8, RGBA8)), {10, 20, 30, 1, 2, 3}, 8),
              (std::vector<uint8_t>{10, 20, 30, 255, 1, 2, 3, 255}));
    EXPECT_EQ(run8(create_cmm_processing(Fixed(RGBA8, RGB8)), {10, 20, 30, 40, 1, 2, 3, 4}, 6),
              (std::vector<uint8_t>{10, 20, 30, 1, 2, 3}));
    EXPECT_EQ(run8(create_cmm_processing(Fixed(GrayA8, GrayA8)), {10, 20, 30, 40}, 4),
              (std::vector<uint8_t>{10, 20, 30, 40}));
    // Gray 10 fills working positions 0 to 2 and alpha 20 goes to position 3. CMYK takes all four
    // positions, so its fourth channel is 20 as well, and the alpha follows as 20 again.
    EXPECT_EQ(run8(create_cmm_processing(Fixed(GrayA8, CMYKA8)), {10, 20, 30, 40}, 10),
              (std::vector<uint8_t>{10, 10, 10, 20, 20, 30, 30, 30, 40, 40}));

    const uint16_t rgb16[3] = {1, 2, 3};
    uint16_t rgba16[4] = {};
    create_cmm_processing(Fixed(RGB16, RGBA16))->process(rgb16, rgba16, 1);
    EXPECT_EQ(rgba16[3], 65535);
    // Float samples are limited to 0..1 on the way through 16 bits, so 2.0 comes out as 1.0 and
    // -0.2 as 0.0. 0.5 * 65535 is 32767.5, which becomes 32768, so the expected value is that code
    // converted back and not a literal 0.5.
    const float rgbF[3] = {0.5f, 2.0f, -0.2f};
    float rgbaF[4] = {};
    create_cmm_processing(Fixed(RGBF, RGBAF))->process(rgbF, rgbaF, 1);
    EXPECT_EQ(rgbaF[3], 1.0f);
    EXPECT_EQ(rgbaF[0], Codec::Narrow<float>(32768));
    EXPECT_EQ(rgbaF[1], 1.0f);
    EXPECT_EQ(rgbaF[2], 0.0f);

    // Nothing is touched for an empty or negative count.
    std::vector<uint8_t> untouched(4, 0xEE);
    // The source is null, so the count must be tested before the first read.
    create_cmm_processing(Fixed(RGBA8, RGBA8))->process(nullptr, untouched.data(), 0);
    create_cmm_processing(Fixed(RGBA8, RGBA8))->process(nullptr, untouched.data(), -3);
    EXPECT_EQ(untouched, std::vector<uint8_t>(4, 0xEE));
}

TEST(CompiledProcessors, GrayWithAlphaReachesTheTransformAsFourValues)
{
    using Recording = ProcessorTestSupport::tRecordingXForm;
    // seen and given are static and shared by all recording transforms, so given must be set
    // before process runs and seen read before another one records.
    const cXForm::ptr_t xform(new Recording(GrayA8, GrayA8));
    std::copy_n(std::initializer_list<uint16_t>{1, 2, 3, 4}.begin(), 4, Recording::given);
    const uint8_t in[2] = {10, 20};
    uint8_t out[2] = {};
    create_cmm_processing(xform)->process(in, out, 1);
    // 8-bit gray and alpha widen by 257: 10 becomes 2570 and 20 becomes 5140.
    EXPECT_EQ(std::vector<uint16_t>(Recording::seen, Recording::seen + 4),
              (std::vector<uint16_t>{2570, 2570, 2570, 5140}));
}

TEST(CompiledProcessors, InPlaceConversionMatchesSeparateBuffers)
{
    std::mt19937 rng(5);
    // No pair has output pixels larger than its input pixels; CMYKA8 to CMYK8 goes from 5 bytes to
    // 4. A forward pass therefore does not overwrite samples it has yet to read, as a growing pair
    // such as RGB8 to RGBA8 would.
    const std::pair<ColorFormatCode, ColorFormatCode> pairs[] = {
        {RGBA8, RGBA8}, {CMYK16, RGB16}, {RGBAF, LabAF}, {RGBA8, BGRA8}, {LabA16, GrayA16}, {CMYKA8, CMYK8}};
    for (const auto& [in, out] : pairs) {
        const cXForm::ptr_t xform = Fixed(in, out, tFixedXForm::Mixing);
        // The compiled member for BGRA8 output comes from the display factory; the other one would
        // return the run-time processor.
        const cProcessing::ptr_t p = (out == BGRA8) ? create_display_processing(xform) : create_cmm_processing(xform);
        ASSERT_TRUE(p);
        const std::vector<uint8_t> pixels = randomPixels(in, 50, rng);
        std::vector<uint8_t> separate(pixelBytes(out) * 50);
        p->process(pixels.data(), separate.data(), 50);
        std::vector<uint8_t> inPlace = pixels;
        p->process(inPlace.data(), inPlace.data(), 50);
        // Shrinking drops the old input bytes behind the last output pixel. For CMYK16 to RGB16,
        // 50 pixels leave 300 of the 400 bytes.
        inPlace.resize(separate.size());
        EXPECT_EQ(inPlace, separate) << std::hex << in << " -> " << out;
    }
}

TEST(RuntimeProcessor, LabEncodingsOfTheImageStore)
{
    // 8-bit, 16-bit and float Lab to the working values and back, through a transform that
    // returns its input.
    auto roundTrip16 = [](ColorFormatCode code, std::vector<uint16_t> in) {
        const DataStorage::cDefCMMProcessing p(Fixed(code, code));
        std::vector<uint16_t> out(in.size());
        p.process(in.data(), out.data(), int(in.size() / 3));
        return out;
    };
    // Working Lab values are the stored codes times 256/257, so 65535 becomes 65280 and 0x8080
    // becomes 0x8000, and both return exactly. 128 becomes about 127.502, rounds to 128, and comes
    // back as 128.5, rounded to 129.
    EXPECT_EQ(roundTrip16(Lab16, {0xFFFF, 0x8080, 0, 128, 0, 0}),
              (std::vector<uint16_t>{0xFFFF, 0x8080, 0, 129, 0, 0}));

    using Recording = ProcessorTestSupport::tRecordingXForm;
    {
        const DataStorage::cDefCMMProcessing p(cXForm::ptr_t(new Recording(Lab16, Lab8)));
        const uint16_t in[3] = {65535, 32896, 0};
        uint8_t out[3] = {};
        // Lab8 results are the high bytes of the working values: 65280 gives 255 and 32768 gives
        // 128. 65535 also gives 255, without wrapping past the top code.
        std::copy_n(std::initializer_list<uint16_t>{65280, 32768, 65535}.begin(), 3, Recording::given);
        p.process(in, out, 1);
        EXPECT_EQ(std::vector<uint16_t>(Recording::seen, Recording::seen + 3), (std::vector<uint16_t>{65280, 32768, 0}));
        EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{255, 128, 255}));
    }
    {
        const DataStorage::cDefCMMProcessing p(cXForm::ptr_t(new Recording(Lab8, LabF)));
        const uint8_t in[3] = {255, 128, 128};
        float out[3] = {};
        // Float Lab is scaled by 65280, not 65535, so 32640 gives 0.5 and 0xFF00 gives 1.0. The
        // larger 65535 is limited to 1.0.
        std::copy_n(std::initializer_list<uint16_t>{65535, 32640, 0xFF00}.begin(), 3, Recording::given);
        p.process(in, out, 1);
        EXPECT_EQ(std::vector<uint16_t>(Recording::seen, Recording::seen + 3),
                  (std::vector<uint16_t>{0xFF00, 0x8000, 0x8000}));
        EXPECT_EQ(out[0], 1.0f);
        EXPECT_EQ(out[1], 0.5f);
        EXPECT_EQ(out[2], 1.0f);
    }
    {
        const DataStorage::cDefCMMProcessing p(cXForm::ptr_t(new Recording(LabF, Lab8)));
        // 1.2 * 65280 exceeds 16 bits and is held at 65535, not at 65280. -0.1 becomes 0 and 0.5
        // becomes 32640.
        const float in[3] = {1.2f, -0.1f, 0.5f};
        uint8_t out[3] = {};
        // 0x7F80 lies halfway between two 8-bit codes and gives 127, so the low byte is dropped,
        // not rounded.
        std::copy_n(std::initializer_list<uint16_t>{0xFF80, 0x7F80, 0xFFFF}.begin(), 3, Recording::given);
        p.process(in, out, 1);
        EXPECT_EQ(std::vector<uint16_t>(Recording::seen, Recording::seen + 3), (std::vector<uint16_t>{65535, 0, 32640}));
        EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{255, 127, 255}));
    }
    // Memory alpha, L, a, b: canonical L, a, b, alpha; pixels four samples apart.
    {
        const DataStorage::cDefCMMProcessing p(Fixed(LabA8 | ExtraFirstBit, LabA8));
        const uint8_t in[8] = {7, 255, 128, 128, 9, 0, 128, 128};
        uint8_t out[8] = {};
        p.process(in, out, 2);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{255, 128, 128, 7, 0, 128, 128, 9}));
    }
    // Gray 16-bit with alpha to Gray 8-bit with alpha: alpha from working position 3 to 1.
    {
        const DataStorage::cDefCMMProcessing p(Fixed(GrayA16 | ReverseBit, GrayA8));
        // The reversed layout stores alpha first, so 0x2020 is alpha and 0x4040 is gray, each 257
        // times its expected byte.
        const uint16_t in[2] = {0x2020, 0x4040};
        uint8_t out[2] = {};
        p.process(in, out, 1);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 2), (std::vector<uint8_t>{0x40, 0x20}));
    }
}

TEST(RuntimeProcessor, UnsupportedLabSampleSizeLeavesNoRoutine)
{
    LogCapture log;
    // The constructor completes even though it found no routine; HasRoutines and the critical
    // message are how the failure shows.
    const DataStorage::cDefCMMProcessing p(Fixed(make(4, 3, 0, 3), Lab8));
    EXPECT_FALSE(p.HasRoutines());
    EXPECT_TRUE(log.hasCritical("lib.cmm", "Unsupported bytes size: 3"));
}
