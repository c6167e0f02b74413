// How the classic skin sizes controls and lays out their parts: fixed, odd heights that follow
// the UI scale, thin scroll bars whose page areas reach under the slider, and tab labels that
// make room for their buttons.

#include "common/StyleOptionChecks.h"
#include "style/UiScale.h"
#include "style/classic/VemraStyle.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QSlider>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QStyleOptionHeader>
#include <QStyleOptionMenuItem>
#include <QStyleOptionProgressBar>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
#include <QStyleOptionTabWidgetFrame>
#include <QStyleOptionToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace Vemra::Style {

namespace {

// Answers the layout questions a widget asks its style: how large a control should be, where its
// parts lie and which part is under a point. sizeFromContents begins with QCommonStyle's size for
// most controls, while subElementRect and subControlRect pass requests to helpers or back to the
// base. The methods rely on one another: spinBoxSize probes subControlRect, sliderPartRect asks
// sizeFromContents for the slider's thickness, and hit testing uses the same part rectangles. Many
// rectangles are worked out for left-to-right layout and then mirrored by visualRect. A change to
// one part's measure therefore has to be carried into the sizes built on it.
int oddValue(int value)
{
    // Setting the lowest bit turns 18 into 19 and leaves 19 alone. An odd extent has a single
    // middle row to centre on.
    return value | 1;
}

// A rectangle from coordinates along a bar (first..last inclusive) and the bar's full extent
// across it.
QRect alongBar(const QRect& bar, bool horizontal, int first, int last)
{
    // Built from corner points, both ends belong to the rectangle: 0 and 18 cover 19 pixels, and a
    // last that is one less than first gives an empty one.
    return horizontal ? QRect(QPoint(bar.left() + first, bar.top()), QPoint(bar.left() + last, bar.bottom()))
                      : QRect(QPoint(bar.left(), bar.top() + first), QPoint(bar.right(), bar.top() + last));
}

} // namespace

