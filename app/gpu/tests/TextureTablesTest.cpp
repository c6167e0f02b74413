// The texture layer's tables and texel functions, without GL: a context object stands on the
// current-context stack (it never gets a native context), so that the texture code finds the
// capability record it asks for.

#include "TestSupport.h"
#include "testsupport/LogCapture.h"
#include "gpu/GPUCaps.h"
#include "gpu/GPUWidget.h"
#include "gpu/OGLContext.h"
#include "gpu/PatternTextures.h"
#include "gpu/StagingHeap.h"
#include "gpu/TextureFormats.h"
#include "gpu/TileTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace Vemra::GPU;
using Vemra::Testing::LogCapture;

// Fixture for tests that read or change the capability record. They write to it through caps, and
// TearDown puts the earlier values back, so that one test's limits do not reach the next.
class TextureTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        context.Init(OGL::PixelFormat{}, &widget);
        OGL::MakeCurrent(&context);
        caps = GPUCaps::ForWidget(&widget);
        // Copied before the two fields are overwritten; taken later, saved would hold the test
        // values and TearDown would restore those.
        saved = *caps;
        // A fixed limit keeps the expected sizes independent of the graphics hardware.
        caps->maxTextureSize = 4096;
        caps->formatSupported.fill(true);
        caps->formatSupported[TextureBGRX8] = false;
    }
    void TearDown() override
    {
        OGL::DoneCurrent(&context);
        caps->maxTextureSize = saved.maxTextureSize;
        caps->formatSupported = saved.formatSupported;
    }

    // Holds just the two fields that the fixture overwrites, so a test that changes another field
    // of the record has to restore it itself. The array has one entry per format code, 0 to 7.
    struct SavedCaps {
        SavedCaps& operator=(const GPUCaps& c)
        {
            maxTextureSize = c.maxTextureSize;
            formatSupported = c.formatSupported;
            return *this;
        }
        int maxTextureSize = 0;
        std::array<bool, 8> formatSupported{};
    };

    // Members are built in this order, and Qt needs the application object before a QWidget can
    // exist. Destruction runs backwards, so the context goes before the widget it was initialised
    // with.
    QApplication& application = GpuTest::app();
    QWidget widget;
    OGL::Context context;
    GPUCaps* caps = nullptr;
    SavedCaps saved;
};

TEST(TextureFormats, TableAnswersForEveryCode)
{
    // The index is the format code. Codes 8 and 9 name no format and give 0 bytes and no alpha,
    // whereas TextureFormatInfo(8) in the next test ends the process.
    const int bytes[] = {1, 1, 2, 2, 2, 2, 4, 4, 0, 0};
    const bool alpha[] = {true, false, true, false, true, true, false, true, false, false};
    for (int format = 0; format <= 9; ++format) {
        EXPECT_EQ(textureBytesPerTexel(format), bytes[format]) << format;
        EXPECT_EQ(textureHasAlpha(format), alpha[format]) << format;
    }
    EXPECT_EQ(textureBytesPerTexel(-1), 0);
    EXPECT_EQ(TextureFormatInfo(TextureBGRX8).pixelType, TextureFormatInfo(TextureBGRA8).pixelType);
}

TEST(TextureFormatDeathTest, UnknownFormatEndsTheProcess)
{
    // EXPECT_DEATH runs the call in a child process and matches the text, as a regular expression,
    // against what the child writes to stderr.
    EXPECT_DEATH(TextureFormatInfo(8), "unknown the texture format: 8");
}

