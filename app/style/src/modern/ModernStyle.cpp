// The Modern skins' widget polish, metrics and hints.

#include "style/modern/ModernStyle.h"

#include "common/StyleOptionChecks.h"
#include "common/WidgetKinds.h"
#include "style/ExtendedColorRole.h"
#include "style/SkinMetrics.h"
#include "style/StyleIcons.h"
#include "style/UiScale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QListView>
#include <QMenuBar>
#include <QPixmapCache>
#include <QProgressBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionProgressBar>
#include <QStyleOptionSlider>
#include <QToolBox>
#include <QTreeView>

namespace Vemra::Style {

namespace {

// The dynamic property that remembers a widget's font weight before polish made it bold.
constexpr const char* weightBeforeBold = "modernWeightBeforeBold";

// Decides which widgets polish makes bold. Unpolish does not ask again; it goes by the remembered
// weight.
bool getsBoldFont(const QWidget* w)
{
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QPushButton*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QTreeView*>(w) || qobject_cast<const QListView*>(w);
}

// Polish and unpolish both rely on this, so its answer must not change for a widget in between, or
// the hover attribute would stay set.
bool getsHover(const QWidget* w)
{
    return wantsHover(w, true) || qobject_cast<const QTreeView*>(w) || qobject_cast<const QListView*>(w);
}

// Works on a copy of the font, since a widget takes a changed font only through setFont().
void setFontWeight(QWidget* w, int weight)
{
    QFont font = w->font();
    font.setWeight(weight);
    w->setFont(font);
}

} // namespace

ModernStyle::ModernStyle() { setSkinName("ModernStyle"); }

ModernGray::ModernGray() { setSkinName("ModernGray"); }

// Returns true only if the picture is in the cache on return. It gives false when rendering fails
// or the cache refuses the picture, for instance because it is too large. The key is the bare
// path, the same one drawLightenedPixmap looks up.
bool cacheStylePixmap(const QString& path)
{
    QPixmap pixmap;
    if (QPixmapCache::find(path, &pixmap))
        return true;
    return renderStylePixmap(pixmap, path) && QPixmapCache::insert(path, pixmap);
}

void ModernStyle::polish(QApplication* app)
{
    VemraStyle::polish(app);
    cacheArrowPictures("components");
}

// The folder is named after the object name of the application's current style, not after this
// object, so that style has to be set before the call. Results are ignored: a picture that fails
// is simply not cached.
void ModernStyle::cacheArrowPictures(const char* folder)
{
    // The drop-down arrows are cached before the first combo box is drawn.
    const QString path = QStringLiteral(":/Styles/") + QApplication::style()->objectName() + QLatin1Char('/') +
                         QLatin1String(folder) + QLatin1Char('/');
    for (const char* file : {"arrow_down-checked.svg", "arrow_down-normal.svg", "arrow_down-disabled.svg"})
        cacheStylePixmap(path + QLatin1String(file));
}

// Sets the widget up for the Modern look, and unpolish takes much of it back. It may run more than
// once on the same widget, so the steps have to tolerate repeats.
void ModernStyle::polish(QWidget* w)
{
    polishTopBarAndIcon(w, false);
    if (getsHover(w))
        w->setAttribute(Qt::WA_Hover, true);
    // The weight is stored only while none is remembered. Without that check, a second polish
    // would record Bold as the original weight and unpolish could never bring back the real one.
    if (getsBoldFont(w) && !w->property(weightBeforeBold).isValid()) {
        w->setProperty(weightBeforeBold, w->font().weight());
        setFontWeight(w, QFont::Bold);
    }
    // Comes after the bold step so that the property wins. For a widget made bold above, the
    // remembered weight is still the one from before both changes.
    if (w->property("unBoldFont").toBool())
        setFontWeight(w, QFont::Normal);
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
        spin->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        group->setFlat(true);
        group->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (qobject_cast<QMenuBar*>(w) || onToolBar(w))
        w->setBackgroundRole(QPalette::Window);
    // Sends the progress bar's events through this style object. Installing the same filter again
    // does not make it run twice, and unpolish removes it.
    if (qobject_cast<QProgressBar*>(w))
        w->installEventFilter(this);
    applyStyleScale(w, false);
}

// Only the font weight returns to its earlier value. Hover, alignment, flatness and background
// role are set to fixed values, so whatever a widget had before polish is not recovered.
void ModernStyle::unpolish(QWidget* w)
{
    if (getsHover(w))
        w->setAttribute(Qt::WA_Hover, false);
    const QVariant weight = w->property(weightBeforeBold);
    if (weight.isValid()) {
        setFontWeight(w, weight.toInt());
        // Setting an invalid QVariant removes the dynamic property, so the next polish records the
        // weight afresh.
        w->setProperty(weightBeforeBold, QVariant());
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
        spin->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        group->setFlat(false);
        group->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (qobject_cast<QMenuBar*>(w) || qobject_cast<QToolBox*>(w) || onToolBar(w))
        w->setBackgroundRole(QPalette::Button);
    if (qobject_cast<QProgressBar*>(w))
        w->removeEventFilter(this);
}

// Metrics either pass through sv and follow the interface scale or are fixed numbers. Whatever
// neither switch handles goes to VemraStyle.
int ModernStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // Cuts off the fraction: a scaled value of 7.5 gives 7.
    const auto sv = [this](double x) { return static_cast<int>(scaled(x)); };
    switch (metric) {
    case PM_SpinBoxFrameWidth:
    case PM_TabBarBaseOverlap:
        return 2;
    case PM_ScrollBarExtent: {
        const QString shape = shapeOf(widget);
        const int m = shape == QLatin1String("ScrollMini") || shape == QLatin1String("ScrollMidi") ? 6
                      : shape == QLatin1String("ScrollBig")                                       ? 10
                                                                                                   : 8;
        // The 4 extra pixels are not scaled: if the scaled thickness is 12, the extent is 16.
        return sv(m) + 4;
    }
    case PM_ScrollBarSliderMin:
        // Setting the lowest bit makes the length odd: 25 stays 25 and 30 becomes 31.
        return sv(25) | 1;
    case PM_SliderThickness:
        return sv(15);
    case PM_SliderControlThickness:
    case PM_SliderLength:
        return sv(13);
    case PM_SliderTickmarkOffset:
    case PM_TabBarTabShiftVertical:
    case PM_ToolBarItemMargin:
        return 0;
    case PM_SliderSpaceAvailable:
        if (const auto* slider = optionOf<QStyleOptionSlider>(option)) {
            const int length = slider->orientation == Qt::Horizontal ? slider->rect.width() : slider->rect.height();
            // The distance the handle can travel is the groove length less the handle: a 200-pixel
            // slider with a 13-pixel handle leaves 187.
            return length - pixelMetric(PM_SliderLength, option, widget);
        }
        return 0;
    case PM_DockWidgetSeparatorExtent:
    case PM_ToolBarHandleExtent:
        return 6;
    case PM_DockWidgetHandleExtent:
        return 20;
    case PM_DockWidgetFrameWidth:
    case PM_SplitterWidth:
    case PM_ToolBarItemSpacing:
        return 1;
    case PM_TabBarTabOverlap:
        if (const auto* tab = tabOption(option))
            return isRoundedTab(tab->shape) ? 2 : 1;
        return 3;
    case PM_TabBarTabHSpace:
        return 24;
    case PM_TabBarTabVSpace:
        if (const auto* tab = tabOption(option))
            return isRoundedTab(tab->shape) ? sv(12) : sv(6);
        return -1;
    case PM_TitleBarHeight: {
        // Takes the line spacing from the widget, or else from the option, and never returns less
        // than 30.
        const int spacing = widget   ? widget->fontMetrics().lineSpacing()
                            : option ? option->fontMetrics.lineSpacing()
                                     : 30;
        return std::max(spacing, 30);
    }
    case PM_HeaderMargin:
    case PM_ToolBarSeparatorExtent:
        return 3;
    case PM_TabBarTabShiftHorizontal:
    case PM_TabBarIconSize:
        return 12;
    case PM_ToolBarFrameWidth:
        return hasShape(widget, "TopBar") ? 0 : 1;
    case PM_ToolBarExtensionExtent:
        return 11;
    case PM_ToolBarIconSize:
        return 29;
    case PM_CheckBoxLabelSpacing:
        return 8;
    default:
        break;
    }
    // These are the style's own metrics, not Qt's standard ones. Metrics answered above have
    // already returned and don't reach this switch.
    switch (metric) {
    case PM_NavigatorSliderWidth:
        return 233;
    case PM_TopBarHeight:
        return sv(40);
    case PM_ParameterSpinBoxWidth:
        return 62;
    case PM_ProgressBarBusyChunk:
        if (const auto* bar = optionOf<QStyleOptionProgressBar>(option, 2))
            return qRound(float(bar->rect.width()) * 0.25f);
        return 82;
    case PM_SliderGrooveBar:
        return 5;
    default:
        return VemraStyle::pixelMetric(metric, option, widget);
    }
}

// Answers most hints with constants, whatever the widget; only the combo box popup and the window
// mask look at the option.
int ModernStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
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
    case SH_ScrollBar_LeftClickAbsolutePosition:
    case SH_TitleBar_AutoRaise:
    case SH_ItemView_ShowDecorationSelected:
    case SH_Slider_AbsoluteSetButtons:
    case SH_Slider_PageSetButtons:
    case SH_ItemView_ArrowKeysNavigateIntoChildren:
    case SH_FormLayoutFieldGrowthPolicy:
        // For most of these 1 means yes, but some are not switches: for the two slider button
        // hints it is Qt::LeftButton, and for the field growth policy it is
        // QFormLayout::ExpandingFieldsGrow.
        return 1;
    case SH_MainWindow_SpaceBelowMenuBar:
    case SH_DialogButtonBox_ButtonsHaveIcons:
    case SH_FormLayoutWrapPolicy:
        return 0;
    case SH_ComboBox_Popup:
        if (const auto* combo = optionOf<QStyleOptionComboBox>(option))
            return combo->editable ? 0 : 1;
        return 0;
    case SH_DialogButtonLayout:
        return QDialogButtonBox::KdeLayout;
    case SH_FormLayoutLabelAlignment:
        return Qt::AlignRight;
    case SH_FormLayoutFormAlignment:
        return int(Qt::AlignLeft | Qt::AlignTop);
    case SH_ToolButton_PopupDelay:
        // Milliseconds the button must be held before its menu opens.
        return 400;
    case SH_MessageBox_TextInteractionFlags:
        return int(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    case SH_WindowFrame_Mask: {
        auto* mask = qstyleoption_cast<QStyleHintReturnMask*>(returnData);
        // The region is filled in only when the caller passed a mask to receive it and the option
        // is a complex one, a type numbered from SO_Complex upwards.
        if (mask && option && option->type >= QStyleOption::SO_Complex)
            mask->region = roundedMaskRegion(option->rect);
        return 1;
    }
    default:
        // Goes straight to QCommonStyle and so passes over VemraStyle, unlike pixelMetric, which
        // falls back to VemraStyle.
        return QCommonStyle::styleHint(hint, option, widget, returnData);
    }
}

} // namespace Vemra::Style
