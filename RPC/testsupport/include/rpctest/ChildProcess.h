#pragma once
// A program started for a test: posix_spawn with the given arguments, this process's
// environment plus some entries, standard output and error into one file. The
// destructor kills (SIGKILL) and reaps a process that still runs. One thread uses it.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace Vemra::RPC::Testing {

class ChildProcess {
public:
    // `environment` entries are "NAME=value"; they replace the inherited ones of that
    // name. Throws std::runtime_error when the program cannot be started.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, const std::string& outputPath);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return processId; }
    // False once the process has ended (it is reaped then).
    bool running();
    // Waits at most `limit` for the end: the exit status, or 128 + the signal that
    // ended it; none on time-out.
    std::optional<int> waitFor(std::chrono::milliseconds limit);

private:
    pid_t processId = -1;
    std::optional<int> status;
};

} // namespace Vemra::RPC::Testing
