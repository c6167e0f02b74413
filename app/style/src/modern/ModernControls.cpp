// The Modern skins' control elements: flat push-button labels, tabs with rounded outer corners,
// menus, headers, pill scroll-bar sliders, combo labels, shaped frames, the pop-up panel and the
// styled tab button. Everything else is the classic skin's.

#include "common/DrawnAsEnabled.h"
#include "common/StyleOptionChecks.h"
#include "style/ExtendedColorRole.h"
#include "style/modern/ModernStyle.h"
#include "style/PaletteFiles.h"
#include "style/StyleHelpers.h"
#include "style/modern/ModernPanels.h"
#include "style/StyledTabOption.h"

#include <QApplication>
#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QStyleOptionMenuItem>
#include <QStyleOptionSlider>
#include <QStyleOptionTab>
#include <QTabBar>
#include <qdrawutil.h>

#include <algorithm>

namespace Vemra::Style {

namespace {

// False for a null widget as well as for an unset property, so callers can pass parentWidget()
// straight in.
bool flagOf(const QWidget* widget, const char* name)
{
    return widget && widget->property(name).toBool();
}

// Both corners belong to the rectangle: fromTo(0, 0, 9, 9) is 10 pixels wide and 10 high.
QRect fromTo(int x1, int y1, int x2, int y2)
{
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

} // namespace

// Routes an element to its drawing method once the option has the right type and version. An
// element handled here is finished even if that check fails: it stays undrawn and does not reach
// VemraStyle. Where a widget is also demanded, the drawing method uses it without a null check.
void ModernStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    if (!option || !painter)
        return;
    const DrawnAsEnabled asEnabled(option, widget);
    switch (element) {
    case CE_PushButtonLabel:
        if (const auto* button = optionOf<QStyleOptionButton>(option))
            drawButtonLabel(button, painter, widget,
                            {.lift = 1, .litTextHighlighted = true, .disabledFace = skinColour(ButtonNormalColor)});
        return;
    case CE_TabBarTab:
        if (const auto* tab = tabOption(option))
            drawModernTab(tab, painter, widget);
        return;
    case CE_TabBarTabShape:
        if (const auto* tab = tabOption(option))
            drawModernTabShape(tab, painter, widget);
        return;
    case CE_TabBarTabLabel:
        // The shape can be drawn without a widget, but the label asks the widget for its parent.
        if (const auto* tab = tabOption(option); tab && widget)
            drawModernTabLabel(tab, painter, widget);
        return;
    case CE_MenuItem:
        if (const auto* item = optionOf<QStyleOptionMenuItem>(option))
            drawModernMenuItem(item, painter, widget, false);
        return;
    case CE_MenuBarItem:
        drawModernMenuBarItem(option, painter, widget);
        return;
    case CE_HeaderSection:
    case CE_HeaderLabel:
        if (const auto* header = optionOf<QStyleOptionHeader>(option); header && widget && widget->parentWidget())
            drawModernHeader(element == CE_HeaderLabel, header, painter, widget);
        return;
    case CE_ScrollBarAddLine:
    case CE_ScrollBarSubLine:
        // Returning, not breaking, keeps the base class from drawing anything for the two line
        // buttons, so the bar has no arrows.
        return;
    case CE_ScrollBarSlider:
        if (const auto* bar = optionOf<QStyleOptionSlider>(option); bar && widget)
            drawPillSlider(bar, painter, widget, false);
        return;
    case CE_ComboBoxLabel:
        if (const auto* combo = optionOf<QStyleOptionComboBox>(option); combo && widget)
            drawModernComboLabel(combo, painter, widget);
        return;
    case CE_ShapedFrame:
        // Version 3 is required because the frame's shape is read from the option, and older
        // versions do not carry that field.
        if (const auto* frame = optionOf<QStyleOptionFrame>(option, 3))
            drawModernShapedFrame(frame, painter, widget);
        return;
    default:
        break;
    }
    if (element == CE_PopupPanel) {
        if (widget)
            drawModernPopupPanel(painter, widget);
        return;
    }
    if (element == CE_StyledTab) {
        // The option travels under the type number of a tool button, so the type alone cannot tell
        // it from an ordinary QStyleOptionToolButton. The exact version is the second mark, and
        // the static_cast below relies on both.
        if (option->type == QStyleOption::SO_ToolButton && option->version == StyledTabOption::Version && widget)
            drawModernStyledTab(static_cast<const StyledTabOption*>(option), painter, widget);
        return;
    }
    VemraStyle::drawControl(element, option, painter, widget);
}

// Draws a whole tab by sending its shape and its label back through drawControl. An unselected tab
// passes through unchanged; a selected one is drawn in bold, with its text shortened again to suit
// the wider letters.
void ModernStyle::drawModernTab(const QStyleOptionTab* tab, QPainter* painter, const QWidget* widget) const
{
    if (!(tab->state & State_Selected)) {
        drawControl(CE_TabBarTabShape, tab, painter, widget);
        drawControl(CE_TabBarTabLabel, tab, painter, widget);
        return;
    }
    const QFont kept = painter->font();
    QFont bold = kept;
    bold.setWeight(QFont::Bold);
    painter->setFont(bold);
    QStyleOptionTab copy = *tab;
    if (const auto* bar = qobject_cast<const QTabBar*>(widget)) {
        const int width = subElementRect(SE_TabBarTabText, tab, widget).width();
        // The option's text may already be shortened for the normal font, so the full text is
        // fetched from the bar, taking the selected tab to be the current one. TextShowMnemonic
        // keeps the marker character out of the measured width. Without a QTabBar the option's
        // text stays as it is.
        copy.text = QFontMetrics(bold).elidedText(bar->tabText(bar->currentIndex()), bar->elideMode(), width,
                                                  Qt::TextShowMnemonic);
    }
    drawControl(CE_TabBarTabShape, &copy, painter, widget);
    drawControl(CE_TabBarTabLabel, &copy, painter, widget);
    // No guard covers this method, so the font has to be put back by hand or the next tab would be
    // drawn in bold too.
    painter->setFont(kept);
}

// Builds an outline that is rounded on the outer side and square towards the page, fills it, then
// draws the edge facing the page separately so that the selected tab can open into it.
void ModernStyle::drawModernTabShape(const QStyleOptionTab* tab, QPainter* painter, const QWidget* widget) const
{
    const PainterStateGuard guard(painter, true);
    // With d = 1 the box's far edge falls one pixel outside the tab, where this clip removes it.
    // The first line of the following tab then separates the two, and no double line appears.
    painter->setClipRect(tab->rect);
    const QPalette& pal = tab->palette;
    const QColor highlight = skinColour(TabLineHighlight, pal.color(QPalette::Dark));
    const QColor shadow = skinColour(TabLineShadow, pal.color(QPalette::Light));
    const QColor tabFill = skinColour(TabShadow, pal.color(QPalette::Mid));
    QColor activeFill = skinColour(ActiveTabHeaderColor, pal.color(QPalette::Dark));
    if (widget) {
        // A missing property converts to an invalid colour, which leaves the skin's own fill in
        // place.
        const QColor own = widget->property("ActiveTabColor").value<QColor>();
        if (own.isValid())
            activeFill = own;
    }
    const bool selected = tab->state & State_Selected;
    // Every tab but the last reaches one pixel under its neighbour.
    const int d = tab->position != QStyleOptionTab::End ? 1 : 0;
    int x1 = tab->rect.left(), y1 = tab->rect.top(), x2 = tab->rect.right(), y2 = tab->rect.bottom();
    enum { North, South, West, East } side = North;
    // Besides the overlap d, the box gives up one pixel on the side towards the page: the bottom
    // for north tabs, the top for south, the right for west and the left for east. The closing
    // line further down uses these same trimmed coordinates.
    switch (tab->shape) {
    case QTabBar::RoundedSouth:
    case QTabBar::TriangularSouth:
        side = South;
        y1 += 1;
        x2 += d;
        break;
    case QTabBar::RoundedWest:
    case QTabBar::TriangularWest:
        side = West;
        x2 -= 1;
        y2 += d;
        break;
    case QTabBar::RoundedEast:
    case QTabBar::TriangularEast:
        side = East;
        x1 += 1;
        y2 += d;
        break;
    default:
        x2 += d;
        y2 -= 1;
        break;
    }
    // The half-pixel offset puts the one-pixel antialiased stroke on whole pixels: from x1 = 0 to
    // x2 = 80 the box spans 0.5 to 80.5 and the stroke fills columns 0 and 80.
    const QRectF box(x1 + 0.5, y1 + 0.5, x2 - x1, y2 - y1);
    QPainterPath path;
    // Needed for the two overlapping shapes to count as one area; under the default odd-even rule
    // their overlap would stay unfilled.
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(box, scaled(4), scaled(4));
    // The plain rectangle covers the half of the box nearest the page and so squares off the two
    // corners there. For a north tab with a box of 80 by 22 it is 80 by 11 and starts at
    // mid-height, leaving the top corners rounded.
    const QSizeF half(side == West || side == East ? box.width() / 2 : box.width(),
                      side == North || side == South ? box.height() / 2 : box.height());
    const QPointF corner = side == North  ? QPointF(box.left(), box.top() + half.height())
                           : side == West ? QPointF(box.left() + half.width(), box.top())
                                          : box.topLeft();
    path.addRect(QRectF(corner, half));
    painter->setPen(selected ? highlight : shadow);
    painter->setBrush(selected ? activeFill : tabFill);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawPath(path.simplified());
    painter->setRenderHint(QPainter::Antialiasing, false);

    // An unselected tab gets a line in the highlight colour along the page. The selected one
    // paints over its own outline there in its fill colour, which makes tab and page look joined.
    // A pen width of 0 is one pixel at any painter scale.
    painter->setPen(QPen(selected ? activeFill : highlight, 0));
    // Shortens the selected tab's line by a pixel at both ends, so that it does not wipe out the
    // feet of the side lines.
    const int inset = selected ? 1 : 0;
    switch (side) {
    case North:
        painter->drawLine(x1 + inset, y2, x2 - inset, y2);
        break;
    case South:
        painter->drawLine(x1 + inset, y1, x2 - inset, y1);
        break;
    case West:
        painter->drawLine(x2, y1 + inset, x2, y2 - inset);
        break;
    case East:
        painter->drawLine(x1, y1 + inset, x1, y2 - inset);
        break;
    }
}

// Draws icon and text in a coordinate system turned along the tab. No font is set, so the
// painter's applies, which is how the bold font from drawModernTab reaches a selected tab.
void ModernStyle::drawModernTabLabel(const QStyleOptionTab* tab, QPainter* painter, const QWidget* widget) const
{
    const PainterStateGuard guard(painter, true);
    QStyleOptionTab copy = *tab;
    const QRect& r = tab->rect;
    if (tab->shape == QTabBar::RoundedEast || tab->shape == QTabBar::TriangularEast) {
        // Moves the origin to the tab's top right corner and turns clockwise, so x runs down the
        // tab and y to the left. For a tab 24 wide and 90 high at (100, 40) the origin is (124,
        // 40), and the local point (90, 24) lands on the bottom left corner (100, 130). West tabs
        // start at the bottom left and turn the other way.
        painter->translate(r.right() + 1, r.top());
        painter->rotate(90);
    } else if (isVerticalTab(tab->shape)) {
        painter->translate(r.left(), r.bottom() + 1);
        painter->rotate(-90);
    }
    // Has to precede tabLayout: the layout and the pixmap both read the size from the copy, and so
    // agree on it.
    if (flagOf(widget->parentWidget(), "rawDialogTabs"))
        copy.iconSize = QSize(static_cast<int>(scaled(32)), static_cast<int>(scaled(24)));
    QRect textRect, iconRect;
    // The rectangles are used under the turned painter, so they have to be in the tab's turned
    // coordinates, not the widget's.
    tabLayout(&copy, widget, &textRect, &iconRect);
    const bool enabled = tab->state & State_Enabled;
    const bool selected = tab->state & State_Selected;
    if (!copy.icon.isNull())
        painter->drawPixmap(iconRect.topLeft(), copy.icon.pixmap(copy.iconSize, enabled ? QIcon::Normal : QIcon::Disabled,
                                                                 selected ? QIcon::On : QIcon::Off));
    int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (!proxy()->styleHint(SH_UnderlineShortcut, tab, widget))
        flags |= Qt::TextHideMnemonic;
    // Raising the top edge by 3 makes the rectangle taller, so the centred text moves up by about
    // one and a half pixels, away from the page on a north tab.
    proxy()->drawItemText(painter, textRect.adjusted(0, -3, 0, 0), flags, tab->palette, enabled, tab->text,
                          selected ? QPalette::HighlightedText : QPalette::WindowText);
}

// Describes the Modern look and leaves the drawing to drawMenuItem. Fields not set here keep the
// initial values of MenuItemLook.
void ModernStyle::drawModernMenuItem(const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget,
                                     bool iconFrameOnlyInIconMenus) const
{
    MenuItemLook look;
    look.separator = skinColour(MenuAndComboboxSplittersColor);
    look.separatorOverhang = 2;
    look.shortcutGap = 4;
    look.iconFrameOnlyInIconMenus = iconFrameOnlyInIconMenus;
    look.iconExactlyCentred = true;
    drawMenuItem(item, painter, widget, look);
}

// Paints the background from the general option and the text from the menu-item option.
void ModernStyle::drawModernMenuBarItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const PainterStateGuard guard(painter, true);
    const QRect& r = option->rect;
    const QPalette& pal = option->palette;
    const State state = option->state;
    const bool enabled = state & State_Enabled;
    // A disabled item is not highlighted, even when it is selected.
    const bool hl = (state & State_Selected) && enabled;
    if (hl) {
        painter->setPen(pal.color(QPalette::Highlight));
        painter->setBrush(pal.brush(QPalette::Highlight));
        painter->setRenderHint(QPainter::Antialiasing, true);
        // The sides are one less than the item's width and height because the pen adds a pixel:
        // for an item 60 wide the path is 59 wide.
        painter->drawRoundedRect(QRectF(r.left(), r.top(), r.right() - r.left(), r.bottom() - r.top()), scaled(4),
                                 scaled(4));
        painter->setRenderHint(QPainter::Antialiasing, false);
    } else {
        painter->fillRect(r, pal.brush(QPalette::Window));
    }
    // Cast after the background has been painted, so an option of another type still clears its
    // area and merely lacks text.
    const auto* item = optionOf<QStyleOptionMenuItem>(option);
    if (!item)
        return;
    const bool quiet = !(state & (State_MouseOver | State_On | State_Sunken)) && !hl;
    // The colour is set on the painter and NoRole is passed with the text below; naming a palette
    // role there would replace this pen.
    painter->setPen(quiet ? pal.color(QPalette::Text) : skinColour(TabSelectedTextColor));
    const int m = static_cast<int>(scaled(5));
    // The menu bar sizes the item by its text with the mnemonic marker taken out; drawn the
    // same way the marker becomes an underline (or nothing) and the text keeps its last letter.
    int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    if (!proxy()->styleHint(SH_UnderlineShortcut, item, widget))
        flags |= Qt::TextHideMnemonic;
    drawItemText(painter, fromTo(r.left() + m, r.top(), r.right() - m, r.bottom()), flags, pal, enabled, item->text,
                 QPalette::NoRole);
}

