// The sharpened reduction of a 4000 x 3000 RGB 8-bit photograph-like plane to 50, 37 and 25 %
// (sharpness amount 60), beside two references on the same pixels in the same run:
//
// - formerReduction: a copy of the reduction as it was before its blocks shared the whole
//   image's grid (each block resampled to its own rounded size with aligned corners, one
//   output pixel of margin, blocks one after another on the calling thread). It lives here
//   only, as the yardstick the current code must not fall behind.
// - vipsResize: libvips's vips_resize (Debian libvips-dev, found by pkg-config; without it the
//   case is left out), from interleaved memory to interleaved memory, its operation cache
//   off. libvips only gives this benchmark its reference timings; the product never links it.
//
// Counters: source megapixels per second, the threads our loops may use, and the one-minute
// load average when the case started.
// libvips's headers come first: the glib headers under them name a member `signals`, which
// Qt's headers define as a word of their own.
#ifdef GRANDISOR_BENCH_VIPS
#include <vips/vips.h>
#endif

#include "engine/CubicResample.h"
#include "engine/DeScale.h"
#include "engine/ScriptParams.h"

#include "datastorage/PixelFormat.h"
#include "datastorage/PlaneTransfer.h"
#include "kernel/ParallelFor.h"

#include "PhotoLikePicture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

using namespace Vemra::DataStorage;

