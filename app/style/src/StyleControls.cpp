// The classic skin's control elements for push buttons, tabs, menus, menu bars, progress bars
// and the program's pop-up panel and styled tab buttons. Scroll bars, splitters, tool bars,
// headers and frames are in StyleBarControls.cpp.

#include "DrawnAsEnabled.h"
#include "StyleOptionChecks.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/StyleHelpers.h"
#include "style/StyledTabOption.h"
#include "style/VemraStyle.h"

#include <QApplication>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStyleOptionMenuItem>
#include <QStyleOptionProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextOption>

#include <algorithm>

namespace Vemra::Style {

namespace {

// Callers add the result to Qt::TextShowMnemonic. With the hint off, Qt::TextHideMnemonic still
// takes the "&" out of the text but leaves the letter without an underline.
int mnemonicFlags(const QStyle* style, const QStyleOption* option, const QWidget* widget)
{
    return style->styleHint(QStyle::SH_UnderlineShortcut, option, widget) ? 0 : int(Qt::TextHideMnemonic);
}

// Turns the painter so that a vertical bar's length runs along x; returns the rectangle to
// draw in, which keeps its top-left corner.
QRect alongTheBar(QPainter* painter, const QRect& rect, bool vertical, bool towardsTop)
{
    if (!vertical)
        return rect;
    // For a bar at (0, 0), 20 wide and 100 high, the result is 100 by 20. Towards the top, the
    // point (x, y) lands on (y, 100 - x), so x = 0 is the bottom edge; otherwise it lands on (20 -
    // y, x) and x = 0 is the top edge. The painter stays turned on return, so callers hold a
    // PainterStateGuard.
    if (towardsTop) {
        painter->translate(0, rect.height());
        painter->rotate(-90);
    } else {
        painter->translate(rect.width(), 0);
        painter->rotate(90);
    }
    return {rect.topLeft(), QSize(rect.height(), rect.width())};
}

} // namespace

// Sends each element to its helper or on to QCommonStyle. An option that fails its type check
// mostly ends the case with nothing drawn; CE_ProgressBar falls back to QCommonStyle instead, and
// CE_MenuBarItem still gets its background.
void VemraStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    if (!option || !painter)
        return;
    // Lives until the method returns, so it spans whichever case runs. Its active() flag is handed
    // on to drawBarControl alone.
    const DrawnAsEnabled asEnabled(option, widget);
    switch (element) {
    case CE_PushButtonBevel:
        if (const auto* button = optionOf<QStyleOptionButton>(option)) {
            // Masking first and comparing afterwards makes this a test for hover and nothing more:
            // a flat button that is also sunken, switched on or disabled keeps a different bit
            // pattern and gets no tint. The tint is painted before the bevel, which goes over it.
            const State hover = button->state & (State_MouseOver | State_Sunken | State_On | State_Enabled);
            if ((button->features & QStyleOptionButton::Flat) && hover == (State_MouseOver | State_Enabled)) {
                QColor fill = button->palette.color(QPalette::Button);
                fill.setAlphaF(0.4);
                painter->fillRect(button->rect.adjusted(0, 0, -1, -1), fill);
            }
            QCommonStyle::drawControl(element, option, painter, widget);
        }
        return;
    case CE_PushButtonLabel:
        if (const auto* button = optionOf<QStyleOptionButton>(option)) {
            if (hasShape(widget, "PushWrapText"))
                drawWrappedButtonLabel(button, painter, widget);
            else
                QCommonStyle::drawControl(element, option, painter, widget);
        }
        return;
    case CE_TabBarTab:
        if (const QStyleOptionTab* tab = tabOption(option))
            drawTab(tab, painter, widget);
        return;
    case CE_TabBarTabShape:
        // A rounded tab gets no shape here, so its label is all that is painted for it.
        if (const QStyleOptionTab* tab = tabOption(option); tab && !isRoundedTab(tab->shape))
            drawTabShape(tab, painter, widget);
        return;
    case CE_TabBarTabLabel:
        if (const QStyleOptionTab* tab = tabOption(option))
            drawTabLabel(tab, painter, widget);
        return;
    case CE_ProgressBar:
        // Without a label beside the bar, QCommonStyle splits the work into groove, contents and
        // label and sends each through the proxy, which leads back to the three cases below.
        if (const auto* bar = optionOf<QStyleOptionProgressBar>(option, 2); bar && !progressLabelBeside(bar).isEmpty())
            drawProgressBarWithLabelBeside(bar, painter, widget);
        else
            QCommonStyle::drawControl(element, option, painter, widget);
        return;
    case CE_ProgressBarGroove:
        if (const auto* bar = optionOf<QStyleOptionProgressBar>(option, 2)) {
            const PainterStateGuard guard(painter, false);
            // Both colours of the frame are taken from the Active group, so the groove doesn't
            // change when its window loses focus.
            painter->setPen(mixColors(bar->palette.color(QPalette::Active, QPalette::Midlight),
                                      bar->palette.color(QPalette::Active, QPalette::Window), 75));
            painter->setBrush(
                extendedColor(ProgressBarBackground, bar->palette.color(QPalette::Active, QPalette::Button)));
            // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle it
            // is given; the -1 brings them back inside the bar.
            painter->drawRect(bar->rect.adjusted(0, 0, -1, -1));
        }
        return;
    case CE_ProgressBarContents:
        if (const auto* bar = optionOf<QStyleOptionProgressBar>(option, 2))
            drawProgressChunks(bar, painter);
        return;
    case CE_ProgressBarLabel:
        if (const auto* bar = optionOf<QStyleOptionProgressBar>(option, 2))
            drawProgressLabel(bar, painter);
        return;
    case CE_MenuItem:
        if (const auto* item = optionOf<QStyleOptionMenuItem>(option))
            drawMenuItem(item, painter, widget);
        return;
    case CE_MenuBarItem:
        drawMenuBarItem(option, painter, widget);
        return;
    case CE_MenuBarEmptyArea:
        // Only a menu bar whose parent is a QMainWindow gets the fill and the dark line along its
        // bottom edge; elsewhere the empty area is left untouched.
        if (widget && qobject_cast<const QMainWindow*>(widget->parentWidget())) {
            const PainterStateGuard guard(painter, false);
            painter->fillRect(option->rect, option->palette.color(QPalette::Window));
            painter->setPen(option->palette.color(QPalette::Dark));
            painter->drawLine(option->rect.bottomLeft(), option->rect.bottomRight());
        }
        return;
    case CE_HeaderSection:
    case CE_SizeGrip:
    case CE_Splitter:
    case CE_ScrollBarAddLine:
    case CE_ScrollBarSubLine:
    case CE_ScrollBarAddPage:
    case CE_ScrollBarSubPage:
    case CE_ScrollBarSlider:
    case CE_ComboBoxLabel:
    case CE_ToolBar:
    case CE_ToolBoxTabShape:
    case CE_ItemViewItem:
    case CE_ShapedFrame:
        drawBarControl(element, option, painter, widget, asEnabled.active());
        return;
    default:
        if (element == CE_PopupPanel) {
            drawPopupPanel(option, painter, widget);
            return;
        }
        if (element == CE_StyledTab) {
            // SO_ToolButton alone can't tell a StyledTabOption from an ordinary tool button's
            // option, so the version must match as well before the cast. Any other option draws
            // nothing.
            if (option->type == QStyleOption::SO_ToolButton && option->version == StyledTabOption::Version)
                drawStyledTab(static_cast<const StyledTabOption*>(option), painter, widget);
            return;
        }
        QCommonStyle::drawControl(element, option, painter, widget);
        return;
    }
}

