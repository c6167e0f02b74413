/*
 * Draws no picture but uploads real tile textures and reads them back, so it needs the GL context
 * of DrawFixture. Show acquires an entry and calls Update with a window counted in tiles; Node(c,
 * r) then counts from that window's corner. Painting the source without calling Invalidate leaves
 * old texels in place, which reveals the tiles that were uploaded again. The budget tests steer
 * time through the fixture's clock instead of waiting.
 */
#include "DrawFixture.h"

#include "gpu/TextureGrid.h"

#include "datastorage/PixelPlane.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace Vemra::GPU;
using namespace Vemra::DataStorage;
using Rect = cTextureGrid::Rect;

namespace {

const PixelFormat kRgba(0x201cu, TypeUInt8);

std::unique_ptr<DataPyramid> flatPyramid(ISize size, uint32_t rgba)
{
    PixelPlane plane(kRgba, size);
    plane.fillRect(plane.rect(), &rgba, kRgba);
    return std::make_unique<DataPyramid>(plane);
}

// Fills a rectangle of the pyramid's level 0 with one colour (an Updated notification).
void paint(DataPyramid& pyramid, const Rect& r, uint32_t rgba)
{
    PixelPlane plane(pyramid);
    // k follows red, green, blue, alpha, so kBlue, 0xffff0000, splits into 0, 0, 255, 255.
    for (int k = 0; k < 4; ++k) {
        const uint8_t sample = uint8_t(rgba >> (8 * k));
        plane.writableChannel(kRgba.entries[k].id)->fillRect(r, &sample);
    }
    pyramid.assign(plane);
}

class TextureGrids : public GpuTest::DrawFixture {
protected:
    // A grid on a clock that moves `step` microseconds at every reading.
    std::unique_ptr<cTextureGrid> NewGrid()
    {
        // The clock captures the fixture, so a grid must not outlive its test. With step at 0 time
        // stands still.
        return std::make_unique<cTextureGrid>([this] { return now += step; });
    }

    // Returns what Update reports: the number of tiles in the window still waiting for an upload.
    int Show(cTextureGrid& grid, DataPyramid& source, const Rect& window, int level, bool uniformTest = false)
    {
        EXPECT_TRUE(grid.AcquireEntry(&source, 0x1c, {}));
        const double scale[2] = {1, 1};
        return grid.Update(window, level, scale, DAffineTransform(), 3, 0, uniformTest);
    }

    // The texel at (x, y) of a tile's texture, as B, G, R, A in one word.
    static uint32_t Texel(const cTileTexture& texture, int x, int y)
    {
        // glGetTexImage writes the whole level, so the buffer must hold the full texture even for
        // one texel.
        std::vector<uint32_t> texels(size_t(texture.Width() * texture.Height()));
        glBindTexture(GL_TEXTURE_2D, texture.GLName());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
        return texels[size_t(y * texture.Width() + x)];
    }

    int64_t now = 0;
    int64_t step = 0;
};

constexpr uint32_t kRed = 0xff0000ffu;   // R, G, B, A bytes in memory
constexpr uint32_t kBlue = 0xffff0000u;
// Reading back as B, G, R, A swaps red and blue, so kRedTexel is the same number as kBlue. Texels
// must be compared with these two constants.
constexpr uint32_t kRedTexel = 0xffff0000u; // as B, G, R, A read back
constexpr uint32_t kBlueTexel = 0xff0000ffu;

TEST_F(TextureGrids, AScrollByOneColumnUploadsOnlyTheNewColumn)
{
    auto source = flatPyramid({1000, 700}, kRed);
    auto grid = NewGrid();
    EXPECT_EQ(Show(*grid, *source, {0, 0, 4, 3}, 0), 0);
    std::vector<unsigned> names;
    for (int r = 0; r < 3; ++r)
        for (int c = 1; c < 4; ++c)
            names.push_back(grid->Node(c, r).texture->GLName());

    // A change the grid is not told about shows where uploads happen.
    paint(*source, source->level(0).rect(), kBlue);
    EXPECT_EQ(Show(*grid, *source, {1, 0, 5, 3}, 0), 0);
    size_t k = 0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(grid->Node(c, r).texture->GLName(), names[k++]);
            EXPECT_EQ(Texel(*grid->Node(c, r).texture, 5, 5), kRedTexel) << c << "," << r;
        }
        EXPECT_EQ(Texel(*grid->Node(3, r).texture, 5, 5), kBlueTexel) << r;
        EXPECT_NE(grid->Node(3, r).texture->GLName(), 0u);
    }
}

TEST_F(TextureGrids, ALevelChangeReusesTheTexturesInStorageOrder)
{
    auto source = flatPyramid({1000, 700}, kRed);
    auto grid = NewGrid();
    Show(*grid, *source, {0, 0, 4, 3}, 0);
    std::vector<const cTileTexture*> textures;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            textures.push_back(grid->Node(c, r).texture.get());
    paint(*source, source->level(0).rect(), kBlue);
    Show(*grid, *source, {0, 0, 2, 2}, 1);
    EXPECT_EQ(grid->Level(), 1);
    for (int i = 0; i < 4; ++i) {
        const cTileTexture& t = *grid->Node(i % 2, i / 2).texture;
        // Textures are handed on by position in the row-by-row list, not by place: Node(1, 1) gets
        // number 3, which was at column 3 of row 0.
        EXPECT_EQ(&t, textures[size_t(i)]);
        EXPECT_EQ(Texel(t, 5, 5), kBlueTexel); // re-uploaded: they were invalid
    }
    EXPECT_EQ(grid->Node(1, 1).size, (ISize{128, 128}));
}

