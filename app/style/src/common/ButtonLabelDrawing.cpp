// The label of a push button in every skin that draws its own: icon and text centred
// together, the text wrapped on buttons shaped "PushWrapText", room kept for a menu arrow.

#include "common/StyleOptionChecks.h"
#include "style/StyleHelpers.h"
#include "style/classic/VemraStyle.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace Vemra::Style {

namespace {

// Well below an enabled label's contrast, well above what reads as a faint smudge.
constexpr double readableDisabledContrast = 2.5;

} // namespace

// Centres icon and text as one group, then lets the text take the space left beside the icon. The
// pressed shift and the menu arrow's room are applied after that, so neither changes the centring.
void VemraStyle::drawButtonLabel(const QStyleOptionButton* button, QPainter* painter, const QWidget* widget,
                                 const ButtonLabelLook& look) const
{
    const PainterStateGuard guard(painter, false);
    // Only the top edge rises, so a lift of 2 moves centred content up by 1 pixel.
    QRect textRect = button->rect.adjusted(0, -look.lift, 0, 0);
    int flags = Qt::AlignVCenter | Qt::TextShowMnemonic;
    if (hasShape(widget, "PushWrapText"))
        flags |= Qt::TextWordWrap;
    // The ampersand is still removed from the text; only the underline is left out.
    if (!proxy()->styleHint(SH_UnderlineShortcut, button, widget))
        flags |= Qt::TextHideMnemonic;
    const State state = button->state;
    const bool enabled = state & State_Enabled;
    const bool shifted = state & (State_On | State_Sunken);
    const QPoint shift(proxy()->pixelMetric(PM_ButtonShiftHorizontal, button, widget),
                       proxy()->pixelMetric(PM_ButtonShiftVertical, button, widget));
    if (!button->icon.isNull()) {
        const QIcon::Mode mode = !enabled ? QIcon::Disabled : (state & State_HasFocus) ? QIcon::Active : QIcon::Normal;
        const QPixmap pixmap = button->icon.pixmap(windowHandleOf(widget), button->iconSize, mode,
                                                   (state & State_On) ? QIcon::On : QIcon::Off);
        // Converts device pixels to logical ones: a 48-pixel pixmap at ratio 2 takes up 24.
        const QSize logical = pixmap.size() / pixmap.devicePixelRatio();
        int labelWidth = logical.width();
        if (!button->text.isEmpty())
            labelWidth += button->fontMetrics.boundingRect(textRect, flags, button->text).width() + 4;
        // With a width of 100 starting at 0, a 16-pixel icon and 40-pixel text, labelWidth is 60
        // and the icon starts at 20. It ends at 35, so the text starts at 40 after a 4-pixel gap.
        QRect iconRect(textRect.left() + (textRect.width() - labelWidth) / 2,
                       textRect.top() + (textRect.height() - logical.height()) / 2, logical.width(),
                       logical.height());
        iconRect = visualRect(button->direction, textRect, iconRect);
        if (button->direction == Qt::RightToLeft) {
            flags |= Qt::AlignRight;
            textRect.setRight(iconRect.left() - 4);
        } else {
            flags |= Qt::AlignLeft;
            textRect.setLeft(iconRect.right() + 5);
        }
        // The text rectangle was taken from the unshifted icon and gets its own shift below;
        // moving the icon any earlier would shift the text twice.
        if (shifted)
            iconRect.translate(shift);
        painter->drawPixmap(iconRect, pixmap);
    } else {
        flags |= Qt::AlignHCenter;
    }
    if (shifted)
        textRect.translate(shift);
    // The arrow's room comes off the trailing side, which is the left in right-to-left layouts.
    if (button->features & QStyleOptionButton::HasMenu) {
        const int indicator = proxy()->pixelMetric(PM_MenuButtonIndicator, button, widget);
        if (button->direction == Qt::RightToLeft)
            textRect.setLeft(textRect.left() + indicator);
        else
            textRect.setRight(textRect.right() - indicator);
    }
    const bool lit = look.litTextHighlighted && enabled && (state & (State_On | State_MouseOver | State_Sunken));
    QPalette palette = button->palette;
    // Moves the disabled text colour towards the active one only as far as the contrast with the
    // face requires. An invalid disabledFace leaves the palette as it is.
    if (!enabled && look.disabledFace.isValid())
        palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                         readableOn(look.disabledFace, palette.color(QPalette::Disabled, QPalette::ButtonText),
                                    palette.color(QPalette::Active, QPalette::ButtonText), readableDisabledContrast));
    proxy()->drawItemText(painter, textRect, flags, palette, enabled, button->text,
                          lit ? QPalette::HighlightedText : QPalette::ButtonText);
}

} // namespace Vemra::Style
