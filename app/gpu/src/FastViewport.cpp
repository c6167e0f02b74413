/*
 * Draws images and decorations in a rectangle of a GPU widget and tries to repaint just what
 * changed. Signals from sources and decorations and changes of look end in Repaint, which goes
 * through the throttle to a widget update. OnTestPaintGPU then plans the frame, asks items and
 * decorations what has changed and gathers dirtyRegion and the paint entries; OnPaintGPU draws
 * those entries and clears the region. fullRepaint makes the next test cover the whole view.
 * Sources and decorations are not owned and have to be disconnected before they are destroyed.
 */
#include "gpu/FastViewport.h"

#include "gpu/ClipperItem.h"
#include "gpu/Decoration.h"
#include "gpu/DrawModes.h"
#include "gpu/GPUWidget.h"
#include "gpu/Logging.h"
#include "gpu/PaintOrder.h"
#include "gpu/PartialDrawMask.h"
#include "gpu/PatternTextures.h"
#include "gpu/SelectionDI.h"
#include "gpu/TileTexture.h"
#include "gpu/VirtualImage.h"

#include "cmm/ProfileManager.h"
#include "cmm/TransformCache.h"
#include "datastorage/DataPyramid.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QScreen>
#include <QTimerEvent>
#include <QtGui/qopengl.h>

#include <array>
#include <utility>

namespace Vemra::GPU {
namespace {

// A viewport with this object name waits longer after source updates and is planned with a flag of
// its own.
constexpr const char* kNavigatorName = "NavigatorViewport";

int layerOfItem(const std::unique_ptr<DrawItemWO>& item) { return paintLayerOf(item->DrawMode()); }
bool isShownBase(const std::unique_ptr<DrawItemWO>& item)
{
    return item->DrawMode() == ImageDrawMode::BaseImage && item->IsVisible();
}
// Items other than the base image may be moved off the image origin.
DPoint offsetOf(const DrawItemWO* item)
{
    // The base image defines the origin, so its own offset is ignored; null gives zero as well.
    return item && item->DrawMode() != ImageDrawMode::BaseImage ? item->Offset() : DPoint{};
}
int zOrderOf(const Decoration* decoration) { return decoration->ZOrder(); }

} // namespace

// The view's notifications and the throttle's view of the widget, the application and the
// clock.
class FastViewport::Hooks final : public ViewTransform::Listener, public RepaintThrottle::Host {
public:
    // The owner is still being constructed here, so the reference is stored and not used yet.
    explicit Hooks(FastViewport& owner) : owner(owner) { clock.start(); }

    void baseImageSet() override { emit owner.SetBaseImage(); }
    void imageZoomed(double zoom) override { emit owner.ImageZoomed(zoom); }
    void viewportMoved(DPoint pivot) override { emit owner.ViewportMoved(pivot); }
    void viewportSized(ISize size) override { emit owner.ViewportSized(size); }
    void repaint(int deferMs) override { owner.Repaint(deferMs); }

    // A viewport can be switched off while its widget stays visible, so both are asked.
    bool canShow() const override { return owner.widget && !owner.widget->isHidden() && owner.visible; }
    bool hasContext() const override { return owner.widget && owner.widget->HasContext(); }
    // Qt reports no active window while another application has the focus.
    bool applicationActive() const override { return QApplication::activeWindow() != nullptr; }
    bool pointerInViewport() const override
    {
        if (!owner.widget)
            return false;
        const QPoint p = owner.widget->mapFromGlobal(QCursor::pos());
        // Pointer and geometry are both in widget coordinates. The far edges are outside, so the
        // pointer can't be in two adjoining viewports at once.
        const IRect& r = owner.view->geometry();
        return p.x() >= r.x0 && p.y() >= r.y0 && p.x() < r.x1 && p.y() < r.y1;
    }
    void requestUpdate() override { owner.widget->RequestUpdate(); }
    // The timer belongs to the viewport, so its ticks arrive in FastViewport::timerEvent, which
    // hands them back to the throttle.
    int startTimer(int periodMs) override { return owner.startTimer(periodMs, Qt::CoarseTimer); }
    void killTimer(int id) override { owner.killTimer(id); }
    int64_t elapsedMs() const override { return clock.elapsed(); }

private:
    FastViewport& owner;
    QElapsedTimer clock;
};

// Members are initialised in the order of their declaration, so hooks must be declared before view
// and throttle, which are built on a reference to it.
FastViewport::FastViewport()
    : hooks(std::make_unique<Hooks>(*this))
    , view(std::make_unique<ViewTransform>(*hooks))
    , throttle(std::make_unique<RepaintThrottle>(*hooks))
    , backgroundColor(SkinBackgroundColor())
{
    setObjectName("FastViewport");
    SetUpCaption();
    // The colour engine may announce a changed profile from another thread; the pointer type
    // is registered with the engine, so the change arrives queued on this thread.
    connect(DataStorage::cManagerCMM_Profile::Instance(), &DataStorage::cManagerCMM_Profile::ProfileChanged, this,
            &FastViewport::MonitorProfileChanged);
    // Coming back to the foreground resumes frames that were held back while the application was
    // inactive.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            throttle->resume();
    });
}

