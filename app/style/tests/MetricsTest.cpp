// The classic skin's pixel metrics at several scales, its style hints, layout spacing, window
// mask and standard icons.

#include "StyleTestSupport.h"
#include "style/classic/VemraStyle.h"

#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QStyleOptionTab>

#include <functional>

namespace {

using StyleTest::StyleFixture;

// Asks the classic skin for numbers, regions and icons and compares them with fixed expectations;
// nothing is drawn. Most tests install a skin at a given scale and then query
// QApplication::style(), while the one about lacking pictures queries a skin object of its own.
// The metrics are held in a table whose rows either ask plainly or bring a function that supplies
// the option or widget the answer depends on.
class Metrics : public StyleFixture {};

// One question to the style with its four expected answers. The text in what appears only in the
// failure message, so it should tell apart rows that share a metric.
struct MetricRow {
    const char* what;
    QStyle::PixelMetric metric;
    std::function<int(const QStyle&)> ask;  // null: no option, no widget
    // The columns stand in the same order as the scales array in the test, 1.0, 1.25, 1.5 and 2.0;
    // a change to one needs the same change to the other.
    int at1, at125, at15, at2;
};

// Passes no option, so a difference from the plain answer can come only from the widget. At scale
// 1.0 a scroll bar is 15 wide without a widget, but 7 with the shape ScrollMini and 11 with
// ScrollMidi.
int withShape(const QStyle& style, QStyle::PixelMetric metric, const char* shape)
{
    QWidget widget;
    widget.setProperty("vemraShape", QString::fromLatin1(shape));
    return style.pixelMetric(metric, nullptr, &widget);
}

// Passes an option but no widget, so the tab's shape and text decide. An empty text matters: the
// horizontal space at scale 1.0 is 6 for a tab without text and 24 when no option is given at all.
int withTab(const QStyle& style, QStyle::PixelMetric metric, QTabBar::Shape shape, const char* text)
{
    QStyleOptionTab tab;
    tab.shape = shape;
    tab.text = QString::fromLatin1(text);
    return style.pixelMetric(metric, &tab, nullptr);
}

// The width of 200 enters the results for the available space, which is what the slider's length
// leaves over: 200 - 26 = 174 at scale 1.0 and 200 - 52 = 148 at 2.0.
int withSlider(const QStyle& style, QStyle::PixelMetric metric, QSlider::TickPosition ticks)
{
    QStyleOptionSlider slider;
    slider.orientation = Qt::Horizontal;
    slider.rect = QRect(0, 0, 200, 20);
    slider.tickPosition = ticks;
    return style.pixelMetric(metric, &slider, nullptr);
}

// The skin's own metrics are numbered upwards from PM_CustomBase and have no enumerator in Qt,
// hence the cast.
QStyle::PixelMetric custom(int n)
{
    return static_cast<QStyle::PixelMetric>(QStyle::PM_CustomBase + n);
}

TEST_F(Metrics, ScaleWithTheSkinAsDesigned)
{
    using S = QStyle;
    // Many values are the scaled base cut down to a whole number: a button margin of 6 gives 7.5
    // and so 7 at 1.25. Scroll bar sizes are odd at each scale: 15 * 1.5 = 22.5 is cut to 22 and
    // expected as 21, and 15 * 2 = 30 as 29. Others, such as the layout margins and the tab base
    // overlap, do not scale at all.
    const MetricRow rows[] = {
        {"button margin", S::PM_ButtonMargin, nullptr, 6, 7, 9, 12},
        {"button shift", S::PM_ButtonShiftHorizontal, nullptr, 0, 0, 0, 0},
        {"menu button indicator", S::PM_MenuButtonIndicator, nullptr, 12, 15, 18, 24},
        {"frame", S::PM_DefaultFrameWidth, nullptr, 2, 2, 3, 4},
        {"menu frame",
         S::PM_DefaultFrameWidth,
         [](const QStyle& s) {
             // The same metric is asked without a widget in the row above and gives 2 at scale
             // 1.0; for a menu the frame is 1 and reaches 2 only at scale 2.0.
             QMenu menu;
             return s.pixelMetric(S::PM_DefaultFrameWidth, nullptr, &menu);
         },
         1, 1, 1, 2},
        {"spin box frame", S::PM_SpinBoxFrameWidth, nullptr, 1, 1, 1, 2},
        {"drag distance", S::PM_MaximumDragDistance, nullptr, -1, -1, -1, -1},
        {"layout spacing", S::PM_LayoutHorizontalSpacing, nullptr, -1, -1, -1, -1},
        {"scroll bar", S::PM_ScrollBarExtent, nullptr, 15, 17, 21, 29},
        {"mini scroll bar", S::PM_ScrollBarExtent,
         [](const QStyle& s) { return withShape(s, S::PM_ScrollBarExtent, "ScrollMini"); }, 7, 7, 9, 13},
        {"midi scroll bar", S::PM_ScrollBarExtent,
         [](const QStyle& s) { return withShape(s, S::PM_ScrollBarExtent, "ScrollMidi"); }, 11, 13, 15, 21},
        {"scroll slider", S::PM_ScrollBarSliderMin, nullptr, 19, 23, 27, 37},
        {"slider thickness", S::PM_SliderThickness, nullptr, 8, 9, 11, 16},
        {"slider length", S::PM_SliderLength, nullptr, 26, 32, 39, 52},
        {"tick offset", S::PM_SliderTickmarkOffset,
         [](const QStyle& s) { return withSlider(s, S::PM_SliderTickmarkOffset, QSlider::TicksAbove); }, 12, 15, 18,
         24},
        {"tick offset without ticks", S::PM_SliderTickmarkOffset,
         [](const QStyle& s) { return withSlider(s, S::PM_SliderTickmarkOffset, QSlider::NoTicks); }, 0, 0, 0, 0},
        {"slider space", S::PM_SliderSpaceAvailable,
         [](const QStyle& s) { return withSlider(s, S::PM_SliderSpaceAvailable, QSlider::NoTicks); }, 174, 168,
         161, 148},
        {"slider space without slider", S::PM_SliderSpaceAvailable, nullptr, 0, 0, 0, 0},
        {"dock handle", S::PM_DockWidgetHandleExtent, nullptr, 20, 25, 30, 40},
        {"dock frame", S::PM_DockWidgetFrameWidth, nullptr, 1, 1, 1, 1},
        {"tab overlap", S::PM_TabBarTabOverlap, nullptr, 3, 3, 4, 6},
        {"rounded tab overlap", S::PM_TabBarTabOverlap,
         [](const QStyle& s) { return withTab(s, S::PM_TabBarTabOverlap, QTabBar::RoundedNorth, "x"); }, 2, 2, 3, 4},
        {"triangular tab overlap", S::PM_TabBarTabOverlap,
         [](const QStyle& s) { return withTab(s, S::PM_TabBarTabOverlap, QTabBar::TriangularSouth, "x"); }, 1, 1,
         1, 2},
        {"tab space", S::PM_TabBarTabHSpace, nullptr, 24, 30, 36, 48},
        {"tab space without text", S::PM_TabBarTabHSpace,
         [](const QStyle& s) { return withTab(s, S::PM_TabBarTabHSpace, QTabBar::RoundedNorth, ""); }, 6, 7, 9, 12},
        {"tab height", S::PM_TabBarTabVSpace, nullptr, 2, 2, 3, 4},
        {"rounded tab height", S::PM_TabBarTabVSpace,
         [](const QStyle& s) { return withTab(s, S::PM_TabBarTabVSpace, QTabBar::RoundedWest, "x"); }, 6, 7, 9, 12},
        {"triangular tab height", S::PM_TabBarTabVSpace,
         [](const QStyle& s) { return withTab(s, S::PM_TabBarTabVSpace, QTabBar::TriangularEast, "x"); }, 7, 8, 10,
         14},
        {"tab base overlap", S::PM_TabBarBaseOverlap, nullptr, 2, 2, 2, 2},
        {"progress chunk", S::PM_ProgressBarChunkWidth, nullptr, 2, 2, 3, 4},
        {"title bar", S::PM_TitleBarHeight, nullptr, 30, 37, 45, 60},
        {"header margin", S::PM_HeaderMargin, nullptr, 3, 3, 4, 6},
        {"check box", S::PM_IndicatorWidth, nullptr, 14, 17, 21, 28},
        {"radio button", S::PM_ExclusiveIndicatorHeight, nullptr, 14, 17, 21, 28},
        {"sub-window frame", S::PM_MdiSubWindowFrameWidth, nullptr, 4, 5, 6, 8},
        {"tab scroll button", S::PM_TabBarScrollButtonWidth, nullptr, 16, 20, 24, 32},
        {"tool bar frame", S::PM_ToolBarFrameWidth, nullptr, 2, 2, 3, 4},
        {"top bar frame", S::PM_ToolBarFrameWidth,
         [](const QStyle& s) { return withShape(s, S::PM_ToolBarFrameWidth, "TopBar"); }, 0, 0, 0, 0},
        {"tool bar handle", S::PM_ToolBarHandleExtent, nullptr, 9, 11, 13, 18},
        {"tool bar extension", S::PM_ToolBarExtensionExtent, nullptr, 11, 13, 16, 22},
        {"tool bar icon", S::PM_ToolBarIconSize, nullptr, 29, 36, 43, 58},
        {"small icon", S::PM_SmallIconSize, nullptr, 16, 20, 24, 32},
        {"small icon of a tool", S::PM_SmallIconSize,
         [](const QStyle& s) { return withShape(s, S::PM_SmallIconSize, "ToolType"); }, 29, 36, 43, 58},
        {"small icon of a shaped widget", S::PM_SmallIconSize,
         [](const QStyle& s) { return withShape(s, S::PM_SmallIconSize, "None"); }, 21, 26, 31, 42},
        {"small icon of a plain widget", S::PM_SmallIconSize,
         [](const QStyle& s) { return withShape(s, S::PM_SmallIconSize, ""); }, 16, 20, 24, 32},
        {"small icon of a sized widget", S::PM_SmallIconSize,
         [](const QStyle& s) {
             QWidget widget;
             widget.setProperty("vemraShape", QStringLiteral("ToolType"));
             // The explicit size takes precedence over the shape, which alone would give 29 at
             // scale 1.0. The answer follows the 18 and not the 20, and it is still scaled: 18 *
             // 1.25 = 22.5, cut to 22.
             widget.setProperty("vemraIconSize", QSize(20, 18));
             return s.pixelMetric(S::PM_SmallIconSize, nullptr, &widget);
         },
         18, 22, 27, 36},
        {"size grip", S::PM_SizeGripSize, nullptr, 11, 18, 28, 54},
        {"message box icon", S::PM_MessageBoxIconSize, nullptr, 32, 40, 48, 64},
        {"margin of a child", S::PM_LayoutLeftMargin,
         [](const QStyle& s) {
             QWidget parent;
             // Declared after its parent so that it is destroyed first; in the other order the
             // parent would try to delete an object on the stack. Being a child gives it the
             // margin 9, where a window gets 11.
             QWidget child(&parent);
             return s.pixelMetric(S::PM_LayoutLeftMargin, nullptr, &child);
         },
         9, 9, 9, 9},
        {"margin of a dialog", S::PM_LayoutBottomMargin,
         [](const QStyle& s) {
             // A dialog is a window of its own, so it gets the wider margin of 11, the same at
             // each scale.
             QDialog dialog;
             return s.pixelMetric(S::PM_LayoutBottomMargin, nullptr, &dialog);
         },
         11, 11, 11, 11},
        {"navigator slider", custom(16), nullptr, 133, 166, 199, 266},
        {"top bar", custom(19), nullptr, 50, 62, 75, 100},
        {"parameter row", custom(24), nullptr, 54, 67, 81, 108},
        {"progress drawing", custom(27), nullptr, 82, 102, 123, 164},
        {"complex drawing", custom(28), nullptr, 0, 0, 0, 0},
    };
    // Set once before the loop, so that all four scales are measured against the same screen.
    useScreen({2560, 1440}, 96);
    const double scales[] = {1.0, 1.25, 1.5, 2.0};
    for (int i = 0; i < 4; ++i) {
        install("VemraStyle", scales[i]);
        // Fetched again after each install, so that the questions go to the skin at the scale of
        // this round and not to the one before it.
        const QStyle& style = *QApplication::style();
        for (const MetricRow& row : rows) {
            const int expected[] = {row.at1, row.at125, row.at15, row.at2};
            // A row without a function is asked with neither option nor widget, the style's answer
            // for the general case.
            const int value = row.ask ? row.ask(style) : style.pixelMetric(row.metric);
            EXPECT_EQ(value, expected[i]) << row.what << " at " << scales[i];
        }
    }
}

// A skin none of whose pictures can be found.
class PicturelessSkin : public Vemra::Style::VemraStyle {
public:
    // Reports failure and leaves the pixmap as it was, so metrics taken from a picture's size have
    // to fall back on something else.
    bool loadSkinPixmap(const char*, QPixmap*) const override { return false; }
};

TEST_F(Metrics, ASkinWithoutItsPicturesKeepsQtsGripSizeAndHasNoIndicators)
{
    PicturelessSkin skin;
    skin.scale = 2.0;
    // The grip keeps Qt's size as it is, although the scale is 2.0. The indicators have no such
    // substitute and become 0, where the table above expects 28 at this scale.
    EXPECT_EQ(skin.pixelMetric(QStyle::PM_SizeGripSize), QCommonStyle().pixelMetric(QStyle::PM_SizeGripSize));
    EXPECT_EQ(skin.pixelMetric(QStyle::PM_IndicatorWidth), 0);
    EXPECT_EQ(skin.pixelMetric(QStyle::PM_ExclusiveIndicatorHeight), 0);
}

TEST_F(Metrics, AnswerStyleHints)
{
    install("VemraStyle", 1.0);
    const QStyle& style = *QApplication::style();
    // These hints are asked without an option. For the combo box popup that gives 0, the same
    // answer as for an editable combo box.
    const std::pair<QStyle::StyleHint, int> hints[] = {
        {QStyle::SH_ScrollBar_MiddleClickAbsolutePosition, 1},
        {QStyle::SH_ItemView_ArrowKeysNavigateIntoChildren, 1},
        {QStyle::SH_Slider_AbsoluteSetButtons, Qt::LeftButton},
        {QStyle::SH_MainWindow_SpaceBelowMenuBar, 0},
        {QStyle::SH_DialogButtonBox_ButtonsHaveIcons, 0},
        {QStyle::SH_ToolButton_PopupDelay, 400},
        {QStyle::SH_DialogButtonLayout, 2},
        {QStyle::SH_MessageBox_TextInteractionFlags, 5},
        {QStyle::SH_FormLayoutFieldGrowthPolicy, 1},
        {QStyle::SH_FormLayoutFormAlignment, 33},
        {QStyle::SH_FormLayoutLabelAlignment, 2},
        {QStyle::SH_ComboBox_Popup, 0},
    };
    for (const auto& [hint, value] : hints)
        EXPECT_EQ(style.styleHint(hint), value) << hint;

    // Whether the popup hint is on depends on the option: 1 for a combo box that only offers a
    // choice, 0 for one that can be typed into.
    QStyleOptionComboBox combo;
    combo.editable = false;
    EXPECT_EQ(style.styleHint(QStyle::SH_ComboBox_Popup, &combo), 1);
    combo.editable = true;
    EXPECT_EQ(style.styleHint(QStyle::SH_ComboBox_Popup, &combo), 0);
}

TEST_F(Metrics, MaskWindowFramesWithSlightlyRoundedTopCorners)
{
    install("VemraStyle", 1.0);
    QStyleOption option;
    option.rect = QRect(0, 0, 10, 10);
    QStyleHintReturnMask mask;
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_WindowFrame_Mask, &option, nullptr, &mask), 1);
    int area = 0;
    // The rectangles of a QRegion do not overlap, so adding up their areas counts each pixel once.
    for (const QRect& r : mask.region)
        area += r.width() * r.height();
    // The eight missing pixels are four in the top row, two in the second and the two bottom
    // corners. Together with the list of points below, the total proves that no other pixel is cut
    // off.
    EXPECT_EQ(area, 100 - 8);
    for (const QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(8, 0), QPoint(9, 0), QPoint(0, 1), QPoint(9, 1),
                           QPoint(0, 9), QPoint(9, 9)})
        EXPECT_FALSE(mask.region.contains(p)) << p.x() << "," << p.y();
    EXPECT_TRUE(mask.region.contains(QPoint(1, 1)));

    QStyleOptionComplex complex;
    complex.rect = option.rect;
    QStyleHintReturnMask complexMask;
    // Filled beforehand to show that the hint writes to the mask: for a complex option the region
    // comes back empty, not with its old 5 by 5 square.
    complexMask.region = QRegion(0, 0, 5, 5);
    QApplication::style()->styleHint(QStyle::SH_WindowFrame_Mask, &complex, nullptr, &complexMask);
    EXPECT_TRUE(complexMask.region.isEmpty());
}

