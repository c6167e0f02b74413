/*
 * Joins the viewports, the scrollbars, the zoom box, the split tabs and the tools of one image
 * view. Commands and user input change the viewports; their signals come back here, where the
 * scrollbars and zoom box are brought in line, the tools are told and the signal is passed on.
 * Both ways restart a single timer, and when it runs out the view is compared with the last one
 * reported, so a burst of changes ends in at most one DefferedUpdate. A temporary tool blocks
 * changes of split mode and tab.
 */
#include "dataview/ImageWindow.h"

#include "dataview/AbstractTool.h"
#include "dataview/ImageWindowLayout.h"
#include "dataview/MoveTool.h"
#include "dataview/MultiViewport.h"
#include "dataview/RulerAssistant.h"

#include "application/VemraApplication.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gpu/ViewGeometry.h"
#include "gui/controls/SpinBoxBuster.h"
#include "gui/controls/VemraStyledPushBTab.h"
#include "kernel/Rounding.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "zoomscale/ZoomScale.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QTimerEvent>

#include <cmath>

namespace Vemra::DataView {
namespace {

// Quiet periods before a change of the view is reported.
constexpr int kAfterCommandMs = 30;
// The waits do not add up: the last restart decides, whichever period was running before.
constexpr int kAfterViewSignalMs = 100;
constexpr int kAfterResizeMs = 500;

// Exact comparison; a NaN never equals.
bool same(DPoint a, DPoint b) { return a.x == b.x && a.y == b.y; }
bool same(const DRect& a, const DRect& b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; }

} // namespace

ImageWindow::ImageWindow(QWidget* parent)
    : QFrame(parent), views(new MultiViewport), gpu(new GPU::GPUWidget(this)), spacePan(std::make_unique<MoveTool>())
{
    setObjectName(QStringLiteral("ImageWindow"));
    gpu->setObjectName(QStringLiteral("ImageWindowGPU"));
    views->setObjectName(QStringLiteral("ImageWindowMuliViewport"));
    // The viewports get their GPU widget before the first viewport is added, and the layout below
    // is built on both.
    views->SetGPUWidget(gpu);
    auto* after = new FastViewport;
    after->setObjectName(QStringLiteral("ImageWindowMasterViewport"));
    after->setVisible(true);
    views->SetViewport(0, after);

    layoutOfWindow = new ImageWindowLayout(this, views);
    assistant = new RulerAssistant(this);
    layoutOfWindow->SetRulerAssistant(assistant);

    setAutoFillBackground(true);
    // Setting this attribute sends a MouseTrackingChange event at once, which event() hands to the
    // viewports, so views must already exist.
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::WheelFocus);
    setFocusProxy(gpu);
    gpu->setFocus(Qt::OtherFocusReason);
    gpu->setAttribute(Qt::WA_MouseTracking);

    tabGroup = new QButtonGroup(this);
    // The button ids are the tab indexes, which lets onTabClicked() use the clicked id directly.
    tabGroup->addButton(layoutOfWindow->TabButton(1), 1);
    tabGroup->addButton(layoutOfWindow->TabButton(0), 0);
    layoutOfWindow->RetranslateTabs();
    connect(tabGroup, &QButtonGroup::idClicked, this, [this](int id) { onTabClicked(id); });

    UpdateScrolls();

    connect(gpu, &GPU::GPUWidget::ResizeGPU, this, &ImageWindow::OnResizeGPU);
    QScrollBar* horizontal = layoutOfWindow->HorizontalScrollBar();
    QScrollBar* vertical = layoutOfWindow->VerticalScrollBar();
    connect(horizontal, &QScrollBar::valueChanged, this, &ImageWindow::UpdateViewportX);
    connect(horizontal, &QScrollBar::sliderPressed, this, &ImageWindow::BeginDragScrolls);
    connect(horizontal, &QScrollBar::sliderReleased, this, &ImageWindow::EndDragScrolls);
    connect(vertical, &QScrollBar::valueChanged, this, &ImageWindow::UpdateViewportY);
    connect(vertical, &QScrollBar::sliderPressed, this, &ImageWindow::BeginDragScrolls);
    connect(vertical, &QScrollBar::sliderReleased, this, &ImageWindow::EndDragScrolls);
    connect(views, &MultiViewport::SetBaseImage, this, &ImageWindow::OnSetBaseImage);
    connect(views, &MultiViewport::ImageZoomed, this, &ImageWindow::OnImageZoomed);
    connect(views, &MultiViewport::ViewportSized, this, &ImageWindow::OnViewportSized);
    connect(views, &MultiViewport::ViewportMoved, this, &ImageWindow::OnViewportMoved);
    connect(views, &MultiViewport::EffectSchemeChanged, this, &ImageWindow::EffectSchemeChanged);

