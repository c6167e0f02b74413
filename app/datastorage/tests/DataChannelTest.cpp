/*
 * Exercises a channel as a table of 64 by 64 tiles that are shared until written. Most checks
 * compare tile addresses, because sharing, copy on write and the replacement of a uniform tile by
 * the cached one cannot be seen in the element values. Writes go through a cursor, and the
 * uniformity check belongs to the cursor's end of life; this is why many writes sit in a block of
 * their own before the tile is examined. Where a tile is left pending, the first uniformity query
 * settles it, so the order of state checks and queries matters.
 */
#include "datastorage/ConstantTileCache.h"
#include "datastorage/DataChannel.h"
#include "datastorage/ElementConvert.h"
#include "datastorage/RectList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using Vemra::DataStorage::DataChannel;
using Rect = Vemra::Detail::RectT<int>;

namespace {

// Gives the address a channel's tile must have when it shares the cached tile of this value. The
// pointer carries no ownership once t is gone, so use it for a comparison on the spot and do not
// store it.
DataTile* cachedTile(unsigned es, const void* value)
{
    TileRef t;
    ConstantTileCache::get(t, es, value);
    return t.get(); // the cache keeps it alive
}

// Splits a coordinate into a tile number, counted row by row, and an offset inside the tile. In a
// channel 200 wide, which has 4 tile columns, (70, 10) is tile 1, element 10 * 64 + 6 = 646. Works
// for one-byte elements and for coordinates inside the channel.
uint8_t element8(const DataChannel& ch, int x, int y)
{
    const int n = (y >> 6) * ch.sizeInTiles().width + (x >> 6);
    DataChannel::TileReadOnly cursor(&ch, n);
    return static_cast<const uint8_t*>(cursor.data())[(y & 63) * 64 + (x & 63)];
}

// The cursor gives the channel a private tile first if the current one is shared, and finishes the
// write when it goes out of scope on return. With checkMode 0 an interior tile may be left with
// its uniformity undecided.
void setElement8(DataChannel& ch, int x, int y, uint8_t v, int checkMode = 0)
{
    const int n = (y >> 6) * ch.sizeInTiles().width + (x >> 6);
    DataChannel::TileReadWrite cursor(&ch, n, checkMode);
    static_cast<uint8_t*>(cursor.data())[(y & 63) * 64 + (x & 63)] = v;
}

TEST(DataChannel, NewChannelIsZeroTiles)
{
    DataChannel ch({100, 70}, -1);
    // Partly covered tiles count in full: 100 elements need 2 columns and 70 need 2 rows.
    EXPECT_EQ(ch.sizeInTiles(), (ISize{2, 2}));
    ASSERT_EQ(ch.tileCount(), 4);
    DataTile* zero = cachedTile(1, nullptr);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(ch.tileRef(n).get(), zero);
    uint8_t v = 99;
    EXPECT_TRUE(ch.isUniform(&v));
    EXPECT_EQ(v, 0);
}

TEST(DataChannel, TypeTagsAndInvalidSizes)
{
    // A negative type names a sample format, here one of 8 bytes; a positive type is the element
    // size itself.
    EXPECT_EQ(DataChannel({1, 1}, -4).elemSize(), 8u);
    EXPECT_EQ(DataChannel({1, 1}, 2).elemSize(), 2u);
    try {
        DataChannel bad({10, 10}, 0);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "DataChannel with element size = 0");
    }
    EXPECT_THROW(DataChannel({10, 10}, 3), std::runtime_error);
    DataChannel src({10, 10}, -1);
    EXPECT_THROW(DataChannel(src, 0), std::runtime_error);
    DataChannel empty;
    EXPECT_EQ(empty.tileCount(), 0);
    EXPECT_EQ(empty.type(), -1);
    // With no tiles there is nothing that could differ, and the output pointer may be null.
    EXPECT_TRUE(empty.isUniform(nullptr));
}