FastViewport::~FastViewport()
{
    // The caption goes first, because DisconnectAll connects it again if it is still in the list.
    // The widget goes last, since releasing GL objects needs its context.
    if (IsConnected(&captionDecoration))
        DisconnectDecoration(&captionDecoration);
    DisconnectAll();
    SetGPUWidget(nullptr);
}

void FastViewport::SetGPUWidget(GPUWidget* newWidget)
{
    if (newWidget == widget)
        return;
    // Detached while `widget` still points to the old one, whose context the clean-up needs.
    DetachWidget();
    widget = newWidget;
    if (!widget)
        return;
    connect(widget, &GPUWidget::ScreenChanged, this, &FastViewport::OnScreenChanged);
    connect(widget, &GPUWidget::VisibleChanged, this, &FastViewport::OnVisibleChanged);
    connect(widget, &GPUWidget::CleanupGPU, this, &FastViewport::OnCleanupGPU);
    connect(widget, &GPUWidget::TestPaintGPU, this, &FastViewport::OnTestPaintGPU);
    connect(widget, &GPUWidget::PaintGPU, this, &FastViewport::OnPaintGPU);
    // The pointer entering the widget resumes frames an inactive application held back.
    widget->installEventFilter(this);
    auto* manager = DataStorage::cManagerCMM_Profile::Instance();
    // The profile is looked up by the position of the widget's screen in Qt's list. Passing
    // monitorProfile as the old profile gets the call past the guard against changes on other
    // monitors.
    const int screen = int(QGuiApplication::screens().indexOf(widget->screen()));
    MonitorProfileChanged(manager->GetProfile(DataStorage::cManagerCMM_Profile::ScreenProfileName(screen)),
                          monitorProfile);
    widget->RequestUpdate();
}

GPUWidget* FastViewport::WidgetWithContext() const
{
    return widget && widget->HasContext() ? widget : nullptr;
}

void FastViewport::DetachWidget()
{
    if (!widget)
        return;
    // The signals are cut first, so that the old widget can't call back during the clean-up.
    disconnect(widget, nullptr, this, nullptr);
    widget->removeEventFilter(this);
    // GL objects can be deleted just while their context is current; without one the clean-up is
    // skipped.
    if (const CurrentContextScope current(WidgetWithContext()); current.IsCurrent())
        OnCleanupGPU(false);
    // Cleared so that the next widget's profile counts as a change and the items are rebuilt for
    // it.
    monitorProfile = {};
}

bool FastViewport::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget && event->type() == QEvent::Enter)
        throttle->resume();
    // The event is passed on, so the widget still gets to handle it.
    return QObject::eventFilter(watched, event);
}

