/*
 * Converts rows of 8-bit pixels through a three-input lookup table by tetrahedral interpolation.
 * The constructor accepts a cLUT whose arithmetic the kernels can reproduce and flattens it into
 * position tables, axis steps and a padded copy of the node values; for other tables it returns
 * before filling them. Run chooses a kernel once and passes the row to RunWith, where the AVX2
 * kernel takes groups of eight pixels and the portable kernel takes the remainder. Both parts of a
 * row must match, so a change to the arithmetic of one kernel belongs in the other too.
 */
#include "cmm/Tetrahedral8.h"

#include "cmm/Interpolation.h"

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
    // The mask has to be taken before either fraction is overwritten, because the blends below
    // need the original order. A signed compare is enough, as fractions are at most 65535.
    const __m256i swap = _mm256_cmpgt_epi32(loFrac, hiFrac);
    const __m256i f = _mm256_max_epi32(hiFrac, loFrac);
    loFrac = _mm256_min_epi32(hiFrac, loFrac);
    hiFrac = f;
    const __m256i d = _mm256_blendv_epi8(hiDelta, loDelta, swap);
    loDelta = _mm256_blendv_epi8(loDelta, hiDelta, swap);
    hiDelta = d;
}

// TetrahedralBlend and Narrow8 in eight lanes: corner values t[0..3], weights w[0..3].
__attribute__((target("avx2"))) inline __m256i BlendAvx2(const __m256i (&t)[4], const __m256i (&w)[4])
{
    // The weights add up to 65535 and the values are at most 65535, so the sum with its rounding
    // term is at most 4294868992 and fits an unsigned 32-bit lane.
    __m256i sum = _mm256_mullo_epi32(w[0], t[0]);
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(w[1], t[1]));
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(w[2], t[2]));
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(w[3], t[3]));
    sum = _mm256_add_epi32(sum, _mm256_set1_epi32(32767));
    // Divides by 65535 with shifts, rounding down: a sum of 65534 gives 65535 >> 16 = 0, a sum of
    // 65535 gives 65536 >> 16 = 1.
    const __m256i q =
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(sum, _mm256_srli_epi32(sum, 16)), _mm256_set1_epi32(1)), 16);
    const __m256i r = _mm256_sub_epi32(sum, _mm256_sub_epi32(_mm256_slli_epi32(q, 16), q));
    // Adds one where a remainder is left and the base corner lies above q, which equals a signed
    // blend of differences from t[0] truncated toward zero. With t[0] = 1, the other corners 0 and
    // w[0] = 32767, the sum is 65534, q is 0 and the result 1. With the 1 on t[1] at that same
    // weight, the result stays 0.
    const __m256i up = _mm256_andnot_si256(_mm256_cmpeq_epi32(r, _mm256_setzero_si256()), _mm256_cmpgt_epi32(t[0], q));
    const __m256i v16 = _mm256_sub_epi32(q, up);
    // For 65535 the product is 65662 * 65281 = 4286481022, still below 2^32, and its top byte is
    // 255. The shift must be logical, since the top bit of the product is part of the value.
    return _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_add_epi32(v16, _mm256_set1_epi32(127)), _mm256_set1_epi32(65281)),
                             24);
}

} // namespace

// The kernels use the offsets and strides of the layouts unchecked. The vector kernel treats a
// stride other than 4 as three bytes per pixel, so its callers may pass strides 3 and 4 only.
struct Tetrahedral8Kernels {
    // One pixel at a time; also the tail behind the vector kernel.
    static void Portable(const cTetrahedral8& t, const uint8_t* in, const sPixelLayout8& il, uint8_t* out,
                         const sPixelLayout8& ol, int count)
    {
        const uint32_t* positions = t.positions.data();
        const uint16_t* nodes = t.nodes.data();
        for (int i = 0; i < count; ++i, in += il.stride, out += ol.stride) {
            uint32_t c0 = 0, frac[3], delta[3];
            for (int k = 0; k < 3; ++k) {
                // The three 256-entry tables lie end to end, one per input. An entry holds the
                // grid point in its upper 16 bits and the fraction toward the next point in its
                // lower 16.
                const uint32_t position = positions[in[il.color[k]] + 256u * unsigned(k)];
                c0 += (position >> 16) * t.steps[k];
                frac[k] = position & 0xFFFFu;
                // A step without fraction carries no weight; staying on the grid point keeps the
                // reads at the last one inside the table.
                delta[k] = frac[k] != 0 ? t.steps[k] : 0;
            }
            // Masked exchanges, larger fraction first: random colours would mispredict a branch.
            auto order = [&](int hi, int lo) {
                // The mask is all ones for a swap and zero otherwise, so the exclusive-ors
                // exchange both pairs or change nothing.
                const uint32_t mask = 0u - uint32_t(frac[lo] > frac[hi]);
                const uint32_t f = (frac[hi] ^ frac[lo]) & mask, d = (delta[hi] ^ delta[lo]) & mask;
                frac[hi] ^= f;
                frac[lo] ^= f;
                delta[hi] ^= d;
                delta[lo] ^= d;
            };
            // Three exchanges sort three values: fractions 1, 2, 3 become 2, 1, 3, then 2, 3, 1,
            // then 3, 2, 1.
            order(0, 1);
            order(1, 2);
            order(0, 1);
            // Walks from the base corner of the grid cell to the opposite one, taking the axis
            // with the largest fraction first. The order of these steps selects one of the six
            // tetrahedra of the cell.
            const uint32_t c1 = c0 + delta[0], c2 = c1 + delta[1], c3 = c2 + delta[2];
            // The sorting keeps these unsigned differences from wrapping, and the weights sum to
            // 65535. Fractions 40000, 10000 and 5000 give 25535, 30000, 5000 and 5000.
            const uint32_t w0 = 65535 - frac[0], w1 = frac[0] - frac[1], w2 = frac[1] - frac[2], w3 = frac[2];
            // Read before an output byte is written, so alpha survives when a pixel is converted
            // in place. Input without alpha counts as opaque.
            const int alpha = il.alpha >= 0 ? in[il.alpha] : 255;
            for (int c = 0; c < t.outputs; ++c)
                out[ol.color[c]] = uint8_t(
                    Narrow8(TetrahedralBlend(nodes[c0 + c], nodes[c1 + c], nodes[c2 + c], nodes[c3 + c], w0, w1, w2, w3)));
            if (ol.alpha >= 0)
                out[ol.alpha] = uint8_t(alpha);
        }
    }

