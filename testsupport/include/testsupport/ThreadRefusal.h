#pragma once
// A process that the system refuses further threads and processes, for tests of what the code
// does then. For a process of its own (a death test's): it becomes a user id that no process
// has, allowed as many processes and threads as it has now and `more`. Needs root: only root and
// the right to raise limits go past the limit, and both are given up here.
//
// The threads a sanitizer's runtime starts for itself count as the process's own: the one
// ThreadSanitizer starts beside the first thread of the program is made to run before the
// threads are counted, and the leak check that AddressSanitizer runs at the end, which needs
// a thread too, gets it from a hard limit a little above the limit the code under test meets.

#include <functional>

namespace Vemra::Testing {

// False when a step failed (not root, say); the process is then unchanged or half changed and
// should end.
bool refuseFurtherThreads(int more = 0);

// The body of a death test: refuses further threads, then ends the process with 0 when `holds`
// answers true, 1 when it answers false, and 2 when the refusal could not be set up. The
// process ends with the threads its end needs given back.
[[noreturn]] void exitRefusingThreads(const std::function<bool()>& holds, int more = 0);

} // namespace Vemra::Testing