// Narrow formats widen in steps: alpha8 and luminance8 become la8, or bgra8 when la8 is refused
// too. For rgb565, bgr5a1 and bgra4 there is no conversion: the lock turns to bgra8 and its flag
// says that the texels cannot be converted. A refused bgra8 has nothing further to fall back to
// and is flagged the same way.
TEST_F(TextureTables, FallbackReplacesFormatsTheDriverRefuses)
{
    struct Case {
        int format;
        // Format codes to switch off: 0 is alpha8, 1 luminance8, 2 la8, 3 to 5 the 16-bit colour
        // formats and 7 bgra8.
        std::vector<int> unsupported;
        int expectedFormat;
        bool unconvertible;
    };
    const Case cases[] = {
        {TextureAlpha8, {0}, TextureLuminance8Alpha8, false},
        {TextureAlpha8, {0, 2}, TextureBGRA8, false},
        {TextureLuminance8, {1}, TextureLuminance8Alpha8, false},
        {TextureLuminance8, {1, 2}, TextureBGRA8, false},
        {TextureLuminance8Alpha8, {2}, TextureBGRA8, false},
        {TextureBGRX8, {}, TextureBGRA8, false}, // never supported here (see SetUp)
        {TextureRGB565, {3}, TextureBGRA8, true},
        {TextureBGR5A1, {4}, TextureBGRA8, true},
        {TextureBGRA4, {5}, TextureBGRA8, true},
        {TextureBGRA8, {7}, TextureBGRA8, true},
        {TextureRGB565, {}, TextureRGB565, false},
        {TextureLuminance8, {2}, TextureLuminance8, false},
    };
    for (const Case& c : cases) {
        // The record keeps its values from one case to the next, so the full set is put back
        // before this case's refusals.
        caps->formatSupported.fill(true);
        caps->formatSupported[TextureBGRX8] = false;
        for (int format : c.unsupported)
            caps->formatSupported[size_t(format)] = false;
        LogCapture log;
        sTextureLock lock;
        lock.rows = 2;
        lock.pitch = 8;
        lock.format = c.format;
        // A start value that the convertible cases must hand back untouched, while an
        // unconvertible one replaces it with unconvertibleTexels.
        lock.flag = 1;
        // True even without a conversion: the caller learns of that from the flag and the log
        // line, not from the result.
        ASSERT_TRUE(TextureFormatFallback(lock));
        EXPECT_EQ(lock.format, c.expectedFormat) << c.format;
        EXPECT_EQ(lock.flag, c.unconvertible ? unconvertibleTexels : 1) << c.format;
        ASSERT_NE(lock.buffer, nullptr);
        // The heap can lend four buffers at a time, so keeping one per case would end the process
        // at the fifth.
        cStagingHeap::Instance().Free(lock.buffer);
        const auto critical = log.of(QtCriticalMsg);
        if (c.unconvertible) {
            ASSERT_EQ(critical.size(), 1u) << c.format;
            EXPECT_EQ(critical[0].text, QStringLiteral("Convertion not found for texture format: %1").arg(c.format));
            EXPECT_EQ(critical[0].category, QStringLiteral("lib.dv"));
        } else {
            EXPECT_TRUE(critical.empty()) << c.format;
        }
    }
}

TEST_F(TextureTables, SetupRoundsDownToPowersOfTwoWithinTheMaximum)
{
    struct Case {
        int width, height, maximum;
        bool mipmaps;
        int expectedWidth, expectedHeight, levels;
    };
    // Each side is capped at the maximum and rounded down: 200 becomes 128, 300 becomes 256, and
    // 8192 is cut to 4096. With mipmaps the larger side decides the level count, down to 1 x 1:
    // 256 halves eight times, which makes 9 levels, and 4096 makes 13. Without mipmaps there is
    // one level.
    const Case cases[] = {
        {200, 300, 4096, false, 128, 256, 1},
        {200, 300, 4096, true, 128, 256, 9},
        {8192, 100, 4096, true, 4096, 64, 13},
        {1, 1, 4096, true, 1, 1, 1},
        {128, 128, 64, false, 64, 64, 1},
    };
    for (const Case& c : cases) {
        caps->maxTextureSize = c.maximum;
        cTileTexture texture;
        EXPECT_TRUE(texture.Setup(c.width, c.height, TextureBGRA8, 1, c.mipmaps, 1, 2));
        EXPECT_EQ(texture.Width(), c.expectedWidth);
        EXPECT_EQ(texture.Height(), c.expectedHeight);
        EXPECT_EQ(texture.LevelCount(), c.levels);
    }
}

