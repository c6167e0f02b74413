// Pairing tablet events with the mouse events Qt makes of them.

#include "dataview/PenTracker.h"

#include <gtest/gtest.h>

namespace {

using namespace Vemra::DataView;

TEST(PenTracker, AMouseEventWithin150MsCarriesThePenStateOnce)
{
    struct Case {
        uint64_t lag;
        bool carried;
    };
    // Each lag gets its own tracker, because a match uses up the record. The limit is exclusive:
    // 149 ms still matches and 150 ms does not.
    for (const Case c : {Case{100, true}, Case{149, true}, Case{150, false}, Case{200, false}}) {
        PenTracker tracker;
        PenState pen;
        pen.pressure = 0.4f;
        tracker.record(QEvent::TabletPress, pen, 1000);
        const PenState* match = tracker.match(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 1000 + c.lag);
        EXPECT_EQ(match != nullptr, c.carried) << c.lag;
        if (match) {
            EXPECT_FLOAT_EQ(match->pressure, 0.4f);
        }
    }
    PenTracker tracker;
    tracker.record(QEvent::TabletMove, {}, 10);
    EXPECT_NE(tracker.match(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 20), nullptr);
    EXPECT_EQ(tracker.match(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 30), nullptr) << "used once";
}

TEST(PenTracker, ALateReleaseOfAPenButtonTakesTheLatestPenState)
{
    PenTracker tracker;
    PenState pressed;
    pressed.pressure = 0.9f;
    tracker.record(QEvent::TabletPress, pressed, 100);
    ASSERT_NE(tracker.match(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 110), nullptr);
    PenState moved;
    moved.pressure = 0.2f;
    tracker.record(QEvent::TabletMove, moved, 200);
    // The move was recorded at 200, so a release at 900 is far beyond the 150 ms limit. It matches
    // because the left button went down with the pen, and it carries the newest pressure, 0.2, not
    // the 0.9 of the press.
    const PenState* release = tracker.match(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 900);
    ASSERT_NE(release, nullptr);
    EXPECT_FLOAT_EQ(release->pressure, 0.2f);
    // The first release ended the pen's hold on the button, so a second one finds nothing.
    EXPECT_EQ(tracker.match(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 910), nullptr);
    // The press recorded at 100 was already used at 110, yet a double click at 150 may still
    // match.
    EXPECT_NE(tracker.match(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, 150), nullptr)
        << "a double click within 60 ms of the used press";
}

} // namespace
