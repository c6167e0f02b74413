/*
 * Draws a moving outline around a selection held in a data pyramid. TestPaint updates the outline
 * for the visible pixels and adds what needs repainting to the region, then Paint draws the tiles
 * that the region touches. Each pass that adds something also requests another frame, which keeps
 * the lines moving.
 */
#include "gpu/SelectionDI.h"

#include "gpu/DrawModes.h"
#include "gpu/FastViewport.h"
#include "gpu/ViewGeometry.h"

#include "datastorage/DataPyramid.h"

namespace Vemra::GPU {

// source is read here and must not be null; without levels the channel mask stays 0.
SelectionDI::SelectionDI(DataStorage::DataPyramid* source, DPoint offset)
    : source(source)
    , channelMask(source->levelCount() > 0 ? source->channelMask(0x3FFFE) : 0)
    , offset(offset)
{
}

bool SelectionDI::TestPaint(FastViewport& viewport, RectList& region, const IRect& clip, bool, int& repaintRequests)
{
    // With nothing to show, only what the outline still has dirty goes into the region.
    if (!visible || source->levelCount() == 0)
        return outline.FlushDirty(region, clip);
    // Cleared only when AddRepaint reports something, so a selection out of view does not count in
    // IntersectsRegion.
    idle = true;
    const DRect seen = viewport.VisibleImageRect(source, true);
    if (!seen.isEmpty() && outline.BuildFromPyramid(*source)) {
        const ISize size = source->level(0).size();
        const IRect pixels = roundedHalfAway(seen).intersected({0, 0, size.width, size.height});
        if (!pixels.isEmpty()) {
            const DPoint scale = viewport.ImageScale();
            const DPoint origin = viewport.ImageToViewportPoint({0, 0}, source);
            // Maps image pixels to the viewport: the scale applies first, then the shift to where
            // image point (0, 0) falls.
            outline.UpdateView(pixels, DAffineTransform::scaleAndShift(scale.x, scale.y, origin.x, origin.y));
            if (outline.AddRepaint(region, clip)) {
                idle = false;
                ++repaintRequests; // the lines march: another frame next tick
            }
        }
    }
    return true;
}

bool SelectionDI::IntersectsRegion(const RectList&) const { return visible && !idle && source->levelCount() > 0; }

void SelectionDI::Paint(FastViewport& viewport, const RectList& region) { PaintOutlineTiles(viewport, outline, region); }

void PaintOutlineTiles(FastViewport& viewport, cSelectionOutline& outline, const RectList& region)
{
    GPUWidget& widget = *viewport.Widget();
    for (cSelectionOutline::Tile& tile : outline.Tiles()) {
        if (!(tile.flags & cSelectionOutline::Tile::HasLines) || !region.intersects(tile.rect))
            continue;
        if (!tile.segments.empty())
            DrawPatternLines(widget, tile.segments, false, viewport.LinePattern(), Qt::white);
        if (!tile.strip.empty())
            DrawPatternLines(widget, tile.strip, true, viewport.LinePattern(), Qt::white);
        tile.flags |= cSelectionOutline::Tile::Painted;
    }
}

} // namespace Vemra::GPU
