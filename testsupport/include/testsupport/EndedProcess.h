#pragma once
// A process id that no process holds any more, for tests of what is left behind by processes
// that ended: a child that exits at once and has been reaped. The id may be given to a new
// process later, as any ended process's may.

#include <sys/types.h>

namespace Vemra::Testing {

pid_t endedProcessId();

} // namespace Vemra::Testing
