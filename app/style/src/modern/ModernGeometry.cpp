// Sizes and sub-rectangles of the Modern skins: flat push buttons of one height, spin and combo
// boxes without step buttons, scroll bars without arrow buttons, sliders with round handles.

#include "style/modern/ModernStyle.h"
#include "style/SkinMetrics.h"

#include "common/StyleOptionChecks.h"

#include <QComboBox>
#include <QCommonStyle>
#include <QFontMetrics>
#include <QPushButton>
#include <QSlider>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QStyleOptionMenuItem>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
#include <QStyleOptionTabWidgetFrame>
#include <QStyleOptionToolBar>

#include <algorithm>

namespace Vemra::Style {

namespace {

// The width of a combo box's widest item as its label is drawn (by advance): Qt sizes the
// contents by the ink of the texts, which is narrower.
int comboTextWidth(const QWidget* widget, int contentsWidth)
{
    // The cast gives null for a null widget as well as for one that isn't a combo box, so both
    // keep the width passed in.
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    if (!combo || (combo->sizeAdjustPolicy() != QComboBox::AdjustToContents
                   && combo->sizeAdjustPolicy() != QComboBox::AdjustToContentsOnFirstShow))
        return contentsWidth;
    const QFontMetrics metrics = combo->fontMetrics();
    // Starting from the passed width means the loop can only widen the result; an empty combo box
    // gets it back unchanged.
    int width = contentsWidth;
    for (int i = 0; i < combo->count(); ++i)
        width = std::max(width, metrics.horizontalAdvance(combo->itemText(i)));
    return width;
}

} // namespace

// The control types with a case of their own start from QCommonStyle's answer and skip VemraStyle,
// whose sizes apply only to the default case. When the option isn't of the type a control needs,
// its case falls back to that common size.
QSize ModernStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                    const QWidget* widget) const
{
    // Cuts the fraction off, where qRound elsewhere in this file rounds: a scaled value of 12.5
    // becomes 12 here and 13 there. Swapping one for the other moves edges by a pixel at
    // fractional scales.
    const auto sv = [this](double x) { return static_cast<int>(scaled(x)); };
    const QSize common = QCommonStyle::sizeFromContents(type, option, contentsSize, widget);
    switch (type) {
    case CT_PushButton: {
        int width = contentsSize.width();
        const auto* button = qobject_cast<const QPushButton*>(widget);
        if (button && !button->text().isEmpty())
            width += sv(10);
        // A side named by PushLeft or PushRight gets a margin of 1 in place of 10. With sv leaving
        // numbers as they are, a text 50 wide gives 50 + 10 + 10 + 10 = 80, while with both shapes
        // it gives 62, which the minimum below lifts to 76.
        width += sv(hasShape(widget, "PushLeft") ? 1 : 10) + sv(hasShape(widget, "PushRight") ? 1 : 10);
        // The contents height plays no part. Setting the lowest bit makes the height odd, so 24
        // becomes 25 and there is a single middle row to centre on.
        return {std::max(width, sv(76)), sv(24) | 1};
    }
    case CT_ComboBox:
        if (const auto* combo = optionOf<QStyleOptionComboBox>(option)) {
            int width = common.width();
            // The base adds a fixed room for the arrow, which grows with the scale: the text
            // keeps sv(4) on either side, left of the arrow (modernComboBoxRect), shifted by
            // one pixel as drawModernComboLabel draws it.
            if (!combo->editable)
                width = std::max(width, comboTextWidth(widget, contentsSize.width()) + 1 + 2 * sv(4)
                                            + qRound(scaled(16)) + pixelMetric(PM_DefaultFrameWidth) + 1);
            // Added after the maximum is taken, so the extra room comes on top of whichever width
            // won, for editable boxes too.
            if (widget && widget->property("fixedWidthTwinCombo").toBool())
                width += sv(20);
            return {width, sv(23) | 1};
        }
        return common;
    case CT_SpinBox:
        if (optionOf<QStyleOptionSpinBox>(option))
            return {std::max(common.width(), qRound(scaled(pixelMetric(PM_ParameterSpinBoxWidth)))),
                    sv(23) | 1};
        return common;
    case CT_ScrollBar:
        if (const auto* bar = optionOf<QStyleOptionSlider>(option)) {
            // Turns a dynamic property into a pixel count. A null widget or a property that was
            // never set counts as 0.
            const auto flag = [widget](const char* name) {
                return widget && widget->property(name).toBool() ? 1 : 0;
            };
            // Along its length the bar asks only for the smallest slider; across, it asks for the
            // extent less one pixel for each border that is switched off. A vertical bar of extent
            // 12 without both side borders is 10 wide.
            const int sliderMin = pixelMetric(PM_ScrollBarSliderMin, option, widget);
            const int extent = pixelMetric(PM_ScrollBarExtent, option, widget);
            if (bar->orientation == Qt::Horizontal)
                return {sliderMin, extent - flag("noDownBorder")};
            return {extent - flag("noScrollLeftBorder") - flag("noScrollRightBorder"), sliderMin};
        }
        return common;
    case CT_Slider:
        if (const auto* slider = optionOf<QStyleOptionSlider>(option)) {
            const int offset = pixelMetric(PM_SliderTickmarkOffset, option, widget);
            int thickness = pixelMetric(PM_SliderThickness, option, widget);
            // TicksAbove and TicksBelow share their values with TicksLeft and TicksRight, so these
            // two tests serve vertical sliders as well. TicksBothSides has both bits set and adds
            // the offset twice.
            if (slider->tickPosition & QSlider::TicksAbove)
                thickness += offset;
            if (slider->tickPosition & QSlider::TicksBelow)
                thickness += offset;
            return slider->orientation == Qt::Horizontal ? QSize(common.width(), thickness)
                                                         : QSize(thickness, common.height());
        }
        return common;
    case CT_MenuItem:
        if (const auto* item = optionOf<QStyleOptionMenuItem>(option))
            return modernMenuItemSize(item, contentsSize, widget);
        return common;
    case CT_MenuBarItem:
        // An item with no size stays that way; the margins below would otherwise give it visible
        // room in the menu bar.
        if (common.width() <= 0 || common.height() <= 0)
            return common;
        // The products are formed before the fraction is cut: with scaled(3) at 3.75 the width
        // grows by 15, not by 4 * 3 = 12.
        return common + QSize(static_cast<int>(4 * scaled(3)), static_cast<int>(2 * scaled(3)));
    case CT_HeaderSection:
        // Never lower than the label's text with its margins, or the text loses its bottom.
        if (optionOf<QStyleOptionHeader>(option))
            return {common.width(), std::max(sv(16), common.height())};
        return common;
    default:
        return VemraStyle::sizeFromContents(type, option, contentsSize, widget);
    }
}

