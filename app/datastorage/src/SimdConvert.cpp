/*
 * Converts samples between uint8_t, uint16_t and float, where 255, 65535 and 1.0 stand for full
 * scale, sixteen at a time with SSE2. The convert functions go through straight and return how
 * many leading samples were done, so the caller has to finish the rest. The invert functions go
 * through invertBlock, which turns v into full scale minus v over the rows of a block. Both paths
 * choose aligned or unaligned access once per call and then run the group overload for the type
 * pair.
 */
#include "datastorage/SimdConvert.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>

namespace {

// The single-precision values nearest to 1/255 and 1/65535 (the latter is 65537 / 2^32).
constexpr float inv255 = 1.0f / 255.0f;
constexpr float inv65535 = 1.0f / 65535.0f;

// Aligned groups load aligned and store non-temporally; the others use unaligned moves.
template <bool A>
inline __m128i loadI(const void* p)
{
    return A ? _mm_load_si128(static_cast<const __m128i*>(p)) : _mm_loadu_si128(static_cast<const __m128i*>(p));
}
template <bool A>
inline void storeI(void* p, __m128i v)
{
    // Streaming stores need a 16-byte aligned p and are weakly ordered, so whoever runs the
    // aligned groups must end with a fence.
    if constexpr (A)
        _mm_stream_si128(static_cast<__m128i*>(p), v);
    else
        _mm_storeu_si128(static_cast<__m128i*>(p), v);
}
template <bool A>
inline __m128 loadF(const float* p)
{
    return A ? _mm_load_ps(p) : _mm_loadu_ps(p);
}
template <bool A>
inline void storeF(float* p, __m128 v)
{
    if constexpr (A)
        _mm_stream_ps(p, v);
    else
        _mm_storeu_ps(p, v);
}

template <bool Inv>
inline __m128i sourceU8(__m128i v)
{
    // Flipping all bits equals 255 - v: 10 becomes 245.
    return Inv ? _mm_xor_si128(v, _mm_set1_epi8(-1)) : v;
}
template <bool Inv>
inline __m128i sourceU16(__m128i v)
{
    return Inv ? _mm_xor_si128(v, _mm_set1_epi16(-1)) : v;
}
template <bool Inv>
inline __m128 sourceF(__m128 v)
{
    // Not clamped here: 1.25 becomes -0.25, which scaleRound later raises to 0 for integer targets
    // and a float target keeps.
    return Inv ? _mm_sub_ps(_mm_set1_ps(1.0f), v) : v;
}

// (v + 127) / 257 for every 16-bit v: the saturating add only matters above 65408,
// where the quotient is 255 either way.
inline __m128i div257(__m128i v)
{
    v = _mm_adds_epu16(v, _mm_set1_epi16(127));
    // 65281 is 2^24 / 257 rounded up, so the high half of the product shifted by 8 is the
    // quotient. For v = 1000: 1127 * 65281 >> 16 = 1122, and 1122 >> 8 = 4.
    v = _mm_mulhi_epu16(v, _mm_set1_epi16(int16_t(65281)));
    return _mm_srli_epi16(v, 8);
}

// v x scale rounded to the nearest integer (ties to even, the default rounding mode),
// saturated to 0..limit; max_ps returns its second operand for NaN, so NaN gives 0.
inline __m128i scaleRound(__m128 v, float scale)
{
    __m128 p = _mm_mul_ps(v, _mm_set1_ps(scale));
    // The max has to come before the min: taken first, min_ps would turn NaN into scale. Clamping
    // before the conversion also keeps values too large for an int32 from turning negative. 0.5 at
    // scale 255 is 127.5 and rounds to 128.
    p = _mm_max_ps(p, _mm_setzero_ps());
    p = _mm_min_ps(p, _mm_set1_ps(scale));
    return _mm_cvtps_epi32(p);
}

// Four int32 in 0..65535 each to eight uint16 with SSE2 only (no packus_epi32).
inline __m128i packU16(__m128i a, __m128i b)
{
    // packs_epi32 saturates to the signed range, so values are moved down by 32768 and the xor
    // moves them back: 65535 goes to 32767 and then 0xffff, 0 goes to -32768 and then 0.
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(a, bias), _mm_sub_epi32(b, bias));
    return _mm_xor_si128(packed, _mm_set1_epi16(int16_t(0x8000)));
}

inline void u16ToFloat4x2(__m128i v, __m128& lo, __m128& hi, float scale)
{
    const __m128i z = _mm_setzero_si128();
    // Interleaving with zero widens to int32 values of at most 65535, which the signed conversion
    // turns into floats exactly.
    lo = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(v, z)), _mm_set1_ps(scale));
    hi = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(v, z)), _mm_set1_ps(scale));
}

