/*
 * Draws tool buttons without a button frame: the icon, an optional menu arrow with its own panel,
 * and the text over the button area. Any other control, or an option that is not a tool-button
 * option, goes to the application's style.
 */
#include "gui/controls/VemraToolButtonStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionToolButton>

namespace {

// Disabled wins over hover, and the hover icon is used for auto-raise buttons alone.
QIcon::Mode iconMode(QStyle::State state)
{
    if (!(state & QStyle::State_Enabled))
        return QIcon::Disabled;
    if ((state & QStyle::State_AutoRaise) && (state & QStyle::State_MouseOver))
        return QIcon::Active;
    return QIcon::Normal;
}

} // namespace

void VemraToolButtonStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                              QPainter* painter, const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    if (control != CC_ToolButton || !button || button->version < 1) {
        QApplication::style()->drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect buttonArea = subControlRect(control, option, SC_ToolButton, widget);
    const QRect menuArea = subControlRect(control, option, SC_ToolButtonMenu, widget);
    State menuState = button->state;
    // An auto-raise button that is neither hovered nor enabled loses its raised look, so no panel
    // is drawn behind its arrow unless it is sunken or on.
    if ((menuState & State_AutoRaise) && !(menuState & (State_MouseOver | State_Enabled)))
        menuState &= ~State_Raised;

    if (button->subControls & SC_ToolButton) {
        // The requested size is limited to the area: a 32 by 32 icon in a 24 by 20 area is
        // requested at 24 by 20.
        const QSize size = button->iconSize.boundedTo(buttonArea.size());
        const bool on = button->state & (State_Sunken | State_On);
        const QPixmap pixmap = button->icon.pixmap(size, iconMode(button->state), on ? QIcon::On : QIcon::Off);
        drawItemPixmap(painter, buttonArea, Qt::AlignCenter, pixmap);
    }
    if (button->subControls & SC_ToolButtonMenu) {
        // A plain option: a style that casts it must not take it for a tool-button option.
        QStyleOption arrow;
        arrow.direction = button->direction;
        arrow.palette = button->palette;
        arrow.fontMetrics = button->fontMetrics;
        arrow.styleObject = button->styleObject;
        arrow.rect = menuArea;
        arrow.state = menuState;
        // The arrow part looks pressed when it is the active sub-control, even if the button's own
        // state is not sunken.
        if (button->activeSubControls & SC_ToolButtonMenu)
            arrow.state |= State_Sunken;
        if (arrow.state & (State_Raised | State_Sunken | State_On))
            drawPrimitive(PE_IndicatorButtonDropDown, &arrow, painter, widget);
        drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
    }
    if (!button->text.isEmpty())
        drawItemText(painter, buttonArea, Qt::AlignCenter, button->palette, button->state & State_Enabled,
                     button->text, QPalette::ButtonText);
}
