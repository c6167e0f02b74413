/*
 * Converts rows of 8-bit or 16-bit pixels through a three-input lookup table by tetrahedral
 * interpolation. The constructor copies a suitable cLUT into node values, axis steps and, for byte
 * input, precomputed axis positions. Run sends byte rows through RunWith to the AVX2 kernel, with
 * the portable kernel finishing the tail, while Run16 computes positions from the samples and pads
 * its last group instead of using a tail. Both vector paths share TetrahedraAvx2, which sorts the
 * fractions, fetches the corners and blends them at 16-bit precision; the paths differ in how they
 * read pixels and encode the results.
 */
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
    // Computed first because the fractions are replaced below while the steps still have to follow
    // the old comparison. Both operands are below 65536, so the signed compare orders them
    // correctly.
    const __m256i swap = _mm256_cmpgt_epi32(loFrac, hiFrac);
    const __m256i f = _mm256_max_epi32(hiFrac, loFrac);
    loFrac = _mm256_min_epi32(hiFrac, loFrac);
    hiFrac = f;
    const __m256i d = _mm256_blendv_epi8(hiDelta, loDelta, swap);
    loDelta = _mm256_blendv_epi8(loDelta, hiDelta, swap);
    hiDelta = d;
}

// TetrahedralBlend in eight lanes: corner values t[0..3], weights w[0..3].
__attribute__((target("avx2"))) inline __m256i BlendAvx2(const __m256i (&t)[4], const __m256i (&w)[4])
{
    // Each mullo keeps the low 32 bits, which is the whole product here. Since the weights total
    // 65535, even four corners at 65535 plus the rounding term stay below 2^32.
    __m256i sum = _mm256_mullo_epi32(w[0], t[0]);
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(w[1], t[1]));
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(w[2], t[2]));
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(w[3], t[3]));
    sum = _mm256_add_epi32(sum, _mm256_set1_epi32(32767));
    // Quotient of the sum by 65535, rounded down, without a vector division. The lanes are
    // unsigned, so the shifts must be the logical ones.
    const __m256i q =
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(sum, _mm256_srli_epi32(sum, 16)), _mm256_set1_epi32(1)), 16);
    // The remainder, with q * 65535 formed as (q << 16) - q.
    const __m256i r = _mm256_sub_epi32(sum, _mm256_sub_epi32(_mm256_slli_epi32(q, 16), q));
    // All ones, that is -1, where the division left a remainder and the base corner is larger than
    // q. Subtracting it below rounds such results up toward the base corner, as a signed division
    // of the differences from t[0] would. With t[0] = 100, a sum of 99 * 65535 + 5 gives q = 99
    // and the result 100.
    const __m256i up = _mm256_andnot_si256(_mm256_cmpeq_epi32(r, _mm256_setzero_si256()), _mm256_cmpgt_epi32(t[0], q));
    return _mm256_sub_epi32(q, up);
}

// Narrow8 in eight lanes.
__attribute__((target("avx2"))) inline __m256i Narrow8Avx2(__m256i v)
{
    // Expects lanes of at most 65535. For example 32896, which is 128 * 257, gives 33023 * 65281 =
    // 2155774463, and its top byte is 128.
    return _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(127)), _mm256_set1_epi32(65281)),
                             24);
}

// Values 0 and 1 (low) and 2 and 3 (high) of the nodes at eight table offsets, one 64-bit
// read per node (scalar reads beat the gather instructions on many processors).
__attribute__((target("avx2"))) inline void NodeValuesAvx2(const uint16_t* nodes, const uint32_t* offset, __m256i& low,
                                                           __m256i& high)
{
    __m128i pairs[4];
    for (int p = 0; p < 4; ++p) {
        // Pixel 2p goes to the lower half and pixel 2p + 1 to the upper. The floating-point casts
        // only relabel the bits, and neither load needs alignment. A read covers four 16-bit
        // values even when a node has fewer, which relies on the padding behind the nodes.
        const __m128d first = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(nodes + offset[2 * p])));
        pairs[p] = _mm_castpd_si128(_mm_loadh_pd(first, reinterpret_cast<const double*>(nodes + offset[2 * p + 1])));
    }
    // Pixels 0, 1, 4, 5 and 2, 3, 6, 7: splitting by 32-bit halves across the two restores
    // pixel order.
    const __m256 a = _mm256_castsi256_ps(_mm256_set_m128i(pairs[2], pairs[0]));
    const __m256 b = _mm256_castsi256_ps(_mm256_set_m128i(pairs[3], pairs[1]));
    // In each lane the even-numbered value is in the lower 16 bits and the odd-numbered one in the
    // upper 16; TetrahedraAvx2 separates them.
    low = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    high = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}

} // namespace