QSize VemraStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                   const QWidget* widget) const
{
    // The cast drops the fraction, so a scaled value of 22.5 becomes 22, which oddValue then
    // raises to 23.
    const auto sv = [this](double value) { return static_cast<int>(scaled(value)); };
    // Handled ahead of the common base size, because the icon has to be gone from the option
    // before QCommonStyle measures.
    if (type == CT_HeaderSection) {
        // The icon never widens a header section.
        if (const auto* header = optionOf<QStyleOptionHeader>(option)) {
            QStyleOptionHeader withoutIcon(*header);
            withoutIcon.icon = QIcon();
            return QCommonStyle::sizeFromContents(type, &withoutIcon, contentsSize, widget);
        }
        return QCommonStyle::sizeFromContents(type, option, contentsSize, widget);
    }
    const QSize base = QCommonStyle::sizeFromContents(type, option, contentsSize, widget);
    switch (type) {
    case CT_PushButton: {
        // The width is built up from the contents alone, so the base style's margins do not come
        // in. If sv leaves its values unchanged, 60 pixels of contents with text become 60 + 10 +
        // 10 + 10 = 90.
        int width = contentsSize.width();
        const auto* button = qobject_cast<const QPushButton*>(widget);
        if (button && !button->text().isEmpty())
            width += sv(10);
        // A "PushLeft" or "PushRight" shape shrinks the margin on that side to 1, so the 90 above
        // would become 81.
        width += sv(hasShape(widget, "PushLeft") ? 1 : 10);
        width += sv(hasShape(widget, "PushRight") ? 1 : 10);
        // Short contents are raised to the minimum width: 20 pixels without text give 40 and end
        // up as 50. The height ignores the contents altogether.
        return {std::max(width, sv(50)), oddValue(sv(18))};
    }
    case CT_ToolButton: {
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        const QString shape = shapeOf(widget);
        // The named shapes are sized to their icon; other shapes, and widgets that are no button,
        // keep the base size.
        if (!button || (shape != QLatin1String("None") && shape != QLatin1String("ToolType") &&
                        shape != QLatin1String("ToolButton")))
            return base;
        QSize size;
        if (button->icon().isNull()) {
            // With text and no icon the base size fits. With neither, the button still gets
            // iconSize() so that it does not collapse.
            if (!button->text().isEmpty())
                return base;
            size = button->iconSize();
        } else {
            // Asking for 512 x 512 yields the icon's largest size up to that limit, so the button
            // follows its picture and not iconSize(), which serves as a fallback for an invalid
            // answer.
            size = button->icon().actualSize(QSize(512, 512), QIcon::Normal, QIcon::Off);
            if (!size.isValid())
                size = button->iconSize();
        }
        const auto* toolButton = qobject_cast<const QToolButton*>(widget);
        // A separate menu arrow needs its own strip beside the icon.
        if (toolButton && toolButton->popupMode() == QToolButton::MenuButtonPopup)
            size.rwidth() += pixelMetric(PM_MenuButtonIndicator, option, widget);
        return size;
    }
    case CT_ComboBox:
        return {base.width(), oddValue(sv(19))};
    case CT_Splitter: {
        // A metric below 3 is raised to 3, so the handle keeps some width to grab.
        const int side = std::max(pixelMetric(PM_SplitterWidth, option, widget), 3);
        return {side, side};
    }
    case CT_ProgressBar: {
        const auto* bar = optionOf<QStyleOptionProgressBar>(option, 2);
        if (!bar)
            return base;
        // This fixes the extent across the bar; the extent along it is taken from the base size.
        const int thickness = static_cast<int>(scaled(18) + 1);
        return bar->orientation == Qt::Horizontal ? QSize(base.width(), thickness)
                                                  : QSize(thickness, base.height());
    }
    case CT_MenuItem:
        return menuItemSize(option, contentsSize, widget, base);
    case CT_MenuBarItem:
        // An item with no width or height keeps its base size, so padding does not make an empty
        // entry visible.
        return base.width() >= 1 && base.height() >= 1 ? QSize(base.width() + sv(12), base.height() + sv(6)) : base;
    case CT_Slider: {
        const auto* slider = optionOf<QStyleOptionSlider>(option);
        if (!slider)
            return base;
        const int offset = pixelMetric(PM_SliderTickmarkOffset, option, widget);
        int thickness = pixelMetric(PM_SliderThickness, option, widget);
        // Ticks on both sides set both bits, so the offset is added twice: a thickness of 15 and
        // an offset of 4 give 23. sliderPartRect relies on this total when it centres the slider.
        if (slider->tickPosition & QSlider::TicksBelow)
            thickness += offset;
        if (slider->tickPosition & QSlider::TicksAbove)
            thickness += offset;
        return slider->orientation == Qt::Horizontal ? QSize(base.width(), thickness)
                                                     : QSize(thickness, base.height());
    }
    case CT_ScrollBar: {
        const auto* bar = optionOf<QStyleOptionSlider>(option);
        if (!bar)
            return base;
        const int extent = pixelMetric(PM_ScrollBarExtent, option, widget);
        // The shortest bar holds two arrow buttons, each as long as the bar is thick, and the
        // smallest slider. An extent of 17 and a minimum of 20 give 54.
        const int length = pixelMetric(PM_ScrollBarSliderMin, option, widget) + 2 * extent;
        return bar->orientation == Qt::Horizontal ? QSize(length, extent) : QSize(extent, length);
    }
    case CT_SpinBox:
        return spinBoxSize(option, contentsSize, widget, base);
    case CT_SizeGrip: {
        QPixmap grip;
        if (!loadSkinPixmap("skin/statusbar-resizeico.png", &grip))
            return base;
        return {grip.width(), grip.height() - 5};
    }
    default:
        return base;
    }
}

// Adds up an item's width from text, icon column and extras, and takes its height from the font or
// the icon, whichever needs more.
QSize VemraStyle::menuItemSize(const QStyleOption* option, const QSize& contentsSize, const QWidget* widget,
                               const QSize& base) const
{
    const auto* item = optionOf<QStyleOptionMenuItem>(option);
    if (!item)
        return base;
    const auto sv = [this](double value) { return static_cast<int>(scaled(value)); };
    const QFontMetrics& metrics = item->fontMetrics;
    const int smallIcon = proxy()->pixelMetric(PM_SmallIconSize, option, widget);
    int height;
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        // A separator with a title needs a line of text; one without takes 2 pixels.
        height = item->text.isEmpty() ? 2 : metrics.lineSpacing();
    } else {
        height = metrics.height() + sv(6);
        if (!item->icon.isNull()) {
            const QSize icon = item->icon.actualSize(QSize(smallIcon, smallIcon), QIcon::Normal, QIcon::Off);
            // With unscaled values, a font height of 13 gives 19 and a 16-pixel icon gives 16 + 2
            // * 2 = 20, so the icon decides.
            height = std::max(height, icon.height() + 2 * sv(2));
        }
    }
    int width = contentsSize.width();
    // In a menu item's text a tab character separates the label from its shortcut, and the two
    // need room between them.
    if (item->text.contains(QLatin1Char('\t')))
        width += sv(12);
    if (item->menuItemType == QStyleOptionMenuItem::DefaultItem) {
        QFont bold = item->font;
        bold.setWeight(75);
        // Adds just what bold costs over the item's font. Text that is 80 wide normally and 88 in
        // bold adds 8.
        width += QFontMetrics(bold).horizontalAdvance(item->text) -
                 QFontMetrics(item->font).horizontalAdvance(item->text);
    }
    const QString shape = shapeOf(widget);
    const bool iconShape = shape == QLatin1String("ToolType") || shape == QLatin1String("ToolButton") ||
                           shape == QLatin1String("IconMenu");
    // The column is reserved whether or not this item has an icon, based on the menu's widest one,
    // which keeps the texts of all items aligned.
    const int iconColumn =
        iconShape ? std::max(item->maxIconWidth - sv(4), smallIcon) : std::max(item->maxIconWidth, sv(14));
    // The extra room at the end grows with the item: a height of 20 adds 16.
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu)
        width += (height - 4) / 2 + 8;
    width += iconColumn;
    if (!item->text.isEmpty())
        width += sv(6);
    return {width, height};
}