namespace {

// The photo, the throughput figure and the libvips buffer take their size from these two, so a
// change here keeps them in step.
constexpr int kWidth = 4000, kHeight = 3000;

const PixelPlane& photo()
{
    // Built on the first call, which the cases make before their timed loop, then shared by later
    // cases so they reduce the same pixels.
    static const PixelPlane plane = photoLikePicture(kWidth, kHeight);
    return plane;
}

// DeScale and formerReduction::reduce get this same value, so their timings compare equal
// sharpening.
float sharpness() { return amountToSharpness(60); }

void report(benchmark::State& state, double load)
{
    // kIsRate divides the total by the elapsed time: 10 iterations of 12 megapixels in 2 s give 60
    // MP/s.
    state.counters["MP/s"] =
        benchmark::Counter(kWidth * double(kHeight) / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
    // The former case carries this figure too, although its blocks run one after another on the
    // calling thread.
    state.counters["threads"] = double(hardware_threads);
    state.counters["load1"] = load;
}

double loadAverage()
{
    // Stays 0 when the file cannot be opened or read, so the counter then shows no load instead of
    // failing the case.
    double load = 0.0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

namespace formerReduction {

using Rect = Vemra::Detail::RectT<int>;

struct Plane {
    int w = 0, h = 0;
    std::vector<float> v;
    // Old samples are neither cleared nor moved to the new row length, so whoever resizes a plane
    // must then write it whole. Reusing the planes from block to block saves allocations.
    void resize(int width, int height)
    {
        w = width;
        h = height;
        v.resize(size_t(width) * size_t(height));
    }
    float at(int x, int y) const { return v[size_t(y) * size_t(w) + size_t(x)]; }
    float& at(int x, int y) { return v[size_t(y) * size_t(w) + size_t(x)]; }
};

int roundHalfAway(float v) { return int(v >= 0.0f ? v + 0.5f : v - 0.5f); }

// Resamples with aligned corners: the first and last samples of source and result coincide. Going
// from 5 rows to 3 gives a step of 4 / 2 = 2, so the rows read are 0, 2 and 4. A result one sample
// long takes step 0 and reads the first sample.
void bilinear(const Plane& src, Plane& dst, int dw, int dh)
{
    dst.resize(dw, dh);
    const float sy = dh > 1 ? float(src.h - 1) / float(dh - 1) : 0.0f;
    const float sx = dw > 1 ? float(src.w - 1) / float(dw - 1) : 0.0f;
    for (int i = 0; i < dh; ++i) {
        const float py = float(i) * sy;
        // The last position can land on the final row, where r0 + 1 would lie outside the plane;
        // the clamp makes both rows the same there.
        const int r0 = std::min(int(py), src.h - 1), r1 = std::min(r0 + 1, src.h - 1);
        const float fy = py - float(r0);
        for (int j = 0; j < dw; ++j) {
            const float px = float(j) * sx;
            const int c0 = std::min(int(px), src.w - 1), c1 = std::min(c0 + 1, src.w - 1);
            const float fx = px - float(c0);
            dst.at(j, i) = (1 - fy) * (1 - fx) * src.at(c0, r0) + fy * (1 - fx) * src.at(c0, r1) +
                           (1 - fy) * fx * src.at(c1, r0) + fy * fx * src.at(c1, r1);
        }
    }
}

// Halves the plane in place in two passes: 2 x 2 averages go into box, then a 4 x 4 sharpening
// filter writes them back. The averages must be complete before the second pass, because it
// resizes and overwrites the plane they came from.
void halveSharpened(Plane& plane, Plane& box, float s)
{
    const int hw = std::max(plane.w / 2, 1), hh = std::max(plane.h / 2, 1);
    box.resize(hw, hh);
    for (int y = 0; y < hh; ++y) {
        // The pair of rows ends at 2y: y = 1 averages rows 1 and 2, y = 2 rows 3 and 4. Row 0 has
        // nothing above it, so y = 0 takes rows 0 and 1. From y = 1 on the average is centred at
        // 2y - 0.5, half a source row above that of rows 2y and 2y + 1.
        const int r = std::min(std::max(2 * y, 1), plane.h - 1), rp = std::max(r - 1, 0);
        for (int x = 0; x < hw; ++x) {
            const int c = std::min(std::max(2 * x, 1), plane.w - 1), cp = std::max(c - 1, 0);
            box.at(x, y) = 0.25f * (plane.at(cp, rp) + plane.at(c, rp) + plane.at(cp, r) + plane.at(c, r));
        }
    }
    const float weights[4] = {-1.0f, s, s, -1.0f};
    // The weights add up to 2(s - 1) in one direction and to its square in two; dividing by that
    // leaves flat areas unchanged. With s = 3 the weights -1, 3, 3, -1 sum to 4, and norm is 1/16.
    // s must not be 1.
    const float norm = 1.0f / (4.0f * (s - 1.0f) * (s - 1.0f));
    plane.resize(hw, hh);
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < hw; ++x) {
            float sum = 0.0f;
            for (int j = 0; j < 4; ++j) {
                // The window covers box rows y - 1 to y + 2, so its middle lies between y and y +
                // 1. That half step down makes up for the shift of the averages, and the result is
                // centred on source rows 2y and 2y + 1 again. Edge rows are repeated.
                const int yy = std::clamp(y + j - 1, 0, hh - 1);
                float row = 0.0f;
                for (int i = 0; i < 4; ++i)
                    row += weights[i] * box.at(std::clamp(x + i - 1, 0, hw - 1), yy);
                sum += weights[j] * row;
            }
            plane.at(x, y) = sum * norm;
        }
}

// The Keys cubic with a = -0.5. It is 1 at 0, 0 at 1 and 2, and negative in between 1 and 2:
// 0.5625 at 0.5 and -0.0625 at 1.5.
double keysHalf(double x)
{
    x = std::fabs(x);
    if (x < 1)
        return (1.5 * x - 2.5) * x * x + 1;
    if (x < 2)
        return ((-0.5 * x + 2.5) * x - 4) * x + 2;
    return 0;
}

// Resamples rows first into scratch, which is sw wide and dh high, then columns into dst. Both
// passes take four source samples per output sample at any ratio.
void catmullRom(std::vector<float>& scratch, const float* src, int sw, int sh, float* dst, int dw, int dh)
{
    scratch.resize(size_t(sw) * size_t(dh));
    auto taps = [](int i, int n, int m, int& k0, double (&w)[4]) {
        // Pixel centres are mapped, not corners: from 8 samples to 4, output 0 sits at 0.5 * 2 -
        // 0.5 = 0.5. The taps are then -1, 0, 1 and 2.
        const double p = (i + 0.5) * n / m - 0.5;
        k0 = int(std::floor(p)) - 1;
        double sum = 0;
        for (int t = 0; t < 4; ++t) {
            const int k = k0 + t;
            w[t] = (k >= 0 && k < n) ? keysHalf(p - k) : 0.0;
            sum += w[t];
        }
        // Taps outside the source have weight 0, so the rest must be scaled back to a sum of 1. In
        // the example tap -1 drops out and the others sum to 1.0625; without the division the
        // border would come out too strong.
        for (double& v : w)
            v /= sum;
    };
    for (int i = 0; i < dh; ++i) {
        int k0;
        double w[4];
        taps(i, sh, dh, k0, w);
        for (int x = 0; x < sw; ++x) {
            double v = 0;
            // Skipping zero weights is also the bounds check: k0 + t may be negative or past the
            // end for exactly such taps.
            for (int t = 0; t < 4; ++t)
                if (w[t] != 0.0)
                    v += w[t] * src[size_t(k0 + t) * size_t(sw) + size_t(x)];
            scratch[size_t(i) * size_t(sw) + size_t(x)] = float(v);
        }
    }
    for (int j = 0; j < dw; ++j) {
        int k0;
        double w[4];
        taps(j, sw, dw, k0, w);
        for (int y = 0; y < dh; ++y) {
            double v = 0;
            for (int t = 0; t < 4; ++t)
                if (w[t] != 0.0)
                    v += w[t] * scratch[size_t(y) * size_t(sw) + size_t(k0 + t)];
            dst[size_t(y) * size_t(dw) + size_t(j)] = float(v);
        }
    }
}

// Finds the source range for output pixels F to F2, with one output pixel of margin on sides that
// have a neighbour. At ratio 0.5, output 286 to 572 of 2000 starts at 285 / 0.5 = 570 and ends at
// 573 / 0.5 = 1146. The clamps keep at least one source pixel.
std::pair<int, int> sourceSpan(int F, int F2, int outLen, int srcLen, float r)
{
    const int first = F > 0 ? int(std::floor(float(F - 1) / r)) : 0;
    const int last = F2 < outLen ? int(std::floor(float(F2 + 1) / r + 0.5f)) : int(std::floor(float(outLen) / r + 0.5f));
    const int a = std::clamp(first, 0, srcLen - 1);
    return {a, std::clamp(last, a + 1, srcLen)};
}

uint8_t store(float v)
{
    // Limits come before the cast, since converting a float beyond the integer's range is
    // undefined: -3 gives 0, 254.6 gives 255 and 300 gives 255.
    const float up = std::max(v, 0.0f) + 0.5f;
    return uint8_t(int(std::min(up, 255.0f)));
}

// 8-bit RGB only, without alpha and progress.
void reduce(const PixelPlane& src, PixelPlane& dst, float f, float s)
{
    const ISize size = src.size();
    const int outW = std::max(roundHalfAway(f * float(size.width)), 1);
    const int outH = std::max(roundHalfAway(f * float(size.height)), 1);
    const float rx = float(outW) / float(size.width), ry = float(outH) / float(size.height);
    // The number of halvings is log2(1 / f) rounded: 1 for 0.5 and 0.37, 2 for 0.25, and never
    // below 0.
    const int n = std::max(roundHalfAway(std::log(f) / -0.6931472f), 0);
    // The block side in output pixels, about 1024 source pixels' worth; the floor of 1 keeps the
    // divisions below from dividing by zero.
    int b = int(1024.0f * f);
    if (b < 2)
        b = 1;
    const int across = size.width / b, down = size.height / b;
    // Rounding up keeps the blocks to at most `across`: 4000 / 512 gives 7, and (2000 + 6) / 7
    // gives 286 pixels per block.
    const int blockW = across >= 2 ? (outW + across - 1) / across : outW;
    const int blockH = down >= 2 ? (outH + down - 1) / down : outH;
    PixelPlane result(src.pixelFormat(MaskAllSlots), {outW, outH}, src.profile());
    const PixelFormat format(MaskRGB, TypeUInt8);
    std::vector<uint8_t> samples;
    Plane Y, Cb, Cr, luma, box, cbOut, crOut;
    std::vector<float> scratch;
    for (int D = 0; D < outH; D += blockH) {
        const int D2 = std::min(D + blockH, outH);
        for (int F = 0; F < outW; F += blockW) {
            const int F2 = std::min(F + blockW, outW);
            const auto [y0, y1] = sourceSpan(D, D2, outH, size.height, ry);
            const auto [x0, x1] = sourceSpan(F, F2, outW, size.width, rx);
            const int sw = x1 - x0, sh = y1 - y0;
            // The block's own output size, margins included: 576 source pixels at 0.5 give 288,
            // which is 286 plus one on either side.
            const int W = std::max(int(float(sw) * rx + 0.5f), 1), H = std::max(int(float(sh) * ry + 0.5f), 1);
            const size_t pixels = size_t(sw) * size_t(sh);
            samples.resize(pixels * 3);
            tGetData(src, {x0, y0, x1, y1}, samples.data(), unsigned(sw * 3), format);
            Y.resize(sw, sh);
            Cb.resize(sw, sh);
            Cr.resize(sw, sh);
            for (size_t i = 0; i < pixels; ++i) {
                const float r = samples[3 * i], g = samples[3 * i + 1], bl = samples[3 * i + 2];
                Y.v[i] = 0.299f * r + 0.587f * g + 0.114f * bl;
                // Chroma is kept centred on 0, without the usual 128, so grey gives 0 and the
                // conversion back needs no offset either.
                Cb.v[i] = -0.16874f * r - 0.33126f * g + 0.5f * bl;
                Cr.v[i] = 0.5f * r - 0.41869f * g - 0.08131f * bl;
            }
            cbOut.resize(W, H);
            crOut.resize(W, H);
            catmullRom(scratch, Cb.v.data(), sw, sh, cbOut.v.data(), W, H);
            catmullRom(scratch, Cr.v.data(), sw, sh, crOut.v.data(), W, H);
            // Brightness is first brought to the final size times 2^n, so that n exact halvings
            // end at W x H, the size the chroma already has.
            bilinear(Y, luma, W << n, H << n);
            for (int k = 0; k < n; ++k)
                halveSharpened(luma, box, s);
            // Skips the leading margin pixel, which blocks at the left or top edge do not have.
            const int offX = F > 0 ? 1 : 0, offY = D > 0 ? 1 : 0;
            const int cols = std::min(F2 - F, luma.w - offX), rows = std::min(D2 - D, luma.h - offY);
            if (cols <= 0 || rows <= 0)
                continue;
            // The source samples are already split into the three planes, so their buffer can take
            // the output.
            samples.resize(size_t(cols) * size_t(rows) * 3);
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < cols; ++x) {
                    const float l = luma.at(x + offX, y + offY);
                    const float cb = cbOut.at(std::min(x + offX, W - 1), std::min(y + offY, H - 1));
                    const float cr = crOut.at(std::min(x + offX, W - 1), std::min(y + offY, H - 1));
                    uint8_t* p = &samples[(size_t(y) * size_t(cols) + size_t(x)) * 3];
                    p[0] = store(l + 1.402f * cr);
                    p[1] = store(l - 0.34414f * cb - 0.71414f * cr);
                    p[2] = store(l + 1.772f * cb);
                }
            tSetData(result, {F, D, F + cols, D + rows}, samples.data(), unsigned(cols * 3), format);
        }
    }
    // The caller's plane is replaced after the last block, so it never holds a half-finished
    // picture.
    dst.swap(result);
}

} // namespace formerReduction

void sharpened(benchmark::State& state, float scale)
{
    const PixelPlane& src = photo();
    // Read before the loop, so this run's own work does not raise it.
    const double load = loadAverage();
    for (auto _ : state) {
        // A new plane per iteration puts the allocation of the result into the measured time, as
        // in the former case.
        PixelPlane dst;
        DeScale(src, dst, nullptr, scale, sharpness());
        benchmark::DoNotOptimize(dst);
    }
    report(state, load);
}

void former(benchmark::State& state, float scale)
{
    const PixelPlane& src = photo();
    const double load = loadAverage();
    for (auto _ : state) {
        PixelPlane dst;
        formerReduction::reduce(src, dst, scale, sharpness());
        benchmark::DoNotOptimize(dst);
    }
    report(state, load);
}

#ifdef GRANDISOR_BENCH_VIPS

void vipsResize(benchmark::State& state, double scale)
{
    // The benchmark library may enter this function many times; the static runs the start-up once
    // and remembers a failure.
    static const bool started = [] {
        if (VIPS_INIT("bench_reduce") != 0)
            return false;
        vips_cache_set_max(0);
        return true;
    }();
    if (!started) {
        state.SkipWithError("libvips did not start");
        return;
    }
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    // Interleaved once, outside the timing. The image made from this memory refers to it without
    // copying, so rgb must outlive the loop's images.
    tGetData(photo(), photo().rect(), rgb.data(), 0, PixelFormat(MaskRGB, TypeUInt8));
    const double load = loadAverage();
    for (auto _ : state) {
        VipsImage* in = vips_image_new_from_memory(rgb.data(), rgb.size(), kWidth, kHeight, 3, VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        if (!in || vips_resize(in, &out, scale, nullptr) != 0) {
            state.SkipWithError("vips_resize failed");
            break;
        }
        size_t bytes = 0;
        // libvips works on demand: vips_resize mainly sets up the operation, and the pixels are
        // computed here, so this call belongs in the timed loop. The returned buffer is the
        // caller's to free.
        void* pixels = vips_image_write_to_memory(out, &bytes);
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
        g_object_unref(out);
        g_object_unref(in);
    }
    report(state, load);
}

#endif

} // namespace

// Wall time is what counts, because work on other threads would be missing from the calling
// thread's CPU time.
BENCHMARK_CAPTURE(sharpened, to_50pc, 0.5f)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(former, to_50pc, 0.5f)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(sharpened, to_37pc, 0.37f)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(former, to_37pc, 0.37f)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(sharpened, to_25pc, 0.25f)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(former, to_25pc, 0.25f)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef GRANDISOR_BENCH_VIPS
BENCHMARK_CAPTURE(vipsResize, to_50pc, 0.5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(vipsResize, to_37pc, 0.37)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(vipsResize, to_25pc, 0.25)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

BENCHMARK_MAIN();
