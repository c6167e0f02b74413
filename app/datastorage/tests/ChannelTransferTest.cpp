/*
 * Copies rectangles between plain buffers and a tiled channel, and checks which tiles change as
 * well as the pixels. Tiles are compared by address: a new channel shares the cached zero tile,
 * and a tile written with one value throughout goes back to sharing a cached one. Strides are in
 * bytes and belong to the caller's buffer, whose gaps and clipped parts must stay untouched.
 */
#include "datastorage/ChannelTransfer.h"
#include "datastorage/ConstantTileCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using Vemra::DataStorage::DataChannel;
using Rect = Vemra::Detail::RectT<int>;

namespace {

TEST(ChannelTransfer, UniformBlockBecomesTheCachedTile)
{
    DataChannel ch({256, 256}, -2);
    const std::vector<uint16_t> block(64 * 64, 4242);
    setData(ch, {64, 128, 128, 192}, block.data(), 128);
    TileRef cached;
    const uint16_t v = 4242;
    ConstantTileCache::get(cached, 2, &v);
    // The channel is four tiles wide, and the rectangle covers exactly the tile in column 1 of row
    // 2, hence index 9.
    EXPECT_EQ(ch.tileRef(2 * 4 + 1).get(), cached.get());
}

TEST(ChannelTransfer, TouchesOnlyTheTilesOfTheRectangle)
{
    struct Case {
        Rect rect;
        std::vector<int> tiles;
    };
    const Case cases[] = {
        {{10, 10, 20, 20}, {0}},
        {{60, 0, 70, 1}, {0, 1}},
        {{63, 63, 65, 65}, {0, 1, 4, 5}},
    };
    for (const Case& c : cases) {
        DataChannel ch({256, 256}, -1);
        // Filled with 1 so that no written tile can match the zero tile and be missed.
        std::vector<uint8_t> buf(size_t(c.rect.width() * c.rect.height()), 1);
        setData(ch, c.rect, buf.data(), unsigned(c.rect.width()));
        TileRef zero;
        ConstantTileCache::get(zero, 1, nullptr);
        std::vector<int> touched;
        // Any tile that no longer has the address of the cached zero tile counts as touched. The
        // rectangle from 63 to 65 crosses both tile edges and so reaches four tiles with only four
        // pixels.
        for (int n = 0; n < ch.tileCount(); ++n)
            if (ch.tileRef(n).get() != zero.get())
                touched.push_back(n);
        EXPECT_EQ(touched, c.tiles);
    }
}

TEST(ChannelTransfer, RoundTripWithStridesLeavesGapsAlone)
{
    std::mt19937 rng(3);
    DataChannel ch({300, 200}, -3);
    const Rect r{17, 5, 290, 199};
    const int w = r.width(), h = r.height();
    // Twelve spare bytes follow each row of four-byte elements. The 0xee filling of the output
    // buffer shows whether reading spills into them.
    const unsigned stride = unsigned(w * 4 + 12);
    std::vector<uint8_t> in(size_t(stride) * size_t(h));
    for (auto& b : in)
        b = uint8_t(rng());
    setData(ch, r, in.data(), stride);
    std::vector<uint8_t> out(in.size(), 0xee);
    getData(ch, r, out.data(), stride);
    for (int y = 0; y < h; ++y) {
        const size_t row = size_t(y) * stride;
        EXPECT_EQ(std::memcmp(&out[row], &in[row], size_t(w) * 4), 0) << y;
        for (unsigned g = unsigned(w) * 4; g < stride; ++g)
            ASSERT_EQ(out[row + g], 0xee);
    }
    // The last argument must not change the result, gaps included.
    for (unsigned chunks : {1u, 16u}) {
        std::vector<uint8_t> again(in.size(), 0xee);
        getData(ch, r, again.data(), stride, chunks);
        EXPECT_EQ(std::memcmp(again.data(), out.data(), again.size()), 0);
    }
}

// Rectangles reaching outside the channel are clipped: no access outside the channel,
// and the buffer keeps its mapping to the unclipped rectangle.
TEST(ChannelTransfer, RectanglesAreClippedToTheChannel)
{
    DataChannel ch({100, 100}, -1);
    const Rect r{-20, -10, 120, 130};
    const int w = r.width(), h = r.height();
    std::vector<uint8_t> in(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            in[size_t(y * w + x)] = uint8_t((x + r.x0) * 7 + (y + r.y0));
    setData(ch, r, in.data(), unsigned(w));
    std::vector<uint8_t> out(in.size(), 0xee);
    getData(ch, r, out.data(), unsigned(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int cx = x + r.x0, cy = y + r.y0;
            // Buffer position (x, y) still stands for channel position (x - 20, y - 10) after
            // clipping, so pixels outside the channel keep 0xee.
            const bool inside = cx >= 0 && cx < 100 && cy >= 0 && cy < 100;
            ASSERT_EQ(out[size_t(y * w + x)], inside ? in[size_t(y * w + x)] : 0xee) << cx << "," << cy;
        }
    }
    getData(ch, {200, 200, 300, 300}, out.data(), 100); // wholly outside: nothing
    // An empty rectangle is accepted even with a stride of 0. These last two calls have no check
    // after them and only have to return.
    setData(ch, {0, 0, 0, 0}, in.data(), 0);
}

} // namespace
