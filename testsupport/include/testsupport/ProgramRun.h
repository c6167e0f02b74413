#pragma once
// A program run as a child process to its end, with what it wrote.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vemra::Testing {

struct ProgramEnd {
    int status = 0;     // the exit status, or -signal when a signal ended it
    std::string output; // standard output and standard error, as they came
};

// Runs args[0] with `args`; `addressSpace`, when given, limits the child's address space
// (ulimit -v) before the program starts.
ProgramEnd runProgram(std::vector<std::string> args, std::optional<std::uint64_t> addressSpace = std::nullopt);

} // namespace Vemra::Testing
