/*
 * Runs the invert processing over channels and compares the results with a separately written
 * table of the conversion rules. Each processing is created for one pair of element types,
 * destination first, and applyToChannels then runs it over the target's rectangles, reading a
 * source that may be shifted or may be the target itself. New channels read as zero, and many
 * checks rely on this to tell pixels that were written from those left alone.
 */
#include "datastorage/ChannelProcessing.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"

#include "StoreTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace Vemra::DataStorage;
using StoreTest::sampleAt;
using Rect = Vemra::Detail::RectT<int>;

namespace {

// The complement of each pair as the rule table states it, written out independently.
double expectedInverse(int dstType, int srcType, double v)
{
    const float f = float(v);
    // The types are -1 to -3, so each pair gets its own two-digit number: destination -2 with
    // source -3 gives -23.
    switch (dstType * 10 + srcType) {
    case -11: return 255 - v;                                       // u8 <- u8
    // v is a double, so floor does the truncating that integer division would do. A complement of
    // 129 gives 256 / 257 and so 0, while 130 gives 257 / 257 and so 1.
    case -12: return std::floor(((65535 - v) + 127) / 257);         // u8 <- u16
    // Adding 0.5 before the cast rounds to nearest: 0.25 becomes 191.25 + 0.5 and is cut to 191.
    case -13: return int32_t((1.0f - f) * 255.0f + 0.5f) & 0xff;    // u8 <- float
    case -21: return (255 - v) * 257;                               // u16 <- u8
    case -22: return 65535 - v;                                     // u16 <- u16
    case -23: return int32_t((1.0f - f) * 65535.0f + 0.5f) & 0xffff; // u16 <- float
    case -31: return float(255 - v) * (1.0f / 255.0f);              // float <- u8
    // 65535 * 65537 is 2^32 - 1, so this factor stands in for 1 / 65535, and a full complement
    // rounds to exactly 1.0f.
    case -32: return float(65535 - v) * float(65537.0 / 4294967296.0); // float <- u16
    default: return 1.0f - f;                                       // float <- float
    }
}

double sourceValue(int type, int x, int y)
{
    // i stays within 0 to 250, which keeps every type in range: at most 65250 for 16 bits and 751
    // / 997 for float.
    const int i = (x * 37 + y * 11) % 251;
    switch (type) {
    case TypeUInt8: return i;
    case TypeUInt16: return i * 261;
    default: return float(i * 3 + 1) / 997.0f; // away from exact halves, where the SIMD path rounds to even
    }
}

struct Pair {
    int dst, src;
};

class InvertRule : public ::testing::TestWithParam<Pair> {};

TEST_P(InvertRule, EveryElementFollowsTheRuleOnBothPaths)
{
    const Pair p = GetParam();
    DataChannel src({100, 70}, p.src);
    StoreTest::fillWith(src, [&](int x, int y) { return sourceValue(p.src, x, y); });
    const auto invert = createInvertProcessing(p.dst, p.src);
    ASSERT_TRUE(invert);
    // Argument 0 is the destination and argument 1 the source. An index past these two answers 0.
    EXPECT_EQ(invert->argumentType(0), p.dst);
    EXPECT_EQ(invert->argumentType(1), p.src);
    EXPECT_EQ(invert->argumentType(2), 0);
    // Whole tile rows (one long row, the SIMD kernels) and a ragged part (the portable loop).
    for (const Rect region : {Rect{0, 0, 100, 70}, Rect{3, 1, 40, 9}}) {
        // A fresh destination for each region, so that the corner check below can't see what the
        // previous region wrote.
        DataChannel dst({100, 70}, p.dst);
        applyToChannels(invert.get(), ChannelTarget{&dst, RectList(region)}, ChannelSource{&src}, nullptr);
        for (int y = region.y0; y < region.y1; y += 3)
            for (int x = region.x0; x < region.x1; ++x) {
                const double expected = expectedInverse(p.dst, p.src, sourceValue(p.src, x, y));
                if (p.dst == TypeFloat)
                    ASSERT_FLOAT_EQ(float(sampleAt(dst, x, y)), float(expected)) << x << "," << y;
                else
                    ASSERT_EQ(sampleAt(dst, x, y), expected) << x << "," << y;
            }
        // The far corner must be zero exactly when the region ends before it or the rule itself
        // gives zero there. The source index at (99, 69) is 155, whose complement is not zero, so
        // only the full region may change this pixel.
        EXPECT_EQ(sampleAt(dst, 99, 69) == 0, !region.contains({99, 69, 100, 70}) || expectedInverse(p.dst, p.src, sourceValue(p.src, 99, 69)) == 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, InvertRule,
                         ::testing::Values(Pair{-1, -1}, Pair{-1, -2}, Pair{-1, -3}, Pair{-2, -1}, Pair{-2, -2},
                                           Pair{-2, -3}, Pair{-3, -1}, Pair{-3, -2}, Pair{-3, -3}));

TEST(ChannelProcessing, CmykPlaneInvertedInPlace)
{
    PixelPlane plane(MaskCMYK, TypeUInt8, {150, 80});
    const PixelFormat cmyk(MaskCMYK, TypeUInt8);
    std::vector<uint8_t> pixels(size_t(150) * 80 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 % 256);
    // Black is the fourth byte of each pixel. Columns 64 to 127 are the second tile column, so
    // tile 1 of that channel holds only zeros.
    for (int y = 0; y < 80; ++y)
        for (int x = 64; x < 128; ++x)
            pixels[(size_t(y) * 150 + x) * 4 + 3] = 0; // black: one all-zero tile
    tSetData(plane, plane.rect(), pixels.data(), 0, cmyk);
    const auto invert = createInvertProcessing(TypeUInt8, TypeUInt8);
    // Each channel is both target and source of the same call, so the elements are overwritten
    // while they are being read.
    for (int id = IdCyan; id <= IdBlack; ++id) {
        DataChannel* ch = plane.writableChannel(id);
        applyToChannels(invert.get(), ChannelTarget{ch, RectList(ch->rect())}, ChannelSource{ch}, nullptr);
    }
    std::vector<uint8_t> back(pixels.size());
    tGetData(plane, plane.rect(), back.data(), 0, cmyk);
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(back[i], 255 - pixels[i]) << i;
    // Its zeros have all become 255, and the tile must still be reported as uniform.
    EXPECT_TRUE(plane.channel(IdBlack)->isTileUniform(1));
}

TEST(ChannelProcessing, UniformSourcesGiveConstantTiles)
{
    struct Case {
        int dst, src;
        double in, out;
    };
    // Each channel is a single 64 x 64 tile filled with one value. The results are compared
    // exactly, so 0.25 must give 191 and a 16-bit 0 must give 1.0 without any tolerance.
    for (const Case c : {Case{-1, -3, 0.25, 191}, Case{-3, -2, 0, 1.0}, Case{-3, -2, 65535, 0.0}, Case{-1, -1, 0, 255}}) {
        DataChannel src({64, 64}, c.src);
        StoreTest::fillWith(src, [&](int, int) { return c.in; });
        DataChannel dst({64, 64}, c.dst);
        applyToChannels(createInvertProcessing(c.dst, c.src).get(), ChannelTarget{&dst, RectList(dst.rect())},
                        ChannelSource{&src}, nullptr);
        EXPECT_TRUE(dst.isTileUniform(0));
        EXPECT_EQ(sampleAt(dst, 5, 5), c.out) << c.dst << " <- " << c.src;
    }
}

// With the source shifted by (10, 5), destination pixel (x, y) reads source pixel (x - 10, y - 5).
// Source tile edges then fall at columns 74 and 138 and at rows 69 and 133, inside destination
// tiles, so one destination tile can need up to four source tiles. Columns below 10 and rows below
// 5 have no source and stay zero.
TEST(ChannelProcessing, OffsetSourceIsSplitByItsTiles)
{
    DataChannel src({200, 150}, TypeUInt8);
    StoreTest::fillWith(src, [](int x, int y) { return (x * 3 + y) & 255; });
    DataChannel dst({200, 150}, TypeUInt8);
    const auto invert = createInvertProcessing(-1, -1);
    applyToChannels(invert.get(), ChannelTarget{&dst, RectList(dst.rect())}, ChannelSource{&src, 10, 5}, nullptr);
    for (int y = 0; y < 150; y += 7)
        for (int x = 0; x < 200; ++x) {
            const double expected = (x < 10 || y < 5) ? 0 : 255 - ((x - 10) * 3 + (y - 5)) % 256;
            ASSERT_EQ(sampleAt(dst, x, y), expected) << x << "," << y;
        }
}

TEST(ChannelProcessing, OutsideFillOnlyWhereTheRegionMissesTheSource)
{
    DataChannel src({64, 64}, TypeUInt8);
    const auto invert = createInvertProcessing(-2, -1);
    {
        DataChannel dst({200, 200}, TypeUInt16);
        // The region starts at 100 and shares nothing with the 64 x 64 source. In that case even
        // the requested outside fill is not written.
        ChannelTarget target{&dst, RectList(Rect{100, 100, 150, 150}), true, 255};
        applyToChannels(invert.get(), target, ChannelSource{&src}, nullptr);
        EXPECT_EQ(sampleAt(dst, 120, 120), 0);
    }
    DataChannel dst({200, 200}, TypeUInt16);
    // This region overlaps the source from 32 to 63, so the fill does apply to the rest of it. The
    // fill value is given in the source's 8-bit range and converted, not inverted.
    ChannelTarget target{&dst, RectList(Rect{32, 32, 100, 100}), true, 255};
    applyToChannels(invert.get(), target, ChannelSource{&src}, nullptr);
    EXPECT_EQ(sampleAt(dst, 40, 40), 65535);  // inverted 0
    EXPECT_EQ(sampleAt(dst, 80, 80), 65535);  // outside fill, 255 x 257
    EXPECT_EQ(sampleAt(dst, 120, 120), 0);    // outside the region
}

TEST(ChannelProcessing, RefusalsAndCancellation)
{
    // A type pair without a rule yields an empty pointer, which callers have to test before use.
    EXPECT_FALSE(createInvertProcessing(-4, -1));
    EXPECT_FALSE(createInvertProcessing(-1, 1));
    DataChannel src({64, 64}, TypeUInt8), dst({64, 64}, TypeUInt8);
    ProgressData progress;
    // Cancelled before the call starts. The source is all zero and would invert to 255, so a 0 in
    // the destination shows that the pixel was not written.
    progress.cancel();
    applyToChannels(createInvertProcessing(-1, -1).get(), ChannelTarget{&dst, RectList(dst.rect())},
                    ChannelSource{&src}, &progress);
    EXPECT_EQ(sampleAt(dst, 0, 0), 0);
}

TEST(ChannelProcessingDeathTest, WrongChannelTypeEndsTheProgram)
{
    // This style runs the test program anew for the child process instead of only forking, which
    // matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DataChannel src({8, 8}, TypeUInt16), dst({8, 8}, TypeUInt8);
    // The source has 16-bit elements while the processing was created for 8-bit ones. The message
    // counts from 0, so argument 1 is the source.
    EXPECT_DEATH(applyToChannels(createInvertProcessing(-1, -1).get(), ChannelTarget{&dst, RectList(dst.rect())},
                                 ChannelSource{&src}, nullptr),
                 "Different type of argument1");
}

} // namespace
