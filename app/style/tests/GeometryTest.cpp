// The classic skin's sizes and sub-control rectangles at several scales, its tab label layout
// and its hit tests.

#include "StyleTestSupport.h"
#include "style/classic/VemraStyle.h"

#include <QMenu>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QStyleOptionMenuItem>
#include <QStyleOptionProgressBar>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
#include <QStyleOptionTab>

#include <climits>

namespace {

using StyleTest::StyleFixture;

// Asks the installed VemraStyle for sizes, sub-control rectangles and hit tests and compares the
// answers with expected pixel values. A test installs the skin at some scale through style(),
// fills in a style option by hand and queries the returned style; no widget is ever shown. Tables
// hold one row per scale or special case, and SCOPED_TRACE names the row that failed. For scroll
// bars, scrollBar() builds the option and span() reduces a rectangle to its ends along the bar.
// Where a result depends on the font or on a style metric, the expected value is computed from it.
class Geometry : public StyleFixture {
protected:
    // Installing comes first because the scale belongs to the installed style. The reference is to
    // the application's current style, so the loops fetch it again for each row and do not keep
    // one across an install.
    QStyle& style(double scale)
    {
        install("VemraStyle", scale);
        return *QApplication::style();
    }
};

// Builds a horizontal bar 15 high whose left end is at 0, so the expected spans can be read as
// plain pixel columns.
QStyleOptionSlider scrollBar(int length, int minimum, int maximum, int pageStep, bool enabled = true)
{
    QStyleOptionSlider bar;
    bar.orientation = Qt::Horizontal;
    bar.state = enabled ? (QStyle::State_Enabled | QStyle::State_Horizontal) : QStyle::State_Horizontal;
    bar.rect = QRect(0, 0, length, 15);
    bar.minimum = minimum;
    bar.maximum = maximum;
    bar.pageStep = pageStep;
    // With the position at the minimum the slider lies at the very start of the groove, which is
    // why the expected sliders begin where the groove begins.
    bar.sliderPosition = minimum;
    return bar;
}

// First and last pixel of a scroll-bar part along the bar.
std::pair<int, int> span(const QStyle& style, const QStyleOptionSlider& bar, QStyle::SubControl part,
                         const QWidget* widget = nullptr)
{
    // QRect::right() is the last pixel inside the rectangle, not one past it. A null rectangle
    // therefore comes out as {0, -1}.
    const QRect r = style.subControlRect(QStyle::CC_ScrollBar, &bar, part, widget);
    return {r.left(), r.right()};
}

// The table holds contents that need the minimum width and contents that exceed it. With contents
// 20 wide at scale 1.5 the paddings give 20 + 45 = 65, so the minimum of 75 applies; with contents
// 80 wide they give 125 and the minimum plays no part.
TEST_F(Geometry, PushButtonsAreAtLeastFiftyWideAndOddHigh)
{
    struct Row {
        double scale;
        int minimumWidth, height, plainWidth, pushLeftWidth;
    };
    // contents 80 wide: 80 + text padding + 2 side paddings (1 x s on a PushLeft side)
    const Row rows[] = {{1.0, 50, 19, 110, 101}, {1.5, 75, 27, 125, 111}, {2.0, 100, 37, 140, 122}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scale);
        QStyle& s = style(row.scale);
        QPushButton ok(QStringLiteral("OK"));
        QStyleOptionButton option;
        option.initFrom(&ok);
        // At scale 1.0 the padded width, 20 + 30, is exactly the minimum of 50; only the larger
        // scales show the minimum overriding a smaller sum.
        EXPECT_EQ(s.sizeFromContents(QStyle::CT_PushButton, &option, QSize(20, 10), &ok),
                  QSize(row.minimumWidth, row.height));
        EXPECT_EQ(s.sizeFromContents(QStyle::CT_PushButton, &option, QSize(80, 10), &ok).width(), row.plainWidth);
        // The shape reaches the style as a dynamic property of the widget, not through the option,
        // so the button must be passed to sizeFromContents. At scale 1.0 one side padding shrinks
        // from 10 to 1, which turns 110 into 101.
        ok.setProperty("vemraShape", QStringLiteral("PushLeft"));
        EXPECT_EQ(s.sizeFromContents(QStyle::CT_PushButton, &option, QSize(80, 10), &ok).width(), row.pushLeftWidth);
    }
}

