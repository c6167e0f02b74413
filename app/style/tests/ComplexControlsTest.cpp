// The classic skin's complex controls, checked pixel by pixel on an image with a palette of
// distinct colours, at scales 1 and 2.

#include "DrawingTestSupport.h"
#include "common/TextHalo.h"
#include "style/ComplexControlOptions.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/StyleHelpers.h"

#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <climits>

namespace {

using StyleTest::DrawingFixture;
using namespace Vemra::Style;

const QColor shadow(100, 100, 100);
// Enabled arrows are expected in this colour and disabled ones in the next, so one arrow pixel
// tells which state was drawn.
const QColor brightText(255, 0, 255);
const QColor disabledBrightText(128, 0, 128);
// The tests take a pixel of this colour as untouched, so nothing they draw may use it.
const QColor canvasColour(1, 2, 3);

// A shade as it lands in an 8-bit image.
QColor eightBit(const QColor& colour)
{
    // Shades from lighter() and darker() carry 16 bits a channel and would not compare equal to a
    // colour read back from an image. Going through rgb() drops the extra bits.
    return QColor(colour.rgb());
}

// The known palette with a mid-grey shadow, so that its lighter and darker shades differ.
QPalette complexPalette()
{
    QPalette palette = StyleTest::knownPalette();
    // Each group is set by name, so a test that switches to Disabled still finds the same shadow
    // colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Shadow, shadow);
    // Differs from the enabled colour, or a disabled arrow could not be told from an enabled one.
    palette.setColor(QPalette::Disabled, QPalette::BrightText, disabledBrightText);
    return palette;
}

class ComplexControls : public DrawingFixture, public ::testing::WithParamInterface<double> {
protected:
    // Installs the skin on first use and keeps it for the rest of the test, so each draw and each
    // measurement in a test uses the same style at the same scale.
    VemraStyle& style()
    {
        if (!installed)
            installed = &skin(GetParam());
        return *installed;
    }
    // The scale as a whole number for counting pixels. It is exact for 1 and 2; a scale of 1.5
    // would be cut to 1 and the expected positions would be wrong.
    int s() const { return static_cast<int>(GetParam()); }

