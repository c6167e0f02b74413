// The Modern skins' metrics, hints, sizes, sub-rectangles and tab layout at several scales, and
// their polish of live widgets.

#include "StyleTestSupport.h"
#include "style/ExtendedColorRole.h"
#include "style/modern/ModernStyle.h"
#include "style/StyleIcons.h"

#include <QComboBox>
#include <QGroupBox>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QStyleOptionProgressBar>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>

namespace {

using namespace Vemra::Style;

using StyleTest::StyleFixture;

// Fixture whose helper installs a named skin at a given scale and hands back the application's
// current style. The tests use it to ask the style directly for numbers and rectangles, and in the
// later ones to polish real widgets.
class ModernGeometry : public StyleFixture {
protected:
    // Refers to whatever style the application holds right after the install, so the loops over
    // scales fetch the reference again for each scale instead of keeping an earlier one.
    QStyle& style(double scale, const char* name = "ModernStyle")
    {
        install(name, scale);
        return *QApplication::style();
    }
};

QWidget* withProperty(QWidget* widget, const char* name, const QVariant& value)
{
    widget->setProperty(name, value);
    return widget;
}

TEST_F(ModernGeometry, MetricsFollowTheScale)
{
    // The expected values are written out because they do not all grow in proportion. The extents
    // fit a scaled part plus a fixed 4, so 12 becomes 16 and 20, not 18 and 24. The slider
    // thickness and handle are cut down to whole pixels: 15 * 1.5 is 22.5 and gives 22, and 13 *
    // 1.5 is 19.5 and gives 19.
    struct Row {
        double scale;
        int extent, extentMini, extentBig, sliderMin, topBar, sliderThickness, handle;
    };
    const Row rows[] = {{1.0, 12, 10, 14, 25, 40, 15, 13}, {1.5, 16, 13, 19, 37, 60, 22, 19},
                        {2.0, 20, 16, 24, 51, 80, 30, 26}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scale);
        QStyle& s = style(row.scale);
        QWidget mini, big;
        // The shape property alone selects the narrower or wider bar. It is read from the widget
        // argument, so a query without a widget gives the ordinary extent.
        mini.setProperty("vemraShape", QStringLiteral("ScrollMidi"));
        big.setProperty("vemraShape", QStringLiteral("ScrollBig"));
        EXPECT_EQ(s.pixelMetric(QStyle::PM_ScrollBarExtent), row.extent);
        EXPECT_EQ(s.pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &mini), row.extentMini);
        EXPECT_EQ(s.pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &big), row.extentBig);
        EXPECT_EQ(s.pixelMetric(QStyle::PM_ScrollBarSliderMin), row.sliderMin);
        // The minimum slider length has to stay odd at each scale. At scale 2 a plain 25 * 2 would
        // be 50, and the expected value is 51.
        EXPECT_EQ(s.pixelMetric(QStyle::PM_ScrollBarSliderMin) % 2, 1);
        EXPECT_EQ(s.pixelMetric(QStyle::PM_SliderThickness), row.sliderThickness);
        EXPECT_EQ(s.pixelMetric(QStyle::PM_SliderLength), row.handle);

        // The style's own metrics are numbered upwards from PM_CustomBase and have no enumerators
        // in QStyle, hence the cast. The option is optional because one of them, number 27,
        // depends on the bar's rectangle.
        const auto custom = [&s](int n, const QStyleOption* option = nullptr) {
            return s.pixelMetric(QStyle::PixelMetric(QStyle::PM_CustomBase + n), option);
        };
        QStyleOptionProgressBar bar;
        // A width of 102 makes a quarter 25.5, so the expected 26 tells rounding apart from
        // truncation, which would give 25.
        bar.rect = QRect(0, 0, 102, 20);
        // Numbers 16, 24, 27 and 28 are compared with constants and not with the row, because they
        // must stay the same at all three scales.
        EXPECT_EQ(custom(16), 233);
        EXPECT_EQ(custom(19), row.topBar);
        EXPECT_EQ(custom(24), 62);
        EXPECT_EQ(custom(27), 82);
        EXPECT_EQ(custom(27, &bar), 26);  // a quarter of the bar, rounded
        EXPECT_EQ(custom(28), 5);

        // Tab spacing without a tab option, and by shape with one.
        EXPECT_EQ(s.pixelMetric(QStyle::PM_TabBarTabVSpace), -1);
        // The overlap depends on whether there is a tab option and on its shape, but not on the
        // scale: 3 without an option, 2 for a rounded tab and 1 for a triangular one. The vertical
        // space does scale, so at 1.5 it is 18 for rounded and 9 for triangular tabs.
        EXPECT_EQ(s.pixelMetric(QStyle::PM_TabBarTabOverlap), 3);
        QStyleOptionTab tab;
        tab.shape = QTabBar::RoundedNorth;
        EXPECT_EQ(s.pixelMetric(QStyle::PM_TabBarTabOverlap, &tab), 2);
        EXPECT_EQ(s.pixelMetric(QStyle::PM_TabBarTabVSpace, &tab), int(12 * row.scale));
        tab.shape = QTabBar::TriangularNorth;
        EXPECT_EQ(s.pixelMetric(QStyle::PM_TabBarTabOverlap, &tab), 1);
        EXPECT_EQ(s.pixelMetric(QStyle::PM_TabBarTabVSpace, &tab), int(6 * row.scale));
    }
}