    QDoubleSpinBox* zoomBox = layoutOfWindow->ZoomBox();
    connect(zoomBox, &QDoubleSpinBox::editingFinished, this, &ImageWindow::OnZoomBoxChanged);
    zoomBox->setProperty("GlobalSliderModeDisable", true);
    auto* buster = new SpinBoxBuster(this);
    buster->install(zoomBox, [this](int steps) { StepZoomBox(steps); });

    // The filter sits on the application and not on one widget, so the destructor has to take it
    // out again.
    QCoreApplication::instance()->installEventFilter(this);
    // Under a plain application object the cast gives null and the window simply does not follow
    // language and style changes.
    if (auto* application = qobject_cast<VemraApplication*>(QCoreApplication::instance())) {
        connect(application, &VemraApplication::languageChanged, this, &ImageWindow::Retranslate);
        connect(application, &VemraApplication::styleChanged, this, &ImageWindow::OnStyleChange);
    }
}

ImageWindow::~ImageWindow()
{
    if (timerId != 0)
        killTimer(timerId);
    // Tools and the navigator let go of the viewports (a zoom tool's band) while they exist.
    setTool(nullptr);
    setNavigator(nullptr);
    QCoreApplication::instance()->removeEventFilter(this);
    // The layout drops its pointer before the assistant is deleted, and the viewports are
    // disconnected before they go, so that nothing they emit while being destroyed reaches this
    // half-dismantled window.
    layoutOfWindow->SetRulerAssistant(nullptr);
    delete assistant;
    assistant = nullptr;
    disconnect(views, nullptr, this, nullptr);
    delete views;
    views = nullptr;
}

FastViewport* ImageWindow::masterViewport() const { return views->Viewport(0); }
FastViewport* ImageWindow::slaveViewport() const { return views->Viewport(1); }
FastViewport* ImageWindow::viewport(int index) const { return views->Viewport(index); }
FastViewport* ImageWindow::activeViewport() const { return views->ActiveViewport(); }
int ImageWindow::activeViewportIndex() const { return views->ActiveIndex(); }
FastViewport* ImageWindow::currentViewport() const { return views->Viewport(views->LeadingIndex()); }
QWidget* ImageWindow::progressWidget() const { return layoutOfWindow->ProgressWidget(); }
int ImageWindow::splitMode() const { return views->SplitMode(); }
int ImageWindow::splitDirection() const { return views->SplitDirection(); }
bool ImageWindow::splitSwapped() const { return views->SplitSwapped(); }
void ImageWindow::setSplitSwapped(bool swapped) { layoutOfWindow->ChangeSplitSwapped(swapped); }
int ImageWindow::splitTabbedIndex() const { return layoutOfWindow->CurrentTab(); }
double ImageWindow::imageZoom() const { return views->ImageZoom(); }
DPoint ImageWindow::imageScale() const { return views->ImageScale(); }
DPoint ImageWindow::imagePivot() const { return views->ImagePivot(); }
bool ImageWindow::hasImage() const { return views->HasImage(); }
ISize ImageWindow::imageSize() const { return views->BaseImageSize(); }
IRect ImageWindow::imageRect() const { return views->BaseImageRect(); }
DPoint ImageWindow::viewportToImage(DPoint point) const { return views->ViewportToImagePoint(point, true); }
DPoint ImageWindow::imageToViewport(DPoint point) const { return views->ImageToViewportPoint(point, true); }
DRect ImageWindow::visibleImageRect(bool clipToImage) const { return views->VisibleImageRect(clipToImage); }