TEST_F(Geometry, FixedSizesFollowTheScale)
{
    struct Row {
        double scale;
        int combo, progress, splitter, shortcutExtra;
    };
    // The splitter stays 3 wide at these scales, while the extra for a shortcut is 12 x scale: 12,
    // 18 and 24.
    const Row rows[] = {{1.0, 19, 19, 3, 12}, {1.5, 29, 28, 3, 18}, {2.0, 39, 37, 3, 24}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scale);
        QStyle& s = style(row.scale);
        QStyleOptionComboBox combo;
        EXPECT_EQ(s.sizeFromContents(QStyle::CT_ComboBox, &combo, QSize(60, 10)).height(), row.combo);
        QStyleOptionProgressBar bar;
        bar.orientation = Qt::Horizontal;
        EXPECT_EQ(s.sizeFromContents(QStyle::CT_ProgressBar, &bar, QSize(60, 10)).height(), row.progress);
        // For a vertical bar the fixed thickness is the width, so the contents are turned to 10 x
        // 60 and the other dimension is checked.
        bar.orientation = Qt::Vertical;
        EXPECT_EQ(s.sizeFromContents(QStyle::CT_ProgressBar, &bar, QSize(10, 60)).width(), row.progress);
        EXPECT_EQ(s.sizeFromContents(QStyle::CT_Splitter, nullptr, QSize(1, 1)), QSize(row.splitter, row.splitter));

        QMenu menu;
        QStyleOptionMenuItem item;
        item.initFrom(&menu);
        item.menuItemType = QStyleOptionMenuItem::Normal;
        item.text = QStringLiteral("Open");
        const int plain = s.sizeFromContents(QStyle::CT_MenuItem, &item, QSize(40, 14), &menu).width();
        // In a menu item's text a tab separates the label from the shortcut. The contents size
        // passed in stays 40 x 14, so the difference between the two widths is just what the style
        // adds for having a shortcut.
        item.text = QStringLiteral("Open\tCtrl+O");
        EXPECT_EQ(s.sizeFromContents(QStyle::CT_MenuItem, &item, QSize(40, 14), &menu).width() - plain,
                  row.shortcutExtra);
    }
}

