/*
 * Converts points and rectangles between image coordinates and viewport pixels, using a scale and
 * a whole-pixel scroll offset. Fits and zooms run through setImagePivotScale into setImagePivot,
 * which derives the offset from the pivot and stores both. The requested pivot and scale are kept
 * beside the effective ones, so that reapplyView can restore the view after a resize or a new base
 * image. Moves, zooms and repaints are announced in the Live state only; a step that contains
 * another one turns Silent meanwhile, so the listener hears one result instead of the parts.
 */
#include "gpu/ViewTransform.h"

#include "gpu/ViewGeometry.h"
#include "zoomscale/ZoomScale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vemra::GPU {
namespace {

constexpr double kUnitLow = static_cast<double>(0.999999f);
constexpr double kUnitHigh = static_cast<double>(1.000001f);


// Values inside the unit band become exactly 1, so 1.0000005 draws unscaled. Zero and negative
// scales become kSingleMicro, because other methods divide by the result.
double effectiveScale(double s)
{
    if (s < kSingleMicro)
        return kSingleMicro;
    if (s >= kUnitLow && s <= kUnitHigh)
        return 1;
    return s;
}

// Only an end equal to its start is moved, to the next double above it, so a side is not exactly
// zero long.
double widenedEnd(double start, double end)
{
    return start == end ? std::nextafter(end, std::numeric_limits<double>::infinity()) : end;
}

DRect widened(DRect r) { return {r.x0, r.y0, widenedEnd(r.x0, r.x1), widenedEnd(r.y0, r.y1)}; }

// The axis offset for a pivot coordinate: the image centred when it is smaller than the
// viewport, else not scrolled beyond its edges.
double axisOffset(double pivot, double scale, double imageSide, double viewSide, bool clamped)
{
    const double scaled = imageSide * scale;
    // Without this an image of no size would be centred and get an offset of minus half the
    // viewport.
    if (std::fabs(scaled) <= kSingleMicro)
        return 0;
    double v = pivot * scale - viewSide / 2;
    // A 100 wide image at scale 2 in a 300 wide viewport gets (200 - 300) / 2 = -50, which leaves
    // 50 pixels on each side. A 400 wide one with pivot 390 gives 780 - 150 = 630 and is held at
    // 800 - 300 = 500.
    if (clamped)
        v = scaled <= viewSide ? (scaled - viewSide) / 2 : std::clamp(v, 0.0, scaled - viewSide);
    return roundHalfAway(v);
}

} // namespace

// With the range test the scale is limited and rounded to three decimals, 1.23456 to 1.235.
// Without it there is no limit and the digits after the sixth decimal are cut, so a tiny scale can
// become 0; effectiveScale raises that later.
double limitViewScale(double s, bool testZoomRange)
{
    if (!testZoomRange)
        return std::trunc(s * 1000000) / 1000000;
    if (s < DataView::min_zoom())
        return DataView::min_zoom();
    if (s > DataView::max_zoom())
        return DataView::max_zoom();
    return roundHalfAway(s * 1000) / 1000;
}

ViewTransform::ViewTransform(Listener& listener)
    : m_listener(listener)
{
}

// True means the rectangle changed, even before the view is Live, when it is merely stored.
bool ViewTransform::setGeometry(const IRect& rect)
{
    if (rect == m_viewportRect)
        return false;
    m_viewportRect = rect;
    if (m_state != State::Live)
        return true;
    // The reapplied pivot is not announced on its own; viewportSized follows once the offset suits
    // the new size.
    m_state = State::Silent;
    reapplyView();
    m_state = State::Live;
    m_listener.viewportSized(viewportSize());
    return true;
}

double ViewTransform::horizontalOffset(double pivotX, bool clamped) const
{
    return axisOffset(pivotX, m_scale.x, m_baseSize.width, m_viewportRect.width(), clamped);
}

double ViewTransform::verticalOffset(double pivotY, bool clamped) const
{
    return axisOffset(pivotY, m_scale.y, m_baseSize.height, m_viewportRect.height(), clamped);
}

// Reads back which image point lies in the middle of the viewport. With offset 500, width 300 and
// scale 2 the edges are at 250 and 400, so the pivot is 325 even if 390 was asked for.
DPoint ViewTransform::centrePivot(DPoint offset) const
{
    const DPoint nearCorner{offset.x / m_scale.x, offset.y / m_scale.y};
    const DPoint farCorner{widenedEnd(nearCorner.x, (m_viewportRect.width() + offset.x) / m_scale.x),
                           widenedEnd(nearCorner.y, (m_viewportRect.height() + offset.y) / m_scale.y)};
    return {(nearCorner.x + farCorner.x) / 2, (nearCorner.y + farCorner.y) / 2};
}