// Compares image pixels with screen pixels one to one, so the answer is about the image at 100 %
// and does not depend on the current zoom. One axis that is too large is enough.
bool ImageWindow::imageExceedsViewport() const
{
    const ISize total = views->TotalViewportSize();
    const ISize image = views->BaseImageSize();
    return total.width < image.width || total.height < image.height;
}

// The corners are rounded to whole pixels, so converting a rectangle there and back need not
// return the same one.
IRect ImageWindow::viewportToImageRect(IRect rect) const
{
    const DRect r = views->ViewportToImageRect({double(rect.x0), double(rect.y0), double(rect.x1), double(rect.y1)}, true);
    return GPU::roundedHalfAway(r);
}

IRect ImageWindow::imageToViewportRect(IRect rect) const
{
    const DRect r = views->ImageToViewportRect({double(rect.x0), double(rect.y0), double(rect.x1), double(rect.y1)}, true);
    return GPU::roundedHalfAway(r);
}

// The commands: each goes to the viewports and the view is reported once it has settled.
#define IMAGE_WINDOW_COMMAND(Name, Params, Args) \
    void ImageWindow::Name Params                \
    {                                            \
        views->Name Args;                        \
        RestartTimer(kAfterCommandMs);           \
    }

// The restart comes after the call on purpose of order: signals raised during the call have by
// then set the 100 ms wait, and this replaces it with 30 ms.
IMAGE_WINDOW_COMMAND(Reset, (), ())
IMAGE_WINDOW_COMMAND(FitRect2Viewport, (IRect imageRect, bool testZoomRange), (imageRect, testZoomRange))
IMAGE_WINDOW_COMMAND(Fit2Viewport, (bool testZoomRange), (testZoomRange))
IMAGE_WINDOW_COMMAND(FitWidth2Viewport, (bool testZoomRange), (testZoomRange))
IMAGE_WINDOW_COMMAND(FitHeight2Viewport, (bool testZoomRange), (testZoomRange))
IMAGE_WINDOW_COMMAND(FitFilled2Viewport, (), ())
IMAGE_WINDOW_COMMAND(SetImagePivot, (DPoint imagePivot, bool testPivotChange), (imagePivot, testPivotChange))
IMAGE_WINDOW_COMMAND(SetImageZoom, (double imageZoom, bool testZoomRange), (imageZoom, testZoomRange))
IMAGE_WINDOW_COMMAND(SetImagePivotZoom, (DPoint imagePivot, double imageZoom, bool testZoomRange),
                     (imagePivot, imageZoom, testZoomRange))
IMAGE_WINDOW_COMMAND(SetImageScale, (DPoint imageScale, bool testZoomRange), (imageScale, testZoomRange))
IMAGE_WINDOW_COMMAND(SetImagePivotScale, (DPoint imagePivot, DPoint imageScale, bool testZoomRange),
                     (imagePivot, imageScale, testZoomRange))

#undef IMAGE_WINDOW_COMMAND

void ImageWindow::restartDeferredUpdate(bool click) { RestartTimer(click ? kAfterViewSignalMs : kAfterCommandMs); }

// At most one timer is pending. With a 100 ms wait, a change at 0 ms and another at 60 ms give one
// report at 160 ms.
void ImageWindow::RestartTimer(int periodMs)
{
    if (timerId != 0)
        killTimer(timerId);
    timerId = startTimer(periodMs, Qt::CoarseTimer);
}

void ImageWindow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timerId) {
        QFrame::timerEvent(event);
        return;
    }
    // Qt timers repeat, so this one is stopped by hand. The id is cleared before anything is
    // emitted; a handler that changes the view can then start a new wait that stays alive.
    killTimer(timerId);
    timerId = 0;
    FastViewport* active = views->ActiveViewport();
    if (!active) {
        // Forgetting the viewport makes the next active one count as changed, even at the old
        // scale and position.
        lastViewport = nullptr;
        return;
    }
    const DPoint scale = active->ImageScale();
    const DRect visible = active->VisibleImageRect(nullptr, true);
    // A view that moved and came back within the wait is not reported. All three values must
    // match, so switching to the other viewport is a change in itself.
    if (active == lastViewport && same(scale, lastScale) && same(visible, lastVisible))
        return;
    lastViewport = active;
    lastScale = scale;
    lastVisible = visible;
    ShowZoom();
    emit DefferedUpdate();
    // Only the active tool hears of this, and only if its mask has the active viewport's bit: mask
    // 1 with index 1 gives 1 & 2 = 0, so it is skipped.
    if (activeTool && (activeTool->viewportMask() & (1 << views->ActiveIndex())))
        activeTool->viewChanged();
}

