// Interpolation kernels, nanoseconds per pixel, against Little CMS 2 evaluating the same table
// through a one-stage 16-bit pipeline (its own tetrahedral and 4-input kernels) in the same run.

#include "cmm/Interpolation.h"
#include "cmm/LUT.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <memory>
#include <random>
#include <vector>

using namespace Vemra::CMM;

namespace {

constexpr size_t kPixels = 1 << 16;
constexpr int kOutputs = 3;

// Holds a table and pixels of random values for one benchmark. The results buffer gets its full
// size here, so the timed loops write into it without allocating.
struct Fixture {
    cLUT lut;
    std::vector<uint16_t> pixels;
    std::vector<uint16_t> results;

    Fixture(int gridPoints, int inputs, bool tetrahedral)
        : lut(unsigned(gridPoints), inputs, kOutputs, tetrahedral)
        , pixels(kPixels * size_t(inputs))
        , results(kPixels * kOutputs)
    {
        // The seed is fixed and the table is filled before the pixels from the same generator, so
        // fixtures built with equal arguments hold identical data and their timings can be
        // compared.
        std::mt19937 rng(42);
        for (uint16_t& v : lut.MutableTable())
            v = uint16_t(rng());
        for (uint16_t& v : pixels)
            v = uint16_t(rng());
    }
};

void SetPerPixel(benchmark::State& state)
{
    // Runs after the timed loop, when the iteration count is final. For the counter, 100
    // iterations in 0.144 s are 6553600 pixels, about 45.5 million per second, which inverts to
    // about 22 ns per pixel.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPixels));
    // Seconds per pixel, shown with an SI prefix ("22.1n" is 22.1 ns).
    state.counters["per_pixel"] = benchmark::Counter(
        double(kPixels), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RunKernel(benchmark::State& state, int inputs, bool tetrahedral, InterpKernel kernel)
{
    Fixture f(int(state.range(0)), inputs, tetrahedral);
    // Grid and table are fetched once, outside the loop, so only the kernel calls are timed.
    const sLUTGrid& grid = f.lut.Grid();
    const uint16_t* table = f.lut.Table().data();
    for (auto _ : state) {
        for (size_t p = 0; p < kPixels; ++p)
            kernel(grid, &f.pixels[p * size_t(inputs)], &f.results[p * kOutputs], table);
        // Together with ClobberMemory this makes the compiler treat the results as read, so it
        // cannot drop the stores as unused work.
        benchmark::DoNotOptimize(f.results.data());
        benchmark::ClobberMemory();
    }
    SetPerPixel(state);
}

struct PipelineDeleter {
    void operator()(cmsPipeline* p) const { cmsPipelineFree(p); }
};

void RunLittleCMS(benchmark::State& state, int inputs)
{
    Fixture f(int(state.range(0)), inputs, true);
    std::unique_ptr<cmsPipeline, PipelineDeleter> pipeline(
        cmsPipelineAlloc(nullptr, cmsUInt32Number(inputs), kOutputs));
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(state.range(0)),
                                            cmsUInt32Number(inputs), kOutputs,
                                            f.lut.Table().data());
    // Once inserted, the stage belongs to the pipeline and is freed with it, which is why clut has
    // no deleter of its own.
    if (!pipeline || !clut || !cmsPipelineInsertStage(pipeline.get(), cmsAT_END, clut)) {
        state.SkipWithError("Little CMS pipeline could not be built");
        return;
    }
    for (auto _ : state) {
        for (size_t p = 0; p < kPixels; ++p)
            cmsPipelineEval16(&f.pixels[p * size_t(inputs)], &f.results[p * kOutputs], pipeline.get());
        benchmark::DoNotOptimize(f.results.data());
        benchmark::ClobberMemory();
    }
    SetPerPixel(state);
}

void BM_Tetrahedral3(benchmark::State& state)
{
    RunKernel(state, 3, true, InterpTetrahedral3);
}

void BM_Trilinear3(benchmark::State& state)
{
    RunKernel(state, 3, false, InterpTrilinear3);
}

void BM_Nested4(benchmark::State& state)
{
    RunKernel(state, 4, false, InterpNested4);
}

void BM_LittleCMS_3Inputs(benchmark::State& state)
{
    RunLittleCMS(state, 3);
}

void BM_LittleCMS_4Inputs(benchmark::State& state)
{
    RunLittleCMS(state, 4);
}

// The bound evaluator of a table-only lookup table: the kernel plus one indirect call.
void BM_TableEvaluator3(benchmark::State& state)
{
    // Uses the same grid, input count and tetrahedral flag as BM_Tetrahedral3 at 33 points, so the
    // difference between the two is the cost of going through Eval.
    Fixture f(int(state.range(0)), 3, true);
    for (auto _ : state) {
        for (size_t p = 0; p < kPixels; ++p)
            f.lut.Eval(&f.pixels[p * 3], &f.results[p * kOutputs]);
        benchmark::DoNotOptimize(f.results.data());
        benchmark::ClobberMemory();
    }
    SetPerPixel(state);
}

} // namespace

BENCHMARK(BM_Tetrahedral3)->Arg(17)->Arg(33);
BENCHMARK(BM_Trilinear3)->Arg(17)->Arg(33);
BENCHMARK(BM_LittleCMS_3Inputs)->Arg(17)->Arg(33);
BENCHMARK(BM_TableEvaluator3)->Arg(33);
// The argument is the number of grid points per input. With 33 points and 3 outputs, four inputs
// need 33^4 x 3 = 3557763 table values, about 7 MB, against 107811 for three inputs, so memory
// access weighs more here.
BENCHMARK(BM_Nested4)->Arg(17)->Arg(33);
BENCHMARK(BM_LittleCMS_4Inputs)->Arg(17)->Arg(33);

BENCHMARK_MAIN();
