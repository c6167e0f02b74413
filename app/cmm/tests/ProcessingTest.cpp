/*
 * Runs small pixel buffers through a processor whose transform only copies, so a change between
 * input and output is the work of the format converters. Input samples are widened to 16-bit
 * working pixels, passed through the transform and packed into the output format, all steered by
 * two format codes. The transform also remembers the last working pixel it received, which lets
 * tests examine unpacking separately from packing. The remaining tests cover calls that must leave
 * the output untouched, conversion in place and copied processors.
 */
#include "cmm/Processing.h"

#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

using Vemra::Testing::LogCapture;
using namespace Vemra::CMM;
using Vemra::RefPtr;

namespace {

// The fields are not masked, so a value too large for its place spills into the next: colours have
// four bits and extras three. A byte count of 0 means float samples. For example, code(6, 3, 2, 1)
// is 0x60000 + 256 + 24 + 1 = 0x60119.
constexpr uint32_t code(unsigned space, unsigned colors, unsigned extras, unsigned bytes, unsigned order = 0)
{
    return (space << 16) | (order << 10) | (extras << 7) | (colors << 3) | bytes;
}

// Copies the first `channels` working values through and remembers the last input pixel.
class CopyXForm : public cXForm {
public:
    CopyXForm(uint32_t in, uint32_t out, unsigned channels) : channels(channels)
    {
        inputFormat = in;
        outputFormat = out;
        // The lambda captures nothing, so it can be stored as a plain routine, and it finds its
        // object through the transform argument. The cast holds only while the processor passes on
        // the very CopyXForm it was built with.
        routine = [](const cXForm& self, const uint16_t* w, uint16_t* v) {
            const auto& me = static_cast<const CopyXForm&>(self);
            std::copy(w, w + 16, me.seen.begin());
            for (unsigned k = 0; k < me.channels; ++k)
                v[k] = w[k];
        };
    }
    unsigned channels;
    // Mutable because the routine sees its transform as const. Each pixel overwrites the one
    // before.
    mutable std::array<uint16_t, 16> seen{};
};

// Has formats but no routine, so converters can be found for it although the transform itself
// cannot run.
class InvalidXForm : public cXForm {
public:
    InvalidXForm(uint32_t in, uint32_t out)
    {
        inputFormat = in;
        outputFormat = out;
    }
};

// The input must hold whole pixels, since the division for the count drops a remainder. The output
// size is given in samples and must be large enough for that count.
template <class In, class Out>
std::vector<Out> run(uint32_t in, uint32_t out, unsigned channels, const std::vector<In>& pixels, size_t outSize,
                     std::array<uint16_t, 16>* seen = nullptr)
{
    CopyXForm xform(in, out, channels);
    // The processor works on this object and not on a copy, as the later read of the remembered
    // pixel requires. The transform must therefore outlive it.
    cInternalProcessing processor(xform);
    // Filled with 7 so that samples left unwritten stand out in a comparison.
    std::vector<Out> result(outSize, Out(7));
    const int count = int(pixels.size() / cColorFormat(in).Channels());
    processor.process(pixels.data(), result.data(), count);
    if (seen)
        *seen = xform.seen;
    return result;
}

} // namespace

TEST(Processing, EveryEightBitValueSurvivesWideningAndNarrowing)
{
    std::vector<uint8_t> all(256);
    for (int v = 0; v < 256; ++v)
        all[v] = uint8_t(v);
    EXPECT_EQ((run<uint8_t, uint8_t>(code(5, 1, 0, 1), code(5, 1, 0, 1), 1, all, 256)), all);
    std::array<uint16_t, 16> seen;
    run<uint8_t, uint16_t>(code(5, 1, 0, 1), code(5, 1, 0, 2), 1, {128}, 1, &seen);
    // Widening multiplies by 257, which repeats the byte: 128 becomes 32896 and 255 becomes 65535.
    EXPECT_EQ(seen[0], 32896);
    EXPECT_EQ((run<uint16_t, uint8_t>(code(5, 1, 0, 2), code(5, 1, 0, 1), 1, {0, 32896, 65535, 129, 130}, 5)),
              (std::vector<uint8_t>{0, 128, 255, 0, 1}));
}

TEST(Processing, FloatSamplesWidenRoundedAndClamped)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Half scale is 32767.5 and rounds up to 32768. Values above 1 and positive infinity stop at
    // 65535, while negative values and NaN become 0.
    const std::vector<float> in = {1.0f, 0.5f, 1.5f, 40000.0f, inf, -0.2f, nan, 0.0f, -inf};
    const std::vector<uint16_t> expected = {65535, 32768, 65535, 65535, 65535, 0, 0, 0, 0};
    EXPECT_EQ((run<float, uint16_t>(code(5, 1, 0, 0), code(5, 1, 0, 2), 1, in, in.size())), expected);
    const auto back = run<uint16_t, float>(code(5, 1, 0, 2), code(5, 1, 0, 0), 1, {65535, 32768}, 2);
    EXPECT_EQ(back[0], 1.0f);
    EXPECT_NEAR(back[1], 0.500008f, 1e-6f);
}

