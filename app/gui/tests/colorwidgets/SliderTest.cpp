// General and colour sliders and the channel row: where a click lands, when a final value is
// reported, and how the row keeps slider and spin box in step.

#include "ColourFixture.h"
#include "gui/controls/GeneralSlider.h"
#include "gui/controls/SliderAndSpinBox.h"
#include "gui/controls/VemraSpinBox.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

namespace {

using Vemra::GUI::ColorSliderNew;
using Vemra::GUI::GeneralSlider;
using Vemra::GUI::SliderAndSpinBox;

using Sliders = GuiTest::SkinFixture;

using GuiTest::sendMouse;

// A 100-pixel colour slider over 0..99 with the half-length 5 of scale 1.
struct HundredPixelSlider {
    // The half-length 5 is kept free at both ends, so the handle's centre travels from x = 5 to x
    // = 94, which is 89 steps for the 99 steps of the range.
    HundredPixelSlider()
    {
        slider.setOrientation(Qt::Horizontal);
        slider.setRange(0, 99);
        slider.resize(100, 16);
    }
    ColorSliderNew slider;
};

TEST_F(Sliders, ClickMapsThroughTheUsableLengthAndClampsOutside)
{
    HundredPixelSlider fixture;
    ASSERT_EQ(fixture.slider.handleHalfLength(), 5);
    // Within the usable length, x = 50 gives (50 - 5) * 99 / 89, about 50.06, hence 50. The last
    // two clicks lie outside it, at the widget's outer pixels, and end at the limits of the range.
    const std::pair<int, int> clicks[] = {{5, 0}, {94, 99}, {50, 50}, {0, 0}, {99, 99}};
    for (const auto& [x, expected] : clicks) {
        SCOPED_TRACE(x);
        QTest::mouseClick(&fixture.slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, 8));
        EXPECT_EQ(fixture.slider.value(), expected);
    }
    // valueFromPoint() itself does not clamp: x = 0 is 5 pixels before the start and gives a
    // negative number. The limit is applied when the value is set, so callers that use the result
    // directly must expect values outside the range.
    EXPECT_LT(fixture.slider.valueFromPoint(QPoint(0, 8)), 0);
}

TEST_F(Sliders, VerticalSlidersGrowUpwardsUnlessInverted)
{
    ColorSliderNew slider;
    slider.setOrientation(Qt::Vertical);
    slider.setRange(0, 99);
    slider.resize(16, 100);
    // y grows downwards while the value grows upwards, so the minimum is at y = 94, near the
    // bottom. Inverting the appearance exchanges the two ends.
    EXPECT_EQ(slider.valueFromPoint(QPoint(8, 94)), 0);
    EXPECT_EQ(slider.valueFromPoint(QPoint(8, 5)), 99);
    slider.setInvertedAppearance(true);
    EXPECT_EQ(slider.valueFromPoint(QPoint(8, 5)), 0);
    EXPECT_EQ(slider.valueFromPoint(QPoint(8, 94)), 99);
}

TEST_F(Sliders, ASliderNoLongerThanItsHandleGivesTheMinimum)
{
    ColorSliderNew slider;
    slider.setOrientation(Qt::Horizontal);
    slider.setRange(10, 20);
    // With 5 pixels free at both ends, a width of 11 leaves one position and no distance to divide
    // by, and the smaller widths leave less than that. All three must give the minimum 10 and a
    // marker at 0.
    for (const int width : {1, 10, 11}) {
        SCOPED_TRACE(width);
        slider.resize(width, 16);
        EXPECT_EQ(slider.valueFromPoint(QPoint(width / 2, 8)), 10);
        EXPECT_EQ(slider.markerPosition(), 0);
    }
}