void ImageWindow::UpdateScrolls()
{
    QScrollBar* horizontal = layoutOfWindow->HorizontalScrollBar();
    QScrollBar* vertical = layoutOfWindow->VerticalScrollBar();
    // Without the blockers, setting a range or value would run ScrollTo(), which moves the pivot
    // and could lead back here.
    const QSignalBlocker quietHorizontal(horizontal);
    const QSignalBlocker quietVertical(vertical);
    if (!views->HasImage()) {
        horizontal->setRange(0, 0);
        vertical->setRange(0, 0);
        return;
    }
    assistant->update(true, true, true, true);
    const ISize total = views->TotalViewportSize();
    const int vw = total.width * 100;
    const int vh = total.height * 100;
    const DPoint scaled = views->ScaledImageSize();
    const DPoint scale = views->ImageScale();
    const DPoint origin = views->ImageToViewportPoint({0, 0}, false);
    // The range is what does not fit, in hundredths: 800 scaled pixels in a view of 600 give 0 to
    // 20000. If the image is smaller, the maximum is negative and Qt keeps 0 as the only value.
    // Ranges are set before values because a value is clamped to the range in force.
    horizontal->setRange(0, roundHalfAwayToInt(scaled.x * 100) - vw);
    vertical->setRange(0, roundHalfAwayToInt(scaled.y * 100) - vh);
    // The image's corner lies at a negative viewport position once scrolled: -50.25 becomes 5025.
    horizontal->setValue(roundHalfAwayToInt(-100 * origin.x));
    vertical->setValue(roundHalfAwayToInt(-100 * origin.y));
    horizontal->setPageStep(vw);
    vertical->setPageStep(vh);
    // One step is one image pixel on screen, but at least 1, since a tiny scale would round to 0
    // and the arrows would stop working.
    horizontal->setSingleStep(std::max(1, roundHalfAwayToInt(100 * scale.x)));
    vertical->setSingleStep(std::max(1, roundHalfAwayToInt(100 * scale.y)));
}

void ImageWindow::UpdateViewportX() { ScrollTo(true); }

void ImageWindow::UpdateViewportY() { ScrollTo(false); }

// The scrollbars count hundredths of a screen pixel from the image's near edge.
void ImageWindow::ScrollTo(bool horizontal)
{
    if (!views->HasImage())
        return;
    const ISize total = views->TotalViewportSize();
    const DPoint scale = views->ImageScale();
    // Only the scrolled axis is replaced. The pivot is the image point at the view's centre, hence
    // the half extent: value 10000 in a view 600 wide at scale 2 gives (100 + 300) / 2 = 200.
    // UpdateScrolls() computes the reverse.
    DPoint pivot = views->ImagePivot();
    if (horizontal)
        pivot.x = (layoutOfWindow->HorizontalScrollBar()->value() / 100.0 + total.width * 0.5) / scale.x;
    else
        pivot.y = (layoutOfWindow->VerticalScrollBar()->value() / 100.0 + total.height * 0.5) / scale.y;
    views->SetImagePivot(pivot, true);
    // Left out while a slider is held; a move signalled by the viewports still restarts the wait
    // in OnViewportMoved(), and EndDragScrolls() starts the short one.
    if (!scrollDrag)
        RestartTimer(kAfterViewSignalMs);
}

void ImageWindow::BeginDragScrolls() { scrollDrag = true; }

void ImageWindow::EndDragScrolls()
{
    scrollDrag = false;
    RestartTimer(kAfterCommandMs);
}

// Writing to the box does not loop back into a zoom, because the window listens to
// editingFinished, which setValue() does not emit.
void ImageWindow::ShowZoom()
{
    // The view's zoom, as the navigator shows it: side by side or divided the other image is
    // drawn at whatever scale matches it, which is no zoom of the view.
    if (views->HasImage())
        layoutOfWindow->ZoomBox()->setValue(views->ImageZoom() * 100);
}

