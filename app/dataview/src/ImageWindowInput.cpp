// The image window as the single router of input on the view: which tool gets an event and
// with which buttons and modifiers, the Space-bar pan pushed over the active tool, the tab
// toggle by click, the divider, the wheel and the focus that follows the pointer.

#include "dataview/AbstractTool.h"
#include "dataview/ImageWindow.h"
#include "dataview/ImageWindowLayout.h"
#include "dataview/MoveTool.h"
#include "dataview/MultiViewport.h"
#include "dataview/RulerAssistant.h"
#include "dataview/Navigator.h"

#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "zoomscale/ZoomScale.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QWheelEvent>

#include <cmath>

namespace Vemra::DataView {

namespace {

constexpr int kWheelStep = 120;
// Distance of one wheel step in view pixels. FilterWheel divides it by the image scale, so at
// scale 2 a step moves the pivot by 10 image units.
constexpr double kWheelScrollPixels = 20.0;

// NoModifier stands for a key that is not a modifier; FilterKey then skips its pairing of modifier
// presses and releases.
Qt::KeyboardModifiers modifierOfKey(int key)
{
    switch (key) {
    case Qt::Key_Shift: return Qt::ShiftModifier;
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Meta: return Qt::MetaModifier;
    case Qt::Key_Alt: return Qt::AltModifier;
    case Qt::Key_NumLock: return Qt::KeypadModifier;
    default: return Qt::NoModifier;
    }
}

// Rounds to the nearest whole pixel, as screenPos() can carry fractions: 10.6 becomes 11, where a
// plain cast would give 10.
QPoint roundedGlobal(const QMouseEvent* event)
{
    const QPointF p = event->screenPos();
    return {int(std::lround(p.x())), int(std::lround(p.y()))};
}

// The widget whose cursor was last refreshed over a pop-up, for all image windows; guarded,
// as the widget may go before the next refresh.
QPointer<QWidget>& lastCursorRefreshed()
{
    static QPointer<QWidget> widget;
    return widget;
}

bool isPopupWindow(const QObject* object)
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    // The mask leaves out the Dialog bit, so Qt::Popup (9) and Qt::Tool (11) both pass. A plain
    // window (1) and Qt::ToolTip (13) do not.
    return widget && (int(widget->windowFlags()) & 0xd) == 9;
}

// Takes off the viewport's origin: with the viewport starting at x 300, widget x 320 becomes 20.
// The result is not clipped, so a point outside the viewport gives negative or too large values.
QPoint inViewport(const FastViewport* viewport, QPoint inWidget)
{
    const IRect& r = viewport->View().geometry();
    return inWidget - QPoint(r.x0, r.y0);
}

} // namespace

// The temporary tool goes first, even when the tool stays the same, and mode 0 also clears the
// button and modifier masks, which describe what the outgoing tool has missed. Tools are attached
// and detached here, not deleted.
void ImageWindow::setTool(AbstractTool* tool)
{
    PopTemporary(0);
    if (tool == activeTool)
        return;
    if (activeTool) {
        // The navigator is taken away while the tool is still attached to this window; the new
        // tool gets the two in the opposite order.
        if (activeTool->attachedNavigator())
            activeTool->navigatorDetached();
        activeTool->detach();
    }
    activeTool = tool;
    if (!activeTool)
        return;
    activeTool->attach(this);
    // A hidden navigator is not handed over here; NavigatorShown does that once it appears.
    if (boundNavigator && boundNavigator->isVisible())
        activeTool->navigatorAttached(boundNavigator);
}

// The old navigator is released completely before the new one is stored: first from the tool, then
// its signals, then its link to the viewports. Null just unbinds.
void ImageWindow::setNavigator(Navigator* navigator)
{
    if (navigator == boundNavigator)
        return;
    if (Navigator* old = boundNavigator) {
        if (activeTool && activeTool->attachedNavigator())
            activeTool->navigatorDetached();
        // Without these the old navigator's viewport would go on reporting its size through
        // OnNavigatorSized after another navigator has taken over.
        disconnect(old, nullptr, this, nullptr);
        disconnect(old->viewport(), nullptr, this, nullptr);
        old->setMultiViewport(nullptr);
    }
    boundNavigator = navigator;
    if (!navigator)
        return;
    connect(navigator, &QObject::destroyed, this, &ImageWindow::NavigatorDestoryed);
    connect(navigator->viewport(), &FastViewport::ViewportSized, this, &ImageWindow::OnNavigatorSized);
    navigator->setMultiViewport(views);
    if (navigator->isVisible() && activeTool && !activeTool->attachedNavigator())
        activeTool->navigatorAttached(navigator);
}

