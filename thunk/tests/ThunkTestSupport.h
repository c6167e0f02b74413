#pragma once
// What the plug-in's tests look at from outside: this process's children, descriptors,
// semaphores and folders.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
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

// A home, a data folder and a temporary folder of their own for the plug-in and its
// child, with the plug-in's variables pointing there; the environment as it was
// comes back when the sandbox goes.
class PluginSandbox {
public:
    // `temporary` is the temporary folder's path inside the sandbox.
    PluginSandbox(const std::string& name, const std::filesystem::path& temporary);
    ~PluginSandbox();
    PluginSandbox(const PluginSandbox&) = delete;
    PluginSandbox& operator=(const PluginSandbox&) = delete;
    const std::filesystem::path& path() const { return scratch.path(); }
    const std::filesystem::path& temporaryFolder() const { return temporary; }
    std::filesystem::path logFolder() const { return path() / "data" / "VEMRA" / "Logs"; }

private:
    std::vector<std::pair<std::string, std::string>> savedEnvironment;
    ScratchFolder scratch;
    std::filesystem::path temporary;
};

// Processes whose parent is this process, zombies included.
std::vector<pid_t> childProcesses();
int openDescriptorCount();
// Named semaphores of this process's channel (in /dev/shm).
std::vector<std::string> channelSemaphores();
// File names in a folder (none when it does not exist), sorted.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);
void touch(const std::filesystem::path& file);

// Another user of the machine (uid and gid 65534) makes these folders, in a process of its
// own; true when every one was made. The tests run as root, which may take that user's part.
bool makeFoldersAsAnotherUser(const std::vector<std::filesystem::path>& folders);
// The semaphore folder's entry for a semaphore name ("/vemra-..._m").
std::filesystem::path semaphoreEntry(const std::string& semaphoreName);

} // namespace Vemra::Thunk::Testing