void FastViewport::ConnectSource(DataPyramid* source, const DPoint& offset, ImageDrawMode drawMode, int above,
                                 DataPyramid* relativeTo, float parameter)
{
    if (!source) {
        qCWarning(dataViewLog, "FastViewport::ConnectSource(DataPyramid==nullptr)");
        return;
    }
    if (IsConnected(source)) {
        qCWarning(dataViewLog, "Attempt connect data source twice");
        return;
    }
    // While a base image is shown, a further one is connected hidden, and then neither the view
    // nor the screen changes.
    const bool hidden = drawMode == ImageDrawMode::BaseImage && std::any_of(items.begin(), items.end(), isShownBase);
    // List order is paint order. The place follows from the layer of the draw mode, with above and
    // relativeTo as further guides.
    const size_t at = insertionIndex(items, paintLayerOf(drawMode), above == 1, layerOfItem,
                                     [&](const auto& item) { return relativeTo && item->Source() == relativeTo; });
    std::unique_ptr<DrawItemWO> item;
    if (drawMode == ImageDrawMode::Selection)
        item = std::make_unique<SelectionDI>(source, offset);
    else
        item = std::make_unique<VirtualImage>(source, offset, drawMode, parameter);
    item->SetVisible(!hidden);
    items.insert(items.begin() + std::ptrdiff_t(at), std::move(item));

    connect(source, &DataPyramid::Updated, this, &FastViewport::SourceUpdated);
    connect(source, &DataPyramid::Recreated, this, &FastViewport::SourceRecreated);
    connect(source, &DataPyramid::PaletteChanged, this, &FastViewport::SourceFullRepaint);
    connect(source, &DataPyramid::ProfileChanged, this, &FastViewport::SourceFullRepaint);
    // The items hold plain pointers, so a source that dies while connected would leave one
    // dangling; the program is stopped instead. The addresses are compared without being followed,
    // as the object is already being destroyed.
    connect(source, &QObject::destroyed, this, [this](QObject* object) {
        for (const auto& shown : items)
            if (static_cast<QObject*>(shown->Source()) == object)
                qFatal("Data source destroyed before disconnect from viewport");
    });
    if (hidden)
        return;
    // The view keeps the base image's size, so a new base image has to be made known to it before
    // the repaint.
    if (drawMode == ImageDrawMode::BaseImage)
        ResetView();
    fullRepaint = true;
    Repaint(1);
}

void FastViewport::ConnectDecoration(Decoration* decoration, int above, Decoration* relativeTo)
{
    if (IsConnected(decoration)) {
        qCWarning(dataViewLog, "Attempt connect decoration twice");
        return;
    }
    // IsConnected has already logged the null pointer.
    if (!decoration)
        return;
    const size_t at = insertionIndex(decorations, decoration->ZOrder(), above == 1, zOrderOf,
                                     [&](const Decoration* d) { return relativeTo && d == relativeTo; });
    decorations.insert(decorations.begin() + std::ptrdiff_t(at), decoration);
    // The decoration is in the list by now, so this just connects it. Passing its current state
    // makes SetVisible return at once.
    ReconnectDecoration(decoration, decoration->IsShown());
    if (decoration->HasVisibleShape()) {
        fullRepaint = true;
        Repaint(1);
    }
}

// Listens to a decoration in the list again, shown or not.
void FastViewport::ReconnectDecoration(Decoration* decoration, bool shown)
{
    // Needed for the caption after DisconnectAll has emptied the list; ConnectDecoration has
    // inserted its decoration beforehand.
    if (std::find(decorations.begin(), decorations.end(), decoration) == decorations.end())
        decorations.push_back(decoration);
    connect(decoration, &QObject::destroyed, this, &FastViewport::DecorationDestroyed);
    connect(decoration, &Decoration::Repaint, this, &FastViewport::DecorationUpdated);
    // Visibility is set before the connected flag, so that the decoration doesn't emit Repaint
    // from here.
    decoration->SetVisible(shown);
    decoration->SetConnected(true);
}

void FastViewport::DisconnectDecoration(Decoration* decoration)
{
    const auto found = std::find(decorations.begin(), decorations.end(), decoration);
    if (found == decorations.end()) {
        qCWarning(dataViewLog, "Decoration not connected to this viewport");
        return;
    }
    // Taken out of the list first, so the frame requested below no longer includes it.
    decorations.erase(found);
    {
        // The context is made current just when there is something to release, and the block ends
        // that before the repaint is requested.
        const CurrentContextScope current(decoration->HasGPUObjects() ? WidgetWithContext() : nullptr);
        ReleaseDecoration(decoration, current.IsCurrent());
    }
    if (decoration->HasVisibleShape()) {
        fullRepaint = true;
        Repaint(1);
    }
}

// Disconnects the decoration's signals and, with the context current, drops its GL objects.
void FastViewport::ReleaseDecoration(Decoration* decoration, bool contextCurrent)
{
    disconnect(decoration, nullptr, this, nullptr);
    if (contextCurrent && decoration->HasGPUObjects())
        decoration->ReleaseGPUObjects(*this);
    // From here on the decoration's own changes no longer emit Repaint.
    decoration->SetConnected(false);
}

