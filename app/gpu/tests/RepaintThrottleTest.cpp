/*
 * Drives the repaint throttle by hand, without an event loop or real time. A fake host supplies
 * the clock, the timer table and the conditions; the tests move the clock, call timerFired()
 * themselves and then look at the timers left and the updates requested. Since nothing fires by
 * itself, every step is repeatable.
 */
#include "gpu/RepaintThrottle.h"

#include <gtest/gtest.h>

#include <map>

using namespace Vemra::GPU;

namespace {

// A fake clock and timer table; the viewport's conditions are plain flags.
struct FakeHost : RepaintThrottle::Host {
    bool shown = true;
    bool context = true;
    bool active = true;
    bool pointerInside = false;
    int updates = 0;
    // Ids start at 1, because the tests read a timer id of 0 as no timer running.
    int nextId = 1;
    std::map<int, int> timers; // id -> period
    int64_t now = 1000;

    bool canShow() const override { return shown; }
    bool hasContext() const override { return context; }
    bool applicationActive() const override { return active; }
    bool pointerInViewport() const override { return pointerInside; }
    void requestUpdate() override { ++updates; }
    int startTimer(int periodMs) override
    {
        timers[nextId] = periodMs;
        return nextId++;
    }
    // Killed timers leave the table, so its size is the number still running.
    void killTimer(int id) override { timers.erase(id); }
    int64_t elapsedMs() const override { return now; }
};

// The host is declared before the throttle that uses it, so it is constructed first and destroyed
// last.
struct Throttle : ::testing::Test {
    FakeHost host;
    RepaintThrottle throttle{host};

    // Throws when no timer is running, which fails the test.
    int period() const { return host.timers.at(throttle.timerId()); }
};

} // namespace

TEST_F(Throttle, ANearerRequestReplacesTheTimerALaterOneKeepsIt)
{
    throttle.repaint(1);
    const int first = throttle.timerId();
    // The timer period is half the interval in whole milliseconds: 1 gives 0 and 500 gives 250.
    EXPECT_EQ(period(), 0);
    throttle.repaint(500);
    EXPECT_EQ(throttle.timerId(), first);
    EXPECT_EQ(throttle.interval(), 1);

    // The first call ends a frame with requests still pending; once they are cleared, the next one
    // leaves no timer.
    throttle.frameDone();
    throttle.clearPending();
    throttle.frameDone();
    EXPECT_TRUE(host.timers.empty());

    throttle.repaint(500);
    EXPECT_EQ(period(), 250);
    throttle.repaint(1);
    EXPECT_EQ(throttle.interval(), 1);
    EXPECT_EQ(period(), 0);
    EXPECT_EQ(host.timers.size(), 1u);
    // Both requests count, although the second replaced the first one's timer.
    EXPECT_EQ(throttle.pendingRepaints(), 2);
}

TEST_F(Throttle, FiresOnceTheIntervalHasPassedAndCountsTicks)
{
    throttle.repaint(500);
    // One millisecond short of the interval, a firing must not update; after that, a foreign timer
    // id must not either.
    host.now += 499;
    throttle.timerFired(throttle.timerId());
    EXPECT_EQ(host.updates, 0);
    host.now += 1;
    throttle.timerFired(throttle.timerId() + 7);
    EXPECT_EQ(host.updates, 0);
    throttle.timerFired(throttle.timerId());
    EXPECT_EQ(host.updates, 1);
    // Ticks are whole steps of 32 ms: 500 / 32 = 15.
    EXPECT_EQ(throttle.animationTicks(), 500u / 32);
    EXPECT_TRUE(throttle.tickFlag());
}

// The request is still pending when the frame ends, so the throttle goes on with the tick length
// as its interval, not with 1 ms.
TEST_F(Throttle, RequestsRaisedDuringAFrameGoOnAtOneFramePerTick)
{
    throttle.repaint(1);
    throttle.frameDone();
    EXPECT_EQ(throttle.interval(), RepaintThrottle::kTickMs);
    EXPECT_EQ(period(), RepaintThrottle::kTickMs / 2);
    EXPECT_FALSE(throttle.tickFlag());
}

TEST_F(Throttle, AnInactiveApplicationStopsTheTimerInsteadOfSleeping)
{
    host.active = false;
    throttle.repaint(100);
    host.now += 100;
    throttle.timerFired(throttle.timerId());
    EXPECT_EQ(throttle.timerId(), 0);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_EQ(host.updates, 0);
    // The request survives the stopped timer, which gives resume() something to continue.
    EXPECT_EQ(throttle.pendingRepaints(), 1);

    // The application is still inactive; the pointer being in the viewport is enough to let
    // updates through.
    host.pointerInside = true;
    throttle.resume();
    ASSERT_NE(throttle.timerId(), 0);
    host.now += 32;
    throttle.timerFired(throttle.timerId());
    EXPECT_EQ(host.updates, 1);
}

TEST_F(Throttle, WithoutAContextTheTimerStopsUntilOneAppears)
{
    host.context = false;
    throttle.repaint(1);
    host.now += 1;
    throttle.timerFired(throttle.timerId());
    // The timer is removed rather than left polling for a context, so resume() has to be called
    // once there is one.
    EXPECT_TRUE(host.timers.empty());
    host.context = true;
    throttle.resume();
    EXPECT_EQ(host.timers.size(), 1u);
    // Nothing pending: nothing to resume.
    throttle.clearPending();
    throttle.frameDone();
    throttle.resume();
    EXPECT_TRUE(host.timers.empty());
}

TEST_F(Throttle, NearRequestsOfAnInactiveApplicationUpdateAtOnceHiddenOnesNothing)
{
    host.active = false;
    // An interval of 1 skips the timer and leaves nothing pending, unlike the interval of 100 in
    // the inactive case above.
    throttle.repaint(1);
    EXPECT_EQ(host.updates, 1);
    EXPECT_EQ(throttle.pendingRepaints(), 0);
    // While hidden, a request is dropped, not kept for later.
    host.shown = false;
    throttle.repaint(500);
    EXPECT_EQ(throttle.pendingRepaints(), 0);
    EXPECT_TRUE(host.timers.empty());
}
