#pragma once
// A small frameless tool window that floats beside the pointer and holds one content widget,
// by default a rich-text label; the ruler origin drag shows the crosshair's position in it.
// GUI thread only.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

class QLabel;

namespace Vemra::DataView {

// Where a panel of `size` goes beside the global point `pointer`: |offset| pixels to its right,
// below it by offset or, for a negative offset, with its bottom 5 pixels below it; kept 2 pixels
// inside the available area's top-left and 1 pixel inside its bottom-right (inclusive corners),
// and flipped below the pointer when it had to move left and there is room below.
QPoint place_info_panel(QPoint pointer, int offset, QSize size, const QRect& available);

class MouseInfoPanel : public QWidget {
    Q_OBJECT
public:
    explicit MouseInfoPanel(QWidget* parent);

    // Replaces the content (the old one is deleted later); null clears and hides the panel.
    void setContent(QWidget* content);
    // The content when it is a label, else a new label installed as the content.
    QLabel* label();
    // Top-left corner for the panel beside q, a point of the parent window's GPU widget.
    QPoint placeNear(QPoint q, int offset) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace Vemra::DataView