void FastViewport::DisconnectAll()
{
    // One look at the items and decorations decides whether the context is needed, so that it is
    // made current once and not for each of them.
    const bool holdsGL =
        std::any_of(items.begin(), items.end(), [](const auto& i) { return i->HasGPUObjects(); }) ||
        std::any_of(decorations.begin(), decorations.end(), [](const auto* d) { return d->HasGPUObjects(); });
    bool baseRemoved = false;
    bool captionShown = false;
    bool captionConnected = false;
    {
        const CurrentContextScope current(holdsGL ? WidgetWithContext() : nullptr);
        for (const auto& item : items) {
            disconnect(item->Source(), nullptr, this, nullptr);
            if (current.IsCurrent() && item->HasGPUObjects())
                item->ReleaseGPUObjects(*this);
            // Noted before the items are deleted, because ResetView has to wait until the list is
            // empty.
            baseRemoved |= isShownBase(item);
        }
        items.clear();
        // The member list is emptied and its old content walked, so that ReconnectDecoration can
        // later add the caption to a fresh list.
        for (Decoration* decoration : std::exchange(decorations, {})) {
            if (decoration == &captionDecoration) {
                // The caption is a member of the viewport and stays connected; whether it was
                // shown is kept for the reconnection.
                captionConnected = true;
                captionShown = decoration->IsShown();
            }
            ReleaseDecoration(decoration, current.IsCurrent());
        }
    }
    if (captionConnected)
        ReconnectDecoration(&captionDecoration, captionShown);
    fullRepaint = true;
    Repaint(1);
    // No base image is left, so the view gets a default size.
    if (baseRemoved)
        ResetView();
}

bool FastViewport::IsConnected(DataPyramid* source) const
{
    if (!source) {
        qCWarning(dataViewLog, "FastViewport::IsConnected(DataPyramid==nullptr)");
        return false;
    }
    return ItemOf(source) != nullptr;
}

bool FastViewport::IsConnected(Decoration* decoration) const
{
    if (!decoration) {
        qCWarning(dataViewLog, "FastViewport::IsConnected(Decoration==nullptr)");
        return false;
    }
    // Both tests are needed: the flag would also be set for a decoration connected to another
    // viewport.
    return decoration->IsConnected() &&
           std::find(decorations.begin(), decorations.end(), decoration) != decorations.end();
}

void FastViewport::DecorationUpdated(bool full)
{
    // A partial request leaves it to the decoration's TestPaint to name the changed area.
    if (full)
        fullRepaint = true;
    Repaint(1);
}

void FastViewport::DecorationDestroyed(QObject* object)
{
    // The list holds plain pointers, so as with sources the program stops before one is left
    // dangling.
    for (const Decoration* decoration : decorations)
        if (static_cast<const QObject*>(decoration) == object)
            qFatal("Decoration destroyed before disconnect from viewport");
}

std::vector<std::pair<FastViewport::DataPyramid*, bool>> FastViewport::Sources() const
{
    std::vector<std::pair<DataPyramid*, bool>> sources;
    for (const auto& item : items)
        sources.emplace_back(item->Source(), item->IsVisible());
    return sources;
}

DrawItemWO* FastViewport::ItemOf(const DataPyramid* source) const
{
    for (const auto& item : items)
        if (item->Source() == source)
            return item.get();
    return nullptr;
}

DrawItemWO* FastViewport::ItemOfSender(const char* unknownSender) const
{
    // sender() is valid just while a signal is running a slot, so this must be called on the way
    // from one of the source slots.
    auto* source = qobject_cast<DataPyramid*>(sender());
    if (!source) {
        qCWarning(dataViewLog, "%s", unknownSender);
        return nullptr;
    }
    DrawItemWO* item = ItemOf(source);
    if (!item)
        qCWarning(dataViewLog, "Data source not connected to this viewport");
    return item;
}

void FastViewport::SourceUpdated(int transaction)
{
    DrawItemWO* item = ItemOfSender("Can't determine updated source sender");
    if (!item)
        return;
    // Hidden items are told too, so that they know of the change when they are shown.
    item->Invalidate(transaction);
    // The navigator asks for a delay of 500 ms after an update, other viewports for 1 ms.
    if (item->IsVisible())
        Repaint(objectName() == kNavigatorName ? 500 : 1);
}

void FastViewport::SourceRecreated(int transaction) { RecreateSender(transaction, true); }

// A palette or profile change: the pixels look different, the shape stays.
void FastViewport::SourceFullRepaint(int transaction) { RecreateSender(transaction, false); }