// The text area starts as the whole button and is cut down in turn by the icon, the pressed shift
// and the menu indicator, so what is left at the end is where the text may wrap.
void VemraStyle::drawWrappedButtonLabel(const QStyleOptionButton* button, QPainter* painter,
                                        const QWidget* widget) const
{
    const QRect& r = button->rect;
    QRect textRect = r;
    int flags = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextWordWrap | mnemonicFlags(proxy(), button, widget);
    const bool pushed = button->state & (State_On | State_Sunken);
    const QPoint shift(proxy()->pixelMetric(PM_ButtonShiftHorizontal, button, widget),
                       proxy()->pixelMetric(PM_ButtonShiftVertical, button, widget));
    if (button->icon.isNull()) {
        flags |= Qt::AlignHCenter;
    } else {
        // Disabled wins over focus. The Active picture follows keyboard focus here, not the mouse.
        const QIcon::Mode mode = !(button->state & State_Enabled) ? QIcon::Disabled
                                 : (button->state & State_HasFocus) ? QIcon::Active
                                                                     : QIcon::Normal;
        const QIcon::State iconState = (button->state & State_On) ? QIcon::On : QIcon::Off;
        const QPixmap pixmap = button->icon.pixmap(widget ? widget->window()->windowHandle() : nullptr,
                                                   button->iconSize, mode, iconState);
        // The pixmap's size is in device pixels while the layout is in logical ones: a 32 pixel
        // picture with a device pixel ratio of 2 takes up 16.
        const QSize logical = pixmap.size() / pixmap.devicePixelRatio();
        int labelWidth = logical.width();
        if (!button->text.isEmpty())
            labelWidth += button->fontMetrics.boundingRect(r, flags, button->text).width() + 4;
        // Icon and text are centred as one group. In a button 100 wide with a 16 wide icon and a
        // 40 wide text, labelWidth is 16 + 40 + 4 = 60, so the icon covers 20 to 35 and the text
        // starts at 40, four pixels after it. That is why the text is then aligned left and not
        // centred.
        QRect iconRect(r.left() + (r.width() - labelWidth) / 2, r.top() + (r.height() - logical.height()) / 2,
                       logical.width(), logical.height());
        iconRect = visualRect(button->direction, r, iconRect);
        flags |= Qt::AlignLeft;
        if (button->direction == Qt::RightToLeft)
            textRect.setRight(iconRect.left() - 4);
        else
            textRect.setLeft(iconRect.right() + 5);
        // The text's edge was taken from the icon's resting place. Shifting the icon any earlier
        // would move the text twice, as it gets the same shift below.
        if (pushed)
            iconRect.translate(shift);
        painter->drawPixmap(iconRect, pixmap);
    }
    if (pushed)
        textRect.translate(shift);
    // Keeps the text off the menu arrow, which sits at the right end, or at the left end in
    // right-to-left layouts.
    if (button->features & QStyleOptionButton::HasMenu) {
        const int indicator = proxy()->pixelMetric(PM_MenuButtonIndicator, button, widget);
        if (button->direction == Qt::RightToLeft)
            textRect.setLeft(textRect.left() + indicator);
        else
            textRect.setRight(textRect.right() - indicator);
    }
    proxy()->drawItemText(painter, textRect, flags, button->palette, button->state & State_Enabled, button->text,
                          QPalette::ButtonText);
}