TEST(DataChannel, CopyOnWriteKeepsTheSource)
{
    DataChannel src({200, 100}, -1);
    src.fillRect({0, 0, 200, 100}, nullptr);
    setElement8(src, 70, 10, 5);
    DataChannel copy(src);
    for (int n = 0; n < src.tileCount(); ++n)
        EXPECT_EQ(copy.tileRef(n).get(), src.tileRef(n).get());
    // x = 70 falls in tile 1, so that tile alone is copied before the write; the tiles compared
    // below must still be shared.
    setElement8(copy, 70, 10, 6);
    EXPECT_EQ(element8(src, 70, 10), 5);
    EXPECT_EQ(element8(copy, 70, 10), 6);
    EXPECT_NE(copy.tileRef(1).get(), src.tileRef(1).get());
    for (int n : {0, 2, 3, 4, 5})
        EXPECT_EQ(copy.tileRef(n).get(), src.tileRef(n).get()) << n;
}

TEST(DataChannel, FullWriteBecomesTheCachedTile)
{
    DataChannel ch({128, 128}, -1);
    {
        // Mode 1 runs the full test when the cursor is destroyed, so the cached tile is in place
        // right after the block.
        DataChannel::TileReadWrite w(&ch, 0, 1);
        std::memset(w.data(), 7, 4096);
    }
    const uint8_t seven = 7;
    EXPECT_EQ(ch.tileRef(0).get(), cachedTile(1, &seven));

    {
        DataChannel::TileReadWrite w(&ch, 1, 0);
        std::memset(w.data(), 7, 4096);
    }
    // Read the state before asking isTileUniform: the query runs the postponed scan and also swaps
    // in the cached tile.
    EXPECT_EQ(ch.tileRef(1)->state(), uint32_t(DataTile::ScanPending));
    EXPECT_TRUE(ch.isTileUniform(1));
    EXPECT_EQ(ch.tileRef(1).get(), cachedTile(1, &seven));
    uint8_t v = 0;
    ch.tileValue(1, &v);
    EXPECT_EQ(v, 7);

    {
        DataChannel::TileReadWrite w(&ch, 2, 0);
        std::memset(w.data(), 7, 4096);
        static_cast<uint8_t*>(w.data())[2000] = 8; // the quick sample does not see it
    }
    EXPECT_FALSE(ch.isTileUniform(2));
    // The query's negative answer is stored in the tile, which is no longer pending.
    EXPECT_EQ(ch.tileRef(2)->state(), uint32_t(DataTile::NotUniform));
}

TEST(DataChannel, EdgeTileIgnoresElementsOutsideTheChannel)
{
    // Tile 1 spans x 64 to 127, but the channel ends at 100, so 36 of its columns count.
    DataChannel ch({100, 64}, -1);
    {
        DataChannel::TileReadWrite w(&ch, 1, 0);
        auto* d = static_cast<uint8_t*>(w.data());
        // The varied values from column 36 on would fail a scan of the whole tile. The write uses
        // mode 0, yet no query is needed below, because edge tiles get their full test on release.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                d[y * 64 + x] = x < 36 ? 4 : uint8_t(x * 3 + y);
    }
    const uint8_t four = 4;
    EXPECT_EQ(ch.tileRef(1).get(), cachedTile(1, &four));
}

TEST(DataChannel, FillRectCoversOrPrivatisesTiles)
{
    DataChannel ch({128, 128}, -1);
    const uint8_t five = 5;
    ch.fillRect({0, 0, 64, 64}, &five);
    EXPECT_EQ(ch.tileRef(0).get(), cachedTile(1, &five));

    // Neither half covers tile 1, so each fill writes into a private tile marked NotUniform. After
    // the second fill every element is 5, but no scan is made to find that out.
    ch.fillRect({64, 0, 96, 64}, &five);
    ch.fillRect({96, 0, 128, 64}, &five);
    EXPECT_EQ(ch.tileRef(1)->state(), uint32_t(DataTile::NotUniform));
    EXPECT_FALSE(ch.isUniform({64, 0, 128, 64}, nullptr)); // known only through tile states
    EXPECT_EQ(element8(ch, 100, 20), 5);
    EXPECT_EQ(element8(ch, 70, 70), 0);
}

