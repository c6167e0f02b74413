// The draw modes, the depth mask, lines and areas, drawn into the GPU widget's frame and
// read back: a 128 x 128 tile at the top-left corner over a known background.

#include "DrawFixture.h"
#include "gpu/OGLContext.h"
#include "gpu/OGLExtensions.h"
#include "gpu/PatternTextures.h"

#include "datastorage/RectList.h"

#include <QOpenGLContext>

#include <functional>

namespace {

using namespace Vemra::GPU;
using GpuTest::Describe;
using GpuTest::Near;

const QColor grey128(128, 128, 128);

// Adds a checkerboard and one image tile to the base fixture. A test fills the tile, clears the
// frame to a known colour, runs a Begin, Tile, End trio and compares single pixels; ModeState is
// checked after the End call because that call brings the state back.
class DrawModes : public GpuTest::DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        // A fatal assertion in the base only leaves the base's SetUp(), so control comes back here
        // even after a failure; the check keeps textures from being made without a working set-up.
        if (!HasFailure())
            makeCheckerTexture(checker, 8, Qt::blue, Qt::green);
    }
    // The textures go while their context is current.
    void TearDown() override
    {
        tile.Release();
        checker.Release();
        DrawFixture::TearDown();
    }
    // A bgra8 tile of texels given per (x, y).
    void MakeTile(uint32_t (*texelOf)(int, int), int format = TextureBGRA8)
    {
        // The tile is set up anew at each call, so a test may refill it in another format. texelOf
        // is a plain function pointer, to which only lambdas without captures convert; a test
        // whose texels depend on its case has to call Setup() and Fill() itself.
        tile.Setup(128, 128, format, 1, false, 0, 0);
        ASSERT_TRUE(Fill(tile, 0, texelOf));
    }
    // What the checkerboard shows at a pixel whose pattern coordinates equal its own.
    static QColor CheckerAt(int x, int y) { return ((x ^ y) & 8) == 0 ? QColor(Qt::green) : QColor(Qt::blue); }

    void ExpectPixel(int x, int y, QColor expected, int tolerance = 2)
    {
        const QColor actual = Pixel(x, y);
        EXPECT_TRUE(Near(actual, expected, tolerance))
            << "at " << x << "," << y << ": " << Describe(actual) << " expected " << Describe(expected);
    }

    cTileTexture checker;
    cTileTexture tile;
};

// The GL state a failed set-up must leave as the reset left it.
struct ModeState {
    GLboolean blend, alphaTest, texture0, texture1;
    GLint activeUnit, env0, env1, blendSource, blendDestination;

    // Needs a current context and a loaded activeTextureARB. The GL_TEXTURE_2D flag and the
    // environment mode belong to the selected texture unit, so each unit is selected before it is
    // asked, and the unit found at the start is selected again at the end.
    static ModeState Read()
    {
        ModeState s{};
        s.blend = glIsEnabled(GL_BLEND);
        s.alphaTest = glIsEnabled(GL_ALPHA_TEST);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeUnit);
        glGetIntegerv(GL_BLEND_SRC, &s.blendSource);
        glGetIntegerv(GL_BLEND_DST, &s.blendDestination);
        const auto select = reinterpret_cast<void (*)(GLenum)>(OGL::entryPoints().activeTextureARB);
        select(GL_TEXTURE1);
        s.texture1 = glIsEnabled(GL_TEXTURE_2D);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.env1);
        select(GL_TEXTURE0);
        s.texture0 = glIsEnabled(GL_TEXTURE_2D);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.env0);
        select(GLenum(s.activeUnit));
        return s;
    }
    bool IsReset() const
    {
        // The resting state between modes. Blend factors other than ONE, ZERO fail the check even
        // while blending itself is off.
        return !blend && !alphaTest && !texture0 && !texture1 && activeUnit == GL_TEXTURE0 && env0 == GL_REPLACE
            && env1 == GL_REPLACE && blendSource == GL_ONE && blendDestination == GL_ZERO;
    }
};

