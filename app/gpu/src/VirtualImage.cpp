#include "gpu/VirtualImage.h"

#include "gpu/DrawModes.h"
#include "gpu/FastViewport.h"
#include "gpu/ImageLevelChoice.h"
#include "gpu/TileTexture.h"

#include "datastorage/DataPyramid.h"

#include <algorithm>
#include <cmath>

namespace Vemra::GPU {
namespace {

// The channel ids an image item shows at most.
constexpr unsigned kShownChannels = 0x3FFFE;

} // namespace

VirtualImage::VirtualImage(DataStorage::DataPyramid* source, DPoint offset, int drawMode, float parameter)
    : source(source)
    , channelMask(source->channelMask(kShownChannels))
    , offset(allowedItemOffset(drawMode, offset))
    , drawMode(drawMode)
    , parameter(parameter)
{
}

void VirtualImage::SetOffset(DPoint newOffset) { offset = allowedItemOffset(drawMode, newOffset); }

void VirtualImage::SetDrawMode(int mode)
{
    drawMode = mode;
    offset = allowedItemOffset(drawMode, offset);
}

bool VirtualImage::TestPaint(FastViewport& viewport, RectList& region, const IRect& clip, bool, int&)
{
    paintedRect = {};
    if (!visible || source->levelCount() == 0)
        return false;
    const DRect visibleRect = viewport.VisibleImageRect(source, true);
    if (visibleRect.isEmpty())
        return false;
    if (!grid.AcquireEntry(source, channelMask, viewport.MonitorProfile()))
        return false;

    const ImageLevelChoice choice = chooseImageLevel(*source, viewport.ImageZoom());
    const double factor = std::ldexp(1.0, choice.level);
    const DRect atLevel{visibleRect.x0 / factor, visibleRect.y0 / factor, visibleRect.x1 / factor,
                        visibleRect.y1 / factor};
    const ISize levelSize = source->level(choice.level).size();
    const IRect pixels = IRect{int(std::floor(atLevel.x0)), int(std::floor(atLevel.y0)), int(std::ceil(atLevel.x1)),
                             int(std::ceil(atLevel.y1))}
                            .intersected({0, 0, levelSize.width, levelSize.height});
    if (pixels.isEmpty())
        return false;

    constexpr int tile = cTextureGrid::TileSize;
    const int firstColumn = pixels.x0 / tile, firstRow = pixels.y0 / tile;
    const IRect window{firstColumn, firstRow, std::max(firstColumn + 1, (pixels.x1 + tile - 1) / tile),
                      std::max(firstRow + 1, (pixels.y1 + tile - 1) / tile)};
    const DPoint viewScale = viewport.ImageScale();
    const double scale[2] = {viewScale.x * factor, viewScale.y * factor};
    const DPoint origin = viewport.ImageToViewportPoint({0, 0}, source);
    const DAffineTransform toScreen = DAffineTransform::scaleAndShift(scale[0], scale[1], origin.x, origin.y);
    // Tiles left to upload continue over the next frames.
    if (grid.Update(window, choice.level, scale, toScreen, choice.minKind, choice.magKind, drawMode != 0) > 0)
        viewport.Repaint(1);

    const int x0 = int(std::floor(atLevel.x0 * scale[0] + origin.x));
    const int y0 = int(std::floor(atLevel.y0 * scale[1] + origin.y));
    const int x1 = std::max(x0 + 1, int(std::ceil(atLevel.x1 * scale[0] + origin.x)));
    const int y1 = std::max(y0 + 1, int(std::ceil(atLevel.y1 * scale[1] + origin.y)));
    paintedRect = IRect{x0, y0, x1, y1}.intersected(clip);
    grid.CollectDirty(region, clip);
    return true;
}

bool VirtualImage::IntersectsRegion(const RectList& region) const
{
    return visible && region.intersects(paintedRect);
}

void VirtualImage::Paint(FastViewport& viewport, const RectList& region)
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