TEST_F(ModernGeometry, TitleBarsToolBarsAndGripsKeepTheirFloors)
{
    QStyle& s = style(1.0);
    QWidget tiny;
    // With a 4-pixel font, a height taken from the text would be far below 30, so this query can
    // only give 30 if the style holds a lower limit.
    QFont font = tiny.font();
    font.setPixelSize(4);
    tiny.setFont(font);
    EXPECT_EQ(s.pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &tiny), 30);
    EXPECT_EQ(s.pixelMetric(QStyle::PM_TitleBarHeight), 30);
    QWidget topBar;
    topBar.setProperty("vemraShape", QStringLiteral("TopBar"));
    // The frame disappears only for a widget whose shape is TopBar; the query without a widget
    // keeps the one-pixel frame.
    EXPECT_EQ(s.pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, &topBar), 0);
    EXPECT_EQ(s.pixelMetric(QStyle::PM_ToolBarFrameWidth), 1);
}

// A Modern skin none of whose pictures can be found.
class PicturelessModernSkin : public Vemra::Style::ModernStyle {
public:
    // Returning false and leaving the pixmap alone reports the picture as absent, which sends
    // pixelMetric down its fallback path.
    bool loadSkinPixmap(const char*, QPixmap*) const override { return false; }
};

TEST_F(ModernGeometry, WithoutItsGripPictureTheGripKeepsQtsSize)
{
    // The skin is used directly and never installed, so the application's style plays no part in
    // the answer.
    PicturelessModernSkin skin;
    // Comparing with QCommonStyle instead of a number keeps the test valid if Qt's own grip size
    // differs between versions.
    EXPECT_EQ(skin.pixelMetric(QStyle::PM_SizeGripSize), QCommonStyle().pixelMetric(QStyle::PM_SizeGripSize));
}

TEST_F(ModernGeometry, AnswerHintsOfTheirOwnAndQtsForTheRest)
{
    QStyle& s = style(1.0);
    // The popup hint depends on the option: a combo box that cannot be edited answers 1 and an
    // editable one answers 0, so both states are asked with the same option object.
    QStyleOptionComboBox combo;
    combo.editable = false;
    EXPECT_EQ(s.styleHint(QStyle::SH_ComboBox_Popup, &combo), 1);
    combo.editable = true;
    EXPECT_EQ(s.styleHint(QStyle::SH_ComboBox_Popup, &combo), 0);
    EXPECT_EQ(s.styleHint(QStyle::SH_DialogButtonLayout), 2);
    EXPECT_EQ(s.styleHint(QStyle::SH_FormLayoutFormAlignment), 33);
    EXPECT_EQ(s.styleHint(QStyle::SH_ToolButton_PopupDelay), 400);
    EXPECT_EQ(s.styleHint(QStyle::SH_Slider_AbsoluteSetButtons), 1);
    EXPECT_EQ(s.styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);
    EXPECT_EQ(s.styleHint(QStyle::SH_Menu_SubMenuPopupDelay), QCommonStyle().styleHint(QStyle::SH_Menu_SubMenuPopupDelay));

    QStyleOptionComplex frame;
    frame.rect = QRect(0, 0, 100, 60);
    QStyleHintReturnMask mask;
    // The hint answers in two ways: the return value 1 says that a mask was supplied, and the
    // region itself comes back through the mask argument. The region must match the shared
    // rounded-mask helper for the same rectangle.
    EXPECT_EQ(s.styleHint(QStyle::SH_WindowFrame_Mask, &frame, nullptr, &mask), 1);
    EXPECT_EQ(mask.region, roundedMaskRegion(frame.rect));
}

