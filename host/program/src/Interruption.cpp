#include "hostprogram/Interruption.h"

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace Vemra::Host {

namespace {

std::atomic<int> receivedSignal{0};

sigset_t watchedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// The processes whose parent is this one, from the process table.
std::vector<pid_t> childProcesses()
{
    std::vector<pid_t> children;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return children;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string text;
        std::getline(stat, text);
        // "pid (command) state ppid ...": the command may hold blanks and parentheses.
        const auto close = text.rfind(')');
        char state = 0;
        long parent = 0;
        if (close != std::string::npos && std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &parent) == 2
            && parent == self)
            children.push_back(pid_t(pid));
    }
    ::closedir(proc);
    return children;
}

void signalChildren(int signal)
{
    for (const pid_t child : childProcesses())
        ::kill(child, signal);
}

} // namespace

InterruptWatch::InterruptWatch(std::chrono::milliseconds grace)
{
    const sigset_t set = watchedSignals();
    pthread_sigmask(SIG_BLOCK, &set, &previousMask);
    watcher = std::jthread([grace](std::stop_token stop) { watch(stop, grace); });
}

InterruptWatch::~InterruptWatch()
{
    watcher.request_stop();
    watcher.join();
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

void InterruptWatch::watch(const std::stop_token& stop, std::chrono::milliseconds grace)
{
    const sigset_t set = watchedSignals();
    const timespec tick{0, 50'000'000};
    int first = 0;
    auto deadline = std::chrono::steady_clock::time_point::max();
    while (!stop.stop_requested()) {
        const int signal = ::sigtimedwait(&set, nullptr, &tick);
        if (signal > 0 && first == 0) {
            first = signal;
            receivedSignal.store(signal);
            signalChildren(SIGTERM);
            deadline = std::chrono::steady_clock::now() + grace;
            continue;
        }
        if (signal > 0 || std::chrono::steady_clock::now() >= deadline) {
            signalChildren(SIGKILL);
            std::fprintf(stderr, "grandisor-host: interrupted; ended without cleaning up\n");
            ::_exit(interruptedStatus(first));
        }
    }
}

int interruptSignal()
{
    return receivedSignal.load();
}

} // namespace Vemra::Host
