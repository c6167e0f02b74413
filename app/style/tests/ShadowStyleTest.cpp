// The shadow skins' sizes, metrics, group-box geometry and polish of live widgets, in Dark, Light
// and Mid at scales 1 and 2.

#include "DrawingTestSupport.h"
#include "style/ComplexControlOptions.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/shadow/ShadowStyle.h"
#include "style/SkinMetrics.h"
#include "style/StyleHelpers.h"

#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
#include <QStyleOptionTab>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

namespace {

using StyleTest::DrawingFixture;

// These strings go to install() and are compared with the style's objectName() in the first test,
// so they must match the skins' names exactly, including case.
const char* const shadowSkins[] = {"ModernDarkShadow", "ModernLightShadow", "ModernMidShadow"};

// Each test installs a skin through style() first. extended() and draw() keep no skin of their
// own: they read whichever style the application holds at the moment of the call, so expected
// colours and drawn pixels come from the same skin.
class ShadowStyle : public DrawingFixture {
protected:
    // The returned reference stands for the style installed by this call. The tests ask for a new
    // one after every change of skin or scale and do not hold one across installs.
    QStyle& style(const char* name, double scale)
    {
        install(name, scale);
        return *QApplication::style();
    }
    QColor extended(int role) const
    {
        // The cast is unchecked, so a skin must already be installed when this runs; the
        // application's style has to be a VemraStyle.
        const auto* skin = static_cast<const Vemra::Style::VemraStyle*>(QApplication::style());
        return Vemra::Style::extendedPaletteColor(*skin->extendedPalette(), role, QColor(Qt::black));
    }
    // The image has the size of the option's rectangle, so that rectangle must start at (0, 0) for
    // the sampled pixels to line up with it. Pixels the style leaves alone keep the canvas colour,
    // which tests compare against to show that nothing was painted.
    QImage draw(QStyle::ComplexControl control, const QStyleOptionComplex& option, const QWidget* widget)
    {
        QImage image = canvas(option.rect.size());
        paint(image, [&](QPainter* p) { QApplication::style()->drawComplexControl(control, &option, p, widget); });
        return image;
    }
};

// Compares channel by channel and leaves out the alpha channel. With the default tolerance an
// expected red of 100 accepts 98 to 102. Blended or antialiased pixels need this slack, and thin
// lines and rings are checked with wider values.
void expectNear(QColor actual, QColor expected, int tolerance = 2)
{
    EXPECT_LE(std::abs(actual.red() - expected.red()), tolerance) << actual.name().toStdString() << " vs "
                                                                  << expected.name().toStdString();
    EXPECT_LE(std::abs(actual.green() - expected.green()), tolerance);
    EXPECT_LE(std::abs(actual.blue() - expected.blue()), tolerance);
}

// Gives the colour left after black is painted at this opacity over an opaque colour: every
// channel is multiplied by 1 - alpha, so 200 at 0.2 becomes 160.
QColor darkened(QColor colour, double alpha)
{
    return QColor::fromRgbF(colour.redF() * (1 - alpha), colour.greenF() * (1 - alpha), colour.blueF() * (1 - alpha));
}

TEST_F(ShadowStyle, EveryShadowSkinIsADarkShadowSkin)
{
    for (const char* name : shadowSkins) {
        QStyle& s = style(name, 1.0);
        EXPECT_EQ(s.objectName(), QString::fromLatin1(name));
        // The cast succeeds for the class itself and for anything derived from it, so Light and
        // Mid must stay ModernDarkShadow objects or subclasses of it.
        EXPECT_NE(qobject_cast<Vemra::Style::ModernDarkShadow*>(&s), nullptr) << name;
    }
}

TEST_F(ShadowStyle, PushButtonAndSpinBoxSizes)
{
    // The scale enlarges only what is added, not the 200-px label: at 2.0 a text button is 200 + 2
    // x 24 + 20 = 268 wide, and with NoMargins 200 + 2 x 2 + 4 = 208. The height is 22 times the
    // scale.
    struct Row {
        double scale;
        bool noMargins, withText;
        int width, height;
    };
    // A 200-px label: 12 per side plus 10 for the text, or 1 per side plus 2 with NoMargins.
    const Row rows[] = {
        {1.0, false, true, 234, 22}, {1.0, true, true, 204, 22}, {1.0, false, false, 224, 22},
        {2.0, false, true, 268, 44}, {2.0, true, true, 208, 44}, {2.0, false, false, 248, 44},
    };
    for (const char* name : shadowSkins) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << name << " scale " << row.scale << " noMargins " << row.noMargins);
            QStyle& s = style(name, row.scale);
            // The text is set on the button while the option's own text stays empty, so the extra
            // width for text can only be found by looking at the widget.
            QPushButton button(row.withText ? QStringLiteral("Apply") : QString());
            button.setProperty("NoMargins", row.noMargins);
            QStyleOptionButton option;
            // The contents' height of 7 has no part in the result; the row's fixed height must
            // come back.
            EXPECT_EQ(s.sizeFromContents(QStyle::CT_PushButton, &option, QSize(200, 7), &button),
                      QSize(row.width, row.height));
            // Small contents still give the minimum width.
            EXPECT_EQ(s.sizeFromContents(QStyle::CT_PushButton, &option, QSize(5, 40), &button).width(),
                      static_cast<int>(76 * row.scale));
        }
        for (double scale : {1.0, 2.0}) {
            QStyle& s = style(name, scale);
            QStyleOptionSpinBox spin;
            // The final OR makes the height odd: 22 becomes 23 and 44 becomes 45. Huge and tiny
            // contents must both give this one size, so the contents are ignored.
            const QSize expected(qRound(80 * scale), static_cast<int>(22 * scale) | 1);
            EXPECT_EQ(s.sizeFromContents(QStyle::CT_SpinBox, &spin, QSize(400, 60)), expected);
            EXPECT_EQ(s.sizeFromContents(QStyle::CT_SpinBox, &spin, QSize(1, 1)), expected);
            QStyleOptionTab tab;
            tab.text = QStringLiteral("A very long tab title that would not fit");
            // A request for 900 pixels comes back as 200 at scale 1 and 400 at scale 2, however
            // long the title is.
            EXPECT_EQ(s.sizeFromContents(QStyle::CT_TabBarTab, &tab, QSize(900, 20)).width(),
                      static_cast<int>(200 * scale));
        }
    }
}