void ViewTransform::setImagePivot(DPoint imagePivot, bool testPivotChange)
{
    // An m_pivotClamp of 0 clamps both axes, a negative one the horizontal axis alone, a positive
    // one the vertical axis alone.
    const DPoint offset{horizontalOffset(imagePivot.x, m_pivotClamp <= 0),
                        verticalOffset(imagePivot.y, m_pivotClamp >= 0)};
    // An unchanged offset also leaves the requested pivot as it was.
    if (testPivotChange && nearWithinSingleMicro(offset, m_offset))
        return;
    m_offset = offset;
    // With both axes clamped the stored pivot is the one really reached; with a free axis the
    // passed pivot stands. Requested and actual pivot become equal here, so needsReapply sees no
    // difference between them.
    const DPoint p = m_pivotClamp != 0 ? imagePivot : centrePivot(offset);
    m_requestedPivot = p;
    m_pivot = p;
    if (m_state != State::Live)
        return;
    // Compared with the last announced pivot and not with m_pivot, which Silent steps change
    // without telling the listener.
    if (!nearWithinSingleMicro(p, m_lastEmittedPivot)) {
        m_lastEmittedPivot = p;
        m_listener.viewportMoved(p);
    }
    m_listener.repaint(1);
}

void ViewTransform::setImagePivotScale(DPoint imagePivot, DPoint imageScale, bool testZoomRange)
{
    // At an unchanged scale this is a plain move, and m_requestedScale stays untouched.
    if (nearWithinSingleMicro(m_scale, imageScale)) {
        setImagePivot(imagePivot, true);
        return;
    }
    // The zoom is uniform: callers pass equal components and the horizontal one decides.
    const double s = limitViewScale(imageScale.x, testZoomRange);
    // The limited scale is remembered as requested, while m_scale takes the form that is usable as
    // a divisor.
    m_requestedScale = {s, s};
    m_scale = {effectiveScale(s), effectiveScale(s)};
    if (m_state != State::Live) {
        setImagePivot(imagePivot, false);
        return;
    }
    // The inner call would send its own viewportMoved and repaint. The listener gets imageZoomed
    // instead, when scale and offset already belong together.
    m_state = State::Silent;
    setImagePivot(imagePivot, false);
    m_state = State::Live;
    m_listener.imageZoomed(m_scale.x);
    m_listener.repaint(1);
}

void ViewTransform::fitRectToViewport(const IRect& imageRect, bool testZoomRange)
{
    // An empty viewport offers nothing to fit into, so the scale becomes 1 around the image
    // centre.
    if (m_viewportRect.isEmpty()) {
        const DPoint centre = baseImageUsable() ? DPoint{m_baseSize.width / 2.0, m_baseSize.height / 2.0} : DPoint{};
        setImagePivotScale(centre, {1, 1}, false);
        return;
    }
    const double rw = imageRect.width();
    const double rh = imageRect.height();
    // With both sides zero both ratios would be infinite.
    if (nearWithinSingleMicro(rw, 0) && nearWithinSingleMicro(rh, 0))
        return;
    // A zero side gives an infinite ratio, so the other side decides.
    const double infinity = std::numeric_limits<double>::infinity();
    const double sx = rw == 0 ? infinity : m_viewportRect.width() / rw;
    const double sy = rh == 0 ? infinity : m_viewportRect.height() / rh;
    // The smaller ratio shows the whole rectangle: 800 x 600 in 400 x 400 gives 0.5 and 0.667, so
    // 0.5. The range is tested here, hence the false in the next call.
    const double s = limitViewScale(std::min(sx, sy), testZoomRange);
    setImagePivotScale({(imageRect.x0 + imageRect.x1) / 2.0, (imageRect.y0 + imageRect.y1) / 2.0}, {s, s}, false);
}

void ViewTransform::fitToViewport(bool testZoomRange)
{
    if (m_baseSize.width == 0 && m_baseSize.height == 0)
        return;
    fitRectToViewport({0, 0, m_baseSize.width, m_baseSize.height}, testZoomRange);
}

