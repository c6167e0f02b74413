#include "hostprogram/HeldFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vemra::Host {

HeldFiles::~HeldFiles()
{
    for (const int fd : descriptors)
        ::close(fd);
}

void HeldFiles::hold(const std::string& path)
{
    // Only regular files are ever swept; opening anything else might do something.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return;
    descriptors.reserve(descriptors.size() + 1); // so that an opened file always finds its place
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    descriptors.push_back(fd);
}

} // namespace Vemra::Host