// Serves both halves of a header. The label is text over the whole section in the painter's
// current pen; the section is either a closed box or, when the parent has noDownBorder, a flat
// area with two separating lines.
void ModernStyle::drawModernHeader(bool label, const QStyleOptionHeader* header, QPainter* painter,
                                   const QWidget* widget) const
{
    const PainterStateGuard guard(painter, true);
    const QRect& r = header->rect;
    const bool noDownBorder = flagOf(widget->parentWidget(), "noDownBorder");
    if (label) {
        QTextOption text(noDownBorder ? Qt::AlignLeft : Qt::AlignHCenter | Qt::AlignVCenter);
        painter->drawText(QRectF(r.left(), r.top(), r.width(), r.height()), header->text, text);
        return;
    }
    const QColor border = skinColour(WindowBorder);
    const QColor base = skinColour(WindowBase);
    // Reaching one pixel back lets neighbouring sections share a border. A horizontal section from
    // 100 to 199 has its box from 99 to 198, and drawRect adds a pixel, so its outline runs along
    // columns 99 and 199; the section before it ends on column 99 too. A section on its own starts
    // at its own left edge.
    const int dx = header->orientation == Qt::Horizontal && header->position != QStyleOptionHeader::OnlyOneSection ? 1 : 0;
    const int dy = header->orientation == Qt::Vertical ? 1 : 0;
    const QRect box = fromTo(r.left() - dx, r.top() - dy, r.right() - 1, r.bottom() - 1);
    painter->setBrush(base);
    if (!noDownBorder) {
        painter->setPen(border);
        painter->drawRect(box);
        // A second outline one pixel further in makes the border two pixels thick. Its brush fills
        // the inside again with the same base colour.
        painter->drawRect(fromTo(r.left() + 1 - dx, r.top() + 1 - dy, r.right() - 2, r.bottom() - 2));
        return;
    }
    // The outline is drawn in the base colour and thereby vanishes; the lines at the bottom and on
    // the right are then added in the border colour.
    painter->setPen(base);
    painter->drawRect(box);
    painter->setPen(border);
    painter->drawLine(box.left(), r.bottom(), box.right(), r.bottom());
    painter->drawLine(r.right(), r.top(), r.right(), r.bottom());
}

