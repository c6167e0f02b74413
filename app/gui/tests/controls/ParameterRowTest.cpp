// The parameter row and its slider: what goes out while the user drags, types or turns the
// wheel, the commit with its step, and the double range.

#include "../GuiTestSupport.h"

#include "gui/controls/SkinnedSlider.h"
#include "gui/controls/VemraParam.h"

#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleOptionSlider>
#include <QtTest/QTest>

namespace {

using GuiTest::spinFor;
using GuiTest::spinUntil;

// The row is rebuilt for each test with the range 0..100 and the value 10. The tests attach their
// spies later, so nothing from this preparation is counted.
struct ParameterRow : GuiTest::SkinFixture {
    void SetUp() override
    {
        // The skin must be in place before the first widget is made, which is why the row is
        // created here and not as a plain member.
        SkinFixture::SetUp();
        row = std::make_unique<VemraParam>();
        row->setRange(0, 100);
        row->setValue(10);
    }

    // The three announcements of a commit, as (double, int, text) of the last one.
    struct Announcements {
        // valueChanged exists with three argument types, so each spy has to name the overload it
        // listens to.
        explicit Announcements(VemraParam& row)
            : doubles(&row, qOverload<double>(&VemraParam::valueChanged)),
              ints(&row, qOverload<int>(&VemraParam::valueChanged)),
              texts(&row, qOverload<const QString&>(&VemraParam::valueChanged))
        {
        }
        int count() const { return ints.count(); }
        // The last entry exists only after an announcement, so check count() before asking for it;
        // the same holds for lastDouble().
        int lastInt() const { return ints.last().at(0).toInt(); }
        double lastDouble() const { return doubles.last().at(0).toDouble(); }
        QSignalSpy doubles;
        QSignalSpy ints;
        QSignalSpy texts;
    };

    // Commits a typed value as editing finished does.
    void commit(int value)
    {
        {
            // Keeps the spin box quiet while the number is put in, so the row learns of it through
            // the end of editing alone. The inner block ends before that call, and the spin box's
            // signals work again by then.
            const QSignalBlocker quiet(row->spinBox());
            row->spinBox()->setValue(value);
        }
        row->ParamBoxEndEditing();
    }

    std::unique_ptr<VemraParam> row;
};

TEST_F(ParameterRow, ADragAnnouncesEachValueAtOnceAndCommitsOnce250MsLater)
{
    QSignalSpy moves(row.get(), &VemraParam::sliderChanged);
    Announcements announced(*row);
    for (int v = 11; v <= 20; ++v)
        row->slider()->setValue(v);
    // The ten values all differ from the one before, and each goes out through sliderChanged
    // without waiting.
    ASSERT_EQ(moves.count(), 10);
    EXPECT_EQ(moves.last().at(0).toInt(), 20);
    EXPECT_EQ(row->spinBox()->value(), 20);
    // 150 ms is inside the delay of 250 ms, so the commit must still be pending.
    spinFor(150);
    EXPECT_EQ(announced.count(), 0);
    ASSERT_TRUE(spinUntil([&] { return announced.count() == 1; }, 400));
    EXPECT_EQ(announced.lastInt(), 20);
    EXPECT_EQ(announced.texts.last().at(0).toString(), QStringLiteral("20"));
    // Long enough for a second commit to show up if the timer were running on or had been started
    // once per value.
    spinFor(300);
    EXPECT_EQ(announced.count(), 1);

    // A release within the 250 ms commits at once and stops the timer.
    row->slider()->setValue(30);
    // Stands in for the slider's own signal at the end of a drag.
    emit row->slider()->calculateNowSignal();
    EXPECT_EQ(announced.count(), 2);
    // Longer than the delay, so a timer that was still running would have added a third
    // announcement.
    spinFor(350);
    EXPECT_EQ(announced.count(), 2);
}

TEST_F(ParameterRow, ACommitSnapsToTheStepRoundingHalvesUp)
{
    struct Case {
        int step;
        int typed;
        int committed;
    };
    // 12 / 5 is 2.4 and goes down to 10, 13 / 5 is 2.6 and goes up to 15, and 7 / 2 is exactly 3.5
    // and goes up to 8. The first case ends at the 10 the row started with and is announced all
    // the same.
    for (const Case c : {Case{5, 12, 10}, Case{5, 13, 15}, Case{2, 7, 8}, Case{1, 7, 7}}) {
        row->setSteps(c.step);
        Announcements announced(*row);
        commit(c.typed);
        ASSERT_EQ(announced.count(), 1) << c.typed;
        EXPECT_EQ(announced.lastInt(), c.committed) << c.step << " " << c.typed;
        // The spin box must show the snapped number, not the one that was typed.
        EXPECT_EQ(row->spinBox()->value(), c.committed);
        EXPECT_EQ(row->value(), c.committed);
    }
    Announcements again(*row);
    row->ParamBoxEndEditing();
    EXPECT_EQ(again.count(), 0) << "an unchanged value is not announced twice";
}

TEST_F(ParameterRow, ADoubleRangeMapsTheIntegersOntoAFallingLine)
{
    // Integer 0 stands for 6 and 100 for 1.9, so the double falls as the integer rises: 50 gives 6
    // - 4.1 * 50 / 100 = 3.95.
    row->setRange(0, 100, 6, 1.9);
    for (const auto& [typed, expected] : {std::pair{0, 6.0}, std::pair{100, 1.9}, std::pair{50, 3.95}}) {
        Announcements announced(*row);
        commit(typed);
        ASSERT_EQ(announced.count(), 1) << typed;
        EXPECT_DOUBLE_EQ(announced.lastDouble(), expected) << typed;
    }
    // The mapping also works backwards: the double 1.9 selects the integer 100, away from the 50
    // committed last.
    row->setValue(1.9);
    EXPECT_EQ(row->value(), 100);
    row->setRange(0, 100, 0, 0);
    EXPECT_DOUBLE_EQ(row->doubleValue(), 1.9) << "two zeros keep the earlier double range";
}

TEST_F(ParameterRow, ProgramValuesAreClampedAndNeverAnnounced)
{
    QSignalSpy moves(row.get(), &VemraParam::sliderChanged);
    Announcements announced(*row);
    // 500 is cut to 100. The move goes out through sliderChanged, but a value from the program is
    // not a commit and stays out of valueChanged.
    row->setValue(500);
    EXPECT_EQ(row->value(), 100);
    ASSERT_EQ(moves.count(), 1);
    row->setValue(100);
    EXPECT_EQ(moves.count(), 1) << "the current value emits nothing";
    // The end of editing with nothing edited must not turn the program's value into an
    // announcement.
    row->ParamBoxEndEditing();
    EXPECT_EQ(announced.count(), 0);
    row->setEnabled(false);
    row->slider()->setValue(40);
    EXPECT_EQ(row->spinBox()->value(), 40) << "a disabled row still keeps its controls in step";
    // The count is still 1: in a disabled row the controls follow each other silently.
    EXPECT_EQ(moves.count(), 1);
}

TEST_F(ParameterRow, CaptionsLoseTheirUnit)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Denoise, %"), QStringLiteral("Denoise")},
        {QStringLiteral("Size (px) here, more"), QStringLiteral("Size (px) here")},
        {QStringLiteral("Width (px)"), QStringLiteral("Width ")},
        {QStringLiteral("Sharpness"), QStringLiteral("Sharpness")},
        {QString::fromUtf8("\u9510\u5ea6\u3001%"), QString::fromUtf8("\u9510\u5ea6")},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(VemraParam::cutCaption(text), shown) << text.toStdString();
}

