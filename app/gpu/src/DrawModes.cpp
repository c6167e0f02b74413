/*
 * Sets up OpenGL's fixed-function pipeline for the ways an image tile can be shown. A mode is a
 * triple: Begin sets combiners and blending, Tile binds one texture and draws its quad, and End
 * closes the mode, so the calls must come in that order with no other mode between. The depth mask
 * functions restrict drawing by means of the depth buffer and count on the quads lying at z = 0.
 * currentPattern, maskColor and depthValue in the widget carry state from one call to the next.
 */
#include "gpu/DrawModes.h"

#include "FixedFunction.h"
#include "gpu/GPUCaps.h"
#include "gpu/GPUWidget.h"
#include "gpu/OGLContext.h"
#include "gpu/TextureFormats.h"
#include "gpu/TileTexture.h"

#include "datastorage/RectList.h"

#include <algorithm>
#include <cmath>

namespace Vemra::GPU {

using namespace FixedFunction;

namespace {

// An 8-bit alpha step is about 0.004, so of the 8-bit alpha values just 0 falls below this.
constexpr float minimumOpacity = 1e-5f;
// Texture coordinates sit this far (in texels) before the texel edges.
constexpr float texelShift = 0.033f;

bool MaskShowsPattern(const GPUWidget& widget)
{
    // The three mode 5 functions ask this separately, so maskColor must not change between Begin
    // and End.
    return widget.maskColor.alphaF() < minimumOpacity;
}

// Unit 0 shows the pattern as it is.
void PatternOnUnit0(GPUWidget& widget, cTileTexture& pattern)
{
    // Remembered because DrawPatternTileQuad needs the pattern's size for its coordinates.
    widget.currentPattern = &pattern;
    EnableUnit(0);
    pattern.Bind();
    SetCombiner(Replace(texRGB), Replace(texA));
}

// The two-unit modes: unit 1 and then unit 0 back to the reset state.
void ResetTwoUnits(GPUWidget& widget)
{
    widget.currentPattern = nullptr;
    // ResetUnit works on the selected unit. Unit 1 is still selected from Begin, so it is reset
    // first, and unit 0 is left selected.
    ResetUnit();
    SelectUnit(0);
    ResetUnit();
}

// The tile texture's coordinates of a quad: left, right, top, bottom.
struct TileCoordinates {
    float left, right, top, bottom;
};
TileCoordinates TileCoordinatesOf(ISize content, const cTileTexture& tile)
{
    // The content may fill just part of the texture: 200 texels in a texture 256 wide end at
    // 199.967 / 256, about 0.781.
    const float w = float(tile.Width());
    const float h = float(tile.Height());
    return {-texelShift / w, (float(content.width) - texelShift) / w, -texelShift / h,
            (float(content.height) - texelShift) / h};
}

} // namespace

void ResetGLState(GPUWidget& widget)
{
    // Puts the context, which must be current, into the state that the modes start from.
    glClearDepth(1.0);
    glClearStencil(0);
    for (GLenum capability : {GL_CULL_FACE, GL_COLOR_MATERIAL, GL_LIGHTING, GL_STENCIL_TEST, GL_DEPTH_TEST,
                              GL_ALPHA_TEST, GL_BLEND})
        glDisable(capability);
    glShadeModel(GL_FLAT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // BeginDepthMask turns depth writes on and EndDepthMask turns them off again, so tiles don't
    // overwrite a mask.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glDepthRange(0.0, 1.0);
    // Mode 9 relies on this comparison: once the alpha test is on, it drops fragments with an
    // alpha of 0.
    glAlphaFunc(GL_GREATER, 0.0f);
    glBlendFunc(GL_ONE, GL_ZERO);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);

    // Without the unit selector only unit 0 can be reached.
    const GPUCaps* caps = widget.Caps();
    const int units = OGL::entryPoints().activeTextureARB && caps ? caps->textureUnits : 1;
    for (int unit = 0; unit < units; ++unit) {
        SelectUnit(unit);
        glDisable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        for (GLenum generation : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
            glDisable(generation);
    }
    // The loop leaves the last unit and the texture matrix selected; both are put back.
    SelectUnit(0);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
}

// ---- depth mask

void BeginDepthMask(GPUWidget& widget, bool clear, float depth)
{
    // Without a depth buffer no mask can be made, and the call changes nothing.
    const OGL::Context* context = OGL::CurrentContext();
    if (!context || context->pixelFormat.depthBits <= 0)
        return;
    glDepthMask(GL_TRUE);
    // The cleared value decides which side stays open: over 1, a mask at depth 0 later admits
    // drawing inside it; over 0, a mask at depth 1 admits drawing outside it. Without the clear
    // the new mask is added to the old one.
    if (clear) {
        glClearDepth(depth);
        glClear(GL_DEPTH_BUFFER_BIT | (context->pixelFormat.stencilBits > 0 ? GL_STENCIL_BUFFER_BIT : 0));
    }
    glEnable(GL_DEPTH_TEST);
    // The mask writes where its own depth isn't stored yet. Colour writes are off, so it stays
    // invisible.
    glDepthFunc(GL_NOTEQUAL);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Under the projection of FastViewport::OnPaintGPU z = 0 gives depth 0 and z = -1 gives depth
    // 1, so a mask drawn at this value stands out from a buffer cleared to 0.
    if (depth == 0.0f)
        widget.depthValue = -1.0f;
}

void EndDepthMask(GPUWidget& widget)
{
    // Tiles at z = 0 now pass where the buffer holds 0. With depth writes off, several passes over
    // one tile meet the same values, which modes 4 and 9 need.
    glDepthFunc(GL_EQUAL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_FALSE);
    widget.depthValue = 0.0f;
}

void DisableDepthMask(GPUWidget&)
{
    glDisable(GL_DEPTH_TEST);
}

void DrawMaskRects(GPUWidget&, const RectList& rects)
{
    // The colour has no effect while BeginDepthMask keeps colour writes off; it is the vertices' z
    // of 0 that marks the rectangles.
    glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
    for (const RectList::Rect& r : rects.rects()) {
        glBegin(GL_TRIANGLE_STRIP);
        glVertex2i(r.x0, r.y0);
        glVertex2i(r.x1, r.y0);
        glVertex2i(r.x0, r.y1);
        glVertex2i(r.x1, r.y1);
        glEnd();
    }
}

// ---- mode 0: the image over the transparency pattern

bool BeginMode0(GPUWidget& widget, cTileTexture& pattern)
{
    PatternOnUnit0(widget, pattern);
    // Unit 1 comes last, so it is the selected one when TileMode0 binds the tile, and the pattern
    // stays bound on unit 0. A tile alpha of 0.25 shows a quarter of the tile and three quarters
    // of the pattern, without blending.
    EnableUnit(1);
    // tile x alpha + pattern x (1 - alpha)
    SetCombiner(Interpolate(texRGB, prevRGB, texA), Replace(prevA));
    return true;
}

void TileMode0(GPUWidget& widget, const TileQuad& quad, QPointF patternOrigin, ISize contentSize, cTileTexture& tile)
{
    tile.Bind();
    DrawPatternTileQuad(widget, quad, patternOrigin, contentSize, tile);
}

void EndMode0(GPUWidget& widget)
{
    ResetTwoUnits(widget);
}

// ---- mode 1: the overlay pattern through the image's alpha

bool BeginMode1(GPUWidget& widget, cTileTexture& pattern, float opacity)
{
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    // A false return comes before a state is changed, so there is nothing to end.
    if (opacity < minimumOpacity)
        return false;
    BeginBlending();
    PatternOnUnit0(widget, pattern);
    EnableUnit(1);
    // The pattern gives the colour and the tile just its alpha. At full opacity the constant can
    // be left out.
    if (opacity == 1.0f) {
        SetCombiner(Replace(prevRGB), Replace(texA));
    } else {
        SetEnvColour(1.0f, 1.0f, 1.0f, opacity);
        SetCombiner(Replace(prevRGB), Modulate(texA, constA));
    }
    return true;
}

void TileMode1(GPUWidget& widget, const TileQuad& quad, QPointF patternOrigin, ISize contentSize, cTileTexture& tile)
{
    // A tile with a negative state is passed over, which leaves what is already drawn in its
    // place.
    if (tile.State() < 0)
        return;
    tile.Bind();
    DrawPatternTileQuad(widget, quad, patternOrigin, contentSize, tile);
}

void EndMode1(GPUWidget& widget)
{
    ResetTwoUnits(widget);
    EndBlending();
}

// ---- modes 2 and 7: the image with an opacity

bool BeginMode2(GPUWidget&, int textureFormat, float opacity)
{
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    // As in mode 1, false means that nothing was set up.
    if (opacity < minimumOpacity)
        return false;
    BeginBlending();
    EnableUnit(0);
    // Close enough to 1 the opacity is dropped. Below that it scales the tile's alpha: 0.5 at an
    // opacity of 0.5 blends at 0.25.
    if (opacity > 1.0f - minimumOpacity) {
        SetCombiner(Replace(texRGB), Replace(texA));
    } else {
        SetEnvColour(1.0f, 1.0f, 1.0f, opacity);
        // A format without alpha has a meaningless fourth byte: the opacity alone counts.
        SetCombiner(Replace(texRGB), textureHasAlpha(textureFormat) ? Modulate(texA, constA) : Replace(constA));
    }
    return true;
}

void TileMode2(GPUWidget&, const TileQuad& quad, QPointF, ISize contentSize, cTileTexture& tile)
{
    if (tile.State() < 0)
        return;
    tile.Bind();
    DrawTileQuad(quad, contentSize, tile);
}

void EndMode2(GPUWidget&)
{
    ResetUnit();
    EndBlending();
}

// ---- mode 3: alpha as grey

bool BeginMode3(GPUWidget&)
{
    EnableUnit(0);
    SetEnvColour(1.0f, 1.0f, 1.0f, 1.0f);
    // The tile's alpha goes to the three colour channels and the result is opaque, so blending
    // isn't turned on.
    SetCombiner(Replace(texA), Replace(constA));
    return true;
}

void TileMode3(GPUWidget&, const TileQuad& quad, QPointF, ISize contentSize, cTileTexture& tile)
{
    tile.Bind();
    DrawTileQuad(quad, contentSize, tile);
}

void EndMode3(GPUWidget&)
{
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

// ---- mode 4: three-level mask

bool BeginMode4(GPUWidget&)
{
    glEnable(GL_ALPHA_TEST);
    EnableUnit(0);
    // The alpha test must see the tile's alpha, while the colour comes from the constant that
    // TileMode4 changes for each pass.
    SetCombiner(Replace(constRGB), Replace(texA));
    return true;
}

void TileMode4(GPUWidget&, const TileQuad& quad, QPointF, ISize contentSize, cTileTexture& tile)
{
    tile.Bind();
    struct Pass {
        float grey;
        GLenum function;
        float reference;
    };
    // Dark grey everywhere, then black where alpha is 0 and white where it is 1.
    for (const Pass pass : {Pass{128.0f / 255.0f, GL_ALWAYS, 0.0f}, Pass{0.0f, GL_EQUAL, 0.0f}, Pass{1.0f, GL_EQUAL, 1.0f}}) {
        // An alpha of 0.5 passes just the first test and stays dark grey; 0 and 1 are painted over
        // by the second or third pass. The order matters, because the first pass covers the whole
        // quad.
        SetEnvColour(pass.grey, pass.grey, pass.grey, 1.0f);
        glAlphaFunc(pass.function, pass.reference);
        DrawTileQuad(quad, contentSize, tile);
    }
}

void EndMode4(GPUWidget&)
{
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    // Back to the comparison that ResetGLState sets and mode 9 relies on.
    glAlphaFunc(GL_GREATER, 0.0f);
    glDisable(GL_ALPHA_TEST);
}

// ---- modes 5, 6 and 8: the mask colour

bool BeginMode5(GPUWidget& widget, cTileTexture& pattern, const QColor& maskColour, bool opaqueSide)
{
    widget.currentPattern = &pattern;
    widget.maskColor = maskColour;
    // The opaque side gets an alpha of at least 128, so it never takes the pattern branch below.
    if (opaqueSide)
        widget.maskColor.setAlpha(std::max(maskColour.alpha(), 128));
    BeginBlending();
    EnableUnit(0);
    // Picks the side to be covered: the tile's opaque texels or its transparent ones.
    const Argument tileAlpha = opaqueSide ? texA : texOneMinusA;
    if (!MaskShowsPattern(widget)) {
        const QColor& c = widget.maskColor;
        SetEnvColour(float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF()));
        // On the transparent side a tile alpha of 0.25 and a mask alpha of 0.5 give 0.75 * 0.5 =
        // 0.375.
        SetCombiner(Replace(constRGB), Modulate(tileAlpha, constA));
    } else {
        pattern.Bind();
        SetCombiner(Replace(texRGB), Replace(texA));
        // The tile goes on unit 1 here but on unit 0 in the branch above; TileMode5 chooses the
        // quad function to match.
        EnableUnit(1);
        SetCombiner(Replace(prevRGB), Replace(tileAlpha));
    }
    return true;
}

void TileMode5(GPUWidget& widget, const TileQuad& quad, QPointF patternOrigin, ISize contentSize, cTileTexture& tile)
{
    tile.Bind();
    if (MaskShowsPattern(widget))
        DrawPatternTileQuad(widget, quad, patternOrigin, contentSize, tile);
    else
        DrawTileQuad(quad, contentSize, tile);
}

void EndMode5(GPUWidget& widget)
{
    // Two units were in use just with the pattern; unit 1 is reset first, while it is still
    // selected.
    if (MaskShowsPattern(widget)) {
        ResetUnit();
        SelectUnit(0);
    }
    widget.currentPattern = nullptr;
    ResetUnit();
    EndBlending();
}

// ---- mode 9: contrast inversion

bool BeginMode9(GPUWidget&)
{
    glEnable(GL_ALPHA_TEST);
    EnableUnit(0);
    SetCombiner(Replace(texA), Replace(texA));
    // The blend function is left to TileMode9, which sets it for its passes.
    glEnable(GL_BLEND);
    return true;
}

void TileMode9(GPUWidget& widget, const TileQuad& quad, QPointF, ISize contentSize, cTileTexture& tile)
{
    if (tile.State() < 0)
        return;
    tile.Bind();
    // With squaring: d(1 + g), squared eight times, then g(1 - d): black over d >= 1/2,
    // white below. Without: g(1 - d).
    if (HasBlendSquare(widget)) {
        // With g = 1, a d of 0.5 becomes 1, stays 1 when squared and ends black. A d of 0.4
        // becomes 0.8, shrinks to practically 0 and ends white.
        glBlendFunc(GL_DST_COLOR, GL_ONE);
        DrawTileQuad(quad, contentSize, tile);
        glBlendFunc(GL_ZERO, GL_DST_COLOR);
        for (int pass = 0; pass < 8; ++pass)
            DrawTileQuad(quad, contentSize, tile);
    }
    glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
    DrawTileQuad(quad, contentSize, tile);
}

void EndMode9(GPUWidget&)
{
    EndBlending();
    ResetUnit();
}

// ---- quads

void DrawTileQuad(const TileQuad& quad, ISize contentSize, const cTileTexture& tile)
{
    const TileCoordinates c = TileCoordinatesOf(contentSize, tile);
    // The corners run round the quad (0 top left, 1 top right, 2 bottom right, 3 bottom left), so
    // a triangle strip needs them as 0, 1, 3, 2.
    glBegin(GL_TRIANGLE_STRIP);
    TexCoord(0, c.left, c.top);
    glVertex2f(float(quad[0].x()), float(quad[0].y()));
    TexCoord(0, c.right, c.top);
    glVertex2f(float(quad[1].x()), float(quad[1].y()));
    TexCoord(0, c.left, c.bottom);
    glVertex2f(float(quad[3].x()), float(quad[3].y()));
    TexCoord(0, c.right, c.bottom);
    glVertex2f(float(quad[2].x()), float(quad[2].y()));
    glEnd();
}

void DrawPatternTileQuad(GPUWidget& widget, const TileQuad& quad, QPointF origin, ISize contentSize,
                         const cTileTexture& tile)
{
    const TileCoordinates c = TileCoordinatesOf(contentSize, tile);
    // Without a pattern, a size of 1 keeps the divisions below defined.
    const double pw = widget.currentPattern ? widget.currentPattern->Width() : 1;
    const double ph = widget.currentPattern ? widget.currentPattern->Height() : 1;
    // The remainder keeps the coordinates small; the far edge follows the near one, so that a
    // tile across a multiple of the period never sees the remainder wrap between its edges.
    const float left = float(std::fmod((quad[0].x() - origin.x()) / pw, pw) - texelShift / pw);
    // For a pattern 16 high, a tile 1000 pixels below the origin starts at 62.5 periods; the
    // remainder by 16 leaves 14.5, which drops whole periods and keeps the phase.
    const float top = float(std::fmod((quad[0].y() - origin.y()) / ph, ph) - texelShift / ph);
    const float right = left + float((quad[2].x() - quad[0].x()) / pw);
    const float bottom = top + float((quad[2].y() - quad[0].y()) / ph);
    glBegin(GL_TRIANGLE_STRIP);
    // Unit 1 carries the tile and unit 0 the pattern, the arrangement that modes 0 and 1, and mode
    // 5 with a pattern, set up.
    TexCoord(1, c.left, c.top);
    TexCoord(0, left, top);
    glVertex2f(float(quad[0].x()), float(quad[0].y()));
    TexCoord(1, c.right, c.top);
    TexCoord(0, right, top);
    glVertex2f(float(quad[1].x()), float(quad[1].y()));
    TexCoord(1, c.left, c.bottom);
    TexCoord(0, left, bottom);
    glVertex2f(float(quad[3].x()), float(quad[3].y()));
    TexCoord(1, c.right, c.bottom);
    TexCoord(0, right, bottom);
    glVertex2f(float(quad[2].x()), float(quad[2].y()));
    glEnd();
}

} // namespace Vemra::GPU
