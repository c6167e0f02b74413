/*
 * Keeps one tool button per action and lays the buttons out in equal cells that wrap into further
 * lines. Action events of the widget create or destroy a button together with its layout item. The
 * layout then runs one routine, arrange(), both to measure and to place, so the reported height
 * and the real positions agree. The setters ignore unchanged values, store new ones and emit a
 * signal; for icon size and button style, that signal also carries the value to the buttons.
 */
#include "gui/docks/ToolPalette.h"

#include <QActionEvent>

#include <algorithm>

namespace Vemra::GUI {

ToolPaletteLayout::ToolPaletteLayout(QWidget* parent) : ItemListLayout(parent)
{
    setContentsMargins(2, 2, 2, 2);
    setSpacing(2);
}

// Width and height are maximised separately: hints of 20x30 and 40x10 give a 40x30 cell. Hidden
// buttons do not count, and with none shown the cell is 0x0.
QSize ToolPaletteLayout::cell() const
{
    QSize size(0, 0);
    for (const QLayoutItem* item : items)
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint());
    return size;
}

// Returns the extent across the direction, margins included; with apply false nothing moves.
// Example: horizontal, width 100, margins and spacing 2, four cells of 30x20. The usable length is
// 96, cells start at 0, 32 and 64, and the fourth (96 + 30 > 96) wraps. The result is 2 * 20 + 2 +
// 4 = 46.
int ToolPaletteLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QSize step = cell();
    const bool horizontal = direction == Qt::Horizontal;
    const int length = horizontal ? area.width() : area.height();
    const int along = horizontal ? step.width() : step.height();
    const int across = horizontal ? step.height() : step.width();
    int position = 0;
    int line = 0;
    for (QLayoutItem* item : items) {
        if (item->isEmpty())
            continue;
        // The test for position > 0 lets a cell larger than the area still take a line of its own
        // instead of leaving an empty line before it.
        if (position > 0 && position + along > length) {
            position = 0;
            ++line;
        }
        const int lineOffset = line * (across + spacing());
        const QPoint at = horizontal ? QPoint(area.left() + position, area.top() + lineOffset)
                                     : QPoint(area.left() + lineOffset, area.top() + position);
        if (apply)
            item->setGeometry(QRect(at, step));
        position += along + spacing();
    }
    const QMargins m = contentsMargins();
    // Position is still 0 when no item was placed, and then just the margins count.
    const int extent = position > 0 ? (line + 1) * across + line * spacing() : 0;
    return extent + (horizontal ? m.top() + m.bottom() : m.left() + m.right());
}

int ToolPaletteLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize ToolPaletteLayout::sizeHint() const
{
    // One line holding every button.
    const QSize step = cell();
    int shown = 0;
    for (const QLayoutItem* item : items)
        shown += item->isEmpty() ? 0 : 1;
    const QMargins m = contentsMargins();
    // There is one gap fewer than there are buttons, and max() keeps that from going negative with
    // none shown. Three buttons 30 wide need 90 + 4, plus the margins.
    const int length = shown * (direction == Qt::Horizontal ? step.width() : step.height()) + std::max(0, shown - 1) * spacing();
    return direction == Qt::Horizontal ? QSize(length + m.left() + m.right(), step.height() + m.top() + m.bottom())
                                       : QSize(step.width() + m.left() + m.right(), length + m.top() + m.bottom());
}

// One cell is enough, since further buttons can wrap into new lines.
QSize ToolPaletteLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    return cell() + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void ToolPaletteLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

ToolPalette::ToolPalette(QWidget* parent) : QWidget(parent), paletteLayout(new ToolPaletteLayout(this)) {}

QWidget* ToolPalette::widgetForAction(QAction* action) const
{
    for (int i = 0; i < paletteLayout->count(); ++i) {
        const auto* item = dynamic_cast<const ToolPaletteItem*>(paletteLayout->itemAt(i));
        if (item && item->action() == action)
            return paletteLayout->itemAt(i)->widget();
    }
    return nullptr;
}

void ToolPalette::actionEvent(QActionEvent* event)
{
    QAction* action = event->action();
    if (event->type() == QEvent::ActionAdded) {
        auto* button = new QToolButton(this);
        // The default action supplies text, icon and enabled state, and later changes of the
        // action reach the button without help from here.
        button->setDefaultAction(action);
        button->setIconSize(iconSize());
        button->setToolButtonStyle(buttonStyle);
        button->setAutoRaise(true);
        connect(button, &QToolButton::triggered, this, &ToolPalette::actionTriggered);
        connect(this, &ToolPalette::iconSizeChanged, button, &QToolButton::setIconSize);
        connect(this, &ToolPalette::toolButtonStyleChanged, button, &QToolButton::setToolButtonStyle);
        const int before = event->before() ? actions().indexOf(event->before()) : -1;
        auto* item = new ToolPaletteItem(action, button);
        paletteLayout->insertItem(before >= 0 ? before : paletteLayout->count(), item);
        button->show();
    } else if (event->type() == QEvent::ActionRemoved) {
        // The lookup walks the layout, so it must come before the item is taken out. Item and
        // button are then deleted separately.
        QWidget* button = widgetForAction(action);
        delete paletteLayout->takeAt(paletteLayout->indexOf(button));
        delete button;
    }
    QWidget::actionEvent(event);
}

void ToolPalette::setIconSize(QSize size)
{
    if (size.width() < 0 || size.height() < 0 || size == paletteLayout->iconSize())
        return;
    // The layout holds the size, so it is stored first, then the buttons adopt it through the
    // signal, and the layout is invalidated last because the cell depends on their new hints.
    paletteLayout->setIconSize(size);
    emit iconSizeChanged(size);
    paletteLayout->invalidate();
}

void ToolPalette::setToolButtonStyle(Qt::ToolButtonStyle style)
{
    if (style == buttonStyle)
        return;
    buttonStyle = style;
    // Clears an explicitly set minimum, which would otherwise still hold after the buttons change
    // size.
    setMinimumSize(0, 0);
    emit toolButtonStyleChanged(style);
}

void ToolPalette::setOrientation(Qt::Orientation orientation)
{
    if (orientation == paletteLayout->orientation())
        return;
    paletteLayout->setOrientation(orientation);
    paletteLayout->invalidate();
    emit orientationChanged(orientation);
}

void ToolPalette::setAllowedAreas(fDockArea allowed)
{
    if (allowed == areas)
        return;
    areas = allowed;
    emit allowedAreasChanged(allowed);
}

void ToolPalette::setMovable(bool on)
{
    if (on == movable)
        return;
    movable = on;
    emit movableChanged(on);
}

} // namespace Vemra::GUI
