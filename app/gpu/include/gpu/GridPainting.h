#pragma once
// A texture grid's valid tiles that meet a region, drawn in a draw mode (see DrawModes.h;
// Selection draws as MaskColourWhereOpaque, numbers outside the modes draw nothing) with the
// viewport's patterns and mask colour. Tiles are drawn in storage order and marked drawn.
//
// GUI thread, with the widget's context current.

#include "gpu/ImageDrawMode.h"

class RectList;

namespace Vemra::GPU {

class FastViewport;
class cTextureGrid;

void PaintGrid(FastViewport& viewport, cTextureGrid& grid, ImageDrawMode drawMode, float parameter,
               const RectList& region);

} // namespace Vemra::GPU
