// How soon a cancelled network run ends: the time from the cancel to the end of the job thread,
// for the photo and the hard networks at 200 % and 800 %, cancelled while tiles are in the
// network (a tenth of a second after the first tile was counted). Two ways of cancelling in the
// same run: the job's own cancel (setCancel), which also stops the tiles in the network, and the
// reference, the bare cancel flag, which the tile loop only sees between tiles. Counters: the
// seconds from the job's start to its first progress step, and to the cancel.
//
// Needs the runtime built beside the program (scripts/install-onnxruntime) and the shipped
// models (target grandisor_models).
#include "engine/ResizeJob.h"
#include "engine/ResizerFilterThread.h"

#include "datastorage/PixelFormat.h"

#include "PhotoLikePicture.h"
#include "ShippedNetworks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using namespace Vemra::DataStorage;
using Clock = std::chrono::steady_clock;

namespace {

enum class Cancel { Job, FlagOnly };

// model: 0 photo, 1 hard; percent: 200 or 800.
void cancelDuringNetwork(benchmark::State& state, int model, int percent, Cancel how)
{
    if (!ShippedNetworks::layer().running()) {
        state.SkipWithError("ONNX Runtime or the shipped models are missing");
        return;
    }
    const int width = percent == 200 ? 2000 : 1000;
    const int height = percent == 200 ? 1500 : 750;
    Vemra::ResizeJob job;
    job.sourcePlane = photoLikePicture(width, height);
    Vemra::ResizeRequest request;
    request.outputWidth = width * percent / 100;
    request.outputHeight = height * percent / 100;
    request.scale = percent;
    request.model = model;
    double toFirstStep = 0.0;
    double toCancel = 0.0;
    for (auto _ : state) {
        Vemra::ResizerFilterThread thread;
        thread.setParameters(&job, request);
        thread.progress().reset();
        const Clock::time_point start = Clock::now();
        thread.start();
        while (thread.progress().value.load() == 0.0 && !thread.isFinished())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const Clock::time_point firstStep = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Clock::time_point cancel = Clock::now();
        if (how == Cancel::Job)
            thread.setCancel();
        else
            thread.progress().canceled.exchange(true);
        thread.wait();
        const Clock::time_point end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - cancel).count());
        toFirstStep += std::chrono::duration<double>(firstStep - start).count();
        toCancel += std::chrono::duration<double>(cancel - start).count();
        if (!thread.errorText().isEmpty())
            state.SkipWithError(qPrintable(thread.errorText()));
        if (!thread.progress().isCanceled())
            state.SkipWithError("the job ended before the cancel");
    }
    state.counters["to_first_step_s"] = benchmark::Counter(toFirstStep, benchmark::Counter::kAvgIterations);
    state.counters["to_cancel_s"] = benchmark::Counter(toCancel, benchmark::Counter::kAvgIterations);
}

void registerAll()
{
    for (const auto& [model, name] : {std::pair{0, "photo"}, std::pair{1, "hard"}})
        for (const int percent : {200, 800})
            for (const auto& [how, way] : {std::pair{Cancel::FlagOnly, "flag_only"}, std::pair{Cancel::Job, "job_cancel"}})
                benchmark::RegisterBenchmark(
                    (std::string(name) + "_" + std::to_string(percent) + "/" + way).c_str(),
                    [model, percent, how](benchmark::State& state) { cancelDuringNetwork(state, model, percent, how); })
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(3);
}

} // namespace

int main(int argc, char** argv)
{
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
