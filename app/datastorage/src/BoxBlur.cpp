/*
 * Approximates a Gaussian blur by repeated box blurs along one axis, many lanes at a time. The
 * kernel turns a sigma and a pass count into two sample weights. initialRunningSum gives each lane
 * its window sum for position -1, and a pass then slides that sum forward in bands of 64
 * positions. Because the sums are carried in running, the bands of a pass must be run in ascending
 * order from band 0, with the same running array.
 */
#include "datastorage/BoxBlur.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace Vemra::DataStorage {

namespace {

constexpr int kBand = 64;

int clampIndex(int k, int length) { return std::clamp(k, 0, length - 1); }

// The four source rows a position reads: p+e, p+e-1, p-e, p-e-1, clamped.
struct Taps {
    int plusE, plusE1, minusE, minusE1;
};

Taps tapsAt(int p, int e, int length)
{
    // Away from both ends no index needs clamping: p > e keeps p - e - 1 at 0 or above, and p <
    // length - e keeps p + e below length. Nearer the ends the edge sample repeats.
    if (p > e && p < length - e)
        return {p + e, p + e - 1, p - e, p - e - 1};
    return {clampIndex(p + e, length), clampIndex(p + e - 1, length), clampIndex(p - e, length),
            clampIndex(p - e - 1, length)};
}

} // namespace

BoxBlurKernel::Axis BoxBlurKernel::axisFor(int passes, float sigma)
{
    Axis a;
    const int n = std::max(passes, 1);
    a.passes = n;
    a.identity = std::fabs(sigma) <= 0.000001f;
    if (a.identity)
        return a;
    // A box of width L has variance (L * L - 1) / 12, so sqrt(f) is the ideal width for n passes.
    // It is rarely an odd integer, so the odd widths w - 1 and w + 1 around it are blended, h
    // being the share of the narrower one. For sigma 2 and 3 passes f is 17, w is 4 and h is (25 -
    // 17) / 16 = 0.5, giving weights 0.5 / 3 and 0.5 / 5.
    const float f = (sigma * 12.0f * sigma) / float(n) + 1.0f;
    int w = int(std::sqrt(f));
    if (w % 2 == 1)
        ++w;
    w = std::max(w, 2);
    const int upper = (w + 1) * (w + 1), lower = (w - 1) * (w - 1);
    const float h = (float(upper) - f) / float(upper - lower);
    a.innerWeight = h / float(w - 1);
    a.outerWeight = (1.0f - h) / float(w + 1);
    a.weightSum = a.outerWeight + a.innerWeight;
    a.halfWidth = w / 2;
    // Both reaches count blocks of 64 positions, rounded up past the half width: a half width of
    // 70 gives 2 for one pass and 210 / 64 + 1 = 4 for three.
    a.reachOnePass = w / 128 + 1;
    a.reachAllPasses = a.halfWidth * n / 64 + 1;
    return a;
}

BoxBlurKernel::BoxBlurKernel(int passes, float sigmaX, float sigmaY)
    : x(axisFor(passes, sigmaX)), y(axisFor(passes, sigmaY))
{
}

float initialRunningSum(const float* lane, int stride, const BoxBlurKernel::Axis& axis, int length)
{
    // The window around -1 reaches left of 0, so x[0] repeats: (e + 1) A + (e + 2) B in all.
    const int e = axis.halfWidth;
    // Samples inside the narrower box belong to both boxes and weigh a + b; the two outermost
    // weigh b alone. length must be at least 1 for the clamped index to exist.
    const float a = axis.innerWeight, b = axis.outerWeight, ab = a + b;
    auto at = [&](int k) { return lane[size_t(clampIndex(k, length)) * size_t(stride)]; };
    float sum = (float(e) * ab + b) * at(0);
    for (int k = 0; k <= e - 2; ++k)
        sum += ab * at(k);
    return sum + b * at(e - 1);
}

