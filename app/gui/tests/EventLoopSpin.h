#pragma once
// Waiting in widget tests: run the event loop until something holds, or for a while. Timers,
// posted events and window-system events are all delivered meanwhile.

#include <QCoreApplication>
#include <QElapsedTimer>

namespace EventLoopSpin {

// How long a test waits for an event before it gives up. The limit only keeps a test from
// waiting for ever for what never comes: an event that comes ends the wait at once, and a
// loaded machine under a sanitizer can take many seconds for what takes milliseconds alone.
constexpr int eventLimitMs = 60000;

// Runs the event loop until the condition holds; false when it never did within the limit.
template <class Condition>
bool spinUntil(Condition condition, int limitMs = eventLimitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs the event loop for a while.
inline void spinFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

} // namespace EventLoopSpin
