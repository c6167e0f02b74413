/*
 * Keeps two image viewports and the divider between them on one common view and offers it to
 * callers like a single viewport. Setters go through DriveLeading, which changes the leading
 * viewport; its signals return through the handlers and RelaySignal, which, in the modes showing
 * both images, make the other viewport follow before the change is announced. In split mode 2 the
 * viewports are parts of one combined area, whose pivot combinedPivot is held in pixels of
 * viewport 0's image. syncGuard names the driving viewport, so that signals from the follower are
 * dropped.
 */
#include "dataview/MultiViewport.h"

#include "dataview/ImageWindow.h"

#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gpu/ViewGeometry.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vemra::DataView {
namespace {

ISize baseSize(const FastViewport* viewport) { return viewport ? viewport->View().baseImageSize() : ISize{}; }

// Both sides must be at least one pixel, which also keeps the divisors in ratio from being zero. A
// null viewport counts as showing nothing.
bool showsImage(const FastViewport* viewport)
{
    const ISize size = baseSize(viewport);
    return size.width >= 1 && size.height >= 1;
}

// a / b per axis, for image sizes.
DPoint ratio(ISize a, ISize b) { return {double(a.width) / b.width, double(a.height) / b.height}; }

// With r as source size over target size, a scale is carried to the target with times and a pivot
// with over.
DPoint times(DPoint a, DPoint b) { return {a.x * b.x, a.y * b.y}; }
DPoint over(DPoint a, DPoint b) { return {a.x / b.x, a.y / b.y}; }

// The zoom-range test of the fits: the zoom scale's limits and three decimals, or six
// decimals truncated without the test.
double fitScale(double scale, bool testZoomRange) { return GPU::limitViewScale(scale, testZoomRange); }

} // namespace

// The divider has no parent and is deleted by the destructor. It refers to dividerLine, a member
// of this object, by pointer.
MultiViewport::MultiViewport(QObject* parent) : QObject(parent), divider(new FastViewport)
{
    divider->setObjectName(QStringLiteral("SplitterLine"));
    divider->hide();
    dividerLine.Reset(2, false, 4, 1.0f);
    dividerLine.AddLine(true, 1, 0, 0, 0, 0);
    dividerLine.UpdateBounds();
    divider->ConnectDecoration(&dividerLine, 1, nullptr);
}

MultiViewport::~MultiViewport()
{
    // A viewport announces the loss of its image as it goes; nobody is to hear it from here.
    for (FastViewport*& viewport : viewports) {
        if (viewport)
            disconnect(viewport, nullptr, this, nullptr);
        // The slot is emptied before the delete begins, so code running during the viewport's
        // destruction finds null there.
        delete std::exchange(viewport, nullptr);
    }
    // The line is taken off first so that the divider does not go through its destructor still
    // connected to it.
    divider->DisconnectDecoration(&dividerLine);
    delete divider;
}

// Any other index, kNoViewport included, gives null, so callers can pass on the result of IndexOf
// unchecked.
FastViewport* MultiViewport::Viewport(int index) const
{
    return index == 0 || index == 1 ? viewports[index] : nullptr;
}

int MultiViewport::IndexOf(const QObject* viewport) const
{
    if (!viewport)
        return kNoViewport;
    if (viewport == viewports[0])
        return 0;
    if (viewport == viewports[1])
        return 1;
    return kNoViewport;
}

bool MultiViewport::ShowsImage(int index) const { return showsImage(Viewport(index)); }

// The active viewport is preferred. In split mode 1 the other one is not considered even if it has
// an image.
int MultiViewport::ImageViewportIndex() const
{
    if (ShowsImage(activeIndex))
        return activeIndex;
    if (splitMode == 1)
        return kNoViewport;
    const int other = activeIndex == 1 ? 0 : activeIndex == 0 ? 1 : kNoViewport;
    return ShowsImage(other) ? other : kNoViewport;
}

void MultiViewport::Attach(FastViewport* viewport)
{
    viewport->SetGPUWidget(gpu);
}

void MultiViewport::Detach(FastViewport* viewport)
{
    if (viewport)
        viewport->SetGPUWidget(nullptr);
}