    QImage draw(QStyle::ComplexControl control, const QStyleOptionComplex& option, QSize size,
                const QWidget* widget = nullptr)
    {
        // A new image for each call, so two results can be compared whole without traces of an
        // earlier drawing.
        QImage image = canvas(size);
        paint(image, [&](QPainter* painter) { style().drawComplexControl(control, &option, painter, widget); });
        return image;
    }

private:
    // Not deleted here. The test framework builds a new fixture for each test, so it starts as
    // null every time.
    VemraStyle* installed = nullptr;
};

QStyleOptionSpinBox spinBox(double scale)
{
    QStyleOptionSpinBox spin;
    spin.palette = complexPalette();
    spin.state = QStyle::State_Enabled;
    spin.rect = QRect(0, 0, static_cast<int>(80 * scale), static_cast<int>(24 * scale));
    spin.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
    spin.stepEnabled = QAbstractSpinBox::StepDownEnabled;  // at its maximum
    spin.frame = true;
    return spin;
}

TEST_P(ComplexControls, SpinBoxAtItsMaximumGreysOnlyTheUpButton)
{
    const QStyleOptionSpinBox spin = spinBox(GetParam());
    // One image serves all the checks: the up button is at its limit and the down button is not,
    // so both states appear side by side.
    const QImage image = draw(QStyle::CC_SpinBox, spin, spin.rect.size());
    const QRect up = style().subControlRect(QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxUp);
    const QRect down = style().subControlRect(QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxDown);
    // The buttons share this centre column, which is taken from the up button.
    const int cx = (up.left() + up.right()) / 2;
    // Fill beside the arrow, and the arrow's tip.
    EXPECT_EQ(at(image, up.left() + 2, up.top() + 2), eightBit(shadow.darker(120)));
    EXPECT_EQ(at(image, cx, (up.top() + up.bottom()) / 2 + s()), disabledBrightText);
    // Two pixels in from a corner is past the border and beside the arrow, so this reads the plain
    // fill of the enabled button.
    EXPECT_EQ(at(image, down.left() + 2, down.bottom() - 2), shadow);
    // The offset is half the scale, cut to a whole number: 0 at scale 1 and 1 at scale 2.
    EXPECT_EQ(at(image, cx, (down.top() + down.bottom()) / 2 - static_cast<int>(GetParam() / 2)), brightText);
    // The frame around the whole box, and the text field left as Base.
    EXPECT_EQ(at(image, 0, 0), QColor(100, 100, 250));
    EXPECT_EQ(at(image, 5 * s(), 10 * s()), QColor(255, 255, 240));
}

TEST_P(ComplexControls, SpinBoxArrowsAreWedgesOfThreeTimesTheScaleLines)
{
    QStyleOptionSpinBox spin = spinBox(GetParam());
    // Both steps are enabled so that the up arrow has the enabled colour counted below.
    spin.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QImage image = draw(QStyle::CC_SpinBox, spin, spin.rect.size());
    const QRect up = style().subControlRect(QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxUp);
    // A wedge of n lines with widths 1, 3, 5 and so on holds n x n pixels. With n = 3 x scale that
    // is 9 at scale 1 and 36 at scale 2.
    EXPECT_EQ(countIn(image, up, brightText), 9 * s() * s());  // 1 + 3 + 5 (+ 7 + 9 + 11 at scale 2)
}

TEST_P(ComplexControls, HoveredPressedComboBoxArrowAreaIsLightened)
{
    QStyleOptionComboBox combo;
    combo.palette = complexPalette();
    combo.rect = QRect(0, 0, static_cast<int>(120 * GetParam()), static_cast<int>(22 * GetParam()));
    combo.subControls = QStyle::SC_All;
    const QRect arrow = style().subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxArrow);
    // From the shadow grey of 100 the fills come out as 100 at rest, 110 hovered, 130 hovered and
    // pressed, and 83 disabled. All four differ, so a mix-up of states can't pass.
    const struct {
        QStyle::State state;
        QColor fill;
    } cases[] = {
        {QStyle::State_Enabled, shadow},
        {QStyle::State_Enabled | QStyle::State_MouseOver, eightBit(shadow.lighter(110))},
        {QStyle::State_Enabled | QStyle::State_MouseOver | QStyle::State_Sunken, eightBit(shadow.lighter(130))},
        {QStyle::State_None, eightBit(shadow.darker(120))},
    };
    for (const auto& c : cases) {
        combo.state = c.state;
        const QImage image = draw(QStyle::CC_ComboBox, combo, combo.rect.size());
        // Two pixels in from the corner, clear of the arrow.
        EXPECT_EQ(at(image, arrow.left() + 2, arrow.top() + 2), c.fill) << int(c.state);
        // Tip of the down-pointing arrow.
        EXPECT_NE(at(image, (arrow.left() + arrow.right()) / 2, (arrow.top() + arrow.bottom()) / 2 + 2 * s()),
                  c.fill);
    }
}

QStyleOptionSlider slider(int minimum, int maximum, double scale)
{
    QStyleOptionSlider option;
    option.palette = complexPalette();
    option.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    option.orientation = Qt::Horizontal;
    option.rect = QRect(0, 0, static_cast<int>(226 * scale), static_cast<int>(40 * scale));
    option.minimum = minimum;
    option.maximum = maximum;
    // The handle stands at the minimum, though it is not drawn: the tick marks are the only part
    // asked for below.
    option.sliderPosition = minimum;
    option.singleStep = 1;
    option.pageStep = 1;
    option.tickPosition = QSlider::TicksAbove;
    // With the ticks as the only part, each pixel that differs from the canvas belongs to a tick,
    // which is what tickColumns relies on.
    option.subControls = QStyle::SC_SliderTickmarks;
    return option;
}

