/*
 * Picks the pyramid level and filter kinds for a zoom, and converts image areas to level pixels
 * and tile ranges.
 */
#include "gpu/ImageLevelChoice.h"

#include "datastorage/DataPyramid.h"
#include "gpu/Logging.h"
#include "gpu/TextureGrid.h"

#include <algorithm>

#include <cmath>

namespace Vemra::GPU {

ImageLevelChoice chooseImageLevel(const DataStorage::DataPyramid& source, double zoom, bool turned)
{
    ImageLevelChoice choice;
    choice.residual = zoom;
    choice.level = source.levelForScale(choice.residual);
    // Reads residual as it stands after levelForScale, while magKind below goes by the full zoom:
    // 1.5 gives 1, but 2 gives 0.
    if ((choice.residual < 1 || turned) && source.smoothing()) {
        const DataStorage::DataPalette* palette = source.palette();
        choice.minKind = palette ? int(palette->kind() & 0xFF) : 1;
    }
    choice.magKind = zoom > 1 && zoom < 2 ? 1 : 0;
    return choice;
}

IRect levelPixels(const DataStorage::DataPyramid& source, int level, const DRect& baseRect)
{
    const double factor = std::ldexp(1.0, level);
    const ISize size = source.level(level).size();
    // Rounds outwards so that partly covered pixels count: at level 2, x from 5 to 9 becomes 1 to
    // 3.
    return IRect{int(std::floor(baseRect.x0 / factor)), int(std::floor(baseRect.y0 / factor)),
                 int(std::ceil(baseRect.x1 / factor)), int(std::ceil(baseRect.y1 / factor))}
        .intersected({0, 0, size.width, size.height});
}

IRect tileWindow(const IRect& pixels)
{
    constexpr int tile = cTextureGrid::TileSize;
    const int firstColumn = pixels.x0 / tile, firstRow = pixels.y0 / tile;
    // The ends are exclusive and rounded up. An empty area at 0 still yields one tile, through
    // max.
    return {firstColumn, firstRow, std::max(firstColumn + 1, (pixels.x1 + tile - 1) / tile),
            std::max(firstRow + 1, (pixels.y1 + tile - 1) / tile)};
}

DPoint allowedItemOffset(ImageDrawMode drawMode, DPoint offset)
{
    const double epsilon = static_cast<double>(1e-6f);
    // An offset within the tolerance is returned unchanged, not set to zero.
    if (drawMode != ImageDrawMode::BaseImage || (std::fabs(offset.x) <= epsilon && std::fabs(offset.y) <= epsilon))
        return offset;
    qCCritical(dataViewLog, "At base image, offset not allowed");
    return {};
}

} // namespace Vemra::GPU