// Draws the shape first and the label over it. Both go through the virtual drawControl, so a
// derived skin that overrides it can replace either half.
void VemraStyle::drawTab(const QStyleOptionTab* tab, QPainter* painter, const QWidget* widget) const
{
    if (isRoundedTab(tab->shape) || !(tab->state & State_Selected)) {
        drawControl(CE_TabBarTabShape, tab, painter, widget);
        drawControl(CE_TabBarTabLabel, tab, painter, widget);
        return;
    }
    // The selected triangular tab shows the current tab's text in bold.
    const PainterStateGuard guard(painter, true);
    QFont bold = painter->font();
    bold.setWeight(75);
    painter->setFont(bold);
    const auto* bar = qobject_cast<const QTabBar*>(widget);
    // Without a QTabBar there is no current text to ask for, so the option's own text is used. The
    // bold font reaches the label through the painter, as drawTabLabel sets none itself.
    if (!bar) {
        drawControl(CE_TabBarTabShape, tab, painter, widget);
        drawControl(CE_TabBarTabLabel, tab, painter, widget);
        return;
    }
    // Works on a copy because the option is const. The text is shortened with the bold font's
    // metrics, since bold letters usually run wider than the plain ones the tab may have been
    // measured with.
    QStyleOptionTab current(*tab);
    const int width = subElementRect(SE_TabBarTabText, tab, widget).width();
    current.text = QFontMetrics(bold).elidedText(bar->tabText(bar->currentIndex()), bar->elideMode(), width,
                                                 Qt::TextShowMnemonic);
    drawControl(CE_TabBarTabShape, &current, painter, widget);
    drawControl(CE_TabBarTabLabel, &current, painter, widget);
}

