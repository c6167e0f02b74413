#pragma once
// Turns a spin box into a drag control: with Control held over its text field the field shows
// the drag cursor, and dragging the mouse sideways emits stepBy with the pixels moved instead of
// selecting text. Everything else reaches the spin box as usual. GUI thread only.

#include <QObject>
#include <QPoint>

#include <functional>

class QAbstractSpinBox;
class QCursor;
class QLineEdit;

class SpinBoxBuster : public QObject {
    Q_OBJECT
public:
    explicit SpinBoxBuster(QObject* parent);

    // Watches the spin box and its text field; stepBy goes to step.
    void install(QAbstractSpinBox* spinBox, std::function<void(int)> step);

    // The cursors shown over the text field, kept by the running application object: the
    // drag cursor is (re)loaded at the UI scale of the moment.
    static const QCursor& dragCursor();
    static const QCursor& textCursor();

signals:
    void stepBy(int steps);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FieldEvent(QLineEdit* field, QEvent* event);
    void ShowCursor(QLineEdit* field, bool drag);

    bool modifierHeld = false;
    bool buttonDown = false;
    bool dragging = false;
    QPoint lastPosition;
};
