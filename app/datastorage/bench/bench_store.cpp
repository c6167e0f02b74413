// Image store throughput: sample conversions against a plain memcpy of the same bytes,
// channel rectangle transfer on one and on all threads, and rectangle-list growth.
//
// Bandwidth figures count bytes read plus bytes written, for the conversions and for
// memcpy alike, so their GB/s compare directly.

#include "datastorage/ChannelTransfer.h"
#include "datastorage/ElementConvert.h"
#include "datastorage/RectList.h"
#include "kernel/ParallelFor.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using Vemra::DataStorage::DataChannel;
using Rect = Vemra::Detail::RectT<int>;

namespace {

// Keep this a multiple of 4096: BM_Convert splits it into rows of that width, 512 at present, but
// counts all elements in its byte total, so a remainder would be reported without being converted.
constexpr int Elements = 1 << 21; // 2 Mi samples: 2 to 16 MiB per side
constexpr int Interleave = 4;     // the strided case writes one channel of 4-channel pixels

// Any tag other than -1, -2 and -3 is named f64.
const char* typeName(int t)
{
    switch (t) {
    case -1: return "u8";
    case -2: return "u16";
    case -3: return "f32";
    default: return "f64";
    }
}

std::vector<unsigned char> sourceOf(int type, size_t n)
{
    // The complement of a type tag is the base-2 logarithm of its size: -1 gives 1 byte, -2 gives
    // 2, -3 gives 4 and -4 gives 8.
    std::vector<unsigned char> v(n * (1u << ~type));
    std::mt19937 rng(1);
    for (size_t i = 0; i < n; ++i) {
        // Floating-point samples lie in 0 to 1 with both ends possible, since 9999 / 9999 is 1.
        // The fixed seed repeats the same data on every run.
        const float f = float(rng() % 10000) / 9999.0f;
        switch (type) {
        case -1: v[i] = uint8_t(rng()); break;
        // Samples are stored with memcpy because the vector holds raw bytes, not objects of the
        // sample type.
        case -2: { const uint16_t x = uint16_t(rng()); std::memcpy(&v[2 * i], &x, 2); break; }
        case -3: std::memcpy(&v[4 * i], &f, 4); break;
        default: { const double d = f; std::memcpy(&v[8 * i], &d, 8); }
        }
    }
    return v;
}

void BM_Convert(benchmark::State& state, int dstType, int srcType, int level, bool strided)
{
    const int ses = 1 << ~srcType, des = 1 << ~dstType;
    const auto src = sourceOf(srcType, Elements);
    // Distance between destination samples in bytes. For u8 to f32 it is 4 packed and 16 strided,
    // so the strided buffer takes 32 MiB, of which a quarter is written.
    const int dstPixel = strided ? des * Interleave : des;
    std::vector<unsigned char> dst(size_t(Elements) * size_t(dstPixel));
    // Rows of 4096 samples, as a tile-row band of a channel would give.
    const int width = 4096, height = Elements / width;
    for (auto _ : state) {
        // Level 0 is registered as the portable code and level 1 as SSE. Destination arguments
        // come before source arguments throughout.
        convertElementsStridedAtLevel(level, dst.data(), src.data(), dstType, srcType, width, height, dstPixel, ses,
                                      width * dstPixel, width * ses);
        benchmark::ClobberMemory();
    }
    // Gaps between strided samples are not counted: u8 to f32 reports 2 Mi times 5 bytes, packed
    // or strided.
    state.SetBytesProcessed(int64_t(state.iterations()) * Elements * (ses + des));
}

void BM_Memcpy(benchmark::State& state)
{
    const size_t bytes = size_t(state.range(0));
    // Both vectors are filled on construction, so their memory has been touched before timing
    // starts.
    std::vector<unsigned char> src(bytes, 1), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes) * 2);
}

// One 8-bit channel of this side holds 64 MiB, the size also used for Memcpy8k.
constexpr int ChannelSide = 8192;

void BM_ChannelSet(benchmark::State& state)
{
    const unsigned chunks = unsigned(state.range(0));
    // The channel outlives the loop, so later iterations overwrite samples that are already
    // stored.
    DataChannel ch({ChannelSide, ChannelSide}, -1);
    std::vector<unsigned char> buf(size_t(ChannelSide) * ChannelSide);
    std::mt19937 rng(2);
    for (auto& b : buf)
        b = uint8_t(rng());
    for (auto _ : state)
        setData(ch, {0, 0, ChannelSide, ChannelSide}, buf.data(), ChannelSide, chunks);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()) * 2);
}

