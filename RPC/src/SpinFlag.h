#pragma once
// The counters of spin-lock mode: a post is an atomic increment, a take a
// compare-and-swap that lowers a positive counter by one. Both sides use them.

#include <atomic>
#include <cstdint>

namespace Vemra::RPC::detail {

// Increments the counter; returns the value after the increment.
int32_t postFlag(std::atomic_ref<int32_t> flag);
// Takes one count if the counter is positive.
bool tryTakeFlag(std::atomic_ref<int32_t> flag);
// Takes one count, trying again every millisecond until `ms` milliseconds (monotonic
// clock) have passed.
bool timedTakeFlag(std::atomic_ref<int32_t> flag, int ms);

} // namespace Vemra::RPC::detail
