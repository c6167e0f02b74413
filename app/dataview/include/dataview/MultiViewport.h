#pragma once
// The viewports of one image window: up to two image viewports ("After" is 0, "Before" is 1)
// and a thin divider viewport, all drawing into one GPU widget. The group keeps one zoom and
// one pivot: in tabbed and side-by-side modes the follower shows the same part of its own
// image at the same size on screen; in divided mode the two viewports show adjacent parts of
// one combined view. Only the driven viewport's signals reach the window; the follower's are
// swallowed while it is being synced. GUI thread only.
//
// Split modes: 0 single, 1 tabbed, 2 divided, 3 side by side. Direction 0 puts the viewports
// side by side with a vertical divider, any other value stacks them. Not swapped, viewport 1
// comes first (left or top).

#include "dataview/PendingSync.h"

#include "gpu/Decoration.h"
#include "gpu/ViewTransform.h"
#include "gpu/ViewportEffect.h"

#include <QObject>
#include <QPoint>

#include <optional>

namespace Vemra::GPU {
class FastViewport;
class GPUWidget;
} // namespace Vemra::GPU

namespace Vemra::DataView {

using GPU::DPoint;
using GPU::DRect;
using GPU::FastViewport;
using GPU::GPUWidget;
using GPU::IRect;

// The pixels between the two viewports of a split.
inline constexpr int kDividerWidth = 3;
// No viewport: an active index, a sync guard or a pending source at rest.
inline constexpr int kNoViewport = 2;

class MultiViewport : public QObject {
    Q_OBJECT
public:
    explicit MultiViewport(QObject* parent = nullptr);
    ~MultiViewport() override;

    // Plain accessors; the layout does the work of a change.
    int SplitMode() const { return splitMode; }
    void SetSplitMode(int mode) { splitMode = mode; }
    int SplitDirection() const { return splitDirection; }
    void SetSplitDirection(int direction) { splitDirection = direction; }
    bool SplitSwapped() const { return swapped; }
    void SetSplitSwapped(bool set) { swapped = set; }
    int ActiveIndex() const { return activeIndex; }
    void SetActiveIndex(int index) { activeIndex = index; }
    double DividerFraction() const { return fractions[splitDirection == 0 ? 0 : 1]; }
    void SetDividerFraction(double fraction) { fractions[splitDirection == 0 ? 0 : 1] = fraction; }

    FastViewport* Viewport(int index) const;
    FastViewport* ActiveViewport() const { return Viewport(activeIndex); }
    FastViewport* DividerViewport() const { return divider; }
    // The line drawn along the middle of the divider (shape 1).
    GPU::Decoration& DividerLine() { return dividerLine; }
    // The viewport on show in tabbed mode, else viewport 0: the view queries read it.
    int LeadingIndex() const { return splitMode == 1 ? activeIndex : 0; }
    int IndexOf(const QObject* viewport) const;
    // The viewport whose image the view is about: the active one when it shows an image, else
    // (except in tabbed mode) the other one when that does; kNoViewport otherwise.
    int ImageViewportIndex() const;
    bool HasImage() const { return ImageViewportIndex() != kNoViewport; }
    // Installs viewport 0 or 1; a replaced one is detached and deleted later.
    void SetViewport(int index, FastViewport* viewport);
    void SetGPUWidget(GPUWidget* widget);
    GPUWidget* Widget() const { return gpu; }
    void SetMouseTracking(bool on);
    // The visible viewport under a global point of the GPU widget, the divider only when asked.
    FastViewport* ViewportAt(QPoint globalPos, bool includeDivider) const;

    DPoint ImagePivot() const;
    DPoint ImageScale() const;
    double ImageZoom() const;
    ISize BaseImageSize() const;
    IRect BaseImageRect() const;
    DPoint ScaledImageSize() const;
    // Divided: the extents add up along the split axis (without the divider), the larger one
    // counts across it. Otherwise the leading viewport's size.
    ISize TotalViewportSize() const;
    // Viewport index's share of the combined view, in its own pixels, for its size and the total.
    DRect CombinedRect(int index, ISize viewportSize, ISize total) const;

    // local: the caller works in the active viewport's pixels; otherwise, in divided mode,
    // in combined coordinates (origin at the first viewport's corner).
    DPoint ImageToViewportPoint(DPoint p, bool local) const;
    DRect ImageToViewportRect(DRect r, bool local) const;
    DPoint ViewportToImagePoint(DPoint p, bool local) const;
    DRect ViewportToImageRect(DRect r, bool local) const;
    DRect VisibleImageRect(bool clipToImage) const;