TEST_F(ShadowStyle, Metrics)
{
    // The expected figures are final values at scale 2, not base values. Not all of them can be
    // whole numbers doubled, as 11 and 7 show, so a change in how one metric is scaled or rounded
    // turns up here.
    QStyle& s = style("ModernMidShadow", 2.0);
    EXPECT_EQ(s.pixelMetric(QStyle::PM_SplitterWidth), 0);
    EXPECT_EQ(s.pixelMetric(QStyle::PM_ToolBarSeparatorExtent), 0);
    EXPECT_EQ(s.pixelMetric(QStyle::PM_TabBarTabShiftHorizontal), 11);
    EXPECT_EQ(s.pixelMetric(QStyle::PM_CheckBoxLabelSpacing), 7);
    EXPECT_EQ(s.pixelMetric(QStyle::PM_MenuBarItemSpacing), 8);
    EXPECT_EQ(s.pixelMetric(QStyle::PM_SliderThickness), 30);
    EXPECT_EQ(s.pixelMetric(Vemra::Style::PM_ParameterSpinBoxWidth), 80);
}

TEST_F(ShadowStyle, GroupBoxSubControls)
{
    QStyle& s = style("ModernDarkShadow", 1.0);
    QGroupBox box(QStringLiteral("Sharpen"));
    box.resize(200, 100);
    QStyleOptionGroupBox option;
    // initFrom() brings in the box's font metrics and layout direction, on which the geometry
    // depends. It also copies the widget's rectangle, so the explicit one has to be set
    // afterwards.
    option.initFrom(&box);
    option.rect = QRect(0, 0, 200, 100);
    option.text = box.title();
    option.textAlignment = Qt::AlignLeft;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxContents;
    const int textHeight = option.fontMetrics.height();
    const int frame = s.pixelMetric(QStyle::PM_DefaultFrameWidth);

    const QRect label = s.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    EXPECT_EQ(label.left(), 7);
    EXPECT_EQ(label.top(), 0);
    // The option does not list the check box as a sub-control yet, and asking for it then gives
    // the label's rectangle.
    EXPECT_EQ(s.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, &box), label);
    // The frame begins halfway down the title, so its top line runs level with the middle of the
    // text. Integer division rounds down: a text height of 15 gives 7.
    EXPECT_EQ(s.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, &box).top(), textHeight / 2);
    // QRect built from two points includes both, hence 199 and 99 for a box of 200 by 100. The
    // contents keep one frame width clear on each side and start below the title as well.
    EXPECT_EQ(s.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, &box),
              QRect(QPoint(frame, textHeight + frame), QPoint(199 - frame, 99 - frame)));
    // A flat box has no frame to keep clear of, so only the title's height is taken off the top.
    option.features = QStyleOptionFrame::Flat;
    EXPECT_EQ(s.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, &box),
              QRect(QPoint(0, textHeight), QPoint(199, 99)));

    option.subControls |= QStyle::SC_GroupBoxCheckBox;
    const int indicator = s.pixelMetric(QStyle::PM_IndicatorWidth);
    // The label of a checkable box starts at indicator + 11. With an indicator of 16, for example,
    // span is 22 and the label's left edge is 7 + 22 - 2 = 27.
    const int span = indicator + 7 - 1;
    const QRect check = s.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, &box);
    const QRect checkedLabel = s.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    EXPECT_EQ(check.left(), 7);
    EXPECT_EQ(check.width(), indicator);
    EXPECT_EQ(checkedLabel.left(), 7 + span - 2);
    option.direction = Qt::RightToLeft;
    const QRect rtlCheck = s.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, &box);
    // An exact mirror of the left-to-right position would start at 193 - indicator; the expected
    // place is one pixel further left. With an indicator of 16 the check box starts at 176, not
    // 177.
    EXPECT_EQ(rtlCheck.left(), 192 - indicator);
}

