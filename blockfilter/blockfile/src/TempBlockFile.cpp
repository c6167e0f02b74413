/*
 * Creates block files, opens them by path and deletes them. createBlockFile only reserves a name;
 * TempFile::open later judges the path's text, then its folder, then the opened file itself. The
 * resulting object holds descriptors of both folder and file, plus the device and inode by which
 * remove() recognises the file again. Destroying the object closes the descriptors but leaves the
 * file on disk.
 */
#include "blockfile/TempBlockFile.h"

#include "platform/FileDescriptor.h"
#include "platform/StaleFiles.h"
#include "platform/WriterNames.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vemra::BlockFile {

namespace {

// Shared by creation and the stale-file sweep, so both work with one form of name. The names made
// from it must also pass isBlockFileName, or open() would refuse them.
constexpr Platform::WriterNameForm blockFileForm{blockFilePrefix, ""};

// Characters the filter takes in a block file's name after the prefix.
bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

constexpr std::size_t maxUniquePart = 64;

bool isBlockFileName(std::string_view name)
{
    if (!name.starts_with(blockFilePrefix))
        return false;
    // Neither a slash nor a dot is among the accepted characters, so the name cannot lead to
    // another folder.
    const std::string_view unique = name.substr(blockFilePrefix.size());
    if (unique.empty() || unique.size() > maxUniquePart)
        return false;
    for (char c : unique)
        if (!isNameCharacter(c))
            return false;
    return true;
}

std::optional<std::string> canonical(const std::string& path)
{
    // Given a null buffer, realpath allocates the result with malloc, hence the free deleter. A
    // folder that does not exist gives nothing.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

} // namespace

std::string temporaryDirectory()
{
    for (const char* variable : {"TMPDIR", "TEMPDIR", "TMP", "TEMP"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return "/tmp";
}

std::string createBlockFile()
{
    const std::string path = temporaryDirectory() + "/" + Platform::newWriterName(blockFileForm);
    // O_EXCL makes the call fail when the name exists instead of opening what is there. Only the
    // path is handed on, so the descriptor is closed again and TempFile::open opens the file anew.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "createBlockFile: " + path);
    ::close(fd);
    return path;
}

std::vector<std::string> removeStaleBlockFiles()
{
    return Platform::removeFilesOfEndedWriters(temporaryDirectory(), blockFileForm);
}

std::optional<TempFile> TempFile::open(std::string_view path, Access access, std::string& reason)
{
    // The system calls stop at a NUL, so the name they open would differ from the one checked
    // here.
    if (path.find('\0') != std::string_view::npos) {
        reason = "path holds a NUL byte";
        return std::nullopt;
    }
    if (!path.starts_with('/')) {
        reason = "path is not absolute";
        return std::nullopt;
    }
    const std::size_t slash = path.rfind('/');
    const std::string name(path.substr(slash + 1));
    if (!isBlockFileName(name)) {
        reason = "file name lacks the block-file prefix";
        return std::nullopt;
    }
    // For a file directly under the root the part before the slash is empty, so "/" stands in for
    // it.
    const std::string folder(slash == 0 ? std::string_view("/") : path.substr(0, slash));
    // Both folders are resolved before the comparison, so a temporary folder reached through a
    // symbolic link still matches. Equality is required: a subfolder is refused.
    const auto realFolder = canonical(folder);
    const auto realTemporary = canonical(temporaryDirectory());
    if (!realFolder || !realTemporary || *realFolder != *realTemporary) {
        reason = "path is outside the temporary folder";
        return std::nullopt;
    }

    // Everything below goes through the folder's descriptor, so no later change of the path's
    // folders can redirect it.
    Platform::FileDescriptor dir(::open(realTemporary->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        reason = "temporary folder cannot be opened";
        return std::nullopt;
    }
    // O_NONBLOCK: opening a FIFO must not wait for a peer; fstat below refuses it anyway.
    const int common = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    bool created = false;
    Platform::FileDescriptor file(
        ::openat(dir.get(), name.c_str(), (access == Access::Read ? O_RDONLY : O_WRONLY) | common));
    // Only a missing file leads to creation. If the name appears between the two calls, O_EXCL
    // makes the second one fail rather than take over that file.
    if (file.get() < 0 && errno == ENOENT && access == Access::Overwrite) {
        file.reset(::openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | common, 0600));
        created = file.get() >= 0;
    }
    if (file.get() < 0) {
        reason = errno == ELOOP ? "path is a symbolic link" : "file cannot be opened";
        return std::nullopt;
    }
    struct stat st {};
    // Asks the open descriptor, not the name, so the answer describes the very file that will be
    // used.
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        return std::nullopt;
    }
    // With a second link, emptying or overwriting the file would also change it under its other
    // name.
    if (st.st_uid != ::geteuid() || st.st_nlink != 1) {
        reason = "file belongs to another user or has other links";
        return std::nullopt;
    }
    // O_NONBLOCK was needed only for the opening; it is cleared so that the caller gets an
    // ordinary blocking descriptor.
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        reason = "file cannot be opened";
        return std::nullopt;
    }
    // The only change to an existing file comes after the other checks, so a refused file keeps
    // its content. A file created above is already empty.
    if (access == Access::Overwrite && !created && ::ftruncate(file.get(), 0) != 0) {
        reason = "file cannot be emptied";
        return std::nullopt;
    }
    // Ownership of both descriptors passes to the TempFile, which closes them in release().
    return TempFile(dir.release(), file.release(), name, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino));
}

