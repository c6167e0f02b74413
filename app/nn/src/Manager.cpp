/*
 * Owns the model sessions and runs networks on them from several threads. Creating a ModelSession
 * starts making its model in the background; the first run that needs it collects the model under
 * the exclusive lock, and runs then share the lock. runModel wraps ManagerCore::run with checks of
 * the input and output shapes. Sessions must be gone before the framework is, so the manager
 * registers its own destruction with the start-up layer.
 */
#include "nn/Manager.h"

#include "nn/LoadedModelsCache.h"
#include "nn/Log.h"
#include "nn/Startup.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <new>
#include <span>
#include <stdexcept>
#include <system_error>

namespace Vemra::NN {

namespace {

// Guards the pointer: the first runs of a tiled enlargement ask for the manager on several
// threads at once.
std::mutex singletonMutex;
ManagerCore* singleton = nullptr;

// Destroys a singleton that is left at process exit.
struct SingletonReaper {
    // Harmless after a regular shutdown: the pointer is null by then and deleting null does
    // nothing.
    ~SingletonReaper() { ManagerCore::destroyInstance(); }
};

std::string bracketed(std::span<const std::string_view> names)
{
    return fmt::format("[{}]", fmt::join(names, ", "));
}

void destroyLastToFirst(std::vector<ModelSession>& sessions)
{
    // vector::clear promises no order of destruction; popping from the back does.
    while (!sessions.empty())
        sessions.pop_back();
}

TensorListResult failure(std::string text)
{
    // Index 0 of the result holds the error text, index 1 the output tensors.
    return TensorListResult(std::in_place_index<0>, std::move(text));
}

} // namespace

ModelSession::ModelSession(RunMode runMode, std::string_view modelName) : name(modelName), mode(runMode)
{
    log(LogLevel::Debug, "ModelSession ctor( {:s}, \"{:s}\" )\n", runModeName(mode), name);
    try {
        // Mode and name are captured by value, not through `this`: the vector may move the session
        // while the creation thread is running.
        const auto make = [mode = mode, name = name]() -> std::unique_ptr<IModel> {
            const ModelBytes bytes = LoadedModelsCache::instance().get_data(name);
            return frameworkApi().createModel(mode, bytes.data(), bytes.size(), NamesList(), name, NamesList());
        };
        // When the system refuses a thread, the model is made by the first caller that waits for
        // it. `make` goes in as a copy: the attempt at a thread consumes what it is given.
        creation = std::async(std::launch::async | std::launch::deferred, make);
    } catch (const std::system_error& e) {
        throw std::system_error(e.code(), "thread constructor failed");
    }
}

ManagerCore& ManagerCore::instance()
{
    static SingletonReaper reaper;
    const std::lock_guard lock(singletonMutex);
    if (!singleton) {
        singleton = new ManagerCore();
        // Shutdown calls this hook before it destroys the framework. A later instance() makes a
        // new manager.
        setModelOwnersRelease(&ManagerCore::destroyInstance);
    }
    return *singleton;
}

void ManagerCore::destroyInstance()
{
    const std::lock_guard lock(singletonMutex);
    delete singleton;
    singleton = nullptr;
}

ManagerCore::ManagerCore()
{
    log(LogLevel::Debug, "ManagerCore ctor\n");
    // instance() assigns the pointer only after this constructor returns, so a non-null value here
    // means a second manager is being made.
    if (singleton) {
        log(LogLevel::Critical, "ManagerCore already created\n");
        throw std::runtime_error("NN::ManagerCore already created");
    }
}

ManagerCore::~ManagerCore()
{
    log(LogLevel::Debug, "~ManagerCore\n");
    // Waits for the runs in progress, which hold the shared lock, before their models are
    // destroyed.
    const auto lock = lockAlone();
    destroyLastToFirst(sessions);
    LoadedModelsCache::instance().clear();
}

std::shared_lock<std::shared_mutex> ManagerCore::lockShared()
{
    const std::lock_guard entry(gate);
    return std::shared_lock(mutex);
}

std::unique_lock<std::shared_mutex> ManagerCore::lockAlone()
{
    // The gate stays held while this waits for running readers, so new runs queue behind it.
    // Without it, a steady stream of overlapping runs could keep a rebuild waiting indefinitely.
    const std::lock_guard entry(gate);
    return std::unique_lock(mutex);
}

// The result points into `sessions` and is valid only under the lock and until the list changes.
ModelSession* ManagerCore::find(RunMode mode, std::string_view name)
{
    const auto found = std::find_if(sessions.begin(), sessions.end(),
                                    [&](const ModelSession& s) { return s.mode == mode && s.name == name; });
    return found == sessions.end() ? nullptr : &*found;
}

void ManagerCore::prepare(const std::string_view* cpuNames, std::size_t cpuCount, const std::string_view* gpuNames,
                          std::size_t gpuCount)
{
    const std::span<const std::string_view> cpu(cpuNames, cpuCount);
    const std::span<const std::string_view> gpu(gpuNames, gpuCount);
    log(LogLevel::Debug, "ManagerCore::prepare( {}, {} )\n", bracketed(cpu), bracketed(gpu));
    const auto lock = lockAlone();
    prepareLocked(cpu, gpu);
}

// The caller must hold the exclusive lock. If every requested session exists, the list stays as it
// is, extra sessions included. Otherwise the whole list is replaced: with CPU sessions a and b, a
// request for a and c destroys both and makes a and c anew.
void ManagerCore::prepareLocked(std::span<const std::string_view> cpu, std::span<const std::string_view> gpu)
{
    const auto missing = [this](RunMode mode, std::span<const std::string_view> names) {
        return std::any_of(names.begin(), names.end(), [&](std::string_view name) { return !find(mode, name); });
    };
    if (!missing(RunMode::CPU, cpu) && !missing(RunMode::GPU, gpu))
        return;
    if (!sessions.empty())
        log(LogLevel::Debug, "ManagerCore::prepare, rebuild list:\nOLD: {}\nNEW CPU: {}, GPU: {}\n",
            "* macOS: unimplemented", bracketed(cpu), bracketed(gpu));
    // The old models go before the new ones are started, so that both sets don't occupy memory
    // together.
    destroyLastToFirst(sessions);
    for (std::string_view name : cpu)
        sessions.emplace_back(RunMode::CPU, name);
    for (std::string_view name : gpu)
        sessions.emplace_back(RunMode::GPU, name);
}

TensorListResult ManagerCore::run(RunMode mode, std::string_view name, const Tensor* inputs, std::size_t count,
                                  RunGroup* group)
{
    try {
        // A session whose model is collected runs under the shared lock; otherwise the session
        // is made and its model collected alone, and the run tries again (another caller may
        // have replaced the sessions in between).
        for (;;) {
            {
                // The inner block gives the shared lock back before lockAlone; holding it there
                // would make this thread wait for itself.
                const auto lock = lockShared();
                const ModelSession* session = find(mode, name);
                // An invalid future means that the model was already collected, or that collecting
                // it failed.
                if (session && !session->creation.valid()) {
                    if (!session->model) {
                        std::string text =
                            fmt::format("model {:s} for {:s} is empty (error loading?)", name, runModeName(mode));
                        log(LogLevel::Critical, "{:s}\n", text);
                        return failure(std::move(text));
                    }
                    log(LogLevel::Debug, "ManagerCore::run( {:s}, \"{:s}\" )\n", runModeName(mode), name);
                    // The shared lock is held for the whole run, so the session can't be replaced
                    // underneath it, while other runs may go on beside it.
                    return session->model->run(inputs, count, group);
                }
            }
            const auto lock = lockAlone();
            const std::span<const std::string_view> named(&name, 1);
            // Does nothing if the session exists and only awaits collection. If it is missing, all
            // other sessions are dropped, so models used in turn should be prepared together.
            if (mode == RunMode::CPU)
                prepareLocked(named, {});
            else
                prepareLocked({}, named);
            ModelSession* session = find(mode, name);
            if (!session)
                return failure("ManagerCore::run - not found in list after prepare!");
            // Another thread may have collected the model between the two locks; the loop then
            // simply tries again.
            if (session->creation.valid()) {
                auto pending = std::move(session->creation);
                try {
                    // An exception other than bad_alloc leaves the session without a model: this
                    // run answers the exception's text, later ones the "is empty" text, until the
                    // list is rebuilt.
                    session->model = pending.get();
                } catch (const std::bad_alloc&) {
                    // The next run makes it again: there may be memory for it then.
                    sessions.erase(sessions.begin() + (session - sessions.data()));
                    throw;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        // Not the network's fault: the caller tells the user that memory ran out.
        throw;
    } catch (const std::exception& e) {
        log(LogLevel::Critical, "ManagerCore::run, exception caught: {:s}\n", e.what());
        return failure(e.what());
    }
}

TensorListResult runModel(ManagerCore& manager, RunMode mode, ModelType type, const Tensor* inputs, std::size_t count,
                          RunGroup* group)
{
    const std::string_view name = model_base_name(type);
    // The count is tested first, so inputs[0] is never read from an empty list.
    if (count == 0 || inputs[0].shape.rank != 4)
        return failure(fmt::format("Model {:s}: input {:s} is not an NHWC image", name,
                                   count == 0 ? std::string("(none)") : inputs[0].describe()));
    // Only height and width grow: [1, 256, 256, 3] at scale 4 promises [1, 1024, 1024, 3].
    DataShape promised = inputs[0].shape;
    const std::int64_t scale = scaleFactor(type);
    promised.dims[1] *= scale;
    promised.dims[2] *= scale;

    TensorListResult result = manager.run(mode, name, inputs, count, group);
    // A failure, including that of a cancelled group, passes through with its text unchanged.
    if (result.index() != 1)
        return result;
    const std::vector<Tensor>& outputs = std::get<1>(result);
    // Only the first output is checked. The emptiness and rank tests come before the comparison of
    // the four dimensions.
    const bool delivered = !outputs.empty() && isElementType(outputs.front().type) && outputs.front().shape.rank == 4 &&
                           std::equal(promised.dims, promised.dims + 4, outputs.front().shape.dims);
    if (!delivered) {
        std::string text = fmt::format("Model {:s}: output {:s}, expected {:s}", name,
                                       outputs.empty() ? std::string("(none)") : outputs.front().describe(),
                                       promised.toString());
        log(LogLevel::Critical, "{:s}\n", text);
        return failure(std::move(text));
    }
    return result;
}

} // namespace Vemra::NN
