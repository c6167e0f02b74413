/*
 * Runs a program with both output streams on one pipe, reads until the pipe ends and only then
 * reaps the child. Waiting first could hang, since a child that has filled the pipe blocks until
 * somebody reads.
 */
#include "testsupport/ProgramRun.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace Vemra::Testing {

ProgramEnd runProgram(std::vector<std::string> args, std::optional<std::uint64_t> addressSpace)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {-1, "no pipe"};
    // The pointers lead into args, this function's own copy, and execv needs the null at the end.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[0]);
        const rlimit limit{addressSpace.value_or(RLIM_INFINITY), addressSpace.value_or(RLIM_INFINITY)};
        // Status 126 means that the limit was refused, 127 that the program could not be executed.
        if (addressSpace && ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    ProgramEnd end;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            end.output.append(buffer, std::size_t(got));
        else if (errno != EINTR)
            break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives 3; an end by SIGKILL gives -9.
    end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return end;
}

} // namespace Vemra::Testing
