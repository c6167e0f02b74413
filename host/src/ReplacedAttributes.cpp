#include "ReplacedAttributes.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace Vemra::Host::detail {

namespace {

constexpr const char* accessAcl = "system.posix_acl_access";

// All that `read` gives into a buffer of the size it asked for; false with errno when it fails.
template <class Read>
bool readAll(std::vector<char>& out, Read read)
{
    for (;;) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return false;
        out.resize(std::size_t(size));
        const ssize_t got = read(out.data(), out.size());
        if (got >= 0) {
            out.resize(std::size_t(got));
            return true;
        }
        // Else it grew in between.
        if (errno != ERANGE)
            return false;
    }
}

// Gives `to` every extended attribute of `from` that this process may set; false when `to`
// may not have the ACL `from` has now.
bool copyExtendedAttributes(int from, int to)
{
    std::vector<char> names;
    if (!readAll(names, [&](char* buffer, std::size_t size) { return ::flistxattr(from, buffer, size); }))
        return errno == ENOTSUP; // no extended attributes here, so no ACLs either
    bool hadAcl = false;
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        const bool acl = std::strcmp(name, accessAcl) == 0;
        hadAcl = hadAcl || acl;
        const bool copied =
            readAll(value, [&](char* buffer, std::size_t size) { return ::fgetxattr(from, name, buffer, size); })
            && ::fsetxattr(to, name, value.data(), value.size(), 0) == 0;
        if (acl && !copied)
            return false;
    }
    // An ACL the new file took from its folder's default would grant what the old file did not.
    return hadAcl || ::fremovexattr(to, accessAcl) == 0 || errno == ENODATA || errno == ENOTSUP;
}

} // namespace

void takeAttributesOf(int folder, const std::string& name, int file)
{
    struct stat old {};
    struct stat own {};
    if (::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode)
        || ::fstat(file, &own) != 0)
        return;
    // Without blocking, should the name have become a FIFO meanwhile; only the file seen counts.
    const Platform::FileDescriptor source(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    const bool readable = source.get() >= 0 && ::fstat(source.get(), &opened) == 0
                          && opened.st_dev == old.st_dev && opened.st_ino == old.st_ino;

    const bool ownerKept =
        (own.st_uid == old.st_uid && own.st_gid == old.st_gid) || ::fchown(file, old.st_uid, old.st_gid) == 0;
    // Else the group alone, where we are one of it; otherwise the file stays in ours.
    if (!ownerKept && own.st_gid != old.st_gid) {
        [[maybe_unused]] const int groupKept = ::fchown(file, static_cast<uid_t>(-1), old.st_gid);
    }
    // After the owner, whose change removes a file's capabilities.
    const bool aclKept = readable && copyExtendedAttributes(source.get(), file);
    mode_t mode = old.st_mode & 07777;
    if (!ownerKept)
        mode &= ~mode_t(S_ISUID | S_ISGID);
    if (!aclKept)
        mode &= ~mode_t(S_IRWXG | S_IRWXO);
    [[maybe_unused]] const int modeKept = ::fchmod(file, mode);
}

} // namespace Vemra::Host::detail