// The height comes from the font and icon, never from contentsSize. The width starts from the
// contents and grows by each part the item needs. The height has to be settled first, because the
// submenu arrow's room is derived from it.
QSize ModernStyle::modernMenuItemSize(const QStyleOptionMenuItem* item, const QSize& contentsSize,
                                      const QWidget* widget) const
{
    const auto sv = [this](double x) { return static_cast<int>(scaled(x)); };
    const QFontMetrics& metrics = item->fontMetrics;
    int width = contentsSize.width();
    int height;
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        height = item->text.isEmpty() ? 3 : metrics.lineSpacing() + 1;
    } else {
        height = metrics.height() + sv(6);
        if (!item->icon.isNull()) {
            // Asked through proxy(), so a style wrapped around this one can change the icon size.
            const int side = proxy()->pixelMetric(PM_SmallIconSize, item, widget);
            // The icon can raise the height but not lower it. With a font height of 15 and sv
            // leaving numbers as they are, the text needs 21 and a 16 pixel icon 16 + 4 = 20, so
            // 21 stands.
            height = std::max(height, item->icon.actualSize(QSize(side, side), QIcon::Normal, QIcon::Off).height() +
                                          2 * sv(2));
        }
    }
    // A tab splits the item's label from its shortcut; the extra room keeps the two apart.
    if (item->text.contains(QLatin1Char('\t')))
        width = static_cast<int>(width + scaled(12));
    // A default item is widened by the difference between its bold and its normal advance: 58
    // against 52 adds 6.
    if (item->menuItemType == QStyleOptionMenuItem::DefaultItem) {
        QFont bold = item->font;
        bold.setWeight(QFont::Bold);
        width += QFontMetrics(bold).horizontalAdvance(item->text) - QFontMetrics(item->font).horizontalAdvance(item->text);
    }
    // Room for the submenu arrow, which follows the item's height: 21 gives (21 - 4) / 2 + 8 = 16.
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu)
        width += (height - 4) / 2 + 8;
    // These three shapes have a tighter icon column, though never below the small icon size. With
    // maxIconWidth 22, sv(4) = 4 and small icons of 16, they add 18 where other menus add 22. The
    // column is added even for items without an icon, so that texts line up.
    const QString shape = shapeOf(widget);
    if (shape == QLatin1String("ToolType") || shape == QLatin1String("ToolButton") || shape == QLatin1String("IconMenu"))
        width += std::max(item->maxIconWidth - sv(4), pixelMetric(PM_SmallIconSize, item, widget));
    else
        width += std::max(item->maxIconWidth, sv(14));
    if (!item->text.isEmpty())
        width = static_cast<int>(width + scaled(6));
    return {width, height};
}

