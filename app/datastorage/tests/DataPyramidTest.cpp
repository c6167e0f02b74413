/*
 * Tests an image kept with a chain of coarser levels, each half the size of the one before and
 * computed when it is read. A read pulls in the tiles it needs from the finer levels, and a write
 * to level 0 marks the tiles above it as out of date. Results are compared with a reference made
 * by halving the whole image, so that working tile by tile must not show in the samples. The later
 * tests cover palettes, sharing with planes and copies, and which formats are refused.
 */
#include "datastorage/DataPyramid.h"
#include "datastorage/LevelKernels.h"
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

// The product term keeps this from being a plain slope, and values wrap at 256. For (2, 3) it
// gives 62 + 51 + 6 = 119.
uint8_t pattern(int x, int y)
{
    return uint8_t((x * 31 + y * 17 + (x * y) % 7) & 255);
}

// Bit n of the mask stands for channel id n. The id shifts the pattern sideways, so a result taken
// from the wrong channel shows up as a mismatch.
PixelPlane patternPlane(ISize size, unsigned mask = MaskRGB)
{
    PixelPlane plane(mask, TypeUInt8, size);
    for (int id = 1; id <= 16; ++id)
        if (mask & (1u << id))
            StoreTest::fillWith(*plane.writableChannel(id), [id](int x, int y) { return pattern(x + id, y); });
    return plane;
}

// Level l of a channel computed by halving the whole image l times.
DataChannel directLevel(const DataChannel& base, int l)
{
    DataChannel current(base);
    for (int i = 0; i < l; ++i) {
        const ISize s = current.size();
        // Halves are rounded up and held at 1 or more, as in the pyramid's own levels: 75 gives 38
        // and 1 stays 1.
        DataChannel next({std::max(1, (s.width + 1) / 2), std::max(1, (s.height + 1) / 2)}, current.type());
        EXPECT_TRUE(reduceHalfAveraged(next, current, next.rect(), current.rect(), nullptr));
        DataChannel::swap(current, next);
    }
    return current;
}

