// The throttled spin box: what it announces while the user steps with focus, without focus,
// and when code sets a value.

#include "../GuiTestSupport.h"

#include "gui/controls/VemraSpinBox.h"

#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest/QTest>

#include <algorithm>

namespace {

using GuiTest::spinFor;
using GuiTest::spinUntil;

// The box has no parent and is not shown, so it never holds real keyboard focus. The tests stand
// in for focus with events sent to the inner box.
struct SpinBoxThrottle : GuiTest::SkinFixture {
    void SetUp() override
    {
        SkinFixture::SetUp();
        box = std::make_unique<VemraSpinBox>();
        box->setMaximum(1000);
        box->resize(80, 24);
    }

    // The inner box takes keyboard focus as the user's tab key gives it.
    void focus(VemraSpinBox& target, Qt::FocusReason reason = Qt::TabFocusReason)
    {
        // Sent straight to the inner box, which needs no active window. Throttling therefore has
        // to follow the focus events, since hasFocus() stays false.
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(target.spinBox(), &in);
    }

    std::unique_ptr<VemraSpinBox> box;
};

TEST_F(SpinBoxThrottle, FocusedSteppingAnnouncesOnceAfterItRestsAndFinalizesAtTheEnd)
{
    // Times are measured, not assumed: on a loaded machine a pause between two steps can
    // outlast the throttle, and then an announcement in that pause is right.
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> steps;
    std::vector<std::pair<qint64, int>> announced;
    QObject::connect(box.get(), &VemraSpinBox::valueChanged, [&](int v) { announced.emplace_back(clock.elapsed(), v); });
    QSignalSpy finalized(box.get(), &VemraSpinBox::finalizedValue);
    focus(*box);
    bool pausedTooLong = false;
    for (int step = 0; step < 5; ++step) {
        // A gap of 200 ms already counts as too long, slightly below the 7 * 32 = 224 ms checked
        // further down. A borderline run then skips the check on the count instead of failing it.
        if (!steps.empty())
            pausedTooLong |= clock.elapsed() - steps.back() >= 200;
        // Noted before the step is made, so an announcement sent from inside stepBy() still finds
        // its own step in the list and fails the distance check.
        steps.push_back(clock.elapsed());
        box->spinBox()->stepBy(1);
        spinFor(100);
    }
    ASSERT_TRUE(spinUntil([&] { return !announced.empty() && announced.back().second == 5; }, 2000));
    // Longer than 224 ms, so a second, late announcement would still arrive in time to be counted.
    spinFor(300);
    for (const auto& [when, value] : announced) {
        // upper_bound() finds the first step after the announcement, and the one before it is the
        // last step made by then. With steps at 0, 100, 200, 300 and 400 ms and an announcement at
        // 640, that is 400 and the distance is 240.
        const qint64 lastStep = *std::prev(std::upper_bound(steps.begin(), steps.end(), when));
        EXPECT_GE(when - lastStep, 7 * 32) << "value " << value << " announced while still stepping";
    }
    if (!pausedTooLong) {
        EXPECT_EQ(announced.size(), 1u);
    }
    EXPECT_EQ(finalized.count(), 0);

    // Qt signals are public, so the end of editing can be raised directly without an Enter key or
    // a loss of focus.
    emit box->spinBox()->editingFinished();
    ASSERT_EQ(finalized.count(), 1);
    EXPECT_EQ(finalized.at(0).at(0).toInt(), 5);
    EXPECT_EQ(announced.back().second, 5);
}

TEST_F(SpinBoxThrottle, EditingFinishedFlushesAWaitingValueFirst)
{
    // Both handlers write to one list, because two separate spies could not tell which signal came
    // first.
    QList<QString> order;
    QObject::connect(box.get(), &VemraSpinBox::valueChanged, [&](int v) { order << QStringLiteral("value %1").arg(v); });
    QObject::connect(box.get(), &VemraSpinBox::finalizedValue, [&](int v) { order << QStringLiteral("final %1").arg(v); });
    focus(*box);
    // With focus this value is only waiting. The end of editing has to send it out at once, before
    // the final value.
    box->spinBox()->setValue(42);
    emit box->spinBox()->editingFinished();
    EXPECT_EQ(order, (QList<QString>{"value 42", "final 42"}));
    spinFor(350);
    EXPECT_EQ(order.size(), 2) << "the stopped throttle announced again";
}

TEST_F(SpinBoxThrottle, WithoutFocusEveryChangeIsAnnouncedAtOnce)
{
    QSignalSpy changed(box.get(), &VemraSpinBox::valueChanged);
    for (int v : {3, 4, 9}) {
        box->spinBox()->setValue(v);
        ASSERT_EQ(changed.count(), 1) << v;
        // takeFirst() empties the spy again, so a count of 1 in the next round means exactly one
        // new announcement.
        EXPECT_EQ(changed.takeFirst().at(0).toInt(), v);
    }
    focus(*box);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box->spinBox(), &out);
    box->spinBox()->setValue(10);
    // No event loop runs between the change and this check, so a throttled announcement would not
    // have been counted.
    EXPECT_EQ(changed.count(), 1) << "focus out must end the throttling";
}