// Only the address of the object is used: when destroyed() is emitted, the Navigator part has
// already been destructed. A late signal from a navigator no longer bound is ignored.
void ImageWindow::NavigatorDestoryed(QObject* object)
{
    if (object != boundNavigator)
        return;
    if (activeTool && activeTool->attachedNavigator())
        activeTool->navigatorDetached();
    boundNavigator = nullptr;
}

// Driven by the Show and Hide events seen in eventFilter. Both branches ask the tool for its
// present state, since setTool or setNavigator may already have attached the navigator and a
// second attach must not follow.
void ImageWindow::NavigatorShown(bool shown)
{
    if (!activeTool)
        return;
    if (!shown && activeTool->attachedNavigator())
        activeTool->navigatorDetached();
    else if (shown && !activeTool->attachedNavigator())
        activeTool->navigatorAttached(boundNavigator);
}

void ImageWindow::OnNavigatorSized(ISize viewportSize)
{
    // The test looks at the receiving tool alone, but when it passes both tools learn the size, so
    // the active tool is up to date when the temporary one goes. The signal goes out in either
    // case.
    if (ToolAcceptsActiveViewport()) {
        if (temporaryTool)
            temporaryTool->navigatorSized(viewportSize);
        if (activeTool)
            activeTool->navigatorSized(viewportSize);
    }
    emit NavigatorSized(viewportSize);
}

// A second tool does not replace one already in place, as PushTemporary then returns at once. Null
// removes the temporary tool with a full reset, not with the handover used for the Space bar.
void ImageWindow::setTemporaryTool(AbstractTool* tool)
{
    if (tool)
        PushTemporary(tool);
    else
        PopTemporary(0);
}

// While a temporary tool is in place the active tool must not change the cursor. PushTemporary
// lowers cursorDepth to shut it out, and PopTemporary or toolDestroyed raises it again.
bool ImageWindow::toolMaySetCursor(const AbstractTool* tool) const
{
    if (tool && tool == temporaryTool)
        return true;
    return tool && tool == activeTool && cursorDepth > 0;
}

// The tool is on its way out, so it is only compared and never called, not even to detach. For a
// temporary tool the cursorDepth taken by PushTemporary is given back, or the active tool could
// not set its cursor again.
void ImageWindow::toolDestroyed(AbstractTool* tool)
{
    if (tool == temporaryTool) {
        temporaryTool = nullptr;
        ++cursorDepth;
    }
    if (tool == activeTool)
        activeTool = nullptr;
}

AbstractTool* ImageWindow::ReceivingTool() const { return temporaryTool ? temporaryTool : activeTool; }

// Each viewport has one bit in the tool's mask: index 1 tests bit value 2, so a mask of 1 admits
// viewport 0 only. The index is checked before the shift. A null tool gives false, so callers may
// use ReceivingTool() without a null check after a true answer.
bool ImageWindow::ToolWorksOnActiveViewport(const AbstractTool* tool) const
{
    const int index = views->ActiveIndex();
    return tool && index < kNoViewport && (tool->viewportMask() & (1 << index));
}

bool ImageWindow::ToolAcceptsActiveViewport() const { return ToolWorksOnActiveViewport(ReceivingTool()); }

// Turns the real buttons into those the active tool believes in. Carried ones it saw go down but
// not up, because a temporary tool got the release; suppressed ones went down while that tool was
// in charge. The temporary tool itself gets the real state.
Qt::MouseButtons ImageWindow::AdjustedButtons(Qt::MouseButtons buttons) const
{
    return (buttons | carriedButtons) & ~suppressedButtons;
}

// Same rule as for the buttons; FilterKey clears a bit when the key in question next goes down or
// up.
Qt::KeyboardModifiers ImageWindow::AdjustedModifiers(Qt::KeyboardModifiers modifiers) const
{
    return (modifiers | carriedModifiers) & ~suppressedModifiers;
}

// Relative to the active viewport, so it must be called after UpdateHover, which may make another
// viewport active. With none active the point stays in the coordinates of the GPU widget.
QPoint ImageWindow::ActivePosition(QPoint global) const
{
    const QPoint inWidget = gpu->mapFromGlobal(global);
    const FastViewport* active = views->ActiveViewport();
    return active ? inViewport(active, inWidget) : inWidget;
}

// Reads the cursor as it is now, for the moments when a tool is pushed or popped and no mouse
// event supplies a position.
QPoint ImageWindow::CursorPosition() const
{
    const FastViewport* active = views->ActiveViewport();
    return active ? inViewport(active, gpu->mapFromGlobal(QCursor::pos())) : mapFromGlobal(QCursor::pos());
}