TEST(DataChannel, FillRectBeyondTheEdgeCoversEdgeTiles)
{
    DataChannel ch({100, 100}, -2);
    const uint16_t v = 321;
    // Clipped to the channel this is x and y 64 to 99, all that tile 3 has inside the channel, so
    // it counts as covered and gets the cached tile.
    ch.fillRect({64, 64, 500, 500}, &v);
    EXPECT_EQ(ch.tileRef(3).get(), cachedTile(2, &v));
    ch.fillRect({0, 0, 100, 99}, &v); // stops short of the bottom edge: row 1 is private
    EXPECT_EQ(ch.tileRef(0).get(), cachedTile(2, &v));
    EXPECT_EQ(ch.tileRef(1).get(), cachedTile(2, &v));
    EXPECT_NE(ch.tileRef(2).get(), cachedTile(2, &v));
    ch.fillRect({-10, -10, 0, 50}, &v); // clipped away
    ch.fillRect({5, 5, 5, 50}, &v);     // empty
}

TEST(DataChannel, IsUniformOverRectangles)
{
    DataChannel ch({200, 200}, -1);
    const uint8_t three = 3;
    ch.fillRect({0, 0, 200, 200}, &three);
    uint8_t v = 0;
    EXPECT_TRUE(ch.isUniform(&v));
    EXPECT_EQ(v, 3);
    setElement8(ch, 150, 150, 9);
    EXPECT_FALSE(ch.isUniform(nullptr));
    v = 0;
    // The right edge is exclusive, so column 150 stays out. A tile covered in part is judged by
    // its elements inside the rectangle, whereas one covered in full is judged by its state.
    EXPECT_TRUE(ch.isUniform({0, 0, 150, 200}, &v)); // touches the changed tile only in part
    EXPECT_EQ(v, 3);
    // A marker value: an empty rectangle counts as uniform but must leave the output alone.
    v = 42;
    EXPECT_TRUE(ch.isUniform({10, 10, 10, 20}, &v));
    EXPECT_EQ(v, 42);
    EXPECT_TRUE(ch.isUniform({-100, -100, 50, 50}, &v));
}

TEST(DataChannel, CursorsOutsideTheTableStayUnpositioned)
{
    DataChannel ch({64, 64}, -1);
    DataChannel::TileReadOnly r(&ch, 0);
    EXPECT_NE(r.data(), nullptr);
    // The channel has one tile, so number 1 is outside. The cursor lets go of its tile and reports
    // null and -1, but can be moved back to a valid tile afterwards.
    r.switchTo(1);
    EXPECT_EQ(r.data(), nullptr);
    EXPECT_EQ(r.tileNumber(), -1);
    r.switchTo(0);
    const void* d = r.data();
    r.switchTo(0);
    EXPECT_EQ(r.data(), d);
    // The full check is asked for here although there is no tile, so the release at the end has to
    // cope with an empty cursor.
    DataChannel::TileReadWrite w(&ch, 5, 1);
    EXPECT_EQ(w.data(), nullptr);
    w.switchTo(-1);
    DataChannel::TileReadOnly none(nullptr, 0);
    EXPECT_EQ(none.data(), nullptr);
}

TEST(DataChannel, CursorKeepsAReplacedTileAlive)
{
    DataChannel ch({64, 64}, -1);
    setElement8(ch, 1, 1, 77);
    DataChannel::TileReadOnly r(&ch, 0);
    // Puts another tile into the table while r still reads the old one. The reader's hold keeps
    // that memory valid: element 65 is row 1, column 1, still 77.
    ch.fillTile(0, nullptr);
    EXPECT_EQ(static_cast<const uint8_t*>(r.data())[65], 77);
}