void FastViewport::RecreateSender(int transaction, bool shapeChanged)
{
    DrawItemWO* item = ItemOfSender("Can't determine recreated source sender");
    if (!item)
        return;
    item->Recreate(transaction);
    if (!item->IsVisible())
        return;
    // Recreated content may differ anywhere, so a partial repaint isn't enough.
    fullRepaint = true;
    // New colours don't alter the image's size, so a palette or profile change leaves the view as
    // it is.
    if (shapeChanged && item->DrawMode() == ImageDrawMode::BaseImage)
        ResetView();
    Repaint(1);
}

void FastViewport::MonitorProfileChanged(const CMM::cProfile::ptr_t& newProfile,
                                         const CMM::cProfile::ptr_t& oldProfile)
{
    // Changes on other monitors are reported here as well: with this viewport on profile A, a
    // change from B to C is ignored, and so is one that ends in the profile already in use.
    if (monitorProfile != oldProfile || monitorProfile == newProfile)
        return;
    monitorProfile = newProfile;
    int shown = 0;
    for (const auto& item : items)
        if (!item->IsMonitorIndependent()) {
            // Hidden items are rebuilt too, but they don't count towards a repaint.
            item->Recreate(0);
            shown += item->IsVisible() ? 1 : 0;
        }
    for (Decoration* decoration : decorations)
        if (decoration->MonitorProfileChanged())
            shown += decoration->HasVisibleShape() ? 1 : 0;
    if (shown != 0) {
        fullRepaint = true;
        Repaint(1);
    }
}

bool FastViewport::isVisible() const { return visible && widget && !widget->isHidden(); }

void FastViewport::setVisible(bool set)
{
    if (set == visible)
        return;
    visible = set;
    if (!widget)
        return;
    // Hiding asks the widget directly, because with `visible` false canShow already answers no to
    // the throttle. The widget still has to redraw without this viewport.
    if (!set) {
        widget->RequestUpdate();
        return;
    }
    if (widget->isHidden())
        return;
    fullRepaint = true;
    // A reset that was put off while the viewport was hidden is done now, before the frame is
    // requested.
    if (view->state() == ViewTransform::State::ResetWhenShown)
        ResetView();
    Repaint(1);
}

void FastViewport::OnVisibleChanged(bool show)
{
    // A viewport that is switched off ignores the widget here; setVisible catches up when it is
    // switched on.
    if (!visible)
        return;
    if (show) {
        fullRepaint = true;
        if (view->state() == ViewTransform::State::ResetWhenShown)
            ResetView();
        throttle->resume();
    } else {
        // Resets are put off and the throttle is paused until the widget is shown again.
        view->deferReset();
        throttle->suspend();
    }
}

// No repaint is requested here; the flag takes effect in the next test paint.
void FastViewport::OnScreenChanged() { fullRepaint = true; }

void FastViewport::OnCleanupGPU(bool onlyVRAM_Objects)
{
    // A request for the VRAM objects alone is ignored. Otherwise the widget's context has to be
    // current, since the calls below delete GL objects.
    if (onlyVRAM_Objects || !widget || !widget->HasContext())
        return;
    for (const auto& item : items)
        item->ReleaseGPUObjects(*this);
    for (Decoration* decoration : decorations)
        decoration->ReleaseGPUObjects(*this);
    // With valid set to false, BuildPatterns creates the textures again in the next test paint.
    for (Pattern* pattern : {&linePattern, &overlayPattern, &transparencyPattern}) {
        pattern->texture.reset();
        pattern->valid = false;
    }
}

void FastViewport::SetGeometry(const IRect& rect)
{
    if (view->setGeometry(rect))
        fullRepaint = true;
    UpdateCaptionPosition();
}

void FastViewport::ResetView()
{
    // The first base image that is shown counts. Without one, or if it has no levels, the size
    // stays at its default.
    const auto base = std::find_if(items.begin(), items.end(), isShownBase);
    ISize size;
    if (base != items.end() && (*base)->Source()->levelCount() > 0)
        size = (*base)->Source()->level(0).size();
    view->setBaseImageSize(size);
    // The view is told whether it is on screen; a reset it puts off is repeated by setVisible or
    // OnVisibleChanged.
    view->resetView(widget && !widget->isHidden() && visible);
}

DRect FastViewport::VisibleImageRect(DataPyramid* source, bool clipToImage) const
{
    const DrawItemWO* item = source ? ItemOf(source) : nullptr;
    const DPoint offset = offsetOf(item);
    // Without a source, the base image's size and a zero offset are used; a source without levels
    // counts as empty.
    ISize size = view->baseImageSize();
    if (source)
        size = source->levelCount() > 0 ? source->level(0).size() : ISize{};
    return view->visibleImageRect(size, clipToImage, offset);
}