void ImageWindow::OnSetBaseImage()
{
    UpdateScrolls();
    ShowZoom();
    emit SetBaseImage();
}

void ImageWindow::OnImageZoomed(double imageZoom)
{
    UpdateScrolls();
    ShowZoom();
    // The temporary tool is told before the active one, and a tool with an empty mask not at all.
    // The scrollbars are already up to date at this point, and outside listeners come last.
    for (AbstractTool* tool : {temporaryTool, activeTool})
        if (tool && tool->viewportMask() != 0)
            tool->imageZoomed(imageZoom);
    emit ImageZoomed(imageZoom);
    RestartTimer(kAfterViewSignalMs);
}

void ImageWindow::OnViewportMoved(DPoint imagePivot)
{
    UpdateScrolls();
    for (AbstractTool* tool : {temporaryTool, activeTool})
        if (tool && tool->viewportMask() != 0)
            tool->viewportMoved(imagePivot);
    emit ViewportMoved(imagePivot);
    RestartTimer(kAfterViewSignalMs);
}

void ImageWindow::OnViewportSized(ISize viewportSize)
{
    UpdateScrolls();
    for (AbstractTool* tool : {temporaryTool, activeTool})
        if (tool && tool->viewportMask() != 0)
            tool->viewportSized(viewportSize);
    emit ViewportSized(viewportSize);
    RestartTimer(kAfterViewSignalMs);
}

void ImageWindow::OnResizeGPU()
{
    if (views->HasImage())
        RestartTimer(kAfterResizeMs);
}

void ImageWindow::OnZoomBoxChanged()
{
    const double value = layoutOfWindow->ZoomBox()->value();
    // Editing also finishes when the box merely loses focus. The tolerance keeps a rounded display
    // from changing the zoom: 0.33333 shown as 33.3 differs by 0.00033 and is left alone.
    if (std::fabs(views->ImageZoom() - value / 100) < 0.001)
        return;
    views->SetImageZoom(value / 100, true);
    RestartTimer(kAfterCommandMs);
}

void ImageWindow::StepZoomBox(int steps)
{
    QDoubleSpinBox* zoomBox = layoutOfWindow->ZoomBox();
    // Steps are even along the slider scale and not in percent; negative steps zoom out. Since
    // setValue() does not finish an edit, the change is applied by an explicit call.
    const double position = zoom_to_slider(zoomBox->value() / 100) + steps * 0.01;
    zoomBox->setValue(slider_to_zoom(position) * 100);
    OnZoomBoxChanged();
}

void ImageWindow::setSplitMode(int mode, int dir)
{
    // The request is dropped without a signal, so a caller cannot assume that the mode changed.
    if (temporaryTool)
        return;
    // With the mode unchanged only the direction is applied, and its signal goes out even if the
    // direction is the same as before.
    if (mode == views->SplitMode()) {
        layoutOfWindow->ChangeSplitDirection(dir);
        emit SplitDirectionChanged(dir);
        return;
    }
    layoutOfWindow->ChangeSplitMode(mode, dir);
    if (activeTool)
        activeTool->splitModeChanged(mode);
    emit SplitModeChanged(mode);
}

void ImageWindow::setSplitTabbedIndex(int tabIndex, bool emitSignal)
{
    if (tabIndex == layoutOfWindow->CurrentTab())
        return;
    layoutOfWindow->CheckTab(tabIndex);
    // Needed only if the layout still reports the old tab after CheckTab(). This takes the same
    // path as a click, so a temporary tool can refuse it here too.
    if (views->SplitMode() == 1 && layoutOfWindow->CurrentTab() != tabIndex)
        onTabClicked(tabIndex, emitSignal);
}

void ImageWindow::onTabClicked(int tabIndex, bool emitSignal)
{
    if (tabIndex == layoutOfWindow->CurrentTab())
        return;
    if (temporaryTool) {
        // The click has already checked the new button; checking the current tab's button again
        // undoes that in the exclusive group.
        layoutOfWindow->TabButton(layoutOfWindow->CurrentTab())->setChecked(true);
        return;
    }
    layoutOfWindow->SwitchTab(tabIndex);
    ShowZoom();
    // A silent switch also leaves the active tool uninformed, not just outside listeners.
    if (!emitSignal)
        return;
    if (activeTool)
        activeTool->tabIndexChanged(tabIndex);
    emit SplitTabbedIndexChanged(tabIndex);
}