TEST_F(TextureGrids, AnUpdateInvalidatesExactlyTheTilesItsScaledRegionMeets)
{
    auto source = flatPyramid({1000, 700}, kRed);
    paint(*source, {}, kRed); // a new pyramid's first notification reports all of it
    auto grid = NewGrid();
    Show(*grid, *source, {0, 0, 4, 3}, 1);
    // Connected after the first Show, so each later paint reaches the grid at once.
    QObject::connect(source.get(), &DataPyramid::Updated, [&](int t) { grid->Invalidate(t); });
    paint(*source, {300, 300, 310, 310}, kBlue); // level 1: (150, 150)-(155, 155), tile (1, 1)
    EXPECT_EQ(grid->InvalidCount(), 1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(grid->Node(c, r).flags & cTextureGrid::sNodeInfo::Valid, (c == 1 && r == 1) ? 0 : 1)
                << c << "," << r;
    // The strip crosses the tile border at 128 and adds two tiles to the one already invalid.
    paint(*source, {250, 0, 260, 1}, kBlue); // level 1: column 125..130 -> tiles 0 and 1 of row 0
    EXPECT_EQ(grid->InvalidCount(), 3);
    EXPECT_EQ(Show(*grid, *source, {0, 0, 4, 3}, 1), 0);
    // 150 - 128 + 2 = 24 is two pixels inside the blue patch, which spans 22 to 27 in this tile.
    EXPECT_EQ(Texel(*grid->Node(1, 1).texture, 150 - 128 + 2, 150 - 128 + 2), kBlueTexel);
}

TEST_F(TextureGrids, ANarrowOverlayTileIsPaddedWithItsFirstTexelBeforeTheUniformTest)
{
    auto source = flatPyramid({168, 128}, kRed); // tile 1 holds 40 x 128 pixels
    for (bool uniformTest : {false, true}) {
        auto grid = NewGrid();
        Show(*grid, *source, {0, 0, 2, 1}, 0, uniformTest);
        EXPECT_EQ(grid->Node(1, 0).size, (ISize{40, 128}));
        EXPECT_EQ(grid->Node(1, 0).texture->State(), uniformTest ? 1 : 0);
        EXPECT_EQ(grid->Node(0, 0).texture->State(), uniformTest ? 1 : 0);
        if (uniformTest) {
            // Column 100 lies beyond the 40 image pixels, so its colour comes from the padding.
            // State 1 on this tile depends on the padding matching the image.
            EXPECT_EQ(Texel(*grid->Node(1, 0).texture, 100, 5), kRedTexel);
        }
    }
}

TEST_F(TextureGrids, ASlowFirstUploadSetsTheBudgetAndScrollsUploadNearTheNewSideFirst)
{
    auto source = flatPyramid({4000, 700}, kRed); // 32 x 6 tiles
    auto grid = NewGrid();
    // Each reading advances six frames. The first upload is not held back by a budget: all 10 x 6
    // tiles go up, and 60 / 6 sets it to 10.
    step = 60 * cTextureGrid::FrameMicroseconds / 10; // 60 tiles in six frames
    EXPECT_EQ(Show(*grid, *source, {0, 0, 10, 6}, 0), 0);
    EXPECT_EQ(grid->Budget(), 10);

    step = cTextureGrid::FrameMicroseconds; // ten tiles a frame: the budget holds
    // Two new columns of six make 12 tiles; ten fit the budget and two wait.
    EXPECT_EQ(Show(*grid, *source, {2, 0, 12, 6}, 0), 2);
    EXPECT_EQ(grid->Budget(), 10);
    for (int r = 0; r < 6; ++r)
        for (int c = 8; c < 10; ++c) {
            // Window columns 8 and 9 are source columns 10 and 11. Row 0 is three rows from row 3,
            // while row 5 is just two away, so row 0 comes last.
            const bool left = r == 0; // the two farthest from (column 11, row 3)
            EXPECT_EQ(grid->Node(c, r).flags & cTextureGrid::sNodeInfo::Valid, left ? 0 : 1) << c << "," << r;
        }
    EXPECT_EQ(Show(*grid, *source, {2, 0, 12, 6}, 0), 0);

    // Faster uploads raise the budget; it never leaves 5..500.
    step = 1;
    // This window shares no column with the one before, so 60 tiles are new. At one microsecond a
    // reading the measured rate is far above the limit and is cut to 500.
    Show(*grid, *source, {14, 0, 24, 6}, 0);
    EXPECT_EQ(grid->Budget(), 500);
}

TEST_F(TextureGrids, ReleasingGpuObjectsLeavesEveryTileInvalid)
{
    auto source = flatPyramid({300, 300}, kRed);
    auto grid = NewGrid();
    Show(*grid, *source, {0, 0, 3, 3}, 0);
    EXPECT_TRUE(grid->HasGPUObjects());
    RectList dirty;
    grid->CollectDirty(dirty, {0, 0, 1000, 1000});
    // Three tiles of 128 would reach 384, but the last row and column hold 300 - 256 = 44 pixels,
    // so the area ends with the image.
    EXPECT_EQ(dirty.bounds(), (Rect{0, 0, 300, 300}));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            grid->MarkDrawn(grid->Node(c, r));
    RectList none;
    grid->CollectDirty(none, {0, 0, 1000, 1000});
    EXPECT_TRUE(none.isEmpty());
    grid->ReleaseGPUObjects();
    EXPECT_FALSE(grid->HasGPUObjects());
    // The textures are gone, so the nine tiles must be uploaded again before they can be drawn.
    EXPECT_EQ(grid->InvalidCount(), 9);
}

} // namespace
