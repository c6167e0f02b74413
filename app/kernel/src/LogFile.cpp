#include "LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr std::time_t oneDay = 24 * 60 * 60;

} // namespace

LogFile::LogFile(const std::string& path, std::time_t now)
{
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    const bool append = exists && existing.st_mtime >= now - oneDay;

    // Owner-only rights for a new file: the log names paths and machine details.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0600);
    if (fd < 0)
        return;

    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && (opened.st_mode & S_IWOTH))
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
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
}