TEST_F(ShadowStyle, PolishOfLiveWidgets)
{
    for (const char* name : shadowSkins) {
        SCOPED_TRACE(name);
        QStyle& s = style(name, 1.0);

        QTabWidget tabs;
        QPalette pal = tabs.palette();
        // A recognisable Base colour must be in place before polish(), because polishing takes the
        // new Window colour from it. Setting it without a group fills all three groups, which is
        // why each one can be checked below.
        pal.setColor(QPalette::Base, QColor(10, 20, 30));
        tabs.setPalette(pal);
        s.polish(&tabs);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            EXPECT_EQ(tabs.palette().color(group, QPalette::Window), QColor(10, 20, 30));

        QWidget context;
        // A bare QWidget gets the same Base-to-Window treatment through this property.
        context.setProperty("ContextUI", true);
        context.setPalette(pal);
        s.polish(&context);
        EXPECT_EQ(context.palette().color(QPalette::Window), QColor(10, 20, 30));

        QTextEdit plain, framed;
        // The property has to be set before polish(), which decides there whether the editor loses
        // its frame.
        framed.setProperty("FrameNEED", true);
        s.polish(&plain);
        s.polish(&framed);
        EXPECT_EQ(plain.frameShape(), QFrame::NoFrame);
        EXPECT_NE(framed.frameShape(), QFrame::NoFrame);
        s.unpolish(&framed);
        EXPECT_EQ(framed.frameShape(), QFrame::Panel);

        QSpinBox spin;
        // Here the widget is polished by Qt's own route through the application's style, as
        // happens before a widget is first shown, and not by a direct call.
        spin.ensurePolished();
        EXPECT_EQ(spin.font().family(), QStringLiteral("Roboto Medium"));
        EXPECT_EQ(spin.font().weight(), QFont::Bold);
        // font() only repeats the family that was asked for, even if no such font is loaded.
        // QFontInfo reports the one really matched, so this catches a silent fallback. The prefix
        // also accepts a font that gives its family as plain Roboto.
        EXPECT_TRUE(QFontInfo(spin.font()).family().startsWith(QStringLiteral("Roboto")))
            << QFontInfo(spin.font()).family().toStdString();
        s.unpolish(&spin);
        EXPECT_EQ(spin.font().family(), QApplication::font().family());
    }
}

