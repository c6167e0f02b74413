#include "gpu/GridPainting.h"

#include "gpu/DrawModes.h"
#include "gpu/FastViewport.h"
#include "gpu/TextureGrid.h"
#include "gpu/TileTexture.h"

namespace Vemra::GPU {

void PaintGrid(FastViewport& viewport, cTextureGrid& grid, int drawMode, float parameter, const RectList& region)
{
    GPUWidget* widget = viewport.Widget();
    if (!widget)
        return;
    GPUWidget& w = *widget;
    using TileOp = void (*)(GPUWidget&, const TileQuad&, QPointF, ISize, cTileTexture&);
    struct Mode {
        bool begun;
        TileOp tile;
        void (*finish)(GPUWidget&);
    };
    const auto mode = [&]() -> Mode {
        switch (drawMode) {
        case 0: return {BeginMode0(w, viewport.TransparencyPattern()), TileMode0, EndMode0};
        case 1: return {BeginMode1(w, viewport.OverlayPattern(), parameter), TileMode1, EndMode1};
        case 2:
        case 7: return {BeginMode2(w, grid.TextureFormat(), parameter), TileMode2, EndMode2};
        case 3: return {BeginMode3(w), TileMode3, EndMode3};
        case 4: return {BeginMode4(w), TileMode4, EndMode4};
        case 5:
        case 6:
        case 8:
            return {BeginMode5(w, viewport.TransparencyPattern(), viewport.MaskColor(), drawMode != 5), TileMode5,
                    EndMode5};
        case 9: return {BeginMode9(w), TileMode9, EndMode9};
        default: return {false, nullptr, nullptr}; // no such mode: nothing is drawn
        }
    }();
    if (!mode.begun)
        return;
    QPointF patternOrigin;
    bool first = true;
    for (int row = 0; row < grid.Rows(); ++row)
        for (int column = 0; column < grid.Columns(); ++column) {
            cTextureGrid::sNodeInfo& node = grid.Node(column, row);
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
