#pragma once
// Where the channel file lives, and its name.
//
// The channel file lies in a folder private to the user (mode 0700), so that no other
// user can replace, read or pre-create it; its semaphores lie inside it
// (ChannelSemaphores.h). Its name carries the host's process id, so that a later run can
// tell the file of a host that has ended, and a random part. Pure functions except
// `ensurePrivateDirectory` and `newChannelToken`; all thread-safe.

#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace Vemra::RPC {

// The channel file's folder has no room for the channel: the text names the folder, the
// file and the system's reason. Nothing of the channel is left when it is thrown.
class ChannelFolderFull : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether a system error number means that a file system or the user's quota is full.
bool isNoSpaceError(int error);

// Makes sure `path` is a directory of its own that only this user can enter: creates
// it (and missing parents, with mode 0700) when absent; refuses a symbolic link, a
// non-directory and a directory owned by another user; narrows the mode of our own
// directory to 0700. Throws std::runtime_error naming the path and the reason.
void ensurePrivateDirectory(const std::string& path);

// 64 random bits from the kernel as 16 upper-case hexadecimal digits. Throws
// std::runtime_error when the kernel gives none.
std::string newChannelToken();

// "<directory>/vemra-%08X-<token>" with the host's process id in upper-case hexadecimal.
std::string channelFilePath(const std::string& directory, pid_t hostPid, const std::string& token);

// The text after the last '/', and of that the text after the last '\\'.
std::string fileBaseName(const std::string& path);

// Where named semaphores live as files, and the prefix the C library gives their names:
// earlier versions kept the channel's semaphores there, and a host they ran may have left
// some behind.
inline constexpr const char* semaphoreFolder = "/dev/shm";
inline constexpr std::string_view semaphoreFilePrefix = "sem.";

// The host process id a channel file's name ("vemra-%08X-<token>") carries, or that of a
// channel semaphore's file an earlier version left in the semaphore folder
// ("sem.vemra-%08X-<token>_m" or "_s"); 0 for other names. Names without the token, as
// still earlier versions made them, count too.
pid_t channelFileOwner(std::string_view name);
pid_t channelSemaphoreOwner(std::string_view name);

} // namespace Vemra::RPC
