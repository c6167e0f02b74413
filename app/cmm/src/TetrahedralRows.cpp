#include "cmm/TetrahedralRows.h"

#include "cmm/Interpolation.h"

#include "kernel/CpuLevel.h"

#include <immintrin.h>

#include <algorithm>
#include <utility>

namespace Vemra::CMM {

namespace {

// (v + 127) / 257 for every 16-bit v, without a division.
inline uint32_t Narrow8(uint32_t v) { return ((v + 127u) * 65281u) >> 24; }

// Puts the larger fraction first, its step along with it (ties stay).
__attribute__((target("avx2"))) inline void OrderAvx2(__m256i& hiFrac, __m256i& hiDelta, __m256i& loFrac,
                                                      __m256i& loDelta)
{
    const __m256i swap = _mm256_cmpgt_epi32(loFrac, hiFrac);
    const __m256i f = _mm256_max_epi32(hiFrac, loFrac);
    loFrac = _mm256_min_epi32(hiFrac, loFrac);
    hiFrac = f;
    const __m256i d = _mm256_blendv_epi8(hiDelta, loDelta, swap);
    loDelta = _mm256_blendv_epi8(loDelta, hiDelta, swap);
    hiDelta = d;
}

// TetrahedralBlend in eight lanes: corner values t[0..3], weights w[0..3].
__attribute__((target("avx2"))) inline __m256i TetrahedralBlendAvx2(const __m256i (&t)[4], const __m256i (&w)[4])
{
    __m256i sum = _mm256_mullo_epi32(w[0], t[0]);
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(w[1], t[1]));
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(w[2], t[2]));
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(w[3], t[3]));
    sum = _mm256_add_epi32(sum, _mm256_set1_epi32(32767));
    const __m256i q =
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(sum, _mm256_srli_epi32(sum, 16)), _mm256_set1_epi32(1)), 16);
    const __m256i r = _mm256_sub_epi32(sum, _mm256_sub_epi32(_mm256_slli_epi32(q, 16), q));
    const __m256i up = _mm256_andnot_si256(_mm256_cmpeq_epi32(r, _mm256_setzero_si256()), _mm256_cmpgt_epi32(t[0], q));
    return _mm256_sub_epi32(q, up);
}

// The nested kernels' a + floor(((b - a) * f + 32768) / 65536) in eight lanes. The product of
// |b - a| and f fits in 32 unsigned bits; a negative difference rounds the other way:
// floor((32768 - m) / 65536) = -floor((m + 32767) / 65536).
__attribute__((target("avx2"))) inline __m256i LerpAvx2(__m256i a, __m256i b, __m256i f)
{
    const __m256i d = _mm256_sub_epi32(b, a);
    const __m256i m = _mm256_mullo_epi32(_mm256_abs_epi32(d), f);
    const __m256i half = _mm256_add_epi32(_mm256_set1_epi32(32768), _mm256_srai_epi32(d, 31));
    return _mm256_add_epi32(a, _mm256_sign_epi32(_mm256_srli_epi32(_mm256_add_epi32(m, half), 16), d));
}

// Narrow8 in eight lanes.
__attribute__((target("avx2"))) inline __m256i Narrow8Avx2(__m256i v)
{
    return _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(127)), _mm256_set1_epi32(65281)),
                             24);
}

// Values 0 and 1 (low) and 2 and 3 (high) of the nodes at eight table offsets, one 64-bit
// read per node (scalar reads beat the gather instructions on many processors).
__attribute__((target("avx2"), always_inline)) inline void NodeValuesAvx2(const uint16_t* nodes, const uint32_t* offset,
                                                                          __m256i& low, __m256i& high)
{
    __m128i pairs[4];
#pragma GCC unroll 4
    for (int p = 0; p < 4; ++p) {
        const __m128d first = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(nodes + offset[2 * p])));
        pairs[p] = _mm_castpd_si128(_mm_loadh_pd(first, reinterpret_cast<const double*>(nodes + offset[2 * p + 1])));
    }
    // Pixels 0, 1, 4, 5 and 2, 3, 6, 7: splitting by 32-bit halves across the two restores
    // pixel order.
    const __m256 a = _mm256_castsi256_ps(_mm256_set_m128i(pairs[2], pairs[0]));
    const __m256 b = _mm256_castsi256_ps(_mm256_set_m128i(pairs[3], pairs[1]));
    low = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    high = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}

} // namespace