// Each column above the groove that holds tick pixels, with its number of them.
std::vector<std::pair<int, int>> tickColumns(const QImage& image, int grooveTop)
{
    std::vector<std::pair<int, int>> columns;
    // Going from left to right returns the columns sorted by position, so the first one is the
    // minimum's tick.
    for (int x = 0; x < image.width(); ++x) {
        int count = 0;
        // Stops above the groove, so anything drawn in or below it is not counted.
        for (int y = 0; y < grooveTop; ++y)
            count += QColor(image.pixel(x, y)) != canvasColour;
        if (count > 0)
            columns.emplace_back(x, count);
    }
    return columns;
}

TEST_P(ComplexControls, SliderTicksFormAWedgeUpToTheMaximum)
{
    QStyleOptionSlider option = slider(0, 10, GetParam());
    option.tickInterval = 5;
    const QRect groove = style().subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove);
    const int offset = style().pixelMetric(QStyle::PM_SliderTickmarkOffset, &option);
    // A tick stands where the middle of the handle would be, so the first one is half a handle
    // length from the groove's left end.
    const int start = groove.left() + style().pixelMetric(QStyle::PM_SliderLength, &option) / 2;
    const int space = style().pixelMetric(QStyle::PM_SliderSpaceAvailable, &option);
    const auto columns = tickColumns(draw(QStyle::CC_Slider, option, option.rect.size()), groove.top());
    // With a range of 10 and an interval of 5 the ticks are at 0, 5 and 10. A wrong count ends the
    // test before the columns are indexed.
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0], std::make_pair(start, 1));
    // Uses Qt's own mapping from value to pixel, so rounding of the middle position agrees at
    // either scale.
    EXPECT_EQ(columns[1].first, start + QStyle::sliderPositionFromValue(0, 10, 5, space));
    // The wedge grows from a single pixel at the minimum to its full height, offset - 3 x scale +
    // 1, at the maximum.
    EXPECT_EQ(columns[2], std::make_pair(start + space, offset - 3 * s() + 1));
    EXPECT_GT(columns[1].second, columns[0].second);
    EXPECT_LT(columns[1].second, columns[2].second);
}

TEST_P(ComplexControls, SliderTickSpacing)
{
    // An interval of 0 leaves the spacing to the steps. The page step gives 1000 / 250 + 1 = 5
    // ticks and the single step 10 / 1 + 1 = 11. An empty range has one tick, whatever the
    // interval. In the last case a value stepped past the maximum would overflow an int, and the
    // count must still be 10 / 5 + 1 = 3.
    const struct {
        const char* name;
        int minimum, maximum, tickInterval, singleStep, pageStep;
        size_t ticks;
    } cases[] = {
        // One step moves the handle by less than 3 pixels: the page step spaces the ticks.
        {"page step", 0, 1000, 0, 1, 250, 5},
        {"single step", 0, 10, 0, 1, 5, 11},
        {"empty range", 5, 5, 1, 1, 1, 1},
        {"empty range, wide interval", 5, 5, 7, 1, 1, 1},
        {"maximum at the int limit", INT_MAX - 10, INT_MAX, 5, 1, 1, 3},
    };
    for (const auto& c : cases) {
        QStyleOptionSlider option = slider(c.minimum, c.maximum, GetParam());
        option.tickInterval = c.tickInterval;
        option.singleStep = c.singleStep;
        option.pageStep = c.pageStep;
        // Asked for again in each case, because the option it is measured from has changed.
        const QRect groove = style().subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove);
        const auto columns = tickColumns(draw(QStyle::CC_Slider, option, option.rect.size()), groove.top());
        EXPECT_EQ(columns.size(), c.ticks) << c.name;
    }
}

TEST_P(ComplexControls, EmptyRangeSliderDrawsOneFullTickAtTheGrooveStart)
{
    QStyleOptionSlider option = slider(5, 5, GetParam());
    option.tickInterval = 1;
    const QRect groove = style().subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove);
    const int offset = style().pixelMetric(QStyle::PM_SliderTickmarkOffset, &option);
    const auto columns = tickColumns(draw(QStyle::CC_Slider, option, option.rect.size()), groove.top());
    ASSERT_EQ(columns.size(), 1u);
    // An empty range has its minimum at its maximum, so the single tick has the first tick's
    // position and the last tick's full height.
    EXPECT_EQ(columns[0], std::make_pair(groove.left() + style().pixelMetric(QStyle::PM_SliderLength, &option) / 2,
                                         offset - 3 * s() + 1));
}