// Takes ownership: the viewport is deleted when it is replaced or when this object goes. Setting
// the same one again must do nothing, as it would otherwise be scheduled for deletion. Null
// empties the slot.
void MultiViewport::SetViewport(int index, FastViewport* viewport)
{
    if ((index != 0 && index != 1) || viewports[index] == viewport)
        return;
    if (FastViewport* old = viewports[index]) {
        Detach(old);
        // Deletion waits for the event loop, so the old viewport is cut off now and its late
        // signals are not taken for those of its successor.
        disconnect(old, nullptr, this, nullptr);
        old->deleteLater();
    }
    viewports[index] = viewport;
    if (!viewport)
        return;
    Attach(viewport);
    connect(viewport, &FastViewport::SetBaseImage, this, &MultiViewport::OnSetBaseImage);
    connect(viewport, &FastViewport::ImageZoomed, this, &MultiViewport::OnImageZoomed);
    connect(viewport, &FastViewport::ViewportSized, this, &MultiViewport::OnViewportSized);
    connect(viewport, &FastViewport::ViewportMoved, this, &MultiViewport::OnViewportMoved);
    // Only viewport 0 passes on effect changes, because its handler copies the background from 0
    // to 1.
    if (index == 0)
        connect(viewport, &FastViewport::EffectSchemeChanged, this, &MultiViewport::OnEffectSchemeChanged);
}

void MultiViewport::SetGPUWidget(GPUWidget* widget)
{
    if (widget == gpu)
        return;
    if (gpu) {
        for (FastViewport* viewport : {viewports[0], viewports[1], divider})
            Detach(viewport);
        disconnect(gpu, nullptr, this, nullptr);
    }
    gpu = widget;
    if (!gpu)
        return;
    // Attach reads gpu, so this loop has to come after the assignment. Empty slots are skipped
    // here since Attach, unlike Detach, does not accept null.
    for (FastViewport* viewport : {viewports[0], viewports[1], divider})
        if (viewport)
            Attach(viewport);
    connect(gpu, &QObject::destroyed, this, &MultiViewport::OnDestroyedGPU);
}

void MultiViewport::OnDestroyedGPU()
{
    for (FastViewport* viewport : {viewports[0], viewports[1], divider})
        Detach(viewport);
    gpu = nullptr;
}

void MultiViewport::SetMouseTracking(bool on)
{
    if (gpu)
        gpu->setAttribute(Qt::WA_MouseTracking, on);
}

// The widget test comes first, so a point covered by another widget or window finds no viewport
// even if it lies within one's geometry.
FastViewport* MultiViewport::ViewportAt(QPoint globalPos, bool includeDivider) const
{
    if (!gpu || QApplication::widgetAt(globalPos) != gpu)
        return nullptr;
    const QPoint local = gpu->mapFromGlobal(globalPos);
    for (FastViewport* viewport : {viewports[0], viewports[1], includeDivider ? divider : nullptr}) {
        if (!viewport || !viewport->isVisible())
            continue;
        const IRect& r = viewport->View().geometry();
        const QPoint p = local - QPoint(r.x0, r.y0);
        // The right and bottom edges are excluded, so a point on the border between two adjoining
        // viewports belongs to one of them only.
        if (p.x() >= 0 && p.y() >= 0 && p.x() < r.width() && p.y() < r.height())
            return viewport;
    }
    return nullptr;
}

DPoint MultiViewport::ImagePivot() const
{
    // The leading viewport's own pivot is the centre of its part, not of the combined area, so the
    // stored one is returned.
    if (splitMode == 2)
        return combinedPivot;
    const FastViewport* leading = Leading();
    return leading ? leading->View().pivot() : DPoint{};
}

DPoint MultiViewport::ImageScale() const
{
    const FastViewport* leading = Leading();
    return leading ? leading->ImageScale() : DPoint{1, 1};
}

double MultiViewport::ImageZoom() const
{
    const FastViewport* leading = Leading();
    if (!leading)
        return 1.0;
    return splitMode == 2 && splitDirection == 0 ? leading->ImageScale().y : leading->ImageScale().x;
}

ISize MultiViewport::BaseImageSize() const { return baseSize(Leading()); }