// Paints the box of a triangular tab so that the side facing the page stays open on the selected
// tab and is closed by a line on the others.
void VemraStyle::drawTabShape(const QStyleOptionTab* tab, QPainter* painter, const QWidget* widget) const
{
    const QPalette& pal = tab->palette;
    const bool first = tab->position == QStyleOptionTab::Beginning || tab->position == QStyleOptionTab::OnlyOneTab;
    const bool border = hasShape(widget, "BorderOver") || hasShape(widget, "BorderNone");
    const ExtendedPalette& extended = *extendedPalette();
    const QColor highlight = extendedPaletteColor(extended, TabLineHighlight, pal.color(QPalette::Dark));
    const QColor shadow = extendedPaletteColor(extended, TabLineShadow, pal.color(QPalette::Light));
    const QColor tabShadow = extendedPaletteColor(extended, TabShadow, pal.color(QPalette::Mid));
    // A valid ActiveTabColor property on the widget replaces the Window colour as the fill of the
    // selected tab; the other tabs ignore it.
    const QVariant activeColour = widget ? widget->property("ActiveTabColor") : QVariant();
    const QColor tabColour = activeColour.isValid() ? activeColour.value<QColor>() : pal.color(QPalette::Window);

    QRect r = tab->rect;
    // The widget may be the tab widget itself or the bar inside it. In both cases its top margin
    // moves every tab down, while the left margin narrows just the first one.
    const QTabWidget* tabWidget = qobject_cast<const QTabWidget*>(widget);
    if (!tabWidget && widget)
        tabWidget = qobject_cast<const QTabWidget*>(widget->parentWidget());
    if (tabWidget) {
        const QMargins margins = tabWidget->contentsMargins();
        if (first)
            r.setLeft(r.left() + margins.left());
        r.setTop(r.top() + margins.top());
    }
    const PainterStateGuard guard(painter, false);
    if (tab->shape == QTabBar::TriangularNorth)
        r.setBottom(r.bottom() - 1);
    // The clip is set to r before the box is moved, and the open side comes from that difference.
    // For TriangularNorth with r at (0, 0), 10 wide and 6 high, the box is 9 by 6 and its outline
    // falls on x = 0 and 9, y = 0 and 6. The clip ends at y = 5, so the bottom edge is cut away.
    // The other shapes push their top, right or left edge out likewise.
    painter->setClipRect(r);
    QRect tabRect = r;
    switch (tab->shape) {
    case QTabBar::TriangularNorth:
        // With either border shape set, the first tab also loses its left edge, which moves to one
        // pixel outside the clip.
        tabRect.adjust(border && first ? -1 : 0, 0, -1, 0);
        break;
    case QTabBar::TriangularSouth:
        tabRect.adjust(0, -1, -1, -1);
        break;
    case QTabBar::TriangularWest:
        tabRect.adjust(0, 0, 0, -1);
        break;
    // TriangularEast ends up here; drawControl filters out the rounded shapes beforehand.
    default:
        tabRect.adjust(-1, 0, -1, -1);
        break;
    }
    const bool selected = tab->state & State_Selected;
    painter->setPen(selected ? highlight : shadow);
    painter->setBrush(selected ? tabColour : tabShadow);
    painter->drawRect(tabRect);
    if (selected)
        return;
    // An unselected tab gets a line along the side facing the page. The selected one has returned
    // already, which keeps it joined to the page.
    painter->setPen(highlight);
    switch (tab->shape) {
    case QTabBar::TriangularNorth:
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        break;
    case QTabBar::TriangularSouth:
        painter->drawLine(r.topLeft(), r.topRight());
        break;
    case QTabBar::TriangularWest:
        painter->drawLine(r.topRight(), r.bottomRight());
        break;
    default:
        painter->drawLine(r.topLeft(), r.bottomLeft());
        break;
    }
}

// Turns the painter for vertical tabs, lets tabLabelLayout place text and icon, and then draws
// both in the turned coordinates.
void VemraStyle::drawTabLabel(const QStyleOptionTab* option, QPainter* painter, const QWidget* widget) const
{
    const QStyleOptionTab tab(*option);
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic | mnemonicFlags(proxy(), &tab, widget);
    const bool vertical = isVerticalTab(tab.shape);
    const QRect& r = tab.rect;
    const PainterStateGuard guard(painter, vertical);
    if (tab.shape == QTabBar::RoundedEast || tab.shape == QTabBar::TriangularEast) {
        // East labels read downwards from the top right corner, west ones upwards from the bottom
        // left. The + 1 is needed because QRect::right() and bottom() name the last pixel inside:
        // for a tab at (0, 0), 20 wide and 80 high, the origins are (20, 0) and (0, 80).
        painter->translate(r.right() + 1, r.top());
        painter->rotate(90);
    } else if (vertical) {
        painter->translate(r.left(), r.bottom() + 1);
        painter->rotate(-90);
    }
    QRect textRect;
    QRect iconRect;
    tabLabelLayout(&tab, widget, &textRect, &iconRect);
    const bool enabled = tab.state & State_Enabled;
    if (!tab.icon.isNull()) {
        const QPixmap pixmap = tab.icon.pixmap(tab.iconSize, enabled ? QIcon::Normal : QIcon::Disabled,
                                               (tab.state & State_Selected) ? QIcon::On : QIcon::Off);
        painter->drawPixmap(iconRect.topLeft(), pixmap);
    }
    proxy()->drawItemText(painter, textRect, flags, tab.palette, enabled, tab.text, QPalette::WindowText);
}

