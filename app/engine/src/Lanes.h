#pragma once
// Eight float lanes for the engine's row loops, as a compiler vector: one AVX register in the
// functions built for AVX2 (see GRANDISOR_ROW_KERNEL), two SSE registers elsewhere. The helpers
// are always inlined so that vectors never cross a call between code built for different ISAs. Each lane
// computes exactly what the scalar expression would (no fused multiply-add), so a row loop
// with a scalar tail gives the same floats whatever the machine.

#include <cstring>

// Lanes only pass between always-inlined helpers and the loops they are inlined into, never
// across a real call, so the note that their call ABI differs between ISAs does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Vemra::DataStorage::Detail {


using Lanes = float __attribute__((vector_size(32)));
constexpr int kLanes = 8;

[[gnu::always_inline]] inline Lanes loadLanes(const float* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void storeLanes(float* p, const Lanes& v)
{
    std::memcpy(p, &v, sizeof v);
}

[[gnu::always_inline]] inline Lanes splat(float x)
{
    return Lanes{} + x;
}

// Eight samples widened to float.
[[gnu::always_inline]] inline Lanes widenLanes(const unsigned char* p)
{
    using Narrow = unsigned char __attribute__((vector_size(kLanes)));
    Narrow v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, Lanes);
}

[[gnu::always_inline]] inline Lanes widenLanes(const unsigned short* p)
{
    using Narrow = unsigned short __attribute__((vector_size(2 * kLanes)));
    Narrow v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, Lanes);
}

} // namespace Vemra::DataStorage::Detail

// Row kernels are built twice, for AVX2 and for the x86-64 baseline, and the loader picks one
// per machine; FMA stays off so both give the same floats.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define GRANDISOR_ROW_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define GRANDISOR_ROW_KERNEL
#endif
