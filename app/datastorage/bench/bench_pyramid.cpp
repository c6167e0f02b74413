// Pyramid and plane-transfer throughput against a plain memcpy of the same bytes.
//
// PyramidBuild: a 10000 x 10000 RGB8 plane shared into a new pyramid, then every coarser
// level of every channel computed by reading the coarsest level; bytes = the level-0
// samples (300 MB), the data the build has to read. MemcpyLevel0Bytes copies that many
// bytes between two buffers: the named reference.
// RgbaToFloat: a 8192 x 8192 RGBA8 plane read into interleaved RGBA float pixels with
// tGetData on the worker pool; bytes = the float pixels written (1 GiB).
// MemcpyFloatBytes copies that many bytes: the reference.

#include "datastorage/ChannelTransfer.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace Vemra::DataStorage;

namespace {

constexpr int PyramidEdge = 10000;
constexpr int TransferEdge = 8192;

// Samples that vary in every tile, so no tile is uniform and every level is computed.
void fillPattern(PixelPlane& plane, unsigned mask)
{
    const ISize s = plane.size();
    std::vector<uint8_t> rows(size_t(s.width) * 64);
    for (int id = 1; id <= 16; ++id) {
        if (!(mask & (1u << id)))
            continue;
        DataChannel& ch = *plane.writableChannel(id);
        for (int y0 = 0; y0 < s.height; y0 += 64) {
            const int h = std::min(64, s.height - y0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < s.width; ++x)
                    rows[size_t(y) * s.width + x] = uint8_t(x * 7 + (y0 + y) * 13 + id * 29);
            setData(ch, {0, y0, s.width, y0 + h}, rows.data(), unsigned(s.width));
        }
    }
}

void PyramidBuild(benchmark::State& state)
{
    PixelPlane plane(MaskRGB, TypeUInt8, {PyramidEdge, PyramidEdge});
    fillPattern(plane, MaskRGB);
    const PixelFormat rgb(MaskRGB, TypeUInt8);
    std::vector<uint8_t> top(64 * 64 * 3);
    for (auto _ : state) {
        DataPyramid pyramid(plane);
        const DataPyramid::Level& coarsest = pyramid.level(pyramid.levelCount() - 1);
        coarsest.getData(coarsest.rect(), top.data(), 0, rgb);
        benchmark::DoNotOptimize(top.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * PyramidEdge * PyramidEdge * 3);
}
BENCHMARK(PyramidBuild)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void MemcpyLevel0Bytes(benchmark::State& state)
{
    const size_t bytes = size_t(PyramidEdge) * PyramidEdge * 3;
    std::unique_ptr<uint8_t[]> src(new uint8_t[bytes]), dst(new uint8_t[bytes]);
    std::memset(src.get(), 1, bytes);
    std::memset(dst.get(), 0, bytes);
    for (auto _ : state) {
        std::memcpy(dst.get(), src.get(), bytes);
        benchmark::DoNotOptimize(dst.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(MemcpyLevel0Bytes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void RgbaToFloat(benchmark::State& state)
{
    PixelPlane plane(MaskRGB | MaskAlpha, TypeUInt8, {TransferEdge, TransferEdge});
    fillPattern(plane, MaskRGB | MaskAlpha);
    const PixelFormat rgbaFloat(MaskRGB | MaskAlpha, TypeFloat);
    const size_t bytes = size_t(TransferEdge) * TransferEdge * size_t(rgbaFloat.pixelSize);
    std::unique_ptr<uint8_t[]> out(new uint8_t[bytes]);
    std::memset(out.get(), 0, bytes);
    for (auto _ : state) {
        tGetData(plane, plane.rect(), out.get(), 0, rgbaFloat);
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(RgbaToFloat)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void MemcpyFloatBytes(benchmark::State& state)
{
    const size_t bytes = size_t(TransferEdge) * TransferEdge * 16;
    std::unique_ptr<uint8_t[]> src(new uint8_t[bytes]), dst(new uint8_t[bytes]);
    std::memset(src.get(), 1, bytes);
    std::memset(dst.get(), 0, bytes);
    for (auto _ : state) {
        std::memcpy(dst.get(), src.get(), bytes);
        benchmark::DoNotOptimize(dst.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(MemcpyFloatBytes)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