// Conversion loops over the tables of a cTetrahedralRows. They take layouts as given: offsets and
// strides count bytes in the 8-bit kernels and 16-bit samples in Avx2Rows16. Portable defines the
// arithmetic that the byte path of the vector code has to match.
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
                // The upper half of the position is the grid point; times the axis step it becomes
                // an offset in 16-bit values, and the three sums give the lower corner of the
                // cell.
                c0 += (position >> 16) * t.steps[k];
                frac[k] = position & 0xFFFFu;
                // A step without fraction carries no weight; staying on the grid point keeps the
                // reads at the last one inside the table.
                delta[k] = frac[k] != 0 ? t.steps[k] : 0;
            }
            // Masked exchanges, larger fraction first: random colours would mispredict a branch.
            auto order = [&](int hi, int lo) {
                // Equal fractions give a zero mask and leave the pairs alone. Steps must move with
                // their fractions, or the weights below would apply to the wrong corners.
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
            // Each corner adds one more axis, in order of falling fraction, so c3 is the far
            // corner of the cell. An axis with fraction 0 adds nothing, and neighbouring corners
            // may then coincide.
            const uint32_t c1 = c0 + delta[0], c2 = c1 + delta[1], c3 = c2 + delta[2];
            // The weights depend on the sorted order, without which the unsigned differences could
            // wrap. Equal fractions give a weight of 0: for 30000, 30000 and 0 they are 35535, 0,
            // 30000 and 0.
            const uint32_t w0 = 65535 - frac[0], w1 = frac[0] - frac[1], w2 = frac[1] - frac[2], w3 = frac[2];
            // Taken before the colours are stored, as output and input pixel may share memory.
            // Alpha bypasses the table and is copied unchanged.
            const int alpha = il.alpha >= 0 ? in[il.alpha] : 255;
            for (int c = 0; c < t.outputs; ++c)
                out[ol.color[c]] = uint8_t(
                    Narrow8(TetrahedralBlend(nodes[c0 + c], nodes[c1 + c], nodes[c2 + c], nodes[c3 + c], w0, w1, w2, w3)));
            if (ol.alpha >= 0)
                out[ol.alpha] = uint8_t(alpha);
        }
    }

    // The table values of eight pixels (one register of 16-bit values in 32-bit lanes per
    // output) from their lower grid corner, the fractions and the steps along the three axes.
    __attribute__((target("avx2"), always_inline)) static inline void TetrahedraAvx2(
        const cTetrahedralRows& t, __m256i c0, __m256i (&frac)[3], __m256i (&delta)[3], __m256i (&values)[4])
    {
        const __m256i lowHalf = _mm256_set1_epi32(0xFFFF);
        // Sorts the caller's arrays in place, so afterwards frac and delta no longer correspond to
        // the axes by index. Callers must have finished with them per axis, including the sum for
        // c0.
        OrderAvx2(frac[0], delta[0], frac[1], delta[1]);
        OrderAvx2(frac[1], delta[1], frac[2], delta[2]);
        OrderAvx2(frac[0], delta[0], frac[1], delta[1]);
        const __m256i w[4] = {_mm256_sub_epi32(_mm256_set1_epi32(65535), frac[0]), _mm256_sub_epi32(frac[0], frac[1]),
                              _mm256_sub_epi32(frac[1], frac[2]), frac[2]};
        // Values 0 and 1 (low) and 2 and 3 (high) of the four corners, in pixel order.
        alignas(32) uint32_t offsets[4][8];
        __m256i corner = c0;
        for (int k = 0; k < 4; ++k) {
            if (k > 0)
                corner = _mm256_add_epi32(corner, delta[k - 1]);
            // The offsets go through memory because NodeValuesAvx2 addresses nodes with scalar
            // loads. The aligned store depends on the alignas of the array.
            _mm256_store_si256(reinterpret_cast<__m256i*>(offsets[k]), corner);
        }
        __m256i low[4], high[4];
        for (int k = 0; k < 4; ++k)
            NodeValuesAvx2(t.nodes.data(), offsets[k], low[k], high[k]);
        // Registers from t.outputs onward stay unset, so callers must read no further than that
        // count.
        for (int c = 0; c < t.outputs; ++c) {
            const __m256i(&pair)[4] = c < 2 ? low : high;
            const __m256i corners[4] = {
                c % 2 ? _mm256_srli_epi32(pair[0], 16) : _mm256_and_si256(pair[0], lowHalf),
                c % 2 ? _mm256_srli_epi32(pair[1], 16) : _mm256_and_si256(pair[1], lowHalf),
                c % 2 ? _mm256_srli_epi32(pair[2], 16) : _mm256_and_si256(pair[2], lowHalf),
                c % 2 ? _mm256_srli_epi32(pair[3], 16) : _mm256_and_si256(pair[3], lowHalf),
            };
            values[c] = BlendAvx2(corners, w);
        }
    }

    // 16-bit pixels, eight at a time (the last group padded): the kernel's axis positions are
    // computed in the lanes; the samples pass through small arrays, as 16-bit layouts vary
    // more than the vector shuffles would want to follow.
    __attribute__((target("avx2"))) static void Avx2Rows16(const cTetrahedralRows& t, const uint16_t* in,
                                                          const sPixelLayout& il, uint16_t* out,
                                                          const sPixelLayout& ol, int count)
    {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i domain = _mm256_set1_epi32(int(t.domain));
        // A count of zero or less does nothing. For 11 pixels the groups hold 8 and 3.
        for (int i = 0; i < count; i += 8) {
            const int n = std::min(8, count - i);
            // Lanes beyond n keep sample 0 and so interpolate at the first node, a valid read
            // whose result is thrown away. Without the zeros they could index anywhere.
            alignas(32) uint32_t samples[3][8] = {};
            alignas(32) uint32_t alpha[8];
            for (int p = 0; p < n; ++p) {
                const uint16_t* pixel = in + size_t(i + p) * il.stride;
                for (int k = 0; k < 3; ++k)
                    samples[k][p] = pixel[il.color[k]];
                // Kept aside until the results are written, so alpha survives conversion in place.
                // Missing alpha becomes full scale.
                alpha[p] = il.alpha >= 0 ? pixel[il.alpha] : 0xFFFFu;
            }
            __m256i frac[3], delta[3], c0 = zero;
            for (int k = 0; k < 3; ++k) {
                const __m256i step = _mm256_set1_epi32(int(t.steps[k]));
                // x = v * domain, p = x + (x + 32767) / 65535 as in the kernel's axis position.
                const __m256i x = _mm256_mullo_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(samples[k])), domain);
                // This and the next step divide by 65535 with rounding. For sample 65535 and a
                // domain of 16, x is 1048560, y is 1081327 and q is 16, so the position is
                // 1048576: grid point 16, fraction 0. As on the byte path, full scale needs no
                // node past the last.
                const __m256i y = _mm256_add_epi32(x, _mm256_set1_epi32(32767));
                const __m256i q =
                    _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(y, _mm256_srli_epi32(y, 16)), _mm256_set1_epi32(1)), 16);
                const __m256i position = _mm256_add_epi32(x, q);
                c0 = _mm256_add_epi32(c0, _mm256_mullo_epi32(_mm256_srli_epi32(position, 16), step));
                frac[k] = _mm256_and_si256(position, _mm256_set1_epi32(0xFFFF));
                // Clears the step where the fraction is 0, so that a sample on the last grid point
                // does not read a neighbour outside the table.
                delta[k] = _mm256_andnot_si256(_mm256_cmpeq_epi32(frac[k], zero), step);
            }
            __m256i values[4];
            TetrahedraAvx2(t, c0, frac, delta, values);
            alignas(32) uint32_t results[4][8];
            for (int c = 0; c < t.outputs; ++c) {
                __m256i v = values[c];
                // The limit keeps the result within 16 bits: 0xFF00 becomes 16777088 >> 8 = 65535,
                // and 0x8000 becomes 0x8080.
                if (ol.lab) // the ICC version 4 16-bit encoding: (min(v, 0xFF00) * 257 + 128) / 256
                    v = _mm256_srli_epi32(
                        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_min_epi32(v, _mm256_set1_epi32(0xFF00)),
                                                            _mm256_set1_epi32(257)),
                                         _mm256_set1_epi32(128)),
                        8);
                _mm256_store_si256(reinterpret_cast<__m256i*>(results[c]), v);
            }
            // Stores only the n real pixels, so padded lanes never reach the output row.
            for (int p = 0; p < n; ++p) {
                uint16_t* pixel = out + size_t(i + p) * ol.stride;
                for (int c = 0; c < t.outputs; ++c)
                    pixel[ol.color[c]] = uint16_t(results[c][p]);
                if (ol.alpha >= 0)
                    pixel[ol.alpha] = uint16_t(alpha[p]);
            }
        }
    }

    // Eight pixels at a time; returns how many pixels it converted, leaving the rest (at most
    // ten) to the portable kernel. Every lane follows the portable arithmetic step by step.
    __attribute__((target("avx2"))) static int Avx2(const cTetrahedralRows& t, const uint8_t* in,
                                                    const sPixelLayout& il, uint8_t* out, const sPixelLayout& ol,
                                                    int count)
    {
        const __m256i byteMask = _mm256_set1_epi32(0xFF);
        const __m256i lowHalf = _mm256_set1_epi32(0xFFFF);
        const __m256i zero = _mm256_setzero_si256();
        __m256i inShift[3], outShift[4], step[3];
        for (int k = 0; k < 3; ++k) {
            // Pixels are loaded as little-endian 32-bit words, so the byte at offset n sits 8 * n
            // bits up.
            inShift[k] = _mm256_set1_epi32(8 * il.color[k]);
            step[k] = _mm256_set1_epi32(int(t.steps[k]));
        }
        for (int c = 0; c < t.outputs; ++c)
            outShift[c] = _mm256_set1_epi32(8 * ol.color[c]);
        const bool alphaOut = ol.alpha >= 0;
        const __m256i alphaInShift = _mm256_set1_epi32(8 * std::max<int>(il.alpha, 0));
        const __m256i alphaOutShift = _mm256_set1_epi32(8 * std::max<int>(ol.alpha, 0));
        // Three-byte pixels: each 128-bit half holds four of them in its first twelve bytes.
        const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3,
                                                4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5,
                                              6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const __m256i joinHalves = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
        const int* positions = reinterpret_cast<const int*>(t.positions.data());

        // Three-byte input reads 28 bytes for 8 pixels, and its output must not run past them.
        const int reserve = il.stride == 3 ? 10 : 8;
        int i = 0;
        // The reserve is tested before each group. Ten three-byte pixels are 30 bytes and cover
        // the 28 that are read, while eight would be only 24. The pointers advance with i, and the
        // count returned tells RunWith where the tail begins.
        for (; i + reserve <= count; i += 8, in += 8 * il.stride, out += 8 * ol.stride) {
            __m256i words;
            if (il.stride == 4) {
                words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
            } else {
                const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
                const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
                // Index -1 writes a zero byte, which turns each three-byte pixel into a 32-bit
                // lane, the form that four-byte input already has.
                words = _mm256_shuffle_epi8(_mm256_set_m128i(hi, lo), spread);
            }
            __m256i frac[3], delta[3], c0 = zero;
            for (int k = 0; k < 3; ++k) {
                const __m256i byte = _mm256_and_si256(_mm256_srlv_epi32(words, inShift[k]), byteMask);
                const __m256i position = _mm256_i32gather_epi32(positions + 256 * k, byte, 4);
                c0 = _mm256_add_epi32(c0, _mm256_mullo_epi32(_mm256_srli_epi32(position, 16), step[k]));
                frac[k] = _mm256_and_si256(position, lowHalf);
                delta[k] = _mm256_andnot_si256(_mm256_cmpeq_epi32(frac[k], zero), step[k]);
            }
            __m256i values[4];
            TetrahedraAvx2(t, c0, frac, delta, values);
            __m256i result = zero;
            // Narrowed values are at most 255, so after shifting to their output byte they can be
            // combined without touching one another.
            for (int c = 0; c < t.outputs; ++c)
                result = _mm256_or_si256(result, _mm256_sllv_epi32(Narrow8Avx2(values[c]), outShift[c]));
            if (alphaOut) {
                const __m256i alpha = il.alpha >= 0 ? _mm256_and_si256(_mm256_srlv_epi32(words, alphaInShift), byteMask)
                                                    : byteMask;
                result = _mm256_or_si256(result, _mm256_sllv_epi32(alpha, alphaOutShift));
            }
            if (ol.stride == 4) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), result);
            } else {
                const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(result, pack), joinHalves);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
                // The last 8 of the 24 bytes. A full 32-byte store would overwrite bytes after the
                // eighth pixel, which in place are input not yet read.
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
            }
        }
        return i;
    }

    static bool HasAvx2() { return Vemra::cpuLevel() == Vemra::CpuLevel::Avx2; }
};

