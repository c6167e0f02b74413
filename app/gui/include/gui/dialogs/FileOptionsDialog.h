#pragma once
// The program's own frame for its dialogs: a frameless window that draws its title bar (icon,
// bold title, close, maximise and menu buttons), moves when dragged by its body, can be resized
// by its edges, and carries a soft drop shadow in a separate window behind it.
//
// The shadow and the rounded corners need a compositing manager: without one (Xvfb, plain X
// desktops) transparent pixels show black, so the dialog then draws opaque with square corners
// and its shadow window is never shown. GUI thread only.

#include "gui/Compositing.h"

#include <QDialog>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QRect>

class QLayout;
class QMenu;
class QToolButton;

namespace Vemra::GUI {

// Bits of the dialog flags of FileOptionsDialog.
enum DialogFlag {
    DialogMovable = 0x01,     // dragged by any point of its surface
    DialogResizable = 0x02,   // resized by its edges and corners
    DialogIcon = 0x04,        // application icon in the title bar
    DialogTitle = 0x08,       // window title in the title bar
    DialogClose = 0x10,       // close button
    DialogTitleSpace = 0x20,  // nothing of its own; reserves the title bar
    DialogMaximize = 0x40,    // maximise / restore button
    DialogMenu = 0x80,        // menu button
};
constexpr int StandardDialogFlags = DialogMovable | DialogIcon | DialogTitle | DialogClose;  // 0x1D

// The input-transparent window that lies behind a dialog and paints its blurred shadow.
class ShadowDialogWidget : public QWidget {
    Q_OBJECT
public:
    ShadowDialogWidget(QWidget* parent, QWidget* content, int size, int offset);

    // The dialog has gone: paint nothing from now on.
    void releaseContent() { content = nullptr; }
    // The rendered shadow; null until painted and after every resize or style change.
    const QPixmap& cachedShadow() const { return cache; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPixmap renderShadow() const;

    QWidget* content;
    int size;
    int offset;
    QPixmap cache;
};

class FileOptionsDialog : public QDialog {
    Q_OBJECT
public:
    FileOptionsDialog(QWidget* parent, int dialogFlags, Qt::WindowFlags windowFlags = {});
    ~FileOptionsDialog() override;

    // Raises the layout's top margin by 27 for the title bar when the flags show any of its
    // elements (icon, title, close, title space or maximise).
    static void reserveTitleBar(QLayout* layout, int dialogFlags);

    // The menu of the menu button (flag DialogMenu).
    void setMenu(QMenu* menu);

    int dialogFlags() const { return flags; }
    // False without a compositing manager: the dialog is then opaque with square corners.
    bool isTranslucent() const { return translucent; }
    ShadowDialogWidget* shadow() const;

public slots:
    void maximizeWindow();
    void closeWindow();
    void buttonMenuClick();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum Zone { NoZone, Left, Top, Right, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

    bool hitResizeZone(const QPoint& p);
    void resizeStep(QPoint global);
    void placeShadow(const QPoint& position, const QSize& size);
    void placeOnShow();
    void loadTitleIcon();

    QPoint pressPosition;
    QToolButton* maximizeButton = nullptr;
    QToolButton* closeButton = nullptr;
    QToolButton* menuButton = nullptr;
    QIcon icon;
    bool maximized = false;
    QRect savedSize{0, 0, -1, -1};
    QPoint savedPosition;
    int zone = NoZone;
    bool resizing = false;
    QPoint lastPointer;
    int flags;
    bool translucent;
};

} // namespace Vemra::GUI
