/*
 * Builds a nearly full tmpfs in a private mount namespace and keeps it alive through a forked
 * process. The constructor forks this holder, which makes the namespace, mounts and fills the file
 * system, reports one byte through a pipe and then sleeps. The parent returns only after that byte
 * or the end of the pipe. Later calls reach the namespace through the holder's entries in /proc,
 * so they need it running until the destructor kills it.
 */
#include "testsupport/FullFileSystem.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace Vemra::Testing {

bool ownMountNamespace()
{
    // Private, so that nothing mounted here propagates back to the namespace it came from.
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool mountNearlyFull(const std::string& folder, std::size_t size, std::size_t room)
{
    const std::string options = "size=" + std::to_string(size) + ",mode=1777";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return false;
    struct statvfs status {};
    if (::statvfs(folder.c_str(), &status) != 0)
        return false;
    // Blocks are counted in units of f_frsize: 16 blocks of 4096 bytes are 65536. For a room of
    // 10000 the filler then gets 55536 bytes, which occupy 14 pages and leave 8192.
    const std::size_t available = std::size_t(status.f_bavail) * status.f_frsize;
    if (available <= room)
        return true;
    const int fd = ::open((folder + "/filler").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Really allocates the pages; a file merely extended to this length would be sparse and take
    // no room.
    const bool filled = ::posix_fallocate(fd, 0, off_t(available - room)) == 0;
    ::close(fd);
    return filled;
}

NearlyFullFolder::NearlyFullFolder(const std::string& folder, std::size_t size, std::size_t room)
{
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    holder = ::fork();
    if (holder == 0) {
        // A test that dies leaves no holder behind.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The byte is sent on failure too, as 0, because the holder sleeps on either way and the
        // parent would otherwise wait forever.
        const char mountedByte = ownMountNamespace() && mountNearlyFull(folder, size, room) ? 1 : 0;
        (void)!::write(ready[1], &mountedByte, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    // The parent's own write end is closed by now, so a holder that died early, or a failed fork,
    // gives end of file here and mounted stays false.
    char mountedByte = 0;
    ssize_t got;
    while ((got = ::read(ready[0], &mountedByte, 1)) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    mounted = holder > 0 && got == 1 && mountedByte == 1;
}

NearlyFullFolder::~NearlyFullFolder()
{
    if (holder <= 0)
        return;
    ::kill(holder, SIGKILL);
    int status = 0;
    while (::waitpid(holder, &status, 0) < 0 && errno == EINTR) {
    }
}

bool NearlyFullFolder::enter() const
{
    const int fd = ::open(("/proc/" + std::to_string(holder) + "/ns/mnt").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool entered = ::setns(fd, CLONE_NEWNS) == 0;
    ::close(fd);
    return entered;
}

std::string NearlyFullFolder::view(const std::string& path) const
{
    // The holder's root shows the file system as the holder sees it, its mounts included.
    return "/proc/" + std::to_string(holder) + "/root" + path;
}

} // namespace Vemra::Testing
