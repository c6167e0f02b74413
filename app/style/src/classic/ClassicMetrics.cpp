// The numbers with which the classic skin answers Qt's layout and behaviour questions: most
// are design values at scale 1 times the skin's UI scale, truncated.

#include "common/StyleOptionChecks.h"
#include "style/StyleIcons.h"
#include "style/classic/VemraStyle.h"
#include "style/SkinMetrics.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMenu>
#include <QSlider>
#include <QTabBar>
#include <QStyleOption>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QStyleOptionTab>
#include <QWidget>

namespace Vemra::Style {

namespace {

// The window mask: the option rectangle less its two top corners, slightly rounded, and its
// two bottom corner pixels.
QRegion windowFrameMask(const QRect& r)
{
    // QRect's right() and bottom() are inclusive, so they name the last column and row of pixels
    // inside the rectangle. For a 100 by 50 rectangle at the origin, row 0 loses columns 0, 1, 98
    // and 99, row 1 loses columns 0 and 99, and row 49 loses columns 0 and 99.
    QRegion region(r);
    region -= QRect(r.left(), r.top(), 2, 1);
    region -= QRect(r.right() - 1, r.top(), 2, 1);
    region -= QRect(r.left(), r.top() + 1, 1, 1);
    region -= QRect(r.right(), r.top() + 1, 1, 1);
    region -= QRect(r.left(), r.bottom(), 1, 1);
    region -= QRect(r.right(), r.bottom(), 1, 1);
    return region;
}

} // namespace

// Works in two stages: the first switch answers Qt's own metrics and the second those the skin
// adds, with QCommonStyle answering what neither knows. Values returned without scaledValue are
// either markers or plain pixel counts that stay the same at every UI scale.
int VemraStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // Truncates rather than rounds: at scale 1.25 a design value of 6 becomes 7.5 and then 7. A
    // scale below 1 turns a design value of 1 into 0.
    const auto scaledValue = [this](double value) { return static_cast<int>(scaled(value)); };
    // Sets the lowest bit, so 14 becomes 15 and 15 stays. An odd extent has a middle pixel to
    // centre on.
    const auto odd = [](int value) { return value | 1; };
    switch (metric) {
    case PM_ButtonMargin:
    case PM_SliderControlThickness:
    case PM_DockWidgetSeparatorExtent:
        return scaledValue(6);
    case PM_ButtonDefaultIndicator:
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuBarHMargin:
    case PM_TabBarTabShiftVertical:
    case PM_ToolBarItemMargin:
        return 0;
    case PM_MenuButtonIndicator:
    case PM_TabBarIconSize:
        return scaledValue(12);
    // Header sections start as wide and tall as Qt's own at scale 1 and grow with the scale,
    // like the text they hold.
    case PM_HeaderDefaultSectionSizeHorizontal:
    case PM_HeaderDefaultSectionSizeVertical:
        // The call names QCommonStyle on purpose: an unqualified call would come back to this case
        // and recurse without end.
        return scaledValue(QCommonStyle::pixelMetric(metric, option, widget));
    case PM_DefaultFrameWidth:
        // Menus get the thinner frame; a null widget fails the cast and gets 2.
        return scaledValue(qobject_cast<const QMenu*>(widget) ? 1 : 2);
    case PM_SpinBoxFrameWidth:
    case PM_SplitterWidth:
    case PM_MenuBarPanelWidth:
    case PM_ToolBarItemSpacing:
        return scaledValue(1);
    case PM_MaximumDragDistance:
    case PM_LayoutHorizontalSpacing:
    case PM_LayoutVerticalSpacing:
        // These are markers and must not be scaled. For the two spacings, -1 makes Qt's layouts
        // call layoutSpacing() for each pair of neighbours; for the drag distance it means a
        // scroll bar never snaps back, however far the mouse strays.
        return -1;
    case PM_ScrollBarExtent: {
        const QString shape = shapeOf(widget);
        const int design = shape == QLatin1String("ScrollMini") ? 6 : shape == QLatin1String("ScrollMidi") ? 10 : 14;
        // Made odd after scaling, because scaling could turn an odd design value even. At scale 1
        // the three shapes give 7, 11 and 15.
        return odd(scaledValue(design));
    }
    case PM_ScrollBarSliderMin:
        return odd(scaledValue(18));
    case PM_SliderThickness:
        // The scale is truncated before it is doubled, so the extra grows only at whole scales: at
        // 1.5 the result is 9 + 2 = 11.
        return pixelMetric(PM_SliderControlThickness, option, widget) + 2 * static_cast<int>(scale);
    case PM_SliderLength:
        return scaledValue(26);
    case PM_SliderTickmarkOffset: {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        // TicksBothSides is the union of the above and below bits, so this test also holds for a
        // slider with ticks on one side only.
        return slider && (slider->tickPosition & QSlider::TicksBothSides) ? scaledValue(12) : 0;
    }
    case PM_SliderSpaceAvailable: {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (!slider)
            return 0;
        const int extent = slider->orientation == Qt::Horizontal ? slider->rect.width() : slider->rect.height();
        // The travel left to the handle: its length is taken off the slider's extent along its
        // orientation. A horizontal slider 200 wide at scale 1 has 200 - 26 = 174. The rectangle
        // is already in real pixels, so only the handle is scaled.
        return extent - pixelMetric(PM_SliderLength, option, widget);
    }
    case PM_DockWidgetHandleExtent:
        return scaledValue(20);
    case PM_DockWidgetFrameWidth:
        return 1;
    case PM_TabBarTabOverlap: {
        const QStyleOptionTab* tab = tabOption(option);
        return scaledValue(!tab ? 3 : isRoundedTab(tab->shape) ? 2 : 1);
    }
    case PM_TabBarTabHSpace: {
        const QStyleOptionTab* tab = tabOption(option);
        // A tab without text needs little padding; a missing tab option counts as a tab with text.
        return scaledValue(tab && tab->text.isEmpty() ? 6 : 24);
    }
    case PM_TabBarTabVSpace: {
        const QStyleOptionTab* tab = tabOption(option);
        return scaledValue(!tab ? 2 : isRoundedTab(tab->shape) ? 6 : 7);
    }
    case PM_TabBarBaseOverlap:
    case PM_DockWidgetTitleMargin:
        return 2;
    case PM_ProgressBarChunkWidth:
    case PM_MenuPanelWidth:
    case PM_MenuBarVMargin:
        return scaledValue(2);
    case PM_TitleBarHeight: {
        // The widget's font wins over the option's, and 30 stands in when there is neither. It is
        // also the minimum, so at scale 1.25 a line spacing of 16 gives 37 and one of 40 gives 50.
        const int lineSpacing = widget ? widget->fontMetrics().lineSpacing()
                                : option ? option->fontMetrics.lineSpacing()
                                         : 30;
        return scaledValue(std::max(30, lineSpacing));
    }
    case PM_MenuBarItemSpacing:
    case PM_HeaderMargin:
    case PM_ToolBarSeparatorExtent:
        return scaledValue(3);
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight: {
        const bool radio = metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight;
        QPixmap picture;
        loadSkinPixmap(radio ? "skin/radiobutton-normal.svg" : "skin/checkbox-normal.svg", &picture);
        // The size comes straight from the picture for the normal state, without scaledValue, so
        // replacing that picture also changes the room layouts give to check boxes or radio
        // buttons.
        return metric == PM_IndicatorWidth || metric == PM_ExclusiveIndicatorWidth ? picture.width()
                                                                                     : picture.height();
    }
    case PM_MdiSubWindowFrameWidth:
        return scaledValue(4);
    case PM_TabBarScrollButtonWidth:
        return scaledValue(16);
    case PM_ToolBarFrameWidth:
        return scaledValue(shapeOf(widget) == QLatin1String("TopBar") ? 0 : 2);
    case PM_ToolBarHandleExtent:
        return scaledValue(9);
    case PM_ToolBarExtensionExtent:
        return scaledValue(11);
    case PM_ToolBarIconSize:
        return scaledValue(29);
    case PM_SmallIconSize: {
        if (!widget)
            return scaledValue(16);
        // A size set on the widget itself takes precedence over its shape. An unset property
        // converts to an invalid size of -1 by -1 and falls through. The width is only checked,
        // and the height is a design value: 24 by 20 at scale 1.5 gives 30.
        const QSize iconSize = widget->property("vemraIconSize").toSize();
        if (iconSize.width() >= 1 && iconSize.height() >= 1)
            return scaledValue(iconSize.height());
        const QString shape = shapeOf(widget);
        if (shape.isEmpty())
            return scaledValue(16);
        return scaledValue(shape == QLatin1String("ToolType") || shape == QLatin1String("ToolButton") ? 29 : 21);
    }
    case PM_SizeGripSize: {
        // Without its picture the grip keeps Qt's own size.
        QPixmap picture;
        if (!loadSkinPixmap("skin/statusbar-resizeico.png", &picture) || picture.height() - 5 == -1)
            return QCommonStyle::pixelMetric(metric, option, widget);
        // The grip is five design units smaller than its picture is high: 21 gives 16 at scale 1.
        return scaledValue(picture.height() - 5);
    }
    case PM_MessageBoxIconSize:
        return scaledValue(32);
    case PM_LayoutLeftMargin:
    case PM_LayoutTopMargin:
    case PM_LayoutRightMargin:
    case PM_LayoutBottomMargin: {
        // When there is an option, its state alone decides and the widget is not asked.
        const bool window = option ? bool(option->state & State_Window) : widget && widget->isWindow();
        return window ? 11 : 9;
    }
    default:
        break;
    }
    // Reached only through the default above. The ids here are the skin's own, not Qt's.
    switch (metric) {
    case PM_NavigatorSliderWidth:
        return scaledValue(133);
    case PM_TopBarHeight:
        return scaledValue(50);
    case PM_ParameterSpinBoxWidth:
        return scaledValue(54);
    case PM_ProgressBarBusyChunk:
        return scaledValue(82);
    case PM_SliderGrooveBar:
        return 0;
    default:
        return QCommonStyle::pixelMetric(metric, option, widget);
    }
}

int VemraStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const
{
    switch (hint) {
    case SH_ScrollBar_MiddleClickAbsolutePosition:
    case SH_Slider_SnapToValue:
    case SH_PrintDialog_RightAlignButtons:
    case SH_FontDialog_SelectAssociatedText:
    case SH_Menu_AllowActiveAndDisabled:
    case SH_MenuBar_AltKeyNavigation:
    case SH_ComboBox_ListMouseTracking:
    case SH_Menu_MouseTracking:
    case SH_MenuBar_MouseTracking:
    case SH_ItemView_ChangeHighlightOnFocus:
    case SH_TitleBar_NoBorder:
    case SH_Slider_StopMouseOverSlider:
    case SH_ToolBox_SelectedPageTitleBold:
    case SH_TitleBar_AutoRaise:
    case SH_ItemView_ShowDecorationSelected:
    case SH_ItemView_ArrowKeysNavigateIntoChildren:
        return 1;
    case SH_Slider_AbsoluteSetButtons:
    case SH_Slider_PageSetButtons:
        // The answer is a mask of mouse buttons. QSlider tests the absolute buttons first, so a
        // left click in the groove moves the handle to the click rather than by a page.
        return Qt::LeftButton;
    case SH_MainWindow_SpaceBelowMenuBar:
    case SH_DialogButtonBox_ButtonsHaveIcons:
    case SH_FormLayoutWrapPolicy:
        // For the wrap policy, 0 is QFormLayout::DontWrapRows, which keeps each field beside its
        // label.
        return 0;
    case SH_ComboBox_Popup: {
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        // 1 makes the combo box open a menu-like popup, 0 a drop-down list. Editable boxes, and
        // calls without a combo option, get the list.
        return combo && !combo->editable ? 1 : 0;
    }
    case SH_ToolButton_PopupDelay:
        return 400;
    case SH_DialogButtonLayout:
        return QDialogButtonBox::KdeLayout;
    case SH_MessageBox_TextInteractionFlags:
        return Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse;
    case SH_FormLayoutFieldGrowthPolicy:
        return QFormLayout::ExpandingFieldsGrow;
    case SH_FormLayoutFormAlignment:
        return Qt::AlignLeft | Qt::AlignTop;
    case SH_FormLayoutLabelAlignment:
        return Qt::AlignRight;
    case SH_WindowFrame_Mask: {
        auto* mask = qstyleoption_cast<QStyleHintReturnMask*>(returnData);
        // Complex options, such as those of title bars, get an empty region; a plain option gets
        // the rounded shape of its rectangle.
        if (mask && option)
            mask->region = qstyleoption_cast<const QStyleOptionComplex*>(option) ? QRegion()
                                                                                 : windowFrameMask(option->rect);
        return 1;
    }
    default:
        return QCommonStyle::styleHint(hint, option, widget, returnData);
    }
}