TEST_F(ModernGeometry, SizesIgnoreContentsWherePinned)
{
    struct Row {
        double scale;
        int buttonHeight, buttonMin, boxHeight, spinMin, header, twinExtra;
    };
    // Widths scale in proportion, 76 to 114 to 152, but the button and box heights do not: they
    // grow by 12 for each half step of scale, so the button is 49 high at scale 2 and not 50. Do
    // not derive a new row by multiplying the first.
    const Row rows[] = {{1.0, 25, 76, 23, 62, 16, 20}, {1.5, 37, 114, 35, 93, 24, 30}, {2.0, 49, 152, 47, 124, 32, 40}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scale);
        QStyle& s = style(row.scale);
        QPushButton ok(QStringLiteral("OK"));
        QStyleOptionButton button;
        button.initFrom(&ok);
        // The contents are narrower than the minimum and much taller than the pinned height, so
        // one call shows both that the width is raised to the minimum and that the height of 80 is
        // ignored.
        EXPECT_EQ(s.sizeFromContents(QStyle::CT_PushButton, &button, QSize(10, 80), &ok),
                  QSize(row.buttonMin, row.buttonHeight));
        // 200 + text 10 + sides 10 + 10 at scale 1
        EXPECT_EQ(s.sizeFromContents(QStyle::CT_PushButton, &button, QSize(200, 3), &ok).width(),
                  200 + 3 * int(10 * row.scale));

        QStyleOptionComboBox combo;
        QComboBox twin;
        const QSize plainCombo = s.sizeFromContents(QStyle::CT_ComboBox, &combo, QSize(60, 10));
        EXPECT_EQ(plainCombo.height(), row.boxHeight);
        twin.setProperty("fixedWidthTwinCombo", true);
        // Only the difference to the plain combo box is checked, which leaves the base width free
        // to change. The extra is 20 at scale 1 and grows with the scale.
        EXPECT_EQ(s.sizeFromContents(QStyle::CT_ComboBox, &combo, QSize(60, 10), &twin).width() - plainCombo.width(),
                  row.twinExtra);

        QStyleOptionSpinBox spin;
        const QSize spinSize = s.sizeFromContents(QStyle::CT_SpinBox, &spin, QSize(10, 10));
        EXPECT_EQ(spinSize, QSize(row.spinMin, row.boxHeight));

        // A header's text small enough for the pinned height leaves it as it is.
        QStyleOptionHeader header;
        QFont tiny = QApplication::font();
        tiny.setPixelSize(4);
        header.fontMetrics = QFontMetrics(tiny);
        // The contents ask for a height of 40, yet the header answers with its pinned 16 at scale
        // 1.
        EXPECT_EQ(s.sizeFromContents(QStyle::CT_HeaderSection, &header, QSize(40, 40)).height(), row.header);
    }
}

TEST_F(ModernGeometry, SpinBoxesHaveNoStepButtonsUnlessTheyShowADropDownArrow)
{
    for (double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        QStyle& s = style(scale);
        QSpinBox box;
        QStyleOptionSpinBox spin;
        spin.rect = QRect(0, 0, 80, 23);
        spin.frame = true;
        // Captures by reference, so the property set on the box further down takes effect in the
        // later calls. The widget has to be passed because the arrow property is read from it.
        const auto part = [&](QStyle::SubControl sc) { return s.subControlRect(QStyle::CC_SpinBox, &spin, sc, &box); };
        EXPECT_TRUE(part(QStyle::SC_SpinBoxUp).isNull());
        EXPECT_TRUE(part(QStyle::SC_SpinBoxDown).isNull());
        // Without an arrow the field is inset by 2 pixels at the left, the right and the bottom,
        // whatever the scale.
        EXPECT_EQ(part(QStyle::SC_SpinBoxEditField), QRect(QPoint(2, 0), QPoint(77, 20)));
        EXPECT_EQ(part(QStyle::SC_SpinBoxFrame), spin.rect);

        box.setProperty("SpinBoxDownArrow", true);
        const int d = int(16 * scale);
        EXPECT_TRUE(part(QStyle::SC_SpinBoxUp).isNull());
        // At scale 1.5, d is 24, so the arrow starts at column 55 and the edit field below ends at
        // 53, leaving one free column between them. The field's left inset also grows from 2 to 8
        // once the arrow is shown.
        EXPECT_EQ(part(QStyle::SC_SpinBoxDown), QRect(80 + 1 - d - 2, 0, 23, 23));
        EXPECT_EQ(part(QStyle::SC_SpinBoxEditField), QRect(QPoint(8, 0), QPoint(79 - (d + 2), 20)));
    }
}

