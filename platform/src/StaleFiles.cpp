#include "platform/StaleFiles.h"

#include "platform/ProcessLiveness.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vemra::Platform {

namespace {

// The directory stream of `fd`, which it then owns; null (and `fd` closed) when none.
DIR* openDirectory(int fd)
{
    if (fd < 0)
        return nullptr;
    DIR* directory = ::fdopendir(fd);
    if (!directory)
        ::close(fd);
    return directory;
}

// Empties a folder of its regular files of this user and removes it; false when anything
// stays. Everything goes through descriptors, so a folder swapped meanwhile is not followed.
bool removeFolderOfFiles(int parentFd, const char* name, const struct stat& seen)
{
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    struct stat status {};
    if (fd >= 0 && (::fstat(fd, &status) != 0 || status.st_dev != seen.st_dev || status.st_ino != seen.st_ino)) {
        ::close(fd);
        return false;
    }
    DIR* directory = openDirectory(fd);
    if (!directory)
        return false;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view inner(entry->d_name);
        if (inner == "." || inner == "..")
            continue;
        struct stat file {};
        if (::fstatat(fd, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(file.st_mode)
            && file.st_uid == ::geteuid())
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(directory);
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

} // namespace

std::vector<std::string> removeFilesOfEndedProcesses(const std::string& folder, const NameOwner& ownerOf)
{
    std::vector<std::string> removed;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return removed;
    DIR* directory = ::fdopendir(fd);
    if (!directory) {
        ::close(fd);
        return removed;
    }
    try {
        while (const dirent* entry = ::readdir(directory)) {
            const std::string_view name(entry->d_name);
            const pid_t owner = ownerOf(name);
            if (owner <= 0 || isProcessAlive(owner))
                continue;
            struct stat status {};
            if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)
                || status.st_uid != ::geteuid())
                continue;
            if (::unlinkat(fd, entry->d_name, 0) == 0)
                removed.emplace_back(name);
        }
    } catch (...) { // the list of names could not grow: what was removed stays removed
    }
    ::closedir(directory);
    return removed;
}

std::vector<std::string> removeFoldersOfEndedProcesses(const std::string& folder, const NameOwner& ownerOf)
{
    std::vector<std::string> removed;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    DIR* directory = openDirectory(fd);
    if (!directory)
        return removed;
    try {
        while (const dirent* entry = ::readdir(directory)) {
            const pid_t owner = ownerOf(entry->d_name);
            if (owner <= 0 || isProcessAlive(owner))
                continue;
            struct stat status {};
            if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode)
                || status.st_uid != ::geteuid())
                continue;
            if (removeFolderOfFiles(fd, entry->d_name, status))
                removed.emplace_back(entry->d_name);
        }
    } catch (...) { // the list of names could not grow: what was removed stays removed
    }
    ::closedir(directory);
    return removed;
}

} // namespace Vemra::Platform