// The groove is what the two line buttons leave, and the page areas meet under the middle of the
// slider instead of stopping at its edges. At scale 1.0 the slider covers 15 to 33, 19 pixels;
// half of that, rounded down, is 9, so the add-page area starts at 15 + 9 = 24 and the sub-page
// area ends at 23.
TEST_F(Geometry, ScrollBarPartsShareTheGrooveUnderTheSlider)
{
    struct Row {
        const char* what;
        double scale;
        int length;
        const char* shape;
        bool enabled;
        std::pair<int, int> subLine, addLine, subPage, addPage, slider, groove;
    };
    // The span of a null rectangle, expected for the slider of a disabled bar. With no slider the
    // groove's 70 pixels are split evenly, 15 to 49 and 50 to 84.
    const std::pair<int, int> none{0, -1};
    const Row rows[] = {
        {"plain", 1.0, 100, "", true, {0, 14}, {85, 99}, {15, 23}, {24, 84}, {15, 33}, {15, 84}},
        {"over", 1.0, 100, "ScrollOver", true, {0, 14}, {84, 99}, {15, 23}, {24, 83}, {15, 33}, {15, 84}},
        {"disabled", 1.0, 100, "", false, {0, 14}, {85, 99}, {15, 49}, {50, 84}, none, {15, 84}},
        {"scale 1.5", 1.5, 150, "", true, {0, 20}, {129, 149}, {21, 33}, {34, 128}, {21, 47}, {21, 128}},
        {"scale 2", 2.0, 200, "", true, {0, 28}, {171, 199}, {29, 46}, {47, 170}, {29, 65}, {29, 170}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QStyle& s = style(row.scale);
        QWidget widget;
        // With ScrollOver the add-line button starts at 84 instead of 85 and overlaps the last
        // groove pixel. The groove itself is unchanged, but the add-page area gives up that pixel
        // and ends at 83.
        widget.setProperty("vemraShape", QString::fromLatin1(row.shape));
        const QStyleOptionSlider bar = scrollBar(row.length, 0, 100, 10, row.enabled);
        EXPECT_EQ(span(s, bar, QStyle::SC_ScrollBarSubLine, &widget), row.subLine);
        EXPECT_EQ(span(s, bar, QStyle::SC_ScrollBarAddLine, &widget), row.addLine);
        EXPECT_EQ(span(s, bar, QStyle::SC_ScrollBarSubPage, &widget), row.subPage);
        EXPECT_EQ(span(s, bar, QStyle::SC_ScrollBarAddPage, &widget), row.addPage);
        EXPECT_EQ(span(s, bar, QStyle::SC_ScrollBarSlider, &widget), row.slider);
        EXPECT_EQ(span(s, bar, QStyle::SC_ScrollBarGroove, &widget), row.groove);
    }
}

// Guards the slider length against integer overflow. The groove has 70 pixels, and the expected
// lengths agree with 70 x page / (range + page), rounded down and kept to at least 19.
TEST_F(Geometry, HugeScrollRangesGiveSoundSliders)
{
    QStyle& s = style(1.0);
    struct Row {
        const char* what;
        int minimum, maximum, pageStep, sliderLength;
    };
    // For a page of 2^30 and a range of 100 the quotient is just under 70, hence 69. In the second
    // row range + page is 2^31 - 1, which still fits an int, but 70 x page does not; the result is
    // 35. From INT_MIN to INT_MAX even the range exceeds an int, and the tiny quotient gives way
    // to the minimum of 19. An empty range fills the whole groove.
    const Row rows[] = {
        {"page step 2^30", 0, 100, 1 << 30, 69},
        {"range and page near 2^31", 0, (1 << 30) - 1, 1 << 30, 35},
        {"whole int range", INT_MIN, INT_MAX, 1000, 19},
        {"empty range", 5, 5, 10, 70},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto [first, last] = span(s, scrollBar(100, row.minimum, row.maximum, row.pageStep),
                                        QStyle::SC_ScrollBarSlider);
        EXPECT_EQ(last - first + 1, row.sliderLength);
        // A length can be right while the position is not, so the slider must also lie within the
        // groove, 15 to 84.
        EXPECT_GE(first, 15);
        EXPECT_LE(last, 84);
    }
}

// Mirroring in a bar 100 long sends pixel x to 99 - x, so the sub-line button at 0 to 14 moves to
// 85 to 99 and the slider at 15 to 33 moves to 66 to 84.
TEST_F(Geometry, RightToLeftScrollBarsAreMirrored)
{
    QStyle& s = style(1.0);
    QStyleOptionSlider bar = scrollBar(100, 0, 100, 10);
    bar.direction = Qt::RightToLeft;
    EXPECT_EQ(span(s, bar, QStyle::SC_ScrollBarSubLine), std::make_pair(85, 99));
    EXPECT_EQ(span(s, bar, QStyle::SC_ScrollBarSlider), std::make_pair(66, 84));
}

// Parts overlap, so the order in which they are tried matters. Pixel 20 lies in the slider, 15 to
// 33, and also in the sub-page area, 15 to 23; the slider must win.
TEST_F(Geometry, ScrollBarHitTests)
{
    QStyle& s = style(1.0);
    const QStyleOptionSlider bar = scrollBar(100, 0, 100, 10);
    const std::pair<int, QStyle::SubControl> hits[] = {{5, QStyle::SC_ScrollBarSubLine},
                                                      {20, QStyle::SC_ScrollBarSlider},
                                                      {50, QStyle::SC_ScrollBarAddPage},
                                                      {95, QStyle::SC_ScrollBarAddLine}};
    for (const auto& [x, part] : hits)
        EXPECT_EQ(s.hitTestComplexControl(QStyle::CC_ScrollBar, &bar, QPoint(x, 7)), part) << x;
    // A disabled bar has no slider, so the same pixel 20 now falls through to the sub-page area,
    // which there reaches from 15 to 49.
    QStyleOptionSlider disabled = scrollBar(100, 0, 100, 10, false);
    EXPECT_EQ(s.hitTestComplexControl(QStyle::CC_ScrollBar, &disabled, QPoint(20, 7)), QStyle::SC_ScrollBarSubPage);
}

// The control keeps its 100 x 19 rectangle while the frame and button width follow the scale. At
// 1.0 the buttons take columns 81 to 99 and the edit field ends at 80, directly beside them. The
// odd height leaves 9 rows for the upper button and 10 for the lower.
TEST_F(Geometry, SpinBoxButtonsAndEditField)
{
    struct Row {
        double scale;
        bool buttons;
        QRect edit, up, down;
    };
    const Row rows[] = {
        {1.0, true, QRect(1, 1, 80, 17), QRect(QPoint(81, 0), QPoint(99, 8)), QRect(QPoint(81, 9), QPoint(99, 18))},
        {1.0, false, QRect(1, 1, 98, 17), QRect(), QRect()},
        {2.0, true, QRect(2, 2, 61, 15), QRect(QPoint(63, 0), QPoint(99, 8)), QRect(QPoint(63, 9), QPoint(99, 18))},
        {2.0, false, QRect(2, 2, 96, 15), QRect(), QRect()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.scale << (row.buttons ? " buttons" : " no buttons"));
        QStyle& s = style(row.scale);
        QStyleOptionSpinBox spin;
        spin.rect = QRect(0, 0, 100, 19);
        spin.frame = true;
        // Without buttons both button rectangles must be null and the edit field takes the whole
        // inside of the frame: 100 - 2 = 98 wide at 1.0 and 100 - 4 = 96 at 2.0.
        spin.buttonSymbols = row.buttons ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons;
        EXPECT_EQ(s.subControlRect(QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxEditField), row.edit);
        EXPECT_EQ(s.subControlRect(QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxUp), row.up);
        EXPECT_EQ(s.subControlRect(QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxDown), row.down);
        // The buttons stay on the right in a right-to-left layout.
        spin.direction = Qt::RightToLeft;
        EXPECT_EQ(s.subControlRect(QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxUp), row.up);
        EXPECT_EQ(s.subControlRect(QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxEditField),
                  QStyle::visualRect(Qt::RightToLeft, spin.rect, row.edit));
    }
}

TEST_F(Geometry, SpinBoxesAreWideEnoughForFourDigits)
{
    QStyle& s = style(1.0);
    QStyleOptionSpinBox spin;
    spin.frame = true;
    // The digits are measured with the option's own font metrics because their width differs
    // between machines; a fixed number would tie the test to one font.
    const int digits = spin.fontMetrics.horizontalAdvance(QStringLiteral("1000"));
    const QSize size = s.sizeFromContents(QStyle::CT_SpinBox, &spin, QSize(10, 10));
    EXPECT_EQ(size.height(), 19);
    // The probes' edit fields are digits + 17 and digits + 2 wide: 3 x digits + 41 less both.
    EXPECT_EQ(size.width(), std::max(10 + 19 + 2, digits + 22));
    // Wide contents outgrow the four-digit minimum, leaving the plain sum of contents, 19 for the
    // buttons and 2 for the frame.
    EXPECT_EQ(s.sizeFromContents(QStyle::CT_SpinBox, &spin, QSize(200, 10)).width(), 200 + 19 + 2);
}

// The arrow column is 19, 29 and 39 wide, odd at each scale, so it has a true middle pixel. The
// edit field is inset by 2 x scale and stops the same distance before the arrow: at 1.5 it ends at
// 87, columns 88 to 90 stay free and the arrow starts at 91.
TEST_F(Geometry, ComboBoxArrowIsAnOddColumnOnTheRight)
{
    struct Row {
        double scale;
        QRect edit, arrow;
    };
    const Row rows[] = {{1.0, QRect(QPoint(2, 2), QPoint(98, 16)), QRect(101, 0, 19, 19)},
                        {1.5, QRect(QPoint(3, 3), QPoint(87, 15)), QRect(91, 0, 29, 19)},
                        {2.0, QRect(QPoint(4, 4), QPoint(76, 14)), QRect(81, 0, 39, 19)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scale);
        QStyle& s = style(row.scale);
        QStyleOptionComboBox combo;
        combo.rect = QRect(0, 0, 120, 19);
        EXPECT_EQ(s.subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxEditField), row.edit);
        EXPECT_EQ(s.subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxArrow), row.arrow);
    }
}

