/*
 * Starts a program with posix_spawn and tracks its end through waitpid. The constructor builds the
 * environment and the argument list, then spawns; running() polls, and on the poll that finds the
 * process ended it reaps it and stores the status. waitFor() and the destructor both go through
 * running(), so the stored status decides whether the process id may still be used.
 */
#include "rpctest/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace Vemra::RPC::Testing {

namespace {

// An entry without '=' is returned whole, because substr accepts npos as the length.
std::string nameOf(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

// A normal exit keeps its code; a process ended by SIGKILL (9) gives 137.
int statusValue(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return -1;
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment, const std::string& outputPath)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        // Inherited entries whose name is also in `environment` are left out, so the child does
        // not see two values for one name.
        for (const std::string& added : environment)
            replaced = replaced || nameOf(added) == nameOf(entry);
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), environment.begin(), environment.end());

    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // These pointers refer into the strings of env, so env must not change until posix_spawn has
    // returned.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in order: standard output is opened first, then duplicated to standard
    // error, so both share one file position. O_APPEND keeps what an earlier child wrote to the
    // same file.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The error number is the return value, not errno. The program is taken as a path, with no
    // search in PATH.
    const int error = posix_spawn(&processId, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
}

ChildProcess::~ChildProcess()
{
    // An unreaped child keeps its process id, so the kill cannot hit an unrelated process; the
    // waitpid after it leaves no zombie.
    if (running()) {
        ::kill(processId, SIGKILL);
        int waitStatus = 0;
        ::waitpid(processId, &waitStatus, 0);
    }
}

bool ChildProcess::running()
{
    // Once reaped, the id may belong to another process, so waitpid must not be asked again.
    if (status)
        return false;
    int waitStatus = 0;
    const pid_t r = ::waitpid(processId, &waitStatus, WNOHANG);
    if (r == processId) {
        status = statusValue(waitStatus);
        return false;
    }
    return r == 0;
}

std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (running()) {
        // The limit is tested after running(), so a process that has already ended yields its
        // status even with a limit of zero.
        if (std::chrono::steady_clock::now() > end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

} // namespace Vemra::RPC::Testing
