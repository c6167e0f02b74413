#include "platform/ProcessLiveness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Vemra::Platform {

namespace {

// The state letter of /proc/<pid>/stat, or 0 when it cannot be read. The command
// name in parentheses may itself hold blanks and ')', so the state is the first
// non-blank after the *last* ')'.
char processState(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buffer[1024];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return 0;
    buffer[n] = '\0';
    const char* close = std::strrchr(buffer, ')');
    if (!close)
        return 0;
    for (const char* p = close + 1; *p; ++p)
        if (*p != ' ')
            return *p;
    return 0;
}

} // namespace

bool isProcessAlive(pid_t pid)
{
    if (pid <= 0)
        return false;
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    // Z: zombie, X: dead. Without a readable /proc the signal test has the last word.
    const char state = processState(pid);
    return state != 'Z' && state != 'X';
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