// Groove and handle are centred separately in the 20 rows. At scale 1.0 the groove takes 7 to 12,
// with 7 free rows on both sides, and the handle 6 to 13, with 6. At 1.5 the groove is 9 rows high
// and the odd row left over goes below it.
TEST_F(Geometry, SliderBandIsCentredAcrossTheControl)
{
    struct Row {
        double scale;
        int grooveTop, grooveBottom, handleTop, handleBottom, handleLength;
    };
    const Row rows[] = {{1.0, 7, 12, 6, 13, 26}, {1.5, 5, 13, 4, 14, 39}, {2.0, 4, 15, 2, 17, 52}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scale);
        QStyle& s = style(row.scale);
        QStyleOptionSlider slider;
        slider.orientation = Qt::Horizontal;
        slider.rect = QRect(0, 0, 200, 20);
        slider.maximum = 100;
        slider.sliderPosition = 50;
        const QRect groove = s.subControlRect(QStyle::CC_Slider, &slider, QStyle::SC_SliderGroove);
        EXPECT_EQ(groove, QRect(QPoint(0, row.grooveTop), QPoint(199, row.grooveBottom)));
        // The handle's left edge can travel only the length less the handle itself. At scale 1.0
        // that is 200 - 26 = 174, so the value 50 of 100 puts the handle at 87 to 112.
        const int position = QStyle::sliderPositionFromValue(0, 100, 50, 200 - row.handleLength);
        const QRect handle = s.subControlRect(QStyle::CC_Slider, &slider, QStyle::SC_SliderHandle);
        EXPECT_EQ(handle, QRect(QPoint(position, row.handleTop),
                                QPoint(position + row.handleLength - 1, row.handleBottom)));
        // The handle's centre lies on the groove as well, so this also checks that the handle is
        // preferred; column 2 is left of the handle and must report the groove.
        EXPECT_EQ(s.hitTestComplexControl(QStyle::CC_Slider, &slider, handle.center()), QStyle::SC_SliderHandle);
        EXPECT_EQ(s.hitTestComplexControl(QStyle::CC_Slider, &slider, QPoint(2, groove.center().y())),
                  QStyle::SC_SliderGroove);
    }
}