uint32_t LeftOpaqueRedRightClear(int x, int)
{
    // Texels read as 0xAARRGGBB. The right half has alpha 0 but full blue beneath it, so a mode
    // that forgot the alpha would paint blue there.
    return x < 64 ? 0xFFFF0000u : 0x000000FFu;
}

TEST_F(DrawModes, Mode0ShowsTheImageOverTheCheckerboard)
{
    MakeTile(LeftOpaqueRedRightClear);
    Clear(Qt::black);
    ASSERT_TRUE(BeginMode0(widget, checker));
    EXPECT_EQ(widget.currentPattern, &checker);
    TileMode0(widget, tileQuad, {0, 0}, tileContent, tile);
    EndMode0(widget);
    EXPECT_EQ(widget.currentPattern, nullptr);
    EXPECT_TRUE(ModeState::Read().IsReset());
    ExpectPixel(10, 10, Qt::red);
    // All four points lie in the clear half. At (76, 4), 76 ^ 4 = 72 has bit 8 set, so blue is
    // expected; at (68, 4), 68 ^ 4 = 64 has not, so green.
    for (const QPoint p : {QPoint(68, 4), QPoint(76, 4), QPoint(100, 100), QPoint(125, 3)})
        ExpectPixel(p.x(), p.y(), CheckerAt(p.x(), p.y()));
}

TEST_F(DrawModes, PatternStaysFixedToItsOriginWhereverTheTileLies)
{
    MakeTile([](int, int) { return 0u; });
    Clear(Qt::black);
    ASSERT_TRUE(BeginMode0(widget, checker));
    // The quad covers x 64 to 191 and y 32 to 159, which holds all three points. Their expected
    // colours are worked out from the position in the frame.
    const TileQuad moved = {QPointF(64, 32), QPointF(192, 32), QPointF(192, 160), QPointF(64, 160)};
    TileMode0(widget, moved, {0, 0}, tileContent, tile);
    EndMode0(widget);
    for (const QPoint p : {QPoint(68, 36), QPoint(76, 36), QPoint(150, 150)})
        ExpectPixel(p.x(), p.y(), CheckerAt(p.x(), p.y()));
}

TEST_F(DrawModes, OpacityJustBelowOneUsesTheConstantInMode1AndNotInMode2)
{
    MakeTile(LeftOpaqueRedRightClear);
    const auto select = reinterpret_cast<void (*)(GLenum)>(OGL::entryPoints().activeTextureARB);
    // Only 0.000005 below one: mode 1 still has to multiply by it, while mode 2 has to treat it as
    // full opacity and take the texture's alpha unchanged.
    const float opacity = 0.999995f;

    ASSERT_TRUE(BeginMode1(widget, checker, opacity));
    // Mode 1 applies the opacity on unit 1, and glGetTexEnv answers for the selected unit. Unit 1
    // stays selected here, so the later IsReset() also requires EndMode1() to return to unit 0.
    select(GL_TEXTURE1);
    GLint alphaFunction = 0;
    GLfloat constant[4] = {};
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, &alphaFunction);
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
    EXPECT_EQ(alphaFunction, GL_MODULATE);
    EXPECT_FLOAT_EQ(constant[3], opacity);
    EndMode1(widget);
    EXPECT_TRUE(ModeState::Read().IsReset());

    ASSERT_TRUE(BeginMode2(widget, TextureBGRA8, opacity));
    GLint source = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, &alphaFunction);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, &source);
    EXPECT_EQ(alphaFunction, GL_REPLACE);
    EXPECT_EQ(source, GL_TEXTURE);
    EndMode2(widget);
    EXPECT_TRUE(ModeState::Read().IsReset());
}

TEST_F(DrawModes, Mode1ShowsThePatternWhereTheImageIsOpaque)
{
    MakeTile(LeftOpaqueRedRightClear);
    Clear(Qt::red);
    ASSERT_TRUE(BeginMode1(widget, checker, 0.5f));
    TileMode1(widget, tileQuad, {0, 0}, tileContent, tile);
    EndMode1(widget);
    EXPECT_TRUE(ModeState::Read().IsReset());
    ExpectPixel(4, 4, QColor(127, 128, 0)); // green at half over red
    ExpectPixel(100, 4, Qt::red);
}

