#include "platform/StaleFiles.h"

#include "platform/ProcessLiveness.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vemra::Platform {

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

} // namespace Vemra::Platform