TEST_F(ShadowStyle, LineEditsAndPushButtonsInTheSkinsColours)
{
    using namespace Vemra::Style;
    for (const char* name : shadowSkins) {
        SCOPED_TRACE(name);
        style(name, 1.0);
        const auto drawPrimitive = [this](QStyle::PrimitiveElement element, const QStyleOption& option,
                                          const QWidget* widget) {
            QImage image = canvas(option.rect.size());
            paint(image, [&](QPainter* p) { QApplication::style()->drawPrimitive(element, &option, p, widget); });
            return image;
        };
        QLineEdit edit;
        QStyleOptionFrame frame;
        frame.rect = QRect(0, 0, 60, 20);
        frame.state = QStyle::State_Enabled;
        const QImage framed = drawPrimitive(QStyle::PE_FrameLineEdit, frame, &edit);
        expectNear(framed.pixelColor(30, 10), extended(ButtonNormalColor));
        edit.setProperty("NoFrame", true);
        // The whole image is compared with a blank canvas, so NoFrame must suppress the fill as
        // well as the frame.
        EXPECT_EQ(drawPrimitive(QStyle::PE_FrameLineEdit, frame, &edit), canvas(frame.rect.size()));

        QPushButton button;
        QStyleOptionButton option;
        option.rect = QRect(0, 0, 80, 22);
        // Each row gives a state, the fill role and the frame role. The first row shows that
        // hovering wins over being checked. A checked button uses one role for both, so its frame
        // cannot be told from its fill.
        const std::tuple<QStyle::State, int, int> states[] = {
            {QStyle::State_MouseOver | QStyle::State_On, ButtonHoveredColor, ButtonHoveredFrame},
            {QStyle::State_Sunken, ButtonClickedColor, ButtonClickedFrame},
            {QStyle::State_On, ButtonCheckedColor, ButtonCheckedColor},
            {QStyle::State_None, ButtonNormalColor, ComboBoxFrameColor},
        };
        for (const auto& [state, fill, frameRole] : states) {
            option.state = QStyle::State_Enabled | state;
            const QImage image = drawPrimitive(QStyle::PE_PanelButtonCommand, option, &button);
            expectNear(image.pixelColor(40, 11), extended(fill));
            expectNear(image.pixelColor(40, 0), extended(frameRole));
        }
    }
}