TEST_P(ComplexControls, SliderGrooveTakesTheOptionsOwnBrushUnlessTransparent)
{
    GrooveSliderOption option;
    // Assigning through the base reference fills the slider part only and leaves the groove brush
    // alone.
    static_cast<QStyleOptionSlider&>(option) = slider(0, 10, GetParam());
    // Has to follow the assignment, which also copied the plain slider's version number. With that
    // lower number the option would not be recognised as one that carries a brush.
    option.version = GrooveSliderOption::Version;
    option.tickPosition = QSlider::NoTicks;
    // Only the groove is drawn, so no handle can cover the pixel that is read.
    option.subControls = QStyle::SC_SliderGroove;
    const QRect groove = style().subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove);
    const QPoint inside(groove.center());
    option.grooveBrush = QBrush(QColor(0, 200, 0));
    EXPECT_EQ(at(draw(QStyle::CC_Slider, option, option.rect.size()), inside.x(), inside.y()), QColor(0, 200, 0));
    option.grooveBrush = QBrush(Qt::transparent);
    // A transparent brush counts as none, and the groove goes back to the colour a plain slider
    // gets.
    EXPECT_EQ(at(draw(QStyle::CC_Slider, option, option.rect.size()), inside.x(), inside.y()), QColor(180, 180, 180));
    // A plain slider option of version 1 never has its brush read.
    QStyleOptionSlider plain = option;
    // The copy dropped the brush but kept the larger option's version number. Without this line a
    // cast by version could read a brush that the object does not hold.
    plain.version = 1;
    EXPECT_EQ(at(draw(QStyle::CC_Slider, plain, plain.rect.size()), inside.x(), inside.y()), QColor(180, 180, 180));
}

TEST_P(ComplexControls, ScrollBarWithAnEmptyRangeDrawsEveryPartDisabled)
{
    QStyleOptionSlider bar;
    bar.palette = complexPalette();
    bar.orientation = Qt::Horizontal;
    bar.rect = QRect(0, 0, static_cast<int>(150 * GetParam()), static_cast<int>(15 * GetParam()));
    bar.subControls = QStyle::SC_All;
    // Nothing to scroll: with minimum and maximum equal the enabled flag must make no difference.
    bar.minimum = bar.maximum = 0;
    bar.pageStep = 10;
    bar.state = QStyle::State_Horizontal;
    // Drawn without the enabled flag as the reference; the enabled bar must match it in every
    // pixel.
    const QImage disabled = draw(QStyle::CC_ScrollBar, bar, bar.rect.size());
    bar.state |= QStyle::State_Enabled;
    EXPECT_EQ(draw(QStyle::CC_ScrollBar, bar, bar.rect.size()), disabled);
    // The state shows at all: with a range, enabled and disabled bars differ.
    bar.maximum = 100;
    const QImage enabled = draw(QStyle::CC_ScrollBar, bar, bar.rect.size());
    bar.state &= ~QStyle::State_Enabled;
    EXPECT_NE(draw(QStyle::CC_ScrollBar, bar, bar.rect.size()), enabled);
}

