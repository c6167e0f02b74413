/*
 * Runs the halving kernels and the nearest-sample rescaler on small channels of known values and
 * reads the results back with sampleAt. A call names a destination and a source rectangle, and
 * returns false when it refuses the pair or is cancelled. Small cases pin rounding and the choice
 * of sample; larger ones recompute the result with a plain formula, to catch errors where tiles
 * meet. The last argument is a progress record, null except in the cancellation test.
 */
#include "datastorage/LevelKernels.h"
#include "datastorage/PixelFormat.h"

#include "StoreTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace Vemra::DataStorage;
using StoreTest::sampleAt;
using Rect = Vemra::Detail::RectT<int>;

namespace {

// The values are listed row by row, so sample (x, y) is entry y * w + x and the list must hold w *
// h numbers.
DataChannel channelOf(int type, int w, int h, const std::vector<double>& values)
{
    DataChannel ch({w, h}, type);
    StoreTest::fillWith(ch, [&](int x, int y) { return values[size_t(y * w + x)]; });
    return ch;
}

TEST(LevelKernels, AveragedOddSourceUsesBlocksPairsAndCorner)
{
    // In a 3 x 3 source just the top left 2 x 2 block is complete. The last column and the last
    // row are averaged as pairs, and the corner is copied.
    const DataChannel src = channelOf(TypeUInt8, 3, 3, {1, 2, 10, 2, 2, 11, 20, 21, 30});
    DataChannel dst({2, 2}, TypeUInt8);
    ASSERT_TRUE(reduceHalfAveraged(dst, src, {0, 0, 2, 2}, {0, 0, 3, 3}, nullptr));
    EXPECT_EQ(sampleAt(dst, 0, 0), 2);  // (1 + 2 + 2 + 2 + 2) / 4
    EXPECT_EQ(sampleAt(dst, 1, 0), 11); // (10 + 11 + 1) / 2
    EXPECT_EQ(sampleAt(dst, 0, 1), 21); // (20 + 21 + 1) / 2
    EXPECT_EQ(sampleAt(dst, 1, 1), 30);
}

TEST(LevelKernels, AveragedRoundsHalfUp)
{
    struct Case {
        std::vector<double> block;
        double expected;
    };
    // Adding 2 before the division by 4 gives (7 + 2) / 4 = 2 and (5 + 2) / 4 = 1. The third sum
    // is 262139, so it needs more than 16 bits.
    for (const Case& c : {Case{{1, 2, 2, 2}, 2}, Case{{1, 1, 1, 2}, 1}, Case{{65535, 65535, 65535, 65534}, 65535}}) {
        const DataChannel src = channelOf(TypeUInt16, 2, 2, c.block);
        DataChannel dst({1, 1}, TypeUInt16);
        ASSERT_TRUE(reduceHalfAveraged(dst, src, {0, 0, 1, 1}, {0, 0, 2, 2}, nullptr));
        EXPECT_EQ(sampleAt(dst, 0, 0), c.expected);
    }
    // A source one column wide takes the pair rule: the exact half 1.5 becomes (1 + 2 + 1) / 2 =
    // 2.
    const DataChannel pair = channelOf(TypeUInt8, 1, 2, {1, 2});
    DataChannel one({1, 1}, TypeUInt8);
    ASSERT_TRUE(reduceHalfAveraged(one, pair, {0, 0, 1, 1}, {0, 0, 1, 2}, nullptr));
    EXPECT_EQ(sampleAt(one, 0, 0), 2);
}

TEST(LevelKernels, AveragedFloatSumsInOrder)
{
    const DataChannel src = channelOf(TypeFloat, 2, 2, {0.1, 0.2, 0.3, 0.7});
    DataChannel dst({1, 1}, TypeFloat);
    ASSERT_TRUE(reduceHalfAveraged(dst, src, {0, 0, 1, 1}, {0, 0, 2, 2}, nullptr));
    // Float addition is not associative, so exact equality holds the kernel to this order: upper
    // row from left to right, then lower row.
    EXPECT_EQ(float(sampleAt(dst, 0, 0)), (((0.1f + 0.2f) + 0.3f) + 0.7f) * 0.25f);
}

TEST(LevelKernels, SampledPicksTopRightAndEdgeSamples)
{
    const DataChannel block = channelOf(TypeUInt8, 2, 2, {10, 20, 30, 40});
    DataChannel one({1, 1}, TypeUInt8);
    ASSERT_TRUE(reduceHalfSampled(one, block, {0, 0, 1, 1}, {0, 0, 2, 2}, nullptr));
    EXPECT_EQ(sampleAt(one, 0, 0), 20);

    // The rows are 1 2 3, 4 5 6 and 7 8 9. The complete block 1 2 4 5 yields its top right sample
    // 2, and the lone corner yields itself.
    const DataChannel odd = channelOf(TypeDouble, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    DataChannel dst({2, 2}, TypeDouble);
    ASSERT_TRUE(reduceHalfSampled(dst, odd, {0, 0, 2, 2}, {0, 0, 3, 3}, nullptr));
    EXPECT_EQ(sampleAt(dst, 0, 0), 2);
    EXPECT_EQ(sampleAt(dst, 1, 0), 6); // lower of the last column's pair
    EXPECT_EQ(sampleAt(dst, 0, 1), 8); // right of the last row's pair
    EXPECT_EQ(sampleAt(dst, 1, 1), 9);
}

TEST(LevelKernels, BrokenHalvingRuleOrTypeLeavesDestinationAlone)
{
    const DataChannel src = channelOf(TypeUInt8, 4, 4, std::vector<double>(16, 50));
    struct Case {
        Rect dst, src;
    };
    // In turn: width 4 halves to 2, not 3; height 5 would need 3 rows; source origin 1 is not
    // twice 0; and the last pair halves correctly but starts at a negative column.
    for (const Case& c : {Case{{0, 0, 3, 2}, {0, 0, 4, 4}}, Case{{0, 0, 2, 2}, {0, 0, 4, 5}},
                          Case{{0, 0, 2, 2}, {1, 0, 4, 4}}, Case{{-1, 0, 1, 2}, {-2, 0, 2, 4}}}) {
        DataChannel dst({4, 4}, TypeUInt8);
        EXPECT_FALSE(reduceHalfAveraged(dst, src, c.dst, c.src, nullptr));
        EXPECT_FALSE(reduceHalfSampled(dst, src, c.dst, c.src, nullptr));
        // A new channel reads as 0 and the source holds 50, so any write to this sample would
        // show.
        EXPECT_EQ(sampleAt(dst, 0, 0), 0);
    }
    DataChannel wrongType({2, 2}, TypeUInt16);
    EXPECT_FALSE(reduceHalfAveraged(wrongType, src, {0, 0, 2, 2}, {0, 0, 4, 4}, nullptr));
    // A positive type is an opaque element of that many bytes. It has no numeric value to average,
    // and the nearest-sample rescaler refuses it as well.
    DataChannel opaque({2, 2}, 2), opaqueSrc({4, 4}, 2);
    EXPECT_FALSE(reduceHalfAveraged(opaque, opaqueSrc, {0, 0, 2, 2}, {0, 0, 4, 4}, nullptr));
    EXPECT_FALSE(rescaleNearest(opaque, opaqueSrc, {0, 0, 2, 2}, {0, 0, 4, 4}, nullptr));
}

TEST(LevelKernels, UniformSourceTileGivesItsExactValue)
{
    DataChannel src({128, 128}, TypeFloat);
    const float third = 1.0f / 3.0f;
    src.fillRect(src.rect(), &third);
    DataChannel dst({64, 64}, TypeFloat);
    ASSERT_TRUE(reduceHalfAveraged(dst, src, {0, 0, 64, 64}, {0, 0, 128, 128}, nullptr));
    // The result must be stored as a uniform tile too, not as separate equal samples.
    EXPECT_TRUE(dst.isTileUniform(0));
    EXPECT_EQ(float(sampleAt(dst, 63, 63)), third);
}

TEST(LevelKernels, AveragedMatchesDirectComputationAcrossTiles)
{
    DataChannel src({301, 201}, TypeUInt16);
    auto f = [](int x, int y) { return double((x * 7919 + y * 104729) % 65536); };
    StoreTest::fillWith(src, f);
    DataChannel dst({151, 101}, TypeUInt16);
    ASSERT_TRUE(reduceHalfAveraged(dst, src, {0, 0, 151, 101}, {0, 0, 301, 201}, nullptr));
    for (int y = 0; y < 101; y += 7) {
        for (int x = 0; x < 151; x += 5) {
            // The sum covers the source samples that exist. Clipping removes a whole row or column
            // of the block, so n is 4, 2 or 1 and never 3. Column 150, for example, has n = 2, as
            // source column 301 is outside.
            uint32_t sum = 0, n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    if (2 * x + dx < 301 && 2 * y + dy < 201) {
                        sum += uint32_t(f(2 * x + dx, 2 * y + dy));
                        ++n;
                    }
            const uint32_t expected = n == 4 ? (sum + 2) / 4 : n == 2 ? (sum + 1) / 2 : sum;
            ASSERT_EQ(sampleAt(dst, x, y), expected) << x << "," << y;
        }
    }
}

TEST(LevelKernels, NearestRepeatsOrSkipsSamples)
{
    const DataChannel two = channelOf(TypeUInt8, 2, 2, {1, 2, 3, 4});
    DataChannel four({4, 4}, TypeUInt8);
    // Destination i maps to (i + 0.5) * 0.5 - 0.5, rounded: 1 gives 0.25 and so 0, 2 gives 0.75
    // and so 1.
    ASSERT_TRUE(rescaleNearest(four, two, {0, 0, 4, 4}, {0, 0, 2, 2}, nullptr));
    EXPECT_EQ(sampleAt(four, 1, 1), 1);
    EXPECT_EQ(sampleAt(four, 2, 1), 2);
    EXPECT_EQ(sampleAt(four, 3, 3), 4);

    std::vector<double> v(16);
    for (int i = 0; i < 16; ++i)
        v[size_t(i)] = i;
    const DataChannel src4 = channelOf(TypeUInt8, 4, 4, v);
    DataChannel half({2, 2}, TypeUInt8);
    // When shrinking by two, column 0 maps to 0.5 * 2 - 0.5 = 0.5, which rounds up to 1, and
    // column 1 maps to 2.5 and so to 3.
    ASSERT_TRUE(rescaleNearest(half, src4, {0, 0, 2, 2}, {0, 0, 4, 4}, nullptr));
    EXPECT_EQ(sampleAt(half, 0, 0), 5);  // (1, 1)
    EXPECT_EQ(sampleAt(half, 1, 1), 15); // (3, 3)
}

TEST(LevelKernels, NearestLeavesSamplesMappingOutsideTheSource)
{
    const DataChannel src = channelOf(TypeUInt8, 2, 1, {10, 20});
    DataChannel dst({4, 1}, TypeUInt8);
    const uint8_t old = 99;
    dst.fillRect(dst.rect(), &old);
    // The source rectangle is 4 wide but the channel just 2, so columns 2 and 3 have no source.
    // They keep the old 99 and the call still succeeds.
    ASSERT_TRUE(rescaleNearest(dst, src, {0, 0, 4, 1}, {0, 0, 4, 1}, nullptr));
    EXPECT_EQ(sampleAt(dst, 0, 0), 10);
    EXPECT_EQ(sampleAt(dst, 1, 0), 20);
    EXPECT_EQ(sampleAt(dst, 2, 0), 99);
    EXPECT_EQ(sampleAt(dst, 3, 0), 99);
}

TEST(LevelKernels, NearestAgreesWithDirectMappingOverManyTiles)
{
    DataChannel src({300, 170}, TypeFloat);
    auto f = [](int x, int y) { return double(x) + 1000.0 * y; };
    StoreTest::fillWith(src, f);
    DataChannel dst({500, 90}, TypeFloat);
    const Rect d{-20, 3, 480, 88}, s{5, 0, 290, 170};
    ASSERT_TRUE(rescaleNearest(dst, src, d, s, nullptr));
    // Maps pixel centres and rounds halves away from zero. For x = 0, 20.5 * 0.57 - 0.5 is about
    // 11.19, so the source column is 5 + 11 = 16. The arithmetic stays in float because double
    // could round a position near a half the other way.
    auto map = [](int i, int d0, int dw, int s0, int sw) {
        const float t = (float(i - d0) + 0.5f) * (float(sw) / float(dw)) - 0.5f;
        return s0 + (t >= 0 ? int(t + 0.5f) : int(t - 0.5f));
    };
    for (int y = 3; y < 88; y += 3)
        for (int x = 0; x < 480; x += 11)
            ASSERT_EQ(sampleAt(dst, x, y), f(map(x, d.x0, d.width(), s.x0, s.width()), map(y, d.y0, d.height(), s.y0, s.height())))
                << x << "," << y;
}

TEST(LevelKernels, CancelledRecordStopsAfterTheFirstTile)
{
    DataChannel src({256, 64}, TypeUInt8);
    StoreTest::fillWith(src, [](int x, int) { return x & 255; });
    DataChannel dst({128, 32}, TypeUInt8);
    ProgressData progress;
    // Cancelled before the call, the record still lets the first tile through: the kernels look at
    // it after they have done some work.
    progress.cancel();
    EXPECT_FALSE(reduceHalfAveraged(dst, src, {0, 0, 128, 32}, {0, 0, 256, 64}, &progress));
    EXPECT_NE(sampleAt(dst, 20, 0), 0);
    // Column 40 is made from source columns 80 and 81, which lie in the second 64-wide source tile
    // and were not reached.
    EXPECT_EQ(sampleAt(dst, 40, 0), 0);
    DataChannel big({256, 64}, TypeUInt8);
    EXPECT_FALSE(rescaleNearest(big, src, big.rect(), src.rect(), &progress));
    EXPECT_NE(sampleAt(big, 63, 0), 0);
    EXPECT_EQ(sampleAt(big, 64, 0), 0);
}

} // namespace
