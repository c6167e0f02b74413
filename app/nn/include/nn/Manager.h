#pragma once
// Sessions and the manager: the one road from the enlargement driver to a network.
//
// runModel(manager, mode, type, inputs) runs the network of a model type. Behind it the
// process-wide ManagerCore keeps one ModelSession per prepared (run mode, model name); a session
// creates its model on a thread of its own from the cached model bytes (LoadedModelsCache.h) as
// soon as it is made, and the first run for it waits for that creation. Every failure on the road
// of a run comes back as the run's error text, except a want of memory: that throws
// std::bad_alloc, and a session whose model could not be made for it is made again by the next run.
//
// Threads: runs of a prepared session overlap, so that several tiles can be in the network at
// once (the runtime allows concurrent runs of one session). Replacing the sessions (prepare),
// collecting a session's model and the destructor are exclusive: they wait for the runs in
// progress, and runs that come meanwhile wait for them. Creation threads take only the cache's
// mutex (manager before cache where both are held). instance may be called on several threads
// at once; destroyInstance must not overlap a run; the layer's shutdown destroys the manager
// first (setModelOwnersRelease). To stop a job's runs in progress, cancel the group it hands
// to its runs (RunGroup.h).

#include "nn/Framework.h"
#include "nn/ModelType.h"
#include "nn/RunGroup.h"

#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Vemra::NN {

class ModelSession {
public:
    // Starts the creation at once; throws std::system_error "thread constructor failed" when
    // its thread cannot start.
    ModelSession(RunMode mode, std::string_view name);
    ModelSession(ModelSession&&) noexcept = default;
    ModelSession& operator=(ModelSession&&) noexcept = default;
    ModelSession(const ModelSession&) = delete;
    ModelSession& operator=(const ModelSession&) = delete;
    // Deletes the model, then waits for a creation that still runs.
    ~ModelSession() = default;

    std::string name;
    RunMode mode;
    std::future<std::unique_ptr<IModel>> creation; // empty once collected
    std::unique_ptr<IModel> model;
};

class ManagerCore {
public:
    // The singleton, created on first use.
    static ManagerCore& instance();
    // Destroys the singleton (waiting for creations that still run) and empties the
    // loaded-models cache; nothing happens without one.
    static void destroyInstance();

    // Throws "NN::ManagerCore already created" while the singleton exists.
    ManagerCore();
    ~ManagerCore();
    ManagerCore(const ManagerCore&) = delete;
    ManagerCore& operator=(const ManagerCore&) = delete;

    // Makes sure a session exists for every name in its mode; when one is missing, every
    // session is replaced by sessions for exactly these names (CPU ones first).
    void prepare(const std::string_view* cpuNames, std::size_t cpuCount, const std::string_view* gpuNames,
                 std::size_t gpuCount);
    // Runs the model of the name on the device; the i-th tensor feeds the i-th input. Any
    // thread; runs of one model may overlap. A run of a cancelled group fails with
    // runCanceledText.
    TensorListResult run(RunMode mode, std::string_view name, const Tensor* inputs, std::size_t count,
                         RunGroup* group = nullptr);

private:
    // Shared by runs, alone for everything that changes the sessions.
    std::shared_lock<std::shared_mutex> lockShared();
    std::unique_lock<std::shared_mutex> lockAlone();
    void prepareLocked(std::span<const std::string_view> cpu, std::span<const std::string_view> gpu);
    ModelSession* find(RunMode mode, std::string_view name);

    // Whoever wants `sessions` passes the gate first; a caller that needs them alone keeps it
    // while it waits, so that new runs queue behind it instead of starving it.
    std::mutex gate;
    std::shared_mutex mutex;
    std::vector<ModelSession> sessions;
};

// ManagerCore::run with the model type's file base name, and the output checked against what
// the type promises: the first output of an NHWC input [n, h, w, c] is [n, h x s, w x s, c]
// for the type's scale factor s (ModelType.h). Anything else is an error, so that a caller
// never reads a tile the network did not deliver.
TensorListResult runModel(ManagerCore& manager, RunMode mode, ModelType type, const Tensor* inputs, std::size_t count,
                          RunGroup* group = nullptr);

} // namespace Vemra::NN
