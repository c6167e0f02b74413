/*
 * Gives the tests temporary folders, a controlled environment and a view of what a run leaves
 * behind. A PluginSandbox saves the variables it touches, points them into a ScratchFolder, and
 * restores them when it is destroyed. The query functions read the state of the calling process
 * and of the file system at the moment of the call, so tests compare results taken before and
 * after a run. Environment changes affect the whole process, so two sandboxes must not overlap
 * unless the later one ends first.
 */
#include "ThunkTestSupport.h"

#include "platform/ProcessLiveness.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace Vemra::Thunk::Testing {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const std::string& name)
{
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and the
    // result is read back from it.
    std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    folder = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // The overload with an error code is used because an exception must not leave a destructor.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

namespace {
// A variable that the constructor sets or clears must be listed here, or its old value is lost
// after the test.
constexpr const char* SandboxVariables[] = {"HOME", "XDG_DATA_HOME", "TMPDIR", "VEMRA_RPC_DIR", "VEMRA_RPC_LOG",
                                            "GRANDISOR_APP", "XDG_RUNTIME_DIR"};
}

PluginSandbox::PluginSandbox(const std::string& name, const fs::path& temporaryPath)
    : savedEnvironment([] {
          std::vector<std::pair<std::string, std::string>> saved;
          for (const char* variable : SandboxVariables)
              if (const char* value = std::getenv(variable))
                  saved.emplace_back(variable, value);
          return saved;
      }()),
      scratch(name), temporary(scratch.path() / temporaryPath)
{
    for (const fs::path& sub : {path() / "home", path() / "data", temporary})
        fs::create_directories(sub);
    ::setenv("HOME", (path() / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (path() / "data").c_str(), 1);
    ::setenv("TMPDIR", temporary.c_str(), 1);
    ::unsetenv("VEMRA_RPC_DIR");
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("VEMRA_RPC_LOG", "1", 1);
    ::setenv("GRANDISOR_APP", THUNK_TEST_CHILD, 1);
}

PluginSandbox::~PluginSandbox()
{
    // All are cleared first, so a variable that was not set before ends up unset again.
    for (const char* variable : SandboxVariables)
        ::unsetenv(variable);
    for (const auto& [variable, value] : savedEnvironment)
        ::setenv(variable.c_str(), value.c_str(), 1);
}

std::vector<pid_t> childProcesses()
{
    return Platform::childProcesses(::getpid());
}

int openDescriptorCount()
{
    // The listing itself holds a descriptor open, which is counted too. The surplus is the same in
    // each call, so two counts can be compared.
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

std::vector<std::string> channelSemaphores()
{
    char name[32];
    // The prefix ends after the pid, so further endings match as well: pid 4660 finds all names
    // starting with "sem.vemra-00001234".
    std::snprintf(name, sizeof name, "sem.vemra-%08X", static_cast<unsigned>(::getpid()));
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator("/dev/shm"))
        if (entry.path().filename().string().starts_with(name))
            found.push_back(entry.path().filename().string());
    return found;
}

std::vector<std::string> folderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, and the tests compare the result with fixed lists.
    std::sort(names.begin(), names.end());
    return names;
}

void touch(const fs::path& file)
{
    std::ofstream(file).put('x');
}

bool makeFoldersAsAnotherUser(const std::vector<fs::path>& folders)
{
    // Giving up root cannot be undone within a process, so a child does it.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first: after setuid the process no longer has the right to change it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(1);
        for (const fs::path& folder : folders)
            if (::mkdir(folder.c_str(), 0755) != 0)
                ::_exit(2);
        ::_exit(0);
    }
    int status = 0;
    // The check on pid comes first because waitpid with -1 would wait for an unrelated child after
    // a failed fork.
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

fs::path semaphoreEntry(const std::string& semaphoreName)
{
    // A semaphore name starts with a slash, which is dropped: "/vemra-00001234_m" becomes
    // "/dev/shm/sem.vemra-00001234_m".
    return fs::path("/dev/shm") / ("sem." + semaphoreName.substr(1));
}

} // namespace Vemra::Thunk::Testing
