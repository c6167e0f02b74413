#include "host/TemporaryOutput.h"

#include "PartialOutputs.h"
#include "host/ImageFile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vemra::Host {

namespace {

// The files being written now, for removeUnfinishedOutputs(), which may run while the rest of
// the process stands still anywhere: fixed places, each owned through its state alone.
enum SlotState : int { slotFree, slotFilling, slotReady, slotRemoving };

struct Slot {
    std::atomic<int> state{slotFree};
    char path[PATH_MAX];
};

std::array<Slot, 16> slots;
static_assert(std::atomic<int>::is_always_lock_free);

int enterFile(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return -1;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        int expected = slotFree;
        if (slots[i].state.compare_exchange_strong(expected, slotFilling)) {
            std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
            slots[i].state.store(slotReady);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void leaveFile(int slot)
{
    if (slot < 0)
        return;
    // A removal in progress holds the place for one unlink().
    for (int expected = slotReady; !slots[std::size_t(slot)].state.compare_exchange_weak(expected, slotFree);
         expected = slotReady)
        std::this_thread::yield();
}

// A replaced file keeps its mode, and its owner and group where we may give them; a mode
// bit that only means something with the old owner (set-user-ID, set-group-ID) goes with it.
// Best effort: a file system that refuses keeps the private mode the file was made with.
void takeAttributesOf(const std::string& target, int fd)
{
    struct stat old {};
    struct stat own {};
    if (::lstat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode) || ::fstat(fd, &own) != 0)
        return;
    const bool ownerKept =
        (own.st_uid == old.st_uid && own.st_gid == old.st_gid) || ::fchown(fd, old.st_uid, old.st_gid) == 0;
    // Else the group alone, where we are one of it; otherwise the file stays in ours.
    if (!ownerKept && own.st_gid != old.st_gid) {
        [[maybe_unused]] const int groupKept = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    mode_t mode = old.st_mode & 07777;
    if (!ownerKept)
        mode &= ~mode_t(S_ISUID | S_ISGID);
    [[maybe_unused]] const int modeKept = ::fchmod(fd, mode);
}

} // namespace

TemporaryOutput::TemporaryOutput(const std::string& finalPath)
    : target(finalPath)
{
    const std::filesystem::path out(finalPath);
    const std::filesystem::path folder = out.has_parent_path() ? out.parent_path() : std::filesystem::path(".");
    struct stat existing {};
    bool replacing = false;
    if (::lstat(finalPath.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            throw ImageFileError(finalPath, "is a folder, not a file");
        replacing = S_ISREG(existing.st_mode);
    } else if (errno == ENAMETOOLONG) {
        throw ImageFileError(finalPath, std::string("cannot be created: ") + std::strerror(errno));
    }
    detail::removeAbandonedPartialOutputs(folder.string());

    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = folder / detail::partialOutputName(finalPath);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                              replacing ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw ImageFileError(finalPath, "cannot create a file in " + folder.string() + ": " + std::strerror(errno));
        }
        // Another process (in a process namespace of its own, which cannot see that we run)
        // may have taken the file for abandoned before the lock was ours: then it is not ours
        // any more, and a new name is tried.
        struct stat opened {};
        struct stat named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0
            && ::lstat(candidate.c_str(), &named) == 0 && opened.st_dev == named.st_dev
            && opened.st_ino == named.st_ino) {
            lock = fd;
            path = candidate.string();
            slot = enterFile(path);
            return;
        }
        ::close(fd);
    }
    throw ImageFileError(finalPath, "cannot find a free temporary name in " + folder.string());
}

TemporaryOutput::~TemporaryOutput()
{
    if (!committed)
        ::unlink(path.c_str());
    leaveFile(slot);
    ::close(lock);
}

void TemporaryOutput::commit()
{
    if (::fsync(lock) != 0)
        throw ImageFileError(target, std::string("cannot flush the written file: ") + std::strerror(errno));
    takeAttributesOf(target, lock);
    if (::rename(path.c_str(), target.c_str()) != 0)
        throw ImageFileError(target, std::string("cannot replace the file: ") + std::strerror(errno));
    committed = true;
}

void checkOutputWritable(const std::string& finalPath)
{
    const TemporaryOutput probe(finalPath);
}

void removeUnfinishedOutputs() noexcept
{
    for (Slot& slot : slots) {
        int expected = slotReady;
        if (slot.state.compare_exchange_strong(expected, slotRemoving)) {
            ::unlink(slot.path);
            slot.state.store(slotReady);
        }
    }
}

} // namespace Vemra::Host
