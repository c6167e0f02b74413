#pragma once
// A clip mask: an area of the image, mapped to the view by its transform, that the paint
// pass lays into the depth buffer before the items it restricts draw. The items draw inside
// the mask (PaintInside) or outside it.
//
// GUI thread only; DrawMask with the widget's context current, between the depth-mask
// set-up and its end.

#include "gpu/DAffineTransform.h"
#include "gpu/ViewTransform.h"

#include <QObject>

class RectList;

namespace Vemra::GPU {

class FastViewport;

class ClipperItem : public QObject {
    Q_OBJECT
public:
    enum Flag : int {
        PaintInside = 0x1,
        ViewStale = 0x4,
        // The mask may stay in the depth buffer for the next item whose mask also says so.
        KeepMask = 0x400,
    };

    explicit ClipperItem(int flags = 0) : flags(flags | ViewStale) {}

    int Flags() const { return flags; }
    const DRect& ImageRect() const { return imageRect; }
    void SetImageRect(const DRect& rect);
    void SetTransform(const DAffineTransform& t);

    // Adds to bounds the view box the mask restricts: inside the mask, its view rectangle
    // grown out to the 8-pixel grid with at least one pixel of margin; outside, `given`.
    virtual void ClipBounds(IRect& bounds, const IRect& given);
    // Lays the mask into the depth buffer; the base mask is empty.
    virtual void DrawMask(FastViewport& viewport, const RectList& region);

protected:
    int flags;
    DRect imageRect;
    DRect viewRect;
    DAffineTransform transform;
};

} // namespace Vemra::GPU