// Setup compares size, format, wrap mode and mipmaps with what it has. If these are equal it
// leaves everything alone, the filter kinds in its last two arguments included. The third call
// differs in the wrap mode and so takes all its values. SetMinKind is the way to change a filter
// on its own.
TEST_F(TextureTables, AnUnchangedSetupKeepsTheFilterKindsAChangedOneTakesThem)
{
    cTileTexture texture;
    texture.Setup(128, 128, TextureBGRA8, 1, false, 1, 2);
    texture.Setup(128, 128, TextureBGRA8, 1, false, 0, 0);
    EXPECT_EQ(texture.MinKind(), 1);
    EXPECT_EQ(texture.MagKind(), 2);
    texture.Setup(128, 128, TextureBGRA8, 0, false, 0, 0);
    EXPECT_EQ(texture.MinKind(), 0);
    EXPECT_EQ(texture.WrapMode(), 0);
}

TEST_F(TextureTables, LocksFailWithTheirCriticalLines)
{
    LogCapture log;
    cTileTexture texture;
    sTextureLock lock;
    // Fails for want of a Setup, which gives the texture its size and format.
    EXPECT_FALSE(texture.Lock(lock, 0));
    texture.Setup(64, 64, TextureBGRA8, 1, false, 0, 0);
    // Well inside 64 x 64, so the refusal below can only come from the missing GL texture. A
    // rectangle lock updates what an earlier whole upload has created.
    const Vemra::Detail::RectT<int> rect{0, 0, 8, 8};
    EXPECT_FALSE(texture.LockRect(lock, rect, 0)) << "no GL texture yet";
    EXPECT_EQ(lock.buffer, nullptr);
    const auto critical = log.of(QtCriticalMsg);
    ASSERT_EQ(critical.size(), 2u);
    EXPECT_EQ(critical[0].text, QStringLiteral("Texture not initialized\n"));
    EXPECT_EQ(critical[1].text, QStringLiteral("Updated texture don't created\n"));
}

TEST_F(TextureTables, AWholeLockLendsABufferAtTheTexturesOwnPitch)
{
    // Luminance8 is refused here so that the format the caller writes and the format GL receives
    // differ.
    caps->formatSupported[TextureLuminance8] = false;
    cTileTexture texture;
    texture.Setup(128, 64, TextureLuminance8, 1, false, 0, 0);
    sTextureLock lock;
    ASSERT_TRUE(texture.Lock(lock, 1));
    EXPECT_EQ(lock.rows, 64);
    // One byte per texel of the format given to Setup, times 128. Code that fills the buffer must
    // go by the texture's format, since lock.format already names the wider one.
    EXPECT_EQ(lock.pitch, 128) << "the caller writes luminance8";
    EXPECT_EQ(lock.format, TextureLuminance8Alpha8) << "what goes to GL";
    EXPECT_EQ(lock.flag, 1);
    EXPECT_EQ(lock.texture, &texture);
    // A null rectangle marks a lock of the whole texture.
    EXPECT_EQ(lock.rect, nullptr);
    // Given back by hand instead of through Unlock, which would upload to GL, and this context has
    // no native one.
    cStagingHeap::Instance().Free(lock.buffer);
}

// ---- the uniform test

struct UniformCase {
    const char* name;
    int format;
    std::vector<uint8_t> texels; // 2 x 2 texels
    // 1: all texels alike and not fully transparent. -1: all fully transparent and of one colour.
    // -2: all fully transparent but of different colours. 0: anything else, and also the 16-bit
    // formats, even when their texels are alike.
    int result;
    // As 0xAARRGGBB, and compared only when the result is not 0.
    uint32_t colour;
};