// Wide enough for "1000" beside the buttons: two probes find how much of the box its edit
// field takes at two widths.
QSize VemraStyle::spinBoxSize(const QStyleOption* option, const QSize& contentsSize, const QWidget* widget,
                              const QSize& base) const
{
    const auto* spin = optionOf<QStyleOptionSpinBox>(option);
    if (!spin)
        return base;
    const int textWidth = spin->fontMetrics.horizontalAdvance(QStringLiteral("1000"));
    const int height = oddValue(static_cast<int>(scaled(18)));
    const int frame = spin->frame ? proxy()->pixelMetric(PM_SpinBoxFrameWidth, option, widget) : 0;
    QStyleOptionSpinBox probe(*spin);
    // The first probe shows what frame and buttons take away. With a text width of 28, a frame of
    // 2 and buttons of 19, the box is 65 wide and its edit field 44.
    probe.rect = QRect(spin->rect.topLeft(), QSize(textWidth + 37, height + 6));
    const QRect first = subControlRect(CC_SpinBox, &probe, SC_SpinBoxEditField, widget);
    probe.rect = QRect(spin->rect.topLeft(), QSize(2 * textWidth + 39 - first.width(), 2 * height + 6 - first.height()));
    const int secondWidth = subControlRect(CC_SpinBox, &probe, SC_SpinBoxEditField, widget).width();
    // Continuing the example, the second box is 56 + 39 - 44 = 51 wide with a field of 30, so the
    // probes give 84 + 41 - 44 - 30 = 51: text, 2 spare pixels, frame and buttons. In the other
    // term height stands for the button width, as both come from scaled(18); contents of 40 would
    // give 40 + 19 + 4 = 63 and win.
    const int width = std::max(contentsSize.width() + height + 2 * frame, 3 * textWidth + 41 - first.width() - secondWidth);
    return {width, height};
}

// Returns the room for text beside the segments, or an empty rectangle if there is none. Callers
// use the emptiness as their test, for painting as well as layout.
QRect VemraStyle::progressLabelBeside(const QStyleOptionProgressBar* bar) const
{
    // As in Qt's own styles, a horizontal bar's visible text sits beside the segments unless
    // it is centred; over the segments it could not be read.
    const bool busy = bar->minimum == 0 && bar->maximum == 0;
    if (busy || bar->orientation != Qt::Horizontal || !bar->textVisible || (bar->textAlignment & Qt::AlignHCenter))
        return {};
    QFont bold;
    bold.setWeight(75);
    const QFontMetrics metrics(bold);
    // The room is at least that of "100%", so the segments do not change length while the text
    // grows from "5%" to "100%".
    const int width = std::max(metrics.horizontalAdvance(bar->text), metrics.horizontalAdvance(QStringLiteral("100%"))) +
                      static_cast<int>(scaled(6));
    const QRect& r = bar->rect;
    // The label takes the trailing end and is capped at the bar's width. In a bar of 300 from x =
    // 0, a label of 40 covers 260 to 299.
    const QRect label(r.right() + 1 - std::min(width, r.width()), r.top(), std::min(width, r.width()), r.height());
    return visualRect(bar->direction, r, label);
}