TEST_F(ParameterRow, TheSliderAnnouncesAtTheEndOfADragAndAfterTheWheelRests)
{
    VemraSlider slider;
    slider.setOrientation(Qt::Horizontal);
    slider.setRange(0, 100);
    slider.resize(200, 20);
    // As the navigator has it: moves without a button reach the slider.
    slider.setMouseTracking(true);
    slider.show();
    QSignalSpy now(&slider, &VemraSlider::calculateNowSignal);
    // The option describes the slider to its style, which then tells where the handle is. The
    // press has to hit the handle to begin a drag; elsewhere on the groove it could be taken as a
    // click.
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = Qt::Horizontal;
    option.minimum = 0;
    option.maximum = 100;
    option.sliderPosition = option.sliderValue = slider.value();
    const QPoint handle =
        slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider).center();
    QMouseEvent press(QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &press);
    QMouseEvent drag(QEvent::MouseMove, handle + QPoint(60, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &drag);
    // The drag is still going on, so the value may have moved but no end has been announced.
    EXPECT_EQ(now.count(), 0);
    // The release went elsewhere: the next move without the button makes it up.
    QMouseEvent lost(QEvent::MouseMove, handle + QPoint(70, 0), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &lost);
    EXPECT_EQ(now.count(), 1);
    EXPECT_GT(slider.value(), 0);

    for (int i = 0; i < 3; ++i) {
        // One notch of a wheel is an angle of 120. The three steps come 100 ms apart, each before
        // the wheel has rested.
        QWheelEvent step(QPointF(50, 10), QPointF(slider.mapToGlobal(QPoint(50, 10))), QPoint(), QPoint(0, 120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&slider, &step);
        spinFor(100);
    }
    EXPECT_EQ(now.count(), 1);
    spinFor(300);
    // The loop's last 100 ms and these 300 make up the 400. The first step is 600 ms back by now,
    // so the wait is measured from the latest one.
    EXPECT_EQ(now.count(), 1) << "not yet: 400 ms after the third step";
    EXPECT_TRUE(spinUntil([&] { return now.count() == 2; }, 300));
    // The rest after the wheel is announced once and not repeated while nothing moves.
    spinFor(600);
    EXPECT_EQ(now.count(), 2);
}

} // namespace