// Tablet data for a mouse event: the pen's own when Qt made the event from a tablet event,
// else the pen in proximity, else none.
const PenState* ImageWindow::PenStateFor(QMouseEvent* event, int64_t time, bool updatePointerType)
{
    const PenState* match = pens.match(event->type(), event->button(), event->buttons(), uint64_t(time));
    // Press and release pass true here, so defaultPen keeps the pointer type for the events that
    // follow; moves and double clicks look up the pen themselves and leave it alone.
    if (updatePointerType)
        defaultPen.pointerType = match ? match->pointerType : 1;
    if (match)
        return match;
    // A device of 0 means no pen in proximity; eventFilter sets and clears it as the pen comes and
    // goes.
    return defaultPen.device != 0 ? &defaultPen : nullptr;
}

// Sends enter and leave only when the item under the pointer changes, and returns whether there is
// an item at all. The old item is left before the active index changes, because LeaveHovered
// checks the tool against the viewport that is still active.
bool ImageWindow::UpdateHover(FastViewport* item, QPoint global)
{
    if (!item) {
        LeaveHovered();
        return false;
    }
    if (item == hovered)
        return true;
    LeaveHovered();
    // The viewport under the pointer becomes the active one before enter is sent, as the tool's
    // mask is tested against the active index. The divider never becomes active, so the last
    // viewport stays so while the pointer crosses it.
    if (item != views->ActiveViewport() && item != views->DividerViewport())
        views->SetActiveIndex(views->IndexOf(item));
    const QPoint local = inViewport(item, gpu->mapFromGlobal(global));
    if (item == views->DividerViewport()) {
        // Only in mode 2 can the divider be dragged, so only there does it get a resize cursor.
        // LeaveHovered pops what is pushed here.
        if (views->SplitMode() == 2) {
            gpu->PushCursor();
            gpu->SetCursor(views->SplitDirection() == 0 ? Qt::SplitHCursor : Qt::SplitVCursor);
        }
    } else {
        // Counts enters minus leaves that the active tool misses while a temporary tool is in
        // place; PopTemporary settles the balance.
        if (temporaryTool)
            ++enterBalance;
        if (ToolAcceptsActiveViewport())
            ReceivingTool()->enter(local);
    }
    hovered = item;
    return true;
}

// Counterpart of UpdateHover and harmless to repeat, as hovered is null after the first call.
// Leaving has no meaningful position, so the tool gets {0, 0}.
void ImageWindow::LeaveHovered()
{
    if (!hovered)
        return;
    if (hovered == views->DividerViewport()) {
        if (views->SplitMode() == 2)
            gpu->PopCursor();
    } else {
        if (temporaryTool)
            --enterBalance;
        if (ToolAcceptsActiveViewport())
            ReceivingTool()->leave({0, 0});
    }
    hovered = nullptr;
}

// Positive pushes the pan tool, negative pops it and hands its button and modifier changes to the
// active tool, and 0 pops with a reset.
void ImageWindow::SwitchPanTool(int mode)
{
    if (mode > 0)
        PushTemporary(spacePan.get());
    else
        PopTemporary(mode);
}

// There is room for one temporary tool; a push on top of another does nothing. The active tool
// stays attached underneath and gets no input until PopTemporary.
void ImageWindow::PushTemporary(AbstractTool* tool)
{
    if (temporaryTool)
        return;
    if (--cursorDepth == 0) {
        if (ToolWorksOnActiveViewport(activeTool))
            activeTool->updateCursor(2);
        else
            gpu->ApplySavedCursor();
    }
    // Set before attach(), so that toolMaySetCursor already accepts a cursor the tool sets while
    // attaching.
    temporaryTool = tool;
    enterBalance = 0;
    panStart = CursorPosition();
    // This snapshot is what the active tool last knew to be held. PopTemporary compares it with
    // the state at that time to find what changed in between.
    carriedModifiers = QGuiApplication::queryKeyboardModifiers();
    carriedButtons = QGuiApplication::mouseButtons();
    tool->attach(this);
}

