#pragma once
// The image view of the main window: the "After" (result, viewport 0) and "Before" (source,
// viewport 1) images on one GPU widget, one at a time in tabs, side by side or divided, at one
// shared zoom and pivot. The window keeps its scrollbars and zoom box in step with the view,
// carries out split-mode and tab changes, floats the progress widget over the view, relays the
// view's signals, and reports each settled change of the view once, as DefferedUpdate.
// GUI thread only.

#include "gpu/ViewTransform.h"
#include "gui/SplitPanel.h"

#include <QFrame>

class QButtonGroup;

namespace Vemra::GPU {
class FastViewport;
class GPUWidget;
} // namespace Vemra::GPU

namespace Vemra::DataView {

class ImageWindowLayout;
class MultiViewport;

using GPU::DPoint;
using GPU::DRect;
using GPU::FastViewport;
using GPU::IRect;

class ImageWindow : public QFrame, public GUI::SplitViewControl {
    Q_OBJECT
public:
    explicit ImageWindow(QWidget* parent = nullptr);
    ~ImageWindow() override;

    FastViewport* masterViewport() const;
    // Null until a split mode first needs the "Before" viewport.
    FastViewport* slaveViewport() const;
    FastViewport* viewport(int index) const;
    FastViewport* activeViewport() const;
    int activeViewportIndex() const;
    // The viewport on show in tabbed mode, viewport 0 in the other modes.
    FastViewport* currentViewport() const;
    GPU::GPUWidget* gpuWidget() const { return gpu; }
    MultiViewport* multiViewport() const { return views; }
    ImageWindowLayout* windowLayout() const { return layoutOfWindow; }

    QWidget* progressWidget() const;
    // Floats the widget over the top of the view, shown delayMs later; null removes it.
    void setProgressWidget(QWidget* widget, int delayMs);

    // The split panel's view.
    QWidget* splitViewWidget() override { return this; }
    int splitMode() const override;
    int splitDirection() const override;
    bool splitSwapped() const override;
    void setSplitSwapped(bool swapped) override;
    void setSplitMode(int mode, int dir) override;
    void setViewportBackground(const QColor& color) override;
    QColor viewportBackground() const override;
    int splitTabbedIndex() const;
    void setSplitTabbedIndex(int tabIndex, bool emitSignal);

    double imageZoom() const;
    DPoint imageScale() const;
    DPoint imagePivot() const;
    bool hasImage() const;
    ISize imageSize() const;
    IRect imageRect() const;
    // The image does not fit the viewports at zoom 1.
    bool imageExceedsViewport() const;
    DPoint viewportToImage(DPoint point) const;
    DPoint imageToViewport(DPoint point) const;
    IRect viewportToImageRect(IRect rect) const;
    IRect imageToViewportRect(IRect rect) const;
    DRect visibleImageRect(bool clipToImage) const;

    // Restarts the deferred update: 100 ms after a click, else 30 ms.
    void restartDeferredUpdate(bool click);

public slots:
    void Reset();
    void FitRect2Viewport(Vemra::GPU::IRect imageRect, bool testZoomRange = true);
    void Fit2Viewport(bool testZoomRange = false);
    void FitWidth2Viewport(bool testZoomRange = false);
    void FitHeight2Viewport(bool testZoomRange = false);
    void FitFilled2Viewport();
    void SetImagePivot(Vemra::GPU::DPoint imagePivot, bool testPivotChange = true);
    void SetImageZoom(double imageZoom, bool testZoomRange = true);
    void SetImagePivotZoom(Vemra::GPU::DPoint imagePivot, double imageZoom, bool testZoomRange = true);
    void SetImageScale(Vemra::GPU::DPoint imageScale, bool testZoomRange = true);
    void SetImagePivotScale(Vemra::GPU::DPoint imagePivot, Vemra::GPU::DPoint imageScale, bool testZoomRange = true);

signals:
    void DefferedUpdate();
    void SplitModeChanged(int mode);
    void SplitDirectionChanged(int dir);
    void SplitTabbedIndexChanged(int tabIndex);
    void SetBaseImage();
    void ImageZoomed(double imageZoom);
    void ViewportMoved(Vemra::GPU::DPoint imagePivot);
    void ViewportSized(ISize viewportSize);
    void EffectSchemeChanged(int effect);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void Retranslate();
    void OnStyleChange();
    void UpdateViewportX();
    void UpdateViewportY();
    void ScrollTo(bool horizontal);
    void UpdateScrolls();
    void BeginDragScrolls();
    void EndDragScrolls();
    void ShowProgressWidget();
    void onTabClicked(int tabIndex, bool emitSignal = true);
    void OnResizeGPU();
    void OnSetBaseImage();
    void OnImageZoomed(double imageZoom);
    void OnViewportMoved(DPoint imagePivot);
    void OnViewportSized(ISize viewportSize);
    void OnZoomBoxChanged();
    void StepZoomBox(int steps);
    void RestartTimer(int periodMs);
    void WatchProgressWidget(QWidget* widget);

    MultiViewport* views;
    GPU::GPUWidget* gpu;
    ImageWindowLayout* layoutOfWindow;
    QButtonGroup* tabGroup;
    QWidget* watchedWindow = nullptr;
    int timerId = 0;
    bool scrollDrag = false;
    bool placingProgress = false;
    FastViewport* lastViewport = nullptr;
    DPoint lastScale;
    DRect lastVisible;
};

} // namespace Vemra::DataView