TEST(DataPyramid, LevelCountsAndSizes)
{
    struct Case {
        ISize size;
        int levels;
    };
    // Sizes are halved, rounding up, until the image fits in one tile. A width of 257 goes 257,
    // 129, 65, 33 and needs 4 levels, while 256 stops at 64 after 3.
    for (const Case c : {Case{{1000, 600}, 5}, Case{{64, 64}, 1}, Case{{65, 1}, 2}, Case{{129, 3}, 3},
                         Case{{256, 1}, 3}, Case{{257, 1}, 4}, Case{{0, 0}, 0}, Case{{512, 512}, 4}})
        EXPECT_EQ(DataPyramid::levelCountFor(c.size), c.levels) << c.size.width << "x" << c.size.height;

    DataPyramid p(PixelFormat(MaskRGB, TypeUInt8), {1000, 600}, {});
    const ISize expected[] = {{1000, 600}, {500, 300}, {250, 150}, {125, 75}, {63, 38}};
    ASSERT_EQ(p.levelCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(p.level(i).size(), expected[i]);
    DataPyramid thin(PixelFormat(MaskGray, TypeUInt8), {65, 1}, {});
    EXPECT_EQ(thin.level(1).size(), (ISize{33, 1}));
    // An empty size counts as 0 levels, but the constructor still makes one level of 64 by 64, all
    // of it pending.
    DataPyramid empty(PixelFormat(MaskGray, TypeUInt8), {0, 100}, {});
    ASSERT_EQ(empty.levelCount(), 1);
    EXPECT_EQ(empty.level(0).size(), (ISize{64, 64}));
    EXPECT_EQ(empty.pendingRegion().bounds(), (Rect{0, 0, 64, 64}));
}

TEST(DataPyramid, ReadingOneTileOfLevelThreeComputesOnlyWhatItCovers)
{
    const PixelPlane plane = patternPlane({1024, 1000});
    DataPyramid p(plane);
    ASSERT_EQ(p.levelCount(), 5);
    uint8_t tile[64 * 64];
    // Asks for green alone, so red has to stay uncomputed on every level examined below.
    p.level(3).getData({64, 0, 128, 64}, tile, 0, PixelFormat(1u << IdGreen, TypeUInt8));

    // Level l (1..3): the tiles under level-3 tile (1, 0) are columns [2^(3-l), 2 * 2^(3-l)) and rows [0, 2^(3-l)).
    for (int l = 1; l <= 4; ++l) {
        const DataPyramid::Level& level = p.level(l);
        // Each finer level doubles the span: for level 1 it is 4, meaning columns 4 to 7 and rows
        // 0 to 3. Level 4 is coarser than the one read, so it needs nothing.
        const int span = l <= 3 ? 1 << (3 - l) : 0;
        // An empty rectangle brings nothing up to date: the samples as the read left them.
        const DataChannel* samples = level.channel({0, 0, 0, 0}, IdGreen);
        for (int ty = 0; ty < level.sizeInTiles().height; ++ty) {
            for (int tx = 0; tx < level.sizeInTiles().width; ++tx) {
                const int n = ty * level.sizeInTiles().width + tx;
                const bool needed = l <= 3 && tx >= span && tx < 2 * span && ty < span;
                EXPECT_EQ(level.isTileValid(n, IdGreen), needed) << "level " << l << " tile " << tx << "," << ty;
                // A tile that was not computed is still uniform, while a computed one carries the
                // pattern. This confirms the validity flags against the actual samples.
                EXPECT_EQ(samples->isTileUniform(n), !needed) << "level " << l << " tile " << tx << "," << ty;
                EXPECT_FALSE(level.isTileValid(n, IdRed));
            }
        }
    }
    const DataChannel reference = directLevel(*plane.channel(IdGreen), 3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(tile[y * 64 + x], sampleAt(reference, 64 + x, y)) << x << "," << y;
}

TEST(DataPyramid, WritingLevelZeroMakesTheCoarserLevelsRecompute)
{
    PixelPlane plane = patternPlane({300, 300}, MaskGray);
    DataPyramid p(plane);
    const PixelFormat gray(MaskGray, TypeUInt8);
    std::vector<uint8_t> level2(75 * 75);
    p.level(2).getData(p.level(2).rect(), level2.data(), 0, gray);
    EXPECT_TRUE(p.level(2).isTileValid(0, IdGray));

    // The rectangle announces what is about to change, and the coarser tiles over it become
    // invalid. The fill goes straight to the channel, so it must stay inside the announced area.
    DataChannel* base = p.level(0).writableChannel({10, 10, 50, 50}, IdGray);
    const uint8_t white = 255;
    base->fillRect({10, 10, 50, 50}, &white);
    EXPECT_FALSE(p.level(1).isTileValid(0, IdGray));
    EXPECT_FALSE(p.level(2).isTileValid(0, IdGray));
    // Tile 3 is the first tile of the second row in a level 3 tiles wide. It covers rows 128 to
    // 255 of level 0, and the write ends at row 50.
    EXPECT_TRUE(p.level(1).isTileValid(3, IdGray)); // far from the write

    p.level(2).getData(p.level(2).rect(), level2.data(), 0, gray);
    // Built from level 0 after the write, so stale samples left in level 2 would differ from it.
    const DataChannel reference = directLevel(*p.level(0).channel(p.level(0).rect(), IdGray), 2);
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 75; ++x)
            ASSERT_EQ(level2[size_t(y) * 75 + x], sampleAt(reference, x, y)) << x << "," << y;
    EXPECT_TRUE(p.level(2).isTileValid(0, IdGray));
    EXPECT_TRUE(p.level(2).dirtyRegion().isEmpty());
}

TEST(DataPyramid, LevelForScale)
{
    DataPyramid p(PixelFormat(MaskGray, TypeUInt8), {256, 256}, {});
    ASSERT_EQ(p.levelCount(), 3);
    struct Case {
        double scale;
        int level;
        double residual;
    };
    for (const Case c : {Case{0.25 + 1e-9, 2, 1.0}, Case{0.1, 2, 0.4}, Case{0.5, 1, 1.0}, Case{0.3, 1, 0.6},
                         Case{0.75, 0, 0.75}, Case{2.0, 0, 2.0}}) {
        // Passed by reference: on return it holds the scaling still to be applied to the chosen
        // level. For 0.3, level 1 supplies 0.5 and 0.6 remains; for 0.1, the coarsest level
        // supplies 0.25 and 0.4 remains. The case 0.25 + 1e-9 shows that a tiny excess does not
        // push the choice to a finer level.
        double s = c.scale;
        EXPECT_EQ(p.levelForScale(s), c.level) << c.scale;
        EXPECT_NEAR(s, c.residual, 1e-6) << c.scale;
    }
}

TEST(DataPyramid, PaletteExpansionAndSampledHalving)
{
    const uint32_t colors[3] = {0xff000000u, 0xff112233u, 0xffabcdefu};
    DataPalette::ptr_t palette(new DataPalette(3, 0, colors));
    DataPyramid p(palette, {130, 70}, {});
    // Palette indices cannot be averaged, since the mean of entries 0 and 2 would be the unrelated
    // entry 1. Halving takes one sample of each block instead.
    EXPECT_FALSE(p.smoothing());
    DataChannel* index = p.level(0).writableChannel(p.level(0).rect(), IdIndex);
    StoreTest::fillWith(*index, [](int x, int) { return x % 3; });
    std::vector<uint32_t> out(130 * 70);
    p.level(0).getPaletteData(p.level(0).rect(), out.data(), 0, *palette);
    EXPECT_EQ(out[0], colors[0]);
    EXPECT_EQ(out[129], colors[129 % 3]);
    std::vector<uint32_t> half(65 * 35);
    p.level(1).getPaletteData(p.level(1).rect(), half.data(), 0, *palette);
    EXPECT_EQ(half[0], colors[1]);  // top-right sample of the block (x = 1)
    // The last block covers x = 128 and 129, and its right-hand sample is taken.
    EXPECT_EQ(half[64], colors[129 % 3]);
}

TEST(DataPyramid, PlaneFromLevelAndCopiesShareTiles)
{
    const PixelPlane plane = patternPlane({200, 100});
    DataPyramid p(plane);
    // Same channel object, not merely equal samples: the pyramid takes over the plane's channels
    // without copying.
    EXPECT_EQ(p.level(0).channel(p.level(0).rect(), IdRed), plane.channel(IdRed));
    const PixelPlane level1(p.level(1));
    EXPECT_EQ(level1.size(), (ISize{100, 50}));
    EXPECT_EQ(level1.channelType(0), TypeUInt8);
    const DataChannel reference = directLevel(*plane.channel(IdBlue), 1);
    EXPECT_EQ(sampleAt(*level1.channel(IdBlue), 77, 33), sampleAt(reference, 77, 33));

    DataPyramid copy(p);
    EXPECT_EQ(copy.level(1).channel({0, 0, 1, 1}, IdBlue)->tileRef(0).get(),
              p.level(1).channel({0, 0, 1, 1}, IdBlue)->tileRef(0).get());
    // The copy shares computed tiles but starts with its whole area pending.
    EXPECT_EQ(copy.pendingRegion().bounds(), p.level(0).rect());

    PixelPlane out(MaskRGB, TypeUInt8, {100, 50});
    out.copyRect(p.level(1), MaskRGB, {0, 0, 100, 50}, {0, 0});
    // Copying a full level of the same format hands over the channel itself.
    EXPECT_EQ(out.channel(IdRed), p.level(1).channel({0, 0, 1, 1}, IdRed));
}

TEST(DataPyramid, PlaneItCannotHoldIsRefused)
{
    PixelPlane extra(MaskGray | (1u << 17), TypeUInt8, {10, 10});
    DataPyramid fromExtra(extra);
    EXPECT_EQ(fromExtra.levelCount(), 0);

    PixelFormat mixed;
    // Each channel is acceptable alone, but a pyramid needs one sample type for all of them.
    mixed.append(IdRed, TypeUInt8);
    mixed.append(IdAlpha, TypeFloat);
    const PixelPlane mixedPlane(mixed, {10, 10});
    DataPyramid p(PixelFormat(MaskGray, TypeUInt8), {10, 10}, {});
    // Remembered to show that a refused assign leaves the present contents in place.
    DataChannel* before = p.channel(IdGray);
    EXPECT_FALSE(p.assign(extra));
    EXPECT_FALSE(p.assign(mixedPlane));
    EXPECT_EQ(p.channel(IdGray), before);
    EXPECT_TRUE(p.assign(patternPlane({10, 10}, MaskGray)));
    PixelPlane many(0x3fffeu & ~unsigned(MaskIndexed), TypeUInt8, {10, 10}); // 16 channels besides id 17
    QString why;
    EXPECT_FALSE(DataPyramid::canHold(many, &why));
    EXPECT_EQ(why, QStringLiteral("Unsupported ChannelId: 17\n"));
    EXPECT_FALSE(DataPyramid::canHold(PixelFormat(1u << IdIndex, TypeUInt8), false, &why));
    // The whole string is compared, so the new reason must replace the text of the previous call
    // and not be added to it.
    EXPECT_EQ(why, QStringLiteral("For indexed mode, palette must be defined\n"));
    EXPECT_FALSE(DataPyramid::canHold(PixelFormat(MaskGray, TypeUInt16), true, &why));
    EXPECT_EQ(why, QStringLiteral("Unsupported ChannelId: 1 with palette\n"));
}

TEST(DataPyramidDeathTest, FormatOfMixedTypesEndsTheProgram)
{
    // This style starts the test program afresh for the dying statement, where the default style
    // only forks and is unreliable if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PixelFormat f(MaskRGB, TypeUInt16);
    f.append(IdAlpha, TypeFloat);
    EXPECT_DEATH(DataPyramid(f, {10, 10}, {}), "Expected ChannelType: -2");
}

} // namespace