// Draws the scroll bar's slider as a fully rounded pill inside the option's rectangle, which
// drawModernScrollBar has already narrowed from the whole bar to the slider.
void ModernStyle::drawPillSlider(const QStyleOptionSlider* bar, QPainter* painter, const QWidget* widget,
                                 bool shadowSkin) const
{
    const PainterStateGuard guard(painter, true);
    const QRect& r = bar->rect;
    const State state = bar->state;
    QColor fill = skinColour(ScrollSliderColor);
    // Pressing lightens the fill only while MouseOver is set as well. drawModernScrollBar clears
    // both states when the slider is not the active part, and the pill then keeps its plain
    // colour.
    if (state & State_MouseOver)
        fill = fill.lighter((state & (State_Sunken | State_On)) ? 120 : 110);
    painter->setPen(skinColour(SliderFrame, bar->palette.color(QPalette::Active, QPalette::Mid)));
    painter->setBrush(fill);
    painter->setRenderHint(QPainter::Antialiasing, true);
    QRectF pill;
    if (shadowSkin) {
        int left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
        if (bar->orientation == Qt::Horizontal) {
            top += 2;
            if (flagOf(widget, "noDownBorder"))
                bottom += 1;
        } else {
            if (flagOf(widget, "noScrollLeftBorder"))
                left -= 1;
            right -= flagOf(widget, "noScrollRightBorder") ? 1 : 2;
        }
        pill = QRectF(left + 1.5, top - 0.5, right - left, bottom - top);
    } else {
        // Keeps clear of the border lines that drawModernScrollBar paints. For a vertical slider
        // on columns 0 to 15 and rows 40 to 89 the pill spans 1.5 to 14.5 across and 42.5 to 87.5
        // down; with both side borders switched off it widens to 0.5 to 15.5.
        int left, top, right, adjustment;
        if (bar->orientation == Qt::Horizontal) {
            left = r.left() + 2;
            top = r.top() + 1;
            right = r.right() - 2;
            adjustment = flagOf(widget, "noDownBorder") ? 0 : -1;
        } else {
            top = r.top() + 2;
            left = flagOf(widget, "noScrollLeftBorder") ? r.left() : r.left() + 1;
            right = flagOf(widget, "noScrollRightBorder") ? r.right() : r.right() - 1;
            adjustment = -2;
        }
        pill = QRectF(left + 0.5, top + 0.5, right - left, r.bottom() - top + adjustment);
    }
    // Half the shorter side turns the ends into half circles in either orientation.
    const double radius = std::min(pill.width(), pill.height()) / 2;
    painter->drawRoundedRect(pill, radius, radius);
}