struct TetrahedralRowKernels {
    // One pixel at a time; also the tail behind the vector kernel.
    static void Portable(const cTetrahedralRows& t, const uint8_t* in, const sPixelLayout& il, uint8_t* out,
                         const sPixelLayout& ol, int count)
    {
        const uint32_t* positions = t.positions.data();
        const uint16_t* nodes = t.nodes.data();
        for (int i = 0; i < count; ++i, in += il.stride, out += ol.stride) {
            uint32_t c0 = 0, frac[3], delta[3];
            for (int k = 0; k < 3; ++k) {
                const uint32_t position = positions[in[il.color[k]] + 256u * unsigned(k)];
                c0 += (position >> 16) * t.steps[k];
                frac[k] = position & 0xFFFFu;
                // A step without fraction carries no weight; staying on the grid point keeps the
                // reads at the last one inside the table.
                delta[k] = frac[k] != 0 ? t.steps[k] : 0;
            }
            // Masked exchanges, larger fraction first: random colours would mispredict a branch.
            auto order = [&](int hi, int lo) {
                const uint32_t mask = 0u - uint32_t(frac[lo] > frac[hi]);
                const uint32_t f = (frac[hi] ^ frac[lo]) & mask, d = (delta[hi] ^ delta[lo]) & mask;
                frac[hi] ^= f;
                frac[lo] ^= f;
                delta[hi] ^= d;
                delta[lo] ^= d;
            };
            order(0, 1);
            order(1, 2);
            order(0, 1);
            const uint32_t c1 = c0 + delta[0], c2 = c1 + delta[1], c3 = c2 + delta[2];
            const uint32_t w0 = 65535 - frac[0], w1 = frac[0] - frac[1], w2 = frac[1] - frac[2], w3 = frac[2];
            const int alpha = il.alpha >= 0 ? in[il.alpha] : 255;
            for (int c = 0; c < t.outputs; ++c)
                out[ol.color[c]] = uint8_t(
                    Narrow8(TetrahedralBlend(nodes[c0 + c], nodes[c1 + c], nodes[c2 + c], nodes[c3 + c], w0, w1, w2, w3)));
            if (ol.alpha >= 0)
                out[ol.alpha] = uint8_t(alpha);
        }
    }

    // The tetrahedra of eight pixels: the corner weights and the steps from each corner to the
    // next, from the fractions and the steps along the three axes.
    struct sTetrahedraAvx2 {
        __m256i w[4];
        __m256i delta[3];
    };

    __attribute__((target("avx2"), always_inline)) static inline sTetrahedraAvx2 OrderedAvx2(__m256i (&frac)[3],
                                                                                          __m256i (&delta)[3])
    {
        OrderAvx2(frac[0], delta[0], frac[1], delta[1]);
        OrderAvx2(frac[1], delta[1], frac[2], delta[2]);
        OrderAvx2(frac[0], delta[0], frac[1], delta[1]);
        return {{_mm256_sub_epi32(_mm256_set1_epi32(65535), frac[0]), _mm256_sub_epi32(frac[0], frac[1]),
                 _mm256_sub_epi32(frac[1], frac[2]), frac[2]},
                {delta[0], delta[1], delta[2]}};
    }

