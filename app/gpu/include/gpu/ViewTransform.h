#pragma once
// The view transform of a viewport: a uniform zoom and a scroll offset that put an image
// point, the pivot, at the viewport's centre. A point maps as
// viewport = image x scale - offset, so offset is minus the viewport position of the image
// origin. Image pixels are those of level 0 of the base image.
//
// The requested pivot and scale are the view's memory: they survive clamping and are applied
// again after every geometry change, base-image change and re-show. The effective values
// follow them under clamping. Notifications go to a listener, only while the view is live.

#include "datastorage/Geometry.h"

namespace Vemra::GPU {

struct DPoint {
    double x = 0;
    double y = 0;
    friend constexpr bool operator==(const DPoint&, const DPoint&) = default;
};

using DRect = Vemra::Detail::RectT<double>;
using IRect = Vemra::Detail::RectT<int32_t>;

class ViewTransform {
public:
    class Listener {
    public:
        virtual void baseImageSet() = 0;
        virtual void imageZoomed(double zoom) = 0;
        virtual void viewportMoved(DPoint pivot) = 0;
        virtual void viewportSized(ISize size) = 0;
        virtual void repaint(int deferMs) = 0;

    protected:
        ~Listener() = default;
    };

    // -1: the view must be reset when the viewport shows; 0: changes apply silently; 1: live.
    enum class State { ResetWhenShown = -1, Silent = 0, Live = 1 };

    explicit ViewTransform(Listener& listener);

    // The size of level 0 of the base image, (0, 0) without one. Takes effect at the next
    // reset.
    void setBaseImageSize(ISize size) { m_baseSize = size; }
    ISize baseImageSize() const { return m_baseSize; }
    bool baseImageUsable() const { return m_baseSize.width > 0 && m_baseSize.height > 0; }

    // Returns whether the rectangle changed; the caller repaints the whole viewport then.
    bool setGeometry(const IRect& rect);
    void setImagePivot(DPoint imagePivot, bool testPivotChange);
    void setImagePivotScale(DPoint imagePivot, DPoint imageScale, bool testZoomRange);
    void fitRectToViewport(const IRect& imageRect, bool testZoomRange);
    void fitToViewport(bool testZoomRange);
    // Re-establishes the view for the current base image; shown says whether the viewport and
    // its widget are on screen (otherwise the reset waits for the viewport to show).
    void resetView(bool shown);
    void reapplyView();
    // The viewport went off screen: the view is reset when it shows again.
    void deferReset() { m_state = State::ResetWhenShown; }
    bool needsReapply() const;

    void setRequestedScale(DPoint scale) { m_requestedScale = scale; }
    void setRequestedPivot(DPoint pivot);
    void setRequestedPivotScale(DPoint pivot, DPoint scale);
    // 0 clamps both axes; negative only the horizontal axis, positive only the vertical one.
    // Any value but 0 also keeps the unclamped pivot.
    void setPivotClamp(int clamp) { m_pivotClamp = clamp; }

    State state() const { return m_state; }
    const IRect& geometry() const { return m_viewportRect; }
    ISize viewportSize() const { return {m_viewportRect.width(), m_viewportRect.height()}; }
    DPoint scale() const { return m_scale; }
    DPoint offset() const { return m_offset; }
    DPoint pivot() const { return m_pivot; }
    DPoint requestedPivot() const { return m_requestedPivot; }
    DPoint requestedScale() const { return m_requestedScale; }
    DPoint scaledImageSize() const;

    // itemOffset: where an item shows its source apart from the base image, in image pixels.
    DPoint imageToViewport(DPoint p, DPoint itemOffset = {}) const;
    DPoint viewportToImage(DPoint p, DPoint itemOffset = {}) const;
    DRect imageToViewportRect(const DRect& r, DPoint itemOffset = {}) const;
    // As imageToViewportRect, with collapsed sides widened by one double step: never empty.
    DRect imageToViewportBounds(const DRect& r, DPoint itemOffset = {}) const;
    IRect imageToViewportIRect(const IRect& r, DPoint itemOffset = {}) const;
    DRect viewportToImageRect(const DRect& r, DPoint itemOffset = {}) const;
    // The viewport mapped to image pixels, clipped to an image of the given size when asked.
    DRect visibleImageRect(ISize imageSize, bool clipToImage, DPoint itemOffset = {}) const;

private:
    double horizontalOffset(double pivotX, bool clamped) const;
    double verticalOffset(double pivotY, bool clamped) const;
    DPoint centrePivot(DPoint offset) const;

    Listener& m_listener;
    ISize m_baseSize;
    IRect m_viewportRect;
    State m_state = State::Silent;
    int m_pivotClamp = 0;
    DPoint m_pivot;
    DPoint m_lastEmittedPivot{-1, -1};
    DPoint m_requestedPivot;
    DPoint m_requestedScale{1, 1};
    ISize m_pivotReferenceSize{kNoReference, kNoReference};
    DPoint m_scale{1, 1};
    DPoint m_offset;

    static constexpr int32_t kNoReference = -666;
};

// Scale limits shared by zooming and fitting: the zoom scale's range and three decimals with
// the range test, else truncated to six decimals.
double limitViewScale(double scale, bool testZoomRange);

} // namespace Vemra::GPU