TEST_P(ComplexControls, GroupBoxFrameStopsUnderItsTitle)
{
    QStyleOptionGroupBox box;
    box.palette = complexPalette();
    box.state = QStyle::State_Enabled;
    box.rect = QRect(0, 0, static_cast<int>(200 * GetParam()), static_cast<int>(80 * GetParam()));
    box.text = QStringLiteral("Title");
    box.textAlignment = Qt::AlignLeft;
    // Only the frame is asked for, so whatever appears in the title's area would be the frame's
    // own line.
    box.subControls = QStyle::SC_GroupBoxFrame;
    box.lineWidth = 1;
    const QRect label = style().subControlRect(QStyle::CC_GroupBox, &box, QStyle::SC_GroupBoxLabel);
    const QRect frame = style().subControlRect(QStyle::CC_GroupBox, &box, QStyle::SC_GroupBoxFrame);
    // Makes sure that the frame's top line does run through the title's rows; otherwise the check
    // for a gap would pass with no gap there.
    ASSERT_TRUE(label.contains(label.center().x(), frame.top()));
    const QImage image = draw(QStyle::CC_GroupBox, box, box.rect.size());
    // Each pixel of the title's area must still be canvas, which is the gap in the line.
    EXPECT_EQ(countIn(image, label, canvasColour), label.width() * label.height());
    // Ten pixels beyond the title the line must be there again.
    EXPECT_NE(at(image, label.right() + 10, frame.top()), canvasColour);

    // The title itself is bold.
    box.subControls = QStyle::SC_GroupBoxLabel;
    const QImage title = draw(QStyle::CC_GroupBox, box, box.rect.size());
    QFont bold = QApplication::font("QGroupBox");
    bold.setWeight(75);
    QImage expected = canvas(box.rect.size());
    {
        // The inner block ends the painter before the image is compared.
        QPainter painter(&expected);
        painter.setFont(bold);
        // The expected title goes through the style's own text drawing, so the comparison does not
        // depend on how the system renders the font. Position, flags and weight are what can make
        // it differ.
        style().drawItemText(&painter, label, Qt::AlignLeft | Qt::AlignHCenter | Qt::TextShowMnemonic, box.palette,
                             true, box.text, QPalette::WindowText);
    }
    EXPECT_EQ(title, expected);
}

QPixmap solid(const QColor& colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return pixmap;
}

TEST_P(ComplexControls, NewsButtonShowsItsIconInTheModeOfItsState)
{
    QIcon icon;
    icon.addPixmap(solid(Qt::red), QIcon::Normal, QIcon::Off);
    icon.addPixmap(solid(Qt::gray), QIcon::Disabled, QIcon::Off);
    // Each mode has its own colour, so one pixel at the centre shows which mode and state the
    // button chose.
    icon.addPixmap(solid(Qt::green), QIcon::Active, QIcon::Off);
    icon.addPixmap(solid(Qt::blue), QIcon::Selected, QIcon::Off);
    icon.addPixmap(solid(Qt::yellow), QIcon::Normal, QIcon::On);
    NewsButtonOption news;
    news.icon = icon;
    news.rect = QRect(0, 0, 40, 30);
    // Disabled comes from a missing enabled flag and Active from hovering. Hovering with the
    // button down gives Selected, and on chooses the icon's On picture.
    const struct {
        QStyle::State state;
        bool on, down;
        QColor centre;
    } cases[] = {
        {QStyle::State_Enabled, false, false, Qt::red},
        {QStyle::State_None, false, false, Qt::gray},
        {QStyle::State_Enabled | QStyle::State_MouseOver, false, false, Qt::green},
        {QStyle::State_Enabled | QStyle::State_MouseOver, false, true, Qt::blue},
        {QStyle::State_Enabled, true, false, Qt::yellow},  // blinking for unread news
    };
    for (const auto& c : cases) {
        news.state = c.state;
        news.on = c.on;
        news.down = c.down;
        const QImage image = draw(CC_NewsButton, news, news.rect.size());
        // The middle of the 40 x 30 button. A centred 16 x 16 icon covers it and stays well away
        // from the corner pixel checked next.
        EXPECT_EQ(at(image, 20, 15), c.centre) << int(c.state) << c.on << c.down;
        EXPECT_EQ(at(image, 2, 2), canvasColour);  // nothing but the icon
    }
}