// Builds a uniform image from the bytes of one texel: {10, 200} four times gives the 8 bytes of a
// 2 x 2 la8 texture.
std::vector<uint8_t> Repeat(std::vector<uint8_t> texel, int times)
{
    std::vector<uint8_t> all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), texel.begin(), texel.end());
    return all;
}

TEST_F(TextureTables, UniformTestPerFormat)
{
    // Formats without colour are widened for the answer: alpha8 0x80 reports black with that
    // alpha, luminance8 0x40 an opaque grey, and la8 {10, 200} becomes 0xC80A0A0A. The "then
    // opaque" cases put the one visible texel last, so a test that stops early at a transparent
    // start would fail. Differing transparent bgra8 texels report 0x00FFFFFF rather than one of
    // their own colours.
    const UniformCase cases[] = {
        {"alpha8 uniform", TextureAlpha8, {0x80, 0x80, 0x80, 0x80}, 1, 0x80000000u},
        {"alpha8 all zero", TextureAlpha8, {0, 0, 0, 0}, -1, 0},
        {"alpha8 differs", TextureAlpha8, {0x80, 0x80, 0x80, 0x81}, 0, 0},
        {"luminance8 uniform", TextureLuminance8, {0x40, 0x40, 0x40, 0x40}, 1, 0xFF404040u},
        {"luminance8 differs", TextureLuminance8, {0x40, 0x41, 0x40, 0x40}, 0, 0},
        {"la8 uniform", TextureLuminance8Alpha8, Repeat({10, 200}, 4), 1, 0xC80A0A0Au},
        {"la8 first two differ", TextureLuminance8Alpha8, {10, 200, 11, 200, 10, 200, 10, 200}, 0, 0},
        {"la8 last differs", TextureLuminance8Alpha8, {10, 200, 10, 200, 10, 200, 10, 201}, 0, 0},
        {"la8 transparent alike", TextureLuminance8Alpha8, Repeat({5, 0}, 4), -1, 0x050505u},
        {"la8 transparent differing", TextureLuminance8Alpha8, {5, 0, 9, 0, 7, 0, 5, 0}, -2, 0x090905u},
        {"la8 transparent then opaque", TextureLuminance8Alpha8, {5, 0, 5, 0, 5, 0, 5, 1}, 0, 0},
        {"bgra8 uniform", TextureBGRA8, Repeat({0x33, 0x22, 0x11, 0x80}, 4), 1, 0x80112233u},
        {"bgra8 transparent alike", TextureBGRA8, Repeat({0x33, 0x22, 0x11, 0}, 4), -1, 0x00112233u},
        {"bgra8 transparent differing", TextureBGRA8, {1, 2, 3, 0, 4, 5, 6, 0, 1, 2, 3, 0, 1, 2, 3, 0}, -2,
         0x00FFFFFFu},
        {"bgra8 transparent then opaque", TextureBGRA8, {1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 9}, 0, 0},
        {"bgra8 opaque differs", TextureBGRA8, {1, 2, 3, 9, 1, 2, 3, 9, 1, 2, 4, 9, 1, 2, 3, 9}, 0, 0},
        {"bgrx8 uniform", TextureBGRX8, Repeat({0x33, 0x22, 0x11, 0xFF}, 4), 1, 0xFF112233u},
        {"rgb565 uniform", TextureRGB565, Repeat({0x1F, 0xF8}, 4), 0, 0},
        {"bgr5a1 uniform", TextureBGR5A1, Repeat({0x1F, 0xF8}, 4), 0, 0},
        {"bgra4 uniform", TextureBGRA4, Repeat({0x1F, 0xF8}, 4), 0, 0},
    };
    for (const UniformCase& c : cases) {
        cTileTexture texture;
        // testUniform gets no length, so it is the texture's 2 x 2 size that bounds the read; the
        // vectors above must hold that many texels.
        texture.Setup(2, 2, c.format, 1, false, 0, 0);
        // A value that no case expects, so a colour left unwritten shows up as a failure.
        uint32_t colour = 0xDEADBEEF;
        EXPECT_EQ(testUniform(colour, c.texels.data(), texture, c.format), c.result) << c.name;
        if (c.result != 0)
            EXPECT_EQ(colour, c.colour) << c.name;
    }
}

