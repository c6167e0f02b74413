/*
 * Approximates a Gaussian blur of a float plane with repeated box passes along one axis at a time.
 * Each axis call stores its result transposed, so the same code serves both axes and the second
 * call restores the original orientation. Intermediate passes go through the scratch vectors.
 */
#include "datastorage/GaussianBlur.h"

#include "datastorage/SimdConvert.h"

#include <cstddef>

namespace Vemra::DataStorage {
namespace {

constexpr int kBand = 64;

// One axis of the three-pass box blur over the whole plane: positions along the axis,
// lanes across it; the result is stored transposed.
void blurAxis(const float* src, int length, int lanes, float* out, const BoxBlurKernel::Axis& axis,
              std::vector<float>& a, std::vector<float>& b)
{
    const int bands = (length + kBand - 1) / kBand;
    if (axis.identity) {
        for (int band = 0; band < bands; ++band)
            transposeFloatBlock(src, out, band, length, lanes, lanes, length);
        return;
    }
    auto pass = cpuHasSse() ? &boxBlurPassSse : &boxBlurPass;
    std::vector<float> running(static_cast<size_t>(lanes));
    const float* in = src;
    for (int p = 0; p < axis.passes; ++p) {
        const bool last = p == axis.passes - 1;
        // Passes alternate between a and b so that none reads the buffer it writes, and the last
        // goes straight to out. Three passes run src to a, a to b, b to out.
        float* target = last ? out : (p % 2 == 0 ? a.data() : b.data());
        for (int j = 0; j < lanes; ++j)
            running[size_t(j)] = initialRunningSum(in + j, lanes, axis, length);
        for (int band = 0; band < bands; ++band)
            pass(in, target, running.data(), axis, band, length, lanes, lanes, last ? length : lanes, last);
        in = target;
    }
}

} // namespace

void gaussianBlur(const float* src, int width, int height, float sigmaX, float sigmaY, float* dst, BlurScratch& s)
{
    const BoxBlurKernel kernel(3, sigmaX, sigmaY);
    const size_t count = size_t(width) * size_t(height);
    s.a.resize(count);
    s.b.resize(count);
    s.transposed.resize(count);
    // The transposed plane has height and width exchanged, hence the swapped arguments in the
    // second call.
    blurAxis(src, height, width, s.transposed.data(), kernel.y, s.a, s.b);
    blurAxis(s.transposed.data(), width, height, dst, kernel.x, s.a, s.b);
}

} // namespace Vemra::DataStorage