TEST_P(ComplexControls, ColorSliderDrawsItsBarAndAWhiteDiamondAtTheHandle)
{
    ColorSliderOption colour;
    colour.rect = QRect(0, 0, 200, 40);
    colour.margin = 6;
    colour.handlePosition = 50;
    colour.brush = QBrush(QColor(200, 0, 0));
    colour.state = QStyle::State_Enabled;
    const QImage image = draw(CC_ColorSlider, colour, colour.rect.size());
    const int t = style().pixelMetric(QStyle::PM_SliderControlThickness);
    // The bar is centred over the height, 39 being the last row. A thickness of 8 would give (39 -
    // 8 + 1) / 2 = 16, with 16 rows free above and below.
    const int y = (39 - t + 1) / 2;
    // Column 150 is far from the handle, so the bar's brush shows without the diamond over it.
    EXPECT_EQ(at(image, 150, y + t / 2), QColor(200, 0, 0));
    EXPECT_EQ(at(image, 150, y - 1), QColor(Qt::darkGray));
    EXPECT_EQ(at(image, 5, y + t / 2), QColor(Qt::darkGray));  // outline just left of the bar
    // The margin of 6 puts the bar's first column at 6 and its outline at 5; column 3 must be
    // untouched.
    EXPECT_EQ(at(image, 3, y + t / 2), canvasColour);
    const int q = y - 1 - s();
    // The handle's position does not include the margin, so the diamond's centre column is 50 + 6
    // = 56.
    EXPECT_EQ(at(image, 50 + 6, q + 6), QColor(Qt::white));
}

TEST_P(ComplexControls, FakeDisabledSpinBoxDrawsLikeAnEnabledOne)
{
    // Installs the skin before the widgets exist; otherwise the first draw would do it in the
    // middle of the test.
    style();
    QWidget container;
    container.setProperty("FakeDisabled", true);
    // The mark is on the container while the drawing is for this child, so the lookup has to reach
    // the parent.
    QWidget inner(&container);
    QStyleOptionSpinBox spin = spinBox(GetParam());
    const QImage enabled = draw(QStyle::CC_SpinBox, spin, spin.rect.size(), &inner);
    spin.state &= ~QStyle::State_Enabled;
    // A disabled widget's option has its palette in the Disabled group too, so clearing the flag
    // alone would not be the whole case.
    spin.palette.setCurrentColorGroup(QPalette::Disabled);
    // Kept to prove that drawing leaves the caller's option as it was, in state and in colour
    // group.
    const QStyleOptionSpinBox before = spin;
    EXPECT_EQ(draw(QStyle::CC_SpinBox, spin, spin.rect.size(), &inner), enabled);
    EXPECT_EQ(spin.state, before.state);
    EXPECT_EQ(spin.palette.currentColorGroup(), QPalette::Disabled);
    // Without the mark it is drawn disabled.
    container.setProperty("FakeDisabled", QVariant());
    // Setting an invalid QVariant removes the dynamic property. The same option now has to give a
    // different image, which shows that the mark made the difference.
    EXPECT_NE(draw(QStyle::CC_SpinBox, spin, spin.rect.size(), &inner), enabled);
}

TEST_P(ComplexControls, WrongOptionKindsDrawNothing)
{
    QStyleOptionComplex plain;
    plain.rect = QRect(0, 0, 60, 30);
    plain.state = QStyle::State_Enabled;
    plain.subControls = QStyle::SC_All;
    QStyleOptionComboBox combo;
    combo.rect = plain.rect;
    combo.subControls = QStyle::SC_All;
    // Each control gets either a bare complex option or one meant for another control. Reading it
    // as the expected type would go beyond what the object holds, so the style has to refuse it.
    const std::pair<QStyle::ComplexControl, const QStyleOptionComplex*> cases[] = {
        {QStyle::CC_SpinBox, &combo},  {QStyle::CC_ComboBox, &plain}, {QStyle::CC_ScrollBar, &plain},
        {QStyle::CC_Slider, &combo},   {QStyle::CC_ToolButton, &plain}, {QStyle::CC_GroupBox, &plain},
        {CC_NewsButton, &combo},       {CC_ColorSlider, &plain},
    };
    for (const auto& [control, option] : cases) {
        const QImage image = draw(control, *option, QSize(60, 30));
        // All 1800 pixels must still be canvas.
        EXPECT_EQ(countColour(image, canvasColour), 60 * 30) << int(control);
    }
}

