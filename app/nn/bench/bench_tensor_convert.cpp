// Throughput of the element conversions the runtime road uses most (a tile of float pixels
// into and out of the model's element type), each beside a plain copy of the same bytes
// (the memory-bandwidth floor they are compared with).

#include "nn/TensorConvert.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace Vemra::NN;

namespace {

constexpr std::int32_t tileEdge = 512;
const DataShape tileShape{1, tileEdge, tileEdge, 3};

void convertTile(benchmark::State& state, DataType from, DataType to)
{
    Tensor source(TensorInfo{from, tileShape});
    std::memset(source.data_rw(), 0x3C, source.byteSize());
    Tensor destination(TensorInfo{to, tileShape});
    for (auto _ : state) {
        convert_n_to(source, destination.data_rw(), destination);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * tileShape.elementCount());
}

void BM_CopyReference(benchmark::State& state)
{
    std::vector<float> source(static_cast<std::size_t>(tileShape.elementCount()), 0.5f);
    std::vector<float> destination(source.size());
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), source.size() * sizeof(float));
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * tileShape.elementCount());
}
BENCHMARK(BM_CopyReference);

BENCHMARK_CAPTURE(convertTile, Float32ToUInt8, DataType::Float32, DataType::UInt8);
BENCHMARK_CAPTURE(convertTile, UInt8ToFloat32, DataType::UInt8, DataType::Float32);
BENCHMARK_CAPTURE(convertTile, Float32ToFloat16, DataType::Float32, DataType::Float16);
BENCHMARK_CAPTURE(convertTile, Float16ToFloat32, DataType::Float16, DataType::Float32);
BENCHMARK_CAPTURE(convertTile, Float32ToBFloat16, DataType::Float32, DataType::BFloat16);

} // namespace

BENCHMARK_MAIN();