TEST(Processing, FloatLabUsesTheLabEncoding)
{
    struct Case {
        std::array<float, 3> lab;
        std::array<uint16_t, 3> working;
    };
    // Lightness 100 is 65280, or 652.8 codes per unit, and a and b are stored as (value + 128) *
    // 256. Lightness is clamped to 0 to 100 before encoding, so 101 also gives 65280 and not a
    // higher code.
    const Case cases[] = {
        {{100.0f, 0.0f, 0.0f}, {65280, 32768, 32768}},
        {{101.0f, -128.0f, -200.0f}, {65280, 0, 0}},
        {{-1.0f, 127.9961f, 0.0f}, {0, 65535, 32768}},
    };
    for (const Case& c : cases) {
        const std::vector<float> in(c.lab.begin(), c.lab.end());
        const auto w = run<float, uint16_t>(code(4, 3, 0, 0), code(4, 3, 0, 2), 3, in, 3);
        EXPECT_EQ(w, (std::vector<uint16_t>(c.working.begin(), c.working.end())));
    }
    const auto lab = run<uint16_t, float>(code(4, 3, 0, 2), code(4, 3, 0, 0), 3, {65280, 32768, 65535}, 3);
    EXPECT_FLOAT_EQ(lab[0], 100.0f);
    EXPECT_FLOAT_EQ(lab[1], 0.0f);
    EXPECT_NEAR(lab[2], 127.996f, 1e-3f);
    // Float Lab with alpha first: the extra value is a plain float sample.
    const auto withAlpha = run<float, float>(code(4, 3, 1, 0, 2), code(4, 3, 1, 0, 2), 3, {1.0f, 50.0f, 10.0f, -10.0f}, 4);
    EXPECT_FLOAT_EQ(withAlpha[0], 1.0f);
    // Lab passes through 16-bit codes on the way and comes back slightly rounded, by no more than
    // about 0.002 for a and b.
    EXPECT_NEAR(withAlpha[1], 50.0f, 0.01f);
    EXPECT_NEAR(withAlpha[3], -10.0f, 0.01f);
}

TEST(Processing, OrderFlagsPlaceValuesCanonically)
{
    struct Case {
        uint32_t in;
        std::vector<uint8_t> memory;
        std::vector<uint16_t> working; // first values of the input working pixel
    };
    // Order bit 1 reverses the samples and bit 2 moves the extra one to the other end, so 3 gives
    // reversed colours with the extra last. Gray is repeated in the first three slots. The extra
    // goes to slot 3 even with two colours, which leaves slot 2 at 0.
    const Case cases[] = {
        {code(5, 1, 1, 1), {10, 20}, {2570, 2570, 2570, 5140}},
        {code(5, 1, 1, 1, 1), {20, 10}, {2570, 2570, 2570, 5140}},
        {code(5, 1, 1, 1, 2), {20, 10}, {2570, 2570, 2570, 5140}},
        {code(5, 1, 1, 1, 3), {10, 20}, {2570, 2570, 2570, 5140}},
        {code(6, 3, 1, 1, 3), {3, 2, 1, 4}, {257, 514, 771, 1028}},
        {code(6, 3, 1, 1, 1), {4, 3, 2, 1}, {257, 514, 771, 1028}},
        {code(6, 3, 1, 1, 2), {4, 1, 2, 3}, {257, 514, 771, 1028}},
        {code(8, 4, 0, 1, 1), {4, 3, 2, 1}, {257, 514, 771, 1028}},
        {code(0, 2, 1, 1), {1, 2, 3}, {257, 514, 0, 771}},
    };
    for (const Case& c : cases) {
        std::array<uint16_t, 16> seen;
        const unsigned colors = cColorFormat(c.in).ColorChannels();
        const auto back = run<uint8_t, uint8_t>(c.in, c.in, colors, c.memory, c.memory.size(), &seen);
        EXPECT_EQ(std::vector<uint16_t>(seen.begin(), seen.begin() + c.working.size()), c.working)
            << std::hex << c.in;
        // Input and output share one code, so packing has to undo the unpacking exactly.
        EXPECT_EQ(back, c.memory) << std::hex << c.in;
    }
}

