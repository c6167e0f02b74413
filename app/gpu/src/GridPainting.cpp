/*
 * Draws the tiles of a texture grid that touch a region, in one of the image drawing modes. The
 * mode is picked once, as a tile function and a finish function, and the loops then run that tile
 * function over the grid, so a mode's state is set up and taken down once per call.
 */
#include "gpu/GridPainting.h"

#include "gpu/DrawModes.h"
#include "gpu/FastViewport.h"
#include "gpu/TextureGrid.h"
#include "gpu/TileTexture.h"

namespace Vemra::GPU {

void PaintGrid(FastViewport& viewport, cTextureGrid& grid, ImageDrawMode drawMode, float parameter,
               const RectList& region)
{
    GPUWidget* widget = viewport.Widget();
    if (!widget)
        return;
    GPUWidget& w = *widget;
    using TileOp = void (*)(GPUWidget&, const TileQuad&, QPointF, ISize, cTileTexture&);
    // Building this value already calls the begin function, and finish is run only if that
    // returned true.
    struct Mode {
        bool begun;
        TileOp tile;
        void (*finish)(GPUWidget&);
    };
    const auto mode = [&]() -> Mode {
        using enum ImageDrawMode;
        switch (drawMode) {
        case BaseImage: return {BeginMode0(w, viewport.TransparencyPattern()), TileMode0, EndMode0};
        case OverlayPattern: return {BeginMode1(w, viewport.OverlayPattern(), parameter), TileMode1, EndMode1};
        case Translucent:
        case TranslucentOnTop: return {BeginMode2(w, grid.TextureFormat(), parameter), TileMode2, EndMode2};
        case AlphaAsGrey: return {BeginMode3(w), TileMode3, EndMode3};
        case ThreeLevelMask: return {BeginMode4(w), TileMode4, EndMode4};
        case MaskColourWhereTransparent:
        case MaskColourWhereOpaque:
        case Selection:
            // Three modes share one implementation: the last argument is false for
            // MaskColourWhereTransparent and true for the other two.
            return {BeginMode5(w, viewport.TransparencyPattern(), viewport.MaskColor(),
                               drawMode != MaskColourWhereTransparent),
                    TileMode5, EndMode5};
        case Inversion: return {BeginMode9(w), TileMode9, EndMode9};
        }
        return {false, nullptr, nullptr}; // no such mode: nothing is drawn
    }();
    if (!mode.begun)
        return;
    QPointF patternOrigin;
    bool first = true;
    for (int row = 0; row < grid.Rows(); ++row)
        for (int column = 0; column < grid.Columns(); ++column) {
            cTextureGrid::sNodeInfo& node = grid.Node(column, row);
            // The origin is taken even from a node that is skipped below, so the pattern does not
            // shift with the region being drawn.
            if (first) {
                patternOrigin = node.quad[0];
                first = false;
            }
            if (!(node.flags & cTextureGrid::sNodeInfo::Valid) || !node.texture || node.texture->GLName() == 0 ||
                !region.intersects(node.bounds))
                continue;
            grid.MarkDrawn(node);
            mode.tile(w, node.quad, patternOrigin, node.size, *node.texture);
        }
    mode.finish(w);
}

} // namespace Vemra::GPU
