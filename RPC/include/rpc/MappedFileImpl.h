#pragma once
// The mapped channel file, master or slave variant. RAII: destruction unmaps and
// closes; the master variant also deletes the file. Movable, not copyable; used by
// one thread.
//
// Master: a stale file of the same name is removed first (a symbolic link is removed,
// never followed); the file is then created exclusively (O_EXCL | O_NOFOLLOW) with mode
// 0600, given all its RpcMsgPad::FileSize bytes on the disk at once (a sparse file would
// make the first write into a page the full file system cannot hold a SIGBUS in whichever
// process writes) and mapped whole. The folder that holds it should be private to the
// user (see ChannelLocation.h). A folder without room for it throws ChannelFolderFull;
// other failures throw std::runtime_error beginning with
// "master open failed" or "master mmap failed"; each after undoing what was done.
//
// Slave: opens the existing file read-write without creating it or following a link,
// refuses a file shorter than RpcMsgPad::MappingSize (so no access to the pad can fault;
// the slave broker asks for the semaphores' bytes too in semaphore mode) and maps its
// whole length. Failures throw std::runtime_error beginning with
// "slave open failed" or "slave mmap failed".

#include <cstddef>
#include <string>

namespace Vemra::RPC {

class MappedFileImpl {
public:
    static MappedFileImpl createMaster(const std::string& path);
    static MappedFileImpl openSlave(const std::string& path);

    MappedFileImpl() = default;
    ~MappedFileImpl();
    MappedFileImpl(MappedFileImpl&& other) noexcept;
    MappedFileImpl& operator=(MappedFileImpl&& other) noexcept;
    MappedFileImpl(const MappedFileImpl&) = delete;
    MappedFileImpl& operator=(const MappedFileImpl&) = delete;

    bool isMapped() const { return address != nullptr; }
    void* mapping() const { return address; }
    size_t length() const { return mappedLength; }

private:
    void release() noexcept;

    std::string ownedPath; // non-empty only for the master, which deletes the file
    int fd = -1;
    size_t mappedLength = 0;
    void* address = nullptr;
};

} // namespace Vemra::RPC