// Finds the parts of simple controls. Cases that lack the data they need either return an empty
// rectangle or break out to the base style at the end.
QRect VemraStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    switch (element) {
    case SE_RadioButtonIndicator: {
        if (!option)
            break;
        // visualRect undoes itself when applied twice. The first call brings the base result back
        // to left-to-right terms, so that the extra pixel is added on the logical right, and the
        // second mirrors it again.
        QRect indicator = visualRect(option->direction, option->rect,
                                     QCommonStyle::subElementRect(element, option, widget));
        indicator.adjust(0, 0, 1, 1);
        return visualRect(option->direction, option->rect, indicator);
    }
    case SE_ProgressBarGroove:
    case SE_ProgressBarContents:
    case SE_ProgressBarLabel: {
        if (!option)
            return {};
        const auto* bar = optionOf<QStyleOptionProgressBar>(option, 2);
        const QRect label = bar ? progressLabelBeside(bar) : QRect();
        // Without text beside the bar, groove, contents and label share the full rectangle, and
        // the label is written over the segments.
        if (label.isEmpty())
            return option->rect;
        if (element == SE_ProgressBarLabel)
            return label;
        // Groove and contents get the same remainder, 260 of 300 for a label of 40. Mirroring puts
        // it on the right in a right-to-left layout, opposite the label.
        const QRect segments(option->rect.topLeft(), QSize(option->rect.width() - label.width(), option->rect.height()));
        return visualRect(option->direction, option->rect, segments);
    }
    case SE_HeaderLabel: {
        if (!option)
            break;
        const QRect label = QCommonStyle::subElementRect(element, option, widget).adjusted(1, 0, -1, 0);
        return visualRect(option->direction, option->rect, label);
    }
    case SE_TabWidgetTabContents: {
        const auto* frame = optionOf<QStyleOptionTabWidgetFrame>(option, 2);
        if (!frame)
            return {};
        QRect pane = QCommonStyle::subElementRect(SE_TabWidgetTabPane, option, widget);
        // Without a frame line the page fills the whole pane. With one, "ScrollOver" gives up just
        // the top row, while other widgets keep 2 pixels free on each side.
        if (frame->lineWidth > 0) {
            if (hasShape(widget, "ScrollOver"))
                pane.setTop(pane.top() + 1);
            else
                pane.adjust(2, 2, -2, -2);
        }
        return pane;
    }
    case SE_GroupBoxLayoutItem: {
        const auto* box = optionOf<QStyleOptionGroupBox>(option);
        if (!box)
            return {};
        QRect item = box->rect;
        // A title or check box lowers the top edge that the layout sees by 2 pixels; the painted
        // box is not affected.
        if (box->subControls & (SC_GroupBoxCheckBox | SC_GroupBoxLabel))
            item.setTop(item.top() + 2);
        return visualRect(box->direction, box->rect, item);
    }
    case SE_TabBarTabLeftButton:
    case SE_TabBarTabRightButton:
        return tabButtonRect(element == SE_TabBarTabLeftButton, option, widget);
    case SE_TabBarTabText: {
        const QStyleOptionTab* tab = tabOption(option);
        if (!tab)
            return {};
        QRect text;
        QRect icon;
        tabLabelLayout(tab, widget, &text, &icon);
        return visualRect(tab->direction, tab->rect, text);
    }
    case SE_ToolBarHandle: {
        // A real tool bar option goes to the base style. Other options are taken to describe a
        // handle inside the widget's contents margins, a strip of the given extent along the
        // leading edge.
        if (!option || qstyleoption_cast<const QStyleOptionToolBar*>(option))
            break;
        const QMargins margins = widget ? widget->contentsMargins() : QMargins();
        const int extent = pixelMetric(PM_ToolBarHandleExtent);
        const int l = margins.left();
        const int t = margins.top();
        if (option->state & State_Horizontal)
            return QRect(QPoint(l, t), QPoint(l + extent - 1, t + (option->rect.height() - 1) - margins.bottom()));
        return QRect(QPoint(l, t), QPoint(l + (option->rect.width() - 1) - margins.right(), t + extent - 1));
    }
    default:
        break;
    }
    return QCommonStyle::subElementRect(element, option, widget);
}

// Places a tab's left or right button at the matching end of the label, using the same gap as
// tabLabelLayout so that text and button do not meet.
QRect VemraStyle::tabButtonRect(bool left, const QStyleOption* option, const QWidget* widget) const
{
    const QStyleOptionTab* tab = tabOption(option);
    if (!tab)
        return {};
    const QSize size = left ? tab->leftButtonSize : tab->rightButtonSize;
    const int padding = static_cast<int>(4 * styleScale());
    int verticalShift = proxy()->pixelMetric(PM_TabBarTabShiftVertical, option, widget);
    const int horizontalShift = proxy()->pixelMetric(PM_TabBarTabShiftHorizontal, option, widget);
    if (isSouthTab(tab->shape))
        verticalShift = -verticalShift;
    const bool vertical = isVerticalTab(tab->shape);
    QRect area = tab->rect;
    // Unselected tabs are shifted against the selected one, and the button area follows; the sign
    // depends on the side of the page on which the tabs stand.
    if (!(tab->state & State_Selected)) {
        area.setBottom(area.bottom() + (vertical ? -horizontalShift : verticalShift));
        int rightShift = vertical ? -verticalShift : horizontalShift;
        if (isWestTab(tab->shape))
            rightShift = -rightShift;
        area.setRight(area.right() + rightShift);
    }
    // Rounding up puts the odd pixel above the button: a tab 25 high with a button of 16 gives 4.5
    // and so 5.
    const int midHeight = static_cast<int>(std::ceil((area.height() - size.height()) / 2.0));
    const int midWidth = (area.width() - size.width()) / 2;
    if (!vertical) {
        const QPoint corner = left ? QPoint(area.left() + padding, midHeight)
                                   : QPoint(area.right() - padding - size.width(), midHeight);
        return visualRect(tab->direction, tab->rect, QRect(corner, size));
    }
    // West labels read upwards, so their left button belongs at the lower end; east labels read
    // downwards and have it at the upper end. When atTop holds, the position is measured from the
    // area's lower end.
    const bool atTop = isWestTab(tab->shape) == left;
    const int top = atTop ? area.top() + area.height() - padding - size.height() : area.top() + padding;
    return {QPoint(midWidth, top), size};
}

