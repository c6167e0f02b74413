// What tiling costs the neural enlargement: a 2000 x 1500 RGB 8-bit image enlarged x4 by the
// shipped PhotoX4 network, once through the driver (320-pixel tiles with 16-pixel overlaps,
// blended strips) and once as one run of the same network on the whole image, with the same
// conversions on both sides. Reports seconds and the peak resident memory each case added.
//
// Needs the runtime built beside the program (scripts/install-onnxruntime) and the shipped
// models (target grandisor_models).
#include "engine/NeuralScale.h"

#include "datastorage/PixelFormat.h"
#include "datastorage/PlaneTransfer.h"
#include "nn/Manager.h"
#include "nn/Tensor.h"
#include "nn/TensorConvert.h"

#include "PhotoLikePicture.h"
#include "ShippedNetworks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using namespace Vemra::DataStorage;
namespace NN = Vemra::NN;

namespace {

constexpr int width = 2000;
constexpr int height = 1500;
constexpr int factor = 4;

// Resident-set high-water mark in bytes, and its reset to the current size.
int64_t peakResident()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}

int64_t resident()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

const PixelPlane& source()
{
    static const PixelPlane plane = photoLikePicture(width, height);
    return plane;
}

// The network's session is made before timing starts.
void warmUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    std::vector<float> tile(size_t(16) * 16 * 3, 0.5f);
    const NN::Tensor input = NN::Tensor::wrapConst({NN::DataType::Float32, {1, 16, 16, 3}}, tile.data());
    NN::runModel(NN::ManagerCore::instance(), NN::RunMode::CPU, NN::ModelType::PhotoX4, &input, 1);
}

bool prepare(benchmark::State& state)
{
    if (!ShippedNetworks::layer().running()) {
        state.SkipWithError("ONNX Runtime or the shipped models are missing");
        return false;
    }
    source();
    warmUp();
    return true;
}

void report(benchmark::State& state, int64_t before)
{
    state.counters["peak_MiB"] = double(peakResident() - before) / double(1 << 20);
    state.counters["Mpx_out"] = double(width) * height * factor * factor / 1e6;
}

void tiled(benchmark::State& state)
{
    if (!prepare(state))
        return;
    for (auto _ : state) {
        resetPeak();
        const int64_t before = resident();
        PixelPlane dst;
        QString message;
        if (!nn_scale(source(), dst, 0, message, nullptr, double(factor)))
            state.SkipWithError(qPrintable(message));
        report(state, before);
        benchmark::DoNotOptimize(dst);
    }
}

// The same network once on the whole image: read it as floats, run, clamp, write the float
// result into a plane and convert it to the source's 8-bit channels.
void untiled(benchmark::State& state)
{
    if (!prepare(state))
        return;
    const PixelFormat rgbFloat(MaskRGB, TypeFloat);
    for (auto _ : state) {
        resetPeak();
        const int64_t before = resident();
        PixelPlane dst;
        {
            std::vector<float> input(size_t(width) * height * 3);
            tGetData(source(), source().rect(), input.data(), 0, rgbFloat);
            const NN::Tensor tensor = NN::Tensor::wrapConst({NN::DataType::Float32, {1, height, width, 3}}, input.data());
            const NN::TensorListResult result =
                NN::runModel(NN::ManagerCore::instance(), NN::RunMode::CPU, NN::ModelType::PhotoX4, &tensor, 1);
            if (result.index() == 0) {
                state.SkipWithError(std::get<0>(result).c_str());
                break;
            }
            const NN::Tensor& out = std::get<1>(result).front();
            std::vector<float> values(size_t(out.shape.elementCount()));
            NN::convert_n_to(out, values.data(), {NN::DataType::Float32, out.shape});
            for (float& v : values)
                v = std::clamp(v, 0.0f, 1.0f);
            PixelPlane network(rgbFloat, {factor * width, factor * height});
            tSetData(network, network.rect(), values.data(), 0, rgbFloat);
            dst = PixelPlane(source().pixelFormat(MaskAllSlots), network.size());
            dst.copyRect(network, MaskRGB, network.rect(), {0, 0});
        }
        report(state, before);
        benchmark::DoNotOptimize(dst);
    }
}

} // namespace

BENCHMARK(untiled)->Name("PhotoX4_2000x1500/whole_image")->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(tiled)->Name("PhotoX4_2000x1500/tiled")->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

BENCHMARK_MAIN();
