#include "datastorage/SimdConvert.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

namespace {

// EDX of leaf 1, or 0 when the processor has no such leaf.
unsigned leaf1Edx()
{
    if (__get_cpuid_max(0, nullptr) == 0)
        return 0;
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(1, a, b, c, d);
    return d;
}

} // namespace

bool cpuHasSse()
{
    return (leaf1Edx() >> 25) & 1u;
}

int cpu_simd_level()
{
    // FPU, CMOV, MMX, FXSR, SSE, SSE2: what the kernels rely on; nothing newer is used.
    constexpr unsigned needed = (1u << 0) | (1u << 15) | (1u << 23) | (1u << 24) | (1u << 25) | (1u << 26);
    return (leaf1Edx() & needed) == needed ? 1 : 0;
}

#else

bool cpuHasSse()
{
    return false;
}

int cpu_simd_level()
{
    return 0;
}

#endif

int simdLevel()
{
    static const int level = cpu_simd_level();
    return level;
}