TEST_F(ModernGeometry, ComboArrowAndEditFieldShareTheRightEdge)
{
    for (double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        QStyle& s = style(scale);
        QStyleOptionComboBox combo;
        combo.rect = QRect(0, 0, 100, 23);
        // These two are rounded, where the spin box test above truncates. At scale 1.5, b is 24
        // and a is 2, which puts the arrow on columns 75 to 98 and rows 2 to 20.
        const int b = qRound(16 * scale);
        const int a = qRound(scale);
        EXPECT_EQ(s.subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxArrow),
                  QRect(QPoint(99 - b, a), QPoint(98, 22 - a)));
        const int f = s.pixelMetric(QStyle::PM_DefaultFrameWidth);
        // The field's last column, 99 - b, is also the arrow's first one. The other three insets
        // come from the style's own frame width, so they follow that metric.
        EXPECT_EQ(s.subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxEditField),
                  QRect(QPoint(f, f), QPoint(99 - b, 22 - f)));
        combo.direction = Qt::RightToLeft;
        // Right to left, the rectangle is mirrored inside the combo box: the one free column at
        // the right edge moves to the left, so the arrow starts at 1.
        EXPECT_EQ(s.subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxArrow).left(), 1);
    }
}

// Builds a horizontal option positioned at its minimum. Orientation and the horizontal state flag
// are set together so that they agree. The slider test reuses it and changes orientation,
// rectangle and position afterwards.
QStyleOptionSlider modernBar(int length, int minimum, int maximum, int pageStep, bool enabled = true)
{
    QStyleOptionSlider bar;
    bar.orientation = Qt::Horizontal;
    bar.state = enabled ? (QStyle::State_Enabled | QStyle::State_Horizontal) : QStyle::State_Horizontal;
    bar.rect = QRect(0, 0, length, 12);
    bar.minimum = minimum;
    bar.maximum = maximum;
    bar.pageStep = pageStep;
    bar.sliderPosition = minimum;
    return bar;
}