TEST_F(DrawModes, NoOpacityDrawsNothingAndChangesNothing)
{
    for (const float opacity : {0.0f, -1.0f, 0.000009f}) {
        // A false return means nothing was set up, so no End call follows it. Even 0.000009 counts
        // as no opacity, as do zero and negative values.
        EXPECT_FALSE(BeginMode1(widget, checker, opacity));
        EXPECT_EQ(widget.currentPattern, nullptr);
        EXPECT_TRUE(ModeState::Read().IsReset()) << opacity;
        EXPECT_FALSE(BeginMode2(widget, TextureBGRA8, opacity));
        EXPECT_TRUE(ModeState::Read().IsReset()) << opacity;
    }
}

TEST_F(DrawModes, Mode2OnBgrx8IgnoresTheFourthByte)
{
    // Blue; the fourth byte carries nothing (0 on the left, 255 on the right).
    MakeTile([](int x, int) { return x < 64 ? 0x000000FFu : 0xFF0000FFu; }, TextureBGRX8);
    struct Case {
        float opacity;
        QColor expected;
    };
    // Half opacity mixes 128 of blue with 127 of the green beneath. An opacity of 2.0 has to look
    // just like 1.0.
    for (const Case& c : {Case{0.5f, QColor(0, 127, 128)}, Case{1.0f, QColor(Qt::blue)}, Case{2.0f, QColor(Qt::blue)}}) {
        Clear(Qt::green);
        DrawInMode2(tile, TextureBGRX8, c.opacity);
        ExpectPixel(10, 10, c.expected);
        ExpectPixel(100, 10, c.expected);
        ExpectPixel(200, 10, Qt::green);
    }
    EXPECT_TRUE(ModeState::Read().IsReset());

    // A driver that takes bgrx8 gets the fourth byte as it is: the opacity alone counts.
    caps->formatSupported[TextureBGRX8] = true;
    MakeTile([](int x, int) { return x < 64 ? 0x000000FFu : 0xFF0000FFu; }, TextureBGRX8);
    Clear(Qt::green);
    DrawInMode2(tile, TextureBGRX8, 0.5f);
    ExpectPixel(10, 10, QColor(0, 127, 128));
    ExpectPixel(100, 10, QColor(0, 127, 128));
}

TEST_F(DrawModes, Mode2ModulatesRealAlphaByTheOpacity)
{
    // Alpha 0x80 is 128 / 255, about 0.502; times the opacity 0.5 it is 0.251, which leaves 64 of
    // blue and 191 of green. The opaque half ends at plain 0.5.
    MakeTile([](int x, int) { return x < 64 ? 0xFF0000FFu : 0x800000FFu; });
    Clear(Qt::green);
    DrawInMode2(tile, TextureBGRA8, 0.5f);
    ExpectPixel(10, 10, QColor(0, 127, 128));
    ExpectPixel(100, 10, QColor(0, 191, 64));
}

TEST_F(DrawModes, Mode3ShowsAlphaAsOpaqueGrey)
{
    MakeTile([](int x, int) { return x < 64 ? 0x40FF0000u : 0x00FF0000u; });
    Clear(Qt::red);
    ASSERT_TRUE(BeginMode3(widget));
    TileMode3(widget, tileQuad, {}, tileContent, tile);
    EndMode3(widget);
    ExpectPixel(10, 10, QColor(0x40, 0x40, 0x40));
    // Alpha 0 must paint black over the red, not let it through: the mode replaces what lies
    // below.
    ExpectPixel(100, 10, Qt::black);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(DrawModes, Mode4ShowsThreeLevels)
{
    // Alpha 0, 254 and 255 in three bands. 254 is the value nearest to opaque that still has to
    // count as partial.
    MakeTile([](int x, int) { return x < 40 ? 0x00FF0000u : x < 80 ? 0xFEFF0000u : 0xFFFF0000u; });
    Clear(Qt::red);
    ASSERT_TRUE(BeginMode4(widget));
    TileMode4(widget, tileQuad, {}, tileContent, tile);
    EndMode4(widget);
    ExpectPixel(10, 10, Qt::black);
    ExpectPixel(60, 10, grey128);
    ExpectPixel(100, 10, Qt::white);
    ExpectPixel(200, 10, Qt::red);
    GLint alphaFunction = 0;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &alphaFunction);
    // GL itself starts with GL_ALWAYS; GL_GREATER is the resting value expected after the mode,
    // with the test switched off.
    EXPECT_EQ(alphaFunction, GL_GREATER);
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
}

