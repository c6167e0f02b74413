#include "rpc/ChannelLocation.h"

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
    struct stat status {};
    if (::stat(directory.c_str(), &status) == 0)
        return;
    const auto slash = directory.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        makeParents(directory.substr(0, slash));
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        refuse(directory, std::strerror(errno));
}

} // namespace

void ensurePrivateDirectory(const std::string& path)
{
    if (path.empty())
        refuse(path, "no path");
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno != ENOENT)
            refuse(path, std::strerror(errno));
        const auto slash = path.find_last_of('/');
        if (slash != std::string::npos && slash > 0)
            makeParents(path.substr(0, slash));
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            refuse(path, std::strerror(errno));
        if (::lstat(path.c_str(), &status) != 0)
            refuse(path, std::strerror(errno));
    }
    if (S_ISLNK(status.st_mode))
        refuse(path, "is a symbolic link");
    if (!S_ISDIR(status.st_mode))
        refuse(path, "is not a directory");
    if (status.st_uid != ::geteuid())
        refuse(path, "belongs to another user");
    if ((status.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0)
        refuse(path, std::strerror(errno));
}

std::string channelFilePath(const std::string& directory, pid_t hostPid)
{
    char name[32];
    std::snprintf(name, sizeof name, "/vemra-%08X", static_cast<unsigned>(hostPid));
    return directory + name;
}

std::string fileBaseName(const std::string& path)
{
    std::string base = path.substr(path.find_last_of('/') + 1);
    return base.substr(base.find_last_of('\\') + 1);
}

std::string masterSemaphoreName(const std::string& channelPath)
{
    return "/" + fileBaseName(channelPath) + "_m";
}

std::string slaveSemaphoreName(const std::string& channelPath)
{
    return "/" + fileBaseName(channelPath) + "_s";
}

namespace {

// The host pid of "vemra-%08X" followed by exactly `suffix`; 0 for any other name.
pid_t pidOfChannelName(std::string_view name, std::string_view suffix)
{
    constexpr std::string_view prefix = "vemra-";
    if (name.size() != prefix.size() + 8 + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return 0;
    unsigned value = 0;
    for (const char c : name.substr(prefix.size(), 8)) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            return 0;
        value = value * 16 + unsigned(digit);
    }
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
