#include "host/TemporaryOutput.h"

#include "PartialOutputs.h"
#include "ReplacedAttributes.h"
#include "host/ImageFile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Vemra::Host {

namespace {

// The files being written now, for removeUnfinishedOutputs(), which may run while the rest of
// the process stands still anywhere: fixed places, each owned through its state alone.
enum SlotState : int { slotFree, slotFilling, slotReady, slotRemoving };

struct Slot {
    std::atomic<int> state{slotFree};
    int folder = -1;
    char name[NAME_MAX + 1];
};

std::array<Slot, 16> slots;
static_assert(std::atomic<int>::is_always_lock_free);

int enterFile(int folder, const std::string& name)
{
    if (name.size() > NAME_MAX)
        return -1;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        int expected = slotFree;
        if (slots[i].state.compare_exchange_strong(expected, slotFilling)) {
            slots[i].folder = folder;
            std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
            slots[i].state.store(slotReady);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void leaveFile(int& slot)
{
    if (slot < 0)
        return;
    // A removal in progress holds the place for one unlinkat().
    for (int expected = slotReady; !slots[std::size_t(slot)].state.compare_exchange_weak(expected, slotFree);
         expected = slotReady)
        std::this_thread::yield();
    slot = -1;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether this process may remove other users' files from a folder with the sticky bit.
bool mayOverrideStickyFolders()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
    // Unknown: the rename will tell.
    if (::syscall(SYS_capget, &header, data.data()) != 0)
        return true;
    return (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// Why the system will not let a rename replace `output` (a file or a link), as far as can be
// told before any work; empty when nothing stands in the way.
std::string whyNotReplaceable(int folder, const struct statx& output)
{
    if (output.stx_attributes_mask & output.stx_attributes & STATX_ATTR_IMMUTABLE)
        return "the file is marked immutable";
    if (output.stx_attributes_mask & output.stx_attributes & STATX_ATTR_APPEND)
        return "the file is marked append-only";
    struct stat inside {};
    if (output.stx_uid != ::geteuid() && ::fstat(folder, &inside) == 0 && (inside.st_mode & S_ISVTX)
        && inside.st_uid != ::geteuid() && !mayOverrideStickyFolders())
        return "the file belongs to another user in a folder with the sticky bit";
    return {};
}

} // namespace

TemporaryOutput::TemporaryOutput(const std::string& finalPath)
    : target(finalPath)
    , name(std::filesystem::path(finalPath).filename().string())
{
    // A path that ends in a slash, "." or ".." names a folder.
    if (name.empty() || name == "." || name == "..")
        throw ImageFileError(finalPath, "is a folder, not a file");
    const std::filesystem::path parent = std::filesystem::path(finalPath).parent_path();
    const std::string folderPath = parent.empty() ? std::string(".") : parent.string();
    folder = Platform::FileDescriptor(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        throw ImageFileError(finalPath, "cannot create a file in " + folderPath + ": " + std::strerror(errno));

    struct statx existing {};
    bool replacing = false;
    if (::statx(folder.get(), name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_UID, &existing) == 0) {
        if (S_ISDIR(existing.stx_mode))
            throw ImageFileError(finalPath, "is a folder, not a file");
        replacing = S_ISREG(existing.stx_mode);
        // A link is replaced itself; a device, FIFO or socket would lose what it is.
        if (!replacing && !S_ISLNK(existing.stx_mode))
            throw ImageFileError(finalPath, "not a regular file");
        if (const std::string why = whyNotReplaceable(folder.get(), existing); !why.empty())
            throw ImageFileError(finalPath, "cannot replace the file: " + std::string(std::strerror(EPERM)) + " ("
                                                + why + ")");
    } else if (errno == ENAMETOOLONG) {
        throw ImageFileError(finalPath, std::string("cannot be created: ") + std::strerror(errno));
    }
    detail::removeAbandonedPartialOutputs(folder.get());

    for (int attempt = 0; attempt < 100; ++attempt) {
        partial = detail::partialOutputName(finalPath);
        // Known before the file exists, so that a process ending while it is made removes it.
        slot = enterFile(folder.get(), partial);
        Platform::FileDescriptor made(::openat(folder.get(), partial.c_str(),
                                     O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, replacing ? 0600 : 0666));
        if (made.get() < 0) {
            const int error = errno;
            leaveFile(slot);
            if (error == EEXIST)
                continue;
            throw ImageFileError(finalPath, "cannot create a file in " + folderPath + ": " + std::strerror(error));
        }
        // Another process (in a process namespace of its own, which cannot see that we run)
        // may have taken the file for abandoned before the lock was ours, or someone who may
        // write the folder put something else under its name: then it is not ours any more,
        // and a new name is tried.
        if (::flock(made.get(), LOCK_EX | LOCK_NB) == 0) {
            file = std::move(made);
            if (namesTheFile(partial))
                return;
            file = Platform::FileDescriptor();
        }
        leaveFile(slot);
    }
    throw ImageFileError(finalPath, "cannot find a free temporary name in " + folderPath);
}

TemporaryOutput::~TemporaryOutput()
{
    if (!committed && namesTheFile(partial))
        ::unlinkat(folder.get(), partial.c_str(), 0);
    leaveFile(slot);
}

bool TemporaryOutput::namesTheFile(const std::string& entry) const
{
    struct stat named {};
    struct stat opened {};
    return ::fstatat(folder.get(), entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
           && ::fstat(file.get(), &opened) == 0 && sameFile(named, opened);
}

void TemporaryOutput::commit()
{
    if (::fsync(file.get()) != 0)
        throw ImageFileError(target, std::string("cannot flush the written file: ") + std::strerror(errno));
    detail::takeAttributesOf(folder.get(), name, file.get());
    // Someone else who may write the folder can rename anything over the file's name: what the
    // rename would put in place must be the file written, and is once more after it.
    if (!namesTheFile(partial))
        throw ImageFileError(target, "not replaced: someone else who may write the folder renamed or replaced the "
                                     "file being written");
    if (::renameat(folder.get(), partial.c_str(), folder.get(), name.c_str()) != 0)
        throw ImageFileError(target, std::string("cannot replace the file: ") + std::strerror(errno));
    committed = true;
    if (!namesTheFile(name))
        throw ImageFileError(target, "is not the file written: someone else who may write the folder renamed or "
                                     "replaced a file there while it was put in place");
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
            ::unlinkat(slot.folder, slot.name, 0);
            slot.state.store(slotReady);
        }
    }
}

} // namespace Vemra::Host
