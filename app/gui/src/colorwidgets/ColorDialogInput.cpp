// The colour dialog's input beyond its form: the eyedropper, its placement and the source
// notifications at show and hide, and the routing of the whole application's input while a
// modeless dialog is open.

#include "gui/colorwidgets/ColorDialog.h"

#include "gui/colorwidgets/ColorDialogEntries.h"
#include "gui/colorwidgets/ColorSet.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace Vemra::GUI {


namespace {

// Set while a modeless dialog opened by openModeless has not finished.
bool modelessDialogOpen = false;

// Walks up the parents, so a widget nested at any depth below an object named "Navigator" counts,
// and a null object gives false. The object name is the only link: under another name, that
// widget's input would be swallowed like the rest of the application's.
bool insideNavigator(const QObject* object)
{
    for (; object; object = object->parent())
        if (object->objectName() == QLatin1String("Navigator"))
            return true;
    return false;
}

// The interface has to be on the widget under the event itself; its parents are not searched.
IColorExchanger* exchangerOf(QObject* object)
{
    return object->isWidgetType() ? dynamic_cast<IColorExchanger*>(object) : nullptr;
}

// Types that pass inside the dialog and the navigator and are swallowed elsewhere.
// MouseButtonPress and the hover events are left out because routeModelessInput decides them case
// by case.
bool isPassedInsideOnly(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::Wheel:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

bool isNonClientMouse(QEvent::Type type)
{
    return type == QEvent::NonClientAreaMouseMove || type == QEvent::NonClientAreaMouseButtonPress ||
           type == QEvent::NonClientAreaMouseButtonRelease || type == QEvent::NonClientAreaMouseButtonDblClick;
}

} // namespace

bool ColorDialog::canSampleScreen()
{
    // Wayland gives clients no way to read the screen; X11 (and Xvfb) does.
    return QGuiApplication::primaryScreen() && !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool ColorDialog::modelessOpen()
{
    return modelessDialogOpen;
}

void ColorDialog::releaseModelessFlag()
{
    holdsModelessFlag = false;
    modelessDialogOpen = false;
}

// The dialog is a child of the receiver and, being modeless, also deletes itself on close (see
// showEvent), so a caller must not rely on the returned pointer after that.
ColorDialog* ColorDialog::openModeless(const ColorExchange& color, QWidget* receiver, const QString& title,
                                       ColorDialogSource* colorSource)
{
    auto* dialog = new ColorDialog(colorSource, receiver);
    if (!title.isEmpty())
        dialog->setWindowTitle(title);
    dialog->setColor(color);
    // The string form is resolved at run time: the receiver must declare this slot with exactly
    // this qualified signature, or Qt only prints a warning and no colour arrives.
    QObject::connect(dialog, SIGNAL(colorSelected(Vemra::GUI::ColorExchange)), receiver,
                     SLOT(onColorSelected(Vemra::GUI::ColorExchange)));
    modelessDialogOpen = true;
    dialog->holdsModelessFlag = true;
    dialog->raise();
    dialog->show();
    return dialog;
}

void ColorDialog::onEyedropperToggled(bool checked)
{
    if (!checked) {
        disarmEyedropper();
        return;
    }
    armed = true;
    QGuiApplication::setOverrideCursor(eyedropperCursor);
    // With the mouse grabbed, the release that picks the colour arrives even when the pointer is
    // over another program's window.
    grabMouse();
}

void ColorDialog::disarmEyedropper()
{
    if (!armed)
        return;
    // Cleared before the button is unchecked, because setChecked(false) can lead back here through
    // onEyedropperToggled; the second call then returns at once and the override cursor is popped
    // only once.
    armed = false;
    QGuiApplication::restoreOverrideCursor();
    eyedropperButton->setChecked(false);
    eyedropperButton->clearFocus();
    releaseMouse();
}

void ColorDialog::takeSample()
{
    QColor sample;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QPoint at = QCursor::pos();
        sample = screen->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
    }
    setColor(ColorExchange(sample));
    disarmEyedropper();
}

// Override cursors form an application-wide stack. The flag allows one push at a time, so a long
// run of hover moves still needs just one restore.
void ColorDialog::showPickingCursor()
{
    if (pickingCursorShown)
        return;
    QGuiApplication::setOverrideCursor(eyedropperCursor);
    pickingCursorShown = true;
}

void ColorDialog::restorePickingCursor()
{
    if (!pickingCursorShown)
        return;
    QGuiApplication::restoreOverrideCursor();
    pickingCursorShown = false;
}

bool ColorDialog::isInside(const QObject* object) const
{
    for (; object; object = object->parent())
        if (object == this)
            return true;
    return false;
}

bool ColorDialog::eventFilter(QObject* object, QEvent* event)
{
    // Tested ahead of the modal and routing checks, so the eyedropper also works in a dialog run
    // with exec. The sample disarms it, hence one release gives one colour, and the release itself
    // still goes on to its receiver.
    if (armed && event->type() == QEvent::MouseButtonRelease) {
        takeSample();
        return false;
    }
    // A dialog run with exec, or one that is not on screen, leaves the input alone.
    if (object->isWindowType() || QApplication::activeModalWidget() || isModal() || isHidden())
        return false;
    return routeModelessInput(object, event);
}

// True swallows the event, false lets it go on to its receiver.
bool ColorDialog::routeModelessInput(QObject* object, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Comes before the inside test, so these are dropped for the dialog's own widgets too.
    if (isNonClientMouse(type))
        return true;
    const bool passes = isInside(object) || insideNavigator(object);
    if (isPassedInsideOnly(type))
        return !passes;
    switch (type) {
    case QEvent::MouseButtonPress: {
        if (passes)
            return false;
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton)
            return true;
        const QPoint global = press->globalPos();
        // A widget that can supply colours is asked first, in its own coordinates. If it declines,
        // the source is not asked instead and the colour stays as it was.
        if (IColorExchanger* exchanger = exchangerOf(object)) {
            ColorExchange picked(2);
            const QPoint local = static_cast<QWidget*>(object)->mapFromGlobal(global);
            if (exchanger->pickColor(local.x(), local.y(), picked))
                setColor(picked);
        } else if (source) {
            const ColorExchange picked = source->colorAt(global);
            // Model 0 is the source's answer for no colour at this point.
            if (picked.model() != 0)
                setColor(picked);
        }
        // Swallowed even when nothing was picked, so a click outside never triggers the widget it
        // lands on.
        return true;
    }
    case QEvent::HoverEnter:
        restorePickingCursor();
        return !(passes || exchangerOf(object));
    case QEvent::HoverLeave:
    case QEvent::HoverMove: {
        if (type == QEvent::HoverLeave && isHidden())
            return false;
        if (passes) {
            restorePickingCursor();
            return false;
        }
        if (exchangerOf(object))
            return false;
        const QPoint local = static_cast<QHoverEvent*>(event)->pos();
        const QPoint global = object->isWidgetType() ? static_cast<QWidget*>(object)->mapToGlobal(local) : local;
        // The cursor promises what a click would do: it is shown only where the source has a
        // colour, and taken back on the first move to a place without one.
        if (source && source->hasColorAt(global))
            showPickingCursor();
        else
            restorePickingCursor();
        return true;
    }
    default:
        return false;
    }
}

