#pragma once
// A frameless tool window that behaves like a light-weight dialog: it closes itself (accepting)
// as soon as something else is activated, answers Escape and Return like a dialog, and reports
// its end through dialog-like signals. Pop-ups nest: one closing on deactivation lets the
// nearest enclosing pop-up decide whether it closes too.
//
// Dynamic properties read: "IgnoreAll" (any valid value keeps the pop-up open when something
// else is activated) and "IgnoreWidget" (a QWidget* that may take the activation, after which
// the pop-up activates itself again). GUI thread only.

#include <QPoint>
#include <QWidget>

namespace Vemra::GUI {

class PopupDialog : public QWidget {
    Q_OBJECT
public:
    explicit PopupDialog(QWidget* parent = nullptr, bool movable = false);

    void showAt(const QPoint& globalPosition);
    // Closing on deactivation then waits 16 ms; there is no way back.
    void setDeferredClose() { deferredClose = true; }
    bool isCloseTimerIdle() const { return closeTimer == 0; }
    int result() const { return resultCode; }

    virtual void done(int r);
    virtual void accept() { done(1); }
    virtual void reject() { done(0); }

signals:
    void finished(int r);
    void accepted();
    void rejected();
    void leave();

public slots:
    void Activate();
    void SetIgnoreKeyboard() { keyboardIgnored = true; }
    void SetEnabledKeyboard() { keyboardIgnored = false; }

protected slots:
    void TryDeactivate();

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool keepsActivation(QWidget* active) const;
    void closeWithEnclosingPopup();

    int resultCode = 0;
    bool isDone = false;
    bool keyboardIgnored = false;
    bool deferredClose = false;
    int closeTimer = 0;
    QPoint pressPosition;
    bool movable;
};

// `widget` itself when it is a pop-up, else its nearest ancestor that is one; null when
// neither is (or widget is null).
PopupDialog* popupAtOrAbove(QWidget* widget);

} // namespace Vemra::GUI