// The label's place is derived from the indicator metrics, so the test holds whatever size the
// style gives its check box.
TEST_F(Geometry, GroupBoxCheckBoxSitsBeforeItsLabel)
{
    QStyle& s = style(1.0);
    QStyleOptionGroupBox box;
    box.rect = QRect(0, 0, 200, 100);
    box.text = QStringLiteral("Title");
    box.textAlignment = Qt::AlignLeft;
    box.subControls = QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const int indicator = s.pixelMetric(QStyle::PM_IndicatorWidth);
    const int room = indicator + s.pixelMetric(QStyle::PM_CheckBoxLabelSpacing) - 1;
    const QRect check = s.subControlRect(QStyle::CC_GroupBox, &box, QStyle::SC_GroupBoxCheckBox);
    const QRect label = s.subControlRect(QStyle::CC_GroupBox, &box, QStyle::SC_GroupBoxLabel);
    EXPECT_EQ(check.left(), 8);
    EXPECT_EQ(check.size(), QSize(indicator, s.pixelMetric(QStyle::PM_IndicatorHeight)));
    EXPECT_EQ(label.left(), 8 + room - 2);

    box.direction = Qt::RightToLeft;
    box.textAlignment = Qt::AlignLeft;
    const QRect rtlCheck = s.subControlRect(QStyle::CC_GroupBox, &box, QStyle::SC_GroupBoxCheckBox);
    const QRect rtlLabel = s.subControlRect(QStyle::CC_GroupBox, &box, QStyle::SC_GroupBoxLabel);
    // The right-to-left positions are not exact mirror images, so they are stated on their own.
    // Mirroring the left edge 8 in a width of 200 would give 191, whereas the check box's last
    // pixel is 190.
    EXPECT_EQ(rtlCheck.right() + 1, 191);
    EXPECT_EQ(rtlLabel.right(), 191 - room);

    const int th = box.fontMetrics.height();
    const int frame = s.pixelMetric(QStyle::PM_DefaultFrameWidth);
    // The contents begin below one line of title text and lie inside the frame. A flat box,
    // checked next, has no frame to allow for, so its contents reach the sides and the bottom
    // edge.
    EXPECT_EQ(s.subControlRect(QStyle::CC_GroupBox, &box, QStyle::SC_GroupBoxContents),
              QRect(QPoint(frame, th + frame), QPoint(199 - frame, 99 - frame)));
    box.features = QStyleOptionFrame::Flat;
    EXPECT_EQ(s.subControlRect(QStyle::CC_GroupBox, &box, QStyle::SC_GroupBoxContents),
              QRect(QPoint(0, th), QPoint(199, 99)));
}

