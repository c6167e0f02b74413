/*
 * Prepares the private folder for channel files, composes their names and reads the host pid back
 * out of such names. channelFilePath joins folder, pid and the token from newChannelToken;
 * channelFileOwner and channelSemaphoreOwner parse the same pattern, so digit counts and letter
 * case have to change on both sides together. Folder and random-number failures throw, while a
 * name that does not fit the pattern merely gives 0.
 */
#include "rpc/ChannelLocation.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace Vemra::RPC {

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& reason)
{
    throw std::runtime_error("channel folder " + path + ": " + reason);
}

// Missing parents are made private too; existing ones (such as /tmp) are left alone.
void makeParents(const std::string& directory)
{
    // stat follows links, so a parent reached through a link counts as existing. For /a/b/c with
    // only /a present, the recursion goes up to /a, then makes /a/b and /a/b/c on the way back.
    struct stat status {};
    if (::stat(directory.c_str(), &status) == 0)
        return;
    const auto slash = directory.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        makeParents(directory.substr(0, slash));
    // EEXIST means another process made the folder after the stat above, which serves just as
    // well.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        refuse(directory, std::strerror(errno));
}

} // namespace

void ensurePrivateDirectory(const std::string& path)
{
    if (path.empty())
        refuse(path, "no path");
    struct stat status {};
    // lstat looks at the name itself, so a link there is seen as a link and refused below.
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno != ENOENT)
            refuse(path, std::strerror(errno));
        const auto slash = path.find_last_of('/');
        if (slash != std::string::npos && slash > 0)
            makeParents(path.substr(0, slash));
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            refuse(path, std::strerror(errno));
        // Read again whoever made the folder, so that the checks below judge what is really there
        // now.
        if (::lstat(path.c_str(), &status) != 0)
            refuse(path, std::strerror(errno));
    }
    if (S_ISLNK(status.st_mode))
        refuse(path, "is a symbolic link");
    if (!S_ISDIR(status.st_mode))
        refuse(path, "is not a directory");
    // Ownership is settled before the mode is touched; a folder of another user is refused, not
    // repaired.
    if (status.st_uid != ::geteuid())
        refuse(path, "belongs to another user");
    // The mask covers the setuid, setgid and sticky bits too, so 01700 is also set back to 0700.
    if ((status.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0)
        refuse(path, std::strerror(errno));
}

bool isNoSpaceError(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

std::string newChannelToken()
{
    unsigned long long bits = 0;
    ssize_t got;
    while ((got = ::getrandom(&bits, sizeof bits, 0)) < 0 && errno == EINTR) {
    }
    if (got != static_cast<ssize_t>(sizeof bits))
        throw std::runtime_error(std::string("no random channel name: ") + std::strerror(errno));
    char text[24];
    // Padding keeps the token at 16 digits, the length the name parser insists on: 0x1F becomes
    // 000000000000001F.
    std::snprintf(text, sizeof text, "%016llX", bits);
    return text;
}

std::string channelFilePath(const std::string& directory, pid_t hostPid, const std::string& token)
{
    char name[32];
    std::snprintf(name, sizeof name, "/vemra-%08X-", static_cast<unsigned>(hostPid));
    return directory + name + token;
}

std::string fileBaseName(const std::string& path)
{
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // string. "a/b\c.txt" is cut to "b\c.txt", then to "c.txt".
    std::string base = path.substr(path.find_last_of('/') + 1);
    return base.substr(base.find_last_of('\\') + 1);
}

namespace {

int hexDigit(char c)
{
    // Lower-case digits are refused because the names are written with %X.
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

bool allHexDigits(std::string_view text)
{
    for (const char c : text)
        if (hexDigit(c) < 0)
            return false;
    return true;
}

// The host pid of "vemra-%08X", then "-" and a token of 16 digits or nothing, then exactly
// `suffix`; 0 for any other name.
pid_t pidOfChannelName(std::string_view name, std::string_view suffix)
{
    constexpr std::string_view prefix = "vemra-";
    constexpr std::size_t pidDigits = 8;
    constexpr std::size_t tokenDigits = 16;
    if (!name.starts_with(prefix) || !name.ends_with(suffix))
        return 0;
    name.remove_prefix(prefix.size());
    name.remove_suffix(suffix.size());
    if (name.size() == pidDigits + 1 + tokenDigits) {
        if (name[pidDigits] != '-' || !allHexDigits(name.substr(pidDigits + 1)))
            return 0;
    } else if (name.size() != pidDigits) {
        return 0;
    }
    unsigned value = 0;
    for (const char c : name.substr(0, pidDigits)) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return 0;
        value = value * 16 + unsigned(digit);
    }
    // Eight digits can reach FFFFFFFF, which would turn into a negative pid; 0 is kept for "no
    // pid".
    return value > 0 && value <= 0x7FFFFFFFu ? pid_t(value) : 0;
}

} // namespace

pid_t channelFileOwner(std::string_view name)
{
    return pidOfChannelName(name, "");
}

pid_t channelSemaphoreOwner(std::string_view name)
{
    if (!name.starts_with(semaphoreFilePrefix))
        return 0;
    name.remove_prefix(semaphoreFilePrefix.size());
    if (const pid_t pid = pidOfChannelName(name, "_m"))
        return pid;
    return pidOfChannelName(name, "_s");
}

} // namespace Vemra::RPC