TEST(DataChannel, CopyRectSharesAlignedTilesAndConvertsOthers)
{
    DataChannel src({256, 128}, -1);
    setElement8(src, 3, 3, 200);
    setElement8(src, 67, 3, 100);
    DataChannel same({256, 128}, -1);
    // Both corners lie on tile boundaries and the types agree, so tiles are shared and not copied.
    // The destination starts at column 1, row 1 of a table 4 wide, which is tile 1 * 4 + 1 = 5.
    DataChannel::copyRect(same, src, {0, 0, 128, 64}, {64, 64});
    EXPECT_EQ(same.tileRef(5).get(), src.tileRef(0).get());
    EXPECT_EQ(same.tileRef(6).get(), src.tileRef(1).get());

    DataChannel wide({256, 128}, -2);
    DataChannel::copyRect(wide, src, {0, 0, 128, 64}, {0, 0});
    EXPECT_NE(wide.tileRef(0).get(), src.tileRef(0).get());
    {
        DataChannel::TileReadOnly r(&wide, 0);
        // The factor 257 stretches 8 bits over 16, so that 255 becomes 65535; 200 becomes 51400.
        EXPECT_EQ(static_cast<const uint16_t*>(r.data())[3 * 64 + 3], 200 * 257);
    }

    // Unaligned: pieces from two source tiles into one destination tile.
    DataChannel shifted({256, 128}, -1);
    // Destination tile 1 starts at x = 64, which is source x = 54, so it takes columns from source
    // tiles 0 and 1. The marks move by the same offset: (3, 3) to (13, 23) and (67, 3) to (77,
    // 23).
    DataChannel::copyRect(shifted, src, {0, 0, 128, 64}, {10, 20});
    EXPECT_EQ(element8(shifted, 13, 23), 200);
    EXPECT_EQ(element8(shifted, 77, 23), 100);
    EXPECT_EQ(element8(shifted, 12, 23), 0);

    // Uniform source tiles fill the destination with the converted value.
    DataChannel flat({64, 64}, -3);
    const float half = 0.5f;
    flat.fillRect({0, 0, 64, 64}, &half);
    DataChannel bytes({64, 64}, -1);
    // The target is the inner part of a tile, so the cached tile cannot be used whole and (15, 16)
    // must stay zero. The value 0.5 * 255 = 127.5 is rounded up to 128.
    DataChannel::copyRect(bytes, flat, {0, 0, 32, 32}, {16, 16});
    EXPECT_EQ(element8(bytes, 16, 16), 128);
    EXPECT_EQ(element8(bytes, 15, 16), 0);

    // Clipped at both ends.
    DataChannel::copyRect(bytes, src, {-50, -50, 300, 300}, {-40, -40});
    EXPECT_EQ(element8(bytes, 13, 13), 200);
}

TEST(DataChannel, ConvertingCopyMapsUniformTilesToCachedTiles)
{
    DataChannel src({128, 64}, -1);
    const uint8_t v = 51;
    src.fillRect({0, 0, 64, 64}, &v);
    setElement8(src, 70, 5, 255);
    DataChannel f(src, -3);
    // Written as a multiplication by the reciprocal because cached tiles are found by bit pattern:
    // a division could differ in the last bit and name another tile.
    const float expected = 51.0f * (1.0f / 255.0f);
    EXPECT_EQ(f.tileRef(0).get(), cachedTile(4, &expected));
    DataChannel::TileReadOnly r(&f, 1);
    // Tile 1 starts at x = 64, so channel column 70 is column 6 here. The largest byte has to
    // become exactly 1.
    EXPECT_EQ(static_cast<const float*>(r.data())[5 * 64 + 6], 1.0f);
    DataChannel same(src, -1);
    EXPECT_EQ(same.tileRef(1).get(), src.tileRef(1).get());
    DataChannel opaque(src, 1); // no conversion to an opaque type: zeros, not garbage
    EXPECT_TRUE(opaque.isUniform(nullptr));
}

TEST(DataChannel, ResizeKeepsTilesTopLeft)
{
    DataChannel ch({130, 130}, -1);
    setElement8(ch, 1, 1, 11);
    setElement8(ch, 129, 129, 22);
    const int tag = ch.tag();
    DataTile* first = ch.tileRef(0).get();
    // The table goes from 3 by 3 tiles to 1 by 4. Tiles are kept by row and column and not by
    // their number, and the tag belongs to the channel, so it survives.
    ch.resize({64, 200}, true);
    EXPECT_EQ(ch.size(), (ISize{64, 200}));
    EXPECT_EQ(ch.tileCount(), 4);
    EXPECT_EQ(ch.tileRef(0).get(), first);
    EXPECT_EQ(ch.tag(), tag);
    // Without the keep flag the old contents are dropped, and even a tile that fits both sizes
    // becomes the zero tile.
    ch.resize({64, 64}, false);
    EXPECT_EQ(ch.tileRef(0).get(), cachedTile(1, nullptr));
}

