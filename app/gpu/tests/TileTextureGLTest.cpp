// Tile textures uploaded through a real context: what GL holds afterwards, and what draws.

#include "DrawFixture.h"
#include "testsupport/LogCapture.h"
#include "gpu/MonotoneCache.h"
#include "gpu/OGLContext.h"
#include "gpu/OGLExtensions.h"

namespace {

using namespace Vemra::GPU;
using GpuTest::Describe;
using Vemra::Testing::LogCapture;
using GpuTest::Near;

// Adds helpers that ask GL itself, through the texture's name, what was stored. The tests compare
// this with what cTileTexture reports, so both need the context current.
class TileTextures : public GpuTest::DrawFixture {
protected:
    // Level `level` of the texture as 0xAARRGGBB words.
    static std::vector<uint32_t> Texels(const cTileTexture& texture, int level = 0)
    {
        // Each level halves the sides, but not below 1: level 2 of a 4 x 4 texture is a single
        // texel.
        const int w = std::max(1, texture.Width() >> level);
        const int h = std::max(1, texture.Height() >> level);
        std::vector<uint32_t> texels(size_t(w * h));
        glBindTexture(GL_TEXTURE_2D, texture.GLName());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // This pair of format and type puts alpha in the top byte of the word on any byte order,
        // and with four bytes per texel the rows have no padding.
        glGetTexImage(GL_TEXTURE_2D, level, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return texels;
    }
    // The format GL chose for level 0, which differs from the texture's Format() after a fallback.
    static GLint InternalFormat(const cTileTexture& texture)
    {
        GLint format = 0;
        glBindTexture(GL_TEXTURE_2D, texture.GLName());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glBindTexture(GL_TEXTURE_2D, 0);
        return format;
    }
    void DrawOpaque(cTileTexture& tile) { DrawInMode2(tile, tile.Format(), 1.0f); }
    // The cache belongs to the context that is current at the call, so the reference is fetched
    // anew each time.
    MonotoneCache& Cache() { return OGL::CurrentContext()->cache; }
};

TEST_F(TileTextures, AnUnchangedSetupKeepsTheTextureAndItsContent)
{
    cTileTexture texture;
    texture.Setup(64, 64, TextureBGRA8, 1, false, 1, 1);
    ASSERT_TRUE(Fill(texture, 0, [](int x, int) { return 0xFF000000u | uint32_t(x); }));
    const unsigned name = texture.GLName();
    // Without this check, two names of 0 would also compare as equal below.
    ASSERT_NE(name, 0u);
    texture.Setup(64, 64, TextureBGRA8, 1, false, 0, 0);
    EXPECT_EQ(texture.GLName(), name);
    EXPECT_EQ(texture.MinKind(), 1);
    // The fill put x into the blue byte, so texel 5 still holding 5 proves that the content
    // survived.
    EXPECT_EQ(Texels(texture)[5], 0xFF000005u);
    texture.Setup(64, 32, TextureBGRA8, 1, false, 0, 0);
    EXPECT_FALSE(texture.HasTexture()) << "a new description drops the texture";
}

TEST_F(TileTextures, RectangleLocksUpdateInPlaceAndRefuseRectanglesOutside)
{
    cTileTexture texture;
    texture.Setup(64, 64, TextureBGRA8, 1, false, 0, 0);
    ASSERT_TRUE(Fill(texture, 0, [](int, int) { return 0xFF0000FFu; }));
    const unsigned name = texture.GLName();

    LogCapture log;
    sTextureLock lock;
    const Vemra::Detail::RectT<int> outside{0, 0, 65, 8};
    EXPECT_FALSE(texture.LockRect(lock, outside, 0));
    // The right edge, 4, lies left of the left edge, 8. The rectangle before it ends at 65, one
    // beyond the width of 64.
    const Vemra::Detail::RectT<int> crossed{8, 8, 4, 12};
    EXPECT_FALSE(texture.LockRect(lock, crossed, 0));
    ASSERT_EQ(log.of(QtCriticalMsg).size(), 2u);
    EXPECT_EQ(log.of(QtCriticalMsg)[0].text, QStringLiteral("Invalid locked rectange\n"));

    // A uniform test on a part is not performed: uniform red stays this texture's own.
    const Vemra::Detail::RectT<int> part{8, 4, 12, 6};
    ASSERT_TRUE(texture.LockRect(lock, part, 1));
    EXPECT_EQ(lock.flag, 0);
    EXPECT_EQ(lock.rows, 2);
    // The pitch is that of the rectangle, four texels of four bytes, not the 256 bytes of a full
    // texture row.
    EXPECT_EQ(lock.pitch, 16);
    // The 4 x 2 texels lie without gaps, so one index runs over both rows. The bytes are B, G, R,
    // A, opaque red; memcpy takes the length because the string starts with zero bytes.
    for (int i = 0; i < 8; ++i)
        std::memcpy(lock.buffer + 4 * i, "\x00\x00\xFF\xFF", 4);
    texture.Unlock(lock);
    EXPECT_EQ(texture.GLName(), name);
    EXPECT_EQ(texture.State(), 0);
    // The rectangle covers columns 8 to 11 and rows 4 and 5, its right and bottom edges excluded.
    // Two corners inside must be red, and their neighbours in column 12 and row 6 unchanged.
    const std::vector<uint32_t> texels = Texels(texture);
    EXPECT_EQ(texels[4 * 64 + 8], 0xFFFF0000u);
    EXPECT_EQ(texels[5 * 64 + 11], 0xFFFF0000u);
    EXPECT_EQ(texels[4 * 64 + 12], 0xFF0000FFu);
    EXPECT_EQ(texels[6 * 64 + 8], 0xFF0000FFu);
}

// The 1 passed to Fill asks for the uniform test. A uniform tile takes its texture from the
// context's cache, so the second green tile gets the name the first one got.
TEST_F(TileTextures, UniformTilesShareOneTextureUntilOneGetsItsOwnData)
{
    const auto green = [](int, int) { return 0xFF00FF00u; };
    cTileTexture a, b;
    for (cTileTexture* tile : {&a, &b}) {
        tile->Setup(128, 128, TextureBGRA8, 1, false, 0, 0);
        ASSERT_TRUE(Fill(*tile, 1, green));
        EXPECT_EQ(tile->State(), 1);
    }
    EXPECT_NE(a.GLName(), 0u);
    EXPECT_EQ(a.GLName(), b.GLName());
    EXPECT_FALSE(Cache().IsEmpty());

    // Two colours fail the uniform test, so the tile must move to a texture of its own; writing
    // into the shared one would change b as well.
    ASSERT_TRUE(Fill(a, 1, [](int x, int) { return x < 64 ? 0xFFFF0000u : 0xFF0000FFu; }));
    EXPECT_EQ(a.State(), 0);
    EXPECT_NE(a.GLName(), b.GLName());

    // A part of a shared texture cannot be updated: the others would change with it.
    Vemra::Testing::LogCapture log;
    sTextureLock part;
    const Vemra::Detail::RectT<int> corner{0, 0, 8, 8};
    EXPECT_FALSE(b.LockRect(part, corner, 0));
    ASSERT_EQ(log.of(QtCriticalMsg).size(), 1u);
    EXPECT_EQ(log.of(QtCriticalMsg)[0].text, QStringLiteral("Updated texture don't created\n"));

    Clear(Qt::black);
    DrawOpaque(b);
    EXPECT_TRUE(Near(Pixel(10, 10), Qt::green)) << Describe(Pixel(10, 10));
    EXPECT_TRUE(Near(Pixel(100, 100), Qt::green)) << Describe(Pixel(100, 100));
    DrawOpaque(a);
    // The two points lie on either side of the colour change at x 64.
    EXPECT_TRUE(Near(Pixel(10, 10), Qt::red)) << Describe(Pixel(10, 10));
    EXPECT_TRUE(Near(Pixel(100, 100), Qt::blue)) << Describe(Pixel(100, 100));

    // Cleanup drops the cache; the tile keeps the shared texture alive until it lets go.
    const unsigned shared = b.GLName();
    widget.Cleanup(false);
    EXPECT_TRUE(Cache().IsEmpty());
    // The texture is owned jointly by the cache and its tiles, and GL deletes it when the last of
    // them lets go.
    EXPECT_TRUE(glIsTexture(shared));
    b.Release();
    EXPECT_FALSE(glIsTexture(shared));
}

TEST_F(TileTextures, TransparentTexelsOfDifferentColoursAreNotDrawn)
{
    cTileTexture tile;
    tile.Setup(128, 128, TextureBGRA8, 1, false, 0, 0);
    // The mask clears alpha while the colour varies with x and y, which gives state -2. The tile
    // still has a texture, and drawing it leaves the red background as it was.
    ASSERT_TRUE(Fill(tile, 1, [](int x, int y) { return uint32_t(x * 3 + y) & 0x00FFFFFFu; }));
    EXPECT_EQ(tile.State(), -2);
    EXPECT_TRUE(tile.HasTexture());
    Clear(Qt::red);
    DrawOpaque(tile);
    EXPECT_TRUE(Near(Pixel(60, 60), Qt::red)) << Describe(Pixel(60, 60));
}

TEST_F(TileTextures, UnsupportedFormatsGoUpInTheirFallbacks)
{
    struct Case {
        std::vector<int> unsupported;
        GLint internalFormat;
        uint32_t readBack; // luminance reads back in red alone
    };
    // With la8 allowed, the grey goes up as luminance and alpha. With both refused it is converted
    // to bgra8, where all three colour bytes hold 0x40.
    const Case cases[] = {
        {{TextureLuminance8}, GL_LUMINANCE8_ALPHA8, 0xFF400000u},
        {{TextureLuminance8, TextureLuminance8Alpha8}, GL_RGBA8, 0xFF404040u},
    };
    // A format refused in one case stays refused in the next, which works because the second list
    // contains the first.
    for (const Case& c : cases) {
        for (int format : c.unsupported)
            caps->formatSupported[size_t(format)] = false;
        cTileTexture tile;
        tile.Setup(128, 128, TextureLuminance8, 1, false, 0, 0);
        // The values are luminance8 texels, the format given to Setup; the conversion comes after
        // the writing, on the way to GL.
        ASSERT_TRUE(Fill(tile, 0, [](int x, int) { return x < 64 ? 0x40u : 0xC0u; }));
        EXPECT_EQ(InternalFormat(tile), c.internalFormat);
        EXPECT_EQ(Texels(tile)[0], c.readBack) << "opaque grey";
        Clear(Qt::red);
        DrawOpaque(tile);
        EXPECT_TRUE(Near(Pixel(10, 10), QColor(0x40, 0x40, 0x40))) << Describe(Pixel(10, 10));
        EXPECT_TRUE(Near(Pixel(100, 10), QColor(0xC0, 0xC0, 0xC0))) << Describe(Pixel(100, 10));
    }
}

TEST_F(TileTextures, DataNoFormatCarriesShowsAsTheTransparentPlaceholder)
{
    caps->formatSupported[TextureRGB565] = false;
    LogCapture log;
    cTileTexture tile;
    tile.Setup(128, 128, TextureRGB565, 1, false, 0, 0);
    // The fill succeeds although the data is lost. The loss shows in state -2 and in the one
    // critical line.
    ASSERT_TRUE(Fill(tile, 0, [](int, int) { return 0xF800u; }));
    EXPECT_EQ(tile.State(), -2);
    ASSERT_TRUE(tile.HasTexture());
    EXPECT_EQ(Texels(tile)[0], 0u);
    EXPECT_EQ(log.of(QtCriticalMsg).size(), 1u);
    Clear(Qt::green);
    DrawOpaque(tile);
    EXPECT_TRUE(Near(Pixel(60, 60), Qt::green)) << Describe(Pixel(60, 60));
}

TEST_F(TileTextures, WithoutAutomaticGenerationEachMipLevelIsReducedFromTheOneAbove)
{
    // Clearing this capability bit makes the code compute the levels on the CPU instead of leaving
    // them to GL.
    caps->capabilities &= ~uint64_t(OGL::SGIS_generate_mipmap);
    cTileTexture tile;
    tile.Setup(4, 4, TextureBGRA8, 1, true, 1, 1);
    ASSERT_EQ(tile.LevelCount(), 3);
    // The largest value, 3 * 16 + 3 * 64 = 240, fits into the blue byte, so nothing spills into
    // green.
    ASSERT_TRUE(Fill(tile, 0, [](int x, int y) { return 0xFF000000u | uint32_t(x * 16 + y * 64); }));
    const std::vector<uint32_t> level1 = Texels(tile, 1);
    ASSERT_EQ(level1.size(), 4u);
    EXPECT_EQ(level1[0], 0xFF000000u | 40u); // (0 + 16 + 64 + 80 + 2) >> 2
    // Index 2 starts the second row of the 2 x 2 level: (128 + 144 + 192 + 208 + 2) >> 2 = 168.
    EXPECT_EQ(level1[2], 0xFF000000u | 168u);
    EXPECT_EQ(level1[3], 0xFF000000u | 200u);
    EXPECT_EQ(Texels(tile, 2)[0], 0xFF000000u | 120u); // (40 + 72 + 168 + 200 + 2) >> 2
    GLint minFilter = 0;
    glBindTexture(GL_TEXTURE_2D, tile.GLName());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    // With mipmaps, kind 1 filters linearly within the nearest level; kind 0, set below, takes the
    // nearest texel there.
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
    // A new kind reaches GL at the next Bind.
    tile.SetMinKind(0);
    tile.Bind();
    // Bind leaves the texture bound, so the query needs no glBindTexture of its own.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_NEAREST_MIPMAP_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace
