/*
 * Settles once which instruction level the process may use: the processor's own, lowered if
 * VEMRA_CPU_LEVEL asks for it. cpuLevel reads that shared atomic and capCpuLevel replaces it.
 */
#include "kernel/CpuLevel.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace Vemra {
namespace {

CpuLevel processorLevel()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return CpuLevel::Avx2;
    return CpuLevel::Baseline;
}

CpuLevel lower(CpuLevel a, CpuLevel b) { return static_cast<int>(a) < static_cast<int>(b) ? a : b; }

CpuLevel startLevel()
{
    const CpuLevel own = processorLevel();
    const char* cap = std::getenv("VEMRA_CPU_LEVEL");
    if (cap && std::strcmp(cap, "baseline") == 0)
        return CpuLevel::Baseline;
    if (cap && std::strcmp(cap, "avx2") == 0)
        return lower(own, CpuLevel::Avx2);
    return own;
}

std::atomic<CpuLevel>& current()
{
    static std::atomic<CpuLevel> level{startLevel()};
    return level;
}

} // namespace

CpuLevel cpuLevel() { return current().load(std::memory_order_relaxed); }

// The cap is compared with the processor's level and not the current one, so passing the returned
// value back restores the earlier state.
CpuLevel capCpuLevel(CpuLevel cap)
{
    return current().exchange(lower(processorLevel(), cap), std::memory_order_relaxed);
}

const char* cpuLevelName(CpuLevel level) { return level == CpuLevel::Avx2 ? "avx2" : "baseline"; }

} // namespace Vemra
