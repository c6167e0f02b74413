// The classic skin's control elements for push buttons, tabs, menu bars, progress bars
// and the program's pop-up panel and styled tab buttons. Scroll bars, splitters, tool bars,
// headers and frames are in ClassicBarControls.cpp.

#include "common/DrawnAsEnabled.h"
#include "common/StyleOptionChecks.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/SkinMetrics.h"
#include "style/StyleHelpers.h"
#include "style/StyledTabOption.h"
#include "style/classic/VemraStyle.h"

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

// Paints the skin's push buttons, tabs, progress bars, menu items and pop-up panel. drawControl is
// the entry point: it checks the option's type, then paints the element, passes it to a helper or
// hands it to QCommonStyle. Composite elements come back through drawControl for their parts, so a
// tab is its shape followed by its label, and a progress bar with text beside it is groove,
// contents and then text. The rectangles come from subElementRect and tabLabelLayout, which keeps
// painting in step with layout. Helpers that change the painter's pen, font or transform do so
// with a PainterStateGuard in scope.
int mnemonicFlags(const QStyle* style, const QStyleOption* option, const QWidget* widget)
{
    // Callers combine this with Qt::TextShowMnemonic, which takes "&" as a marker. The extra flag
    // still removes the marker but draws no underline, so "&File" reads "File" either way.
    return style->styleHint(QStyle::SH_UnderlineShortcut, option, widget) ? 0 : int(Qt::TextHideMnemonic);
}

// Turns the painter so that a vertical bar's length runs along x; returns the rectangle to
// draw in, which keeps its top-left corner.
QRect alongTheBar(QPainter* painter, const QRect& rect, bool vertical, bool towardsTop)
{
    if (!vertical)
        return rect;
    // For a bar 20 wide and 100 high at the origin, turning by -90 sends x = 0 to the bottom edge
    // and x = 100 to the top.
    if (towardsTop) {
        painter->translate(0, rect.height());
        painter->rotate(-90);
    } else {
        // Here x = 0 lands on the top edge and x grows downwards; the shift by the width brings
        // the turned area back over the bar.
        painter->translate(rect.width(), 0);
        painter->rotate(90);
    }
    // Width and height change places because the length now lies along x: 20 x 100 becomes 100 x
    // 20.
    return {rect.topLeft(), QSize(rect.height(), rect.width())};
}

} // namespace

void VemraStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    // The cases below dereference both pointers, so a null option or painter draws nothing.
    if (!option || !painter)
        return;
    // Declared ahead of the switch so that it stays in place until the call returns, including the
    // nested drawing that the cases start.
    const DrawnAsEnabled asEnabled(option, widget);
    switch (element) {
    case CE_PushButtonBevel:
        if (const auto* button = optionOf<QStyleOptionButton>(option)) {
            const State hover = button->state & (State_MouseOver | State_Sunken | State_On | State_Enabled);
            // The mask keeps four flags, so equality means enabled and under the mouse but neither
            // pressed nor checked. A pressed flat button also carries State_Sunken and gets no
            // tint.
            if ((button->features & QStyleOptionButton::Flat) && hover == (State_MouseOver | State_Enabled)) {
                QColor fill = button->palette.color(QPalette::Button);
                fill.setAlphaF(0.4);
                painter->fillRect(button->rect.adjusted(0, 0, -1, -1), fill);
            }
            // The base bevel follows the tint, so whatever it paints ends up on top.
            QCommonStyle::drawControl(element, option, painter, widget);
        }
        return;
    case CE_PushButtonLabel:
        if (const auto* button = optionOf<QStyleOptionButton>(option)) {
            if (hasShape(widget, "PushWrapText"))
                drawButtonLabel(button, painter, widget, {});
            else
                QCommonStyle::drawControl(element, option, painter, widget);
        }
        return;
    case CE_TabBarTab:
        if (const QStyleOptionTab* tab = tabOption(option))
            drawTab(tab, painter, widget);
        return;
    case CE_TabBarTabShape:
        // Rounded shapes get no body here, so a rounded tab drawn through drawTab shows its label
        // alone.
        if (const QStyleOptionTab* tab = tabOption(option); tab && !isRoundedTab(tab->shape))
            drawTabShape(tab, painter, widget);
        return;
    case CE_TabBarTabLabel:
        if (const QStyleOptionTab* tab = tabOption(option))
            drawTabLabel(tab, painter, widget);
        return;
    case CE_ProgressBar:
        // A non-empty rectangle from progressLabelBeside is the test for text beside the segments.
        // Otherwise QCommonStyle draws the bar and calls the style back for groove, contents and
        // label, which arrive at the cases below.
        if (const auto* bar = optionOf<QStyleOptionProgressBar>(option, 2); bar && !progressLabelBeside(bar).isEmpty())
            drawProgressBarWithLabelBeside(bar, painter, widget);
        else
            QCommonStyle::drawControl(element, option, painter, widget);
        return;
    case CE_ProgressBarGroove:
        if (const auto* bar = optionOf<QStyleOptionProgressBar>(option, 2)) {
            const PainterStateGuard guard(painter, false);
            painter->setPen(mixColors(bar->palette.color(QPalette::Active, QPalette::Midlight),
                                      bar->palette.color(QPalette::Active, QPalette::Window), 75));
            painter->setBrush(
                extendedColor(ProgressBarBackground, bar->palette.color(QPalette::Active, QPalette::Button)));
            // A one-pixel outline reaches one pixel past the rectangle's size on the right and
            // bottom. Taking one off keeps it inside: for a 100 x 19 bar, drawRect gets 99 x 18.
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
        // The colour passed along is mixed from the Disabled group whatever state the item itself
        // is in.
        if (const auto* item = optionOf<QStyleOptionMenuItem>(option))
            drawMenuItem(item, painter, widget,
                         {mixColors(item->palette.color(QPalette::Disabled, QPalette::Window),
                                    item->palette.color(QPalette::Disabled, QPalette::WindowText), 50)});
        return;
    case CE_MenuBarItem:
        drawMenuBarItem(option, painter, widget);
        return;
    case CE_MenuBarEmptyArea:
        // The strip is filled and underlined just for a menu bar whose parent is a QMainWindow.
        // For other parents nothing is drawn, and the base style is not asked either.
        if (widget && qobject_cast<const QMainWindow*>(widget->parentWidget())) {
            const PainterStateGuard guard(painter, false);
            painter->fillRect(option->rect, option->palette.color(QPalette::Window));
            painter->setPen(option->palette.color(QPalette::Dark));
            painter->drawLine(option->rect.bottomLeft(), option->rect.bottomRight());
        }
        return;
    // These elements share one drawer, the one place that is told whether DrawnAsEnabled is
    // active.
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
        // The two elements tested here are the program's own, not Qt's, so they have to be caught
        // before the fallback to QCommonStyle.
        if (element == CE_PopupPanel) {
            drawPopupPanel(option, painter, widget);
            return;
        }
        if (element == CE_StyledTab) {
            // The type alone is not enough for the static_cast, because Qt's
            // QStyleOptionToolButton has the same one. The version must match as well.
            if (option->type == QStyleOption::SO_ToolButton && option->version == StyledTabOption::Version)
                drawStyledTab(static_cast<const StyledTabOption*>(option), painter, widget);
            return;
        }
        QCommonStyle::drawControl(element, option, painter, widget);
        return;
    }
}

// Draws the shape first and the label over it. Rounded and unselected tabs use the option and the
// painter's font as they are; a selected triangular tab switches to bold and, on a QTabBar,
// replaces the text too.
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
    // Without a QTabBar there is no current tab to ask, so the option's own text is kept and just
    // the weight changes.
    if (!bar) {
        drawControl(CE_TabBarTabShape, tab, painter, widget);
        drawControl(CE_TabBarTabLabel, tab, painter, widget);
        return;
    }
    QStyleOptionTab current(*tab);
    const int width = subElementRect(SE_TabBarTabText, tab, widget).width();
    // The text is taken from the bar and shortened again with the bold metrics, because bold
    // letters are usually wider and a cut made for the normal weight could overflow. The width
    // already leaves out icon and buttons.
    current.text = QFontMetrics(bold).elidedText(bar->tabText(bar->currentIndex()), bar->elideMode(), width,
                                                 Qt::TextShowMnemonic);
    drawControl(CE_TabBarTabShape, &current, painter, widget);
    drawControl(CE_TabBarTabLabel, &current, painter, widget);
}