IRect MultiViewport::BaseImageRect() const
{
    const ISize size = BaseImageSize();
    return {0, 0, size.width, size.height};
}

DPoint MultiViewport::ScaledImageSize() const
{
    const FastViewport* leading = Leading();
    return leading ? leading->View().scaledImageSize() : DPoint{};
}

// Divided, the sizes add up along the split and the larger one counts across it: 400 x 600 beside
// 500 x 600 gives 900 x 600. The divider's width is not included; CombinedRect allows for it.
ISize MultiViewport::TotalViewportSize() const
{
    if (splitMode == 2 && viewports[0] && viewports[1]) {
        const ISize a = viewports[0]->View().viewportSize();
        const ISize b = viewports[1]->View().viewportSize();
        if (splitDirection == 0)
            return {a.width + b.width, std::max(a.height, b.height)};
        return {std::max(a.width, b.width), a.height + b.height};
    }
    const FastViewport* leading = Leading();
    return leading ? leading->View().viewportSize() : ISize{};
}

// Gives the combined area in the viewport's own coordinates. The viewport at the left or top has
// it starting at 0; for the other one it starts at a negative position. A viewport 400 wide on the
// right of a total of 1000 gets -600 less the divider's width. Unless swapped, viewport 1 is the
// one at the left or top.
DRect MultiViewport::CombinedRect(int index, ISize size, ISize total) const
{
    const int first = swapped ? 0 : 1;
    if (index == first)
        return {0, 0, double(total.width), double(total.height)};
    if (splitDirection == 0) {
        const double x = size.width - total.width - kDividerWidth;
        return {x, 0, x + total.width, double(total.height)};
    }
    const double y = size.height - total.height - kDividerWidth;
    return {0, y, double(total.width), y + total.height};
}