    // While held, the viewports' signals are ignored.
    void BeginUpdate() { ++updateLock; }
    void EndUpdate() { --updateLock; }
    void EmitViewportMoved() { emit ViewportMoved(ImagePivot()); }

    // Makes target (kNoViewport: both) follow source, with its requested or effective view.
    void SyncViewports(int source, int target, bool requested);
    void SyncRequested(int source, int target) { SyncViewports(source, target, true); }

    // Used by the layout while it changes the split: the request a viewport is to show once
    // its new rectangle is set, and the change into and out of divided mode.
    void PlaceViewport(int index, ISize viewportSize, DRect combinedRect);
    void EnterDivided(int fromIndex);
    void LeaveDivided();
    void ReapplyViews();

public slots:
    void Reset();
    void FitRect2Viewport(IRect imageRect, bool testZoomRange = true);
    void Fit2Viewport(bool testZoomRange = false);
    void FitWidth2Viewport(bool testZoomRange = false);
    void FitHeight2Viewport(bool testZoomRange = false);
    // Fills the whole total viewport with the image.
    void FitFilled2Viewport();
    void SetImagePivot(Vemra::GPU::DPoint imagePivot, bool testPivotChange = true);
    void SetImageZoom(double imageZoom, bool testZoomRange = true);
    void SetImagePivotZoom(Vemra::GPU::DPoint imagePivot, double imageZoom, bool testZoomRange = true);
    void SetImageScale(Vemra::GPU::DPoint imageScale, bool testZoomRange = true);
    void SetImagePivotScale(Vemra::GPU::DPoint imagePivot, Vemra::GPU::DPoint imageScale, bool testZoomRange = true);
    // Restarts the image window's deferred update: 100 ms after a click, else 30 ms.
    void EmitDefferedUpdate(bool clickOperation);
    void Repaint(int deferMS = 0);
    void OnDestroyedGPU();

signals:
    void SetBaseImage();
    void ImageZoomed(double imageZoom);
    void ViewportMoved(Vemra::GPU::DPoint imagePivot);
    void ViewportSized(ISize viewportSize);
    // A look of viewport 0 changed (0 background, 1 transparency, 2 overlay, 3 mask colour,
    // 4 line pattern); viewport 1 has taken its background already.
    void EffectSchemeChanged(Vemra::GPU::ViewportEffect effect);

private:
    void OnSetBaseImage();
    void OnImageZoomed(double imageZoom);
    void OnViewportMoved(Vemra::GPU::DPoint imagePivot);
    void OnViewportSized(ISize viewportSize);
    void OnEffectSchemeChanged(Vemra::GPU::ViewportEffect effect);
    // Sets the view of the leading viewport: pivot and scale, or with no scale only the pivot
    // (test then means testPivotChange).
    void DriveLeading(DPoint imagePivot, std::optional<DPoint> imageScale, bool test);
    bool RelaySignal(int bit);
    void ApplyPendingSync();
    // Runs SyncViewports from source to both with the guard on source.
    void SyncFrom(int source);
    void FitAxis(bool width, bool testZoomRange);
    // The pivot viewport i needs for the combined pivot: kept inside the image, or centred
    // when the image is smaller than the combined view. Also gives the clamped pivot.
    DPoint ViewportPivot(DPoint combined, DPoint scale, const DRect& rect, ISize size, DPoint* clamped = nullptr) const;
    // What turns viewport 0's pixels into combined coordinates for a mapping call.
    DPoint CombinedShift(bool local) const;
    FastViewport* Leading() const { return Viewport(LeadingIndex()); }
    bool ShowsImage(int index) const;
    void Attach(FastViewport* viewport);
    void Detach(FastViewport* viewport);

    int splitMode = 0;
    int splitDirection = 0;
    bool swapped = false;
    int activeIndex = 0;
    int syncGuard = kNoViewport;
    int updateLock = 0;
    double fractions[2] = {0.5, 0.5};
    DPoint combinedPivot;
    PendingSync pending;
    GPUWidget* gpu = nullptr;
    FastViewport* viewports[2] = {nullptr, nullptr};
    FastViewport* divider = nullptr;
    GPU::Decoration dividerLine;
};

} // namespace Vemra::DataView