    // The table values of eight pixels (one register of 16-bit values in 32-bit lanes per
    // output) from their lower grid corner and their tetrahedra. Fixed output counts keep
    // every value in registers.
    template <int Outputs>
    __attribute__((target("avx2"), always_inline)) static inline void BlendAvx2(const uint16_t* nodes, __m256i c0,
                                                                               const sTetrahedraAvx2& t,
                                                                               __m256i (&values)[Outputs])
    {
        const __m256i lowHalf = _mm256_set1_epi32(0xFFFF);
        // Values 0 and 1 (low) and 2 and 3 (high) of the four corners, in pixel order.
        alignas(32) uint32_t offsets[4][8];
        const __m256i c1 = _mm256_add_epi32(c0, t.delta[0]);
        const __m256i c2 = _mm256_add_epi32(c1, t.delta[1]);
        const __m256i c3 = _mm256_add_epi32(c2, t.delta[2]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets[0]), c0);
        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets[1]), c1);
        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets[2]), c2);
        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets[3]), c3);
        __m256i low[4], high[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
            NodeValuesAvx2(nodes, offsets[k], low[k], high[k]);
#pragma GCC unroll 4
        for (int c = 0; c < Outputs; ++c) {
            const __m256i(&pair)[4] = c < 2 ? low : high;
            const __m256i corners[4] = {
                c % 2 ? _mm256_srli_epi32(pair[0], 16) : _mm256_and_si256(pair[0], lowHalf),
                c % 2 ? _mm256_srli_epi32(pair[1], 16) : _mm256_and_si256(pair[1], lowHalf),
                c % 2 ? _mm256_srli_epi32(pair[2], 16) : _mm256_and_si256(pair[2], lowHalf),
                c % 2 ? _mm256_srli_epi32(pair[3], 16) : _mm256_and_si256(pair[3], lowHalf),
            };
            values[c] = TetrahedralBlendAvx2(corners, t.w);
        }
    }

    // The kernel's axis position of eight 16-bit values: p = x + (x + 32767) / 65535 with
    // x = v * domain; the grid point times `step` is added to `corner`, the fraction and the
    // step to the next grid point (none without fraction) are returned.
    __attribute__((target("avx2"), always_inline)) static inline void AxisAvx2(__m256i v, __m256i domain, __m256i step,
                                                                              __m256i& corner, __m256i& frac,
                                                                              __m256i& delta)
    {
        const __m256i x = _mm256_mullo_epi32(v, domain);
        const __m256i y = _mm256_add_epi32(x, _mm256_set1_epi32(32767));
        const __m256i q =
            _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(y, _mm256_srli_epi32(y, 16)), _mm256_set1_epi32(1)), 16);
        const __m256i position = _mm256_add_epi32(x, q);
        corner = _mm256_add_epi32(corner, _mm256_mullo_epi32(_mm256_srli_epi32(position, 16), step));
        frac = _mm256_and_si256(position, _mm256_set1_epi32(0xFFFF));
        delta = _mm256_andnot_si256(_mm256_cmpeq_epi32(frac, _mm256_setzero_si256()), step);
    }

    // 16-bit pixels, eight at a time (the last group padded), into 16-bit or 8-bit pixels: the
    // kernel's axis positions are computed in the lanes; the samples pass through small arrays,
    // as 16-bit layouts vary more than the vector shuffles would want to follow. Four inputs:
    // the tetrahedron of inputs 1 to 3 is blended on the two planes of input 0 around the
    // pixel, and the two values are interpolated along it (the upper plane weighs nothing
    // when the fraction is 0, and is then not read).
    template <int Inputs, int Outputs, class OutSample>
    __attribute__((target("avx2"))) static void Avx2Rows16(const cTetrahedralRows& t, const uint16_t* in,
                                                          const sPixelLayout& il, OutSample* out,
                                                          const sPixelLayout& ol, int count)
    {
        constexpr int first = Inputs - 3; // the first input of the tetrahedron
        const __m256i domain = _mm256_set1_epi32(int(t.domain));
        const uint16_t* nodes = t.nodes.data();
        for (int i = 0; i < count; i += 8) {
            const int n = std::min(8, count - i);
            alignas(32) uint32_t samples[Inputs][8] = {};
            alignas(32) uint32_t alpha[8];
            for (int p = 0; p < n; ++p) {
                const uint16_t* pixel = in + size_t(i + p) * il.stride;
                for (int k = 0; k < Inputs; ++k)
                    samples[k][p] = pixel[il.color[k]];
                alpha[p] = il.alpha >= 0 ? pixel[il.alpha] : 0xFFFFu;
            }
            __m256i frac[Inputs], delta[Inputs], c0 = _mm256_setzero_si256();
#pragma GCC unroll 4
            for (int k = 0; k < Inputs; ++k)
                AxisAvx2(_mm256_load_si256(reinterpret_cast<const __m256i*>(samples[k])), domain,
                         _mm256_set1_epi32(int(t.steps[k])), c0, frac[k], delta[k]);
            __m256i tetraFrac[3] = {frac[first], frac[first + 1], frac[first + 2]};
            __m256i tetraDelta[3] = {delta[first], delta[first + 1], delta[first + 2]};
            const sTetrahedraAvx2 tetrahedra = OrderedAvx2(tetraFrac, tetraDelta);
            __m256i values[Outputs];
            BlendAvx2<Outputs>(nodes, c0, tetrahedra, values);
            if constexpr (Inputs == 4) {
                __m256i upper[Outputs];
                BlendAvx2<Outputs>(nodes, _mm256_add_epi32(c0, delta[0]), tetrahedra, upper);
#pragma GCC unroll 4
                for (int c = 0; c < Outputs; ++c)
                    values[c] = LerpAvx2(values[c], upper[c], frac[0]);
            }
            alignas(32) uint32_t results[Outputs][8];
#pragma GCC unroll 4
            for (int c = 0; c < Outputs; ++c) {
                __m256i v = values[c];
                if constexpr (sizeof(OutSample) == 1)
                    v = Narrow8Avx2(v);
                else if (ol.lab) // the ICC version 4 16-bit encoding: (min(v, 0xFF00) * 257 + 128) / 256
                    v = _mm256_srli_epi32(
                        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_min_epi32(v, _mm256_set1_epi32(0xFF00)),
                                                            _mm256_set1_epi32(257)),
                                         _mm256_set1_epi32(128)),
                        8);
                _mm256_store_si256(reinterpret_cast<__m256i*>(results[c]), v);
            }
            for (int p = 0; p < n; ++p) {
                OutSample* pixel = out + size_t(i + p) * ol.stride;
                for (int c = 0; c < Outputs; ++c)
                    pixel[ol.color[c]] = OutSample(results[c][p]);
                if (ol.alpha >= 0)
                    pixel[ol.alpha] = sizeof(OutSample) == 1 ? OutSample(Narrow8(alpha[p])) : OutSample(alpha[p]);
            }
        }
    }

    // A byte shuffle that brings sample `sample` of the four-byte pixels into the low byte of
    // their 32-bit lanes, zeroing the rest.
    __attribute__((target("avx2"))) static __m256i PickSample(int sample)
    {
        alignas(32) int8_t mask[32];
        for (int i = 0; i < 32; ++i)
            mask[i] = i % 4 == 0 ? int8_t(i % 16 + sample) : int8_t(-1);
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(mask));
    }

    // The byte shuffle from pixels of the values 0 to 3 in byte order (for three outputs
    // value 3 is the extra value) to the output layout, each 128-bit half holding four pixels.
    __attribute__((target("avx2"))) static __m256i PlaceSamples(const sPixelLayout& ol)
    {
        int8_t canonical[4] = {-1, -1, -1, -1};
        for (int c = 0; c < ol.colors; ++c)
            canonical[ol.color[c]] = int8_t(c);
        if (ol.alpha >= 0)
            canonical[ol.alpha] = 3;
        alignas(32) int8_t mask[32];
        for (int i = 0; i < 32; ++i) {
            const int byte = i % 16, pixel = byte / ol.stride;
            mask[i] = pixel < 4 ? int8_t(4 * pixel + canonical[byte % ol.stride]) : int8_t(-1);
        }
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(mask));
    }

    // Eight pixels at a time; returns how many pixels it converted, leaving the rest (at most
    // seven) to the portable kernel. Every lane follows the portable arithmetic step by step;
    // the layouts' strides and the output count are fixed for the compiler.
    template <int Outputs, int InStride, int OutStride>
    __attribute__((target("avx2"))) static int Avx2Rows8(const cTetrahedralRows& t, const uint8_t* in,
                                                         const sPixelLayout& il, uint8_t* out, const sPixelLayout& ol,
                                                         int count)
    {
        const __m256i lowHalf = _mm256_set1_epi32(0xFFFF);
        const __m256i zero = _mm256_setzero_si256();
        __m256i step[3];
        for (int k = 0; k < 3; ++k)
            step[k] = _mm256_set1_epi32(int(t.steps[k]));
        // Three colour values in four bytes: the fourth is the extra value.
        const __m256i pickAlpha = PickSample(std::max<int>(il.alpha, 0));
        const __m256i place = PlaceSamples(ol);
        const __m256i joinHalves = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
        const int* positions = reinterpret_cast<const int*>(t.positions.data());
        const uint16_t* nodes = t.nodes.data();

        int i = 0;
        for (; i + 8 <= count; i += 8, in += 8 * InStride, out += 8 * OutStride) {
            // The axis positions by scalar reads: faster than the gather instructions on many
            // processors.
            __m256i frac[3], delta[3], c0 = zero;
#pragma GCC unroll 3
            for (int k = 0; k < 3; ++k) {
                const int* axis = positions + 256 * k;
                const uint8_t* sample = in + il.color[k];
                const __m256i position = _mm256_setr_epi32(
                    axis[sample[0]], axis[sample[InStride]], axis[sample[2 * InStride]], axis[sample[3 * InStride]],
                    axis[sample[4 * InStride]], axis[sample[5 * InStride]], axis[sample[6 * InStride]],
                    axis[sample[7 * InStride]]);
                c0 = _mm256_add_epi32(c0, _mm256_mullo_epi32(_mm256_srli_epi32(position, 16), step[k]));
                frac[k] = _mm256_and_si256(position, lowHalf);
                delta[k] = _mm256_andnot_si256(_mm256_cmpeq_epi32(frac[k], zero), step[k]);
            }
            __m256i values[Outputs];
            BlendAvx2<Outputs>(nodes, c0, OrderedAvx2(frac, delta), values);
            __m256i result = Narrow8Avx2(values[0]);
            result = _mm256_or_si256(result, _mm256_slli_epi32(Narrow8Avx2(values[1]), 8));
            result = _mm256_or_si256(result, _mm256_slli_epi32(Narrow8Avx2(values[2]), 16));
            if constexpr (Outputs == 4) {
                result = _mm256_or_si256(result, _mm256_slli_epi32(Narrow8Avx2(values[3]), 24));
            } else if constexpr (OutStride == 4) {
                const __m256i alpha =
                    InStride == 4 ? _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)), pickAlpha)
                                  : _mm256_set1_epi32(0xFF);
                result = _mm256_or_si256(result, _mm256_slli_epi32(alpha, 24));
            }
            result = _mm256_shuffle_epi8(result, place);
            if constexpr (OutStride == 4) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), result);
            } else {
                const __m256i packed = _mm256_permutevar8x32_epi32(result, joinHalves);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
            }
        }
        return i;
    }

    // The 8-bit kernel for the layouts' strides and the table's output count: four outputs
    // fill a four-byte pixel; three may come with an extra value on either side.
    static int Avx2(const cTetrahedralRows& t, const uint8_t* in, const sPixelLayout& il, uint8_t* out,
                    const sPixelLayout& ol, int count)
    {
        if (t.outputs == 4)
            return il.stride == 3 ? Avx2Rows8<4, 3, 4>(t, in, il, out, ol, count)
                                  : Avx2Rows8<4, 4, 4>(t, in, il, out, ol, count);
        if (il.stride == 3)
            return ol.stride == 3 ? Avx2Rows8<3, 3, 3>(t, in, il, out, ol, count)
                                  : Avx2Rows8<3, 3, 4>(t, in, il, out, ol, count);
        return ol.stride == 3 ? Avx2Rows8<3, 4, 3>(t, in, il, out, ol, count)
                              : Avx2Rows8<3, 4, 4>(t, in, il, out, ol, count);
    }

    template <class OutSample>
    static void Rows16(const cTetrahedralRows& t, const uint16_t* in, const sPixelLayout& il, OutSample* out,
                       const sPixelLayout& ol, int count)
    {
        if (t.inputs == 4) {
            if (t.outputs == 4)
                Avx2Rows16<4, 4>(t, in, il, out, ol, count);
            else
                Avx2Rows16<4, 3>(t, in, il, out, ol, count);
        } else if (t.outputs == 4) {
            Avx2Rows16<3, 4>(t, in, il, out, ol, count);
        } else {
            Avx2Rows16<3, 3>(t, in, il, out, ol, count);
        }
    }

    static bool HasAvx2() { return Vemra::cpuLevel() >= Vemra::CpuLevel::Avx2; }
};

