#pragma once
// The image view of the main window: the "After" (result, viewport 0) and "Before" (source,
// viewport 1) images on one GPU widget, one at a time in tabs, side by side or divided, at one
// shared zoom and pivot. The window keeps its scrollbars and zoom box in step with the view,
// carries out split-mode and tab changes, floats the progress widget over the view, relays the
// view's signals, and reports each settled change of the view once, as DefferedUpdate.
// GUI thread only.

#include "dataview/PenTracker.h"

#include "gpu/ViewTransform.h"
#include "gpu/ViewportEffect.h"
#include "gui/panels/SplitPanel.h"

#include <QFrame>
#include <QPointer>

#include <memory>

class QButtonGroup;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace Vemra::GPU {
class FastViewport;
class GPUWidget;
} // namespace Vemra::GPU

namespace Vemra::DataView {

class AbstractTool;
class ImageWindowLayout;
class MoveTool;
class MultiViewport;
class RulerAssistant;
class Navigator;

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
    RulerAssistant* rulerAssistant() { return assistant; }
    const RulerAssistant* rulerAssistant() const { return assistant; }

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
    // The rulers' unit changed.
    void emitInternalAssistantChanged() { emit InternalAssistantChanged(); }

    // The tool that gets the view's input; a pushed temporary tool takes it meanwhile.
    void setTool(AbstractTool* tool);
    AbstractTool* tool() const { return activeTool; }
    // Pushes a tool over the active one, or pops it with null.
    void setTemporaryTool(AbstractTool* tool);
    bool hasTemporaryTool() const { return temporaryTool != nullptr; }
    // The Space bar's pan tool.
    MoveTool& panTool() const { return *spacePan; }
    bool toolMaySetCursor(const AbstractTool* tool) const;
    // With it on, holding the left button in tabbed mode shows the other tab.
    void setTabToggleByClick(bool on) { tabToggleByClick = on; }
    // Binds the navigator to this window's viewports (null unbinds).
    void setNavigator(Navigator* navigator);
    Navigator* navigator() const { return boundNavigator; }
    // A tool going away while attached: the window forgets it.
    void toolDestroyed(AbstractTool* tool);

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
    void InternalAssistantChanged();
    void SplitModeChanged(int mode);
    void SplitDirectionChanged(int dir);
    void SplitTabbedIndexChanged(int tabIndex);
    void SetBaseImage();
    void ImageZoomed(double imageZoom);
    void ViewportMoved(Vemra::GPU::DPoint imagePivot);
    void ViewportSized(ISize viewportSize);
    void NavigatorSized(ISize viewportSize);
    void EffectSchemeChanged(Vemra::GPU::ViewportEffect effect);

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
    // The zoom box shows the view's zoom.
    void ShowZoom();
    void OnSetBaseImage();
    void OnImageZoomed(double imageZoom);
    void OnViewportMoved(DPoint imagePivot);
    void OnViewportSized(ISize viewportSize);
    void OnZoomBoxChanged();
    void OnMenuSplitDivider(int percent);
    void NavigatorDestoryed(QObject* object);
    void OnNavigatorSized(ISize viewportSize);
    void NavigatorShown(bool shown);

    // Input routing.
    bool FilterViewEvent(QEvent* event, int64_t time);
    bool FilterPress(QMouseEvent* event, int64_t time);
    bool FilterRelease(QMouseEvent* event, int64_t time);
    bool FilterDoubleClick(QMouseEvent* event, int64_t time);
    bool FilterMove(QMouseEvent* event, int64_t time);
    bool FilterKey(QKeyEvent* event, int64_t time);
    bool FilterWheel(QWheelEvent* event, int64_t time);
    void FilterOtherWidget(QObject* watched, QEvent* event, int64_t time);
    void RefreshCursorUnder(QPoint global);
    void FocusFollowsPointer(QPoint local);
    void DividerPress(QMouseEvent* event);
    AbstractTool* ReceivingTool() const;
    bool ToolAcceptsActiveViewport() const;
    bool ToolWorksOnActiveViewport(const AbstractTool* tool) const;
    Qt::MouseButtons AdjustedButtons(Qt::MouseButtons buttons) const;
    Qt::KeyboardModifiers AdjustedModifiers(Qt::KeyboardModifiers modifiers) const;
    const PenState* PenStateFor(QMouseEvent* event, int64_t time, bool updatePointerType);
    QPoint ActivePosition(QPoint global) const;
    QPoint CursorPosition() const;
    bool UpdateHover(FastViewport* item, QPoint global);
    void LeaveHovered();
    void SwitchPanTool(int mode);
    void PushTemporary(AbstractTool* tool);
    void PopTemporary(int mode);
    void ToggleTab();
    // A pan or tab toggle whose Space or button release will never arrive.
    void EndPendingGestures();
    void StepZoomBox(int steps);
    void RestartTimer(int periodMs);
    bool FilterProgressEvent(QObject* watched, QEvent* event);

    MultiViewport* views;
    GPU::GPUWidget* gpu;
    ImageWindowLayout* layoutOfWindow;
    RulerAssistant* assistant;
    QButtonGroup* tabGroup;
    int timerId = 0;
    bool scrollDrag = false;
    bool placingProgress = false;
    FastViewport* lastViewport = nullptr;
    std::unique_ptr<MoveTool> spacePan;
    AbstractTool* activeTool = nullptr;
    Navigator* boundNavigator = nullptr;
    AbstractTool* temporaryTool = nullptr;
    QPointer<FastViewport> hovered;
    int cursorDepth = 1;
    Qt::MouseButtons carriedButtons;
    Qt::KeyboardModifiers carriedModifiers;
    Qt::MouseButtons suppressedButtons;
    Qt::KeyboardModifiers suppressedModifiers;
    QPoint panStart;
    int enterBalance = 0;
    PenTracker pens;
    PenState defaultPen;
    bool tabToggleByClick = false;
    int tabToggleState = 0;
    // Pop-up and tool windows shown while this window is visible.
    int openPopups = 0;
    // Wheel units not yet making a whole step (touchpads send small deltas).
    int wheelRest = 0;
    DPoint lastScale;
    DRect lastVisible;
};

} // namespace Vemra::DataView