// Brings the active tool back as if it had watched all along: masks first, then enter, cursor, a
// move if the pointer has moved, and a leave if it went away. Does nothing without a temporary
// tool.
void ImageWindow::PopTemporary(int mode)
{
    if (!temporaryTool)
        return;
    // A reset forgets the hover and all pending differences, so the next events reach the active
    // tool with their real buttons and modifiers.
    if (mode == 0) {
        enterBalance = 0;
        hovered = nullptr;
        carriedButtons = suppressedButtons = {};
        carriedModifiers = suppressedModifiers = {};
    }
    temporaryTool->detach();
    temporaryTool = nullptr;
    if (!ToolWorksOnActiveViewport(activeTool)) {
        // Even when the active tool is not wanted here, the depth has to be restored, or its
        // cursor would stay locked.
        if (cursorDepth++ == 0)
            gpu->ApplySavedCursor();
        return;
    }
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    if (mode < 0) {
        // The active tool sees every button and modifier go down and up in pairs.
        const Qt::MouseButtons pushedButtons = carriedButtons;
        const Qt::KeyboardModifiers pushedModifiers = carriedModifiers;
        // Say left was held at the push and now only right is: carried becomes left, which the
        // tool still thinks is down, and suppressed becomes right, whose press it never saw. The
        // next left press and the coming right release are then kept from it.
        carriedButtons = pushedButtons & ~buttons;
        suppressedButtons = buttons & ~pushedButtons;
        carriedModifiers = pushedModifiers & ~modifiers;
        suppressedModifiers = modifiers & ~pushedModifiers;
    }
    const QPoint p = CursorPosition();
    FastViewport* active = views->ActiveViewport();
    if (active) {
        const IRect& r = active->View().geometry();
        // The position is relative to the viewport, so inside means from 0 up to, but not
        // including, its width and height.
        if (p.x() >= 0 && p.y() >= 0 && p.x() < r.width() && p.y() < r.height()) {
            hovered = active;
            activeTool->enter(p);
        }
    }
    if (cursorDepth++ == 0)
        activeTool->updateCursor(1);
    // Without this move the tool would still hold the position from before the pan. Nothing is
    // sent if the pointer is where it was at the push.
    if (p != panStart) {
        bool consumed = false;
        activeTool->pointerMove(p, AdjustedButtons(buttons), AdjustedModifiers(modifiers), consumed,
                                QDateTime::currentMSecsSinceEpoch(), nullptr);
    }
    // Negative when the pointer left the view during the pan and did not return: the active tool
    // had its enter before the push, so it is owed one leave.
    if (enterBalance < 0) {
        enterBalance = 0;
        activeTool->leave(p);
    }
}

void ImageWindow::ToggleTab() { setSplitTabbedIndex(1 - layoutOfWindow->CurrentTab(), true); }

// Called when the view loses focus or the application is deactivated, since the release that would
// normally end a pan or a held tab may then go elsewhere.
void ImageWindow::EndPendingGestures()
{
    if (temporaryTool == spacePan.get())
        SwitchPanTool(-1);
    if (tabToggleState != 0) {
        // The state is 0 at rest, 1 once a press has flipped the tab and 2 while it is being
        // flipped back.
        tabToggleState = 2;
        ToggleTab();
        tabToggleState = 0;
    }
}

// The menu runs its own event loop, so the split mode is checked again once an entry has been
// chosen. 25 becomes the fraction 0.25.
void ImageWindow::OnMenuSplitDivider(int percent)
{
    if (layoutOfWindow->IsDivided())
        layoutOfWindow->MoveDivider(percent / 100.0);
}

// Returning true keeps the event from its receiver, which happens only for events of the GPU
// widget. All others are observed and passed on.
bool ImageWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (!views)
        return false;
    // One clock for all events: tablet states are recorded with this time and looked up with it
    // when the matching mouse event arrives.
    const int64_t time = QDateTime::currentMSecsSinceEpoch();
    switch (event->type()) {
    case QEvent::TabletEnterProximity: {
        const auto* tablet = static_cast<QTabletEvent*>(event);
        defaultPen.device = int(tablet->deviceType());
        defaultPen.pointerType = int(tablet->pointerType());
        break;
    }
    case QEvent::TabletLeaveProximity:
        defaultPen.device = defaultPen.pointerType = 0;
        break;
    case QEvent::ApplicationDeactivate:
        EndPendingGestures();
        return false;
    default:
        break;
    }
    if (FilterProgressEvent(watched, event))
        return false;
    // Handled before the visibility test below, so the tool follows the navigator even while the
    // image window is hidden.
    if (watched == boundNavigator) {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            NavigatorShown(event->type() == QEvent::Show);
        return false;
    }
    if (!isVisible())
        return false;
    if (watched == gpu)
        return FilterViewEvent(event, time);
    FilterOtherWidget(watched, event, time);
    return false;
}

