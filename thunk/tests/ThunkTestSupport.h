#pragma once
// What the plug-in's tests look at from outside: this process's children, descriptors,
// semaphores and folders.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Vemra::Thunk::Testing {

// A fresh folder, removed with everything in it.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return folder; }

private:
    std::filesystem::path folder;
};

// Processes whose parent is this process, zombies included.
std::vector<pid_t> childProcesses();
int openDescriptorCount();
// Named semaphores of this process's channel (in /dev/shm).
std::vector<std::string> channelSemaphores();
// File names in a folder (none when it does not exist), sorted.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);
void touch(const std::filesystem::path& file);

} // namespace Vemra::Thunk::Testing
