/*
 * Paces repaints with a host timer: repaint counts requests and starts the timer, timerFired asks
 * for an update once the interval has passed, and frameDone stops the timer or keeps it going
 * while requests are pending. The timer runs at half the interval; measured time, not the number
 * of firings, decides.
 */
#include "gpu/RepaintThrottle.h"

namespace Vemra::GPU {

RepaintThrottle::RepaintThrottle(Host& host)
    : m_host(host)
    , m_reference(host.elapsedMs())
{
}

void RepaintThrottle::repaint(int deferMs)
{
    if (!m_host.canShow())
        return;
    // An inactive application gets near frames at once: no timer runs for it.
    if (m_host.hasContext() && !m_host.applicationActive() && deferMs < kTickMs) {
        m_host.requestUpdate();
        return;
    }
    ++m_pending;
    // Only a delay under half the current interval restarts the timer: at 100, a request for 50
    // changes nothing and 49 restarts it.
    if (m_timerId != 0 && 2 * deferMs >= m_interval)
        return;
    start(deferMs, deferMs / 2);
}

void RepaintThrottle::start(int intervalMs, int periodMs)
{
    // A restart keeps the old reference, so time already waited counts.
    if (m_timerId != 0)
        m_host.killTimer(m_timerId);
    else
        m_reference = m_host.elapsedMs();
    m_interval = intervalMs;
    m_timerId = m_host.startTimer(periodMs);
}

void RepaintThrottle::stop()
{
    if (m_timerId != 0)
        m_host.killTimer(m_timerId);
    m_timerId = 0;
}

void RepaintThrottle::timerFired(int id)
{
    if (id == 0 || id != m_timerId)
        return;
    const int64_t elapsed = m_host.elapsedMs() - m_reference;
    if (elapsed < m_interval)
        return;
    const int64_t steps = elapsed / kTickMs;
    // Advances by whole ticks, so the remainder carries over.
    m_reference += steps * kTickMs;
    m_ticks += uint64_t(steps);
    m_tickFlag = true;
    // Nothing can be shown now: stop rather than wait, the requests stay counted for resume().
    if (!m_host.hasContext() || (!m_host.applicationActive() && !m_host.pointerInViewport())) {
        stop();
        return;
    }
    m_host.requestUpdate();
}

void RepaintThrottle::frameDone()
{
    m_tickFlag = false;
    if (m_pending == 0) {
        stop();
        return;
    }
    if (m_timerId != 0 && m_interval >= kTickMs && m_interval <= 2 * kTickMs)
        return;
    start(kTickMs, kTickMs / 2);
}

void RepaintThrottle::resume()
{
    if (m_pending > 0 && m_timerId == 0 && m_host.canShow())
        start(kTickMs, kTickMs / 2);
}

} // namespace Vemra::GPU