// Pop-ups over the view: the view's hover and cursor stay right while the pointer moves over
// them, and a menu bar's Alt release may belong to the tool.
void ImageWindow::FilterOtherWidget(QObject* watched, QEvent* event, int64_t time)
{
    switch (event->type()) {
    case QEvent::Show:
        // Clearing the last refreshed widget makes the next move refresh the cursor, as the new
        // pop-up may cover a widget that was already done.
        if (isPopupWindow(watched)) {
            ++openPopups;
            lastCursorRefreshed() = nullptr;
        }
        break;
    case QEvent::Hide:
        // The count is kept from going below 0, which would otherwise happen when a pop-up opened
        // before the filter saw it is hidden.
        if (isPopupWindow(watched) && --openPopups < 1) {
            openPopups = 0;
            lastCursorRefreshed() = nullptr;
        }
        break;
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!isPopupWindow(watched) || openPopups < 1 || (mouse->buttons() & Qt::LeftButton))
            break;
        const QPoint global = roundedGlobal(mouse);
        FastViewport* item = views->ViewportAt(global, true);
        if (!item) {
            // The first move off the view ends the hover; later moves refresh the cursor of the
            // widget beneath.
            if (hovered) {
                lastCursorRefreshed() = nullptr;
                LeaveHovered();
            } else {
                RefreshCursorUnder(global);
            }
            break;
        }
        // Naming the view as last refreshed means that a widget entered from here gets its cursor
        // renewed, even if it was the last one before.
        lastCursorRefreshed() = gpu;
        if (UpdateHover(item, global) && ToolAcceptsActiveViewport()) {
            bool consumed = false;
            const QPoint pos = ActivePosition(global);
            if (temporaryTool)
                temporaryTool->pointerMove(pos, mouse->buttons(), mouse->modifiers(), consumed, time, nullptr);
            else
                activeTool->pointerMove(pos, AdjustedButtons(mouse->buttons()), AdjustedModifiers(mouse->modifiers()),
                                        consumed, time, nullptr);
        }
        break;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Pressing Alt can move the focus to the menu bar, which then receives the release in
        // place of the view. If the tool uses it, the focus returns to the view.
        if (key->key() != Qt::Key_Alt || watched != QApplication::focusWidget() || !qobject_cast<QMenuBar*>(watched) ||
            !ToolAcceptsActiveViewport())
            break;
        bool consumed = false;
        ReceivingTool()->keyRelease(Qt::Key_Alt, key->modifiers(), key->isAutoRepeat(), consumed, time);
        if (consumed)
            gpu->setFocus(Qt::MouseFocusReason);
        break;
    }
    default:
        break;
    }
}

// Qt shows a widget's cursor only when it changes: setting another one and back makes the
// window system show it again after a pop-up covered it.
void ImageWindow::RefreshCursorUnder(QPoint global)
{
    QWidget* w = QApplication::widgetAt(global);
    if (!w)
        w = QApplication::activePopupWidget();
    // One refresh per widget is enough; repeating it on each move would make the cursor flicker.
    if (!w || w == lastCursorRefreshed())
        return;
    lastCursorRefreshed() = w;
    const bool own = w->testAttribute(Qt::WA_SetCursor);
    const QCursor cursor = w->cursor();
    // The interim shape must differ from the present one, so a blank cursor is swapped for an
    // I-beam and others for a blank one.
    w->setCursor(cursor.shape() == Qt::BlankCursor ? Qt::IBeamCursor : Qt::BlankCursor);
    w->setCursor(cursor);
    // setCursor() gives the widget a cursor of its own; this undoes that, so it goes on inheriting
    // its parent's.
    if (!own)
        w->unsetCursor();
}

bool ImageWindow::FilterViewEvent(QEvent* event, int64_t time)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return FilterPress(static_cast<QMouseEvent*>(event), time);
    case QEvent::MouseButtonRelease:
        return FilterRelease(static_cast<QMouseEvent*>(event), time);
    case QEvent::MouseButtonDblClick:
        return FilterDoubleClick(static_cast<QMouseEvent*>(event), time);
    case QEvent::MouseMove:
        return FilterMove(static_cast<QMouseEvent*>(event), time);
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return FilterKey(static_cast<QKeyEvent*>(event), time);
    case QEvent::Wheel:
        return FilterWheel(static_cast<QWheelEvent*>(event), time);
    // Between viewports the active one counts as entered, so the tool still gets its enter.
    case QEvent::Enter: {
        const QPoint global = QCursor::pos();
        FastViewport* item = views->ViewportAt(global, true);
        UpdateHover(item ? item : views->ActiveViewport(), global);
        return false;
    }
    case QEvent::Leave:
        assistant->setMousePosition({0, 0});
        LeaveHovered();
        return false;
    case QEvent::FocusOut:
        EndPendingGestures();
        return false;
    case QEvent::TabletMove:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        // Never taken: Qt then makes the mouse event that picks up the pen state.
        if (!temporaryTool && hovered != views->DividerViewport() && activeTool && ToolAcceptsActiveViewport())
            pens.record(event->type(), penStateOf(*static_cast<QTabletEvent*>(event)), uint64_t(time));
        return false;
    default:
        return false;
    }
}