TempFile::TempFile(int directoryFd, int fileFd, std::string name, std::uint64_t device, std::uint64_t inode)
    : directoryFd(directoryFd), fileFd(fileFd), name(std::move(name)), device(device), inode(inode)
{
}

// The source is left with -1 for both descriptors, so its destructor closes nothing.
TempFile::TempFile(TempFile&& other) noexcept
    : directoryFd(std::exchange(other.directoryFd, -1)), fileFd(std::exchange(other.fileFd, -1)),
      name(std::move(other.name)), device(other.device), inode(other.inode)
{
}

TempFile& TempFile::operator=(TempFile&& other) noexcept
{
    // On self-assignment release() would close the very descriptors about to be taken over.
    if (this != &other) {
        release();
        directoryFd = std::exchange(other.directoryFd, -1);
        fileFd = std::exchange(other.fileFd, -1);
        name = std::move(other.name);
        device = other.device;
        inode = other.inode;
    }
    return *this;
}

TempFile::~TempFile() { release(); }

void TempFile::release()
{
    close();
    if (directoryFd >= 0)
        ::close(std::exchange(directoryFd, -1));
}

std::int64_t TempFile::size() const
{
    struct stat st {};
    if (fileFd < 0 || ::fstat(fileFd, &st) != 0)
        return -1;
    return std::int64_t(st.st_size);
}

bool TempFile::close()
{
    if (fileFd < 0)
        return true;
    // The field becomes -1 before the result is known, so a failed close is not repeated; Linux
    // frees the number even then, and it might already belong to another file.
    return ::close(std::exchange(fileFd, -1)) == 0;
}

bool TempFile::remove()
{
    // close() leaves the folder's descriptor open, so remove() also works on a file closed
    // earlier. An error from closing does not stop the removal.
    close();
    if (directoryFd < 0)
        return false;
    struct stat st {};
    // A symbolic link put in the file's place is examined itself, not its target, so its inode
    // does not match and it is left alone.
    if (::fstatat(directoryFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (std::uint64_t(st.st_dev) != device || std::uint64_t(st.st_ino) != inode)
        return false;
    return ::unlinkat(directoryFd, name.c_str(), 0) == 0;
}

} // namespace Vemra::BlockFile