TEST(Processing, ExtraChannelsPassDroppedOrOpaque)
{
    EXPECT_EQ((run<uint8_t, uint8_t>(code(6, 3, 1, 1), code(6, 3, 0, 1), 3, {1, 2, 3, 4, 5, 6, 7, 8}, 6)),
              (std::vector<uint8_t>{1, 2, 3, 5, 6, 7}));
    EXPECT_EQ((run<uint8_t, uint8_t>(code(6, 3, 0, 1), code(6, 3, 1, 1), 3, {1, 2, 3, 5, 6, 7}, 8)),
              (std::vector<uint8_t>{1, 2, 3, 255, 5, 6, 7, 255}));
    // An extra channel that the input lacks is filled with full scale: 255, 65535 or 1.0,
    // depending on the sample size.
    EXPECT_EQ((run<uint8_t, uint16_t>(code(6, 3, 0, 1), code(6, 3, 1, 2, 3), 3, {0, 0, 0}, 4)),
              (std::vector<uint16_t>{0, 0, 0, 65535}));
    EXPECT_EQ((run<uint8_t, float>(code(5, 1, 0, 1), code(5, 1, 1, 0), 1, {255}, 2)),
              (std::vector<float>{1.0f, 1.0f}));
}

TEST(Processing, ConvertsInPlaceWhenTheOutputIsNotLarger)
{
    std::vector<uint16_t> buffer = {257, 514, 771, 1028, 65535, 0, 65535, 0};
    // A pixel takes 8 bytes on input and 4 on output, so writing never overtakes reading: the
    // second pixel starts at byte 8 while the first result fills bytes 0 to 3.
    CopyXForm xform(code(6, 3, 1, 2), code(6, 3, 1, 1, 3), 3);
    cInternalProcessing processor(xform);
    processor.process(buffer.data(), buffer.data(), 2);
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), (std::vector<uint8_t>{3, 2, 1, 4, 255, 0, 255, 0}));
}

TEST(Processing, NothingIsConvertedWithoutRoutinesOrPixels)
{
    struct Case {
        uint32_t in, out;
        const char* message;
    };
    // Besides odd sample sizes, these codes are rejected for two extra channels, for no colour
    // channels and for float Lab with only one channel.
    const Case cases[] = {
        {code(6, 3, 0, 3), code(6, 3, 0, 1), "Unsupported bytes size: 3"},
        {code(6, 3, 0, 1), code(6, 3, 0, 5), "Unsupported bytes size: 5"},
        {code(6, 3, 2, 1), code(6, 3, 0, 1), "Unsupported color format: 0x60119"},
        {code(6, 3, 0, 1), code(0, 0, 1, 1), "Unsupported color format: 0x81"},
        {code(4, 1, 0, 0), code(6, 3, 0, 1), "Unsupported color format: 0x40008"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        CopyXForm xform(c.in, c.out, 3);
        cInternalProcessing processor(xform);
        EXPECT_FALSE(processor.HasRoutines());
        EXPECT_TRUE(log.hasCritical("lib.cmm", c.message)) << c.message;
        std::vector<uint8_t> in(64, 1), out(64, 7);
        processor.process(in.data(), out.data(), 4);
        EXPECT_EQ(out, std::vector<uint8_t>(64, 7));
    }

    InvalidXForm invalid(code(6, 3, 0, 1), code(6, 3, 0, 1));
    cInternalProcessing overInvalid(invalid);
    // Converters exist for both formats, so this is true although the transform is invalid. The
    // process call has to notice the missing routine by itself.
    EXPECT_TRUE(overInvalid.HasRoutines());
    std::vector<uint8_t> in(6, 1), out(6, 7);
    overInvalid.process(in.data(), out.data(), 2);
    EXPECT_EQ(out, std::vector<uint8_t>(6, 7));

    // The output still holds its 7s from the check above, so a single write for an empty or
    // negative count would show.
    for (int count : {0, -3}) {
        CopyXForm xform(code(6, 3, 0, 1), code(6, 3, 1, 1), 3);
        cInternalProcessing processor(xform);
        processor.process(in.data(), out.data(), count);
        EXPECT_EQ(out, std::vector<uint8_t>(6, 7));
    }
}

TEST(Processing, CopiesShareTheTransformAndConverters)
{
    CopyXForm xform(code(6, 3, 0, 1), code(6, 3, 0, 1), 3);
    const RefPtr<cInternalProcessing> held(new cInternalProcessing(xform));
    const cInternalProcessing copy(*held);
    // The reference count belongs to each object and is not copied: the held processor has one
    // owner, while the copy on the stack starts at 0.
    EXPECT_EQ(held->useCount(), 1);
    EXPECT_EQ(copy.useCount(), 0);
    std::vector<uint8_t> in = {9, 8, 7}, out(3);
    copy.process(in.data(), out.data(), 1);
    EXPECT_EQ(out, in);
}