cTetrahedralRows::cTetrahedralRows(const cLUT& table)
{
    const uint32_t stages = table.Flags();
    if (!table.IsValid() || table.OutputCount() > 4)
        return;
    const bool tetrahedral = table.InputCount() == 3 && table.Kernel() == &InterpTetrahedral3
                          && (stages == cLUT::kTable || stages == (cLUT::kInputCurves | cLUT::kTable));
    const bool nested = table.InputCount() == 4 && table.Kernel() == &InterpNested4 && stages == cLUT::kTable;
    if (!tetrahedral && !nested)
        return;
    const sLUTGrid& grid = table.Grid();
    inputs = table.InputCount();
    // Input k lies on the axis of strides[inputs - 1 - k] (input 0 varies slowest).
    for (int k = 0; k < inputs; ++k)
        steps[k] = uint32_t(grid.strides[inputs - 1 - k]);
    domain = uint32_t(grid.domain);
    inputCurves = (stages & cLUT::kInputCurves) != 0;
    const auto curves = table.Curves(cLUT::kInputSet);
    const int32_t curveDomain = table.CurveEntries(cLUT::kInputSet) - 1;
    if (tetrahedral)
        positions.resize(3 * 256);
    for (int k = 0; k < 3 && tetrahedral; ++k) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            uint16_t v = uint16_t(byte * 257u);
            if (stages & cLUT::kInputCurves)
                v = EvalCurve16(curveDomain, v, curves[size_t(k)].table.data());
            // The kernel's axis position (see Interpolation.cpp): grid point p >> 16, fraction
            // p & 0xFFFF.
            const uint32_t x = uint32_t(v) * uint32_t(grid.domain);
            positions[256 * size_t(k) + byte] = x + (x + 32767u) / 65535u;
        }
    }
    const auto values = table.Table();
    nodes.assign(values.begin(), values.end());
    nodes.resize(nodes.size() + 4, 0);
    outputs = table.OutputCount();
}

