#pragma once
// The widest instruction set the program's own row kernels may use. Kernels that have a
// wider path ask here instead of asking the processor, so a test can run every path in one
// process and compare their bytes, and a user can pin the portable path.
//
// The level is the processor's, lowered by the environment variable VEMRA_CPU_LEVEL
// ("baseline" or "avx2"; read once, at the first call) and by capCpuLevel. A cap never
// raises the level above what the processor has. Safe to call from any thread.

namespace Vemra {

enum class CpuLevel {
    Baseline, // x86-64 with SSE2: the portable paths
    Avx2,     // AVX2 and FMA
};

CpuLevel cpuLevel();

// Lowers (or, up to the processor's own, raises again) the level for later calls; returns
// the level in force before. For tests that run each path in turn.
CpuLevel capCpuLevel(CpuLevel cap);

// "baseline" or "avx2".
const char* cpuLevelName(CpuLevel level);

} // namespace Vemra