// One group of 16 samples per call, for each (destination, source) pair.
template <bool A, bool Inv>
inline void group(uint8_t* d, const uint16_t* s)
{
    const __m128i a = div257(sourceU16<Inv>(loadI<A>(s)));
    const __m128i b = div257(sourceU16<Inv>(loadI<A>(s + 8)));
    storeI<A>(d, _mm_packus_epi16(a, b));
}

template <bool A, bool Inv>
inline void group(uint8_t* d, const float* s)
{
    const __m128i r0 = scaleRound(sourceF<Inv>(loadF<A>(s)), 255.0f);
    const __m128i r1 = scaleRound(sourceF<Inv>(loadF<A>(s + 4)), 255.0f);
    const __m128i r2 = scaleRound(sourceF<Inv>(loadF<A>(s + 8)), 255.0f);
    const __m128i r3 = scaleRound(sourceF<Inv>(loadF<A>(s + 12)), 255.0f);
    // Both packs saturate, but the inputs are already within 0..255, so they only narrow; the
    // operand order keeps the samples in sequence.
    storeI<A>(d, _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3)));
}

template <bool A, bool Inv>
inline void group(uint16_t* d, const uint8_t* s)
{
    const __m128i v = sourceU8<Inv>(loadI<A>(s));
    // Pairing a byte with itself gives v * 257, so full scale maps to full scale: 200 becomes
    // 0xc8c8 = 51400, and 255 becomes 65535.
    storeI<A>(d, _mm_unpacklo_epi8(v, v));
    storeI<A>(d + 8, _mm_unpackhi_epi8(v, v));
}

template <bool A, bool Inv>
inline void group(uint16_t* d, const float* s)
{
    const __m128i r0 = scaleRound(sourceF<Inv>(loadF<A>(s)), 65535.0f);
    const __m128i r1 = scaleRound(sourceF<Inv>(loadF<A>(s + 4)), 65535.0f);
    const __m128i r2 = scaleRound(sourceF<Inv>(loadF<A>(s + 8)), 65535.0f);
    const __m128i r3 = scaleRound(sourceF<Inv>(loadF<A>(s + 12)), 65535.0f);
    storeI<A>(d, packU16(r0, r1));
    storeI<A>(d + 8, packU16(r2, r3));
}

template <bool A, bool Inv>
inline void group(float* d, const uint8_t* s)
{
    const __m128i v = sourceU8<Inv>(loadI<A>(s));
    const __m128i z = _mm_setzero_si128();
    __m128 f0, f1, f2, f3;
    u16ToFloat4x2(_mm_unpacklo_epi8(v, z), f0, f1, inv255);
    u16ToFloat4x2(_mm_unpackhi_epi8(v, z), f2, f3, inv255);
    storeF<A>(d, f0);
    storeF<A>(d + 4, f1);
    storeF<A>(d + 8, f2);
    storeF<A>(d + 12, f3);
}

template <bool A, bool Inv>
inline void group(float* d, const uint16_t* s)
{
    __m128 f0, f1, f2, f3;
    u16ToFloat4x2(sourceU16<Inv>(loadI<A>(s)), f0, f1, inv65535);
    u16ToFloat4x2(sourceU16<Inv>(loadI<A>(s + 8)), f2, f3, inv65535);
    storeF<A>(d, f0);
    storeF<A>(d + 4, f1);
    storeF<A>(d + 8, f2);
    storeF<A>(d + 12, f3);
}

// Used by the inversions only (Inv is true for these).
template <bool A, bool Inv>
inline void group(uint8_t* d, const uint8_t* s)
{
    storeI<A>(d, sourceU8<Inv>(loadI<A>(s)));
}

template <bool A, bool Inv>
inline void group(uint16_t* d, const uint16_t* s)
{
    storeI<A>(d, sourceU16<Inv>(loadI<A>(s)));
    storeI<A>(d + 8, sourceU16<Inv>(loadI<A>(s + 8)));
}

template <bool A, bool Inv>
inline void group(float* d, const float* s)
{
    for (int k = 0; k < 16; k += 4)
        storeF<A>(d + k, sourceF<Inv>(loadF<A>(s + k)));
}

inline bool bothAligned(const void* a, const void* b)
{
    // The or has a low bit set if either address does, so one test covers both pointers.
    return ((reinterpret_cast<uintptr_t>(a) | reinterpret_cast<uintptr_t>(b)) & 15u) == 0;
}

template <bool A, bool Inv, typename D, typename S>
inline void runGroups(D* d, const S* s, int n)
{
    // n must be a multiple of 16, or the last group would run past the end. A group covers 16, 32
    // or 64 bytes, so aligned starts stay aligned.
    for (int i = 0; i < n; i += 16)
        group<A, Inv>(d + i, s + i);
}