// ---- conversion and mip reduction

uint32_t Texel32(const std::vector<uint8_t>& bytes, size_t index)
{
    // memcpy reads the word without alignment or aliasing trouble. On a little-endian machine the
    // bytes B, G, R, A come out as 0xAARRGGBB.
    uint32_t value;
    std::memcpy(&value, bytes.data() + 4 * index, 4);
    return value;
}

// What a source format lacks is filled in: alpha8 turns white with its own alpha, luminance8 an
// opaque grey, and bgrx8 has its fourth byte replaced by 255. In la8, {0x10, 0x20} becomes grey
// 0x10 with alpha 0x20.
TEST(TexelConversion, ToBgra8)
{
    struct Case {
        int from;
        std::vector<uint8_t> source; // two texels
        uint32_t first, second;
    };
    const Case cases[] = {
        {TextureAlpha8, {0, 0x7F}, 0x00FFFFFFu, 0x7FFFFFFFu},
        {TextureLuminance8, {0, 0x7F}, 0xFF000000u, 0xFF7F7F7Fu},
        {TextureLuminance8Alpha8, {0x10, 0x20, 0xFF, 0}, 0x20101010u, 0x00FFFFFFu},
        {TextureBGRX8, {1, 2, 3, 0, 4, 5, 6, 7}, 0xFF030201u, 0xFF060504u},
    };
    for (const Case& c : cases) {
        // Rows of 3 texels' room: the third stays untouched.
        std::vector<uint8_t> out(2 * 12, 0xAB);
        // The source rows follow each other without a gap; a pitch is passed for the destination
        // alone.
        const std::vector<uint8_t> twoRows = [&] {
            std::vector<uint8_t> rows = c.source;
            rows.insert(rows.end(), c.source.begin(), c.source.end());
            return rows;
        }();
        convertTexels(out.data(), TextureBGRA8, 12, twoRows.data(), {2, 2}, c.from);
        // Index of the first texel in each row: a pitch of 12 bytes is three texels, so the second
        // row starts at 3.
        for (size_t row : {0u, 3u}) {
            EXPECT_EQ(Texel32(out, row), c.first) << c.from;
            EXPECT_EQ(Texel32(out, row + 1), c.second) << c.from;
            EXPECT_EQ(Texel32(out, row + 2), 0xABABABABu) << c.from;
        }
    }
}

// One buffer may serve as source and destination here because both formats take four bytes per
// texel, so no texel moves.
TEST(TexelConversion, Bgrx8InPlaceChangesOnlyTheFourthByte)
{
    std::vector<uint8_t> texels = {1, 2, 3, 0, 4, 5, 6, 7};
    convertTexels(texels.data(), TextureBGRA8, 8, texels.data(), {2, 1}, TextureBGRX8);
    EXPECT_EQ(texels, (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST(TexelConversion, ToLuminanceAlpha)
{
    const std::vector<uint8_t> source = {0x00, 0x90};
    std::vector<uint8_t> out(4);
    convertTexels(out.data(), TextureLuminance8Alpha8, 4, source.data(), {2, 1}, TextureLuminance8);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 255, 0x90, 255}));
    convertTexels(out.data(), TextureLuminance8Alpha8, 4, source.data(), {2, 1}, TextureAlpha8);
    EXPECT_EQ(out, (std::vector<uint8_t>{255, 0x00, 255, 0x90}));
}