TEST_F(SpinBoxThrottle, SetValueAnnouncesNothing)
{
    QSignalSpy changed(box.get(), &VemraSpinBox::valueChanged);
    QSignalSpy finalized(box.get(), &VemraSpinBox::finalizedValue);
    box->setValue(5);
    // Nothing was changed through the inner box, so even the end of editing has no final value to
    // report.
    emit box->spinBox()->editingFinished();
    spinFor(300);
    EXPECT_EQ(box->value(), 5);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(finalized.count(), 0);
}

TEST_F(SpinBoxThrottle, BlockedSignalsReachTheInnerBox)
{
    QSignalSpy inner(box->spinBox(), qOverload<int>(&QSpinBox::valueChanged));
    box->setValue(7);
    // The inner box does emit for a value set by code; it is the outer box that keeps quiet about
    // it.
    EXPECT_EQ(inner.count(), 1);
    box->blockSignals(true);
    // blockSignals() is not virtual and affects only the object it is called on, so the outer box
    // has to carry its blocked state over to the inner one while it sets the value.
    box->setValue(8);
    EXPECT_EQ(inner.count(), 1);
    EXPECT_FALSE(box->spinBox()->signalsBlocked()) << "the inner box's own state is restored";
}

TEST_F(SpinBoxThrottle, NoThrottledAnnouncementNestsInsideAnother)
{
    VemraSpinBox other;
    other.setMaximum(1000);
    QSignalSpy otherChanged(&other, &VemraSpinBox::valueChanged);
    // -1 means that the handler has not finished yet. The expected result is 0, so 0 could not
    // serve as the starting value.
    int otherDuringHandler = -1;
    QObject::connect(box.get(), &VemraSpinBox::valueChanged, [&] {
        // A handler that runs the event loop while the other box's throttle comes due.
        focus(other);
        other.spinBox()->setValue(11);
        // 400 ms is well past the other box's throttle, so its value 11 comes due while this
        // handler is still running.
        spinFor(400);
        otherDuringHandler = otherChanged.count();
    });
    focus(*box);
    box->spinBox()->setValue(1);
    ASSERT_TRUE(spinUntil([&] { return otherDuringHandler >= 0; }, 3000));
    EXPECT_EQ(otherDuringHandler, 0);
    // The held-back value must not be lost: it arrives once the handler has returned.
    ASSERT_TRUE(spinUntil([&] { return otherChanged.count() == 1; }, 2000));
    EXPECT_EQ(otherChanged.at(0).at(0).toInt(), 11);
}

TEST_F(SpinBoxThrottle, AClickIntoTheBoxSelectsItsWholeText)
{
    QWidget window;
    auto* elsewhere = new QLineEdit(&window);
    elsewhere->setGeometry(120, 10, 60, 24);
    auto* target = new VemraSpinBox(&window);
    target->setMaximum(100000);
    target->setValue(12345);
    target->setGeometry(10, 10, 100, 24);
    window.resize(200, 60);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus has to start elsewhere, so that the click is what brings it into the box.
    elsewhere->setFocus();
    ASSERT_FALSE(target->spinBox()->hasFocus());
    auto* field = target->spinBox()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, field->height() / 2));
    ASSERT_TRUE(target->spinBox()->hasFocus());
    // A mouse press in a line edit places the cursor and clears the selection, so text selected on
    // focus-in alone would not last. The check polls because the selection may come only after the
    // click.
    ASSERT_TRUE(spinUntil([&] { return field->selectedText() == QStringLiteral("12345"); }));
}

TEST_F(SpinBoxThrottle, PropertiesReadAndWriteTheInnerBox)
{
    // setProperty() with an undeclared name quietly creates a dynamic property, so the results are
    // read from the inner box and not back through property().
    box->setProperty("suffix", QStringLiteral(" %"));
    box->setProperty("minimum", 2);
    box->setProperty("singleStep", 5);
    box->setProperty("value", 40);
    EXPECT_EQ(box->spinBox()->suffix(), QStringLiteral(" %"));
    EXPECT_EQ(box->spinBox()->minimum(), 2);
    EXPECT_EQ(box->spinBox()->singleStep(), 5);
    EXPECT_EQ(box->spinBox()->value(), 40);
    // cleanText leaves the suffix out: the box shows "40 %" and this gives "40".
    EXPECT_EQ(box->property("cleanText").toString(), QStringLiteral("40"));
    delete box->spinBox();
    EXPECT_EQ(box->value(), 0) << "a destroyed inner box forwards to nothing";
    // There is no value left to compare; the call only has to return without touching the deleted
    // box.
    box->setValue(3);
}

} // namespace