QRect ModernStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    switch (element) {
    case SE_HeaderLabel: {
        if (!option)
            return {};
        QRect r = QCommonStyle::subElementRect(element, option, widget).adjusted(1, 0, -1, 0);
        const QWidget* parent = widget ? widget->parentWidget() : nullptr;
        // The property is read from the parent of the widget, not from the widget itself. Moving
        // only the top edge makes the rectangle 4 pixels taller, so a vertically centred label
        // rises by 2.
        if (parent && parent->property("noDownBorder").toBool())
            r.setTop(r.top() - 4);
        return visualRect(option->direction, option->rect, r);
    }
    case SE_TabWidgetTabContents: {
        const auto* frame = optionOf<QStyleOptionTabWidgetFrame>(option, 2);
        if (!frame)
            return {};
        QRect pane = QCommonStyle::subElementRect(SE_TabWidgetTabPane, option, widget);
        // Without a frame line there is nothing to keep clear of, so the page gets the whole pane.
        if (frame->lineWidth <= 0)
            return pane;
        const auto flag = [widget](const char* name) { return widget && widget->property(name).toBool(); };
        // The first match wins: a widget with the ScrollOver shape ignores the two properties
        // below. With none of the three, the page is inset by 2 on each side, so a 200 x 100 pane
        // leaves 196 x 96.
        if (hasShape(widget, "ScrollOver"))
            return pane.adjusted(0, 1, 0, 0);
        if (flag("rawDialogTabs"))
            return pane.adjusted(0, 2, 0, -2);
        if (flag("PrefTab"))
            return pane.adjusted(1, 0, 0, 0);
        return pane.adjusted(2, 2, -2, -2);
    }
    case SE_TabBarTabText: {
        const auto* tab = tabOption(option);
        if (!tab)
            return {};
        QStyleOptionTab copy = *tab;
        QRect text;
        // Needed only as a target for tabLayout, which writes it when the tab has an icon; the
        // value is dropped here.
        QRect icon;
        // The layout has mirrored the text already.
        tabLayout(&copy, widget, &text, &icon);
        return text;
    }
    case SE_ToolBarHandle: {
        if (!option)
            return {};
        // Only options that aren't tool bar options get the handle computed below.
        if (optionOf<QStyleOptionToolBar>(option))
            return QCommonStyle::subElementRect(element, option, widget);
        const QRect& r = option->rect;
        const int e = pixelMetric(PM_ToolBarHandleExtent, option, widget);
        // Corner points are inclusive, so the handle is one pixel narrower than the extent: with e
        // = 8 and the left edge at 0 it covers 1 to 7. The other direction is inset by one pixel
        // at both ends.
        const QRect handle = (option->state & State_Horizontal)
                                 ? QRect(QPoint(r.left() + 1, r.top() + 1), QPoint(r.left() + e - 1, r.bottom() - 1))
                                 : QRect(QPoint(r.left() + 1, r.top() + 1), QPoint(r.right() - 1, r.top() + e - 1));
        return visualRect(option->direction, r, handle);
    }
    default:
        return VemraStyle::subElementRect(element, option, widget);
    }
}

