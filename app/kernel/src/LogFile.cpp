#include "LogFile.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr std::time_t oneDay = 24 * 60 * 60;

// An existing log is the user's own regular file with one name; anything else at the path
// (a device, a FIFO, a second name of another file) is left alone.
bool isOwnLog(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid();
}

} // namespace

LogFile::LogFile(const std::string& path, std::time_t now, std::size_t limit) : limit(limit)
{
    // Owner-only rights for a new file: the log names paths and machine details.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST)
        return;

    // Non-blocking only for the open itself: a FIFO at the path must not hold the start.
    fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !isOwnLog(opened)) {
        ::close(fd);
        fd = -1;
        return;
    }
    const bool append = opened.st_mtime >= now - oneDay;
    if (!append && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        fd = -1;
        return;
    }
    ::fcntl(fd, F_SETFL, O_APPEND);
    if (opened.st_mode & S_IWOTH)
        ::fchmod(fd, opened.st_mode & 07777 & ~S_IWOTH);

    if (append)
        write("\n\n\n");
}

LogFile::~LogFile()
{
    if (fd >= 0)
        ::close(fd);
}

void LogFile::write(std::string_view text)
{
    if (full)
        return;
    if (text.size() > limit - written) {
        full = true;
        writeAll(fmt::format("*** The log of this run reached {:d} bytes: later lines are dropped ***\n", limit));
        return;
    }
    written += text.size();
    writeAll(text);
}

void LogFile::writeAll(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t count = ::write(fd, text.data(), text.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text.remove_prefix(static_cast<size_t>(count));
    }
}