TEST_F(DrawModes, MaskColourModesCoverTheirSide)
{
    const QColor mask(255, 0, 0, 40);
    struct Case {
        const char* name;
        bool opaqueSide;
        uint32_t tileTexel;
        // The alpha BeginMode5() has to leave in widget.maskColor: 40 is raised to 128 for the
        // opaque side and kept for the other.
        int maskAlpha;
        QColor expected;
    };
    const Case cases[] = {
        {"mode 6 raises the alpha to 128 over opaque texels", true, 0xFF000000u, 128, QColor(128, 127, 0)},
        {"mode 6 leaves transparent texels", true, 0x00000000u, 128, QColor(Qt::green)},
        {"mode 5 keeps alpha 40 over transparent texels", false, 0x00000000u, 40, QColor(40, 215, 0)},
        {"mode 5 leaves opaque texels", false, 0xFF000000u, 40, QColor(Qt::green)},
    };
    for (const Case& c : cases) {
        tile.Setup(128, 128, TextureBGRA8, 1, false, 0, 0);
        ASSERT_TRUE(Fill(tile, 0, [&](int, int) { return c.tileTexel; }));
        Clear(Qt::green);
        ASSERT_TRUE(BeginMode5(widget, checker, mask, c.opaqueSide));
        EXPECT_EQ(widget.maskColor.alpha(), c.maskAlpha) << c.name;
        TileMode5(widget, tileQuad, {}, tileContent, tile);
        EndMode5(widget);
        EXPECT_TRUE(ModeState::Read().IsReset()) << c.name;
        const QColor actual = Pixel(60, 60);
        EXPECT_TRUE(Near(actual, c.expected)) << c.name << ": " << Describe(actual);
    }
}

TEST_F(DrawModes, Mode5WithATransparentMaskColourShowsThePattern)
{
    MakeTile(LeftOpaqueRedRightClear);
    Clear(Qt::red);
    // A mask colour with alpha 0 switches the mode to the checkerboard instead of painting
    // nothing. With the last argument false the pattern belongs to the transparent half, hence the
    // samples at x 68 and beyond.
    ASSERT_TRUE(BeginMode5(widget, checker, QColor(0, 0, 0, 0), false));
    TileMode5(widget, tileQuad, {0, 0}, tileContent, tile);
    EndMode5(widget);
    EXPECT_TRUE(ModeState::Read().IsReset());
    ExpectPixel(10, 10, Qt::red);
    for (const QPoint p : {QPoint(68, 4), QPoint(76, 4), QPoint(100, 100)})
        ExpectPixel(p.x(), p.y(), CheckerAt(p.x(), p.y()));
}

TEST_F(DrawModes, Mode9InvertsContrastWithOrWithoutSquaring)
{
    ASSERT_TRUE(caps->Capabilities() & OGL::NV_blend_square) << "llvmpipe blends squares";
    MakeTile([](int x, int) { return x < 100 ? 0xFFFFFFFFu : 0x00FFFFFFu; });
    const QColor dark(102, 102, 102);  // 0.4
    const QColor light(153, 153, 153); // 0.6
    struct Case {
        bool squares;
        QColor overDark, overLight;
    };
    // With squared blending 0.4 goes all the way to white and 0.6 to black; without it the result
    // is the plain complement, 255 - 102 = 153 and the other way round.
    for (const Case& c : {Case{true, Qt::white, Qt::black}, Case{false, light, dark}}) {
        // The bit is taken away and not given back within the loop, so the case that needs it has
        // to come first.
        if (!c.squares)
            caps->capabilities &= ~uint64_t(OGL::NV_blend_square);
        Clear(dark);
        glEnable(GL_SCISSOR_TEST);
        // GL counts scissor rows from the bottom while Pixel() counts from the top, so this half
        // is the one read at y 200.
        glScissor(0, 0, size, size / 2); // the lower half
        Clear(light);
        glDisable(GL_SCISSOR_TEST);
        ASSERT_TRUE(BeginMode9(widget));
        const TileQuad tall = {QPointF(0, 0), QPointF(128, 0), QPointF(128, 256), QPointF(0, 256)};
        TileMode9(widget, tall, {}, {128, 128}, tile);
        EndMode9(widget);
        EXPECT_TRUE(ModeState::Read().IsReset());
        ExpectPixel(10, 10, c.overDark, 3);
        ExpectPixel(10, 200, c.overLight, 3);
        ExpectPixel(110, 10, dark); // alpha 0 is left alone
    }
}