// Splits a tab into icon and text. For vertical tabs the results are in a turned frame that starts
// at (0, 0) with the tab's length as its width, which is what drawTabLabel needs after turning the
// painter. For horizontal tabs they are already mirrored for the layout direction.
void VemraStyle::tabLabelLayout(const QStyleOptionTab* tab, const QWidget* widget, QRect* textRect,
                                QRect* iconRect) const
{
    const bool vertical = isVerticalTab(tab->shape);
    QRect area = tab->rect;
    if (vertical)
        area = QRect(0, 0, area.height(), area.width());
    const bool triangular = !isRoundedTab(tab->shape);
    const int hPadding = triangular ? 2 : proxy()->pixelMetric(PM_TabBarTabHSpace, tab, widget) / 2;
    const int vPadding = proxy()->pixelMetric(PM_TabBarTabVSpace, tab, widget) / 2;
    int verticalShift = proxy()->pixelMetric(PM_TabBarTabShiftVertical, tab, widget);
    const int horizontalShift = proxy()->pixelMetric(PM_TabBarTabShiftHorizontal, tab, widget);
    if (isSouthTab(tab->shape))
        verticalShift = -verticalShift;
    const bool selectedRounded = (tab->state & State_Selected) && !triangular;
    // Top and bottom both move out by vPadding, which leaves the centre where it was. The shift
    // then moves it by half its value, except on a selected rounded tab.
    area.setTop(area.top() - vPadding + (selectedRounded ? 0 : verticalShift));
    area.setBottom(area.bottom() + vPadding);
    if (selectedRounded)
        area.setRight(area.right() - horizontalShift);

    const int gap = static_cast<int>(4 * styleScale());
    const auto inset = [&](QSize button) {
        // An end without a button keeps one gap, and an end with one keeps a gap on either side of
        // it: 4 + 16 + 4 = 24. On vertical tabs the button's height counts, since the area is
        // turned.
        return button.isEmpty() ? gap : (vertical ? button.height() : button.width()) + 2 * gap;
    };
    int leftInset = inset(tab->leftButtonSize);
    const int rightInset = inset(tab->rightButtonSize);

    *iconRect = QRect();
    if (!tab->icon.isNull()) {
        QSize request = tab->iconSize;
        // An option without a valid icon size falls back to the small icon metric.
        if (!request.isValid()) {
            const int side = pixelMetric(PM_SmallIconSize);
            request = QSize(side, side);
        }
        const QSize icon = tab->icon.actualSize(request, (tab->state & State_Enabled) ? QIcon::Normal : QIcon::Disabled,
                                                (tab->state & State_Selected) ? QIcon::On : QIcon::Off);
        *iconRect = QRect(area.left() + leftInset, (area.top() + area.bottom()) / 2 - icon.height() / 2 + 1,
                          icon.width(), icon.height());
        if (!vertical)
            *iconRect = visualRect(tab->direction, tab->rect, *iconRect);
        // The text starts after the icon and one more gap. Without a button and with a gap of 4, a
        // 16-pixel icon covers 4 to 19 and the text begins at 24.
        leftInset += gap + icon.width();
    }
    // Padding and inset are not added together; the larger one applies, so a wide style padding
    // already covers a small gap.
    area.setLeft(area.left() + std::max(hPadding, leftInset));
    area.setRight(area.right() - std::max(hPadding, rightInset));
    *textRect = vertical ? area : visualRect(tab->direction, tab->rect, area);
}