TEST_F(ShadowStyle, SpinBoxInnerShadowFollowsTheSkin)
{
    using namespace Vemra::Style;
    // The second value is the opacity of the black shadow, so the strip keeps 80 % of its
    // brightness in Dark, 90 % in Mid and 95 % in Light.
    const std::pair<const char*, double> skins[] = {
        {"ModernDarkShadow", 0.2}, {"ModernMidShadow", 0.1}, {"ModernLightShadow", 0.05}};
    for (const auto& [name, alpha] : skins) {
        SCOPED_TRACE(name);
        style(name, 1.0);
        QSpinBox widget;
        QStyleOptionSpinBox spin;
        spin.rect = QRect(0, 0, 80, 23);
        spin.state = QStyle::State_Enabled;
        // The right-hand strip near the top-right corner carries the shadow at full strength;
        // the field inside shows the spin box's background.
        const QPoint strip(78, 11), field(40, 12);
        const QImage resting = draw(QStyle::CC_SpinBox, spin, &widget);
        expectNear(resting.pixelColor(strip), darkened(extended(ComboboxNormalColor), alpha));
        expectNear(resting.pixelColor(field), extended(SpinBoxBackgroundColor));

        spin.state |= QStyle::State_MouseOver;
        const QImage hovered = draw(QStyle::CC_SpinBox, spin, &widget);
        // Hovering removes the shadow: the strip must show the plain hover colour with no
        // darkening. The top line turns to the focus colour, with a wide tolerance because that
        // row need not carry it at full strength.
        expectNear(hovered.pixelColor(strip), extended(ComboboxHoveredColor));
        expectNear(hovered.pixelColor(QPoint(40, 0)), extended(OnKeyBoardFocusColor), 40);

        // The state is assigned afresh, not added to, so that the hover flag is gone before
        // boxBorder is tried. With that property the strip loses its shadow even at rest.
        spin.state = QStyle::State_Enabled;
        widget.setProperty("boxBorder", true);
        const QImage square = draw(QStyle::CC_SpinBox, spin, &widget);
        expectNear(square.pixelColor(strip), extended(ComboboxNormalColor));
        expectNear(square.pixelColor(QPoint(40, 0)), extended(ComboBoxFrameColor));
        EXPECT_NE(square.pixelColor(QPoint(0, 0)), canvas(QSize(1, 1)).pixelColor(0, 0)) << "square corner";
        EXPECT_EQ(resting.pixelColor(QPoint(0, 0)), canvas(QSize(1, 1)).pixelColor(0, 0)) << "rounded corner";
    }
}

TEST_F(ShadowStyle, ScrollBarWithOnlyEndBorderKeepsJustItsBottomLine)
{
    style("ModernDarkShadow", 1.0);
    QScrollBar widget;
    widget.setProperty("noScrollLeftBorder", true);
    widget.setProperty("noScrollRightBorder", true);
    widget.setProperty("OnlyEndBorder", true);
    QStyleOptionSlider bar;
    bar.palette = StyleTest::knownPalette();
    bar.rect = QRect(0, 0, 12, 60);
    bar.orientation = Qt::Vertical;
    bar.state = QStyle::State_Enabled;
    // Only the groove is requested, so no slider or arrow button can cover the sampled pixels.
    bar.subControls = QStyle::SC_ScrollBarGroove;
    const QImage image = draw(QStyle::CC_ScrollBar, bar, &widget);
    const QColor line = bar.palette.color(QPalette::Active, QPalette::Midlight);
    const QColor base = bar.palette.color(QPalette::Base);
    EXPECT_EQ(image.pixelColor(6, 59), line);
    // Left edge, right edge, top edge and middle must all show plain Base. The three properties
    // together therefore leave just the last row, y = 59, with a line.
    for (const QPoint p : {QPoint(0, 30), QPoint(11, 30), QPoint(6, 0), QPoint(6, 30)})
        EXPECT_EQ(image.pixelColor(p), base) << p.x() << "," << p.y();
}