TEST_F(Metrics, SpaceControlsByTheirKinds)
{
    using P = QSizePolicy;
    install("VemraStyle", 2.0);
    // The direction counts as well as the two kinds: a line edit and a check box are 8 apart side
    // by side but 6 apart one above the other. Radio buttons in a column stand closest, with 1.
    const std::tuple<P::ControlType, P::ControlType, Qt::Orientation, int> cases[] = {
        {P::Label, P::ButtonBox, Qt::Vertical, 11},         {P::PushButton, P::Label, Qt::Horizontal, 10},
        {P::Label, P::PushButton, Qt::Vertical, 9},         {P::Label, P::LineEdit, Qt::Horizontal, 6},
        {P::RadioButton, P::RadioButton, Qt::Vertical, 1},  {P::CheckBox, P::RadioButton, Qt::Vertical, 2},
        {P::CheckBox, P::CheckBox, Qt::Horizontal, 8},      {P::LineEdit, P::CheckBox, Qt::Horizontal, 8},
        {P::LineEdit, P::CheckBox, Qt::Vertical, 6},        {P::GroupBox, P::Label, Qt::Vertical, 11},
        {P::Slider, P::TabWidget, Qt::Horizontal, 11},      {P::LineEdit, P::ComboBox, Qt::Horizontal, 6},
    };
    for (const auto& [first, second, orientation, spacing] : cases)
        EXPECT_EQ(QApplication::style()->layoutSpacing(first, second, orientation), spacing)
            << first << " " << second << " " << orientation;
}

TEST_F(Metrics, StandardIconsComeFromTheSkinAndButtonsRememberThem)
{
    install("ModernDarkShadow", 1.0);
    QPushButton button;
    const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, &button);
    ASSERT_FALSE(icon.isNull());
    // A far larger size is requested, and since an icon's actual size does not exceed what its
    // pictures offer, the answer reveals the picture's own 32 by 32.
    EXPECT_EQ(icon.actualSize(QSize(512, 512)), QSize(32, 32));
    EXPECT_EQ(button.property("vemraIcon").toString(), QStringLiteral("std/MessageBoxWarning"));
    // Asking for this icon yields a usable one but leaves the button's property alone, so the name
    // stored by the earlier request survives.
    const QIcon qtIcon = QApplication::style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, &button);
    EXPECT_EQ(button.property("vemraIcon").toString(), QStringLiteral("std/MessageBoxWarning"));
    EXPECT_FALSE(qtIcon.isNull());
}

} // namespace