// Turns the pivot of the combined view into the pivot one viewport needs to show its part. Pivots
// and scale are in terms of viewport 0's image; for viewport 1 the caller converts the result. The
// limited combined pivot is handed back through clamped if that is given.
DPoint MultiViewport::ViewportPivot(DPoint combined, DPoint scale, const DRect& rect, ISize size,
                                    DPoint* clamped) const
{
    const ISize image = baseSize(viewports[0]);
    const auto axis = [](double p, double imageSide, double extent, double s) {
        // Half the visible stretch is the least distance from pivot to image edge. An image side
        // of 1000 with an extent of 800 at scale 2 shows 400, so the pivot stays within 200 to
        // 800. If the whole side fits, both limits meet in the middle and the image is centred.
        const double half = std::min(imageSide, extent / s) / 2;
        return p < half ? half : p > imageSide - half ? imageSide - half : p;
    };
    const DPoint kept{axis(combined.x, image.width, rect.width(), scale.x),
                      axis(combined.y, image.height, rect.height(), scale.y)};
    if (clamped)
        *clamped = kept;
    const DPoint centre{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
    // Moves from the centre of the combined area to that of the viewport. With an area of 0 to
    // 800, a viewport 400 wide and scale 2, the centres are 200 screen pixels apart, or 100 image
    // pixels, so a pivot of 500 becomes 400.
    return {kept.x - (centre.x - size.width / 2.0) / scale.x, kept.y - (centre.y - size.height / 2.0) / scale.y};
}

// Returns to scale 1 around the image centre, or around the origin if there is no image.
void MultiViewport::Reset()
{
    const FastViewport* leading = Leading();
    const ISize size = baseSize(leading);
    const DPoint pivot = HasImage() ? DPoint{size.width / 2.0, size.height / 2.0} : DPoint{};
    SetImagePivotScale(pivot, {1, 1}, false);
}

void MultiViewport::FitRect2Viewport(IRect imageRect, bool testZoomRange)
{
    const ISize total = TotalViewportSize();
    if (total.width == 0 && total.height == 0)
        return;
    const double w = imageRect.width();
    const double h = imageRect.height();
    // Only a rectangle empty in both directions is refused. With one side zero its ratio is
    // infinite, and the smaller ratio below comes from the other side.
    if (std::fabs(w) <= GPU::kMicro && std::fabs(h) <= GPU::kMicro)
        return;
    // The smaller ratio shows the whole rectangle: 2000 x 1000 in 800 x 600 gives 0.4 and 0.6, so
    // 0.4 is used.
    const double s = fitScale(std::min(total.width / w, total.height / h), testZoomRange);
    SetImagePivotScale({(imageRect.x0 + imageRect.x1) / 2.0, (imageRect.y0 + imageRect.y1) / 2.0}, {s, s}, false);
}

void MultiViewport::Fit2Viewport(bool testZoomRange)
{
    FitRect2Viewport(BaseImageRect(), testZoomRange);
}

// Fits one side only, so the image may extend beyond the viewport along the other.
void MultiViewport::FitAxis(bool width, bool testZoomRange)
{
    const ISize image = BaseImageSize();
    const ISize total = TotalViewportSize();
    const double extent = width ? total.width : total.height;
    const double side = width ? image.width : image.height;
    if (std::fabs(extent) <= GPU::kMicro || std::fabs(side) <= GPU::kMicro)
        return;
    const double s = fitScale(extent / side, testZoomRange);
    SetImagePivotScale({image.width / 2.0, image.height / 2.0}, {s, s}, false);
}

void MultiViewport::FitWidth2Viewport(bool testZoomRange) { FitAxis(true, testZoomRange); }

void MultiViewport::FitHeight2Viewport(bool testZoomRange) { FitAxis(false, testZoomRange); }

void MultiViewport::FitFilled2Viewport()
{
    const ISize total = TotalViewportSize();
    const ISize image = BaseImageSize();
    // Compares the height and width ratios multiplied out, which avoids dividing by an empty image
    // side, and fits the side needing the larger scale. For 2000 x 1000 in 800 x 600, 1200000
    // exceeds 800000, so the height is fitted at 0.6 and the 1200 pixels of width cover the 800.
    if (double(total.height) * image.width > double(total.width) * image.height)
        FitHeight2Viewport(false);
    else
        FitWidth2Viewport(false);
}

void MultiViewport::SetImagePivotScale(DPoint imagePivot, DPoint imageScale, bool testZoomRange)
{
    DriveLeading(imagePivot, imageScale, testZoomRange);
}

void MultiViewport::SetImagePivot(DPoint imagePivot, bool testPivotChange)
{
    DriveLeading(imagePivot, std::nullopt, testPivotChange);
}

// The leading viewport takes the view, the other follows through the relay. Divided, the
// pivot is that of the combined view; viewport 0 gets the pivot its own part needs.
void MultiViewport::DriveLeading(DPoint imagePivot, std::optional<DPoint> imageScale, bool test)
{
    FastViewport* leading = Leading();
    // While a synchronisation is running, a setter called from one of its signals is ignored,
    // which prevents the viewports from driving each other in circles.
    if (!leading || syncGuard != kNoViewport)
        return;
    syncGuard = LeadingIndex();
    GPU::ViewTransform& view = leading->View();
    DPoint pivot = imagePivot;
    if (splitMode == 2) {
        const ISize size = view.viewportSize();
        // combinedPivot receives the limited pivot before the view changes, because the handlers
        // for the signals of that change read it to place the other viewport.
        pivot = ViewportPivot(imagePivot, imageScale.value_or(view.scale()), CombinedRect(0, size, TotalViewportSize()),
                              size, &combinedPivot);
    }
    if (imageScale)
        view.setImagePivotScale(pivot, *imageScale, test);
    else
        view.setImagePivot(pivot, test);
    // Undivided, the stored pivot is read back from the view after the change, so it holds what
    // the view took over and not what was asked for.
    if (splitMode != 2)
        combinedPivot = view.pivot();
    syncGuard = kNoViewport;
}

// Zooms around the present pivot. ImagePivot supplies the combined one when divided, which is the
// form DriveLeading expects.
void MultiViewport::SetImageZoom(double imageZoom, bool testZoomRange)
{
    SetImagePivotScale(ImagePivot(), {imageZoom, imageZoom}, testZoomRange);
}

void MultiViewport::SetImagePivotZoom(DPoint imagePivot, double imageZoom, bool testZoomRange)
{
    SetImagePivotScale(imagePivot, {imageZoom, imageZoom}, testZoomRange);
}

void MultiViewport::SetImageScale(DPoint imageScale, bool testZoomRange)
{
    SetImagePivotScale(ImagePivot(), imageScale, testZoomRange);
}

void MultiViewport::EmitDefferedUpdate(bool clickOperation)
{
    if (auto* window = gpu ? qobject_cast<ImageWindow*>(gpu->parentWidget()) : nullptr)
        window->restartDeferredUpdate(clickOperation);
}

void MultiViewport::Repaint(int deferMS)
{
    for (FastViewport* viewport : {viewports[0], viewports[1]})
        if (viewport)
            viewport->Repaint(deferMS);
    if (divider->isVisible())
        divider->Repaint(deferMS);
}

// The relay: a signal of the viewport being driven (or of any, when none is) goes on; in the
// split modes that show both images it first makes the other viewport follow.
bool MultiViewport::RelaySignal(int bit)
{
    // sender() is valid only within a slot called by a signal, so this has to be called directly
    // from the handlers. True tells the handler to emit the signal itself; false means that it is
    // dropped or left to ApplyPendingSync.
    const int source = IndexOf(sender());
    // A viewport that is only following stays silent.
    if (syncGuard != kNoViewport && source != syncGuard)
        return false;
    if (splitMode == 0 || splitMode == 1)
        return true;
    if (bit == PendingSync::BaseImage) {
        // A new image makes the collected changes obsolete, as the other viewport is now
        // synchronised from the current state.
        pending.clear();
        SyncFrom(source);
        return true;
    }
    pending.add(source, bit);
    ApplyPendingSync();
    return false;
}

void MultiViewport::SyncFrom(int source)
{
    // The previous guard is restored and not simply cleared, since this can run inside
    // DriveLeading while its guard is still needed.
    const int guard = syncGuard;
    syncGuard = source;
    SyncViewports(source, kNoViewport, false);
    syncGuard = guard;
}

void MultiViewport::ApplyPendingSync()
{
    if (!pending.waiting())
        return;
    // Source and flags are copied and the record is emptied before synchronising, so that changes
    // arriving during it are collected afresh.
    const int source = pending.source();
    const int flags = pending.flags();
    pending.clear();
    SyncFrom(source);
    const FastViewport* from = Viewport(source);
    if (!from)
        return;
    // Sent after the other viewport has followed, so listeners find both in step. The values are
    // read from the source now and may be newer than those in the original signals.
    if (flags & PendingSync::Zoomed)
        emit ImageZoomed(from->ImageScale().x);
    if (flags & PendingSync::Moved)
        emit ViewportMoved(from->View().pivot());
    if (flags & PendingSync::Sized)
        emit ViewportSized(from->View().viewportSize());
}

void MultiViewport::OnSetBaseImage()
{
    if (updateLock > 0)
        return;
    if (splitMode == 2) {
        const int source = IndexOf(sender());
        if (source == 0) {
            // Setting the same view again makes DriveLeading limit the combined pivot to the size
            // of the new image.
            SetImagePivotScale(ImagePivot(), viewports[0] ? viewports[0]->ImageScale() : DPoint{1, 1}, true);
        } else if (source == 1) {
            pending.clear();
            // The combined view belongs to viewport 0, so a new image in viewport 1 is first
            // fitted to that view before the usual relay runs.
            SyncFrom(0);
        }
    }
    if (RelaySignal(PendingSync::BaseImage))
        emit SetBaseImage();
}

void MultiViewport::OnImageZoomed(double imageZoom)
{
    if (updateLock == 0 && RelaySignal(PendingSync::Zoomed))
        emit ImageZoomed(imageZoom);
}

void MultiViewport::OnViewportMoved(DPoint imagePivot)
{
    if (updateLock == 0 && RelaySignal(PendingSync::Moved))
        emit ViewportMoved(imagePivot);
}

void MultiViewport::OnViewportSized(ISize viewportSize)
{
    if (updateLock == 0 && RelaySignal(PendingSync::Sized))
        emit ViewportSized(viewportSize);
}

// Not held back by updateLock. viewports[0] needs no test, as only a viewport in that slot is
// connected here.
void MultiViewport::OnEffectSchemeChanged(GPU::ViewportEffect effect)
{
    if (effect == GPU::ViewportEffect::Background && viewports[1])
        viewports[1]->SetBackgroundColor(viewports[0]->BackgroundColor());
    emit EffectSchemeChanged(effect);
}

// Makes the other viewport match the source, or only the target if one is named. With requested
// set it reads and writes the requested values in place of the current ones. A source without an
// image has no view to pass on.
void MultiViewport::SyncViewports(int source, int target, bool requested)
{
    const FastViewport* from = Viewport(source);
    if (source == target || !showsImage(from))
        return;
    const GPU::ViewTransform& sourceView = from->View();
    const DPoint ps = requested ? sourceView.requestedPivot() : sourceView.pivot();
    const DPoint ss = requested ? sourceView.requestedScale() : sourceView.scale();
    for (int index : {0, 1}) {
        FastViewport* to = Viewport(index);
        if (index == source || !to || (target != kNoViewport && target != index))
            continue;
        GPU::ViewTransform& view = to->View();
        if (!showsImage(to)) {
            // Without an image there is no size to convert by, so the source's values are stored
            // unchanged as a request.
            view.setRequestedPivotScale(ps, ss);
            continue;
        }
        // Images of different size are shown equally large. From 2000 to 1000 pixels wide r is 2,
        // so scale 0.5 becomes 1 and pivot 800 becomes 400, and both images measure 1000 on
        // screen.
        const DPoint r = ratio(sourceView.baseImageSize(), view.baseImageSize());
        DPoint st = times(ss, r);
        DPoint pt;
        // Divided, each viewport shows its part of the combined view of viewport 0's image;
        // without that image there is no combined view, and the follower copies the source.
        if (splitMode == 2 && index == 1 && ShowsImage(0)) {
            const GPU::ViewTransform& first = viewports[0]->View();
            const DPoint s0 = requested ? first.requestedScale() : first.scale();
            const ISize size = view.viewportSize();
            // The part is worked out in pixels of viewport 0's image and only then converted to
            // viewport 1's own with q.
            const DPoint p = ViewportPivot(combinedPivot, s0, CombinedRect(1, size, TotalViewportSize()), size);
            const DPoint q = ratio(first.baseImageSize(), view.baseImageSize());
            pt = over(p, q);
            st = times(q, s0);
        } else if (splitMode == 2 && index == 0) {
            const ISize size = view.viewportSize();
            // st is already the source's scale converted to viewport 0's image, so the pivot needs
            // no further conversion.
            pt = ViewportPivot(combinedPivot, st, CombinedRect(0, size, TotalViewportSize()), size);
        } else {
            pt = over(ps, r);
        }
        if (requested)
            view.setRequestedPivotScale(pt, st);
        else
            view.setImagePivotScale(pt, st, false);
    }
}

// Works from the size and area passed in, not from the viewport's present size, and sets only
// requested values; ReapplyViews has views applied afterwards if they need it. Viewport 1 takes
// its scale from viewport 0 if both show an image, otherwise each keeps its own.
void MultiViewport::PlaceViewport(int index, ISize viewportSize, DRect combinedRect)
{
    FastViewport* viewport = Viewport(index);
    if (!viewport)
        return;
    GPU::ViewTransform& view = viewport->View();
    if (index == 1 && showsImage(viewport) && ShowsImage(0)) {
        const GPU::ViewTransform& first = viewports[0]->View();
        const DPoint s0 = first.requestedScale();
        const DPoint p = ViewportPivot(combinedPivot, s0, combinedRect, viewportSize);
        const DPoint q = ratio(first.baseImageSize(), view.baseImageSize());
        view.setRequestedPivotScale(over(p, q), times(q, s0));
        return;
    }
    view.setRequestedPivot(ViewportPivot(combinedPivot, view.requestedScale(), combinedRect, viewportSize));
}

// Makes the view of the given viewport the starting point of the combined one, so the image does
// not jump when the split begins.
void MultiViewport::EnterDivided(int fromIndex)
{
    const FastViewport* from = Viewport(fromIndex);
    if (!from)
        return;
    if (fromIndex == 1 && showsImage(from) && ShowsImage(0)) {
        GPU::ViewTransform& first = viewports[0]->View();
        // Coming from viewport 1, its view is converted to viewport 0's image: from 1000 to 2000
        // pixels wide r is 0.5, so scale 1 becomes 0.5 and pivot 400 becomes 800.
        const DPoint r = ratio(from->View().baseImageSize(), first.baseImageSize());
        const DPoint f = times(from->ImageScale(), r);
        if (!GPU::nearWithinMicro(f, first.scale()))
            first.setRequestedScale(f);
        combinedPivot = over(from->View().pivot(), r);
        return;
    }
    combinedPivot = from->View().pivot();
}

// Hands the combined pivot back to the viewports as their own, so each is centred where the
// combined view was. Viewport 1 follows only if both images are there to convert between.
void MultiViewport::LeaveDivided()
{
    if (!viewports[0])
        return;
    GPU::ViewTransform& first = viewports[0]->View();
    first.setPivotClamp(0);
    first.setRequestedPivot(combinedPivot);
    if (ShowsImage(1) && ShowsImage(0)) {
        GPU::ViewTransform& second = viewports[1]->View();
        second.setPivotClamp(0);
        const DPoint q = ratio(first.baseImageSize(), second.baseImageSize());
        second.setRequestedPivotScale(over(combinedPivot, q), times(q, first.scale()));
    }
}

void MultiViewport::ReapplyViews()
{
    // showsImage also rejects empty slots, so it has to be tested before the view is reached.
    for (FastViewport* viewport : {viewports[0], viewports[1]})
        if (showsImage(viewport) && viewport->View().needsReapply())
            viewport->View().reapplyView();
}

// The amount to add to a point in the combined area to get viewport 0's coordinates; going the
// other way it is subtracted. With an area starting at -600, x 50 in viewport 0 is 650 in the
// combined area. Local coordinates with viewport 0 active are its own already and need no shift.
DPoint MultiViewport::CombinedShift(bool local) const
{
    if (splitMode != 2 || (local && activeIndex == 0) || !viewports[0])
        return {};
    const DRect rect = CombinedRect(0, viewports[0]->View().viewportSize(), TotalViewportSize());
    return {rect.x0, rect.y0};
}

DPoint MultiViewport::ImageToViewportPoint(DPoint p, bool local) const
{
    const FastViewport* leading = Leading();
    if (!leading)
        return {};
    const DPoint v = leading->ImageToViewportPoint(p, nullptr);
    const DPoint shift = CombinedShift(local);
    return {v.x - shift.x, v.y - shift.y};
}

DRect MultiViewport::ImageToViewportRect(DRect r, bool local) const
{
    const FastViewport* leading = Leading();
    if (!leading)
        return {};
    const DRect v = leading->View().imageToViewportBounds(r);
    const DPoint shift = CombinedShift(local);
    return v.translated(-shift.x, -shift.y);
}

DPoint MultiViewport::ViewportToImagePoint(DPoint p, bool local) const
{
    const FastViewport* leading = Leading();
    if (!leading)
        return {};
    const DPoint shift = CombinedShift(local);
    return leading->ViewportToImagePoint({p.x + shift.x, p.y + shift.y}, nullptr);
}

// The shift is added before the conversion, because the leading view only knows its own
// coordinates.
DRect MultiViewport::ViewportToImageRect(DRect r, bool local) const
{
    const FastViewport* leading = Leading();
    if (!leading)
        return {};
    const DPoint shift = CombinedShift(local);
    return leading->View().viewportToImageRect(r.translated(shift.x, shift.y));
}

DRect MultiViewport::VisibleImageRect(bool clipToImage) const
{
    const FastViewport* leading = Leading();
    if (!leading)
        return {};
    if (splitMode != 2)
        return leading->VisibleImageRect(nullptr, clipToImage);
    const GPU::ViewTransform& first = viewports[0]->View();
    // The whole combined area goes through viewport 0's view, so the result includes the part of
    // the image that lies under viewport 1.
    DRect visible = first.viewportToImageRect(CombinedRect(0, first.viewportSize(), TotalViewportSize()));
    if (clipToImage && !visible.isEmpty()) {
        const ISize image = BaseImageSize();
        visible = visible.intersected({0, 0, double(image.width), double(image.height)});
    }
    return visible;
}

} // namespace Vemra::DataView