TEST_F(DrawModes, TilesOfNegativeStateAreSkippedInModes1To9ButNot3)
{
    // Transparent in differing colours: state -2.
    tile.Setup(128, 128, TextureBGRA8, 1, false, 0, 0);
    ASSERT_TRUE(Fill(tile, 1, [](int x, int) { return uint32_t(x); }));
    ASSERT_EQ(tile.State(), -2);
    Clear(Qt::red);
    ASSERT_TRUE(BeginMode9(widget));
    TileMode9(widget, tileQuad, {}, tileContent, tile);
    EndMode9(widget);
    ASSERT_TRUE(BeginMode1(widget, checker, 1.0f));
    TileMode1(widget, tileQuad, {}, tileContent, tile);
    EndMode1(widget);
    // Checked before mode 3 draws, which covers the same pixel.
    ExpectPixel(10, 10, Qt::red);
    ASSERT_TRUE(BeginMode3(widget));
    TileMode3(widget, tileQuad, {}, tileContent, tile);
    EndMode3(widget);
    ExpectPixel(10, 10, Qt::black); // mode 3 shows every tile
}

// ---- lines and areas

class Lines : public GpuTest::DrawFixture {
protected:
    // The run lengths of white along the row, without the first and last run.
    std::vector<int> InnerRuns(int y)
    {
        const std::vector<uint32_t> row = Row(y);
        std::vector<int> runs;
        int length = 1;
        for (size_t x = 1; x < row.size(); ++x) {
            // Every change of colour closes a run, so runs of both colours alternate in the list.
            // The run that reaches the right edge is never closed and drops out by itself.
            if (row[x] == row[x - 1]) {
                ++length;
                continue;
            }
            runs.push_back(length);
            length = 1;
        }
        // With fewer than two closed runs nothing is left once the first is dropped, and begin() +
        // 1 would be invalid on an empty list.
        if (runs.size() < 2)
            return {};
        return {runs.begin() + 1, runs.end()};
    }
    int Count(int y, uint32_t colour)
    {
        const std::vector<uint32_t> row = Row(y);
        return int(std::count(row.begin(), row.end(), colour));
    }

    // The line's pixels show `colour`, the pixels beside it not.
    void ExpectLine(QColor colour)
    {
        for (const int x : {12, 100, 207})
            EXPECT_TRUE(Near(Pixel(x, 50), colour, 3)) << x << ": " << Describe(Pixel(x, 50));
        EXPECT_FALSE(Near(Pixel(100, 52), colour, 3)) << Describe(Pixel(100, 52));
    }

    // Covers 200 pixels, x 10 to 209, the number the solid cases count.
    const QPointF line[2] = {QPointF(10, 50), QPointF(210, 50)};
};

