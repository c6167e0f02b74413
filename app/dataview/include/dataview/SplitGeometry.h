#pragma once
// The arithmetic of the image window's split: where the two viewports and the divider go in
// the GPU widget, where a divider drag leaves the divider, and how high the floating progress
// widget is placed. Pure functions.

#include "gpu/ViewTransform.h"

namespace Vemra::DataView {

struct SplitPlacement {
    GPU::IRect first;    // left or top
    GPU::IRect second;   // right or bottom
    GPU::IRect divider;  // the strip between them
    ISize total;         // both viewports without the strip
};

// firstShare: the first viewport's part of the extent left beside the divider strip.
SplitPlacement placeSplit(ISize area, int direction, double firstShare);

// The divider fraction (viewport 0's share) after the pointer moved by delta along the split
// axis of the given extent since the drag began at startFraction; kept within 10 % .. 90 %.
double dividerFractionAfterDrag(double startFraction, bool swapped, double delta, double extent);

// The divider fraction kept within 10 % .. 90 %.
double clampDividerFraction(double fraction);

// The floating progress widget's height for its size-hint height: at least 24.
int progressWidgetHeight(int sizeHintHeight);

} // namespace Vemra::DataView
