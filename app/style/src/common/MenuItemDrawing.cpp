// The menu item of every skin: one geometry for separator, check mark, icon, text, shortcut
// and submenu arrow; each skin family passes its colours and its few differences.

#include "common/StyleOptionChecks.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/StyleHelpers.h"
#include "style/classic/VemraStyle.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace Vemra::Style {

// A separator is finished early. Other items are painted from back to front: row background, check
// mark or frame, icon, shortcut and label, then the submenu arrow.
void VemraStyle::drawMenuItem(const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget,
                              const MenuItemLook& look) const
{
    // A full save is needed because the font changes as well as the pen; the inner guards undo
    // their own changes sooner.
    const PainterStateGuard guard(painter, true);
    const auto sv = [this](double value) { return static_cast<int>(scaled(value)); };
    const QRect& r = item->rect;
    const QPalette& pal = item->palette;
    const bool enabled = item->state & State_Enabled;
    const bool leftToRight = item->direction != Qt::RightToLeft;
    const QColor background = pal.color(QPalette::Window).lighter(103);

    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->fillRect(r, background);
        const int margin = sv(5);
        int offset = 0;
        if (!item->text.isEmpty()) {
            painter->setFont(item->font);
            drawItemText(painter, QRect(QPoint(r.left() + margin, r.top()), QPoint(r.right() - margin, r.bottom())),
                         Qt::AlignLeft | Qt::AlignVCenter, pal, enabled, item->text, QPalette::Text);
            // The line starts after the text: with a margin of 5 and text 40 wide, offset is 45
            // and the line begins 50 from the left, 5 past the text. In right-to-left menus the
            // same offset is taken from the other end.
            offset = margin + item->fontMetrics.horizontalAdvance(item->text);
        }
        painter->setPen(look.separator);
        const int y = (r.top() + r.bottom()) / 2;
        const int end = r.right() - margin + look.separatorOverhang;
        if (leftToRight)
            painter->drawLine(r.left() + margin + offset, y, end, y);
        else
            painter->drawLine(r.left() + margin, y, end - offset, y);
        return;
    }

    const QString shape = shapeOf(widget);
    const bool iconMenu = shape == QLatin1String("ToolType") || shape == QLatin1String("ToolButton") ||
                          shape == QLatin1String("IconMenu");
    // A disabled item under the cursor keeps the plain background and the unselected text colour.
    const bool selected = (item->state & State_Selected) && enabled;
    const ExtendedPalette& extended = *extendedPalette();
    painter->fillRect(r, selected ? extendedPaletteColor(extended, MenuItemHighlight, pal.color(QPalette::Dark))
                                  : background);
    const bool checkable = item->checkType != QStyleOptionMenuItem::NotCheckable;
    const int smallIcon = pixelMetric(PM_SmallIconSize, item, widget);
    const int iconColumn = iconMenu ? std::max(item->maxIconWidth - sv(4), smallIcon) : item->maxIconWidth;
    // A checkable item without an icon gets a check mark. One with an icon shows its checked state
    // by a frame behind the icon, and where the look limits frames to icon menus, other menus go
    // without.
    if (checkable && item->icon.isNull()) {
        QStyleOptionMenuItem mark(*item);
        const int side = sv(12) + 1;
        mark.rect = visualRect(item->direction, r,
                               QRect(static_cast<int>(r.left() + scaled(2)),
                                     static_cast<int>((r.top() + r.bottom()) / 2 - scaled(6)), side, side));
        // The copied option passes the highlight on to the check mark as a hover state.
        if (selected)
            mark.state |= State_MouseOver;
        drawPrimitive(PE_IndicatorMenuCheckMark, &mark, painter, widget);
    } else if (checkable && item->checked && (iconMenu || !look.iconFrameOnlyInIconMenus)) {
        const PainterStateGuard markGuard(painter, false);
        // The square is cut to the row: a 24-pixel column in a 20-pixel row would start 2 pixels
        // above it, so 24x20 remains.
        const QRect square =
            visualRect(item->direction, r, QRect(r.left(), r.top() + (r.height() - iconColumn) / 2, iconColumn, iconColumn)) & r;
        const QColor highlight = extendedPaletteColor(extended, ToolButtonHighlight, pal.color(QPalette::Dark));
        // The fill is 85 percent window colour and the border only 40, so the border stands out.
        // On a selected row the fill is half transparent, which lets the row's highlight show
        // through.
        QColor fill = mixColors(pal.color(QPalette::Window), highlight, 85);
        fill.setAlphaF((item->state & State_Selected) ? 0.5 : 1.0);
        painter->setPen(mixColors(pal.color(QPalette::Window), highlight, 40));
        painter->setBrush(fill);
        const int k = sv(1);
        painter->drawRect(square.adjusted(k, k, -k, -k));
    }
    // Outside icon menus the column has a minimum width, so labels are indented for a check mark
    // even when no item has an icon.
    const int checkWidth = iconMenu ? iconColumn : std::max(item->maxIconWidth, sv(14));
    if (!item->icon.isNull()) {
        const QIcon::Mode mode = !enabled ? QIcon::Disabled : selected ? QIcon::Active : QIcon::Normal;
        const QPixmap pixmap = item->icon.pixmap(QSize(smallIcon, smallIcon), mode,
                                                 checkable && item->checked ? QIcon::On : QIcon::Off);
        const QPoint centre = visualRect(item->direction, r, QRect(r.left(), r.top(), checkWidth, r.height())).center();
        // QRect::center rounds down, giving 7 for a width of 16. Taking one off before halving
        // puts a 16-pixel icon exactly at 0; without it the icon starts at -1.
        const int round = look.iconExactlyCentred ? 1 : 0;
        const PainterStateGuard iconGuard(painter, false);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPixmap(centre - QPoint((pixmap.width() - round) / 2, (pixmap.height() - round) / 2), pixmap);
    }
    painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
    if (!item->text.isEmpty()) {
        const PainterStateGuard textGuard(painter, true);
        // The label starts after the check column and stops short of the shortcut column and the
        // submenu arrow's space.
        const QRect textRect(QPoint(r.left() + static_cast<int>(scaled(3) + checkWidth), r.top() + sv(2)),
                             QPoint(r.right() - item->tabWidth - sv(15) + 1, r.bottom() - sv(2)));
        int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip | Qt::TextShowMnemonic;
        if (!proxy()->styleHint(SH_UnderlineShortcut, item, widget))
            flags |= Qt::TextHideMnemonic;
        QString text = item->text;
        const int tab = text.indexOf(QLatin1Char('\t'));
        // "Open\tCtrl+O" has its tab at 4: mid(5) is the shortcut and left(4) the label. The
        // shortcut is drawn before the font is set, so the bold face of a default item affects the
        // label only.
        if (tab >= 0) {
            const QRect shortcut(QPoint(textRect.right() + look.shortcutGap, textRect.top()),
                                 QPoint(r.right(), textRect.bottom()));
            painter->drawText(visualRect(item->direction, r, shortcut), flags, text.mid(tab + 1));
            text = text.left(tab);
        }
        QFont font = item->font;
        if (item->menuItemType == QStyleOptionMenuItem::DefaultItem)
            font.setWeight(QFont::Bold);
        painter->setFont(font);
        painter->drawText(visualRect(item->direction, r, textRect), flags, text);
    }
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        // In a row 24 high the arrow is 10 square, starts 7 below the row's top and ends 4 pixels
        // short of its right edge.
        const int side = (r.height() - 4) / 2;
        QStyleOptionMenuItem arrow(*item);
        arrow.rect = visualRect(item->direction, r,
                                QRect(r.right() - side - 3, r.top() + r.height() / 2 - (r.height() - 4) / 4, side, side));
        // visualRect has moved the arrow to the other side in right-to-left menus, so it has to
        // point the other way too.
        drawPrimitive(leftToRight ? PE_IndicatorArrowRight : PE_IndicatorArrowLeft, &arrow, painter, widget);
    }
}

} // namespace Vemra::Style
