// Colour-managed copy between planes against the same conversion done by hand: read the
// rectangle interleaved (tGetData), convert it with one processor call per 4096 pixels,
// write it back (tSetData). The copy spreads rows of tiles over the worker pool, the hand-made
// reference converts on the calling thread between its pooled transfers. Random pixels: no
// tile is uniform. The 12-megapixel RGB8 copy, run once as it is and once on one core
// (VEMRA_OVERRIDE_THREADS=1 taskset -c 2 ...: the override alone only shrinks the pool, and the
// caller still shares the chunks with its one worker), shows how the copy scales;
// the bare conversion of the same pixels in one interleaved buffer, spread the same way,
// is the ceiling the machine allows, without tiles, channels or packing.

#include "WideGamutProfile.h"

#include "datastorage/ColorProcessing.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"

#include "cmm/BuiltinProfiles.h"
#include "kernel/ParallelFor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using namespace Vemra::DataStorage;
using Vemra::CMM::cProfile;

namespace {

constexpr int Side = 2048;

PixelPlane randomPlane(int type, const cProfile::ptr_t& profile, int width = Side, int height = Side)
{
    PixelPlane plane(MaskRGB, type, {width, height}, profile);
    const PixelFormat format(MaskRGB, TypeUInt8);
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
    std::mt19937 rng(1);
    for (unsigned char& v : pixels)
        v = uint8_t(rng());
    tSetData(plane, plane.rect(), pixels.data(), 0, format);
    return plane;
}

void BM_ConvertFrom(benchmark::State& state, int type)
{
    const PixelPlane source = randomPlane(type, Vemra::CMM::BuildSRGBProfile());
    PixelPlane target(MaskRGB, type, {Side, Side}, wideGamutProfile());
    for (auto _ : state)
        target.convertFrom(source, source.rect(), {0, 0});
    state.SetItemsProcessed(state.iterations() * int64_t(Side) * Side);
}

// A 12-megapixel RGB8 photograph's size, 4000 x 3000.
void BM_ConvertFrom12MP(benchmark::State& state)
{
    const PixelPlane source = randomPlane(TypeUInt8, Vemra::CMM::BuildSRGBProfile(), 4000, 3000);
    PixelPlane target(MaskRGB, TypeUInt8, {4000, 3000}, wideGamutProfile());
    for (auto _ : state)
        target.convertFrom(source, source.rect(), {0, 0});
    state.SetItemsProcessed(state.iterations() * int64_t(4000) * 3000);
}

void BM_BareConversion12MP(benchmark::State& state)
{
    const PixelFormat format(MaskRGB, TypeUInt8);
    cProfile::ptr_t from = Vemra::CMM::BuildSRGBProfile(), to = wideGamutProfile();
    const auto processing = makeColorProcessing(format, from, format, to);
    constexpr size_t Pixels = size_t(4000) * 3000, Run = 4096;
    std::vector<unsigned char> in(Pixels * 3), out(in.size());
    std::mt19937 rng(1);
    for (unsigned char& v : in)
        v = uint8_t(rng());
    for (auto _ : state)
        parallel_for(0, unsigned((Pixels + Run - 1) / Run), [&](unsigned first, unsigned last) {
            for (size_t run = first; run < last; ++run) {
                const size_t begin = run * Run;
                processing->process(&in[begin * 3], &out[begin * 3], int(std::min(Run, Pixels - begin)));
            }
        }, 1, 0);
    state.SetItemsProcessed(state.iterations() * int64_t(Pixels));
}

void BM_ByHand(benchmark::State& state, int type)
{
    const PixelPlane source = randomPlane(type, Vemra::CMM::BuildSRGBProfile());
    PixelPlane target(MaskRGB, type, {Side, Side}, wideGamutProfile());
    const PixelFormat format = source.pixelFormat(MaskRGB);
    cProfile::ptr_t from = source.profile().ref(), to = target.profile().ref();
    const auto processing = makeColorProcessing(format, from, format, to);
    std::vector<unsigned char> in(size_t(Side) * Side * format.pixelSize), out(in.size());
    for (auto _ : state) {
        tGetData(source, source.rect(), in.data(), 0, format);
        for (size_t first = 0; first < size_t(Side) * Side; first += 4096)
            processing->process(&in[first * format.pixelSize], &out[first * format.pixelSize], 4096);
        tSetData(target, target.rect(), out.data(), 0, format);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Side) * Side);
}

BENCHMARK_CAPTURE(BM_ConvertFrom, rgb8, TypeUInt8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ByHand, rgb8, TypeUInt8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertFrom, rgb16, TypeUInt16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ByHand, rgb16, TypeUInt16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertFrom, rgbf, TypeFloat)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ByHand, rgbf, TypeFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertFrom12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareConversion12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