DRect FastViewport::SelectionBounds() const
{
    DRect bounds;
    for (const auto& item : items) {
        if (item->DrawMode() != ImageDrawMode::Selection || !item->IsVisible())
            continue;
        // The cast is valid because ConnectSource makes a SelectionDI for this draw mode and a
        // VirtualImage for the others.
        const DRect b = static_cast<const SelectionDI&>(*item).Bounds();
        if (b.isEmpty())
            continue;
        const DPoint o = item->Offset();
        // Moved by the item's offset before merging: bounds from 5 to 10 with an offset of 100
        // become 105 to 110.
        const DRect moved{b.x0 + o.x, b.y0 + o.y, b.x1 + o.x, b.y1 + o.y};
        bounds = bounds.isEmpty() ? moved
                                  : DRect{std::min(bounds.x0, moved.x0), std::min(bounds.y0, moved.y0),
                                          std::max(bounds.x1, moved.x1), std::max(bounds.y1, moved.y1)};
    }
    if (bounds.isEmpty())
        return {};
    const ISize base = view->baseImageSize();
    // Parts of the selections that lie outside the base image are cut off.
    return bounds.intersected({0, 0, double(base.width), double(base.height)});
}

DPoint FastViewport::ImageToViewportPoint(DPoint p, DataPyramid* source) const
{
    const DrawItemWO* item = source ? ItemOf(source) : nullptr;
    // A source that isn't connected counts like null: its offset is taken as zero.
    return view->imageToViewport(p, offsetOf(item));
}

DPoint FastViewport::ViewportToImagePoint(DPoint p, DataPyramid* source) const
{
    const DrawItemWO* item = source ? ItemOf(source) : nullptr;
    return view->viewportToImage(p, offsetOf(item));
}

QColor FastViewport::SkinBackgroundColor()
{
    return Style::extendedColor(Style::ViewportBackground, QColor(136, 136, 136));
}

void FastViewport::SetBackgroundColor(const QColor& color)
{
    SetColorLook(backgroundColor, color, ViewportEffect::Background);
}
void FastViewport::SetMaskColor(const QColor& color) { SetColorLook(maskColor, color, ViewportEffect::MaskColour); }
void FastViewport::SetTransparencyPattern(const PatternStyle& style)
{
    SetPatternLook(transparencyPattern, style, ViewportEffect::Transparency);
}
void FastViewport::SetOverlayPattern(const PatternStyle& style)
{
    SetPatternLook(overlayPattern, style, ViewportEffect::Overlay);
}
void FastViewport::SetLinePattern(const PatternStyle& style)
{
    SetPatternLook(linePattern, style, ViewportEffect::LinePattern);
}

void FastViewport::SetColorLook(QColor& look, const QColor& color, ViewportEffect effect)
{
    // An unchanged colour ends here, without a repaint or a signal.
    if (look == color)
        return;
    look = color;
    RepaintLooks();
    emit EffectSchemeChanged(effect);
}

void FastViewport::SetPatternLook(Pattern& pattern, const PatternStyle& style, ViewportEffect effect)
{
    if (pattern.style == style)
        return;
    pattern.style = style;
    pattern.valid = false; // the next test paint rebuilds the texture
    RepaintLooks();
    emit EffectSchemeChanged(effect);
}

void FastViewport::RepaintLooks()
{
    // While hidden, nothing is requested: setVisible and OnVisibleChanged set fullRepaint when the
    // viewport comes back.
    if (!widget || widget->isHidden() || !visible)
        return;
    fullRepaint = true;
    Repaint(1);
}

void FastViewport::BuildPatterns()
{
    // Creating textures needs a current context, so this is left to the test paint, and the
    // setters just clear valid. Patterns that are still valid are kept.
    const auto build = [](Pattern& pattern, auto make) {
        if (pattern.valid)
            return;
        pattern.texture = std::make_unique<cTileTexture>();
        make(*pattern.texture, pattern.style.period, pattern.style.first, pattern.style.second);
        pattern.valid = true;
    };
    build(linePattern, makeStripeTexture);
    build(overlayPattern, makeCheckerTexture);
    build(transparencyPattern, makeCheckerTexture);
}

void FastViewport::Repaint(int deferMs) { throttle->repaint(deferMs); }