void BM_ChannelGet(benchmark::State& state)
{
    const unsigned chunks = unsigned(state.range(0));
    DataChannel ch({ChannelSide, ChannelSide}, -1);
    std::vector<unsigned char> buf(size_t(ChannelSide) * ChannelSide);
    std::mt19937 rng(3);
    for (auto& b : buf)
        b = uint8_t(rng());
    // Filling the channel is not timed. The loop then reads back into the same buffer, which
    // leaves its contents as they were.
    setData(ch, {0, 0, ChannelSide, ChannelSide}, buf.data(), ChannelSide);
    for (auto _ : state) {
        getData(ch, {0, 0, ChannelSide, ChannelSide}, buf.data(), ChannelSide, chunks);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()) * 2);
}

// A checkerboard of tiles cannot merge: n stored rectangles, each added against all
// earlier ones. Linear growth shows that the grid keeps each addition local.
void BM_RectListCheckerboard(benchmark::State& state)
{
    const int n = int(state.range(0));
    const int across = 200;
    for (auto _ : state) {
        RectList list;
        for (int i = 0; i < n; ++i) {
            // Each row holds 100 tiles at every second column, and odd rows shift by one: i = 99
            // gives column 198 of row 0, i = 100 gives column 1 of row 1. Neighbouring tiles
            // therefore meet only at corners.
            const int y = i / (across / 2), x = 2 * (i % (across / 2)) + y % 2;
            list.add(Rect{x * 64, y * 64, x * 64 + 64, y * 64 + 64});
        }
        benchmark::DoNotOptimize(list.size());
    }
    state.SetComplexityN(n);
}

// Random small rectangles over a large area: cutting and merging against near neighbours.
void BM_RectListRandom(benchmark::State& state)
{
    const int n = int(state.range(0));
    // The rectangles are drawn before timing, so only the list's work is measured.
    std::vector<Rect> rects;
    std::mt19937 rng(5);
    for (int i = 0; i < n; ++i) {
        const int x = int(rng() % 20000), y = int(rng() % 20000);
        // Sides run from 1 to 100, so no rectangle is empty. At n = 10000 their areas add up to
        // about 6 percent of the whole, so overlaps occur but stay local.
        rects.push_back({x, y, x + 1 + int(rng() % 100), y + 1 + int(rng() % 100)});
    }
    for (auto _ : state) {
        RectList list;
        for (const Rect& r : rects)
            list.add(r);
        benchmark::DoNotOptimize(list.size());
    }
    // Passes n to the library, which fits a growth curve over the sizes because the registration
    // asks for Complexity.
    state.SetComplexityN(n);
}

void registerAll()
{
    const int tags[] = {-1, -2, -3, -4};
    for (int s : tags) {
        for (int d : tags) {
            if (s == d)
                continue;
            // The SSE variant is registered only when neither side is f64: 6 of the 12 type pairs,
            // each in packed and strided form.
            const bool hasSimd = s != -4 && d != -4;
            for (bool strided : {false, true}) {
                const std::string name = std::string("Convert/") + typeName(s) + "->" + typeName(d)
                    + (strided ? "/strided" : "/packed");
                benchmark::RegisterBenchmark((name + "/portable").c_str(), BM_Convert, d, s, 0, strided)
                    ->Unit(benchmark::kMicrosecond);
                if (hasSimd)
                    benchmark::RegisterBenchmark((name + "/sse").c_str(), BM_Convert, d, s, 1, strided)
                        ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    // memcpy of the same byte counts as the conversions move (2 to 16 MiB a side).
    auto* m = benchmark::RegisterBenchmark("Memcpy", BM_Memcpy)->Unit(benchmark::kMicrosecond);
    for (int bytes : {1, 2, 4, 8})
        m->Arg(int64_t(bytes) * Elements);
    for (const char* name : {"ChannelSet8k", "ChannelGet8k"}) {
        auto* b = benchmark::RegisterBenchmark(name, std::string(name) == "ChannelSet8k" ? BM_ChannelSet : BM_ChannelGet);
        // Real time is needed because chunks may run on pool threads, whose work the calling
        // thread's CPU time would miss.
        b->Arg(1)->Arg(3)->Arg(hardware_threads)->ArgName("chunks")->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::RegisterBenchmark("Memcpy8k", BM_Memcpy)->Arg(int64_t(ChannelSide) * ChannelSide)
        ->Unit(benchmark::kMillisecond);
    // Runs n = 100, 1000 and 10000; the largest fills 100 rows of the checkerboard.
    benchmark::RegisterBenchmark("RectListCheckerboard", BM_RectListCheckerboard)
        ->RangeMultiplier(10)->Range(100, 10000)->Complexity()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("RectListRandom", BM_RectListRandom)
        ->RangeMultiplier(10)->Range(100, 10000)->Complexity()->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    // Registration has to come before the run, since these benchmarks are created at run time and
    // not by static macros.
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
