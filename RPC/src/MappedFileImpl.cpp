/*
 * Creates or opens the channel file and maps it shared, so that host and slave see the same bytes.
 * The master makes a new, fully allocated file, while the slave maps an existing one after
 * checking its type and length. An object owns its descriptor, its mapping and, on the master's
 * side only, the path to delete. Factories fill these in step by step, so an exception halfway
 * leaves the destructor to undo exactly what was done.
 */
#include "rpc/MappedFileImpl.h"

#include "rpc/ChannelLocation.h"
#include "rpc/ChannelLog.h"
#include "rpc/MsgPad.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace Vemra::RPC {

namespace {

// The error number is passed by value, so building the string cannot disturb it.
std::runtime_error failure(const char* what, const std::string& path, int error)
{
    return std::runtime_error(std::string(what) + ": " + path + ": " + std::strerror(error));
}

// The folder is cut from the path: "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".".
std::string noRoom(const std::string& path, int error)
{
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return "no space left in the channel folder " + folder + " for the channel file " + fileBaseName(path) + " ("
           + std::strerror(error) + ")";
}

} // namespace

MappedFileImpl MappedFileImpl::createMaster(const std::string& path)
{
    MappedFileImpl file;
    // A file left by an earlier host with the same id goes first. unlink never follows
    // a link, and O_EXCL | O_NOFOLLOW then refuse whatever appears in between.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw failure("master open failed", path, errno);
    file.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file.fd < 0)
        throw failure("master open failed", path, errno);
    // Set only after the open succeeded; otherwise a refused open would make the destructor delete
    // a file this object did not create.
    file.ownedPath = path;

    // Every block now: later, the shared mapping has no way to report a full disk.
    if (const int error = ::posix_fallocate(file.fd, 0, static_cast<off_t>(RpcMsgPad::FileSize)); error != 0) {
        // The destructor undoes the rest.
        if (isNoSpaceError(error))
            throw ChannelFolderFull(noRoom(path, error));
        // posix_fallocate returns its error and does not set errno, so the returned value is the
        // one to report.
        throw failure("master open failed", path, error);
    }
    void* address = ::mmap(nullptr, RpcMsgPad::FileSize, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd, 0);
    if (address == MAP_FAILED)
        throw failure("master mmap failed", path, errno);
    // Stored only after the MAP_FAILED test, since MAP_FAILED is not null and release() would try
    // to unmap it.
    file.address = address;
    file.mappedLength = RpcMsgPad::FileSize;
    rpc_log("[MappedFileImpl] master file created\n");
    return file;
}

MappedFileImpl MappedFileImpl::openSlave(const std::string& path)
{
    rpc_log("[MappedFileImpl] name=%s\n", path.c_str());
    MappedFileImpl file;
    file.fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (file.fd < 0)
        throw failure("slave open failed", path, errno);
    struct stat status {};
    if (::fstat(file.fd, &status) != 0)
        throw failure("slave open failed", path, errno);
    // A short file would fault (SIGBUS) at the first access beyond its end.
    if (!S_ISREG(status.st_mode) || static_cast<uint64_t>(status.st_size) < RpcMsgPad::MappingSize)
        throw std::runtime_error("slave open failed: " + path + ": channel file of " +
                                 std::to_string(status.st_size) + " bytes is shorter than the message pad (" +
                                 std::to_string(RpcMsgPad::MappingSize) + " bytes)");
    rpc_log("[MappedFileImpl] before mmap\n");
    // The whole file is mapped, even if longer than the pad. ownedPath stays empty, so the slave
    // never deletes the file.
    const auto length = static_cast<size_t>(status.st_size);
    void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd, 0);
    if (address == MAP_FAILED)
        throw failure("slave mmap failed", path, errno);
    file.address = address;
    file.mappedLength = length;
    rpc_log("[MappedFileImpl] slave file created\n");
    return file;
}

MappedFileImpl::~MappedFileImpl()
{
    release();
}

MappedFileImpl::MappedFileImpl(MappedFileImpl&& other) noexcept
    : ownedPath(std::move(other.ownedPath)),
      fd(std::exchange(other.fd, -1)),
      mappedLength(std::exchange(other.mappedLength, 0)),
      address(std::exchange(other.address, nullptr))
{
    // A moved-from string may keep its text, and the old object would then delete the file in use.
    other.ownedPath.clear();
}

MappedFileImpl& MappedFileImpl::operator=(MappedFileImpl&& other) noexcept
{
    // Without this test, a self-move would release the very mapping it is meant to keep.
    if (this != &other) {
        release();
        ownedPath = std::exchange(other.ownedPath, {});
        fd = std::exchange(other.fd, -1);
        mappedLength = std::exchange(other.mappedLength, 0);
        address = std::exchange(other.address, nullptr);
    }
    return *this;
}

// Resets each field afterwards, so a second call does nothing. The unlink removes only the name; a
// process that has the file mapped keeps its mapping.
void MappedFileImpl::release() noexcept
{
    if (address)
        ::munmap(address, mappedLength);
    if (fd >= 0)
        ::close(fd);
    if (!ownedPath.empty())
        ::unlink(ownedPath.c_str());
    address = nullptr;
    mappedLength = 0;
    fd = -1;
    ownedPath.clear();
}

} // namespace Vemra::RPC