void FastViewport::timerEvent(QTimerEvent* event) { throttle->timerFired(event->timerId()); }

void FastViewport::OnTestPaintGPU(bool forceRepaint, int* paints, int* present)
{
    // Set ahead of the early return below, so that a request made while hidden is kept for the
    // first frame shown.
    if (forceRepaint)
        fullRepaint = true;
    // The last frame's data goes first, even if the test then ends early: OnPaintGPU finds the
    // region empty and draws nothing.
    dirtyRegion.clear();
    plan = {};
    itemEntries.clear();
    decorationEntries.clear();
    if (!widget || widget->isHidden() || !visible || view->geometry().isEmpty())
        return;
    throttle->clearPending();
    BuildPatterns();
    plan = planFrame(*view, fullRepaint, objectName() == kNavigatorName);
    if (plan.repaintAll)
        dirtyRegion.add(plan.viewRect);
    // Items are tested against the image's rectangle, decorations against the whole view, because
    // those may reach beyond the image.
    if (plan.imagePart)
        for (const auto& item : items)
            CollectPaintEntry(item.get(), itemEntries, plan.imageRect);
    for (Decoration* decoration : decorations)
        CollectPaintEntry(decoration, decorationEntries, plan.viewRect);
    // Cleared once the plan has used it; a test that returned early leaves it set.
    fullRepaint = false;
    lastDirty = dirtyRegion;
    if (!dirtyRegion.isEmpty()) {
        ++*paints;
        ++*present;
    } else {
        // OnPaintGPU returns at once for an empty region, so the frame is closed here instead.
        throttle->frameDone();
        ++*present;
    }
}

void FastViewport::CollectPaintEntry(DrawItemGPU* item, std::vector<PaintEntry>& list, const IRect& clipRect)
{
    // The item reports into a region of its own, so that it can still be dropped below without
    // adding to dirtyRegion.
    RectList region;
    if (!item->TestPaint(*this, region, clipRect, throttle->tickFlag(), throttle->pendingRepaints()))
        return;
    PaintEntry entry{item, nullptr, {}};
    ClipperItem* clipper = item->Clipper();
    if (clipper && !clipper->ImageRect().isEmpty()) {
        clipper->ClipBounds(entry.clipBounds, clipRect);
        if (clipper->Flags() & ClipperItem::PaintInside) {
            // Nothing of the item lies inside its mask: it takes no part in the frame.
            if (entry.clipBounds.isEmpty() || !entry.clipBounds.overlaps(region.bounds()))
                return;
            entry.clipper = clipper;
        } else if (!entry.clipBounds.isEmpty()) {
            // A mask that keeps drawing outside it is needed just where the item changed. If
            // nothing is left of it there, the item goes without this clipper.
            entry.clipBounds = entry.clipBounds.intersected(region.bounds());
            if (!entry.clipBounds.isEmpty())
                entry.clipper = clipper;
        }
    }
    dirtyRegion.add(region);
    list.push_back(entry);
}

void FastViewport::PaintEntries(const std::vector<PaintEntry>& list, ClipperItem*& current)
{
    for (const PaintEntry& entry : list) {
        // TestPaint also lists decorations that are in view but unchanged; they are painted just
        // when the dirty region reaches them.
        if (!entry.item->IntersectsRegion(dirtyRegion))
            continue;
        // Neighbours with the same clipper share one mask. `current` is a reference, so the mask
        // in force carries over from the items to the decorations.
        if (entry.clipper != current) {
            if (!entry.clipper) {
                DisableDepthMask(*widget);
            } else {
                const auto keeps = [](const ClipperItem* c) { return c && (c->Flags() & ClipperItem::KeepMask); };
                const bool inside = entry.clipper->Flags() & ClipperItem::PaintInside;
                // The depth buffer is cleared unless this mask and the previous one both have
                // KeepMask; then the two add up. Clearing to 1 lets the item paint inside the
                // mask, clearing to 0 outside it.
                BeginDepthMask(*widget, !(keeps(entry.clipper) && keeps(current)), inside ? 1.0f : 0.0f);
                entry.clipper->DrawMask(*this, RectList(entry.clipBounds));
                EndDepthMask(*widget);
            }
            current = entry.clipper;
        }
        entry.item->Paint(*this, dirtyRegion);
    }
}