// Routes the parts of complex controls to their own helpers. Parts that are not handled here, such
// as a slider's tick marks, are left to QCommonStyle.
QRect VemraStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                 const QWidget* widget) const
{
    switch (control) {
    case CC_SpinBox:
        if (const auto* spin = optionOf<QStyleOptionSpinBox>(option))
            return spinBoxPartRect(spin, subControl, widget);
        break;
    case CC_ComboBox:
        if (const auto* combo = optionOf<QStyleOptionComboBox>(option)) {
            const int arrow = oddValue(static_cast<int>(scaled(19)));
            const int frame = pixelMetric(PM_DefaultFrameWidth);
            // The field ends one frame width before the arrow. In a box of 120 with an arrow of 19
            // and a frame of 1, the field covers columns 1 to 99 and the arrow 101 to 119.
            if (subControl == SC_ComboBoxEditField)
                return visualRect(combo->direction, combo->rect,
                                  combo->rect.adjusted(frame, frame, -(arrow + frame), -frame));
            if (subControl == SC_ComboBoxArrow)
                return visualRect(combo->direction, combo->rect,
                                  QRect(combo->rect.right() - arrow + 1, combo->rect.top(), arrow, combo->rect.height()));
        }
        break;
    case CC_ScrollBar:
        if (const auto* bar = optionOf<QStyleOptionSlider>(option))
            return scrollBarPartRect(bar, subControl, widget);
        break;
    case CC_Slider:
        if (const auto* slider = optionOf<QStyleOptionSlider>(option)) {
            if (subControl == SC_SliderGroove || subControl == SC_SliderHandle)
                return sliderPartRect(slider, subControl, widget);
        }
        break;
    case CC_GroupBox:
        if (const auto* box = optionOf<QStyleOptionGroupBox>(option)) {
            if (subControl == SC_GroupBoxCheckBox || subControl == SC_GroupBoxLabel ||
                subControl == SC_GroupBoxFrame || subControl == SC_GroupBoxContents)
                return groupBoxPartRect(box, subControl, widget);
        }
        break;
    default:
        break;
    }
    return QCommonStyle::subControlRect(control, option, subControl, widget);
}

QRect VemraStyle::spinBoxPartRect(const QStyleOptionSpinBox* spin, SubControl subControl, const QWidget* widget) const
{
    const int frame = spin->frame ? pixelMetric(PM_SpinBoxFrameWidth, spin, widget) : 1;
    // spinBoxSize uses the same expression for its height, so the two have to change together.
    const int buttonWidth = oddValue(static_cast<int>(scaled(18)));
    const bool noButtons = spin->buttonSymbols == QAbstractSpinBox::NoButtons;
    const QRect& r = spin->rect;
    switch (subControl) {
    case SC_SpinBoxEditField:
        // Without buttons the field runs up to the right frame instead of stopping short of the
        // button column.
        return visualRect(spin->direction, r,
                          r.adjusted(frame, frame, -(noButtons ? frame : buttonWidth), -frame));
    // The buttons stay on the right in a right-to-left layout too.
    case SC_SpinBoxUp:
        if (noButtons)
            return {0, 0, 0, 0};
        // The upper button gets the smaller half of an odd height: of 19 rows it takes 9, and the
        // lower one takes the remaining 10, with no gap between them.
        return {QPoint(r.right() - buttonWidth + 1, r.top()), QPoint(r.right(), r.top() + r.height() / 2 - 1)};
    case SC_SpinBoxDown:
        if (noButtons)
            return {0, 0, 0, 0};
        return {QPoint(r.right() - buttonWidth + 1, r.top() + r.height() / 2), QPoint(r.right(), r.bottom())};
    default:
        return visualRect(spin->direction, r, r);
    }
}