// Works left to right first and mirrors each finished rectangle at the end. For vertical tabs the
// results are in a turned frame that starts at 0,0 with width and height swapped, so the painter
// must be turned to match. textRect is always written, iconRect only when the tab has an icon; a
// caller must not read it otherwise without setting it first.
void ModernStyle::tabLayout(const QStyleOptionTab* tab, const QWidget* tabBar, QRect* textRect,
                            QRect* iconRect) const
{
    const int m = static_cast<int>(scale * 4);
    const bool vertical = isVerticalTab(tab->shape);
    QRect tr = vertical ? QRect(0, 0, tab->rect.height(), tab->rect.width()) : tab->rect;

    int shiftV = pixelMetric(PM_TabBarTabShiftVertical, tab, tabBar);
    // Tabs below the page are drawn the other way up, so their shift is reversed.
    if (isSouthTab(tab->shape))
        shiftV = -shiftV;
    const int vpad = pixelMetric(PM_TabBarTabVSpace, tab, tabBar) / 2;
    // The shift is applied to the top edge alone, so centred text moves by half of it.
    tr.setTop(tr.top() + shiftV - vpad);
    tr.setBottom(tr.bottom() + vpad);

    // Room kept at one end of the tab. A missing button leaves just the margin; a button 16 wide
    // with m = 4 takes 16 + 8 = 24. On vertical tabs the text runs along the button's height, so
    // that is what counts.
    const auto sideSpace = [&](const QSize& button) {
        if (button.width() <= 0 || button.height() <= 0)
            return m;
        return (vertical ? button.height() : button.width()) + 2 * m;
    };
    int leftSpace = sideSpace(tab->leftButtonSize);
    const int rightSpace = sideSpace(tab->rightButtonSize);

    if (!tab->icon.isNull()) {
        QSize size = tab->iconSize;
        // A tab option's icon size is -1 x -1 until it is set, which means the style's small icon
        // size.
        if (size.width() < 0 || size.height() < 0) {
            const int side = pixelMetric(PM_SmallIconSize);
            size = QSize(side, side);
        }
        const QSize actual =
            tab->icon.actualSize(size, (tab->state & State_Enabled) ? QIcon::Normal : QIcon::Disabled,
                                 (tab->state & State_Selected) ? QIcon::On : QIcon::Off);
        const QWidget* parent = tabBar ? tabBar->parentWidget() : nullptr;
        // Unless the bar's parent asks for a left icon, the icon is centred in the tab: edges 0
        // and 99 with an icon 16 wide give 49 - 8 = 41.
        const int left = parent && parent->property("leftTabHeaderIcon").toBool()
                             ? tr.left() + leftSpace
                             : (tr.left() + tr.right()) / 2 - actual.width() / 2;
        QRect icon(left, (tr.top() + tr.bottom()) / 2 - actual.height() / 2 + 1, actual.width(), actual.height());
        // Vertical tabs aren't mirrored, here or for the text: their rectangles are in the turned
        // frame, not in that of tab->rect.
        if (!vertical)
            icon = visualRect(tab->direction, tab->rect, icon);
        *iconRect = icon;
        // Text starts one margin past the icon's width: with m = 4, no button and an icon 16 wide,
        // leftSpace is 4 + 4 + 16 = 24.
        leftSpace += m + icon.width();
    }
    // At small scales the margin can shrink to almost nothing; values under 3 become 2, so text
    // keeps off the tab's edges.
    tr.setLeft(tr.left() + (leftSpace < 3 ? 2 : leftSpace));
    tr.setRight(tr.right() - (rightSpace < 3 ? 2 : rightSpace));
    if (!vertical)
        tr = visualRect(tab->direction, tab->rect, tr);
    *textRect = tr;
}