TEST_F(Lines, StippleWordsGiveSolidDashedOrNoLines)
{
    struct Case {
        int stipple;
        int dash; // 0: solid
    };
    // The low 16 bits are the stipple pattern and the bits above them its repeat factor: 0x3F0F0
    // is 0xF0F0 stretched by 3, which turns dashes of 4 into dashes of 12. 0xFFFF without a factor
    // still gives a solid line.
    for (const Case c : {Case{0x1FFFF, 0}, Case{0xFFFF, 0}, Case{0xF0F0, 4}, Case{0x3F0F0, 12}}) {
        Clear(Qt::black);
        DrawColorLines(widget, line, false, Qt::white, c.stipple, 1.0f);
        const int white = Count(50, 0xFFFFFFFFu);
        if (c.dash == 0) {
            EXPECT_EQ(white, 200) << std::hex << c.stipple;
            continue;
        }
        // Half of 200 pixels, give or take one dash where the line ends within a period. With
        // dashes of 12 a period is 24: eight periods light 96 pixels, and the remaining 8 fall
        // into the dark part.
        EXPECT_NEAR(white, 100, c.dash) << std::hex << c.stipple;
        const std::vector<int> runs = InnerRuns(50);
        // Also guards the loop bound: runs.size() - 1 is unsigned and would wrap round on an empty
        // list.
        ASSERT_GE(runs.size(), 4u) << std::hex << c.stipple;
        for (size_t i = 0; i + 1 < runs.size() - 1; ++i) // the last inner run is black up to the edge
            EXPECT_EQ(runs[i], c.dash) << std::hex << c.stipple << " run " << i;
        EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
    }
    Clear(Qt::black);
    DrawColorLines(widget, line, false, Qt::white, 0x1FFFF, 3.0f);
    EXPECT_EQ(Count(49, 0xFFFFFFFFu) + Count(50, 0xFFFFFFFFu) + Count(51, 0xFFFFFFFFu), 600) << "three pixels wide";
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0f);
}

TEST_F(Lines, PatternZeroOrNoAlphaDrawsNothingAndLeavesTheBlendState)
{
    for (const QColor& colour : {QColor(255, 255, 255, 100), QColor(255, 255, 255, 0)}) {
        Clear(Qt::black);
        // 0x10000 is a factor of 1 with sixteen zero bits, a pattern that lights no pixel.
        DrawColorLines(widget, line, true, colour, 0x10000, 1.0f);
        EXPECT_EQ(Count(50, 0xFF000000u), size);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        GLint source = 0;
        glGetIntegerv(GL_BLEND_SRC, &source);
        EXPECT_EQ(source, GL_ONE);
    }
}

TEST_F(Lines, PatternLinesMarchAQuarterOfThePatternIn2500Ms)
{
    cTileTexture stripes;
    makeStripeTexture(stripes, 64, Qt::white, Qt::black);
    const QPointF across[2] = {QPointF(0, 100), QPointF(256, 100)};
    std::vector<std::vector<uint32_t>> rows;
    // The march takes 10 s for a full round, so 2500 is a quarter of it and 12500 is the same
    // quarter one round later.
    for (const uint64_t clock : {uint64_t(0), uint64_t(2500), uint64_t(12500)}) {
        Clear(Qt::red);
        widget.animationClock = clock;
        DrawPatternLines(widget, across, false, stripes, Qt::white);
        rows.push_back(Row(100));
    }
    GLint matrixMode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    EXPECT_EQ(matrixMode, GL_MODELVIEW);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    int differing = 0;
    int unshifted = 0; // rounding may move a band edge by a pixel
    for (int x = 70; x < 250; ++x) {
        unshifted += rows[1][size_t(x)] != rows[0][size_t(x - 64)];
        differing += rows[1][size_t(x)] != rows[0][size_t(x)];
    }
    EXPECT_LE(unshifted, 4);
    EXPECT_GT(differing, 100) << "bands of 64 move by 64";
    EXPECT_EQ(rows[2], rows[1]) << "the march repeats every 10 s";
}

TEST_F(Lines, PatternLinesTintedByAColour)
{
    cTileTexture stripes;
    makeStripeTexture(stripes, 64, Qt::white, Qt::black);
    const QPointF across[2] = {QPointF(0, 100), QPointF(256, 100)};
    Clear(Qt::red);
    // The colour multiplies the stripes: white times green is green, black stays black. About half
    // of the 256 pixels fall to each.
    DrawPatternLines(widget, across, false, stripes, QColor(0, 255, 0));
    const std::vector<uint32_t> row = Row(100);
    EXPECT_GT(std::count(row.begin(), row.end(), 0xFF00FF00u), 100) << "white stripes turn green";
    EXPECT_GT(std::count(row.begin(), row.end(), 0xFF000000u), 100);
}