TEST_F(ShadowStyle, ToolButtonPanelsMixTheirFillAndRestOnTheSkinsBackground)
{
    using namespace Vemra::Style;
    for (const char* name : shadowSkins) {
        SCOPED_TRACE(name);
        style(name, 1.0);
        QStyleOption option;
        option.rect = QRect(0, 0, 30, 24);
        const auto panel = [&](const QWidget* widget) {
            QImage image = canvas(option.rect.size());
            paint(image, [&](QPainter* p) {
                QApplication::style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, p, widget);
            });
            return image;
        };
        QToolButton shaped;
        shaped.setProperty("vemraShape", QStringLiteral("ToolButton"));
        // Pressed, checked and hovered are set together, and the result must still be one mix of
        // the normal and highlight colours.
        option.state = QStyle::State_Enabled | QStyle::State_Sunken | QStyle::State_On | QStyle::State_MouseOver;
        expectNear(panel(&shaped).pixelColor(15, 12),
                   mixColors(extended(ButtonNormalColor), extended(ToolButtonHighlight), 55));
        // Its frame is the application skin's tool-button border all round.
        const QImage resting = [&] {
            // The panel lambda reads the option by reference, so the state has to be reset before
            // it is called; otherwise the pressed fill would be drawn again.
            option.state = QStyle::State_Enabled;
            return panel(&shaped);
        }();
        EXPECT_EQ(resting.pixelColor(0, 0), Vemra::Style::extendedColor(TooLButtonBorder, QColor()));
        EXPECT_EQ(resting.pixelColor(29, 23), Vemra::Style::extendedColor(TooLButtonBorder, QColor()));
        // Column 29 is the border and column 28 already shows the fill, so the border is one pixel
        // wide.
        EXPECT_EQ(resting.pixelColor(28, 12), extended(ButtonNormalColor));
        QToolButton plain;
        option.state = QStyle::State_Enabled;
        expectNear(panel(&plain).pixelColor(15, 12), extended(ToolButtonBG));
        // With NoBG even the centre of the button keeps the canvas colour, so what lies behind it
        // shows through.
        plain.setProperty("NoBG", true);
        EXPECT_EQ(panel(&plain).pixelColor(15, 12), canvas(QSize(1, 1)).pixelColor(0, 0));
    }
}

TEST_F(ShadowStyle, ComboBoxesFillWithTheSkinsColoursAndPickTheirArrowByState)
{
    using namespace Vemra::Style;
    for (const char* name : shadowSkins) {
        SCOPED_TRACE(name);
        style(name, 1.0);
        QComboBox widget;
        QStyleOptionComboBox combo;
        combo.rect = QRect(0, 0, 100, 23);
        combo.state = QStyle::State_Enabled;
        combo.editable = true;
        combo.state |= QStyle::State_MouseOver;
        const QImage hoveredEditable = draw(QStyle::CC_ComboBox, combo, &widget);
        expectNear(hoveredEditable.pixelColor(10, 11), extended(ComboboxHoveredColor));
        // Fill and frame are the same either way: only the arrow tells the two apart, and the
        // non-editable one shows the checked arrow. The dark skin lightens both arrows to 150 %,
        // which makes its light-grey normal arrow as white as the checked one.
        combo.editable = false;
        const QImage hoveredFixed = draw(QStyle::CC_ComboBox, combo, &widget);
        // The name is a plain char pointer; wrapping it in QByteArray compares the text and not
        // the addresses.
        if (QByteArray(name) == "ModernDarkShadow")
            EXPECT_EQ(hoveredFixed, hoveredEditable);
        else
            EXPECT_NE(hoveredFixed, hoveredEditable);
        combo.state = QStyle::State_Enabled;
        expectNear(draw(QStyle::CC_ComboBox, combo, &widget).pixelColor(10, 11), extended(ComboboxNormalColor));
    }
}

TEST_F(ShadowStyle, SlidersShowBothPartsInTheSkinsColours)
{
    using namespace Vemra::Style;
    for (const char* name : shadowSkins) {
        for (double scale : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << name << " scale " << scale);
            style(name, scale);
            QSlider widget(Qt::Horizontal);
            QStyleOptionSlider slider;
            slider.rect = QRect(0, 0, static_cast<int>(100 * scale), static_cast<int>(15 * scale));
            slider.orientation = Qt::Horizontal;
            slider.minimum = 0;
            slider.maximum = 100;
            // Halfway along the range the handle sits in the middle, so samples at 12 % and 88 %
            // of the length fall on the two parts of the groove and clear of the handle. The row
            // is 7 at scale 1 and 15 at scale 2.
            slider.sliderPosition = slider.sliderValue = 50;
            slider.state = QStyle::State_Enabled;
            slider.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
            const QImage image = draw(QStyle::CC_Slider, slider, &widget);
            const int y = slider.rect.height() / 2;
            expectNear(image.pixelColor(static_cast<int>(12 * scale), y), extended(SliderLeftColor));
            expectNear(image.pixelColor(static_cast<int>(88 * scale), y), extended(SliderRightColor));
        }
    }
}

