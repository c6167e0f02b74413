/*
 * Keeps wake-ups as a count in an atomic integer, so a post made before anyone waits is not lost.
 */
#include "SpinFlag.h"

#include <chrono>
#include <thread>

namespace Vemra::RPC::detail {

int32_t postFlag(std::atomic_ref<int32_t> flag)
{
    return flag.fetch_add(1) + 1;
}

bool tryTakeFlag(std::atomic_ref<int32_t> flag)
{
    int32_t value = flag.load();
    while (value > 0) {
        // A failed exchange reloads `value`. If another taker lowers 1 to 0 first, the loop sees 0
        // and ends with false, so the counter never drops below zero here.
        if (flag.compare_exchange_weak(value, value - 1))
            return true;
    }
    return false;
}

bool timedTakeFlag(std::atomic_ref<int32_t> flag, int ms)
{
    if (tryTakeFlag(flag))
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (tryTakeFlag(flag))
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace Vemra::RPC::detail