TEST_F(Lines, InvertLinesInvertWhatLiesBelow)
{
    struct Case {
        bool squares;
        QColor over102;
    };
    for (const Case& c : {Case{true, Qt::white}, Case{false, QColor(153, 153, 153)}}) {
        if (!c.squares)
            caps->capabilities &= ~uint64_t(OGL::NV_blend_square);
        Clear(QColor(102, 102, 102));
        DrawInvertLines(widget, line, false, 0x1FFFF, 1.0f);
        ExpectLine(c.over102);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
}

TEST_F(Lines, ADepthMaskLetsDrawingThroughInsideItsRectanglesOnly)
{
    // Without a depth buffer GL lets every fragment pass, and the mask would hold nothing back.
    ASSERT_GT(OGL::CurrentContext()->pixelFormat.depthBits, 0);
    Clear(Qt::green);
    // The order matters: up to EndDepthMask() the rectangles go into the depth buffer at -1, after
    // it areas are drawn at 0 and tested, and DisableDepthMask() ends the testing. By the
    // projection checked in the next test, -1 is depth 1.0 and 0 is depth 0.5, so the later area
    // lies nearer than the rectangles.
    BeginDepthMask(widget, true, 0.0f);
    EXPECT_EQ(widget.depthValue, -1.0f);
    RectList mask;
    // Left, top, right, bottom, with right and bottom outside: (49, 49) belongs to the rectangle
    // and (50, 50) does not.
    mask.add({10, 10, 50, 50});
    mask.add({100, 100, 140, 120});
    DrawMaskRects(widget, mask);
    EXPECT_EQ(Pixel(20, 20), QColor(Qt::green)) << "the mask itself shows nothing";
    EndDepthMask(widget);
    EXPECT_EQ(widget.depthValue, 0.0f);
    const TileQuad everything = {QPointF(0, 0), QPointF(size, 0), QPointF(size, size), QPointF(0, size)};
    DrawColorArea(widget, everything, Qt::red);
    DisableDepthMask(widget);
    for (const QPoint inside : {QPoint(10, 10), QPoint(49, 49), QPoint(100, 100), QPoint(139, 119)})
        EXPECT_EQ(Pixel(inside.x(), inside.y()), QColor(Qt::red)) << inside.x() << "," << inside.y();
    for (const QPoint outside : {QPoint(9, 9), QPoint(50, 50), QPoint(99, 110), QPoint(140, 110), QPoint(200, 200)})
        EXPECT_EQ(Pixel(outside.x(), outside.y()), QColor(Qt::green)) << outside.x() << "," << outside.y();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(Lines, AreasLieAtTheWidgetsDepthValue)
{
    // GL writes depth only while the depth test is enabled, so it is on with GL_ALWAYS: each area
    // then overwrites the depth of the one before.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    const TileQuad area = {QPointF(0, 0), QPointF(64, 0), QPointF(64, 64), QPointF(0, 64)};
    for (const float z : {0.0f, -1.0f}) {
        widget.depthValue = z;
        DrawColorArea(widget, area, Qt::red);
        GLfloat depth = 0;
        // glReadPixels counts rows from the bottom: size - 31 is row 30 from the top, inside the
        // 64 x 64 area.
        glReadPixels(30, size - 31, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        EXPECT_NEAR(depth, (1.0f - z) / 2.0f, 1e-4) << "z " << z << " through the projection of -1..1";
    }
    widget.depthValue = 0.0f;
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
}

TEST_F(Lines, TranslucentAreasBlendAndRestore)
{
    Clear(Qt::green);
    const TileQuad area = {QPointF(0, 0), QPointF(64, 0), QPointF(64, 64), QPointF(0, 64)};
    DrawColorArea(widget, area, QColor(255, 0, 0, 128));
    const QColor blended = Pixel(30, 30);
    EXPECT_TRUE(Near(blended, QColor(128, 127, 0))) << Describe(blended);
    EXPECT_EQ(Pixel(70, 30), QColor(Qt::green));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

} // namespace
