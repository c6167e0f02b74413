#pragma once
// Collects a viewport's repaint requests and turns them into widget updates at a bounded
// rate. A request asks for a frame no later than about deferMs from now: a nearer deadline
// replaces a running timer, a later one keeps it. Animation time advances in 32 ms ticks.
//
// The throttle never blocks the GUI thread: when a frame cannot be shown (no context, or the
// application inactive with the pointer outside the viewport) the timer stops with the
// requests still counted, and resume() starts it again when that changes.

#include <cstdint>

namespace Vemra::GPU {

class RepaintThrottle {
public:
    // What the throttle asks of the viewport and its widget; a fake in the tests.
    class Host {
    public:
        virtual bool canShow() const = 0;         // widget present and shown, viewport visible
        virtual bool hasContext() const = 0;
        virtual bool applicationActive() const = 0;
        virtual bool pointerInViewport() const = 0;
        virtual void requestUpdate() = 0;
        virtual int startTimer(int periodMs) = 0; // a coarse timer; returns its id
        virtual void killTimer(int id) = 0;
        virtual int64_t elapsedMs() const = 0;    // a monotonic clock

    protected:
        ~Host() = default;
    };

    static constexpr int kTickMs = 32;

    explicit RepaintThrottle(Host& host);

    void repaint(int deferMs);
    // The timer with this id fired.
    void timerFired(int id);
    // End of a frame, or a test paint that found nothing to paint: goes on at one frame per
    // tick while requests were raised during the frame, else stops.
    void frameDone();
    // A context appeared, the application became active or the pointer entered the viewport.
    void resume();
    // The viewport went off screen: the timer stops, the requests stay counted.
    void suspend() { stop(); }

    // Requests counted since the last test paint; animated items add theirs during it.
    int& pendingRepaints() { return m_pending; }
    void clearPending() { m_pending = 0; }
    int interval() const { return m_interval; }
    int timerId() const { return m_timerId; }
    uint64_t animationTicks() const { return m_ticks; }
    bool tickFlag() const { return m_tickFlag; }

private:
    void start(int intervalMs, int periodMs);
    void stop();

    Host& m_host;
    int m_pending = 0;
    int m_interval = kTickMs;
    int m_timerId = 0;
    int64_t m_reference = 0;
    uint64_t m_ticks = 0;
    bool m_tickFlag = false;
};

} // namespace Vemra::GPU
