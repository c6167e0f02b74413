// Megapixels per second of the classical resamplers on a 4000 x 3000 RGB 8-bit plane, and of
// the denoise filter; every case runs on all threads.
#include "engine/AreaResample.h"
#include "engine/CubicResample.h"
#include "engine/Denoise.h"

#include "datastorage/PixelFormat.h"
#include "datastorage/PlaneTransfer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace Vemra::DataStorage;

namespace {

PixelPlane rgbPlane(int w, int h)
{
    PixelPlane plane(MaskRGB, TypeUInt8, {w, h});
    std::vector<uint8_t> pixels(size_t(w) * h * 3);
    uint32_t s = 1;
    for (auto& p : pixels) {
        s = s * 1664525u + 1013904223u;
        p = uint8_t(s >> 24);
    }
    tSetData(plane, plane.rect(), pixels.data(), 0, PixelFormat(MaskRGB, TypeUInt8));
    return plane;
}

const PixelPlane& source()
{
    static const PixelPlane plane = rgbPlane(4000, 3000);
    return plane;
}

void cubic(benchmark::State& state, double scale)
{
    const PixelPlane& src = source();
    const ISize size{int(std::lround(4000 * scale)), int(std::lround(3000 * scale))};
    for (auto _ : state) {
        PixelPlane dst(MaskRGB, TypeUInt8, size);
        rescaleBSpline<unsigned char, PixelPlane, PixelPlane>(&src, &dst, nullptr, false);
    }
    state.counters["MP/s"] = benchmark::Counter(12.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void area(benchmark::State& state)
{
    const PixelPlane& src = source();
    for (auto _ : state) {
        PixelPlane dst(MaskRGB, TypeUInt8, {1480, 1110});
        rescaleSumming<unsigned char, PixelPlane, PixelPlane>(src, dst, nullptr, false);
    }
    state.counters["MP/s"] = benchmark::Counter(12.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void denoise(benchmark::State& state)
{
    const PixelPlane src = rgbPlane(6000, 4000);
    for (auto _ : state) {
        PixelPlane dst;
        FilterDenoiseGrade(src, dst, DenoiseParams{}, nullptr);
    }
    state.counters["MP/s"] = benchmark::Counter(24.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK_CAPTURE(cubic, by_2, 2.0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(cubic, by_1_3, 1.3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(cubic, by_0_6, 0.6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(area)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(denoise)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