void ColorDialog::placeBelowParent()
{
    const QWidget* anchor = parentWidget();
    if (!anchor)
        return;
    const QPoint corner = anchor->mapToGlobal(QPoint(0, 0));
    const int cx = corner.x() + anchor->width() / 2;
    const int below = corner.y() + anchor->height() - 1;
    const QSize frame = frameGeometry().size();
    const QRect area = QApplication::desktop()->availableGeometry(QApplication::desktop()->screenNumber(anchor));
    // Puts the left edge at the parent's centre, kept 2 pixels inside the screen. With
    // area.right() 1919, a frame 400 wide and cx 1800, the inner minimum is -283 and x becomes
    // 1517. If the frame is wider than the area, the right limit wins.
    const int x = cx + std::min(area.right() - frame.width() - cx - 2, std::max(area.left() + 2 - cx, 0));
    const int y = below + 1 + std::min(area.bottom() - frame.height() - below - 3, std::max(area.top() + 1 - below, 0));
    move(x, y);
}

void ColorDialog::showEvent(QShowEvent* event)
{
    placeBelowParent();
    if (isModal()) {
        // A modal colour dialog keeps this place and shows without the frame's shadow.
        QDialog::showEvent(event);
        return;
    }
    setAttribute(Qt::WA_DeleteOnClose);
    // sourceIdle pairs the calls: each dialogShown is followed by one dialogHidden before the
    // next, even if show or hide events repeat.
    if (source && sourceIdle) {
        sourceIdle = false;
        source->dialogShown();
    }
    FileOptionsDialog::showEvent(event);
    event->accept();
}

void ColorDialog::hideEvent(QHideEvent* event)
{
    // Both cursors must be popped here, or the whole application would keep the eyedropper cursor
    // after the dialog is gone.
    disarmEyedropper();
    restorePickingCursor();
    if (source && !sourceIdle) {
        sourceIdle = true;
        source->dialogHidden();
    }
    FileOptionsDialog::hideEvent(event);
}

} // namespace Vemra::GUI