template <typename D, typename S>
int straight(int count, void* dst, const void* src)
{
    // Rounded down to whole groups: of 100 samples 96 are converted and 4 stay with the caller;
    // below 16 nothing is touched.
    const int n = count & ~15;
    if (n <= 0)
        return 0;
    auto* d = static_cast<D*>(dst);
    auto* s = static_cast<const S*>(src);
    if (bothAligned(d, s)) {
        runGroups<true, false>(d, s, n);
        _mm_sfence(); // non-temporal stores must be visible before the caller hands the buffer on
    } else {
        runGroups<false, false>(d, s, n);
    }
    return n;
}

template <typename D, typename S>
void invertBlock(const int* dims, void* dst, const void* src)
{
    // Rows start 64 samples apart in both buffers whatever their types. That is 64, 128 or 256
    // bytes, so checking the alignment of the first row covers the others.
    constexpr int rowStride = 64;
    // A width of 40 gives 32 per row; the last 8 samples of each row stay unwritten, and no count
    // is returned to say so.
    const int width = dims[0] & ~15;
    const int rows = dims[1];
    if (width <= 0 || rows <= 0)
        return;
    auto* d = static_cast<D*>(dst);
    auto* s = static_cast<const S*>(src);
    if (bothAligned(d, s)) {
        for (int r = 0; r < rows; ++r)
            runGroups<true, true>(d + r * rowStride, s + r * rowStride, width);
        // One fence after the last row is enough, as it orders the streaming stores made before
        // it.
        _mm_sfence();
    } else {
        for (int r = 0; r < rows; ++r)
            runGroups<false, true>(d + r * rowStride, s + r * rowStride, width);
    }
}

} // namespace

int convertU16ToU8Simd(int count, void* dst, const void* src) { return straight<uint8_t, uint16_t>(count, dst, src); }
int convertFloatToU8Simd(int count, void* dst, const void* src) { return straight<uint8_t, float>(count, dst, src); }
int convertU8ToU16Simd(int count, void* dst, const void* src) { return straight<uint16_t, uint8_t>(count, dst, src); }
int convertFloatToU16Simd(int count, void* dst, const void* src) { return straight<uint16_t, float>(count, dst, src); }
int convertU8ToFloatSimd(int count, void* dst, const void* src) { return straight<float, uint8_t>(count, dst, src); }
int convertU16ToFloatSimd(int count, void* dst, const void* src) { return straight<float, uint16_t>(count, dst, src); }

void invertU8ToU8BlockSimd(const int* dims, void* dst, const void* src) { invertBlock<uint8_t, uint8_t>(dims, dst, src); }
void invertU16ToU8BlockSimd(const int* dims, void* dst, const void* src) { invertBlock<uint8_t, uint16_t>(dims, dst, src); }
void invertFloatToU8BlockSimd(const int* dims, void* dst, const void* src) { invertBlock<uint8_t, float>(dims, dst, src); }
void invertU8ToU16BlockSimd(const int* dims, void* dst, const void* src) { invertBlock<uint16_t, uint8_t>(dims, dst, src); }
void invertU16ToU16BlockSimd(const int* dims, void* dst, const void* src) { invertBlock<uint16_t, uint16_t>(dims, dst, src); }
void invertFloatToU16BlockSimd(const int* dims, void* dst, const void* src) { invertBlock<uint16_t, float>(dims, dst, src); }
void invertU8ToFloatBlockSimd(const int* dims, void* dst, const void* src) { invertBlock<float, uint8_t>(dims, dst, src); }
void invertU16ToFloatBlockSimd(const int* dims, void* dst, const void* src) { invertBlock<float, uint16_t>(dims, dst, src); }
void invertFloatToFloatBlockSimd(const int* dims, void* dst, const void* src) { invertBlock<float, float>(dims, dst, src); }

#else

// Without SSE2 the level is 0 and no kernel is ever asked to convert anything.
int convertU16ToU8Simd(int, void*, const void*) { return 0; }
int convertFloatToU8Simd(int, void*, const void*) { return 0; }
int convertU8ToU16Simd(int, void*, const void*) { return 0; }
int convertFloatToU16Simd(int, void*, const void*) { return 0; }
int convertU8ToFloatSimd(int, void*, const void*) { return 0; }
int convertU16ToFloatSimd(int, void*, const void*) { return 0; }
// As these return nothing, a call leaves dst as it was without any sign to the caller.
void invertU8ToU8BlockSimd(const int*, void*, const void*) {}
void invertU16ToU8BlockSimd(const int*, void*, const void*) {}
void invertFloatToU8BlockSimd(const int*, void*, const void*) {}
void invertU8ToU16BlockSimd(const int*, void*, const void*) {}
void invertU16ToU16BlockSimd(const int*, void*, const void*) {}
void invertFloatToU16BlockSimd(const int*, void*, const void*) {}
void invertU8ToFloatBlockSimd(const int*, void*, const void*) {}
void invertU16ToFloatBlockSimd(const int*, void*, const void*) {}
void invertFloatToFloatBlockSimd(const int*, void*, const void*) {}

#endif