// Fills the done part with squares, always working from left to right in painter coordinates;
// turning the painter beforehand takes care of vertical, right-to-left and inverted bars.
void VemraStyle::drawProgressChunks(const QStyleOptionProgressBar* bar, QPainter* painter) const
{
    const bool busy = bar->minimum == 0 && bar->maximum == 0;
    // A progress of -1 shows no squares, unless the bar is busy with its range at 0..0.
    if (!busy && bar->progress == -1)
        return;
    const PainterStateGuard guard(painter, true);
    const bool vertical = bar->orientation == Qt::Vertical;
    // True when the fill has to start at the far end. A plain vertical bar grows upwards and a
    // right-to-left one leftwards; invertedAppearance turns either round. The layout direction has
    // no say in vertical bars.
    const bool flip = (vertical || bar->direction == Qt::RightToLeft) != bar->invertedAppearance;
    QRect r = alongTheBar(painter, bar->rect, vertical, flip);
    if (!vertical && flip) {
        painter->translate(r.width(), r.height());
        painter->rotate(180);
    }
    const int k = static_cast<int>(scale);
    // Leaves a border of k + 1 on each side. With scale 1, a bar of 100 by 20 at (0, 0) gives
    // length 96, thickness 16 and a start at (2, 2).
    const int length = std::max(0, r.width() - 2 * k - 2);
    const int thickness = r.height() - 2 * k - 2;
    int x0 = r.left() + k + 1;
    const int y0 = r.top() + k + 1;
    if (thickness <= 0)
        return;
    qint64 filled;
    if (busy) {
        const int chunk = pixelMetric(static_cast<PixelMetric>(PM_CustomBase + 27));
        // Keeps the divisor of the remainder below above zero.
        if (length + chunk <= 0)
            return;
        // The chunk enters from the left and wraps after passing the right end. With length 96, x0
        // = 2 and a chunk of 30, the remainder runs from 0 to 125, so the start goes from -28 to
        // 97, the last column of the contents.
        x0 = x0 - chunk + animationStep % (length + chunk);
        filled = chunk;
    } else {
        // An empty range that is not the busy 0..0 has nothing to show.
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        if (range <= 0)
            return;
        // With a range of 0..200, progress 50 and length 96, this gives 96 * 50 / 200 = 24.
        // Progress past the maximum is capped at the full length, and progress below the minimum
        // turns negative and is dropped by the next check. The 64-bit arithmetic keeps wide ranges
        // from overflowing.
        filled = std::min<qint64>(qint64(length) * (qint64(bar->progress) - bar->minimum) / range, length);
    }
    if (filled <= 0)
        return;
    painter->setPen(Qt::NoPen);
    painter->setBrush(extendedColor(ProgressBarItem, QColor(Qt::gray)));
    // Cuts the last square at the exact fill. For filled = 24, thickness 16 and k = 1, squares
    // start at 0 and 17, and the second shows 7 of its 16 pixels. The thickness check above also
    // matters to the loop, whose step would otherwise not be sure to advance.
    painter->setClipRect(QRect(x0, y0, static_cast<int>(filled), thickness), Qt::IntersectClip);
    for (qint64 i = 0; i < filled; i += thickness + k)
        painter->drawRect(QRect(x0 + static_cast<int>(i), y0, thickness, thickness));
}

void VemraStyle::drawProgressBarWithLabelBeside(const QStyleOptionProgressBar* bar, QPainter* painter,
                                                const QWidget* widget) const
{
    QStyleOptionProgressBar part(*bar);
    part.rect = subElementRect(SE_ProgressBarGroove, bar, widget);
    drawControl(CE_ProgressBarGroove, &part, painter, widget);
    // Asks with the untouched bar, not with part, whose rectangle has by now been replaced by the
    // groove's.
    part.rect = subElementRect(SE_ProgressBarContents, bar, widget);
    drawControl(CE_ProgressBarContents, &part, painter, widget);
    // Beside the segments the text stands on the window: one colour, the window's text.
    const PainterStateGuard guard(painter, true);
    // A default QFont is the application's font, so the label doesn't take over the painter's. The
    // text is drawn unturned, even for a vertical bar.
    QFont bold;
    bold.setWeight(75);
    painter->setFont(bold);
    painter->setPen(bar->palette.color(QPalette::WindowText));
    painter->drawText(QRectF(subElementRect(SE_ProgressBarLabel, bar, widget)), bar->text, QTextOption(Qt::AlignCenter));
}