void boxBlurPass(const float* src, float* dst, float* running, const BoxBlurKernel::Axis& axis, int band,
                 int length, int lanes, int srcStride, int dstStride, bool transposed)
{
    const int e = axis.halfWidth;
    const float a = axis.innerWeight, b = axis.outerWeight;
    const int end = std::min(band * kBand + kBand, length);
    // src and dst are addressed from position 0 of the line, not from the band. They must not
    // overlap, because position p still reads samples back to p - e - 1.
    for (int p = band * kBand; p < end; ++p) {
        const Taps t = tapsAt(p, e, length);
        const float* pe = src + size_t(t.plusE) * srcStride;
        const float* pe1 = src + size_t(t.plusE1) * srcStride;
        const float* me = src + size_t(t.minusE) * srcStride;
        const float* me1 = src + size_t(t.minusE1) * srcStride;
        for (int j = 0; j < lanes; ++j) {
            // Moving the window from p - 1 to p, the narrow box gains p + e - 1 and loses p - e,
            // while the wide box gains p + e and loses p - e - 1. The cost is therefore the same
            // for any width.
            const float v = running[j] + a * (pe1[j] - me[j]) + b * (pe[j] - me1[j]);
            running[j] = v;
            if (transposed)
                dst[size_t(j) * dstStride + p] = v;
            else
                dst[size_t(p) * dstStride + j] = v;
        }
    }
}

void boxBlurPassSse(const float* src, float* dst, float* running, const BoxBlurKernel::Axis& axis, int band,
                    int length, int lanes, int srcStride, int dstStride, bool transposed)
{
    const int e = axis.halfWidth;
    const __m128 a = _mm_set1_ps(axis.innerWeight), b = _mm_set1_ps(axis.outerWeight);
    const int begin = band * kBand, end = std::min(begin + kBand, length);
    const int vecLanes = lanes & ~3;
    // Four lanes go through the whole band together, so their sums stay in a register and return
    // to running only at the end. The terms are added in another order than in boxBlurPass, so the
    // last bits may differ.
    for (int j = 0; j < vecLanes; j += 4) {
        __m128 run = _mm_loadu_ps(running + j);
        for (int p = begin; p < end; ++p) {
            const Taps t = tapsAt(p, e, length);
            const __m128 inner = _mm_sub_ps(_mm_loadu_ps(src + size_t(t.plusE1) * srcStride + j),
                                            _mm_loadu_ps(src + size_t(t.minusE) * srcStride + j));
            const __m128 outer = _mm_sub_ps(_mm_loadu_ps(src + size_t(t.plusE) * srcStride + j),
                                            _mm_loadu_ps(src + size_t(t.minusE1) * srcStride + j));
            run = _mm_add_ps(run, _mm_add_ps(_mm_mul_ps(a, inner), _mm_mul_ps(b, outer)));
            if (transposed) {
                alignas(16) float v[4];
                _mm_store_ps(v, run);
                for (int k = 0; k < 4; ++k)
                    dst[size_t(j + k) * dstStride + p] = v[k];
            } else {
                _mm_storeu_ps(dst + size_t(p) * dstStride + j, run);
            }
        }
        _mm_storeu_ps(running + j, run);
    }
    if (vecLanes < lanes) {
        // The last one to three lanes go to the scalar pass. In transposed output a lane is a row,
        // so dst advances by whole rows: with 10 lanes it moves 8 * dstStride.
        const size_t offset = size_t(vecLanes);
        boxBlurPass(src + offset, transposed ? dst + offset * dstStride : dst + offset, running + offset, axis, band,
                    length, lanes - vecLanes, srcStride, dstStride, transposed);
    }
}

void transposeFloatBlock(const float* src, float* dst, int band, int length, int lanes, int srcStride, int dstStride)
{
    const int end = std::min(band * kBand + kBand, length);
    // Gives the layout of a transposed pass without blurring: position p of lane j lands in row j,
    // column p.
    for (int p = band * kBand; p < end; ++p)
        for (int j = 0; j < lanes; ++j)
            dst[size_t(p) + size_t(j) * dstStride] = src[size_t(p) * srcStride + j];
}

} // namespace Vemra::DataStorage