TEST_F(ShadowStyle, ColourSliderPointerHangsFromTheMarginAtItsPosition)
{
    using namespace Vemra::Style;
    style("ModernDarkShadow", 1.0);
    ColorSliderOption slider;
    slider.rect = QRect(0, 0, 100, 30);
    slider.margin = 6;
    slider.brush = QColor(Qt::green);
    const auto pointerAt = [&](int position) {
        slider.handlePosition = position;
        return draw(CC_ColorSlider, slider, nullptr);
    };
    const QColor handle = extended(SliderHandleColor);
    const QColor none = canvas(QSize(1, 1)).pixelColor(0, 0);
    // At position 0 the left corner is at (0, 3 x margin + 2) and the tip at (margin, 2 x margin - 1).
    const QImage atStart = pointerAt(0);
    // With a margin of 6 the left corner is at (0, 20) and the tip at (6, 11). The first sample
    // lies two pixels under the tip and the next just inside the left corner; (6, 9) is above the
    // tip and (14, 16) is beyond the right side, so both stay empty.
    expectNear(atStart.pixelColor(6, 13), handle, 6);
    expectNear(atStart.pixelColor(2, 19), handle, 6);
    EXPECT_EQ(atStart.pixelColor(6, 9), none);
    EXPECT_EQ(atStart.pixelColor(14, 16), none);
    const QImage moved = pointerAt(20);
    // The tip moves with the position, to x = 6 + 20 = 26, and its former place is left empty. The
    // bar itself still shows the brush.
    expectNear(moved.pixelColor(26, 13), handle, 6);
    EXPECT_EQ(moved.pixelColor(6, 12), none);
    expectNear(moved.pixelColor(50, 3), QColor(Qt::green));
}

TEST_F(ShadowStyle, RadioButtonsShowTheirStatesPictureAndAFocusRing)
{
    style("ModernLightShadow", 1.0);
    QStyleOption option;
    option.palette = StyleTest::knownPalette();
    option.rect = QRect(0, 0, 16, 16);
    const auto radio = [&](QStyle::State state) {
        option.state = state;
        QImage image = canvas(option.rect.size());
        paint(image, [&](QPainter* p) {
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, p, nullptr);
        });
        return image;
    };
    const QImage disabled = radio(QStyle::State_On);
    // Without this check the next comparison would also pass if a disabled button drew nothing at
    // all.
    EXPECT_NE(disabled, canvas(option.rect.size()));
    // Hover and press flags change nothing while State_Enabled is missing.
    EXPECT_EQ(radio(QStyle::State_On | QStyle::State_MouseOver | QStyle::State_Sunken), disabled);
    EXPECT_NE(radio(QStyle::State_Enabled | QStyle::State_On | QStyle::State_MouseOver),
              radio(QStyle::State_Enabled | QStyle::State_On));
    // The focus ring is inscribed one pixel in from the left and top.
    const QColor ring = radio(QStyle::State_Enabled | QStyle::State_HasFocus).pixelColor(1, 7);
    expectNear(ring, extended(Vemra::Style::OnKeyBoardFocusColor), 60);
}

TEST_F(ShadowStyle, StatusBarsDrawTheirLineUnderAWindowRow)
{
    style("ModernMidShadow", 1.0);
    QStyleOption option;
    option.palette = StyleTest::knownPalette();
    option.rect = QRect(0, 0, 50, 10);
    QImage image = canvas(option.rect.size());
    paint(image, [&](QPainter* p) { QApplication::style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, p, nullptr); });
    EXPECT_EQ(image.pixelColor(20, 0), canvas(QSize(1, 1)).pixelColor(0, 0));
    EXPECT_EQ(image.pixelColor(20, 1), option.palette.color(QPalette::Midlight));
    // The fill comes from the application's palette, whereas the line above it comes from the
    // option's palette, so the two checks must read from different places.
    EXPECT_EQ(image.pixelColor(20, 5), QGuiApplication::palette().color(QPalette::Window));
}

} // namespace
