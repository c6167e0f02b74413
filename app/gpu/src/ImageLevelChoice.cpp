#include "gpu/ImageLevelChoice.h"

#include "datastorage/DataPyramid.h"
#include "gpu/Logging.h"

#include <cmath>

namespace Vemra::GPU {

ImageLevelChoice chooseImageLevel(const DataStorage::DataPyramid& source, double zoom)
{
    ImageLevelChoice choice;
    choice.residual = zoom;
    choice.level = source.levelForScale(choice.residual);
    if (choice.residual < 1 && source.smoothing()) {
        const DataStorage::DataPalette* palette = source.palette();
        choice.minKind = palette ? int(palette->kind() & 0xFF) : 1;
    }
    choice.magKind = zoom > 1 && zoom < 2 ? 1 : 0;
    return choice;
}

DPoint allowedItemOffset(int drawMode, DPoint offset)
{
    const double epsilon = static_cast<double>(1e-6f);
    if (drawMode != 0 || (std::fabs(offset.x) <= epsilon && std::fabs(offset.y) <= epsilon))
        return offset;
    qCCritical(dataViewLog, "At base image, offset not allowed");
    return {};
}

} // namespace Vemra::GPU