TEST_P(ComplexControls, TabBarScrollButtonPointsItsWay)
{
    QTabBar bar;
    // The tab bar as parent is what makes this a scroll button; the same pointer is passed as the
    // widget when drawing.
    QToolButton button(&bar);
    button.setArrowType(Qt::LeftArrow);
    QStyleOptionToolButton option;
    // Fills state, rectangle and palette from the widget, so the test's own values have to be set
    // after it.
    option.initFrom(&button);
    option.palette = complexPalette();
    option.rect = QRect(0, 0, static_cast<int>(20 * GetParam()), static_cast<int>(20 * GetParam()));
    option.state = QStyle::State_Enabled;
    option.arrowType = Qt::LeftArrow;
    const QColor arrow = extendedPaletteColor(*style().extendedPalette(), SliderArrow, brightText);
    const QImage image = draw(QStyle::CC_ToolButton, option, option.rect.size(), &button);
    // The wedge has four columns at scale 1 and eight at scale 2.
    const int lines = 4 * s();
    // A left-pointing wedge: one pixel at its tip, 2 x lines - 1 at its base.
    const QPoint c = option.rect.adjusted(0, 0, -2, -1).center();
    // At scale 1 the 20 x 20 button gives a centre of 8,9, so the tip is in column 6. The wedge
    // widens by one pixel up and down in each column to its base in column 9, and column 10 is
    // already outside.
    const int tip = c.x() - 2 * s();
    EXPECT_EQ(at(image, tip, c.y()), arrow);
    EXPECT_NE(at(image, tip, c.y() - 1), arrow);
    EXPECT_EQ(at(image, tip + lines - 1, c.y() - (lines - 1)), arrow);
    EXPECT_NE(at(image, tip + lines, c.y()), arrow);
}

// Both scales are whole numbers, which s() needs to be exact.
INSTANTIATE_TEST_SUITE_P(Scales, ComplexControls, ::testing::Values(1.0, 2.0));

TEST(TextHalo, StrongestHalfwayAndClearOnGlyphsAndBeyondTheRadius)
{
    const int r = 5;
    // The one glyph pixel sits in the middle with 20 columns and 10 rows on each side, so a halo
    // of radius 5 never meets the image's edge.
    QImage text(41, 21, QImage::Format_ARGB32);
    text.fill(Qt::transparent);
    text.setPixel(20, 10, qRgba(0, 0, 0, 255));
    text.setPixel(21, 10, qRgba(0, 0, 0, 20));  // too faint to count as a glyph
    const QImage halo = haloAround(text, r, brightText);
    const auto alphaAt = [&](int dx) { return qAlpha(halo.pixel(20 + dx, 10)); };
    // The glyph itself stays clear, so the halo does not tint the text.
    EXPECT_EQ(alphaAt(0), 0);
    EXPECT_EQ(alphaAt(3), 128);  // distance 3 = (r + 1) / 2
    // The alpha falls off from the middle distance with the square of 1 - 2 x the difference. At
    // distance 1 the difference is 0.5 - 1/6 = 1/3, which leaves 1/3, squared 1/9, and 128 / 9
    // rounds to 14. The faint pixel is at this spot and gets halo like any empty one.
    EXPECT_EQ(alphaAt(1), qRound(128 * (1 - 2 * (0.5 - 1 / 6.0)) * (1 - 2 * (0.5 - 1 / 6.0))));
    EXPECT_GT(alphaAt(3), alphaAt(2));
    EXPECT_GT(alphaAt(3), alphaAt(4));
    // Distance 6 is r + 1, where the fall-off reaches 0; distance 10 must not come out of the
    // square as a new rise.
    EXPECT_EQ(alphaAt(6), 0);
    EXPECT_EQ(alphaAt(10), 0);
    // Within r in both directions but at a squared distance of 41, beyond (r + 1)^2.
    EXPECT_EQ(qAlpha(halo.pixel(20 + 5, 10 + 4)), 0);
    // The squared distance is 32, inside the limit of 36, so a little halo remains.
    EXPECT_GT(qAlpha(halo.pixel(20 + 4, 10 + 4)), 0);
    // Compares the colour without its alpha, at the halo's strongest point.
    EXPECT_EQ(QColor(halo.pixel(23, 10)).rgb(), brightText.rgb());
}

} // namespace