void ViewTransform::resetView(bool shown)
{
    if (!baseImageUsable()) {
        m_scale = {1, 1};
        m_offset = {};
        m_pivot = {};
        // Differs from the pivot just cleared, so a later Live pivot at (0, 0) is still announced.
        m_lastEmittedPivot = {-1, -1};
        m_listener.baseImageSet();
        return;
    }
    // The view is worked out by a later call with shown set; until then moves and zooms stay
    // unannounced.
    if (!shown) {
        m_state = State::ResetWhenShown;
        return;
    }
    // A pivot x of 100 in a 400 wide image becomes 200 in an 800 wide one. After setRequestedPivot
    // there is no reference size, and the pivot is taken as it is.
    if (m_baseSize != m_pivotReferenceSize) {
        // A replaced image of another size keeps the same relative point in view.
        if (m_pivotReferenceSize != ISize{kNoReference, kNoReference}) {
            m_requestedPivot.x *= double(m_baseSize.width) / m_pivotReferenceSize.width;
            m_requestedPivot.y *= double(m_baseSize.height) / m_pivotReferenceSize.height;
        }
        m_pivotReferenceSize = m_baseSize;
    }
    m_state = State::Silent;
    reapplyView();
    m_state = State::Live;
    m_listener.baseImageSet();
}

// Takes the cheaper move when the scale already matches. The requested scale passes without a
// range test, so it is not limited again.
void ViewTransform::reapplyView()
{
    if (nearWithinSingleMicro(m_scale, m_requestedScale))
        setImagePivot(m_requestedPivot, true);
    else
        setImagePivotScale(m_requestedPivot, m_requestedScale, false);
}

bool ViewTransform::needsReapply() const
{
    return !nearWithinSingleMicro(m_scale, m_requestedScale) || !nearWithinSingleMicro(m_pivot, m_requestedPivot);
}

// Only stores the pivot; the next reapplyView brings it into effect.
void ViewTransform::setRequestedPivot(DPoint pivot)
{
    m_requestedPivot = pivot;
    m_pivotReferenceSize = {kNoReference, kNoReference};
}

void ViewTransform::setRequestedPivotScale(DPoint pivot, DPoint scale)
{
    setRequestedPivot(pivot);
    m_requestedScale = scale;
}

DPoint ViewTransform::scaledImageSize() const
{
    return {m_baseSize.width * m_scale.x, m_baseSize.height * m_scale.y};
}

// At scale 2, offset 50 and item offset 10, point 40 lands on 80 - 50 + 20 = 50, and
// viewportToImage leads back: (50 + 50) / 2 - 10 = 40.
DPoint ViewTransform::imageToViewport(DPoint p, DPoint itemOffset) const
{
    return {p.x * m_scale.x - m_offset.x + itemOffset.x * m_scale.x,
            p.y * m_scale.y - m_offset.y + itemOffset.y * m_scale.y};
}

DPoint ViewTransform::viewportToImage(DPoint p, DPoint itemOffset) const
{
    return {(p.x + m_offset.x) / m_scale.x - itemOffset.x, (p.y + m_offset.y) / m_scale.y - itemOffset.y};
}

DRect ViewTransform::imageToViewportRect(const DRect& r, DPoint itemOffset) const
{
    const DPoint a = imageToViewport({r.x0, r.y0}, itemOffset);
    const DPoint b = imageToViewport({r.x1, r.y1}, itemOffset);
    return {a.x, a.y, b.x, b.y};
}

DRect ViewTransform::imageToViewportBounds(const DRect& r, DPoint itemOffset) const
{
    return widened(imageToViewportRect(r, itemOffset));
}

IRect ViewTransform::imageToViewportIRect(const IRect& r, DPoint itemOffset) const
{
    const DRect b = imageToViewportBounds({double(r.x0), double(r.y0), double(r.x1), double(r.y1)}, itemOffset);
    return roundedHalfAway(b);
}

DRect ViewTransform::viewportToImageRect(const DRect& r, DPoint itemOffset) const
{
    const DPoint a = viewportToImage({r.x0, r.y0}, itemOffset);
    const DPoint b = viewportToImage({r.x1, r.y1}, itemOffset);
    return widened({a.x, a.y, b.x, b.y});
}

// Starts at the viewport's own (0, 0), so the position of m_viewportRect plays no part.
DRect ViewTransform::visibleImageRect(ISize imageSize, bool clipToImage, DPoint itemOffset) const
{
    const ISize view = viewportSize();
    DRect r = viewportToImageRect({0, 0, double(view.width), double(view.height)}, itemOffset);
    if (clipToImage && !r.isEmpty())
        r = r.intersected({0, 0, double(imageSize.width), double(imageSize.height)});
    return r;
}

} // namespace Vemra::GPU