// The first matching rule wins, so the order of the tests is part of the result. The distances are
// plain pixels and do not follow the UI scale.
int VemraStyle::layoutSpacing(QSizePolicy::ControlType control1, QSizePolicy::ControlType control2,
                              Qt::Orientation orientation, const QStyleOption*, const QWidget*) const
{
    using CT = QSizePolicy;
    const bool horizontal = orientation == Qt::Horizontal;
    // Control types are single bits, so one mask can test for several of them at once.
    const auto either = [&](QSizePolicy::ControlTypes types) { return (control1 & types) || (control2 & types); };
    // Only a button box in second place gets 11; one in first place falls to the next rule and
    // gets 10 or 9.
    if (control2 == CT::ButtonBox)
        return 11;
    if (either(CT::ButtonBox | CT::PushButton))
        return horizontal ? 10 : 9;
    // Must stay ahead of the checkable rules: a label followed by a check box in a row gets 6
    // here, where the later rule would give 8.
    if (control1 == CT::Label &&
        (control2 & (CT::RadioButton | CT::Slider | CT::SpinBox | CT::ToolButton | CT::DefaultType | CT::CheckBox |
                     CT::ComboBox | CT::Label | CT::LineEdit)))
        return 6;
    const QSizePolicy::ControlTypes checkable = CT::CheckBox | CT::RadioButton;
    if ((control1 & checkable) && (control2 & checkable)) {
        if (horizontal)
            return 8;
        // Stacked radio buttons sit closest, at 1; two check boxes, or one of each kind, get 2.
        return control1 == CT::RadioButton && control2 == CT::RadioButton ? 1 : 2;
    }
    // Comes before the container rule, so a group box with a check box to its right gets 8, but
    // with one below it gets 11.
    if (horizontal && (control2 & checkable))
        return 8;
    if (either(CT::Frame | CT::GroupBox | CT::TabWidget))
        return 11;
    return 6;
}

