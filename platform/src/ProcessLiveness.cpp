#include "platform/ProcessLiveness.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Vemra::Platform {

namespace {

struct ProcessStat {
    char state = 0;
    long parent = 0;
    unsigned long long start = 0;
};

// The state letter, parent and start time of /proc/<pid>/stat; state 0 when it cannot be
// read, start 0 when that field cannot. The command name in parentheses may itself hold
// blanks and ')', so the fields are read after the *last* ')'.
ProcessStat processStat(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[1024];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return {};
    buffer[n] = '\0';
    const char* close = std::strrchr(buffer, ')');
    ProcessStat stat;
    // The start time is the 20th field after the command, the state the first.
    if (!close
        || std::sscanf(close + 1, " %c %ld %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu",
                       &stat.state, &stat.parent, &stat.start)
               < 1)
        return {};
    return stat;
}

} // namespace

bool isProcessAlive(pid_t pid)
{
    if (pid <= 0)
        return false;
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    // Z: zombie, X: dead. Without a readable /proc the signal test has the last word.
    const char state = processStat(pid).state;
    return state != 'Z' && state != 'X';
}

std::uint64_t processStartTime(pid_t pid)
{
    if (pid <= 0)
        return 0;
    const ProcessStat stat = processStat(pid);
    return stat.state == 'Z' || stat.state == 'X' ? 0 : stat.start;
}

std::vector<pid_t> childProcesses(pid_t parent)
{
    std::vector<pid_t> children;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return children;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid > 0 && *end == '\0' && processStat(pid_t(pid)).parent == parent)
            children.push_back(pid_t(pid));
    }
    ::closedir(proc);
    return children;
}

bool armParentDeathSignal(pid_t expectedParent, int signal)
{
    if (::prctl(PR_SET_PDEATHSIG, signal) != 0)
        return false;
    // A parent that ended before the request made us an orphan already: the kernel
    // will not signal that, so look.
    return ::getppid() == expectedParent;
}

} // namespace Vemra::Platform