// Draws the flat body of a triangular tab. The edge facing the page is left open on the selected
// tab and closed with a highlight line on the others, so the line along the row breaks at the
// selected tab.
void VemraStyle::drawTabShape(const QStyleOptionTab* tab, QPainter* painter, const QWidget* widget) const
{
    const QPalette& pal = tab->palette;
    const bool first = tab->position == QStyleOptionTab::Beginning || tab->position == QStyleOptionTab::OnlyOneTab;
    const bool border = hasShape(widget, "BorderOver") || hasShape(widget, "BorderNone");
    const ExtendedPalette& extended = *extendedPalette();
    const QColor highlight = extendedPaletteColor(extended, TabLineHighlight, pal.color(QPalette::Dark));
    const QColor shadow = extendedPaletteColor(extended, TabLineShadow, pal.color(QPalette::Light));
    const QColor tabShadow = extendedPaletteColor(extended, TabShadow, pal.color(QPalette::Mid));
    // A valid "ActiveTabColor" property on the widget replaces the window colour, but just for the
    // selected tab; the others are filled with tabShadow.
    const QVariant activeColour = widget ? widget->property("ActiveTabColor") : QVariant();
    const QColor tabColour = activeColour.isValid() ? activeColour.value<QColor>() : pal.color(QPalette::Window);

    QRect r = tab->rect;
    const QTabWidget* tabWidget = qobject_cast<const QTabWidget*>(widget);
    // The widget may be the tab widget itself or its tab bar, in which case the parent is tried.
    // If neither is a QTabWidget, no margins are applied.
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
    // The clip is what opens the edge towards the page: the adjustments below push that side of
    // the outline one pixel outside r. A north tab with r covering rows 0 to 19 gets its lower
    // outline on row 20, where it is cut off.
    painter->setClipRect(r);
    QRect tabRect = r;
    switch (tab->shape) {
    case QTabBar::TriangularNorth:
        // With "BorderOver" or "BorderNone" the first tab's left outline is moved out of the clip
        // as well, so the row starts without a line.
        tabRect.adjust(border && first ? -1 : 0, 0, -1, 0);
        break;
    case QTabBar::TriangularSouth:
        tabRect.adjust(0, -1, -1, -1);
        break;
    case QTabBar::TriangularWest:
        tabRect.adjust(0, 0, 0, -1);
        break;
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
    // Unselected tabs get the page-side line after the body, as the fill would otherwise cover it.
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

// Draws icon and text. The painter is turned for vertical tabs, so that the rectangles from
// tabLabelLayout can be used unchanged in both cases.
void VemraStyle::drawTabLabel(const QStyleOptionTab* option, QPainter* painter, const QWidget* widget) const
{
    const QStyleOptionTab tab(*option);
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic | mnemonicFlags(proxy(), &tab, widget);
    const bool vertical = isVerticalTab(tab.shape);
    const QRect& r = tab.rect;
    const PainterStateGuard guard(painter, vertical);
    // East labels read downwards and west labels upwards. The "+ 1" is needed because
    // QRect::right() and bottom() name the last pixel inside: a tab 20 wide at x = 0 has right() =
    // 19 but must turn about x = 20.
    if (tab.shape == QTabBar::RoundedEast || tab.shape == QTabBar::TriangularEast) {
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
        // The mode and state chosen here must match those tabLabelLayout uses to measure the icon,
        // or the pixmap may not fit iconRect.
        const QPixmap pixmap = tab.icon.pixmap(tab.iconSize, enabled ? QIcon::Normal : QIcon::Disabled,
                                               (tab.state & State_Selected) ? QIcon::On : QIcon::Off);
        painter->drawPixmap(iconRect.topLeft(), pixmap);
    }
    proxy()->drawItemText(painter, textRect, flags, tab.palette, enabled, tab.text, QPalette::WindowText);
}

// Fills the bar with square blocks from its starting end. Direction is handled by turning the
// painter, so the arithmetic below runs from left to right for all orientations.
void VemraStyle::drawProgressChunks(const QStyleOptionProgressBar* bar, QPainter* painter) const
{
    const bool busy = bar->minimum == 0 && bar->maximum == 0;
    if (!busy && bar->progress == -1)
        return;
    const PainterStateGuard guard(painter, true);
    const bool vertical = bar->orientation == Qt::Vertical;
    // An upright bar fills upwards and a right-to-left one from the right; invertedAppearance
    // turns either round. Right-to-left and inverted together cancel out.
    const bool flip = (vertical || bar->direction == Qt::RightToLeft) != bar->invertedAppearance;
    QRect r = alongTheBar(painter, bar->rect, vertical, flip);
    if (!vertical && flip) {
        painter->translate(r.width(), r.height());
        painter->rotate(180);
    }
    const int k = static_cast<int>(scale);
    // One pixel of frame and k pixels of gap are left free at each end. With k = 1 a 204 x 19 bar
    // leaves a length of 200 and blocks 15 pixels square.
    const int length = std::max(0, r.width() - 2 * k - 2);
    const int thickness = r.height() - 2 * k - 2;
    int x0 = r.left() + k + 1;
    const int y0 = r.top() + k + 1;
    // The loop below steps by thickness + k, which could be zero on a very thin bar (height 3, k =
    // 1) and would then never end.
    if (thickness <= 0)
        return;
    qint64 filled;
    if (busy) {
        const int chunk = pixelMetric(PM_ProgressBarBusyChunk);
        if (length + chunk <= 0)
            return;
        // The busy block starts one chunk before the bar and runs off its far end before
        // repeating. With length 200 and chunk 50 the offset goes from -50 at step 0 to 199 at
        // step 249.
        x0 = x0 - chunk + animationStep % (length + chunk);
        filled = chunk;
    } else {
        // An empty range that is not the busy 0..0 has nothing to show.
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        if (range <= 0)
            return;
        // Multiplying first keeps the precision, and 64 bits keep the product from overflowing.
        // Length 200 at 37 of 0..100 gives 74; progress beyond the maximum is held at the full
        // length.
        filled = std::min<qint64>(qint64(length) * (qint64(bar->progress) - bar->minimum) / range, length);
    }
    if (filled <= 0)
        return;
    painter->setPen(Qt::NoPen);
    painter->setBrush(extendedColor(ProgressBarItem, QColor(Qt::gray)));
    // The clip cuts the last block to the exact fill. For 74 pixels and a step of 16, blocks start
    // at 0, 16, 32, 48 and 64, and the last one loses its part beyond 74.
    painter->setClipRect(QRect(x0, y0, static_cast<int>(filled), thickness), Qt::IntersectClip);
    for (qint64 i = 0; i < filled; i += thickness + k)
        painter->drawRect(QRect(x0 + static_cast<int>(i), y0, thickness, thickness));
}

void VemraStyle::drawProgressBarWithLabelBeside(const QStyleOptionProgressBar* bar, QPainter* painter,
                                                const QWidget* widget) const
{
    QStyleOptionProgressBar part(*bar);
    // Each rectangle is worked out from bar, not part. The rectangle in part is already narrowed,
    // and asking with it would take the label's width off twice.
    part.rect = subElementRect(SE_ProgressBarGroove, bar, widget);
    drawControl(CE_ProgressBarGroove, &part, painter, widget);
    part.rect = subElementRect(SE_ProgressBarContents, bar, widget);
    drawControl(CE_ProgressBarContents, &part, painter, widget);
    // Beside the segments the text stands on the window: one colour, the window's text.
    const PainterStateGuard guard(painter, true);
    // This must stay the same default font and weight that progressLabelBeside measures with, or
    // the text no longer fits the room kept for it.
    QFont bold;
    bold.setWeight(75);
    painter->setFont(bold);
    painter->setPen(bar->palette.color(QPalette::WindowText));
    painter->drawText(QRectF(subElementRect(SE_ProgressBarLabel, bar, widget)), bar->text, QTextOption(Qt::AlignCenter));
}

// Writes the text over the segments in two colours that change where the fill ends, so that it
// stays readable on both. A busy bar gets no text.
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
    // The floor of 1.0 avoids a division by zero when minimum and maximum are equal, and
    // converting before subtracting avoids int overflow.
    const double range = std::max<double>(double(bar->maximum) - bar->minimum, 1.0);
    const int pos = static_cast<int>((double(bar->progress) - bar->minimum) / range * width);
    // Tells whether the fill grows against the text's x axis. On an upright bar that fills upwards
    // this is so when the text runs from top to bottom.
    const bool reversed = vertical ? bar->invertedAppearance == bar->bottomToTop
                                   : (bar->direction == Qt::RightToLeft) != bar->invertedAppearance;
    const QColor text = bar->palette.color(QPalette::Text);
    const QColor bright = bar->palette.color(QPalette::BrightText);
    QColor firstPen;
    QColor secondPen;
    int split = 0;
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
        // In the reversed case the fill lies at the far end. With width 200 and pos 50, the whole
        // text is first drawn bright and its left 150 pixels are then redrawn in the normal text
        // colour.
        split = width - pos;
    }
    const QTextOption centred(Qt::AlignAbsolute | Qt::AlignHCenter | Qt::AlignVCenter);
    painter->setPen(firstPen);
    painter->drawText(QRectF(r), bar->text, centred);
    // Both passes use the same rectangle and alignment, so the letters coincide and the clip alone
    // decides the colour. A split of 0 leaves the first pass as it is.
    if (split > 0) {
        painter->setClipRect(QRect(r.left(), r.top(), split, r.height()), Qt::IntersectClip);
        painter->setPen(secondPen);
        painter->drawText(QRectF(r), bar->text, centred);
    }
}

