#include "testsupport/ThreadRefusal.h"

#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <thread>

namespace Vemra::Testing {

namespace {

// A number from a "Name:  value" line of /proc/<process>/status, or -1.
long statusValue(const std::filesystem::path& status, const std::string& name)
{
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::stol(line.substr(name.size() + 1));
    return -1;
}

// The limit counts every process and thread of the user: the user must have none elsewhere.
uid_t unusedUserId()
{
    std::set<long> used;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc", ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        used.insert(statusValue(it->path() / "status", "Uid"));
    long id = 0x50000000L + (::getpid() % 0x10000) * 16L;
    while (used.count(id))
        ++id;
    return static_cast<uid_t>(id);
}

// What the process may start beyond the limit once it raises its own soft limit to the hard
// one: the leak check at its end, whose tracer is a process of its own.
constexpr rlim_t threadsForTheEnd = 4;

// Starts and ends one thread, so that a runtime which starts a helper of its own beside the
// first thread of the program has it running.
bool startHelperThreads()
{
    try {
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace

bool refuseFurtherThreads(int more)
{
    if (!startHelperThreads())
        return false;
    const long threads = statusValue("/proc/self/status", "Threads");
    const uid_t id = unusedUserId();
    const auto soft = static_cast<rlim_t>(threads + more);
    const rlimit limit{soft, soft + threadsForTheEnd};
    return threads > 0 && ::setrlimit(RLIMIT_NPROC, &limit) == 0 && ::setgroups(0, nullptr) == 0 && ::setgid(id) == 0
           && ::setuid(id) == 0;
}

void exitRefusingThreads(const std::function<bool()>& holds, int more)
{
    if (!refuseFurtherThreads(more))
        std::exit(2);
    const bool held = holds();
    rlimit limit{};
    if (::getrlimit(RLIMIT_NPROC, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NPROC, &limit);
    }
    std::exit(held ? 0 : 1);
}

} // namespace Vemra::Testing