void FastViewport::ClearBackground(const IRect& device, const IRect& image, double ratio)
{
    const IRect& place = view->geometry();
    glClearColor(float(backgroundColor.redF()), float(backgroundColor.greenF()), float(backgroundColor.blueF()),
                 float(backgroundColor.alphaF()));
    const auto clearBox = [&](const IRect& r) {
        // GL counts rows from the bottom, so the widget's height is needed to convert the box.
        const GLBox box = glBoxOf(r, widget->height(), ratio);
        glScissor(box.x, box.y, box.width, box.height);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    // If the viewport fills the widget, one clear without a scissor box does.
    if (plan.clearAll && place == IRect{0, 0, widget->width(), widget->height()}) {
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    if (plan.clearAll) {
        clearBox(device);
    } else {
        // The image covers its own part, so just the frame around it is cleared: an image from 20
        // to 80 in a view of 100 by 100 leaves four bands.
        IRect bands[4];
        const int count = subtractRect(device, image, bands);
        for (int i = 0; i < count; ++i)
            clearBox(bands[i]);
    }
    glDisable(GL_SCISSOR_TEST);
}

void FastViewport::OnPaintGPU()
{
    if (dirtyRegion.isEmpty() || !widget)
        return;
    const double ratio = widget->window()->devicePixelRatioF();
    const IRect& place = view->geometry();
    const IPoint origin{place.x0, place.y0};
    // Viewport and scissor boxes need device pixels, while the drawing below stays in logical
    // ones: at a ratio of 2, a width of 100 is 200 in the device.
    const IRect deviceView = toDevicePixels(plan.viewRect, origin, ratio);
    const IRect deviceImage = toDevicePixels(plan.imageRect, origin, ratio);
    const GLBox box = glBoxOf(deviceView, widget->height(), ratio);
    glViewport(box.x, box.y, box.width, box.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Puts the origin at the top left with y downwards and one unit per logical pixel. The range 0
    // to 1 maps z = 0 to depth 0, which the depth masks rely on.
    glOrtho(0, plan.viewRect.width(), plan.viewRect.height(), 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    if (plan.needClear)
        ClearBackground(deviceView, deviceImage, ratio);
    widget->animationClock = throttle->animationTicks() * RepaintThrottle::kTickMs;

    // Unless the whole viewport was cleared, drawing is restricted to the dirty rectangles.
    sPartialDrawMask itemMask, decorationMask;
    // After a full clear the entries can be drawn whole. Otherwise pixels outside the dirty area
    // are kept, and painting there again would blend translucent content over itself.
    if (!(plan.needClear && plan.clearAll)) {
        itemMask.SetRegion(dirtyRegion);
        decorationMask.SetRegion(dirtyRegion);
        // Entries with a clipper of their own keep it; the others share the mask of their list.
        for (PaintEntry& entry : itemEntries)
            if (!entry.clipper)
                entry.clipper = &itemMask;
        for (PaintEntry& entry : decorationEntries)
            if (!entry.clipper)
                entry.clipper = &decorationMask;
    }
    ClipperItem* current = nullptr;
    if (plan.imagePart) {
        if (plan.imageSmaller) {
            // The outline lies one pixel outside the image: for 10 to 20 it runs from 9 to 20, as
            // the far edge is already outside.
            const IRect& r = plan.imageRect;
            const std::array<QPointF, 5> outline{QPointF(r.x0 - 1, r.y0 - 1), QPointF(r.x1, r.y0 - 1),
                                                 QPointF(r.x1, r.y1), QPointF(r.x0 - 1, r.y1),
                                                 QPointF(r.x0 - 1, r.y0 - 1)};
            DrawColorLines(*widget, outline, true, Qt::black, 0x1FFFF, 1.0f);
            const GLBox imageBox = glBoxOf(deviceImage, widget->height(), ratio);
            // Keeps the items from painting beyond the image and over the outline.
            glEnable(GL_SCISSOR_TEST);
            glScissor(imageBox.x, imageBox.y, imageBox.width, imageBox.height);
        }
        PaintEntries(itemEntries, current);
        if (plan.imageSmaller)
            glDisable(GL_SCISSOR_TEST);
    }
    // Decorations come after the items and so lie on top, without the image's scissor box.
    PaintEntries(decorationEntries, current);
    // A mask still in force would clip whatever is drawn next in this context.
    if (current)
        DisableDepthMask(*widget);
    throttle->frameDone();
    // The entries may still point to the masks of this call, which end with it. With the region
    // empty, another paint without a new test returns before it reads them.
    dirtyRegion.clear();
}

} // namespace Vemra::GPU