// Draws the icon, then the current text or the PlaceholderText property, within the edit field's
// rectangle. The widget must not be null, as its properties and font metrics are read.
void ModernStyle::drawModernComboLabel(const QStyleOptionComboBox* combo, QPainter* painter,
                                       const QWidget* widget) const
{
    // The clip is the caller's again afterwards.
    const PainterStateGuard guard(painter, true);
    QRect edit = proxy()->subControlRect(CC_ComboBox, combo, SC_ComboBoxEditField, widget);
    painter->setClipRect(edit);
    const bool enabled = combo->state & State_Enabled;
    if (!combo->currentIcon.isNull()) {
        const QPixmap pixmap =
            combo->currentIcon.pixmap(combo->iconSize, enabled ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
        const int iconWidth = combo->iconSize.width();
        const QRect iconRect = alignedRect(combo->direction, Qt::AlignLeft | Qt::AlignVCenter,
                                           QSize(iconWidth + 4, edit.height()), edit);
        if (combo->editable)
            painter->fillRect(iconRect, combo->palette.brush(QPalette::Window));
        proxy()->drawItemPixmap(painter, iconRect, Qt::AlignCenter, pixmap);
        const QRect unshifted = edit;
        // Makes room for the icon. With a field from 0 to 99 and an icon 16 wide the shift is 20,
        // giving 20 to 119, and the intersection cuts that back to 20 to 99. From right to left
        // the result is 0 to 79.
        edit.translate(combo->direction == Qt::RightToLeft ? -(iconWidth + 4) : iconWidth + 4, 0);
        edit &= unshifted;
    }
    // The text of an editable box is shown by its line edit, and drawing it here too would double
    // it. With 8 pixels or less there is no useful room for text.
    if (combo->editable || edit.width() <= 8)
        return;
    if (combo->currentText.isEmpty()) {
        const QString placeholder = widget->property("PlaceholderText").toString();
        if (placeholder.isEmpty())
            return;
        // The disabled colour sets the placeholder apart from a real choice, although the text is
        // drawn with enabled set to true. NoRole leaves this pen in force.
        painter->setPen(combo->palette.color(QPalette::Disabled, QPalette::WindowText));
        proxy()->drawItemText(painter, edit.translated(1, 0), visualAlignment(combo->direction, Qt::AlignCenter),
                              combo->palette, true, placeholder, QPalette::NoRole);
        return;
    }
    if (enabled && (combo->state & (State_MouseOver | State_On | State_Sunken)))
        painter->setPen(skinColour(TabSelectedTextColor));
    const bool leftAligned = flagOf(widget, "leftTextAlign");
    edit.translate(leftAligned ? 5 : 1, 0);
    const QString text =
        widget->fontMetrics().elidedText(combo->currentText, Qt::ElideRight, edit.width());
    proxy()->drawItemText(painter, edit,
                          visualAlignment(combo->direction, leftAligned ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter),
                          combo->palette, enabled, text, QPalette::NoRole);
}

// Draws a QFrame's shape from the option's frame data. Shadow, line widths and colours are worked
// out once at the top, and the shape then decides which of Qt's drawing helpers gets them. Shapes
// not listed draw nothing.
void ModernStyle::drawModernShapedFrame(const QStyleOptionFrame* frame, QPainter* painter, const QWidget* widget) const
{
    const PainterStateGuard guard(painter, false);
    const bool sunken = frame->state & State_Sunken;
    // Sunken wins if both states are set; with neither the frame is plain, drawn in the single
    // Midlight colour and not with light and dark edges.
    const int shadow = sunken ? QFrame::Sunken : (frame->state & State_Raised) ? QFrame::Raised : QFrame::Plain;
    const bool plainShadow = shadow == QFrame::Plain;
    const QPalette& pal = frame->palette;
    const QColor plain = pal.color(QPalette::Active, QPalette::Midlight);
    int lw = frame->lineWidth;
    int mw = frame->midLineWidth;
    // Widths are scaled here unless the widget sets IgnoreScale, so options are expected to carry
    // unscaled values.
    if (!flagOf(widget, "IgnoreScale")) {
        lw = qRound(scaled(lw));
        mw = qRound(scaled(mw));
    }
    const QRect& r = frame->rect;
    switch (frame->frameShape) {
    case QFrame::Box:
        if (plainShadow)
            qDrawPlainRect(painter, r, plain, lw, nullptr);
        else
            qDrawShadeRect(painter, r, pal, sunken, lw, mw);
        return;
    case QFrame::Panel: {
        const QString shape = shapeOf(widget);
        const bool fill = shape == QLatin1String("RoundedFill");
        const bool fillBack = shape == QLatin1String("RoundedFillBack");
        if (fill || fillBack || shape == QLatin1String("RoundedBox")) {
            // RoundedFill is filled with Midlight and RoundedFillBack with the Window brush.
            // RoundedBox gets a null brush and so is an outline alone.
            const QBrush brush = pal.brush(fill ? QPalette::Midlight : QPalette::Window);
            qDrawStylePanel(painter, r, pal, shadow, lw, (fill || fillBack) ? &brush : nullptr, qRound(scaled(6)));
        } else if (plainShadow) {
            qDrawPlainRect(painter, r, plain, lw, nullptr);
        } else {
            qDrawShadePanel(painter, r, pal, sunken, lw);
        }
        return;
    }
    case QFrame::WinPanel:
        if (plainShadow)
            qDrawPlainRect(painter, r, plain, lw, nullptr);
        else
            qDrawWinPanel(painter, r, pal, sunken);
        return;
    case QFrame::HLine:
    case QFrame::VLine: {
        const bool horizontal = frame->frameShape == QFrame::HLine;
        if (flagOf(widget, "Crutch")) {
            // This variant uses the unscaled width and a fixed place one pixel in from the top or
            // left edge, whatever the frame's size or shadow. It is tested before needToHide and
            // therefore still draws when both properties are set.
            painter->setPen(QPen(plain, frame->lineWidth));
            if (horizontal)
                painter->drawLine(r.left(), r.top() + 1, r.right() + 1, r.top() + 1);
            else
                painter->drawLine(r.left() + 1, r.top(), r.left() + 1, r.bottom() + 1);
            return;
        }
        if (flagOf(widget, "needToHide"))
            return;
        QPointF from, to;
        if (horizontal) {
            // The integer division finds the first row of the line and the added half of lw its
            // middle. With a height of 5 and lw = 1 the centre is 2.5 below the top and the line
            // fills row 2 exactly; with 6 and 2 it is 3, filling rows 2 and 3.
            const double c = r.top() + (r.height() - lw) / 2 + lw / 2.0;
            from = QPointF(r.left(), c);
            to = QPointF(r.left() + r.width(), c);
        } else {
            const double c = r.left() + (r.width() - lw) / 2 + lw / 2.0;
            from = QPointF(c, r.top());
            to = QPointF(c, r.top() + r.height());
        }
        if (plainShadow) {
            painter->setPen(QPen(plain, lw));
            painter->drawLine(from, to);
        } else {
            qDrawShadeLine(painter, from.toPoint(), to.toPoint(), pal, sunken, lw, mw);
        }
        return;
    }
    case QFrame::StyledPanel:
        if (widget)
            widget->style()->drawPrimitive(PE_Frame, frame, painter, widget);
        else
            proxy()->drawPrimitive(PE_Frame, frame, painter, widget);
        return;
    default:
        return;
    }
}

// Takes its size from the widget, not from the option, so it fills the pop-up whatever rectangle
// the caller passed.
void ModernStyle::drawModernPopupPanel(QPainter* painter, const QWidget* widget) const
{
    const PainterStateGuard guard(painter, true);
    painter->setPen(extendedColor(WindowBorder, QColor()));
    painter->setBrush(extendedColor(ViewportBackground, QColor()));
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Leaves a strip free on the right and at the bottom: at a width of 200 the path ends at 195.5
    // and its stroke at 196, so 4 pixels remain. These numbers do not follow the scale.
    painter->drawRoundedRect(QRectF(0.5, 0.5, widget->width() - 5, widget->height() - 5), 6, 6);
}

// Draws a button that looks like a tab standing on a base line. When checked, the outline is open
// at the bottom and the base line breaks beneath it; otherwise the line runs through, with a
// dashed outline above it if the option asks for one.
void ModernStyle::drawModernStyledTab(const StyledTabOption* tab, QPainter* painter, const QWidget* widget) const
{
    const PainterStateGuard guard(painter, true);
    const QPalette pal = widget->palette();
    painter->fillRect(tab->rect, pal.color(widget->backgroundRole() == QPalette::Base ? QPalette::Base : QPalette::Window));
    const double s = scale;
    const int p = qRound(s);
    // The square cap lengthens a line by half the pen width at both ends, so the base line, drawn
    // from hw to w - hw, reaches from 0 to w and meets that of an adjoining button.
    QPen pen(skinColour(TabLineHighlight, pal.color(QPalette::Dark)), p, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter->setRenderHint(QPainter::Antialiasing, true);
    const double w = tab->rect.width();
    const double h = tab->rect.height();
    const double hw = p / 2.0;
    const double q = 1.5 * p;
    const double radius = 5 * s;
    const double right = w - q;
    const double bottom = h - hw;
    // Coordinates start at 0, so the tab's rectangle is expected at the painter's origin. With a
    // scale of 1 and a tab of 100 by 30, hw is 0.5, q 1.5, right 98.5 and bottom 29.5: the path
    // takes a short step along the base, climbs at 1.5, crosses at 0.5 and comes down at 98.5.
    QPainterPath outline(QPointF(hw, bottom));
    outline.lineTo(q, bottom);
    outline.lineTo(q, radius + hw);
    // Starts at the circle's leftmost point and sweeps clockwise to its top. The square begins at
    // q and hw, so the start is (q, hw + radius), exactly where the line before it ended, and no
    // connecting line is added.
    outline.arcTo(QRectF(q, hw, 2 * radius, 2 * radius), 180, -90);
    outline.lineTo(right - radius, hw);
    outline.arcTo(QRectF(right - 2 * radius, hw, 2 * radius, 2 * radius), 90, -90);
    outline.lineTo(right, bottom);
    outline.lineTo(w - hw, bottom);
    const QLineF base(hw, bottom, w - hw, bottom);
    painter->setBrush(Qt::NoBrush);
    if (tab->checked) {
        painter->setPen(pen);
        painter->drawPath(outline);
    } else {
        if (tab->dashed) {
            QPen dashed = pen;
            dashed.setStyle(Qt::DashLine);
            painter->setPen(dashed);
            painter->drawPath(outline);
        }
        painter->setPen(pen);
        // Drawn after the dashed outline, so that the base stays solid where the dashes run along
        // it.
        painter->drawLine(base);
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
    drawStyledTabLabel(tab, painter, pal);
}

// Changes the painter's font without putting it back; the guard in drawModernStyledTab is still
// alive during the call. Having no instance to draw with, it goes through the application's style.
void ModernStyle::drawStyledTabLabel(const StyledTabOption* tab, QPainter* painter, const QPalette& palette)
{
    QFont font = tab->font;
    font.setWeight(tab->checked ? QFont::Bold : QFont::Normal);
    painter->setFont(font);
    QApplication::style()->drawItemText(painter, tab->rect, Qt::AlignCenter, palette, tab->enabled, tab->text,
                                        QPalette::ButtonText);
}

} // namespace Vemra::Style
