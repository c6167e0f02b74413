/*
 * Turns SIGINT, SIGTERM and SIGHUP into a controlled end of the program. InterruptWatch blocks
 * these signals and runs a thread that collects them. The first one is stored for
 * interruptSignal() and passed to the child processes as SIGTERM, which starts a grace period. A
 * further signal, or the end of that period, kills the children, removes unfinished outputs and
 * exits the process.
 */
#include "hostprogram/Interruption.h"

#include "host/TemporaryOutput.h"
#include "platform/ProcessLiveness.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <system_error>

namespace Vemra::Host {

namespace {

std::atomic<int> receivedSignal{0};

sigset_t watchedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void signalChildren(int signal)
{
    for (const pid_t child : Platform::childProcesses(::getpid()))
        ::kill(child, signal);
}

} // namespace

InterruptWatch::InterruptWatch(std::chrono::milliseconds grace)
{
    const sigset_t set = watchedSignals();
    // Block before starting the thread: it inherits this mask, and sigtimedwait needs the signals
    // blocked, or their default action could end the process first.
    pthread_sigmask(SIG_BLOCK, &set, &previousMask);
    try {
        watcher = std::jthread([grace](std::stop_token stop) { watch(stop, grace); });
    } catch (const std::system_error& e) {
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        throw std::system_error(e.code(), "cannot start a thread");
    }
}

InterruptWatch::~InterruptWatch()
{
    watcher.request_stop();
    watcher.join();
    // The mask is restored only after the join, so the watcher is no longer collecting signals
    // when normal delivery returns.
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

void InterruptWatch::watch(const std::stop_token& stop, std::chrono::milliseconds grace)
{
    const sigset_t set = watchedSignals();
    const timespec tick{0, 50'000'000};
    int first = 0;
    // With no signal yet the deadline is out of reach, so the forced exit below cannot happen.
    auto deadline = std::chrono::steady_clock::time_point::max();
    while (!stop.stop_requested()) {
        // Returns -1 when the 50 ms tick passes without a signal, so a stop request is noticed
        // within about one tick.
        const int signal = ::sigtimedwait(&set, nullptr, &tick);
        if (signal > 0 && first == 0) {
            first = signal;
            receivedSignal.store(signal);
            signalChildren(SIGTERM);
            deadline = std::chrono::steady_clock::now() + grace;
            continue;
        }
        if (first != 0 && signal <= 0 && std::chrono::steady_clock::now() < deadline) {
            // A child the plug-in started after the signal ends too.
            signalChildren(SIGTERM);
            continue;
        }
        // Here first is already set: the first signal took the branch above, and the deadline is
        // finite only after it.
        if (signal > 0 || std::chrono::steady_clock::now() >= deadline) {
            signalChildren(SIGKILL);
            removeUnfinishedOutputs();
            std::fprintf(stderr, "grandisor-host: interrupted; ended without cleaning up\n");
            ::_exit(interruptedStatus(first));
        }
    }
}

const char* interruptName(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "SIGTERM";
    }
}

int interruptSignal()
{
    return receivedSignal.load();
}

} // namespace Vemra::Host
