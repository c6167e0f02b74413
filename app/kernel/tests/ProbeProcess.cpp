/*
 * Starts the probe program with posix_spawn(), waits for it with a time limit and returns its exit
 * code and output. The child's environment is this process's own with the requested names replaced
 * or dropped. Its two output streams go to files in the work directory, which are read back once
 * it has ended, so a probe that writes a lot cannot block on a full pipe. Two runs that share a
 * work directory overwrite each other's files.
 */
#include "ProbeProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

std::vector<std::string> childEnvironment(const ProbeEnvironment& environment)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // A name about to be set is dropped here as well, or the child would get it twice. A name
        // in both lists ends up set, because the new values are appended afterwards.
        const bool replaced = environment.set.count(name) != 0 ||
                              std::find(environment.unset.begin(), environment.unset.end(), name) !=
                                  environment.unset.end();
        if (!replaced)
            result.push_back(text);
    }
    for (const auto& [name, value] : environment.set)
        result.push_back(name + "=" + value);
    return result;
}

// The result points into texts, which must outlive it and stay unchanged. The closing null is how
// posix_spawn() finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

ProbeResult runProbe(const std::vector<std::string>& args, const ProbeEnvironment& environment,
                     const std::string& workDir)
{
    std::vector<std::string> argv{KERNEL_LOGGING_PROBE_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp = childEnvironment(environment);
    const std::string outPath = workDir + "/probe.out";
    const std::string errPath = workDir + "/probe.err";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // Both pointer arrays are temporaries that live until the call returns, which is long enough.
    // An error comes back as the return value, not through errno.
    const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers(argv).data(),
                                    pointers(envp).data());
    posix_spawn_file_actions_destroy(&actions);

    ProbeResult result;
    if (spawned != 0)
        return result;

    // A hang (a deadlocked logger) must fail the test, not stall the suite.
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // With WNOHANG, 0 means that the child is still running.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be ignored, so this blocking wait ends soon; it also reaps the child
            // so that no zombie remains.
            waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal has no exit code and keeps the default of -1.
    if (status != -1 && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    // Read after a timeout too, so a test can show what the probe wrote before it hung.
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}
