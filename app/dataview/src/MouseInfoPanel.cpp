/*
 * Shows one content widget in a small frameless tool window and works out where that window goes
 * beside the pointer. The layout holds a single item: setContent replaces it, and label reuses it
 * if it is already a QLabel. Placement is only calculated here; the caller moves and shows the
 * panel.
 */
#include "dataview/MouseInfoPanel.h"

#include "dataview/ImageWindow.h"

#include "gpu/GPUWidget.h"
#include "style/StyleCatalogue.h"
#include "style/StyledTabOption.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace Vemra::DataView {

// A positive offset puts the panel below the pointer, a negative one above it with its lower edge
// 5 pixels under the pointer; the result is then pulled inside the available area with a small
// margin.
QPoint place_info_panel(QPoint pointer, int offset, QSize size, const QRect& available)
{
    const int x0 = pointer.x() + std::abs(offset);
    const int y0 = offset >= 0 ? pointer.y() + offset : pointer.y() + 5 - size.height();
    const int left = available.left() + 2 - x0;
    const int dx = left > 0 ? left : std::min(0, available.right() - 1 - (x0 + size.width()));
    const int top = available.top() + 2 - y0;
    const int dy = top > 0 ? top : std::min(0, available.bottom() - 1 - (y0 + size.height()));
    // Pulled left, a panel above would cover the pointer, so it drops by its own height if there
    // is room. Pointer (1900, 500), offset -10, size 100 x 40 on a 1920 x 1080 screen: x goes from
    // 1910 to 1818 and y from 465 to 505.
    const bool flip = offset < 0 && dx < 0 && y0 + 2 * size.height() <= available.bottom() - 1;
    return {x0 + dx, y0 + dy + (flip ? size.height() : 0)};
}

MouseInfoPanel::MouseInfoPanel(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    if (Style::isModernStyle()) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAutoFillBackground(false);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(3, 3, 7, 7);
    box->setSpacing(2);
    setFocusProxy(parent);
}

void MouseInfoPanel::setContent(QWidget* content)
{
    // takeAt hands the layout item over, so it is deleted here, while its widget waits for the
    // event loop. The new content must therefore be a different widget from the current one.
    if (QLayoutItem* old = layout()->takeAt(0)) {
        if (QWidget* widget = old->widget())
            widget->deleteLater();
        delete old;
    }
    if (!content) {
        hide();
        return;
    }
    content->setFocusProxy(parentWidget());
    layout()->addWidget(content);
}

// Content that is not a label is replaced and deleted. The returned label belongs to the panel and
// lasts until the next setContent.
QLabel* MouseInfoPanel::label()
{
    if (QLayoutItem* item = layout()->itemAt(0))
        if (auto* existing = qobject_cast<QLabel*>(item->widget()))
            return existing;
    auto* text = new QLabel;
    text->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    text->setScaledContents(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setContent(text);
    return text;
}

QPoint MouseInfoPanel::placeNear(QPoint q, int offset) const
{
    const auto* window = qobject_cast<ImageWindow*>(parentWidget());
    // Under an ImageWindow q is in the GPU widget's coordinates; with any other parent it is taken
    // as global already.
    const QPoint global = window ? window->gpuWidget()->mapToGlobal(q) : q;
    QScreen* screen = QGuiApplication::screenAt(global);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QSize size = sizeHint();
    if (QLayoutItem* item = layout()->itemAt(0); item && item->widget())
        size = item->widget()->sizeHint();
    size = size.expandedTo(minimumSize()).boundedTo(maximumSize());
    return place_info_panel(global, offset, size, screen->availableGeometry());
}

void MouseInfoPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    style()->drawControl(Style::CE_PopupPanel, &option, &painter, this);
    QWidget::paintEvent(event);
}

} // namespace Vemra::DataView