// Draws the text over the bar in two colours that change where the fill ends: the whole text once
// in the first pen, then its left part again in the second pen under a clip.
void VemraStyle::drawProgressLabel(const QStyleOptionProgressBar* bar, QPainter* painter) const
{
    if (bar->minimum == 0 && bar->maximum == 0)
        return;
    const PainterStateGuard guard(painter, true);
    QFont bold;
    bold.setWeight(75);
    painter->setFont(bold);
    const bool vertical = bar->orientation == Qt::Vertical;
    const QRect r = alongTheBar(painter, bar->rect, vertical, bar->bottomToTop);
    const int width = r.width();
    // At least 1, so that equal limits other than 0..0 don't divide by zero.
    const double range = std::max<double>(double(bar->maximum) - bar->minimum, 1.0);
    const int pos = static_cast<int>((double(bar->progress) - bar->minimum) / range * width);
    // True when the fill lies at the right end of the text's own direction. A vertical bar that
    // fills upwards while its text reads downwards is such a case: invertedAppearance and
    // bottomToTop are then both false.
    const bool reversed = vertical ? bar->invertedAppearance == bar->bottomToTop
                                   : (bar->direction == Qt::RightToLeft) != bar->invertedAppearance;
    const QColor text = bar->palette.color(QPalette::Text);
    const QColor bright = bar->palette.color(QPalette::BrightText);
    QColor firstPen;
    QColor secondPen;
    int split = 0;
    // Progress outside the range needs one colour only, so split stays 0 and the second pass is
    // skipped.
    if (pos > width) {
        firstPen = bright;
    } else if (pos < 0) {
        firstPen = text;
    } else if (!reversed) {
        firstPen = text;
        secondPen = bright;
        split = pos;
    } else {
        firstPen = bright;
        secondPen = text;
        // With width 100 and pos 30, a reversed bar has its fill in the last 30 pixels, so the
        // first 70 are redrawn in the text colour. Unreversed, the first 30 are redrawn in the
        // bright one.
        split = width - pos;
    }
    const QTextOption centred(Qt::AlignAbsolute | Qt::AlignHCenter | Qt::AlignVCenter);
    painter->setPen(firstPen);
    painter->drawText(QRectF(r), bar->text, centred);
    if (split > 0) {
        // Redrawing the whole text under a clip keeps the letters in place, so one that straddles
        // the edge changes colour midway.
        painter->setClipRect(QRect(r.left(), r.top(), split, r.height()), Qt::IntersectClip);
        painter->setPen(secondPen);
        painter->drawText(QRectF(r), bar->text, centred);
    }
}

