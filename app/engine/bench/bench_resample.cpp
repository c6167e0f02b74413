// Megapixels per second (of the source) of the classical resamplers on a 4000 x 3000 RGB
// 8-bit plane, and of the denoise filter on 24 MP, every case on all threads.
//
// Where OpenCV is available, each case has a twin on the same pixels in the same run:
// cv::resize with INTER_CUBIC / INTER_AREA for the resamplers, and for denoise
// cv::bilateralFilter with a 9 x 9 neighbourhood: like ours an edge-preserving weighted
// mean over the same reach with a weight computed per neighbour, though its weights come
// from colour distance rather than the local gradient structure.
#include "engine/AreaResample.h"
#include "engine/CubicResample.h"
#include "engine/Denoise.h"

#include "datastorage/PixelFormat.h"
#include "datastorage/PlaneTransfer.h"
#include "kernel/ParallelFor.h"

#include <benchmark/benchmark.h>

#ifdef GRANDISOR_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace Vemra::DataStorage;

namespace {

// Interleaved RGB: a smooth gradient with noise on top, so the filters see both texture and
// flat runs.
struct Pixels {
    int width, height;
    std::vector<uint8_t> rgb;
    PixelPlane plane;

    Pixels(int w, int h) : width(w), height(h), rgb(size_t(w) * size_t(h) * 3), plane(MaskRGB, TypeUInt8, {w, h})
    {
        uint32_t s = 1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    s = s * 1664525u + 1013904223u;
                    const int base = (x * 255 / w + y * 255 / h + c * 60) / 2;
                    const int v = base + int(s >> 27) - 16;
                    rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] = uint8_t(std::clamp(v, 0, 255));
                }
        tSetData(plane, plane.rect(), rgb.data(), 0, PixelFormat(MaskRGB, TypeUInt8));
    }
    double megapixels() const { return double(width) * double(height) / 1e6; }
};

const Pixels& photo()
{
    static const Pixels pixels(4000, 3000);
    return pixels;
}

const Pixels& large()
{
    static const Pixels pixels(6000, 4000);
    return pixels;
}

ISize scaled(double scale)
{
    return {int(std::lround(4000 * scale)), int(std::lround(3000 * scale))};
}

void report(benchmark::State& state, double megapixels)
{
    state.counters["MP/s"] = benchmark::Counter(megapixels * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["threads"] = double(hardware_threads);
}

void cubic(benchmark::State& state, double scale)
{
    const Pixels& src = photo();
    for (auto _ : state) {
        PixelPlane dst(MaskRGB, TypeUInt8, scaled(scale));
        rescaleBSpline<unsigned char, PixelPlane, PixelPlane>(&src.plane, &dst, nullptr, false);
    }
    report(state, src.megapixels());
}

void area(benchmark::State& state, double scale)
{
    const Pixels& src = photo();
    for (auto _ : state) {
        PixelPlane dst(MaskRGB, TypeUInt8, scaled(scale));
        rescaleSumming<unsigned char, PixelPlane, PixelPlane>(src.plane, dst, nullptr, false);
    }
    report(state, src.megapixels());
}

void denoise(benchmark::State& state)
{
    const Pixels& src = large();
    for (auto _ : state) {
        PixelPlane dst;
        FilterDenoiseGrade(src.plane, dst, DenoiseParams{}, nullptr);
    }
    report(state, src.megapixels());
}

#ifdef GRANDISOR_BENCH_OPENCV

cv::Mat matOf(const Pixels& pixels)
{
    return cv::Mat(pixels.height, pixels.width, CV_8UC3, const_cast<uint8_t*>(pixels.rgb.data()));
}

void opencvResize(benchmark::State& state, double scale, int interpolation)
{
    const Pixels& src = photo();
    const cv::Mat in = matOf(src);
    const ISize size = scaled(scale);
    cv::setNumThreads(hardware_threads);
    for (auto _ : state) {
        cv::Mat out;
        cv::resize(in, out, cv::Size(size.width, size.height), 0, 0, interpolation);
        benchmark::DoNotOptimize(out.data);
    }
    report(state, src.megapixels());
}

void opencvBilateral(benchmark::State& state)
{
    const Pixels& src = large();
    const cv::Mat in = matOf(src);
    cv::setNumThreads(hardware_threads);
    for (auto _ : state) {
        cv::Mat out;
        cv::bilateralFilter(in, out, 9, 30.0, 4.0);
        benchmark::DoNotOptimize(out.data);
    }
    report(state, src.megapixels());
}

#endif

} // namespace

BENCHMARK_CAPTURE(cubic, by_2, 2.0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(cubic, by_1_3, 1.3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(cubic, by_0_6, 0.6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(area, to_37pc, 0.37)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(denoise)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

#ifdef GRANDISOR_BENCH_OPENCV
BENCHMARK_CAPTURE(opencvResize, cubic_by_2, 2.0, cv::INTER_CUBIC)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(opencvResize, cubic_by_1_3, 1.3, cv::INTER_CUBIC)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(opencvResize, cubic_by_0_6, 0.6, cv::INTER_CUBIC)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(opencvResize, area_to_37pc, 0.37, cv::INTER_AREA)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(opencvBilateral)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
#endif

BENCHMARK_MAIN();
