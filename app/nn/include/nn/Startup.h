#pragma once
// Start-up and shutdown of the layer: the process-wide framework slot, which holds the one
// framework or the creation of one that is still running.
//
// The job record of a run starts the layer (initOnnxRuntime) and stops it (shutdown) on the
// program's main thread; the creation runs on a thread of its own and is collected by the
// first call that needs the framework. Worker threads then only read the framework through
// frameworkApi(). The slot is guarded by a mutex; shutdown must still not overlap a model
// creation or run, which the session manager (released first, see setModelOwnersRelease)
// takes care of.
//
// Failures throw std::runtime_error: "FrameworkApi not inited!" for a use without framework,
// "FrameworkApi: framework already inited", "FrameworkApi: can't init unknown framework '<n>'",
// and whatever a creation threw.

#include "nn/Framework.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace Vemra::NN {

// The runtime library the program loads by name (found beside the program or on the
// library path).
inline constexpr const char* onnxRuntimeLibrary = "libonnxruntime.so.1";

// Starts creating a framework of `type` on a thread of its own. On the first call of the
// process this reads the configuration file first (AiConfig.h). Sets ORT_DISABLE_TELEMETRY=1
// in the process's environment unless it is set, so that the runtime writes no usage files.
// `extra` is carried to the creation function unused.
void init(FrameworkType type, const std::string& options, const std::filesystem::path& library,
          const std::filesystem::path& extra);
// The current framework or null; waits for a pending creation and rethrows its exception.
FrameworkApi* framework();
bool isFrameworkRunning();
// The current framework; throws "FrameworkApi not inited!" when there is none.
FrameworkApi& frameworkApi();
// Creates the ONNX Runtime framework unless a framework runs; true when one runs afterwards.
bool initOnnxRuntime(const std::string& options);
// Releases the models' owners, empties the loaded-models cache (waiting for loads that still
// run), then destroys the framework. Nothing happens without one.
void shutdown();
// Makes the runs of no group (RunGroup.h) of the current framework that are in progress stop
// early and fail, and every later one fail, until resumeRuns (or the framework's end); a job
// stops its own runs by cancelling its group. Any thread; never waits for a framework that is
// still being created (nothing happens then).
void cancelRuns();
void resumeRuns();
// For window titles: "No AI" for the null framework (no runtime, so no network runs), else
// the accelerator name of the current framework, or "CPU" when it has none. Throws
// "FrameworkApi not inited!" without a framework.
std::string frameworkVersion();

// GPU use switched off for the rest of the process (configuration file, or the runtime
// framework's options). Thread-safe.
bool gpuDisabled();
void disableGpu();

// What the model-type queries know of the current framework, taken when the framework became
// current (so it always describes the framework that runs).
struct Capabilities {
    FrameworkType type = FrameworkType::None;
    bool gpuUsable = false; // the accelerator name is not empty
    int memoryClass = 0;    // GPU memory in whole GiB
};
// Throws "FrameworkApi not inited!" when there is no framework.
Capabilities capabilities();

// Creation function of one framework type; null means no framework.
using FrameworkFactory = std::function<std::unique_ptr<FrameworkApi>(
    const std::string& options, const std::filesystem::path& library, const std::filesystem::path& extra)>;
// Replaces the creation function init() uses for `type` (create_api<type> by default) and
// returns the previous one. For tests and embedders; call while no creation is pending.
FrameworkFactory replaceFrameworkFactory(FrameworkType type, FrameworkFactory factory);

// Called by shutdown (and at process exit) before the framework is destroyed, so that the
// owner of the framework's models (the session manager) destroys them first. Null for none.
void setModelOwnersRelease(void (*release)());

} // namespace Vemra::NN
