/*
 * Bounds what is read from files named by a path: one function opens, checks and reads through a
 * single descriptor and reports a status, the other judges the path by stat alone and returns a
 * reason, or an empty string for no objection.
 */
#include "kernel/StartFiles.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Vemra {

namespace {

// Closes the descriptor on every return path; copying is disabled so that it is closed once.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int fd;
};

} // namespace

StartFileText read_start_file(const std::string& path, std::size_t limit)
{
    StartFileText result;
    // Non-blocking, so that opening a FIFO returns at once; its type is checked next.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.fd < 0) {
        result.status = errno == ENOENT || errno == ENOTDIR ? StartFileText::Status::Missing
                                                             : StartFileText::Status::Unreadable;
        return result;
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the checked file is the one read even if the path
    // is replaced meanwhile.
    if (::fstat(file.fd, &info) != 0) {
        result.status = StartFileText::Status::Unreadable;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.status = StartFileText::Status::NotRegular;
        return result;
    }
    // One byte past the limit tells a file of exactly the limit from a longer one.
    result.text.resize(limit + 1);
    std::size_t filled = 0;
    while (filled < result.text.size()) {
        const ssize_t count = ::read(file.fd, result.text.data() + filled, result.text.size() - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            result.text.clear();
            result.status = StartFileText::Status::Unreadable;
            return result;
        }
        if (count == 0)
            break;
        filled += static_cast<std::size_t>(count);
    }
    // With a limit of 4, a 4-byte file fills 4 of 5 bytes and is whole; a longer one fills 5 and
    // is cut to 4.
    result.truncated = filled > limit;
    result.text.resize(result.truncated ? limit : filled);
    result.status = StartFileText::Status::Read;
    return result;
}

std::string start_file_refusal(const std::string& path, std::uint64_t limit)
{
    struct stat info {};
    // A path that cannot be examined, such as a missing file, is no refusal; the caller's own open
    // decides.
    if (::stat(path.c_str(), &info) != 0)
        return {};
    if (!S_ISREG(info.st_mode))
        return fmt::format("\"{:s}\" is not a regular file", path);
    if (static_cast<std::uint64_t>(info.st_size) > limit)
        return fmt::format("\"{:s}\" holds {:d} bytes, more than the {:d} read", path,
                           static_cast<std::uint64_t>(info.st_size), limit);
    return {};
}

} // namespace Vemra
