// Cost of one parallel_for call and the speed-up of memory- and compute-bound loops,
// each measured beside the same loop run serially on one thread.

#include "kernel/ParallelFor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Times nearly empty parallel_for calls to show what a call costs, and two loops over 16 M floats
// to show what threads gain. memoryBound does little arithmetic per element, while computeBound
// takes eight sines for each. Both are registered twice: a maxChunks of 1 keeps the loop on the
// calling thread, and 0 allows as many chunks as there are threads.
constexpr unsigned elementCount = 16u << 20;  // 16 M

void BM_CallOverheadGrain1(benchmark::State& state)
{
    for (auto _ : state)
        parallel_for(0, unsigned(hardware_threads), [](unsigned a, unsigned b) { benchmark::DoNotOptimize(a + b); },
                     1, 0);
}
BENCHMARK(BM_CallOverheadGrain1);

void BM_CallOverheadSerialReference(benchmark::State& state)
{
    // The same call forced onto the caller: the floor parallel_for is compared with.
    for (auto _ : state)
        parallel_for(0, unsigned(hardware_threads), [](unsigned a, unsigned b) { benchmark::DoNotOptimize(a + b); },
                     1, 1);
}
BENCHMARK(BM_CallOverheadSerialReference);

void memoryBound(benchmark::State& state, unsigned maxChunks)
{
    // Allocated and filled before the timed loop, so that cost stays out of the result.
    std::vector<float> src(elementCount, 1.5f), dst(elementCount);
    for (auto _ : state) {
        parallel_for(0, elementCount, [&](unsigned a, unsigned b) {
            for (unsigned i = a; i < b; ++i)
                dst[i] = src[i] * 2.0f + 1.0f;
        }, 1, maxChunks);
        // Makes the compiler treat the stored floats as read, so it can't drop the writes.
        benchmark::ClobberMemory();
    }
    // Counts one float read and one written per element: 16,777,216 * 8 = 134,217,728 bytes a
    // pass.
    state.SetBytesProcessed(int64_t(state.iterations()) * elementCount * 2 * sizeof(float));
}

void computeBound(benchmark::State& state, unsigned maxChunks)
{
    std::vector<float> dst(elementCount);
    for (auto _ : state) {
        parallel_for(0, elementCount, [&](unsigned a, unsigned b) {
            for (unsigned i = a; i < b; ++i) {
                float x = float(i) * 1e-6f;
                // Each round needs the x of the one before, so the sines of one element must run
                // in sequence.
                for (int k = 0; k < 8; ++k)
                    x = std::sin(x) * 1.0001f + 0.5f;
                dst[i] = x;
            }
        }, 1, maxChunks);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * elementCount);
}

// Wall-clock time is used because the calling thread's processor time would leave out the work
// done by the pool.
BENCHMARK_CAPTURE(memoryBound, serial, 1u)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(memoryBound, all_threads, 0u)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(computeBound, serial, 1u)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(computeBound, all_threads, 0u)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
