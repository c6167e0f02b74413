#include "platform/StaleFiles.h"

#include "platform/FileDescriptor.h"
#include "platform/ProcessLiveness.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vemra::Platform {

namespace {

// A folder's entries, read through a descriptor of it, which the object owns.
class FolderEntries {
public:
    explicit FolderEntries(int fd) : stream(fd >= 0 ? ::fdopendir(fd) : nullptr)
    {
        if (!stream && fd >= 0)
            ::close(fd);
    }
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;
    ~FolderEntries()
    {
        if (stream)
            ::closedir(stream);
    }

    // -1 when the folder could not be opened.
    int fd() const { return stream ? ::dirfd(stream) : -1; }
    // The next entry's name; null at the end.
    const char* next()
    {
        const dirent* entry = stream ? ::readdir(stream) : nullptr;
        return entry ? entry->d_name : nullptr;
    }

private:
    DIR* stream;
};

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool soleFileOfOurs(const struct stat& status)
{
    return S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && status.st_nlink == 1;
}

// Removes `name` from the folder when it is a regular file of this user that nothing else
// links to and nobody holds a lock on. With the exclusive lock held no one can take the file
// up; the name is looked at once more in case it was replaced while the file was opened.
bool removeUnheldFile(int folder, const char* name)
{
    struct stat seen {};
    if (::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !soleFileOfOurs(seen))
        return false;
    const FileDescriptor file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    struct stat now {};
    return file.get() >= 0 && ::fstat(file.get(), &opened) == 0 && sameFile(opened, seen) && soleFileOfOurs(opened)
           && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0 && ::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0
           && sameFile(now, opened) && ::unlinkat(folder, name, 0) == 0;
}

// Removes the files of the folder whose names `ended` picks; returns their names.
std::vector<std::string> removeFilesPicked(FolderEntries& folder, const std::function<bool(std::string_view)>& ended)
{
    std::vector<std::string> removed;
    try {
        while (const char* name = folder.next())
            if (ended(name) && removeUnheldFile(folder.fd(), name))
                removed.emplace_back(name);
    } catch (...) { // the list of names could not grow: what was removed stays removed
    }
    return removed;
}

// Empties a folder of its files (those removeUnheldFile takes) and removes it; false when
// anything stays. Everything goes through descriptors, so a folder swapped meanwhile is not
// followed.
bool removeFolderOfFiles(int parentFd, const char* name, const struct stat& seen)
{
    FolderEntries folder(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    struct stat status {};
    if (folder.fd() < 0 || ::fstat(folder.fd(), &status) != 0 || !sameFile(status, seen))
        return false;
    removeFilesPicked(folder, [](std::string_view) { return true; });
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

} // namespace

std::vector<std::string> removeFilesOfEndedProcesses(const std::string& folder, const NameOwner& ownerOf)
{
    FolderEntries entries(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    return removeFilesPicked(entries, [&](std::string_view name) {
        const pid_t owner = ownerOf(name);
        return owner > 0 && !isProcessAlive(owner);
    });
}

std::vector<std::string> removeFoldersOfEndedProcesses(const std::string& folder, const NameOwner& ownerOf)
{
    std::vector<std::string> removed;
    FolderEntries entries(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    try {
        while (const char* name = entries.next()) {
            const pid_t owner = ownerOf(name);
            if (owner <= 0 || isProcessAlive(owner))
                continue;
            struct stat status {};
            if (::fstatat(entries.fd(), name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode)
                || status.st_uid != ::geteuid())
                continue;
            if (removeFolderOfFiles(entries.fd(), name, status))
                removed.emplace_back(name);
        }
    } catch (...) { // the list of names could not grow: what was removed stays removed
    }
    return removed;
}

std::vector<std::string> removeFilesOfEndedWriters(const std::string& folder, const WriterNameForm& form)
{
    const FileDescriptor opened(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return opened.get() < 0 ? std::vector<std::string>() : removeFilesOfEndedWriters(opened.get(), form);
}

std::vector<std::string> removeFilesOfEndedWriters(int folder, const WriterNameForm& form)
{
    if (processStartTime(::getpid()) == 0)
        return {};
    // A descriptor of the entries' own: the caller keeps `folder`.
    FolderEntries entries(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return removeFilesPicked(entries, [&](std::string_view name) {
        const auto writer = writerOfName(form, name);
        return writer && writer->start != 0 && processStartTime(writer->pid) != writer->start;
    });
}

} // namespace Vemra::Platform
