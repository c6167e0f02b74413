/*
 * Caps image allocations at an explicit override when one is set, otherwise at three quarters of
 * physical RAM.
 */
#include "engine/MemoryBudget.h"

#include <atomic>

#include <unistd.h>

namespace Vemra {

namespace {

// Zero means no override, so storing 0 restores the RAM-based default.
std::atomic<uint64_t> budgetOverride{0};

uint64_t physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 on failure; 4 GiB is then assumed, a 3 GiB budget.
    if (pages <= 0 || pageSize <= 0)
        return uint64_t(1) << 32;
    return uint64_t(pages) * uint64_t(pageSize);
}

} // namespace

uint64_t memoryBudget()
{
    const uint64_t set = budgetOverride.load();
    return set != 0 ? set : physicalMemory() / 4 * 3;
}

void setMemoryBudget(uint64_t bytes)
{
    budgetOverride.store(bytes);
}

bool fitsMemoryBudget(uint64_t bytes, ISize size, QString& message)
{
    const uint64_t budget = memoryBudget();
    if (bytes <= budget)
        return true;
    // Need rounds up and budget down, so one byte over 100 MiB reads 101 needed, 100 available.
    constexpr uint64_t mib = uint64_t(1) << 20;
    message = QStringLiteral("Not enough memory for an image of %1 x %2 pixels: %3 MiB needed, %4 MiB available")
                  .arg(size.width)
                  .arg(size.height)
                  .arg((bytes + mib - 1) / mib)
                  .arg(budget / mib);
    return false;
}

} // namespace Vemra
