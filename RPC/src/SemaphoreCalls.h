#pragma once
// What the brokers do with a channel semaphore. Under ThreadSanitizer each call also tells
// the sanitizer of the order it makes (see SemaphoreCalls.cpp).

#include "rpc/ChannelSemaphores.h"

namespace Vemra::RPC::detail {

void postSemaphore(ChannelSemaphore& semaphore);
// Takes one count if there is one.
bool tryWaitSemaphore(ChannelSemaphore& semaphore);
// Takes one count within `ms` milliseconds. A signal that interrupts the wait (the
// host may run a SIGCHLD or timer handler at any time, and sem_timedwait is never
// restarted) counts as a wait that took nothing: the callers wait in slices anyway.
bool timedWaitSemaphore(ChannelSemaphore& semaphore, int ms);

} // namespace Vemra::RPC::detail