// The parentheses are escaped because the text is a regular expression. The second pair shows that
// alpha8, which converts to la8 and bgra8 above, does not convert to luminance8.
TEST(TexelConversionDeathTest, AnyOtherPairEndsTheProcess)
{
    uint8_t texels[8] = {};
    EXPECT_DEATH(convertTexels(texels, TextureBGRA8, 8, texels, {2, 1}, TextureRGB565),
                 "Unsupported convertion texture format \\(source: 3, destination: 7\\)");
    EXPECT_DEATH(convertTexels(texels, TextureLuminance8, 8, texels, {2, 1}, TextureAlpha8),
                 "Unsupported convertion texture format \\(source: 0, destination: 1\\)");
}

TEST(MipReduction, AveragesEachByteOverBlocksOrPairs)
{
    struct Case {
        const char* name;
        int format;
        ISize size;
        std::vector<uint8_t> source;
        std::vector<uint8_t> expected;
    };
    // Halves round up. In the la8 block the alphas 255, 255, 0, 0 give (510 + 2) >> 2 = 128. When
    // one side is already 1 there are only two texels to average: 0 and 1 give (1 + 1) >> 1 = 1.
    // In the bgra4 pair the fields 15 and 0 give 8, hence the word 0x8008.
    const Case cases[] = {
        {"2x2 block rounds", TextureLuminance8, {2, 2}, {1, 2, 3, 4}, {3}},          // (10 + 2) >> 2
        {"2x2 block of la8", TextureLuminance8Alpha8, {2, 2}, {0, 255, 1, 255, 2, 0, 2, 0}, {1, 128}},
        {"4x2 bgra8", TextureBGRA8, {4, 2},
         {0, 0, 0, 0, 4, 4, 4, 4, 8, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 8, 0, 0, 0, 8, 0, 0, 0},
         {2, 2, 2, 2, 8, 0, 0, 0}},
        {"one wide: vertical pairs", TextureLuminance8, {1, 4}, {0, 1, 10, 20}, {1, 15}},
        {"one high: horizontal pairs", TextureLuminance8, {4, 1}, {0, 1, 10, 20}, {1, 15}},
        // Field by field: red 31 and 0 twice each averages to 16, nothing leaks into green.
        {"rgb565 fields", TextureRGB565, {2, 2}, {0x00, 0xF8, 0x00, 0x00, 0x00, 0xF8, 0x00, 0x00}, {0x00, 0x80}},
        {"bgra4 fields", TextureBGRA4, {2, 1}, {0x0F, 0xF0, 0x00, 0x00}, {0x08, 0x80}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(c.expected.size(), 0xEE);
        // A side of 1 stays 1 instead of halving to 0, which would make the pitch 0.
        const int dstWidth = std::max(1, c.size.width / 2);
        reduceMipLevel(out.data(), dstWidth * textureBytesPerTexel(c.format), c.source.data(), c.size, c.format);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

// ---- the staging heap

TEST(StagingHeap, ReusesTheFirstLargeEnoughFreeBuffer)
{
    cStagingHeap heap;
    uint8_t* a = heap.Alloc(100);
    uint8_t* b = heap.Alloc(50);
    EXPECT_NE(a, b);
    // Free keeps the memory in its slot and only marks it as available, which is why the next
    // request can get the same pointer.
    heap.Free(a);
    EXPECT_EQ(heap.Alloc(80), a) << "slot 0 holds 100 bytes";
    EXPECT_TRUE(heap.Busy(0));
    heap.Free(a);
    heap.Free(b);
    EXPECT_EQ(heap.Alloc(50), a) << "the first that fits, not the best";
    heap.Free(a);
}

// Alloc looks for a free buffer that is large enough, then for a slot without a buffer, and only
// then replaces the smallest free one. A pointer must not be used after Free, since a later Alloc
// may replace its buffer.
TEST(StagingHeap, ReplacesTheSmallestFreeBufferOrTakesAnEmptySlot)
{
    cStagingHeap heap;
    uint8_t* a = heap.Alloc(100);
    uint8_t* b = heap.Alloc(50);
    heap.Free(a);
    heap.Free(b);
    // Nothing fits: slot 2 has no buffer and is taken at once.
    heap.Alloc(200);
    EXPECT_EQ(heap.Capacity(2), 200u);
    EXPECT_EQ(heap.Capacity(1), 50u);
    uint8_t* d = heap.Alloc(300);
    EXPECT_EQ(heap.Capacity(3), 300u);
    heap.Free(d);
    // Small requests take the first buffers that fit without shrinking them, so slot 0 keeps its
    // 100 bytes and slot 1 its 50. Slot 2 is still lent out and therefore no candidate below.
    uint8_t* all[2] = {heap.Alloc(10), heap.Alloc(20)}; // slots 0 and 1
    heap.Free(all[0]);
    heap.Free(all[1]);
    // Slots 0 (100), 1 (50) and 3 (300) free, none large enough: the smallest, slot 1, grows.
    heap.Alloc(400);
    EXPECT_EQ(heap.Capacity(1), 400u);
    EXPECT_EQ(heap.Capacity(0), 100u);
    EXPECT_EQ(heap.Capacity(3), 300u);
}

TEST(StagingHeapDeathTest, AFifthBufferOrAForeignPointerEndsTheProcess)
{
    // Four buffers are out and none is free to reuse or replace, so the fifth request has nowhere
    // to go.
    EXPECT_DEATH(
        {
            cStagingHeap heap;
            for (int i = 0; i < 5; ++i)
                heap.Alloc(16);
        },
        "Heap is full");
    EXPECT_DEATH(
        {
            cStagingHeap heap;
            heap.Alloc(16);
            uint8_t foreign[16];
            heap.Free(foreign);
        },
        "Invalid heap pointer");
}

// ---- pattern texels

TEST(PatternTexels, CheckerboardCells)
{
    const uint32_t first = 0xFF000000u;
    const uint32_t second = 0xFFFFFFFFu;
    struct Case {
        int period, x, y;
        uint32_t expected;
    };
    // A texel has the second colour when its cell column and cell row add up to an even number.
    // The cell is the period rounded down to a power of two and kept within 1 to 128: for 300 the
    // colour changes between x 127 and 128, and 0 and -5 both act as 1.
    const Case cases[] = {
        {8, 0, 0, second},     {8, 7, 7, second},     {8, 8, 0, first},      {8, 0, 8, first},
        {8, 8, 8, second},     {8, 15, 0, first},     {8, 16, 0, second},    {12, 8, 0, first}, // 12 -> 8
        {300, 127, 0, second}, {300, 128, 0, first},  {300, 255, 255, second}, {1, 1, 0, first},
        {0, 1, 0, first},      {-5, 0, 1, first},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkerTexel(c.x, c.y, c.period, first, second), c.expected)
            << c.period << " at " << c.x << "," << c.y;
}

TEST(PatternTexels, StripesRunAlongTheDiagonalInBandsOfTheCell)
{
    const uint32_t first = 1;
    const uint32_t second = 2;
    // (y + 255 - x) AND 64: band boundaries every 64 steps across the diagonal.
    EXPECT_EQ(stripeTexel(0, 0, 64, first, second), second);
    // Here the sum is 256, in which bit 64 is clear; at y 64 it is 319, still clear, and at y 65
    // it is 320, where the bit is set again.
    EXPECT_EQ(stripeTexel(0, 1, 64, first, second), first);
    EXPECT_EQ(stripeTexel(0, 64, 64, first, second), first);
    EXPECT_EQ(stripeTexel(0, 65, 64, first, second), second);
    for (int k = 0; k < 256; k += 17) {
        EXPECT_EQ(stripeTexel(k, k, 64, first, second), stripeTexel(0, 0, 64, first, second)) << k;
        // The row may wrap without a seam: k 238 gives row 12 and the sum 29, in which bit 64 is
        // clear just as in 285, the sum at (0, 30).
        EXPECT_EQ(stripeTexel(k, (k + 30) % 256, 200, first, second),
                  stripeTexel(0, 30, 64, first, second))
            << "cells stop at 64";
    }
}

} // namespace
