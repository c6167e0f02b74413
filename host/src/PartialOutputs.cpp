#include "PartialOutputs.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vemra::Host::detail {

namespace {

constexpr std::string_view namePrefix = ".grandisor-partial-";
constexpr std::string_view nameSuffix = ".tmp";

// This process's start time; it cannot change while the process runs.
std::uint64_t ownStartTime()
{
    static const std::uint64_t start = processStartTime(::getpid());
    return start;
}

// A decimal number without sign or leading zero, ending at `end` in `text` (which moves past
// it); none otherwise.
std::optional<std::uint64_t> takeNumber(std::string_view& text, char end)
{
    const std::size_t length = text.find(end);
    if (length == 0 || length == std::string_view::npos || (text[0] == '0' && length > 1))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [next, error] = std::from_chars(text.data(), text.data() + length, value);
    if (error != std::errc() || next != text.data() + length)
        return std::nullopt;
    text.remove_prefix(length + 1);
    return value;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A regular file of this user that nothing else links to.
bool soleFileOfOurs(const struct stat& status)
{
    return S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && status.st_nlink == 1;
}

void removeIfAbandoned(int folder, const char* name)
{
    const auto writer = partialOutputWriter(name);
    if (!writer || writer->start == 0 || processStartTime(writer->pid) == writer->start)
        return;
    struct stat seen {};
    if (::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !soleFileOfOurs(seen))
        return;
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {};
    struct stat now {};
    // With the lock held no writer can take the file up; the name is checked once more in case
    // it was replaced while the file was being opened.
    if (::fstat(fd, &opened) == 0 && sameFile(opened, seen) && soleFileOfOurs(opened)
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0
        && sameFile(now, opened))
        ::unlinkat(folder, name, 0);
    ::close(fd);
}

} // namespace

std::uint64_t processStartTime(pid_t pid)
{
    if (pid <= 0)
        return 0;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[1024];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return 0;
    text[got] = '\0';
    // "pid (command) state ppid ...": the command may hold anything, ')' included; the start
    // time is the 20th field after it, the state the first.
    const char* rest = std::strrchr(text, ')');
    if (!rest)
        return 0;
    std::string_view fields(rest + 1);
    std::uint64_t start = 0;
    for (int field = 0; field < 20; ++field) {
        while (!fields.empty() && fields.front() == ' ')
            fields.remove_prefix(1);
        const std::size_t length = std::min(fields.find(' '), fields.size());
        if (length == 0)
            return 0;
        if (field == 0 && (fields[0] == 'Z' || fields[0] == 'X'))
            return 0;
        if (field == 19 && std::from_chars(fields.data(), fields.data() + length, start).ec != std::errc())
            return 0;
        fields.remove_prefix(length);
    }
    return start;
}

std::string partialOutputName(std::uint64_t n)
{
    return std::string(namePrefix) + std::to_string(::getpid()) + "-" + std::to_string(ownStartTime()) + "-"
           + std::to_string(n) + std::string(nameSuffix);
}

std::optional<PartialOutputWriter> partialOutputWriter(std::string_view name)
{
    if (!name.starts_with(namePrefix) || !name.ends_with(nameSuffix))
        return std::nullopt;
    name.remove_prefix(namePrefix.size());
    name.remove_suffix(nameSuffix.size() - 1); // keeps the '.' that ends the last number
    const auto pid = takeNumber(name, '-');
    const auto start = takeNumber(name, '-');
    const auto n = takeNumber(name, '.');
    if (!pid || !start || !n || !name.empty() || *pid == 0 || *pid > std::uint64_t(INT32_MAX))
        return std::nullopt;
    return PartialOutputWriter{static_cast<pid_t>(*pid), *start};
}

void removeAbandonedPartialOutputs(int folder)
{
    if (ownStartTime() == 0)
        return;
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* directory = ::fdopendir(fd);
    if (!directory) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(directory))
        removeIfAbandoned(fd, entry->d_name);
    ::closedir(directory);
}

} // namespace Vemra::Host::detail