void VemraStyle::drawMenuBarItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const QPalette& pal = option->palette;
    const QRect& r = option->rect;
    const State state = option->state;
    // Both flags are required, so a disabled item that is selected gets the plain background.
    if ((state & (State_Selected | State_Enabled)) != (State_Selected | State_Enabled)) {
        painter->fillRect(r, pal.color(QPalette::Window));
    } else {
        const PainterStateGuard guard(painter, false);
        const QColor button = pal.color(QPalette::Button);
        const bool pressed = state & (State_Sunken | State_On);
        painter->setPen(pal.color(QPalette::Window).darker(178));
        painter->setBrush(pal.color(QPalette::Window));
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        // The inner bevel lies one pixel inside the frame. Pressing turns the top and left lines
        // from lighter than the button colour to darker, which makes the item look sunk.
        painter->setPen(pressed ? button.darker(118) : button.lighter(104));
        painter->drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
        painter->drawLine(r.left() + 1, r.top() + 2, r.left() + 1, r.bottom() - 2);
        painter->setPen(pressed ? button.darker(114) : button.darker(105).darker(102));
        painter->drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
        painter->drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 2);
    }
    // The background is painted for any option, but the text needs the menu item's own data and is
    // left to the base style, on top.
    if (const auto* item = optionOf<QStyleOptionMenuItem>(option)) {
        const QStyleOptionMenuItem copy(*item);
        QCommonStyle::drawControl(CE_MenuBarItem, &copy, painter, widget);
    }
}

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
    // The panel spans the whole widget rather than option->rect. One pixel less in each direction
    // puts the right and bottom outline on the widget's last pixels.
    path.addRect(QRectF(0, 0, widget->width() - 1, widget->height() - 1));
    painter->drawPath(path);
}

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
        // The outline is open at the bottom so the checked tab runs into the page. For w = 100 and
        // h = 24 it goes up column 1 and down column 98, and the two short lines below join it to
        // the neighbours' base line.
        const QPoint outline[] = {QPoint(1, h - 1), QPoint(1, 0), QPoint(w - 2, 0), QPoint(w - 2, h - 1)};
        painter->drawPolyline(outline, 4);
        painter->drawLine(0, h - 1, 1, h - 1);
        painter->drawLine(w - 2, h - 1, w - 1, h - 1);
    } else {
        if (tab->dashed) {
            painter->setPen(QPen(QColor(Qt::gray), 1, Qt::DashLine));
            const QPoint outline[] = {QPoint(1, h - 1), QPoint(1, 1), QPoint(w - 2, 1), QPoint(w - 2, h - 1)};
            painter->drawPolyline(outline, 4);
        }
        painter->setPen(line);
        // Drawn after the dashes, so the base line stays unbroken where they end.
        painter->drawLine(0, h - 1, w, h - 1);
    }
    QFont font = tab->font;
    font.setWeight(tab->checked ? 75 : 50);
    painter->setFont(font);
    QApplication::style()->drawItemText(painter, tab->rect, Qt::AlignCenter, pal, tab->enabled, tab->text,
                                        QPalette::ButtonText);
}

} // namespace Vemra::Style