// Sends the four controls with their own geometry to their helpers. If the option has the wrong
// type, these go straight to QCommonStyle, while all other controls go to VemraStyle.
QRect ModernStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                  const QWidget* widget) const
{
    switch (control) {
    case CC_SpinBox:
        if (const auto* spin = optionOf<QStyleOptionSpinBox>(option))
            return modernSpinBoxRect(spin, subControl, widget);
        break;
    case CC_ComboBox:
        if (const auto* combo = optionOf<QStyleOptionComboBox>(option))
            return modernComboBoxRect(combo, subControl, widget);
        break;
    case CC_ScrollBar:
        if (const auto* bar = optionOf<QStyleOptionSlider>(option))
            return modernScrollBarRect(bar, subControl, widget);
        break;
    case CC_Slider:
        if (const auto* slider = optionOf<QStyleOptionSlider>(option))
            return modernSliderRect(slider, subControl, widget);
        break;
    default:
        return VemraStyle::subControlRect(control, option, subControl, widget);
    }
    return QCommonStyle::subControlRect(control, option, subControl, widget);
}

QRect ModernStyle::modernSpinBoxRect(const QStyleOptionSpinBox* spin, SubControl subControl,
                                     const QWidget* widget) const
{
    // A frameless box still keeps one pixel clear.
    const int fw = spin->frame ? pixelMetric(PM_SpinBoxFrameWidth, spin, widget) : 1;
    const QRect& r = spin->rect;
    const int d = static_cast<int>(scaled(16));
    const bool downArrow = widget && widget->property("SpinBoxDownArrow").toBool();
    QRect part;
    switch (subControl) {
    // The Modern spin boxes draw no step buttons, so none may be hit either: the wheel and
    // the arrow keys step the value.
    case SC_SpinBoxUp:
        return {};
    case SC_SpinBoxDown:
        // Only boxes with SpinBoxDownArrow set have a down area; the up area stays empty even for
        // them.
        if (!downArrow)
            return {};
        part = QRect(r.width() + 1 - d - fw, fw - 2, r.height(), r.height());
        break;
    case SC_SpinBoxEditField:
        // With r from 0 to 99, fw = 2 and d = 16, the field runs from 8 to 81 beside a down arrow
        // and from 2 to 97 without one.
        part = downArrow ? QRect(QPoint(r.left() + fw + 6, r.top() + fw - 2), QPoint(r.right() - (d + fw), r.bottom() - fw))
                         : QRect(QPoint(r.left() + fw, r.top() + fw - 2), QPoint(r.right() - fw, r.bottom() - fw));
        break;
    case SC_SpinBoxFrame:
        part = r;
        break;
    default:
        return QCommonStyle::subControlRect(CC_SpinBox, spin, subControl, widget);
    }
    return visualRect(spin->direction, r, part);
}

QRect ModernStyle::modernComboBoxRect(const QStyleOptionComboBox* combo, SubControl subControl,
                                      const QWidget* widget) const
{
    const QRect& r = combo->rect;
    // The same rounded arrow width that sizeFromContents reserves. Change both together, or the
    // widest item no longer fits left of the arrow.
    const int b = qRound(scaled(16));
    switch (subControl) {
    case SC_ComboBoxFrame:
        return r;
    case SC_ComboBoxEditField: {
        const int f = pixelMetric(PM_DefaultFrameWidth);
        return visualRect(combo->direction, r,
                          QRect(QPoint(r.left() + f, r.top() + f), QPoint(r.right() - b, r.bottom() - f)));
    }
    case SC_ComboBoxArrow: {
        const int a = qRound(scaled(1));
        return visualRect(combo->direction, r,
                          QRect(QPoint(r.right() - b, r.top() + a), QPoint(r.right() - 1, r.bottom() - a)));
    }
    default:
        return QCommonStyle::subControlRect(CC_ComboBox, combo, subControl, widget);
    }
}

