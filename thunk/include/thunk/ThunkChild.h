#pragma once
// The program the plug-in runs as its child, and where the channel file goes.
//
// Child program: "grandisor-app" in the folder of the module that holds this code
// (found with dladdr). The environment variable GRANDISOR_APP, when set to a non-empty
// path, names another program instead; the tests use it to run a test build.
// The child is started with posix_spawn (no shell, no pid file) and exactly three
// arguments: the channel file, the channel log and the application log. It inherits
// the environment and no descriptor beyond standard input, output and error.
// Whether it runs is asked with waitpid(WNOHANG), which also reaps it, so an ended
// child never looks alive. Stopping waits a short grace period for the child to end
// on its own (it was told to stop over the channel), then sends SIGKILL and reaps.
//
// Channel file: "<folder>/vemra-%08X-<random part>" (the host's process id and 64 random
// bits), the folder being a private one ("grandisor-<uid>", mode 0700) in the first of
// VEMRA_RPC_DIR, XDG_RUNTIME_DIR (the user's own runtime folder, which no other user can
// fill first), the temporary directory (TMPDIR, TEMPDIR, TMP, TEMP), "/var/tmp" and "/tmp"
// where a new file can be created exclusively. A candidate whose path would exceed 1023
// characters is skipped, never cut. When another user holds every one of these folders, a
// fresh folder "grandisor-<uid>-%08X-XXXXXX" made by mkdtemp in the first of those
// directories that takes one serves the connection and is removed at its end. The choice
// is kept for the host process as long as its folder stays this user's own. The child
// learns everything from the channel file's path, its first argument, and from the file
// itself, which holds the semaphores too.
//
// Sandboxed host (the temporary directory names "com.seriflabs.affinityphoto"): the
// channel runs in spin-lock mode; the child is started and watched the same way.
//
// Host's calling thread only.

#include "rpc/RpcMasterBroker.h"

#include <string>
#include <vector>

#include <sys/types.h>

namespace Vemra::Thunk {

inline constexpr std::size_t MaxSharedNameLength = 1023;

// The first of TMPDIR, TEMPDIR, TMP and TEMP that is set, else "/tmp".
std::string temporaryDirectory();
bool isSandboxed();

// The exclusive-create test of a candidate path: the file is created (0600, no
// following of links) and removed again.
bool checkFileName(const std::string& path);
// The private channel folders in order of preference.
std::vector<std::string> channelFolders();
// The channel file's path in the first of `folders` that is (or can be made) private and
// takes a new file; throws std::runtime_error "no usable folder for the channel file (...)"
// with each folder's reason when none does.
std::string firstUsableChannelFile(const std::vector<std::string>& folders);
// A new folder "<directory>/grandisor-<uid>-%08X-XXXXXX" (mode 0700, made by mkdtemp) in the
// first of the channel folders' directories that takes one; throws std::runtime_error with
// each directory's reason when none does.
std::string makeFreshChannelFolder();
struct ChannelChoice {
    std::string path;
    bool freshFolder = false; // its folder is one of makeFreshChannelFolder's
};
// Where a new channel goes: a new name in the first usable of channelFolders(), else in a
// fresh folder. Throws std::runtime_error with every reason when neither can be had.
ChannelChoice chooseChannelFile();
// The channel file of this host process: chosen at the first call (chooseChannelFile) and
// kept while its folder stays private.
std::string sharedName();
// Creates the channel with `broker` at sharedName(). Throws what the broker throws.
void initChannel(RPC::RpcMasterBroker& broker, RPC::WakeMode mode);
// After the broker is done: a fresh folder is removed and its name forgotten.
void releaseSharedName();

// Removes the channel files (in every channel folder), fresh channel folders, channel
// semaphores and block files of this user whose process has ended; each removal is written
// to the channel log.
void sweepStaleFiles();

std::string childName();

// Starts the child unless one is held and runs; true when a child runs afterwards.
// Throws std::runtime_error "Main module '<path>' not found!" for a missing program, and
// "Error launching child process: <path>: <reason>" when the system refuses the process.
bool initChild();
bool isChildRunning();
// Ends the child if one is held (grace period, then SIGKILL) and reaps it.
void doneChild();
// The held child's process id, 0 for none.
pid_t childPid();
// How the last child ended ("exit status 3", "signal 9"), empty while it runs.
std::string childEnd();

} // namespace Vemra::Thunk