    // Eight pixels at a time; returns how many pixels it converted, leaving the rest (at most
    // ten) to the portable kernel. Every lane follows the portable arithmetic step by step.
    __attribute__((target("avx2"))) static int Avx2(const cTetrahedral8& t, const uint8_t* in,
                                                    const sPixelLayout8& il, uint8_t* out, const sPixelLayout8& ol,
                                                    int count)
    {
        const __m256i byteMask = _mm256_set1_epi32(0xFF);
        const __m256i lowHalf = _mm256_set1_epi32(0xFFFF);
        const __m256i zero = _mm256_setzero_si256();
        const __m256i full = _mm256_set1_epi32(65535);
        __m256i inShift[3], outShift[4], step[3];
        for (int k = 0; k < 3; ++k) {
            inShift[k] = _mm256_set1_epi32(8 * il.color[k]);
            step[k] = _mm256_set1_epi32(int(t.steps[k]));
        }
        for (int c = 0; c < t.outputs; ++c)
            outShift[c] = _mm256_set1_epi32(8 * ol.color[c]);
        const bool alphaOut = ol.alpha >= 0;
        // A negative offset means no alpha. It is raised to 0 to give a valid shift count, and the
        // shift is then not used.
        const __m256i alphaInShift = _mm256_set1_epi32(8 * std::max<int>(il.alpha, 0));
        const __m256i alphaOutShift = _mm256_set1_epi32(8 * std::max<int>(ol.alpha, 0));
        // Three-byte pixels: each 128-bit half holds four of them in its first twelve bytes.
        const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3,
                                                4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5,
                                              6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        // After the pack shuffle each half has twelve useful bytes and four empty ones; this order
        // moves the six useful 32-bit words to the front, 24 bytes in a row.
        const __m256i joinHalves = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
        // Gathering pixels in this order and splitting the node reads by 32-bit halves across
        // the two gathers brings the values back in pixel order (the order is its own inverse).
        const __m256i interleave = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
        const int* positions = reinterpret_cast<const int*>(t.positions.data());
        // Offsets count 16-bit values, hence the gather scale of 2, while one read fetches four
        // values whatever the number of outputs.
        const long long* nodes = reinterpret_cast<const long long*>(t.nodes.data());

        // Three-byte input reads 28 bytes for 8 pixels, and its output must not run past them.
        const int reserve = il.stride == 3 ? 10 : 8;
        int i = 0;
        // With 17 three-byte pixels the loop runs once, as 8 + 10 exceeds 17, and leaves nine;
        // with 17 four-byte pixels it runs twice and leaves one.
        for (; i + reserve <= count; i += 8, in += 8 * il.stride, out += 8 * ol.stride) {
            __m256i words;
            if (il.stride == 4) {
                words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
            } else {
                // The two loads overlap: bytes 0 to 15 and 12 to 27. Each half then starts on a
                // pixel boundary, which the shuffle needs because it cannot move bytes between
                // halves.
                const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
                const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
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
            OrderAvx2(frac[0], delta[0], frac[1], delta[1]);
            OrderAvx2(frac[1], delta[1], frac[2], delta[2]);
            OrderAvx2(frac[0], delta[0], frac[1], delta[1]);
            const __m256i w[4] = {_mm256_sub_epi32(full, frac[0]), _mm256_sub_epi32(frac[0], frac[1]),
                                  _mm256_sub_epi32(frac[1], frac[2]), frac[2]};
            // Values 0 and 1 (low) and 2 and 3 (high) of the four corners, in pixel order.
            __m256i low[4], high[4];
            __m256i corner = c0;
            for (int k = 0; k < 4; ++k) {
                if (k > 0)
                    corner = _mm256_add_epi32(corner, delta[k - 1]);
                const __m256i index = _mm256_permutevar8x32_epi32(corner, interleave);
                const __m256 a = _mm256_castsi256_ps(_mm256_i32gather_epi64(nodes, _mm256_castsi256_si128(index), 2));
                const __m256 b = _mm256_castsi256_ps(_mm256_i32gather_epi64(nodes, _mm256_extracti128_si256(index, 1), 2));
                low[k] = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
                high[k] = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
            }
            __m256i result = zero;
            for (int c = 0; c < t.outputs; ++c) {
                const __m256i(&pair)[4] = c < 2 ? low : high;
                // A 32-bit lane holds two neighbouring outputs, the even one in its lower half and
                // the odd one in its upper half.
                const __m256i t0[4] = {
                    c % 2 ? _mm256_srli_epi32(pair[0], 16) : _mm256_and_si256(pair[0], lowHalf),
                    c % 2 ? _mm256_srli_epi32(pair[1], 16) : _mm256_and_si256(pair[1], lowHalf),
                    c % 2 ? _mm256_srli_epi32(pair[2], 16) : _mm256_and_si256(pair[2], lowHalf),
                    c % 2 ? _mm256_srli_epi32(pair[3], 16) : _mm256_and_si256(pair[3], lowHalf),
                };
                result = _mm256_or_si256(result, _mm256_sllv_epi32(BlendAvx2(t0, w), outShift[c]));
            }
            if (alphaOut) {
                const __m256i alpha = il.alpha >= 0 ? _mm256_and_si256(_mm256_srlv_epi32(words, alphaInShift), byteMask)
                                                    : byteMask;
                result = _mm256_or_si256(result, _mm256_sllv_epi32(alpha, alphaOutShift));
            }
            if (ol.stride == 4) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), result);
            } else {
                const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(result, pack), joinHalves);
                // Stored as 16 and then 8 bytes, so exactly eight pixels are written and the input
                // of the next group stays intact when converting in place.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
            }
        }
        return i;
    }

    static bool HasAvx2()
    {
        static const bool available = __builtin_cpu_supports("avx2");
        return available;
    }
};