QRect ModernStyle::modernScrollBarRect(const QStyleOptionSlider* bar, SubControl subControl,
                                       const QWidget* widget) const
{
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect& r = bar->rect;
    const int length = horizontal ? r.width() : r.height();
    // With an empty range there is nothing to scroll, and the slider fills the whole bar.
    int slider = length;
    if (bar->maximum != bar->minimum) {
        // Page step x bar length overflows 32 bits for large page steps: 64 bits.
        const int sliderMin = pixelMetric(PM_ScrollBarSliderMin, bar, widget);
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        const qint64 total = range + bar->pageStep;
        // Very long ranges go straight to the smallest slider, and a total of zero or less,
        // possible with a negative page step, is kept out of the division. Otherwise the slider's
        // share of the bar is the page's share of the total: range 300, page 100 and length 200
        // give 100 * 200 / 400 = 50.
        if (range >= (qint64(1) << 30) || total <= 0)
            slider = sliderMin;
        else
            slider = std::max(static_cast<int>(qint64(bar->pageStep) * length / total), sliderMin);
        // Has to come after the minimum is applied: on a bar shorter than sliderMin, the span
        // length - slider used below would turn negative.
        slider = std::min(slider, length);
    }
    // The slider's travel is the bar less the slider itself: length 200 and slider 50 leave 150,
    // so position 150 in a range of 0 to 300 starts at 75.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - slider,
                                              bar->upsideDown);
    QRect part;
    switch (subControl) {
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
        return {};
    case SC_ScrollBarSlider:
        // A disabled bar has no slider at all, neither to draw nor to grab.
        if (!(bar->state & State_Enabled))
            return {};
        // The end point is inclusive, hence the - 1: start 75 and slider 50 cover 75 to 124.
        // Across the bar one pixel stays free on either side.
        part = horizontal ? QRect(QPoint(r.left() + start, r.top() + 1), QPoint(r.left() + start + slider - 1, r.bottom() - 1))
                          : QRect(QPoint(r.left() + 1, r.top() + start), QPoint(r.right() - 1, r.top() + start + slider - 1));
        break;
    case SC_ScrollBarGroove:
        part = r;
        break;
    default:
        part = QCommonStyle::subControlRect(CC_ScrollBar, bar, subControl, widget);
        break;
    }
    return part.isValid() ? visualRect(bar->direction, r, part) : part;
}

// Groove and handle aren't mirrored here: QSlider already works the layout direction into
// upsideDown for horizontal sliders, and mirroring again would undo it.
QRect ModernStyle::modernSliderRect(const QStyleOptionSlider* slider, SubControl subControl,
                                    const QWidget* widget) const
{
    const QRect& r = slider->rect;
    const bool horizontal = slider->orientation == Qt::Horizontal;
    const int c = pixelMetric(PM_SliderControlThickness, slider, widget);
    const int t = pixelMetric(PM_SliderThickness, slider, widget);
    switch (subControl) {
    case SC_SliderGroove:
        return horizontal ? QRect(QPoint(r.left(), r.top()), QPoint(r.right(), r.top() + t - 1))
                          : QRect(QPoint(r.left(), r.top()), QPoint(r.left() + t - 1, r.bottom()));
    case SC_SliderHandle: {
        // The travel comes from PM_SliderSpaceAvailable, which must leave out the handle's own
        // length c, or the handle runs past the end at the maximum.
        const int p = sliderPositionFromValue(slider->minimum, slider->maximum, slider->sliderPosition,
                                              pixelMetric(PM_SliderSpaceAvailable, slider, widget), slider->upsideDown);
        // Centres the square handle across the groove: t = 20 and c = 14 leave 3 on each side.
        const int across = (t - c) / 2;
        return horizontal ? QRect(r.left() + p, r.top() + across, c, c) : QRect(r.left() + across, r.top() + p, c, c);
    }
    default:
        return QCommonStyle::subControlRect(CC_Slider, slider, subControl, widget);
    }
}

} // namespace Vemra::Style
