#pragma once
// The fixed-function GL state the renderer draws with: the reset at the start of a frame,
// the depth mask that restricts a paint pass to a region, the closed set of draw modes in
// which image tiles are shown (named by ImageDrawMode), and the lines and areas of the
// decorations.
//
// A draw mode is a set-up, a tile operation per tile and a finish (called only when the
// set-up returned true). Between set-up and finish the GL state belongs to the mode; modes
// never nest, and every finish returns what it changed to the reset state, except that
// modes 3 and 4 leave unit 0 in GL_COMBINE and the widget's currentPattern and maskColor
// keep their values until the next mode that sets them.
//
//   0     the image over the transparency pattern, mixed by its alpha (opaque result)
//   1     the overlay pattern where the image is opaque, with an opacity
//   2, 7  the image with an opacity
//   3     the image's alpha as grey
//   4     a three-level mask: black at alpha 0, white at alpha 1, dark grey between
//   5     the mask colour where the image is transparent
//   6, 8  the mask colour, at least half opaque, where the image is opaque
//   9     a contrast inversion of what lies below, where the image is opaque
//
// Points are view coordinates. GUI thread only, with the widget's context current.

#include "datastorage/Geometry.h"

#include <QColor>
#include <QPointF>

#include <array>
#include <span>

class RectList;

namespace Vemra::GPU {

class GPUWidget;
class cTileTexture;

// One texture tile on screen: top-left, top-right, bottom-right, bottom-left.
using TileQuad = std::array<QPointF, 4>;

// The state at the start of painting: no culling, lighting, stencil, depth or alpha test
// and no blending; flat shading, filled polygons, all colour channels writable, depth
// writes off with GL_LEQUAL over 0..1, alpha test GL_GREATER 0, blend (GL_ONE, GL_ZERO),
// identity projection and model-view, no texture-coordinate array; on every texture unit of
// the widget's screen no 2D texture, GL_REPLACE, identity texture matrix and no coordinate
// generation. Ends on unit 0, opaque white, model-view matrix mode. The GPU widget runs it
// at the first frame of each new context.
void ResetGLState(GPUWidget& widget);

// The depth mask (nothing without depth bits). Begin: depth writes on, colour writes off, the
// depth test passing GL_NOTEQUAL; with `clear` the depth buffer (and stencil) cleared to
// `depth`; a depth of exactly 0 puts filled areas at z -1. DrawMaskRects then writes the
// rectangles' depth; End lets only fragments of equal depth through, with colour writes on.
void BeginDepthMask(GPUWidget& widget, bool clear, float depth);
void EndDepthMask(GPUWidget& widget);
void DisableDepthMask(GPUWidget& widget);
void DrawMaskRects(GPUWidget& widget, const RectList& rects);

// Set-ups. Opacities are clamped to 0..1; modes 1 and 2 with an opacity below 1e-5 return
// false and change nothing.
bool BeginMode0(GPUWidget& widget, cTileTexture& pattern);
bool BeginMode1(GPUWidget& widget, cTileTexture& pattern, float opacity);
bool BeginMode2(GPUWidget& widget, int textureFormat, float opacity); // also mode 7
bool BeginMode3(GPUWidget& widget);
bool BeginMode4(GPUWidget& widget);
// Mode 5 with `opaqueSide` false, modes 6 and 8 with true (alpha raised to at least 128).
// A fully transparent colour shows the pattern instead.
bool BeginMode5(GPUWidget& widget, cTileTexture& pattern, const QColor& maskColour, bool opaqueSide);
bool BeginMode9(GPUWidget& widget);

// Tile operations: `contentSize` texels of the tile hold image data; `patternOrigin` anchors
// screen-space patterns. Modes 1, 2 and 9 skip tiles of negative state.
void TileMode0(GPUWidget& widget, const TileQuad& quad, QPointF patternOrigin, ISize contentSize, cTileTexture& tile);
void TileMode1(GPUWidget& widget, const TileQuad& quad, QPointF patternOrigin, ISize contentSize, cTileTexture& tile);
void TileMode2(GPUWidget& widget, const TileQuad& quad, QPointF patternOrigin, ISize contentSize, cTileTexture& tile);
void TileMode3(GPUWidget& widget, const TileQuad& quad, QPointF patternOrigin, ISize contentSize, cTileTexture& tile);
void TileMode4(GPUWidget& widget, const TileQuad& quad, QPointF patternOrigin, ISize contentSize, cTileTexture& tile);
void TileMode5(GPUWidget& widget, const TileQuad& quad, QPointF patternOrigin, ISize contentSize, cTileTexture& tile);
void TileMode9(GPUWidget& widget, const TileQuad& quad, QPointF patternOrigin, ISize contentSize, cTileTexture& tile);

void EndMode0(GPUWidget& widget);
void EndMode1(GPUWidget& widget);
void EndMode2(GPUWidget& widget);
void EndMode3(GPUWidget& widget);
void EndMode4(GPUWidget& widget);
void EndMode5(GPUWidget& widget);
void EndMode9(GPUWidget& widget);

// The tile's texels on unit 0, shifted by 0.033 texel.
void DrawTileQuad(const TileQuad& quad, ISize contentSize, const cTileTexture& tile);
// The tile on unit 1 and the widget's currentPattern on unit 0, fixed to the pattern origin.
void DrawPatternTileQuad(GPUWidget& widget, const TileQuad& quad, QPointF patternOrigin, ISize contentSize,
                         const cTileTexture& tile);

// Stipple word: the low 16 bits are the line pattern (0xFFFF solid, 0 nothing drawn), bits
// 16..23 the repeat factor (0 meaning 1). `strip` draws one connected line, else the points
// in pairs as separate segments.
void DrawColorLines(GPUWidget& widget, std::span<const QPointF> points, bool strip, const QColor& colour, int stipple,
                    float width);
// The pattern along the lines, marching one pattern width every 10 s of the widget's
// animationClock; tinted by the colour unless it is pure white or black.
void DrawPatternLines(GPUWidget& widget, std::span<const QPointF> points, bool strip, cTileTexture& pattern,
                      const QColor& colour);
// Inverts what lies below the lines.
void DrawInvertLines(GPUWidget& widget, std::span<const QPointF> points, bool strip, int stipple, float width);
// A filled quadrilateral (top-left, top-right, bottom-right, bottom-left) at the widget's
// depthValue.
void DrawColorArea(GPUWidget& widget, const TileQuad& corners, const QColor& colour);

} // namespace Vemra::GPU
