/*
 * Computes where the two parts and the divider of a split view go, and how a drag changes the
 * share.
 */
#include "dataview/SplitGeometry.h"

#include "dataview/MultiViewport.h"

#include "kernel/Rounding.h"

#include <algorithm>

namespace Vemra::DataView {

SplitPlacement placeSplit(ISize area, int direction, double firstShare)
{
    const int32_t w = area.width;
    const int32_t h = area.height;
    if (direction == 0) {
        // The divider's width comes off before sharing: with width 1000, divider 3 and share 0.5,
        // 498.5 rounds to 499, so the second part starts at 502.
        const int32_t split = roundHalfAwayToInt(firstShare * (w - kDividerWidth));
        return {{0, 0, split, h}, {split + kDividerWidth, 0, w, h}, {split, 0, split + kDividerWidth, h},
                {w - kDividerWidth, h}};
    }
    const int32_t split = roundHalfAwayToInt(firstShare * (h - kDividerWidth));
    return {{0, 0, w, split}, {0, split + kDividerWidth, w, h}, {0, split, w, split + kDividerWidth},
            {w, h - kDividerWidth}};
}

double clampDividerFraction(double fraction) { return std::clamp(fraction, 0.1, 0.9); }

double dividerFractionAfterDrag(double startFraction, bool swapped, double delta, double extent)
{
    // Unless swapped, the share is mirrored around the clamp: 0.5 dragged by 100 of 1000 gives
    // 0.6, returned as 0.4.
    const double x = clampDividerFraction((swapped ? startFraction : 1 - startFraction) + delta / extent);
    return swapped ? x : 1 - x;
}

int progressWidgetHeight(int sizeHintHeight) { return sizeHintHeight >= 25 ? sizeHintHeight : 24; }

} // namespace Vemra::DataView
