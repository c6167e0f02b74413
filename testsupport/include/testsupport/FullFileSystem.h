#pragma once
// A small file system with hardly any room left, seen only by the process that mounts it and
// by its children: for tests of what the product does when a folder is full. Mounting needs
// root, as CI runs. Mount only onto fresh folders of the test's own, or over a system folder
// that never holds the build (such as /dev/shm), never over one that may (such as /tmp).

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace Vemra::Testing {

// Gives this process a mount namespace of its own, so that what it mounts is seen by it and
// its children alone and goes with them. This process must have a single thread.
bool ownMountNamespace();

// Mounts a file system of `size` bytes at `folder` and fills it with the file "filler" until
// at most `room` bytes (rounded up to whole pages) are left. Call after ownMountNamespace.
bool mountNearlyFull(const std::string& folder, std::size_t size, std::size_t room);

// A process that holds a mount namespace of its own with a nearly full file system at
// `folder` (as mountNearlyFull) for the life of the object, so that a test can run a program
// inside it (enter, in that program's process before it starts) and look at what the program
// left in it afterwards (view).
class NearlyFullFolder {
public:
    NearlyFullFolder(const std::string& folder, std::size_t size, std::size_t room);
    ~NearlyFullFolder(); // ends and reaps the holding process
    NearlyFullFolder(const NearlyFullFolder&) = delete;
    NearlyFullFolder& operator=(const NearlyFullFolder&) = delete;

    // Whether the file system is in place.
    bool ready() const { return mounted; }
    // Moves the calling process into the namespace; its working directory becomes "/".
    bool enter() const;
    // The path under which `path` of the namespace is seen from outside it.
    std::string view(const std::string& path) const;

private:
    pid_t holder = -1;
    bool mounted = false;
};

} // namespace Vemra::Testing