cTetrahedral8::cTetrahedral8(const cLUT& table)
{
    const uint32_t stages = table.Flags();
    // The vector kernel fetches at most four values per node, and the kernels know no stages but
    // input curves and the table. A table with another stage or interpolation function would give
    // different colours here, so it is turned away.
    if (!table.IsValid() || table.InputCount() != 3 || table.OutputCount() > 4
        || table.Kernel() != &InterpTetrahedral3
        || (stages != cLUT::kTable && stages != (cLUT::kInputCurves | cLUT::kTable)))
        return;
    const sLUTGrid& grid = table.Grid();
    const auto curves = table.Curves(cLUT::kInputSet);
    const int32_t curveDomain = table.CurveEntries(cLUT::kInputSet) - 1;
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
            // With a domain of 32, byte 255 gives x = 2097120 and the entry 2097152, which is grid
            // point 32 with fraction 0. Full scale thus lands exactly on the last grid point and
            // needs no neighbour beyond it.
            positions[256 * size_t(k) + byte] = x + (x + 32767u) / 65535u;
        }
    }
    const auto values = table.Table();
    nodes.assign(values.begin(), values.end());
    // A vector read at the last node fetches four values even if the node has fewer; the padding
    // keeps that read inside the vector.
    nodes.resize(nodes.size() + 4, 0);
    outputs = table.OutputCount();
}

void cTetrahedral8::Swap(cTetrahedral8& other) noexcept
{
    std::swap(*this, other);
}

bool cTetrahedral8::KernelAvailable(eKernel kernel)
{
    return kernel == eKernel::Portable || Tetrahedral8Kernels::HasAvx2();
}

// Does not test the processor: a caller asking for the AVX2 kernel must have checked
// KernelAvailable first.
void cTetrahedral8::RunWith(eKernel kernel, const uint8_t* in, const sPixelLayout8& il, uint8_t* out,
                            const sPixelLayout8& ol, int count) const
{
    if (count < 1)
        return;
    const int done = kernel == eKernel::Avx2 ? Tetrahedral8Kernels::Avx2(*this, in, il, out, ol, count) : 0;
    // The vector kernel may return 0 for a short row, and then the whole row is converted here.
    Tetrahedral8Kernels::Portable(*this, in + size_t(done) * il.stride, il, out + size_t(done) * ol.stride, ol,
                                  count - done);
}

void cTetrahedral8::Run(const uint8_t* in, const sPixelLayout8& il, uint8_t* out, const sPixelLayout8& ol,
                        int count) const
{
    // Decided at the first call and kept for the life of the process.
    static const eKernel chosen = KernelAvailable(eKernel::Avx2) ? eKernel::Avx2 : eKernel::Portable;
    RunWith(chosen, in, il, out, ol, count);
}

} // namespace Vemra::CMM
