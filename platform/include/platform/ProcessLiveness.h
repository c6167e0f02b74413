#pragma once
// Whether another process still runs, and how a child learns that its parent is gone.
//
// The functions are thread-safe; only childProcesses can throw (std::bad_alloc).

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace Vemra::Platform {

// True while the process `pid` exists and has not ended: a zombie (ended, not yet
// reaped by its parent) and a dying process count as gone. A process of another user
// that we may not signal still counts as running. pid <= 0 is never running.
// Costs one kill(2) and one read of /proc/<pid>/stat.
bool isProcessAlive(pid_t pid);

// When the process `pid` started, in clock ticks after boot: with its id, this tells it apart
// from a later process given the same id. 0 when it has ended (a zombie too), pid <= 0, or
// /proc cannot tell.
std::uint64_t processStartTime(pid_t pid);

// The processes whose parent is `parent`, from the process table (zombies included). A
// few reads of /proc per process; empty when /proc cannot be read. Not for signal handlers.
std::vector<pid_t> childProcesses(pid_t parent);

// Asks the kernel to send `signal` to this process when its parent ends, then checks
// that the parent is still `expectedParent` (it may have ended before the request).
// Returns false when the request failed or the parent is already gone; the caller
// then ends itself. Note that Linux sends the signal when the parent *thread* that
// started us ends, so the parent should start its children from a long-lived thread.
bool armParentDeathSignal(pid_t expectedParent, int signal);

} // namespace Vemra::Platform
