/*
 * Draws a pyramid image into a viewport from a grid of tiles at one resolution level. TestPaint
 * finds the visible part, picks the level, updates the grid and collects the screen areas to
 * redraw. IntersectsRegion and Paint use the rectangle and the grid it leaves behind, so it has to
 * run before them.
 */
#include "gpu/VirtualImage.h"

#include "gpu/DrawModes.h"
#include "gpu/FastViewport.h"
#include "gpu/GridPainting.h"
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

VirtualImage::VirtualImage(DataStorage::DataPyramid* source, DPoint offset, ImageDrawMode drawMode, float parameter)
    : source(source)
    , channelMask(source->channelMask(kShownChannels))
    , offset(allowedItemOffset(drawMode, offset))
    , drawMode(drawMode)
    , parameter(parameter)
{
}

void VirtualImage::SetOffset(DPoint newOffset) { offset = allowedItemOffset(drawMode, newOffset); }

void VirtualImage::SetDrawMode(ImageDrawMode mode)
{
    drawMode = mode;
    // The allowed offset depends on the mode, so the stored one is checked again. If it is altered
    // here, returning to the former mode does not bring it back.
    offset = allowedItemOffset(drawMode, offset);
}

bool VirtualImage::TestPaint(FastViewport& viewport, RectList& region, const IRect& clip, bool, int&)
{
    // Cleared first, so an early return leaves no rectangle from the previous frame.
    paintedRect = {};
    if (!visible || source->levelCount() == 0)
        return false;
    const DRect visibleRect = viewport.VisibleImageRect(source, true);
    if (visibleRect.isEmpty())
        return false;
    if (!grid.AcquireEntry(source, channelMask, viewport.MonitorProfile()))
        return false;

    const ImageLevelChoice choice = chooseImageLevel(*source, viewport.ImageZoom());
    // One pixel of level n spans 2^n image pixels. At level 2 an edge at 800 lies at 200, and the
    // scale below grows by 4 to make up for it.
    const double factor = std::ldexp(1.0, choice.level);
    const DRect atLevel{visibleRect.x0 / factor, visibleRect.y0 / factor, visibleRect.x1 / factor,
                        visibleRect.y1 / factor};
    const IRect pixels = levelPixels(*source, choice.level, visibleRect);
    if (pixels.isEmpty())
        return false;
    const IRect window = tileWindow(pixels);
    const DPoint viewScale = viewport.ImageScale();
    const double scale[2] = {viewScale.x * factor, viewScale.y * factor};
    const DPoint origin = viewport.ImageToViewportPoint({0, 0}, source);
    const DAffineTransform toScreen = DAffineTransform::scaleAndShift(scale[0], scale[1], origin.x, origin.y);
    // Tiles left to upload continue over the next frames.
    if (grid.Update(window, choice.level, scale, toScreen, choice.minKind, choice.magKind,
                    drawMode != ImageDrawMode::BaseImage) > 0)
        viewport.Repaint(1);

    // Rounded outwards so partly covered pixels count, and at least one pixel each way: 10.2 to
    // 10.6 gives 10 to 11, and so does 10.0 to 10.0.
    const int x0 = int(std::floor(atLevel.x0 * scale[0] + origin.x));
    const int y0 = int(std::floor(atLevel.y0 * scale[1] + origin.y));
    const int x1 = std::max(x0 + 1, int(std::ceil(atLevel.x1 * scale[0] + origin.x)));
    const int y1 = std::max(y0 + 1, int(std::ceil(atLevel.y1 * scale[1] + origin.y)));
    // The clip comes last, so the one-pixel minimum cannot reach outside it.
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
    PaintGrid(viewport, grid, drawMode, parameter, region);
}

} // namespace Vemra::GPU
