#pragma once
// Eight float lanes for the engine's row loops, as a compiler vector: one AVX register in the
// kernels built for AVX2 (see GRANDISOR_ROW_KERNEL), two SSE registers elsewhere. The
// helpers are always inlined, so vectors never cross a call between code built for different
// ISAs. Each lane computes exactly what the scalar expression would (the engine is built
// without contraction into fused multiply-adds), so a row loop with a scalar tail gives the
// same floats whatever the machine.

#include "kernel/CpuLevel.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Eight samples widened to float. The compiler widens 8- and 16-bit vector lanes one by one,
// so on x86 the integers are unpacked against zero into two halves of four.
[[gnu::always_inline]] inline Lanes widenLanes(const float* p)
{
    return loadLanes(p);
}

#if defined(__SSE2__)
[[gnu::always_inline]] inline Lanes joinHalves(__m128i lo, __m128i hi)
{
    using Half = float __attribute__((vector_size(16)));
    const Half a = Half(_mm_cvtepi32_ps(lo)), b = Half(_mm_cvtepi32_ps(hi));
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
}

[[gnu::always_inline]] inline Lanes widenLanes(const unsigned char* p)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    return joinHalves(_mm_unpacklo_epi16(words, zero), _mm_unpackhi_epi16(words, zero));
}

[[gnu::always_inline]] inline Lanes widenLanes(const unsigned short* p)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return joinHalves(_mm_unpacklo_epi16(words, zero), _mm_unpackhi_epi16(words, zero));
}
#else
template <typename T>
[[gnu::always_inline]] inline Lanes widenLanes(const T* p)
{
    float v[kLanes];
    for (int i = 0; i < kLanes; ++i)
        v[i] = float(p[i]);
    return loadLanes(v);
}
#endif

} // namespace Vemra::DataStorage::Detail

// Defines the row kernel `name` (parameters `params`, passed on as `args`) whose body is the
// statement after them, a call of always-inlined code: built twice, for AVX2 (name##Avx2)
// and for the x86-64 baseline (name##Baseline), each call taking the one that
// the instruction-set level allows (kernel/CpuLevel.h), so that a test can run both in one
// process. FMA stays off in both (AVX2 alone does not enable it, and the engine is built
// without contraction), so both give the same floats.
#if defined(__x86_64__) && defined(__GNUC__)
#define GRANDISOR_ROW_KERNEL(name, params, args, ...)                                                             \
    __attribute__((target("avx2"))) void name##Avx2 params { __VA_ARGS__; }                                      \
    void name##Baseline params { __VA_ARGS__; }                                                                   \
    void name params                                                                                              \
    {                                                                                                             \
        if (::Vemra::cpuLevel() == ::Vemra::CpuLevel::Avx2)                                                       \
            name##Avx2 args;                                                                                      \
        else                                                                                                      \
            name##Baseline args;                                                                                  \
    }
#else
#define GRANDISOR_ROW_KERNEL(name, params, args, ...)                                                             \
    void name params { __VA_ARGS__; }
#endif