TEST(DataChannel, CollectChangedTiles)
{
    DataChannel a({200, 100}, -1);
    // The copy shares every tile, so the first comparison finds no change.
    DataChannel b(a);
    RectList list;
    DataChannel::collectChangedTiles(a, b, list);
    EXPECT_TRUE(list.isEmpty());
    setElement8(b, 70, 70, 1);
    DataChannel::collectChangedTiles(a, b, list);
    ASSERT_EQ(list.size(), 1u);
    // One changed element reports its whole tile, (1, 1), with the bottom cut from 128 to the
    // channel height of 100.
    EXPECT_EQ(list.rects()[0], (Rect{64, 64, 128, 100}));
    DataChannel c({10, 10}, -1);
    RectList all;
    // Channels of different size are not compared tile by tile: the whole area of the first one is
    // reported.
    DataChannel::collectChangedTiles(a, c, all);
    EXPECT_EQ(all.rects()[0], (Rect{0, 0, 200, 100}));
}

// Two comparisons of one pair named in opposite orders take the rows' locks in one order:
// ThreadSanitizer reports the inversion (and a writer-preferring lock would deadlock on it).
TEST(DataChannel, CollectChangedTilesTakesBothRowsInOneOrder)
{
    DataChannel a({200, 100}, -1);
    DataChannel b(a);
    setElement8(b, 70, 70, 1);
    RectList ab;
    RectList ba;
    DataChannel::collectChangedTiles(a, b, ab);
    DataChannel::collectChangedTiles(b, a, ba);
    ASSERT_EQ(ab.size(), 1u);
    EXPECT_EQ(ab.rects(), ba.rects());
}

TEST(DataChannel, ShareTileWithinOneRow)
{
    DataChannel ch({256, 64}, -1);
    setElement8(ch, 0, 0, 9);
    // Source and destination are slots of one table, so both now hold the same tile. Slot 3 begins
    // at x = 192.
    DataChannel::shareTile(ch, 3, ch, 0);
    EXPECT_EQ(ch.tileRef(3).get(), ch.tileRef(0).get());
    setElement8(ch, 192, 0, 10); // shared now, so copied first
    EXPECT_EQ(element8(ch, 0, 0), 9);
    EXPECT_EQ(element8(ch, 192, 0), 10);
}

} // namespace