TEST_F(Sliders, ADragReportsItsFinalValueOnceAtTheRelease)
{
    HundredPixelSlider fixture;
    QSignalSpy finals(&fixture.slider, &GeneralSlider::finalizedValue);
    // Events are sent singly to control which buttons count as held. A move carries no button of
    // its own, but the held set still names the left one.
    sendMouse(&fixture.slider, QEvent::MouseButtonPress, QPoint(20, 8), Qt::LeftButton, Qt::LeftButton);
    sendMouse(&fixture.slider, QEvent::MouseMove, QPoint(40, 8), Qt::NoButton, Qt::LeftButton);
    sendMouse(&fixture.slider, QEvent::MouseMove, QPoint(60, 8), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(finals.isEmpty());
    sendMouse(&fixture.slider, QEvent::MouseButtonRelease, QPoint(70, 8), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(finals.size(), 1);
    // The value comes from the release point x = 70, not from the last move at x = 60.
    EXPECT_EQ(finals.at(0).at(0).toInt(), fixture.slider.valueFromPoint(QPoint(70, 8)));
}

TEST_F(Sliders, AReleaseOutsideTheWindowStillEndsTheDrag)
{
    HundredPixelSlider fixture;
    QSignalSpy finals(&fixture.slider, &GeneralSlider::finalizedValue);
    sendMouse(&fixture.slider, QEvent::MouseButtonPress, QPoint(20, 8), Qt::LeftButton, Qt::LeftButton);
    // The button went up elsewhere: the next move comes without it.
    sendMouse(&fixture.slider, QEvent::MouseMove, QPoint(50, 8), Qt::NoButton, Qt::NoButton);
    ASSERT_EQ(finals.size(), 1);
    // The move that reveals the lost release still sets the value from its own position before the
    // drag ends, so 50 is reported and not the value at x = 20.
    EXPECT_EQ(finals.at(0).at(0).toInt(), 50);
    EXPECT_FALSE(fixture.slider.isPressed());
}

TEST_F(Sliders, KeysReportAtOnce)
{
    HundredPixelSlider fixture;
    QSignalSpy finals(&fixture.slider, &GeneralSlider::finalizedValue);
    QTest::keyClick(&fixture.slider, Qt::Key_Right);
    // A key has no drag to wait for, so the step from 0 to 1 is final as soon as it is made.
    ASSERT_EQ(finals.size(), 1);
    EXPECT_EQ(finals.at(0).at(0).toInt(), 1);
}

TEST_F(Sliders, GrooveBrushFollowsTheStops)
{
    HundredPixelSlider fixture;
    EXPECT_EQ(fixture.slider.grooveBrush().color(), QColor(Qt::transparent));
    fixture.slider.setColors({QColor(Qt::red)});
    const QGradient* uniform = fixture.slider.grooveBrush().gradient();
    ASSERT_NE(uniform, nullptr);
    // A single colour is given twice, at both ends, so one stop needs no separate way of painting.
    ASSERT_EQ(uniform->stops().size(), 2);
    EXPECT_EQ(uniform->stops().front().second, QColor(Qt::red));
    EXPECT_EQ(uniform->stops().back().second, QColor(Qt::red));
    fixture.slider.setColors({QColor(Qt::black), QColor(Qt::gray), QColor(Qt::white)});
    const auto* ramp = static_cast<const QLinearGradient*>(fixture.slider.grooveBrush().gradient());
    ASSERT_EQ(ramp->stops().size(), 3);
    EXPECT_DOUBLE_EQ(ramp->stops().at(1).first, 0.5);
    // The ramp is inset by the half-length at both ends, so the colours line up with the handle's
    // centre rather than with the widget's edges.
    EXPECT_EQ(ramp->start(), QPointF(5, 0));
    EXPECT_EQ(ramp->finalStop(), QPointF(95, 0));
    // An empty list must drop the earlier gradient and bring back the plain transparent brush.
    fixture.slider.setColors({});
    EXPECT_EQ(fixture.slider.grooveBrush().color(), QColor(Qt::transparent));
}

TEST_F(Sliders, RowMapsSpinValuesToCoarsePositions)
{
    SliderAndSpinBox row;
    row.setRange(0, 359);
    // The slider has the 100 positions 0..99 for 360 values. Position is value * 99 / 359,
    // rounded: 1 gives 0.28 and stays at 0, 2 gives 0.55 and moves to 1, and 5 gives 1.38 and is
    // still 1.
    const std::pair<int, int> positions[] = {{0, 0}, {1, 0}, {2, 1}, {5, 1}, {359, 99}};
    for (const auto& [value, position] : positions)
        EXPECT_EQ(row.sliderPositionOf(value), position) << value;

    // Every typed value counts, also one that leaves the coarse slider where it is.
    QSignalSpy changes(&row, &SliderAndSpinBox::valueChanged);
    // Going from 4 to 5 leaves the slider at position 1, so a row that announced only slider
    // movements would lose the 5.
    const std::pair<int, int> typed[] = {{1, 0}, {4, 1}, {5, 1}};
    for (const auto& [value, position] : typed) {
        row.spinBox()->spinBox()->setValue(value);
        ASSERT_FALSE(changes.isEmpty()) << value;
        // The number must be the typed one and not one worked out again from the slider, whose
        // position 1 covers the values 2 to 5. Taking the entry out of the list lets the next
        // check prove that there was no second one.
        EXPECT_EQ(changes.takeLast().at(0).toInt(), value);
        EXPECT_TRUE(changes.isEmpty()) << "announced once: " << value;
        EXPECT_EQ(row.slider()->value(), position) << value;
    }
}

TEST_F(Sliders, RowSliderSetsTheSpinBox)
{
    SliderAndSpinBox row;
    row.setRange(0, 100);
    QSignalSpy changes(&row, &SliderAndSpinBox::valueChanged);
    // Position 99 is the slider's end and must reach the end of the range, 100. Slider and spin
    // box both change here, yet the row announces the value once.
    row.slider()->setValue(99);
    EXPECT_EQ(row.value(), 100);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0).at(0).toInt(), 100);
}

TEST_F(Sliders, RowSetValueAnnouncesNothing)
{
    SliderAndSpinBox row;
    row.setRange(-128, 127);
    QSignalSpy changes(&row, &SliderAndSpinBox::valueChanged);
    row.setValue(0);
    EXPECT_EQ(row.value(), 0);
    // The coarse slider has to follow a value set by the program too, although neither control's
    // change may leave the row as a signal.
    EXPECT_EQ(row.slider()->value(), row.sliderPositionOf(0));
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(Sliders, AOneValueRowStaysAtTheStart)
{
    SliderAndSpinBox row;
    // Both limits are 7, so the range has no width to divide by. The position is then 0, and even
    // a position in the middle of the slider converts back to 7.
    row.setRange(7, 7);
    row.setValue(7);
    EXPECT_EQ(row.sliderPositionOf(7), 0);
    EXPECT_EQ(row.spinValueOf(50), 7);
    EXPECT_EQ(row.slider()->value(), 0);
}

} // namespace
