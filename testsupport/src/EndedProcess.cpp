/*
 * Forks a child that exits at once and reaps it, since an unreaped child would still hold its id
 * as a zombie.
 */
#include "testsupport/EndedProcess.h"

#include <sys/wait.h>
#include <unistd.h>

namespace Vemra::Testing {

pid_t endedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

} // namespace Vemra::Testing