// Works in coordinates along the bar, from 0 to length - 1, and turns the chosen part into a
// rectangle at the end. This way one set of sums serves both orientations.
QRect VemraStyle::scrollBarPartRect(const QStyleOptionSlider* bar, SubControl subControl, const QWidget* widget) const
{
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect& r = bar->rect;
    const int length = horizontal ? r.width() : r.height();
    const int button = pixelMetric(PM_ScrollBarExtent, bar, widget);
    // With "ScrollOver" the end button is one pixel longer and the page area before it one
    // shorter. Groove and slider are not changed by it.
    const int over = hasShape(widget, "ScrollOver") ? 1 : 0;
    const int groove = length - 2 * button;

    // Page step x groove length and the range overflow int for large ranges: 64 bits.
    int slider = groove;
    // With nothing to scroll, the slider fills the groove.
    if (bar->maximum != bar->minimum) {
        const int sliderMin = pixelMetric(PM_ScrollBarSliderMin, bar, widget);
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        const qint64 total = range + bar->pageStep;
        // From a range of 2^30 on, the slider simply gets its smallest size.
        if (range >= (qint64(1) << 30))
            slider = sliderMin;
        else if (total > 0)
            slider = std::max(static_cast<int>(qint64(bar->pageStep) * groove / total), sliderMin);
        // On a short bar the minimum can exceed the groove. Capping it keeps groove - slider, the
        // distance the slider can travel, from becoming negative. For a groove of 166, a range of
        // 300 and a page of 100, the slider is 100 * 166 / 400 = 41 long and can travel 125.
        slider = std::min(slider, groove);
    }
    const int sliderStart =
        sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, groove - slider, bar->upsideDown) +
        button;
    const bool enabled = bar->state & State_Enabled;
    // The two page areas meet under the middle of the slider, or halfway along a disabled bar,
    // which has no slider. In a bar of 200 with buttons of 17, a slider of 41 at its maximum
    // starts at 142, so the areas are 17 to 161 and 162 to 182.
    const int middle = enabled ? sliderStart + slider / 2 : length / 2;
    const int last = length - 1;

    QRect part;
    switch (subControl) {
    case SC_ScrollBarSubLine:
        part = alongBar(r, horizontal, 0, button - 1);
        break;
    case SC_ScrollBarAddLine:
        part = alongBar(r, horizontal, last + 1 - over - button, last);
        break;
    case SC_ScrollBarSubPage:
        part = alongBar(r, horizontal, button, middle - 1);
        break;
    case SC_ScrollBarAddPage:
        part = alongBar(r, horizontal, middle, last - button - over);
        break;
    case SC_ScrollBarSlider:
        // A disabled bar leaves the part empty, so there is nothing to paint or to hit.
        if (enabled)
            part = alongBar(r, horizontal, sliderStart, sliderStart + slider - 1);
        break;
    case SC_ScrollBarGroove:
        part = alongBar(r, horizontal, button, last - button);
        break;
    default:
        return QCommonStyle::subControlRect(CC_ScrollBar, bar, subControl, widget);
    }
    // Mirroring matters for horizontal bars; a vertical part spans the full width and stays in
    // place. An empty part is returned as it is, as mirroring would give it a meaningless
    // position.
    return part.isEmpty() ? part : visualRect(bar->direction, r, part);
}

// Places groove and handle so that they share a centre line, inside a band as thick as the slider
// with its tick marks.
QRect VemraStyle::sliderPartRect(const QStyleOptionSlider* slider, SubControl subControl, const QWidget* widget) const
{
    const bool horizontal = slider->orientation == Qt::Horizontal;
    const QRect& r = slider->rect;
    const int tickOffset = pixelMetric(PM_SliderTickmarkOffset, slider, widget);
    const int controlThickness = pixelMetric(PM_SliderControlThickness, slider, widget);
    const int thickness = pixelMetric(PM_SliderThickness, slider, widget);
    const int half = (thickness - controlThickness) / 2;
    const QSize band = sizeFromContents(CT_Slider, slider, QSize(), widget);
    const int room = horizontal ? r.height() - band.height() : r.width() - band.width();
    // The band is centred when the widget is thicker than needed: 31 pixels for a band of 23 leave
    // 8 and start it at 4. With less than 2 to spare it starts at the edge.
    const int bandStart = (horizontal ? r.top() : r.left()) + (room >= 2 ? room / 2 : 0);

    // along: first..last along the bar; across: first..last across it.
    const auto make = [&](int alongFirst, int alongLast, int acrossFirst, int acrossLast) {
        return horizontal ? QRect(QPoint(alongFirst, acrossFirst), QPoint(alongLast, acrossLast))
                          : QRect(QPoint(acrossFirst, alongFirst), QPoint(acrossLast, alongLast));
    };
    const int start = horizontal ? r.left() : r.top();
    if (subControl == SC_SliderGroove) {
        // With tick marks the groove starts at their offset and the handle begins half earlier.
        // For a thickness of 15, a groove of 5 and an offset of 8, the groove covers 8 to 12 and
        // the handle 3 to 17, both centred on 10.
        const int g = tickOffset != 0 ? tickOffset : half;
        return make(start, horizontal ? r.right() : r.bottom(), bandStart + g, bandStart + g + controlThickness - 1);
    }
    // The position is a distance from the start of the slider, limited by the space that the
    // metric gives the handle to move in.
    const int position = sliderPositionFromValue(slider->minimum, slider->maximum, slider->sliderPosition,
                                                 pixelMetric(PM_SliderSpaceAvailable, slider, widget),
                                                 slider->upsideDown);
    const int across = tickOffset > 0 ? tickOffset - half : 0;
    return make(start + position, start + position + pixelMetric(PM_SliderLength, slider, widget) - 1,
                bandStart + across, bandStart + across + thickness - 1);
}