TEST_F(ModernGeometry, ScrollBarsAreAllGrooveWithoutArrowButtons)
{
    struct Row {
        const char* what;
        double scale;
        QStyleOptionSlider bar;
        QRect slider;
    };
    // At the maximum the slider must end flush with the groove: 200 long minus a slider of 100
    // puts its left edge at 100.
    QStyleOptionSlider atEnd = modernBar(200, 0, 100, 100);
    atEnd.sliderPosition = 100;
    // The slider takes the page's share of range plus page, so 200 * 100 / (100 + 100) gives 100.
    // A page of 10 in a range of 1000 would leave about 2 pixels and is raised to the minimum, 37
    // at scale 1.5. An empty range fills the groove. In the row with 2^30, the product 70 * 2^30
    // does not fit a 32-bit int, and the result must still be 69.
    const Row rows[] = {
        {"half a page", 1.0, modernBar(200, 0, 100, 100), QRect(0, 1, 100, 10)},
        {"at the end", 1.0, atEnd, QRect(100, 1, 100, 10)},
        {"minimum length", 1.5, modernBar(200, 0, 1000, 10), QRect(0, 1, 37, 10)},
        {"empty range", 2.0, modernBar(200, 5, 5, 10), QRect(0, 1, 200, 10)},
        {"page step 2^30", 1.0, modernBar(70, 0, 10, 1 << 30), QRect(0, 1, 69, 10)},
        {"disabled", 1.0, modernBar(200, 0, 100, 100, false), QRect()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QStyle& s = style(row.scale);
        const auto part = [&](QStyle::SubControl sc) { return s.subControlRect(QStyle::CC_ScrollBar, &row.bar, sc); };
        EXPECT_EQ(part(QStyle::SC_ScrollBarSlider), row.slider);
        EXPECT_TRUE(part(QStyle::SC_ScrollBarAddLine).isNull());
        EXPECT_TRUE(part(QStyle::SC_ScrollBarSubLine).isNull());
        // With no arrow buttons to make room for, the groove is the whole option rectangle, for
        // the disabled bar too, although that one has no slider.
        EXPECT_EQ(part(QStyle::SC_ScrollBarGroove), row.bar.rect);
    }
}

TEST_F(ModernGeometry, SliderHandlesAreSquaresCentredOnTheGroove)
{
    for (double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        QStyle& s = style(scale);
        QStyleOptionSlider slider = modernBar(113, 0, 100, 10);
        slider.sliderPosition = 100;
        // Groove thickness and handle side are both truncated. At scale 1.5 they are 22 and 19, so
        // the handle is offset by (22 - 19) / 2 = 1 pixel across the groove and starts at 113 - 19
        // = 94 along it.
        const int t = int(15 * scale);
        const int c = int(13 * scale);
        EXPECT_EQ(s.subControlRect(QStyle::CC_Slider, &slider, QStyle::SC_SliderGroove), QRect(0, 0, 113, t));
        EXPECT_EQ(s.subControlRect(QStyle::CC_Slider, &slider, QStyle::SC_SliderHandle),
                  QRect(113 - c, (t - c) / 2, c, c));
        slider.orientation = Qt::Vertical;
        // The rectangle is wider than the groove at scale 1, which shows that the handle is
        // centred on the groove and not on the widget: its left edge is 1, where centring in 20
        // pixels would give 3.
        slider.rect = QRect(0, 0, 20, 113);
        slider.sliderPosition = 0;
        EXPECT_EQ(s.subControlRect(QStyle::CC_Slider, &slider, QStyle::SC_SliderHandle), QRect((t - c) / 2, 0, c, c));
    }
}

TEST_F(ModernGeometry, TabTextLeavesRoomForIconsAndButtons)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    QStyleOptionTab tab;
    tab.shape = QTabBar::RoundedNorth;
    tab.rect = QRect(0, 0, 120, 30);
    tab.state = QStyle::State_Enabled;
    tab.icon = QIcon(picture);
    tab.iconSize = QSize(16, 16);

    QWidget parent;
    // The parent on the stack owns the tab bar and deletes it. The icon property is set on this
    // parent and not on the bar, so the bar must have one.
    QTabBar* bar = new QTabBar(&parent);
    for (double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        auto& s = static_cast<Vemra::Style::ModernStyle&>(style(scale));
        const int m = int(scale * 4);
        const int vpad = s.pixelMetric(QStyle::PM_TabBarTabVSpace, &tab) / 2;
        QRect text, icon;
        parent.setProperty("leftTabHeaderIcon", false);
        s.tabLayout(&tab, bar, &text, &icon);
        // The tab's centre in whole pixels is (59, 14), and the icon sits one pixel below it,
        // which gives (51, 7).
        EXPECT_EQ(icon, QRect(59 - 8, 14 - 8 + 1, 16, 16));  // centred
        // Room for the icon is kept at the left even while the icon is centred. At scale 1 the
        // text runs from 4 + 4 + 16 = 24 to 115, and from 6 pixels above the tab to 6 below it,
        // since half the vertical space is given back on each side.
        EXPECT_EQ(text, QRect(QPoint(m + m + 16, -vpad), QPoint(119 - m, 29 + vpad)));
        parent.setProperty("leftTabHeaderIcon", true);
        s.tabLayout(&tab, bar, &text, &icon);
        EXPECT_EQ(icon.left(), m);
        // Qt's generic query has to agree with tabLayout, otherwise a caller using one and
        // painting code using the other would place the text differently.
        EXPECT_EQ(s.subElementRect(QStyle::SE_TabBarTabText, &tab, bar), text);
    }

    // Below scale 0.75 the side space is under 3 pixels and the text keeps a 2-pixel inset.
    auto& small = static_cast<Vemra::Style::ModernStyle&>(style(1.0));
    // Set on the style object itself, so no skin is installed at this scale. The side space
    // becomes int(0.5 * 4) = 2.
    small.scale = 0.5;
    QStyleOptionTab plain = tab;
    plain.icon = QIcon();
    // The icon rectangle starts with recognisable values so that any write to it would show.
    QRect text, icon(1, 2, 3, 4);
    small.tabLayout(&plain, bar, &text, &icon);
    EXPECT_EQ(text.left(), 2);
    EXPECT_EQ(text.right(), 117);
    EXPECT_EQ(icon, QRect(1, 2, 3, 4));  // untouched without an icon
}

