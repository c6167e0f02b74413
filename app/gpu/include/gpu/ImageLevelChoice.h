#pragma once
// What an image item draws from at a zoom: the pyramid level, the scale that remains after
// it, and the texture filter kinds. Minification is linear only when the level is shrunk
// further and the source smooths (a palette decides its own kind); magnification is linear
// only between 1x and 2x, so larger zooms show sharp texels.

#include "gpu/ImageDrawMode.h"
#include "gpu/ViewTransform.h"

namespace Vemra::DataStorage {
class DataPyramid;
}

namespace Vemra::GPU {

struct ImageLevelChoice {
    int level = 0;
    double residual = 1; // zoom x 2^level
    int minKind = 0;
    int magKind = 0;
    friend constexpr bool operator==(const ImageLevelChoice&, const ImageLevelChoice&) = default;
};

// `turned`: the view rotates or shears the image, so even an unshrunk level is filtered as
// the source smooths.
ImageLevelChoice chooseImageLevel(const DataStorage::DataPyramid& source, double zoom, bool turned = false);

// The pixels of a level that a rectangle of level-0 pixels covers, rounded outward and
// clipped to the level.
IRect levelPixels(const DataStorage::DataPyramid& source, int level, const DRect& baseRect);
// The grid tiles (first column, first row, end column, end row) of level pixels; at least
// one of each.
IRect tileWindow(const IRect& pixels);

// The base image is always drawn at the image origin: any other offset is refused with a
// critical line and becomes (0, 0). Other modes keep their offset.
DPoint allowedItemOffset(ImageDrawMode drawMode, DPoint offset);

} // namespace Vemra::GPU