namespace {

// Every element size and both release modes, on an interior and on an edge tile: a tile
// written full of one value ends as the cached tile of that value, immediately with the
// full test (checkMode 1, and always on edge tiles), after the first query otherwise.
TEST(DataChannel, UniformTileTable)
{
    struct Case {
        int type;
        int checkMode;
        int tile; // 0 interior, 1 edge (the channel is 100 wide)
    };
    std::vector<Case> cases;
    for (int type : {-1, -2, -3, -4, 1, 2, 4, 8})
        for (int mode : {0, 1})
            for (int tile : {0, 1})
                cases.push_back({type, mode, tile});
    for (const Case& c : cases) {
        DataChannel ch({100, 64}, c.type);
        const unsigned es = ch.elemSize();
        unsigned char value[8];
        // The bytes differ within an element (0x31, 0x32 and so on), so a scan has to compare
        // whole elements and not single bytes.
        for (unsigned b = 0; b < es; ++b)
            value[b] = static_cast<unsigned char>(0x31 + b);
        {
            DataChannel::TileReadWrite w(&ch, c.tile, c.checkMode);
            auto* d = static_cast<unsigned char*>(w.data());
            for (int i = 0; i < DataTile::Elements; ++i)
                std::memcpy(d + size_t(i) * es, value, es);
        }
        const bool immediate = c.checkMode == 1 || c.tile == 1;
        const std::string what = "type " + std::to_string(c.type) + " mode " + std::to_string(c.checkMode)
            + " tile " + std::to_string(c.tile);
        // Has to come before isTileUniform, which would itself put the cached tile in place and
        // hide the difference between the modes.
        EXPECT_EQ(ch.tileRef(c.tile).get() == cachedTile(es, value), immediate) << what;
        EXPECT_TRUE(ch.isTileUniform(c.tile)) << what;
        EXPECT_EQ(ch.tileRef(c.tile).get(), cachedTile(es, value)) << what;
        unsigned char got[8] = {};
        ch.tileValue(c.tile, got);
        EXPECT_EQ(std::memcmp(got, value, es), 0) << what;

        // Writing into the cached tile copies it first: the cache keeps its value.
        {
            DataChannel::TileReadWrite w(&ch, c.tile, c.checkMode);
            // One byte goes from 0x31 to 0xce, which is enough to make the private copy mixed.
            static_cast<unsigned char*>(w.data())[0] ^= 0xff;
        }
        EXPECT_NE(ch.tileRef(c.tile).get(), cachedTile(es, value)) << what;
        EXPECT_EQ(cachedTile(es, value)->data[0], value[0]) << what;
        EXPECT_FALSE(ch.isTileUniform(c.tile)) << what;
    }
}

// Copies between every pair of sample types: same type shares every tile, other types
// convert private tiles element by element and uniform tiles into cached tiles.
TEST(DataChannel, ConvertingCopyTable)
{
    const int types[] = {-1, -2, -3, -4};
    const double samples[] = {0.0, 0.25, 0.5, 1.0};
    for (int from : types) {
        DataChannel src({130, 64}, from);
        const unsigned ses = src.elemSize();
        unsigned char flat[8], mixed[4][8];
        // Truncates for the integer types, so 0.5 becomes 127 in 8 bits. That does no harm, since
        // the expected results are converted from these same encoded bytes and not from the
        // doubles.
        auto encode = [&](double v, unsigned char* out) {
            switch (from) {
            case -1: { const uint8_t x = uint8_t(v * 255); std::memcpy(out, &x, 1); break; }
            case -2: { const uint16_t x = uint16_t(v * 65535); std::memcpy(out, &x, 2); break; }
            case -3: { const float x = float(v); std::memcpy(out, &x, 4); break; }
            default: std::memcpy(out, &v, 8);
            }
        };
        encode(0.5, flat);
        // Leaves three kinds of tile in the source: tile 0 uniform, tile 1 cycling through four
        // values, and tile 2, two columns wide, still zero.
        src.fillRect({0, 0, 64, 64}, flat);
        {
            DataChannel::TileReadWrite w(&src, 1, 0);
            auto* d = static_cast<unsigned char*>(w.data());
            for (int i = 0; i < DataTile::Elements; ++i) {
                encode(samples[i % 4], mixed[i % 4]);
                std::memcpy(d + size_t(i) * ses, mixed[i % 4], ses);
            }
        }
        for (int to : types) {
            DataChannel dst(src, to);
            const unsigned des = dst.elemSize();
            EXPECT_EQ(dst.size(), src.size());
            if (to == from) {
                for (int n = 0; n < src.tileCount(); ++n)
                    EXPECT_EQ(dst.tileRef(n).get(), src.tileRef(n).get());
                continue;
            }
            unsigned char expectFlat[8] = {};
            // The single-element conversion must agree with the channel copy bit for bit, or the
            // lookup would name a different cached tile.
            convertElements(expectFlat, flat, to, from, 1);
            EXPECT_EQ(dst.tileRef(0).get(), cachedTile(des, expectFlat)) << from << "->" << to;
            DataChannel::TileReadOnly r(&dst, 1);
            const auto* d = static_cast<const unsigned char*>(r.data());
            // Eight elements run through the cycle of four values twice.
            for (int i = 0; i < 8; ++i) {
                unsigned char expected[8] = {};
                convertElements(expected, mixed[i % 4], to, from, 1);
                EXPECT_EQ(std::memcmp(d + size_t(i) * des, expected, des), 0) << from << "->" << to << " at " << i;
            }
        }
    }
}

} // namespace
