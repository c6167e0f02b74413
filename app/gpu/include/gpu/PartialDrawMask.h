#pragma once
// The viewport's mask of a frame's dirty rectangles: items without a clip mask of their own
// draw only inside it, so unchanged parts of the back buffer stay as they were. It may stay
// in the depth buffer from the image items to the decorations.

#include "gpu/ClipperItem.h"
#include "gpu/FastViewport.h"

#include "datastorage/RectList.h"

namespace Vemra::GPU {

class FastViewport::sPartialDrawMask final : public ClipperItem {
public:
    sPartialDrawMask() : ClipperItem(PaintInside | KeepMask) {}

    // Takes the region's rectangles; the image and view rectangles become their bounds.
    void SetRegion(const RectList& region);
    const RectList& Region() const { return rects; }

    // The dirty rectangles need no widening.
    void ClipBounds(IRect&, const IRect&) override {}
    // Draws its own rectangles, whatever region it is given.
    void DrawMask(FastViewport& viewport, const RectList& region) override;

private:
    RectList rects;
};

} // namespace Vemra::GPU