// A press is offered first to the divider, then to the receiving tool, and only when neither takes
// it to the tab toggle.
bool ImageWindow::FilterPress(QMouseEvent* event, int64_t time)
{
    const QPoint global = roundedGlobal(event);
    // A left press may land in another viewport and makes it active before the tool sees it. Other
    // buttons go to the viewport that is already active.
    if (event->button() == Qt::LeftButton)
        UpdateHover(views->ViewportAt(global, true), global);
    if (views->SplitMode() == 2 && hovered && hovered == views->DividerViewport()) {
        DividerPress(event);
        return true;
    }
    if (ToolAcceptsActiveViewport()) {
        const PenState* pen = PenStateFor(event, time, true);
        const QPoint pos = ActivePosition(global);
        bool consumed = false;
        if (temporaryTool) {
            temporaryTool->pointerPress(pos, event->buttons(), event->modifiers(), event->button(), consumed, time, pen);
        } else if (carriedButtons & event->button()) {
            // The tool already takes this button as held, so the press only ends the carry. The
            // release that follows reaches the tool and completes its pair.
            carriedButtons &= ~event->button();
            return false;
        } else {
            activeTool->pointerPress(pos, AdjustedButtons(event->buttons()), AdjustedModifiers(event->modifiers()),
                                     event->button(), consumed, time, pen);
        }
        if (consumed)
            return true;
    }
    // The other tab shows while the left button is held: this flips it and FilterRelease flips it
    // back. Left has to be the only button down.
    if (tabToggleByClick && views->SplitMode() == 1 && event->button() == Qt::LeftButton &&
        event->buttons() == Qt::LeftButton && isEnabled()) {
        tabToggleState = 1;
        ToggleTab();
        return true;
    }
    return false;
}

void ImageWindow::DividerPress(QMouseEvent* event)
{
    // The drag starts from a position in the GPU widget, the same coordinates that FilterMove and
    // FilterRelease pass on.
    if (event->button() == Qt::LeftButton) {
        layoutOfWindow->BeginDividerDrag(event->pos());
    } else if (event->buttons() == Qt::RightButton) {
        QMenu menu(this);
        for (int percent : {25, 33, 50, 66, 75})
            menu.addAction(QStringLiteral("%1%").arg(percent))->setData(percent);
        // exec() blocks until the menu closes and returns null when it is dismissed, which leaves
        // the divider alone.
        if (QAction* chosen = menu.exec(event->globalPos()))
            OnMenuSplitDivider(chosen->data().toInt());
    }
}

bool ImageWindow::FilterRelease(QMouseEvent* event, int64_t time)
{
    const QPoint global = roundedGlobal(event);
    if (event->button() == Qt::LeftButton && tabToggleState != 0) {
        tabToggleState = 2;
        ToggleTab();
        tabToggleState = 0;
    }
    if (layoutOfWindow->IsDraggingDivider())
        layoutOfWindow->EndDividerDrag(event->pos());
    bool consumed = false;
    if (ToolAcceptsActiveViewport()) {
        const PenState* pen = PenStateFor(event, time, true);
        const QPoint pos = ActivePosition(global);
        if (temporaryTool) {
            temporaryTool->pointerRelease(pos, event->buttons(), event->modifiers(), event->button(), consumed, time,
                                          pen);
        } else if (suppressedButtons & event->button()) {
            // The press went to the temporary tool, so its release is dropped here and the button
            // counts normally again.
            suppressedButtons &= ~event->button();
            return false;
        } else {
            activeTool->pointerRelease(pos, AdjustedButtons(event->buttons()), AdjustedModifiers(event->modifiers()),
                                       event->button(), consumed, time, pen);
        }
    }
    // Comes after the tool's release: during a left drag FilterMove keeps the hover fixed, and the
    // viewport now under the pointer becomes active only once the drag is over.
    if (event->button() == Qt::LeftButton)
        UpdateHover(views->ViewportAt(global, true), global);
    return consumed;
}