cTetrahedralRows::cTetrahedralRows(const cLUT& table)
{
    const uint32_t stages = table.Flags();
    // The blend is fixed to three inputs, up to four outputs and this one interpolation function.
    // Anything else leaves the constructor before the tables are built.
    if (!table.IsValid() || table.InputCount() != 3 || table.OutputCount() > 4
        || table.Kernel() != &InterpTetrahedral3
        || (stages != cLUT::kTable && stages != (cLUT::kInputCurves | cLUT::kTable)))
        return;
    const sLUTGrid& grid = table.Grid();
    const auto curves = table.Curves(cLUT::kInputSet);
    const int32_t curveDomain = table.CurveEntries(cLUT::kInputSet) - 1;
    // Avx2Rows16 needs the domain at run time, since the precomputed positions cover just the 256
    // byte values.
    domain = uint32_t(grid.domain);
    // The byte positions below already include the input curves. Avx2Rows16 goes from sample to
    // grid position without applying a curve, so whether the table has them must be remembered.
    inputCurves = (stages & cLUT::kInputCurves) != 0;
    positions.resize(3 * 256);
    for (int k = 0; k < 3; ++k) {
        // Input k lies on the axis of strides[2 - k] (input 0 varies slowest).
        steps[k] = uint32_t(grid.strides[2 - k]);
        for (unsigned byte = 0; byte < 256; ++byte) {
            uint16_t v = uint16_t(byte * 257u);
            if (stages & cLUT::kInputCurves)
                v = EvalCurve16(curveDomain, v, curves[size_t(k)].table.data());
            // The kernel's axis position (see Interpolation.cpp): grid point p >> 16, fraction
            // p & 0xFFFF.
            const uint32_t x = uint32_t(v) * uint32_t(grid.domain);
            // With a domain of 16 and no curve, byte 16 widens to 4112, x is 65792 and the entry
            // 65793: grid point 1, fraction 257.
            positions[256 * size_t(k) + byte] = x + (x + 32767u) / 65535u;
        }
    }
    const auto values = table.Table();
    nodes.assign(values.begin(), values.end());
    // NodeValuesAvx2 reads four values from any node, so with three outputs the read at the last
    // node goes one value past the table data. The extra zeros cover it.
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

// Precondition: KernelAvailable has returned true for the kernel passed in. The byte layouts must
// describe strides 3 or 4 when it is the AVX2 one.
void cTetrahedralRows::RunWith(eKernel kernel, const uint8_t* in, const sPixelLayout& il, uint8_t* out,
                            const sPixelLayout& ol, int count) const
{
    if (count < 1)
        return;
    const int done = kernel == eKernel::Avx2 ? TetrahedralRowKernels::Avx2(*this, in, il, out, ol, count) : 0;
    TetrahedralRowKernels::Portable(*this, in + size_t(done) * il.stride, il, out + size_t(done) * ol.stride, ol,
                                  count - done);
}

// Goes straight to the AVX2 loop, with no portable alternative, so the processor must support
// AVX2. The loop handles every count itself, including rows shorter than eight pixels.
void cTetrahedralRows::Run16(const uint16_t* in, const sPixelLayout& il, uint16_t* out, const sPixelLayout& ol,
                             int count) const
{
    TetrahedralRowKernels::Avx2Rows16(*this, in, il, out, ol, count);
}

void cTetrahedralRows::Run(const uint8_t* in, const sPixelLayout& il, uint8_t* out, const sPixelLayout& ol,
                        int count) const
{
    // A function-local static, so the processor is asked once and later rows reuse the answer.
    static const eKernel chosen = KernelAvailable(eKernel::Avx2) ? eKernel::Avx2 : eKernel::Portable;
    RunWith(chosen, in, il, out, ol, count);
}

} // namespace Vemra::CMM
