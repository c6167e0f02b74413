#pragma once
// A timed semaphore wait that a signal does not turn into an error.

#include <boost/interprocess/sync/interprocess_semaphore.hpp>

namespace Vemra::RPC::detail {

// Takes one count within `ms` milliseconds. A signal that interrupts the wait (the
// host may run a SIGCHLD or timer handler at any time, and sem_timedwait is never
// restarted) counts as a wait that took nothing: the callers wait in slices anyway.
bool timedWaitSemaphore(boost::interprocess::interprocess_semaphore& semaphore, int ms);

} // namespace Vemra::RPC::detail
