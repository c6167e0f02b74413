/*
 * Turns a horizontal drag with Ctrl held in a spin box's text field into steps for that spin box.
 * The object filters events of both widgets: keys are read from the spin box, mouse events from
 * its line edit. The flags modifierHeld, dragging and buttonDown link those events and decide
 * which cursor the field shows. Each horizontal movement leaves through stepBy to the callback
 * given to install.
 */
#include "gui/controls/SpinBoxBuster.h"

#include "style/StyleIcons.h"
#include "style/UiScale.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

namespace {

// The cursors live as long as the application object of the run: the program builds and
// deletes one for every run, and no cursor pixmap may outlive it.
class BusterCursors : public QObject {
public:
    explicit BusterCursors(QObject* application) : QObject(application)
    {
        setObjectName(QStringLiteral("SpinBoxBusterCursors"));
    }

    QCursor drag{Qt::PointingHandCursor};
    QCursor text{Qt::IBeamCursor};
    double dragScale = 0;

    // The drag cursor at the current UI scale; a failed load is tried again next time.
    void refresh()
    {
        const double scale = Vemra::Style::styleScale();
        // A cursor made from a standard shape has a null pixmap, so the first call gets past this
        // test and loads the image.
        if (!drag.pixmap().isNull() && scale == dragScale)
            return;
        drag = Vemra::Style::loadSvgCursor("slider_cursor.svg", 18, 6);
        dragScale = scale;
    }
};

BusterCursors& cursors()
{
    // The application deletes its child holder, which clears this pointer, and the next call then
    // builds a holder for the new application.
    static QPointer<BusterCursors> current;
    if (!current)
        current = new BusterCursors(QCoreApplication::instance());
    return *current;
}

QLineEdit* fieldOf(QAbstractSpinBox* spinBox)
{
    return spinBox->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

SpinBoxBuster::SpinBoxBuster(QObject* parent) : QObject(parent) {}

void SpinBoxBuster::install(QAbstractSpinBox* spinBox, std::function<void(int)> step)
{
    spinBox->installEventFilter(this);
    if (QLineEdit* field = fieldOf(spinBox))
        field->installEventFilter(this);
    // stepBy carries the distance but not the spin box, so each callback installed on one object
    // runs for a drag in any of its fields.
    connect(this, &SpinBoxBuster::stepBy, this, std::move(step));
}

const QCursor& SpinBoxBuster::dragCursor()
{
    BusterCursors& all = cursors();
    all.refresh();
    return all.drag;
}

const QCursor& SpinBoxBuster::textCursor()
{
    return cursors().text;
}

void SpinBoxBuster::ShowCursor(QLineEdit* field, bool drag)
{
    if (field)
        field->setCursor(drag ? dragCursor() : textCursor());
}

bool SpinBoxBuster::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        dragCursor();
        auto* key = static_cast<QKeyEvent*>(event);
        auto* spinBox = qobject_cast<QAbstractSpinBox*>(watched);
        if (spinBox && key->key() == Qt::Key_Control && !key->isAutoRepeat()) {
            modifierHeld = event->type() == QEvent::KeyPress;
            // During a drag the cursor stays as it is; the button release restores it if Ctrl has
            // gone up meanwhile.
            if (!dragging)
                ShowCursor(fieldOf(spinBox), modifierHeld);
        }
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave: {
        dragCursor();
        auto* field = qobject_cast<QLineEdit*>(watched);
        if (!field || !qobject_cast<QAbstractSpinBox*>(field->parent()))
            return false;
        return FieldEvent(field, event);
    }
    default:
        return false;
    }
}

bool SpinBoxBuster::FieldEvent(QLineEdit* field, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            buttonDown = true;
            if (modifierHeld) {
                dragging = true;
                lastPosition = mouse->pos();
            }
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            buttonDown = dragging = false;
            if (!modifierHeld)
                ShowCursor(field, false);
        }
        return false;
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (dragging) {
            // Distances are taken from the previous event, not from the press: x going 40, 43, 42
            // emits 3 and then -1.
            const int dx = mouse->pos().x() - lastPosition.x();
            if (dx == 0)
                return false;
            lastPosition = mouse->pos();
            emit stepBy(dx);
            // Consumed so that the line edit does not select text during the drag.
            return true;
        }
        const bool control = mouse->modifiers() & Qt::ControlModifier;
        // Catches a Ctrl change that reached the spin box as no key event, for instance while
        // another widget had the focus. With the button down this check waits.
        if (!buttonDown && control != modifierHeld) {
            modifierHeld = control;
            ShowCursor(field, modifierHeld);
        }
        return false;
    }
    case QEvent::Enter:
        if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
            modifierHeld = true;
            if (!dragging)
                ShowCursor(field, true);
        }
        return false;
    case QEvent::Leave:
        if (modifierHeld) {
            modifierHeld = false;
            if (!dragging)
                ShowCursor(field, false);
        }
        return false;
    default:
        return false;
    }
}