// Paints from back to front: background, check mark or checked square, icon, text with its
// shortcut, and the submenu arrow. A separator returns early with its line and optional caption.
void VemraStyle::drawMenuItem(const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget) const
{
    const PainterStateGuard guard(painter, false);
    const QPalette& pal = item->palette;
    const QRect& r = item->rect;
    const auto sv = [this](double value) { return static_cast<int>(scaled(value)); };
    const bool enabled = item->state & State_Enabled;
    const bool leftToRight = item->direction != Qt::RightToLeft;
    const QColor menuBackground = pal.color(QPalette::Window).lighter(103);

    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->fillRect(r, menuBackground);
        const int margin = sv(5);
        int offset = 0;
        if (!item->text.isEmpty()) {
            painter->setFont(item->font);
            drawItemText(painter, QRect(QPoint(r.left() + margin, r.top()), QPoint(r.right() - margin, r.bottom())),
                         Qt::AlignLeft | Qt::AlignVCenter, pal, enabled, item->text, QPalette::Text);
            // Makes room for the caption. On a row from 0 to 199 with margin 5 and a 40 wide
            // caption, the offset is 45 and the line runs from 50 to 194, or from 5 to 149 in
            // right-to-left menus.
            offset = margin + item->fontMetrics.horizontalAdvance(item->text);
        }
        painter->setPen(mixColors(pal.color(QPalette::Disabled, QPalette::Window),
                                  pal.color(QPalette::Disabled, QPalette::WindowText), 50));
        const int y = (r.top() + r.bottom()) / 2;
        painter->drawLine(r.left() + margin + (leftToRight ? offset : 0), y,
                          r.right() - margin - (leftToRight ? 0 : offset), y);
        return;
    }

    const QString shape = shapeOf(widget);
    const bool iconMenu = shape == QLatin1String("ToolType") || shape == QLatin1String("ToolButton") ||
                          shape == QLatin1String("IconMenu");
    // A disabled item under the cursor keeps the plain background and text colour.
    const bool selected = (item->state & State_Selected) && enabled;
    const ExtendedPalette& extended = *extendedPalette();
    painter->fillRect(r, selected ? extendedPaletteColor(extended, MenuItemHighlight, pal.color(QPalette::Dark))
                                  : menuBackground);
    const bool checkable = item->checkType != QStyleOptionMenuItem::NotCheckable;
    const int smallIcon = pixelMetric(PM_SmallIconSize, item, widget);
    // A checkable item without an icon gets the mark primitive whether it is checked or not. The
    // copy carries the item's checked field along, and State_MouseOver tells the primitive that
    // the row is highlighted.
    if (checkable && item->icon.isNull()) {
        QStyleOptionMenuItem mark(*item);
        const int side = static_cast<int>(scaled(12) + 1);
        mark.rect = visualRect(item->direction, r,
                               QRect(static_cast<int>(r.left() + scaled(2)),
                                     static_cast<int>((r.top() + r.bottom()) / 2 - scaled(6)), side, side));
        if (selected)
            mark.state |= State_MouseOver;
        drawPrimitive(PE_IndicatorMenuCheckMark, &mark, painter, widget);
    } else if (checkable && item->checked) {
        const PainterStateGuard markGuard(painter, false);
        const int side = iconMenu ? std::max(item->maxIconWidth - sv(4), smallIcon) : item->maxIconWidth;
        // The intersection with r trims a square taller than the row: a side of 24 in a row 20
        // high would start 2 pixels above it. The icon is painted later, on top of this square.
        const QRect square =
            visualRect(item->direction, r, QRect(r.left(), r.top() + (r.height() - side) / 2, side, side)) & r;
        const QColor highlight = extendedPaletteColor(extended, ToolButtonHighlight, pal.color(QPalette::Dark));
        QColor fill = mixColors(pal.color(QPalette::Window), highlight, 85);
        fill.setAlphaF((item->state & State_Selected) ? 0.5 : 1.0);
        painter->setPen(mixColors(pal.color(QPalette::Window), highlight, 40));
        painter->setBrush(fill);
        const int k = static_cast<int>(scale);
        painter->drawRect(square.adjusted(k, k, -k, -k));
    }
    // Width of the column for marks and icons, where the text begins. The three icon menu shapes
    // use a narrower one, though never below the small icon size.
    const int checkWidth = iconMenu ? std::max(item->maxIconWidth - sv(4), smallIcon)
                                    : std::max(item->maxIconWidth, sv(14));
    const QRect iconRect = visualRect(item->direction, r, QRect(r.left(), r.top(), checkWidth, r.height()));
    if (!item->icon.isNull()) {
        const QIcon::Mode mode = !enabled ? QIcon::Disabled : selected ? QIcon::Active : QIcon::Normal;
        const QPixmap pixmap = item->icon.pixmap(QSize(smallIcon, smallIcon), mode,
                                                 checkable && item->checked ? QIcon::On : QIcon::Off);
        const PainterStateGuard iconGuard(painter, false);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPixmap(iconRect.center() - QPoint(pixmap.rect().width() / 2, pixmap.rect().height() / 2), pixmap);
    }
    // Set outside the icon's guard because drawText below takes its colour from the painter's pen.
    painter->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText));
    if (!item->text.isEmpty()) {
        const PainterStateGuard textGuard(painter, true);
        // On a row from 0 to 199 with checkWidth 20, tabWidth 40 and scaled values equal to their
        // arguments, the text spans 23 to 145; in a left-to-right menu the shortcut takes 145 to
        // 199.
        const QRect textRect = visualRect(
            item->direction, r,
            QRect(QPoint(r.left() + static_cast<int>(scaled(3) + checkWidth), r.top() + sv(2)),
                  QPoint(r.right() - item->tabWidth - sv(15) + 1, r.bottom() - sv(2))));
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip |
                          Qt::TextShowMnemonic | mnemonicFlags(proxy(), item, widget);
        QString text = item->text;
        // The first tab character separates label and shortcut: "Save\tCtrl+S" is drawn as "Save"
        // and "Ctrl+S". Without one, the whole text is the label.
        const int tab = text.indexOf(QLatin1Char('\t'));
        if (tab >= 0) {
            const QRect shortcutRect = visualRect(
                item->direction, r, QRect(QPoint(textRect.right(), textRect.top()), QPoint(r.right(), textRect.bottom())));
            painter->drawText(shortcutRect, flags, text.mid(tab + 1));
            text = text.left(tab);
        }
        QFont font = item->font;
        if (item->menuItemType == QStyleOptionMenuItem::DefaultItem)
            font.setWeight(75);
        painter->setFont(font);
        painter->drawText(textRect, flags, text);
    }
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        const int d = r.height() - 4;
        QStyleOptionMenuItem arrow(*item);
        // In a row 24 high d is 20, which gives an arrow of 10 by 10, 13 pixels left of the last
        // column and 7 below the top.
        arrow.rect = visualRect(item->direction, r,
                                QRect(r.right() - d / 2 - 3, r.top() + r.height() / 2 - d / 4, d / 2, d / 2));
        drawPrimitive(leftToRight ? PE_IndicatorArrowRight : PE_IndicatorArrowLeft, &arrow, painter, widget);
    }
}