bool ImageWindow::FilterDoubleClick(QMouseEvent* event, int64_t time)
{
    if (views->SplitMode() == 2 && hovered && hovered == views->DividerViewport()) {
        layoutOfWindow->MoveDivider(0.5);
        return true;
    }
    if (ToolAcceptsActiveViewport()) {
        const PenState* match = pens.match(event->type(), event->button(), event->buttons(), uint64_t(time));
        const PenState* pen = match ? match : defaultPen.device != 0 ? &defaultPen : nullptr;
        bool consumed = false;
        ReceivingTool()->pointerDoubleClick(ActivePosition(roundedGlobal(event)), event->buttons(), event->modifiers(),
                                            event->button(), consumed, time, pen);
        if (consumed)
            return true;
    }
    // Qt sends a double click in place of the second press, so a quick second click has to flip
    // the tab here. The release after it flips back as usual.
    if (tabToggleByClick && tabToggleState == 0 && views->SplitMode() == 1 && event->button() == Qt::LeftButton &&
        event->buttons() == Qt::LeftButton && isEnabled()) {
        tabToggleState = 1;
        ToggleTab();
        return true;
    }
    return false;
}

// Keyboard focus follows the pointer into the inner part of the view, unless the focused
// widget protects its focus.
void ImageWindow::FocusFollowsPointer(QPoint local)
{
    QWidget* focused = QApplication::focusWidget();
    if (focused == gpu)
        return;
    // The property may sit on a parent, which then protects the focus of everything inside it.
    for (QWidget* w = focused; w; w = w->parentWidget())
        if (w->property("_ProtectFocus_").toInt() != 0)
            return;
    // A tenth on each side does not count: in a view 1000 wide x must lie from 100 to 899, so
    // brushing the edge does not take the focus.
    const int mx = gpu->width() / 10;
    const int my = gpu->height() / 10;
    if (!(mx <= local.x() && local.x() < gpu->width() - mx && my <= local.y() && local.y() < gpu->height() - my))
        return;
    // A widget gets keyboard input only in the active window, so the view's window is activated
    // before the focus is set.
    if (QWidget* active = QApplication::activeWindow();
        active && active->inherits("Vemra::GUI::FloatingDock"))
        QApplication::setActiveWindow(gpu->window());
    gpu->setFocus(Qt::MouseFocusReason);
}

bool ImageWindow::FilterMove(QMouseEvent* event, int64_t time)
{
    const QPoint global = roundedGlobal(event);
    FocusFollowsPointer(event->pos());
    assistant->setMousePosition(global);
    if (layoutOfWindow->IsDraggingDivider()) {
        layoutOfWindow->DragDivider(event->pos());
        return true;
    }
    // While left is held the hovered item stays as it is, so a drag that leaves its viewport goes
    // on in that viewport's coordinates.
    if (!(event->buttons() & Qt::LeftButton))
        UpdateHover(views->ViewportAt(global, true), global);
    if (!ToolAcceptsActiveViewport())
        return false;
    const PenState* match = pens.match(event->type(), Qt::NoButton, event->buttons(), uint64_t(time));
    const PenState* pen = match ? match : defaultPen.device != 0 ? &defaultPen : nullptr;
    bool consumed = false;
    const QPoint pos = ActivePosition(global);
    if (temporaryTool)
        temporaryTool->pointerMove(pos, event->buttons(), event->modifiers(), consumed, time, pen);
    else
        activeTool->pointerMove(pos, AdjustedButtons(event->buttons()), AdjustedModifiers(event->modifiers()), consumed,
                                time, pen);
    return consumed;
}

// Space belongs to the pan and is dealt with first. Other keys go to the temporary tool if there
// is one, else to the active tool after the modifiers have been paired.
bool ImageWindow::FilterKey(QKeyEvent* event, int64_t time)
{
    const bool press = event->type() == QEvent::KeyPress;
    if (event->key() == Qt::Key_Space) {
        if (press) {
            if (temporaryTool)
                return temporaryTool == spacePan.get();
            const bool leftHeld = QGuiApplication::mouseButtons() & Qt::LeftButton;
            // In the middle of a left drag the active tool has to allow the pan; with the button
            // up it is not asked.
            if ((!activeTool || activeTool->allowsPanOverride() || !leftHeld) && views->ActiveIndex() < kNoViewport) {
                if (!event->isAutoRepeat()) {
                    SwitchPanTool(1);
                    // With left already held no press will come, so the pan tool gets one made
                    // from the state saved at the push and can drag at once.
                    if (carriedButtons & Qt::LeftButton) {
                        bool consumed = false;
                        spacePan->pointerPress(panStart, carriedButtons, carriedModifiers, Qt::LeftButton, consumed,
                                               time, nullptr);
                    }
                }
                return true;
            }
            return false;
        }
        if (temporaryTool == spacePan.get()) {
            // Key repeat can send releases too; ending the pan on those would break it off while
            // Space is still held.
            if (!event->isAutoRepeat())
                SwitchPanTool(-1);
            return true;
        }
        return false;
    }
    bool consumed = false;
    if (temporaryTool) {
        if (ToolAcceptsActiveViewport()) {
            if (press)
                temporaryTool->keyPress(event->key(), event->modifiers(), event->isAutoRepeat(), consumed, time);
            else
                temporaryTool->keyRelease(event->key(), event->modifiers(), event->isAutoRepeat(), consumed, time);
        }
        return consumed;
    }
    // If Ctrl went down during the pan and is still held when Space comes up, it is suppressed;
    // its release lands here, clears the bit and is not passed on. A carried modifier is settled
    // likewise by its next press.
    Qt::KeyboardModifiers& pending = press ? carriedModifiers : suppressedModifiers;
    const Qt::KeyboardModifiers bit = modifierOfKey(event->key());
    if (bit && (pending & bit)) {
        pending &= ~bit;
        return false;
    }
    if (!ToolAcceptsActiveViewport())
        return false;
    if (press)
        activeTool->keyPress(event->key(), AdjustedModifiers(event->modifiers()), event->isAutoRepeat(), consumed, time);
    else
        activeTool->keyRelease(event->key(), AdjustedModifiers(event->modifiers()), event->isAutoRepeat(), consumed,
                               time);
    return consumed;
}

