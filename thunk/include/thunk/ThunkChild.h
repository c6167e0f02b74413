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
// Channel file: "<folder>/vemra-%08X" (the host's process id), the folder being a
// private one ("grandisor-<uid>", mode 0700) in the first of VEMRA_RPC_DIR,
// XDG_RUNTIME_DIR (the user's own runtime folder, which no other user can fill first),
// the temporary directory (TMPDIR, TEMPDIR, TMP, TEMP), "/var/tmp" and "/tmp" where a
// new file can be created exclusively. A candidate whose path would exceed 1023
// characters is skipped, never cut. The choice is made once and kept for the host
// process.
//
// Sandboxed host (the temporary directory names "com.seriflabs.affinityphoto"): the
// channel runs in spin-lock mode; the child is started and watched the same way.
//
// Host's calling thread only.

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
// The channel file of this host process: chosen in channelFolders() at the first call, kept.
std::string sharedName();

// Removes the channel files (in every channel folder), channel semaphores and block files
// of this user whose process has ended; each removal is written to the channel log.
void sweepStaleFiles();

std::string childName();

// Starts the child unless one is held and runs; true when a child runs afterwards.
// Throws std::runtime_error "Main module '<path>' not found!" for a missing program.
bool initChild();
bool isChildRunning();
// Ends the child if one is held (grace period, then SIGKILL) and reaps it.
void doneChild();
// The held child's process id, 0 for none.
pid_t childPid();
// How the last child ended ("exit status 3", "signal 9"), empty while it runs.
std::string childEnd();

} // namespace Vemra::Thunk