// Prefers the skin's picture and falls back to Qt's when the table has no name or the skin no
// icon. Despite the const widget parameter, the call may set a property on a button, which sends
// it a change event.
QIcon VemraStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    // Built once, on the first call. The values point to string literals, which live as long as
    // the program.
    static const QHash<int, const char*> names{
        {SP_MessageBoxInformation, "std/MessageBoxInformation"},
        {SP_MessageBoxWarning, "std/MessageBoxWarning"},
        {SP_MessageBoxCritical, "std/MessageBoxCritical"},
        {SP_MessageBoxQuestion, "std/MessageBoxQuestion"},
        {SP_FileDialogToParent, "std/to_parent"},
        {SP_FileDialogNewFolder, "std/new_folder"},
        {SP_FileDialogDetailedView, "std/view_detail"},
        {SP_FileDialogContentsView, "std/view_thumb"},
        {SP_FileDialogListView, "std/view_list"},
        {SP_ArrowBack, "std/arrow_back"},
        {SP_ArrowForward, "std/arrow_forward"},
    };
    const char* name = names.value(standardIcon, nullptr);
    if (!name)
        return QCommonStyle::standardIcon(standardIcon, option, widget);
    const QIcon icon = styleIcon(QString::fromLatin1(name));
    if (icon.isNull())
        return QCommonStyle::standardIcon(standardIcon, option, widget);
    // Buttons remember the name, so that a later skin switch finds the new skin's picture.
    if (auto* button = qobject_cast<QAbstractButton*>(const_cast<QWidget*>(widget)))
        button->setProperty("vemraIcon", QString::fromLatin1(name));
    return icon;
}

QPixmap VemraStyle::standardPixmap(StandardPixmap standardPixmap, const QStyleOption* option,
                                   const QWidget* widget) const
{
    // Does not consult the table of names in standardIcon() itself, so an entry added there need
    // not change what this returns.
    return QCommonStyle::standardPixmap(standardPixmap, option, widget);
}

} // namespace Vemra::Style