// The rectangle's last column is 99. At scale 1.0 a button 16 wide needs 16 + 2 x 4 = 24, more
// than the 12 of half the tab space, so the text ends at 75. A button 2 wide needs only 10, so 12
// applies and the text ends at 87. The left inset has no button and stays at 12 x scale.
TEST_F(Geometry, TabTextMakesRoomForItsButtons)
{
    struct Row {
        double scale;
        int buttonWidth, textRight, textLeft;
    };
    // Right inset: the larger of half the tab space and the button plus twice the gap.
    const Row rows[] = {{1.0, 16, 75, 12}, {1.0, 2, 87, 12}, {1.5, 16, 71, 18}, {2.0, 16, 67, 24}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.scale << " button " << row.buttonWidth);
        QStyle& s = style(row.scale);
        QStyleOptionTab tab;
        tab.shape = QTabBar::RoundedNorth;
        tab.rect = QRect(0, 0, 100, 30);
        tab.text = QStringLiteral("Tab");
        tab.rightButtonSize = QSize(row.buttonWidth, 16);
        const QRect text = s.subElementRect(QStyle::SE_TabBarTabText, &tab);
        EXPECT_EQ(text.right(), row.textRight);
        EXPECT_EQ(text.left(), row.textLeft);
        const QRect button = s.subElementRect(QStyle::SE_TabBarTabRightButton, &tab);
        EXPECT_EQ(button.size(), tab.rightButtonSize);
        // One gap, 4 x scale, separates the button from the right end of the tab: at 1.0 a button
        // 16 wide starts at 99 - 4 - 16 = 79.
        EXPECT_EQ(button.left(), 99 - static_cast<int>(4 * row.scale) - row.buttonWidth);
    }
}

// A style can be handed a bare QStyleOption for elements that need a more specific one. The answer
// must then be a null rectangle, not a read of fields that the object does not have.
TEST_F(Geometry, OptionsOfTheWrongKindGiveQtsAnswerOrNothing)
{
    QStyle& s = style(1.0);
    QStyleOption plain;
    plain.rect = QRect(0, 0, 50, 20);
    EXPECT_EQ(s.subElementRect(QStyle::SE_TabBarTabText, &plain), QRect());
    EXPECT_EQ(s.subElementRect(QStyle::SE_TabWidgetTabContents, &plain), QRect());
    QStyleOptionTab oldTab;
    // This option has the right type but is marked as version 1 and carries no right button size.
    oldTab.version = 1;
    oldTab.rect = QRect(0, 0, 100, 30);
    EXPECT_EQ(s.subElementRect(QStyle::SE_TabBarTabRightButton, &oldTab), QRect());
}

} // namespace