TEST_F(ModernGeometry, PolishMakesControlsBoldAndHoverableAndUnpolishUndoesIt)
{
    style(1.0);
    QComboBox combo;
    QSpinBox spin;
    QPushButton push;
    QTabBar tabs;
    QTreeView tree;
    QListView list;
    QPushButton thin;
    thin.setProperty("unBoldFont", true);
    QGroupBox group;
    QStyle* s = QApplication::style();
    // The list needs its element type spelled out, because pointers to different widget classes do
    // not deduce to a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{&combo, &spin, &push, &tabs, &tree, &list}) {
        SCOPED_TRACE(w->metaObject()->className());
        s->polish(w);
        EXPECT_EQ(w->font().weight(), QFont::Bold);
        EXPECT_TRUE(w->testAttribute(Qt::WA_Hover));
        s->unpolish(w);
        EXPECT_EQ(w->font().weight(), QFont::Normal);
        EXPECT_FALSE(w->testAttribute(Qt::WA_Hover));
    }
    // The property opts a single widget out of the bold font that other push buttons get.
    s->polish(&thin);
    EXPECT_EQ(thin.font().weight(), QFont::Normal);

    s->polish(&spin);
    EXPECT_EQ(spin.alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    s->unpolish(&spin);
    EXPECT_EQ(spin.alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    s->polish(&group);
    EXPECT_TRUE(group.isFlat());
    s->unpolish(&group);
    EXPECT_FALSE(group.isFlat());
}

TEST_F(ModernGeometry, TopBarsTakeTheSkinsTopBarColour)
{
    style(1.0, "ModernGray");
    QFrame bar;
    bar.setProperty("vemraShape", QStringLiteral("TopBar"));
    // A fresh QFrame already has no frame and no margins, so both are set first; otherwise the
    // checks below would pass even if polish did nothing.
    bar.setFrameStyle(int(QFrame::Box) | int(QFrame::Raised));
    bar.setContentsMargins(3, 3, 3, 3);
    QApplication::style()->polish(&bar);
    auto* skin = static_cast<Vemra::Style::VemraStyle*>(QApplication::style());
    const QColor expected = Vemra::Style::extendedPaletteColor(*skin->extendedPalette(), Vemra::Style::TopBarBackground,
                                                               QColor(1, 2, 3));
    // Guards the comparison below: if the skin did not define this colour, the lookup would return
    // the fallback and the test would prove little.
    EXPECT_NE(expected, QColor(1, 2, 3));
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(bar.palette().color(group, QPalette::Window), expected);
    EXPECT_EQ(bar.frameStyle(), int(QFrame::NoFrame) | int(QFrame::Plain));
    EXPECT_EQ(bar.contentsMargins(), QMargins());
    // A child widget paints its Window colour only with auto-fill switched on, so the palette
    // alone would not be enough.
    EXPECT_TRUE(bar.autoFillBackground());
}

TEST_F(ModernGeometry, AWidgetCreatedAfterTheSkinSwitchIsScaledWhenPolished)
{
    style(2.0);
    // Created after the scale is set, so the switch itself cannot have resized it. The fixed width
    // of 50 is doubled when ensurePolished makes the style polish the button.
    QPushButton late(QStringLiteral("Late"));
    late.setFixedWidth(50);
    late.ensurePolished();
    EXPECT_EQ(late.width(), 100);
}

TEST_F(ModernGeometry, PressingASpinBoxFrameLeavesItsValueWhileWheelAndKeysStep)
{
    style(1.0);
    QSpinBox box;
    box.setRange(0, 100);
    box.setValue(50);
    box.resize(80, 25);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // The points lie along the frame, including the right edge where step buttons usually sit. The
    // value is read only after all four presses.
    for (QPoint at : {QPoint(1, 1), QPoint(78, 2), QPoint(78, 22), QPoint(40, 1)}) {
        QTest::mousePress(&box, Qt::LeftButton, Qt::NoModifier, at);
        // Keeps the button down for a moment, so that a step triggered by holding it has some time
        // to happen.
        QTest::qWait(50);
        QTest::mouseRelease(&box, Qt::LeftButton, Qt::NoModifier, at);
    }
    EXPECT_EQ(box.value(), 50);
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Up);
    EXPECT_EQ(box.value(), 51);
    // An angle delta of 120 is one notch of an ordinary wheel, which means one step up. It builds
    // on the key press before it, so the value goes from 51 to 52.
    QWheelEvent wheel(QPointF(40, 12), box.mapToGlobal(QPoint(40, 12)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&box, &wheel);
    EXPECT_EQ(box.value(), 52);
}

} // namespace
