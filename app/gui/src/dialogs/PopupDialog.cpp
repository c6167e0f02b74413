/*
 * Runs a frameless tool window that closes itself once activation passes to a window it does not
 * count as its own. A deactivation event leads to TryDeactivate(), which weighs the exemptions and
 * then accepts the pop-up at once or on a short timer, after letting an enclosing pop-up make the
 * same check. done() hides the window and reports the code, and isDone then blocks further
 * automatic closing until the next Show event clears it.
 */
#include "gui/dialogs/PopupDialog.h"

#include "gui/Compositing.h"

#include "style/StyleCatalogue.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QTimerEvent>

namespace Vemra::GUI {

namespace {

// The skins draw the pop-up's frame as this custom control element.
constexpr auto kPopupFrameElement = QStyle::ControlElement(QStyle::CE_CustomBase + 2);

} // namespace

PopupDialog::PopupDialog(QWidget* parent, bool movable)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), movable(movable)
{
    // The modern skins draw a rounded frame, which needs a compositor behind it.
    if (Style::isModernStyle() && compositingManagerRunning()) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAutoFillBackground(false);
    }
}

void PopupDialog::showAt(const QPoint& globalPosition)
{
    // The position is set before the window is shown, so it does not appear elsewhere first and
    // then jump.
    move(globalPosition);
    show();
    Activate();
}

void PopupDialog::Activate()
{
    raise();
    activateWindow();
}

void PopupDialog::done(int r)
{
    // Set before hide(), because hiding can itself deactivate the window, and TryDeactivate() must
    // then find the pop-up already finished. Codes other than 0 and 1 emit just finished().
    isDone = true;
    resultCode = r;
    // Like QDialog::done: the window goes away without a close event.
    hide();
    emit finished(r);
    if (r == 0)
        emit rejected();
    else if (r == 1)
        emit accepted();
}

bool PopupDialog::keepsActivation(QWidget* active) const
{
    if (active == this)
        return true;
    const QVariant ignored = property("IgnoreWidget");
    if (auto* widget = ignored.canConvert<QWidget*>() ? ignored.value<QWidget*>() : nullptr) {
        const bool taken = active == widget ||
                           (widget->isVisible() && widget->rect().contains(widget->mapFromGlobal(QCursor::pos())));
        if (taken) {
            // Activation is taken back from the event loop, after the current window change has
            // been handled. With this as context, the call is dropped if the pop-up is destroyed
            // first.
            QTimer::singleShot(0, this, &PopupDialog::Activate);
            return true;
        }
    }
    // Windows opened from this pop-up have it among their parents, so a nested pop-up or dialog
    // does not close it.
    for (QWidget* p = active->parentWidget(); p; p = p->parentWidget())
        if (p == this)
            return true;
    return false;
}

void PopupDialog::TryDeactivate()
{
    // IgnoreAll counts as soon as the property holds a value; even false keeps the pop-up open.
    if (isDone || !isVisible() || property("IgnoreAll").isValid())
        return;
    // With no active window in the application, the check fails and the pop-up goes on to close.
    if (QWidget* active = QApplication::activeWindow(); active && keepsActivation(active))
        return;
    if (deferredClose) {
        if (closeTimer == 0)
            closeTimer = startTimer(16, Qt::CoarseTimer);
        return;
    }
    closeWithEnclosingPopup();
}

void PopupDialog::closeWithEnclosingPopup()
{
    if (isDone)
        return;
    // The search starts at the parent; starting at this would find the pop-up itself and recurse
    // without end, since isDone is not yet set.
    if (PopupDialog* outer = popupAtOrAbove(parentWidget()))
        outer->TryDeactivate();
    accept();
}

void PopupDialog::timerEvent(QTimerEvent* event)
{
    if (closeTimer == 0 || event->timerId() != closeTimer) {
        QWidget::timerEvent(event);
        return;
    }
    // Qt timers repeat until killed. Resetting the id to 0 also lets a later deactivation start a
    // new one.
    killTimer(closeTimer);
    closeTimer = 0;
    closeWithEnclosingPopup();
}

bool PopupDialog::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!keyboardIgnored && !isDone) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers modifiers = key->modifiers();
            if (key->key() == Qt::Key_Escape) {
                reject();
                return true;
            }
            // The modifiers must match exactly: Shift+Return, for instance, falls through to
            // QWidget::event().
            if ((key->key() == Qt::Key_Return && modifiers == Qt::NoModifier) ||
                (key->key() == Qt::Key_Enter && modifiers == Qt::KeypadModifier) ||
                (key->key() == Qt::Key_Period && modifiers == Qt::ControlModifier)) {
                accept();
                return true;
            }
        }
        break;
    case QEvent::Leave:
        emit leave();
        break;
    case QEvent::Show:
        isDone = false;
        break;
    case QEvent::WindowDeactivate:
        TryDeactivate();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void PopupDialog::mousePressEvent(QMouseEvent* event)
{
    if (!movable || event->button() != Qt::LeftButton)
        return;
    pressPosition = event->pos();
    setCursor(Qt::ArrowCursor);
}

void PopupDialog::mouseMoveEvent(QMouseEvent* event)
{
    // The offset is local to the window. Pressed at (10, 5) and dragged to (14, 5), a window at x
    // = 100 moves to 104, which puts the pointer back over local x = 10.
    if (movable)
        move(pos() + event->localPos().toPoint() - pressPosition);
}

void PopupDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (movable && event->button() == Qt::LeftButton)
        setCursor(Qt::ArrowCursor);
}

void PopupDialog::paintEvent(QPaintEvent* event)
{
    QStyleOptionFrame option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawControl(kPopupFrameElement, &option, &painter, this);
    painter.end();
    QWidget::paintEvent(event);
}

PopupDialog* popupAtOrAbove(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* popup = qobject_cast<PopupDialog*>(w))
            return popup;
    return nullptr;
}

} // namespace Vemra::GUI