void cTetrahedralRows::Swap(cTetrahedralRows& other) noexcept
{
    std::swap(*this, other);
}

bool cTetrahedralRows::KernelAvailable(eKernel kernel)
{
    return kernel == eKernel::Portable || TetrahedralRowKernels::HasAvx2();
}

void cTetrahedralRows::RunWith(eKernel kernel, const uint8_t* in, const sPixelLayout& il, uint8_t* out,
                            const sPixelLayout& ol, int count) const
{
    if (count < 1)
        return;
    const int done = kernel == eKernel::Avx2 ? TetrahedralRowKernels::Avx2(*this, in, il, out, ol, count) : 0;
    TetrahedralRowKernels::Portable(*this, in + size_t(done) * il.stride, il, out + size_t(done) * ol.stride, ol,
                                  count - done);
}

void cTetrahedralRows::Run16(const uint16_t* in, const sPixelLayout& il, uint16_t* out, const sPixelLayout& ol,
                             int count) const
{
    TetrahedralRowKernels::Rows16(*this, in, il, out, ol, count);
}

void cTetrahedralRows::Run16(const uint16_t* in, const sPixelLayout& il, uint8_t* out, const sPixelLayout& ol,
                             int count) const
{
    TetrahedralRowKernels::Rows16(*this, in, il, out, ol, count);
}

void cTetrahedralRows::Run(const uint8_t* in, const sPixelLayout& il, uint8_t* out, const sPixelLayout& ol,
                        int count) const
{
    RunWith(KernelAvailable(eKernel::Avx2) ? eKernel::Avx2 : eKernel::Portable, in, il, out, ol, count);
}

} // namespace Vemra::CMM