bool ImageWindow::FilterWheel(QWheelEvent* event, int64_t time)
{
    if (tabToggleState != 0 || (hovered && hovered == views->DividerViewport()))
        return true;
    FastViewport* active = views->ActiveViewport();
    if (!active)
        return false;
    const QPoint angle = event->angleDelta();
    // Vertical wins when both axes report; horizontal counts only when it is alone. An event with
    // no movement is treated as vertical with a delta of 0.
    const bool vertical = angle.y() != 0 || angle.x() == 0;
    const int delta = vertical ? angle.y() : angle.x();
    const Qt::Orientation orientation = vertical ? Qt::Vertical : Qt::Horizontal;
    const QPoint global = event->globalPosition().toPoint();
    const QPoint pos = ActivePosition(global);
    Qt::KeyboardModifiers modifiers = event->modifiers();
    if (ToolAcceptsActiveViewport()) {
        bool consumed = false;
        if (temporaryTool) {
            temporaryTool->wheel(pos, event->buttons(), modifiers, delta, orientation, consumed, time);
        } else {
            // Kept for the scrolling below as well, so the view reads the same modifiers as the
            // active tool.
            modifiers = AdjustedModifiers(modifiers);
            activeTool->wheel(pos, AdjustedButtons(event->buttons()), modifiers, delta, orientation, consumed, time);
        }
        if (consumed)
            return true;
    }
    if (!active->View().baseImageUsable())
        return true;
    // A notch is 120 units; smaller deltas add up to whole steps, a turn back starts afresh.
    if ((wheelRest < 0 && delta > 0) || (wheelRest > 0 && delta < 0))
        wheelRest = 0;
    wheelRest += delta;
    const int steps = wheelRest / kWheelStep;
    // Three deltas of 50 make 150: one step is done and 30 stays for later. Division truncates
    // towards zero, so -150 gives one step back and leaves -30.
    wheelRest -= steps * kWheelStep;
    for (int step = 0; step < std::abs(steps); ++step) {
        const bool back = steps < 0;
        if (!(modifiers & Qt::AltModifier)) {
            const double d = back ? kWheelScrollPixels : -kWheelScrollPixels;
            const DPoint offset = modifiers & Qt::ControlModifier ? DPoint{d, 0} : DPoint{0, d};
            const DPoint scale = views->ImageScale();
            const DPoint pivot = views->ImagePivot();
            views->SetImagePivot({offset.x / scale.x + pivot.x, offset.y / scale.y + pivot.y}, true);
            continue;
        }
        const double z = views->ImageZoom();
        const double next = back ? prev_zoom_step(z) : next_zoom_step(z);
        // The zoom is at its limit in this direction, so the remaining steps would change nothing.
        if (next == z)
            break;
        const DPoint q = views->ViewportToImagePoint({double(pos.x()), double(pos.y())}, true);
        const DPoint p = views->ImagePivot();
        // Keeps the image point q under the pointer. With q at 100, the pivot at 200 and zoom
        // going from 1 to 2, the new pivot is 150: its distance from q is 100 pixels on screen
        // before and after.
        views->SetImagePivotZoom({q.x + (p.x - q.x) * z / next, q.y + (p.y - q.y) * z / next}, next, true);
    }
    return false;
}

} // namespace Vemra::DataView