// Frame and contents depend on the height of the title line; the check box and label are laid out
// together as one block and then split.
QRect VemraStyle::groupBoxPartRect(const QStyleOptionGroupBox* box, SubControl subControl, const QWidget* widget) const
{
    const bool hasCheckBox = box->subControls & SC_GroupBoxCheckBox;
    const QRect& r = box->rect;
    if (subControl == SC_GroupBoxFrame || subControl == SC_GroupBoxContents) {
        const int labelHeight = (!box->text.isEmpty() || hasCheckBox) ? box->fontMetrics.height() : 0;
        const int alignment = proxy()->styleHint(SH_GroupBox_TextLabelVerticalAlignment, box, widget);
        // The style hint decides where the frame's top line runs: through the middle of the title,
        // below it or at the very top. A font height of 16 gives 8, 16 or 0.
        const int margin = (alignment & Qt::AlignVCenter) ? labelHeight / 2 : (alignment & Qt::AlignTop) ? labelHeight : 0;
        if (subControl == SC_GroupBoxFrame) {
            QRect frame = r;
            frame.setTop(margin);
            return frame;
        }
        const bool flat = (box->features & QStyleOptionFrame::Flat) || (widget && widget->inherits("Q3GroupBox"));
        const int f = flat ? 0 : proxy()->pixelMetric(PM_DefaultFrameWidth, box, widget);
        // The contents start below the full title even where the frame runs through its middle. A
        // flat box adds no frame width.
        return {QPoint(r.left() + f, labelHeight + f), QPoint(r.right() - f, r.bottom() - f)};
    }

    // Without a widget the label is measured in the application's group-box font.
    QFont font = widget ? widget->font() : QApplication::font("QGroupBox");
    // The label is measured in bold, so the room has to be worked out with that weight.
    font.setWeight(75);
    const QFontMetrics metrics(font);
    const int lineHeight = metrics.height();
    // TextShowMnemonic keeps the "&" marker out of the width, and the added blank leaves a little
    // air after the title.
    const QSize text = metrics.size(Qt::TextShowMnemonic, box->text + QLatin1Char(' '));
    const int margin = static_cast<int>(scaled(8));
    const QRect row(QPoint(r.left() + margin, r.top()), QPoint(r.right() - margin, r.top() + lineHeight - 1));
    const int indicatorWidth = proxy()->pixelMetric(PM_IndicatorWidth, box, widget);
    const int indicatorHeight = proxy()->pixelMetric(PM_IndicatorHeight, box, widget);
    const int indicatorRoom = indicatorWidth + proxy()->pixelMetric(PM_CheckBoxLabelSpacing, box, widget) - 1;
    const int width = text.width() + (hasCheckBox ? indicatorRoom : 0);
    // Check box and text are aligned as one block, so a centred title stays centred together with
    // its box.
    const QRect aligned = alignedRect(box->direction, box->textAlignment, QSize(width, lineHeight), row);
    if (!hasCheckBox)
        return aligned;
    const bool leftToRight = box->direction != Qt::RightToLeft;
    if (subControl == SC_GroupBoxCheckBox) {
        // The check box takes the leading end of the block, which is the right one in a
        // right-to-left layout.
        const int x = leftToRight ? aligned.left() : aligned.right() - indicatorWidth;
        return {x, aligned.top() + (lineHeight - indicatorHeight) / 2, indicatorWidth, indicatorHeight};
    }
    // What remains beside the check box is exactly the text's width. With an indicator of 13, a
    // spacing of 6 and a text of 60, the room is 18 and the block 78, and both directions leave
    // 60.
    return leftToRight ? aligned.adjusted(indicatorRoom - 2, 0, -2, 0) : aligned.adjusted(0, 0, -indicatorRoom, 0);
}

QStyle::SubControl VemraStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                     const QPoint& point, const QWidget* widget) const
{
    if (control == CC_ScrollBar) {
        if (const auto* bar = optionOf<QStyleOptionSlider>(option)) {
            // The slider has to be tested first, because the page areas reach under it and would
            // otherwise claim points on it.
            if (subControlRect(control, bar, SC_ScrollBarSlider, widget).contains(point))
                return SC_ScrollBarSlider;
        }
    } else if (control == CC_Slider) {
        if (const auto* slider = optionOf<QStyleOptionSlider>(option)) {
            // The handle comes before the groove since it lies over it; a point on both must count
            // as the handle so that it can be dragged.
            for (SubControl part : {SC_SliderHandle, SC_SliderGroove}) {
                const QRect rect = subControlRect(control, slider, part, widget);
                if (!rect.isEmpty() && rect.contains(point))
                    return part;
            }
        }
    }
    return QCommonStyle::hitTestComplexControl(control, option, point, widget);
}

} // namespace Vemra::Style
