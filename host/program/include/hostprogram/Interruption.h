#pragma once
// Ctrl-C (SIGINT), SIGTERM and a closed terminal (SIGHUP) while grandisor-host runs.
//
// Killed outright, the host would leave its plug-in's child running, the channel file and
// its semaphores, and a half-written output behind. Instead the three signals are taken by a
// thread of their own: it ends the host's child processes (SIGTERM, repeated every 50 ms for
// children started later), so that the plug-in call in progress fails and the plug-in cleans
// up as after any failure, and the run ends at its next step with 128 + the signal number.
// Should the run not have ended within `grace`, or a second signal come, the children are
// killed, the output files being written are removed, and the process ends at once with that
// status.

#include <chrono>
#include <thread>

#include <signal.h>

namespace Vemra::Host {

class InterruptWatch {
public:
    // Blocks the three signals in the calling thread, whose later threads inherit the mask, and
    // starts the watching thread. Make it before any other thread. Throws std::system_error
    // "cannot start a thread: <reason>" (the mask as it was) when the system refuses the thread.
    explicit InterruptWatch(std::chrono::milliseconds grace = std::chrono::seconds(10));
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    static void watch(const std::stop_token& stop, std::chrono::milliseconds grace);

    sigset_t previousMask{};
    std::jthread watcher;
};

// The signal that asked the run to end, 0 while none has.
int interruptSignal();

// 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP: the shell's status of a process ended by
// the signal.
inline int interruptedStatus(int signal)
{
    return 128 + signal;
}

// "SIGINT", "SIGTERM" or "SIGHUP".
const char* interruptName(int signal);

} // namespace Vemra::Host