void VemraStyle::drawMenuBarItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const QPalette& pal = option->palette;
    const QRect& r = option->rect;
    const State state = option->state;
    // Both bits are required, so a disabled entry stays flat even while selected.
    if ((state & (State_Selected | State_Enabled)) != (State_Selected | State_Enabled)) {
        painter->fillRect(r, pal.color(QPalette::Window));
    } else {
        const PainterStateGuard guard(painter, false);
        const QColor button = pal.color(QPalette::Button);
        const bool pressed = state & (State_Sunken | State_On);
        painter->setPen(pal.color(QPalette::Window).darker(178));
        painter->setBrush(pal.color(QPalette::Window));
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        // The inner edges make the bevel: lighter at the top and left, darker at the bottom and
        // right. When pressed, the top and left turn darker than the other two, and the entry
        // looks sunken.
        painter->setPen(pressed ? button.darker(118) : button.lighter(104));
        painter->drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
        painter->drawLine(r.left() + 1, r.top() + 2, r.left() + 1, r.bottom() - 2);
        painter->setPen(pressed ? button.darker(114) : button.darker(105).darker(102));
        painter->drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
        painter->drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 2);
    }
    if (const auto* item = optionOf<QStyleOptionMenuItem>(option)) {
        const QStyleOptionMenuItem copy(*item);
        QCommonStyle::drawControl(CE_MenuBarItem, &copy, painter, widget);
    }
}

// Fills the whole widget, going by its size and not by option->rect, which is why it can't draw
// without one. The application style's menu frame comes first and the filled rectangle is painted
// over it.
void VemraStyle::drawPopupPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    if (!widget)
        return;
    if (optionOf<QStyleOptionFrame>(option, 3))
        QApplication::style()->drawPrimitive(PE_FrameMenu, option, painter, widget);
    const PainterStateGuard guard(painter, false);
    painter->setPen(extendedColor(ComboBoxFrameColor, QColor()));
    painter->setBrush(extendedColor(WindowBase, QColor()));
    QPainterPath path;
    // One less than the widget's size, so that the outline falls on the last column and row and
    // not beyond them.
    path.addRect(QRectF(0, 0, widget->width() - 1, widget->height() - 1));
    painter->drawPath(path);
}

// The lines are built from width and height alone, so tab->rect has to start at (0, 0) for them to
// meet the background and the text.
void VemraStyle::drawStyledTab(const StyledTabOption* tab, QPainter* painter, const QWidget* widget) const
{
    const QPalette pal = widget ? widget->palette() : tab->palette;
    const int w = tab->rect.width();
    const int h = tab->rect.height();
    const PainterStateGuard guard(painter, true);
    painter->fillRect(tab->rect, pal.color(QPalette::Window));
    const QColor line = extendedPaletteColor(*extendedPalette(), TabLineHighlight, pal.color(QPalette::Dark));
    if (tab->checked) {
        painter->setPen(line);
        // Left open at the bottom so that the checked tab runs into its page; the two short lines
        // below carry the base line on to the neighbouring tabs.
        const QPoint outline[] = {QPoint(1, h - 1), QPoint(1, 0), QPoint(w - 2, 0), QPoint(w - 2, h - 1)};
        painter->drawPolyline(outline, 4);
        painter->drawLine(0, h - 1, 1, h - 1);
        painter->drawLine(w - 2, h - 1, w - 1, h - 1);
    } else {
        if (tab->dashed) {
            painter->setPen(QPen(QColor(Qt::gray), 1, Qt::DashLine));
            // Starts at y = 1, one pixel lower than the checked outline, so the checked tab stands
            // slightly taller.
            const QPoint outline[] = {QPoint(1, h - 1), QPoint(1, 1), QPoint(w - 2, 1), QPoint(w - 2, h - 1)};
            painter->drawPolyline(outline, 4);
        }
        painter->setPen(line);
        painter->drawLine(0, h - 1, w, h - 1);
    }
    QFont font = tab->font;
    font.setWeight(tab->checked ? 75 : 50);
    painter->setFont(font);
    // Goes through the application's style and not this object, so a style installed over this one
    // has its say in how the text is drawn.
    QApplication::style()->drawItemText(painter, tab->rect, Qt::AlignCenter, pal, tab->enabled, tab->text,
                                        QPalette::ButtonText);
}

} // namespace Vemra::Style
