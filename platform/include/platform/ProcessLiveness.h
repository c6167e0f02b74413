#pragma once
// Whether another process still runs, and how a child learns that its parent is gone.
//
// Both functions are thread-safe and never throw.

#include <sys/types.h>

namespace Vemra::Platform {

// True while the process `pid` exists and has not ended: a zombie (ended, not yet
// reaped by its parent) and a dying process count as gone. A process of another user
// that we may not signal still counts as running. pid <= 0 is never running.
// Costs one kill(2) and one read of /proc/<pid>/stat.
bool isProcessAlive(pid_t pid);

// Asks the kernel to send `signal` to this process when its parent ends, then checks
// that the parent is still `expectedParent` (it may have ended before the request).
// Returns false when the request failed or the parent is already gone; the caller
// then ends itself. Note that Linux sends the signal when the parent *thread* that
// started us ends, so the parent should start its children from a long-lived thread.
bool armParentDeathSignal(pid_t expectedParent, int signal);

} // namespace Vemra::Platform