void ImageWindow::setProgressWidget(QWidget* widget, int delayMs)
{
    if (widget == layoutOfWindow->ProgressWidget())
        return;
    layoutOfWindow->SetProgressWidget(widget);
    // Nothing is scheduled when the widget was removed with null. The delayed call is not tied to
    // this widget: it acts on whatever the layout holds by then, and is dropped if the window is
    // destroyed first.
    if (QWidget* held = layoutOfWindow->ProgressWidget(); held && held == widget)
        QTimer::singleShot(delayMs, this, &ImageWindow::ShowProgressWidget);
}

void ImageWindow::ShowProgressWidget() { layoutOfWindow->ReshowProgressWidget(); }

// The progress widget floats over the view: it is placed again when it asks for a new size
// and when the window that holds the view moves. Answers whether the event was the progress
// widget's own.
bool ImageWindow::FilterProgressEvent(QObject* watched, QEvent* event)
{
    QWidget* progress = layoutOfWindow->ProgressWidget();
    // Placing the widget can send move and resize events straight back into this filter; the flag
    // stops that recursion.
    if (placingProgress || !progress)
        return false;
    // A move of the surrounding window is acted on but answered with false, because the event
    // belongs to that window.
    if (watched == window() && watched != this && event->type() == QEvent::Move) {
        placingProgress = true;
        layoutOfWindow->PlaceProgressWidget();
        placingProgress = false;
        return false;
    }
    if (watched != progress)
        return false;
    if (progress->isVisible() && progress->layout()) {
        // A layout request is enough by itself, while a resize or show counts only if the widget
        // carries this property, spelled exactly like this.
        const bool asked = event->type() == QEvent::LayoutRequest ||
                           ((event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
                            progress->property("RefreshGeomety").isValid());
        if (asked) {
            placingProgress = true;
            layoutOfWindow->PlaceProgressWidget();
            placingProgress = false;
        }
    }
    return true;
}

void ImageWindow::Retranslate()
{
    layoutOfWindow->RetranslateTabs();
    assistant->retranslate();
}

void ImageWindow::setViewportBackground(const QColor& color)
{
    // The second viewport may not exist, so each pointer is tested.
    for (int index : {0, 1})
        if (FastViewport* shown = views->Viewport(index))
            shown->SetBackgroundColor(color);
}

QColor ImageWindow::viewportBackground() const { return views->Viewport(0)->BackgroundColor(); }

void ImageWindow::OnStyleChange()
{
    // A style change replaces any colour set earlier through setViewportBackground().
    setViewportBackground(FastViewport::SkinBackgroundColor());
}

bool ImageWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
        layoutOfWindow->PaintBackground(static_cast<QPaintEvent*>(event));
        // The event ends here, so QFrame paints nothing of its own.
        return true;
    case QEvent::Hide:
        if (QWidget* progress = layoutOfWindow->ProgressWidget(); progress && progress->isVisible()) {
            // The mark tells the Show case that the widget was hidden along with the window. One
            // that was hidden for another reason and never marked stays hidden.
            progress->setProperty("ReshowProgress", 1);
            progress->hide();
        }
        break;
    case QEvent::Show:
        if (QWidget* progress = layoutOfWindow->ProgressWidget();
            progress && progress->isHidden() && progress->property("ReshowProgress").isValid())
            layoutOfWindow->ReshowProgressWidget();
        break;
    case QEvent::ContextMenu:
        if (static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Keyboard &&
            contextMenuPolicy() != Qt::CustomContextMenu) {
            // Menus not asked for by keyboard are left to the parent widget unless the policy is
            // custom; keyboard requests go on to QFrame.
            event->ignore();
            return false;
        }
        break;
    case QEvent::MouseTrackingChange:
        views->SetMouseTracking(testAttribute(Qt::WA_MouseTracking));
        break;
    default:
        break;
    }
    return QFrame::event(event);
}

} // namespace Vemra::DataView
