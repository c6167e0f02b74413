/*
 * Binds the ONNX Runtime library: finds its entry point, takes its function table and allows one
 * live API object at a time. create() applies the options, obtains the symbols and calls setUp(),
 * which constructs the object and runs build() to make the threads, environment, session options
 * and run options and then test them. checkStatus() turns a failed runtime status into an
 * exception. GPU session options circulate through a pool under poolMutex, while the accelerator's
 * name has its own mutex. Cancelling works through flags on the run options that runOptionsFor()
 * hands out.
 */
#include "nn/OnnxRuntime.h"

#include "OnnxSelfTestModel.h"
#include "RuntimeThreads.h"
#include "nn/Log.h"
#include "nn/ModelCipher.h"
#include "nn/Startup.h"
#include "nn/WorkingMemoryHold.h"
#include "kernel/ParallelFor.h"

#include <fmt/chrono.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <exception>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace Vemra::NN::Onnxruntime {

namespace {

// Holds the live API or null. The constructor claims the slot and the destructor frees it, so a
// second API cannot be made until the first is gone.
std::atomic<API*> currentApi{nullptr};
// Once enabling CoreML failed, no later framework of the process tries again.
std::atomic<bool> coreMLFailed{false};

// Indexed by the numeric error code, so the order has to follow the runtime's codes.
// errorCodeName() gives an empty view for a number outside the table.
constexpr std::array<std::string_view, 12> errorCodeNames{
    "ORT_OK",        "ORT_FAIL",         "ORT_INVALID_ARGUMENT", "ORT_NO_SUCHFILE",
    "ORT_NO_MODEL",  "ORT_ENGINE_ERROR", "ORT_RUNTIME_EXCEPTION", "ORT_INVALID_PROTOBUF",
    "ORT_MODEL_LOADED", "ORT_NOT_IMPLEMENTED", "ORT_INVALID_GRAPH", "ORT_EP_FAIL"};

// The execution providers the binding knows, by their names without "ExecutionProvider".
constexpr std::array<std::string_view, 6> knownProviders{"CPU", "Dml", "ROCM", "CoreML", "CUDA", "Tensorrt"};
// The position of "CoreML" in knownProviders, so the two must change together:
// createGpuSessionOptions() records the providers it finds by that position.
constexpr std::size_t coreMLProvider = 3;

struct ElementPair {
    DataType ours;
    Ort::ElementType theirs;
};
// Both conversions search this one table, so a pair added here works in both directions. A type
// without a row becomes Undefined one way and DataType::Error the other.
constexpr std::array<ElementPair, 12> elementPairs{{
    {DataType::Int8, Ort::ElementType::Int8},
    {DataType::UInt8, Ort::ElementType::UInt8},
    {DataType::Int16, Ort::ElementType::Int16},
    {DataType::UInt16, Ort::ElementType::UInt16},
    {DataType::Int32, Ort::ElementType::Int32},
    {DataType::UInt32, Ort::ElementType::UInt32},
    {DataType::Int64, Ort::ElementType::Int64},
    {DataType::UInt64, Ort::ElementType::UInt64},
    {DataType::Float32, Ort::ElementType::Float},
    {DataType::Float64, Ort::ElementType::Double},
    {DataType::Float16, Ort::ElementType::Float16},
    {DataType::BFloat16, Ort::ElementType::BFloat16},
}};

bool hasSharedLibrarySuffix(const std::string& name)
{
    // The second test accepts versioned names such as "libonnxruntime.so.1", which do not end in
    // ".so".
    return name.ends_with(".so") || name.find(".so.") != std::string::npos;
}

std::filesystem::path programFolder()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

// Installed while the runtime's objects are released, so that a runtime that ends the process
// there leaves a trace. A terminate handler must not return: the line is written at once.
void onTerminateDuringTeardown()
{
    log(LogLevel::Critical, "~API(): std::terminate() called\n");
    std::abort();
}

void applyOptions(const std::string& options)
{
    // Has to happen before setUp(), since build() reads gpuDisabled() to decide whether GPU
    // session options are made. This is a plain substring search, so "GPU=N" may stand anywhere in
    // the options.
    if (options.find("GPU=N") != std::string::npos) {
        log(LogLevel::Debug, "GPU disabled, opts = \"{:s}\"\n", options);
        disableGpu();
    }
}

} // namespace

std::string_view errorCodeName(Ort::ErrorCode code)
{
    const auto value = static_cast<std::int32_t>(code);
    return value >= 0 && static_cast<std::size_t>(value) < errorCodeNames.size()
               ? errorCodeNames[static_cast<std::size_t>(value)]
               : std::string_view();
}

std::string statusText(const Ort::Api& api, Ort::Status* status)
{
    // Takes over the status and releases it, so callers must not touch it afterwards. The message
    // belongs to the status, which is why the text is formatted before the release.
    const Ort::ErrorCode code = api.GetErrorCode(status);
    const char* message = api.GetErrorMessage(status);
    std::string text = fmt::format("ONNX error {:s} ({:d}): {:s}", errorCodeName(code), static_cast<std::int32_t>(code),
                                   message ? message : "");
    api.ReleaseStatus(status);
    return text;
}

void throwIfOutOfMemory(const Ort::Api& api, Ort::Status* status)
{
    // When this function returns, the status has not been released and still belongs to the
    // caller; when it throws, statusText() has released it. A memory shortage is recognised by the
    // wording of the message, not by the error code.
    if (!status)
        return;
    const char* message = api.GetErrorMessage(status);
    const std::string_view text = message ? message : "";
    if (text.find("Failed to allocate memory") == std::string_view::npos
        && text.find("std::bad_alloc") == std::string_view::npos)
        return;
    log(LogLevel::Critical, "Out of memory: {:s}\n", statusText(api, status));
    throw std::bad_alloc();
}

Ort::ElementType toElementType(DataType type)
{
    for (const ElementPair& pair : elementPairs)
        if (pair.ours == type)
            return pair.theirs;
    return Ort::ElementType::Undefined;
}

DataType fromElementType(Ort::ElementType type)
{
    for (const ElementPair& pair : elementPairs)
        if (pair.theirs == type)
            return pair.ours;
    return DataType::Error;
}

std::filesystem::path libraryPathFor(const std::filesystem::path& library)
{
    std::error_code error;
    // A bare name is first sought next to the running program. Failing that, a name that does not
    // exist as given and has no library suffix gets one: "onnxruntime" becomes "onnxruntime.so",
    // while "libonnxruntime.so.1" stays as it is.
    if (!library.empty() && !library.has_parent_path()) {
        const std::filesystem::path beside = programFolder() / library;
        if (!programFolder().empty() && std::filesystem::exists(beside, error))
            return beside;
    }
    if (!std::filesystem::exists(library, error) && !hasSharedLibrarySuffix(library.filename().string()))
        return library.string() + ".so";
    return library;
}

void API::checkStatus(Ort::Status* status) const
{
    if (!status)
        return;
    // Comes first so that a memory shortage surfaces as std::bad_alloc instead of Exception. Any
    // other status is left for statusText() below, so it is released once on either path.
    throwIfOutOfMemory(*ortApi, status);
    std::string text = statusText(*ortApi, status);
    log(LogLevel::Critical, "Throwing exception, {:s}\n", text);
    throw Exception(std::move(text));
}

std::unique_ptr<API> API::create(const std::filesystem::path& libraryPath, const std::string& options)
{
    applyOptions(options);
    SharedLib runtime;
    try {
        runtime.load(libraryPathFor(libraryPath).string());
        log(LogLevel::Debug, "onnxruntime loaded: {}\n", runtime.isLoaded());
        // Pointers into the runtime (its function table, its allocator) outlive any one framework.
        runtime.keepLoaded = true;
    } catch (const std::exception& e) {
        // Not rethrown: setUp() still runs, and its check of the entry point decides what the
        // caller gets.
        log(LogLevel::Critical, "Failed to load onnxruntime: {:s}\n", e.what());
    }
    return setUp(std::move(runtime), nullptr);
}

std::unique_ptr<API> API::create(SymbolLookup symbols, const std::string& options)
{
    applyOptions(options);
    return setUp(SharedLib(), std::move(symbols));
}

std::unique_ptr<API> API::setUp(SharedLib runtime, SymbolLookup symbols)
{
    void* entry = symbols ? symbols(Ort::GetApiBaseSymbol) : runtime.symbol(Ort::GetApiBaseSymbol);
    if (!entry) {
        log(LogLevel::Critical, "onnxruntime: OrtGetApiBase not found\n");
        return nullptr;
    }
    const Ort::ApiBase* base = reinterpret_cast<Ort::GetApiBaseFunction>(entry)();
    if (!base) {
        log(LogLevel::Critical, "onnxruntime: OrtGetApiBase return nullptr\n");
        return nullptr;
    }
    // The runtime returns null here when it is too old to offer the requested API version.
    const Ort::Api* table = base->GetApi(Ort::ApiVersion);
    if (!table) {
        log(LogLevel::Critical, "onnxruntime: GetApi return nullptr for version {:d}\n", Ort::ApiVersion);
        return nullptr;
    }
    const char* versionText = base->GetVersionString();
    std::string runtimeVersion = versionText ? versionText : "";
    log(LogLevel::Debug, "onnxruntime version: {:s}\n", runtimeVersion);
    log(LogLevel::Debug, "Ort::InitApi completed\n");

    // The unique_ptr takes hold before build() runs, so if build() throws, the destructor releases
    // what was made so far and frees the currentApi slot for a later attempt.
    std::unique_ptr<API> api(new API(std::move(runtime), std::move(symbols), *table, std::move(runtimeVersion)));
    api->build();
    return api;
}

API::API(SharedLib runtime, SymbolLookup symbols, const Ort::Api& table, std::string runtimeVersion)
    : library(std::move(runtime)), lookup(std::move(symbols)), ortApi(&table), version(std::move(runtimeVersion))
{
    API* expected = nullptr;
    // Throwing from the constructor means this object's destructor does not run, so the slot keeps
    // pointing to the API that already exists.
    if (!currentApi.compare_exchange_strong(expected, this)) {
        log(LogLevel::Critical, "API already exists\n");
        throw std::runtime_error("API already exists");
    }
}

void API::build()
{
    Ort::ThreadingOptions* threading = nullptr;
    checkStatus(ortApi->CreateThreadingOptions(&threading));
    threadingOptions = own<Ort::ThreadingOptions, &Ort::Api::ReleaseThreadingOptions>(threading);
    checkStatus(ortApi->SetGlobalInterOpNumThreads(threading, 1));
    // One network run uses every thread of the program's pool. Left to itself, the runtime
    // sizes its pool by the physical cores it detects, which can be one core on a machine
    // where the pool has eight threads. The calling thread is one of them; the others are
    // started here, since the runtime hangs on a thread the system refuses it.
    poolThreads = std::make_unique<RuntimeThreads>(hardware_threads - 1);
    if (poolThreads->count() < hardware_threads - 1)
        log(LogLevel::Warning, "onnxruntime: the system started {:d} of {:d} pool threads\n", poolThreads->count(),
            hardware_threads - 1);
    // The added one is the calling thread. With eight hardware threads, seven are requested; if
    // only five of them start, the runtime is told six and so asks for no thread that is missing.
    checkStatus(ortApi->SetGlobalIntraOpNumThreads(threading, poolThreads->count() + 1));
    checkStatus(ortApi->SetGlobalCustomCreateThreadFn(threading, &RuntimeThreads::create));
    checkStatus(ortApi->SetGlobalCustomThreadCreationOptions(threading, poolThreads.get()));
    checkStatus(ortApi->SetGlobalCustomJoinThreadFn(threading, &RuntimeThreads::join));
    // Idle threads of the pool wait without spinning: a spinning pool held every core busy
    // between the operators and between tiles, taking them from the tile loop and from
    // everything else running (three times the processor time for the same enlargement).
    checkStatus(ortApi->SetGlobalSpinControl(threading, 0));
    // The runtime writes its own lines to standard error, which shows only what the user must
    // read; every failure it reports to the binding is logged by the binding.
    Ort::Env* env = nullptr;
    // The global pools are built from the threading options during this call, so the settings
    // above must precede it, and releaseUnused() must follow it, once the runtime has taken its
    // threads.
    checkStatus(ortApi->CreateEnvWithGlobalThreadPools(Ort::LoggingLevel::Fatal, "NN", threading, &env));
    environment = own<Ort::Env, &Ort::Api::ReleaseEnv>(env);
    poolThreads->releaseUnused();
    checkStatus(ortApi->DisableTelemetryEvents(env));
    checkStatus(ortApi->GetAllocatorWithDefaultOptions(&allocator));

    Ort::SessionOptions* cpu = nullptr;
    checkStatus(ortApi->CreateSessionOptions(&cpu));
    cpuOptions = own<Ort::SessionOptions, &Ort::Api::ReleaseSessionOptions>(cpu);
    // Makes the sessions share the environment's global pools. With threads of their own they
    // would bypass the pool configured above.
    checkStatus(ortApi->DisablePerSessionThreads(cpu));
    checkStatus(ortApi->SetSessionExecutionMode(cpu, Ort::ExecutionMode::Sequential));
    checkStatus(ortApi->SetSessionGraphOptimizationLevel(cpu, Ort::GraphOptimizationLevel::All));

    if (gpuDisabled()) {
        log(LogLevel::Info, "disabled_gpu = {}\n", true);
    } else {
        // Makes the first GPU option set up front, which also fills in the accelerator name that
        // decides below whether the GPU self-test runs. If no accelerator could be enabled, the
        // set is null and stays out of the pool.
        const std::lock_guard lock(poolMutex);
        OwnedSessionOptions gpu;
        if (!gpuOptionsPool.empty()) {
            gpu = std::move(gpuOptionsPool.back());
            gpuOptionsPool.pop_back();
        } else {
            gpu = createGpuSessionOptions();
        }
        if (gpu)
            gpuOptionsPool.push_back(std::move(gpu));
        log(LogLevel::Info, "accel_name = {:s}\n", acceleratorName());
    }

    // Must precede the self-tests, because a run needs the options that runOptionsFor() picks from
    // this set.
    runOptions = createRunOptions();

    selfTest(RunMode::CPU);
    if (!acceleratorName().empty())
        selfTest(RunMode::GPU);
    log(LogLevel::Debug, "Onnxruntime::API::create completed, gpu usable: {} {:s}\n", !acceleratorName().empty(),
        acceleratorName());
}

API::~API()
{
    // The order below follows dependence: run and session options go first, then the environment,
    // whose pools run on poolThreads, and then the threads themselves. The currentApi slot is
    // freed after them, so no new API can claim it while these objects are still being released.
    const std::terminate_handler previous = std::set_terminate(&onTerminateDuringTeardown);
    for (OwnedRunOptions& run : runOptions)
        run.reset();
    {
        const std::lock_guard lock(poolMutex);
        gpuOptionsPool.clear();
    }
    cpuOptions.reset();
    environment.reset();
    threadingOptions.reset();
    poolThreads.reset();
    API* self = this;
    currentApi.compare_exchange_strong(self, nullptr);
    std::set_terminate(previous);
}

void* API::exportedSymbol(const char* name) const
{
    return lookup ? lookup(name) : library.symbol(name);
}

// Both build() and takeGpuOptions() call this with poolMutex held, so it must not lock that mutex;
// acceleratorMutex is taken inside it, and that order has to stay. The result is null when CoreML
// is not available, could not be enabled, or the GPU is disabled.
OwnedSessionOptions API::createGpuSessionOptions()
{
    OwnedSessionOptions options;
    std::array<bool, knownProviders.size()> available{};
    if (!gpuDisabled()) {
        char** providers = nullptr;
        int count = 0;
        checkStatus(ortApi->GetAvailableProviders(&providers, &count));
        for (int i = 0; i < count; ++i) {
            std::string_view name = providers[i] ? providers[i] : "";
            constexpr std::string_view suffix = "ExecutionProvider";
            // The suffix is cut to match the short names in knownProviders:
            // "CoreMLExecutionProvider" becomes "CoreML", which is found at index 3.
            if (name.size() >= suffix.size() && name.ends_with(suffix))
                name.remove_suffix(suffix.size());
            const auto* known = std::find(knownProviders.begin(), knownProviders.end(), name);
            if (known != knownProviders.end())
                available[static_cast<std::size_t>(known - knownProviders.begin())] = true;
            else // a provider this product does not use (WebGpu in today's runtime builds): no fault
                log(LogLevel::Info, "Unexpected ExecutionProvider: {:s}\n", name);
        }
        checkStatus(ortApi->ReleaseAvailableProviders(providers, count));
    }
    log(LogLevel::Debug, "create_gpu_session_options:{:s}\n", gpuDisabled() ? " GPU disabled" : "");

    bool enabled = false;
    if (!gpuDisabled() && !coreMLFailed.load() && available[coreMLProvider]) {
        log(LogLevel::Debug, "create_gpu_session_options: enabling CoreML\n");
        Ort::SessionOptions* clone = nullptr;
        // The clone carries over the threading, execution mode and optimization level of the CPU
        // options, so build() has to set those before it asks for GPU options.
        checkStatus(ortApi->CloneSessionOptions(cpuOptions.get(), &clone));
        options = own<Ort::SessionOptions, &Ort::Api::ReleaseSessionOptions>(clone);
        const auto start = std::chrono::steady_clock::now();
        auto* append = reinterpret_cast<Ort::AppendCoreMLFunction>(exportedSymbol(Ort::AppendCoreMLSymbol));
        if (!append) {
            log(LogLevel::Critical, "not found OrtSessionOptionsAppendExecutionProvider_CoreML\n");
            coreMLFailed.store(true);
        } else if (Ort::Status* status = append(clone, Ort::CoreMLOnlyEnableDeviceWithAne)) {
            // statusText() also releases the status, so this branch logs the failure without
            // throwing and the program carries on with the CPU.
            log(LogLevel::Critical, "CoreML enabling failed: {:s}\n", statusText(*ortApi, status));
            coreMLFailed.store(true);
        } else {
            checkStatus(ortApi->DisableMemPattern(clone));
            const auto taken = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            log(LogLevel::Info, "CoreML enabled: {}\n", taken.count());
            enabled = true;
            // Every framework names its accelerator once, however many option sets it makes.
            const std::lock_guard lock(acceleratorMutex);
            if (accelerator.find("CoreML") == std::string::npos)
                accelerator += accelerator.empty() ? "CoreML" : " CoreML";
        }
    }
    // Drops a clone on which CoreML was not enabled, so that it cannot pass for a GPU option set,
    // and blanks the name, which build() reads as no usable GPU.
    if ((options && !enabled) || gpuDisabled()) {
        options.reset();
        const std::lock_guard lock(acceleratorMutex);
        accelerator.clear();
    }
    log(LogLevel::Info, "Onnxruntime GPU available: {:s}\n", enabled ? "Yes" : "No");
    return options;
}

const std::string& API::acceleratorName() const
{
    const std::lock_guard lock(acceleratorMutex);
    return accelerator;
}

bool API::prepareModelData(std::vector<std::uint8_t>& bytes)
{
    return prepareEncipheredModelData(bytes);
}

void API::cancelRuns()
{
    // Reaches the API's own run options; those of a group are separate objects, flagged through
    // GroupRunOptions::stop(). The flags persist, so later runs with these options end as well
    // until resumeRuns() clears them.
    for (const OwnedRunOptions& run : runOptions)
        if (run)
            checkStatus(ortApi->RunOptionsSetTerminate(run.get()));
}

void API::resumeRuns()
{
    for (const OwnedRunOptions& run : runOptions)
        if (run)
            checkStatus(ortApi->RunOptionsUnsetTerminate(run.get()));
}

std::size_t API::pooledGpuOptions() const
{
    const std::lock_guard lock(poolMutex);
    return gpuOptionsPool.size();
}

RunOptionsSet API::createRunOptions() const
{
    // The positions carry meaning for runOptionsFor(): 0 is for CPU runs, 1 for GPU runs and 2 for
    // CPU runs under a working-memory hold. Reordering them here would silently change which runs
    // shrink their arena.
    RunOptionsSet set;
    for (OwnedRunOptions& run : set) {
        Ort::RunOptions* created = nullptr;
        checkStatus(ortApi->CreateRunOptions(&created));
        run = own<Ort::RunOptions, &Ort::Api::ReleaseRunOptions>(created);
    }
    // CPU runs give their arena memory back after each run, unless a working-memory hold asks
    // them to keep it for the next run of a batch (the third run options).
    checkStatus(ortApi->AddRunConfigEntry(set[0].get(), "memory.enable_memory_arena_shrinkage", "cpu:0"));
    return set;
}

namespace {

// A group's own run options: its cancel sets their terminate flag and no other run's.
class GroupRunOptions final : public RunGroup::Binding {
public:
    explicit GroupRunOptions(const API& api) : ort_(api.api()), set_(api.createRunOptions()) {}
    const RunOptionsSet& set() const { return set_; }
    void stop() override
    {
        // No exception may leave a cancel: a flag that cannot be set is logged, and the run then
        // ends at the next check between tiles.
        for (const OwnedRunOptions& run : set_)
            if (Ort::Status* status = ort_.RunOptionsSetTerminate(run.get()))
                log(LogLevel::Critical, "{:s}\n", statusText(ort_, status));
    }

private:
    // The function table stays valid with the library, which stays loaded, also if the group
    // should outlive the API.
    const Ort::Api& ort_;
    const RunOptionsSet set_;
};

} // namespace

const Ort::RunOptions* API::runOptionsFor(RunMode mode, RunGroup* group) const
{
    const RunOptionsSet* set = &runOptions;
    if (group) {
        // The lambda builds a GroupRunOptions for this API, which is what the static_cast below
        // relies on. A run without a group uses the API's shared set, so cancelRuns() can end it.
        RunGroup::Binding& binding = group->binding(this, [this] { return std::make_unique<GroupRunOptions>(*this); });
        set = &static_cast<GroupRunOptions&>(binding).set();
    }
    if (mode == RunMode::GPU)
        return (*set)[1].get();
    return (*set)[workingMemoryHeld() ? 2 : 0].get();
}

OwnedSessionOptions API::takeGpuOptions()
{
    const std::lock_guard lock(poolMutex);
    // An empty pool leads to a fresh set, so the number of sets grows with how many are out at the
    // same time. A fresh one can be null, as in build().
    if (gpuOptionsPool.empty())
        return createGpuSessionOptions();
    OwnedSessionOptions options = std::move(gpuOptionsPool.back());
    gpuOptionsPool.pop_back();
    return options;
}

void API::returnGpuOptions(OwnedSessionOptions options)
{
    // The set goes to the back, where takeGpuOptions() looks first, so the one returned last is
    // the next to be reused.
    const std::lock_guard lock(poolMutex);
    gpuOptionsPool.push_back(std::move(options));
}

void API::selfTest(RunMode mode)
{
    const auto start = std::chrono::steady_clock::now();
    const std::span<const std::uint8_t> network = selfTestModel();
    std::unique_ptr<IModel> model = createModel(mode, network.data(), network.size(), NamesList{"a", "b"}, "",
                                                NamesList{"c"});
    if (!model) {
        log(LogLevel::Critical, "Error registering test_onnx for {:s}\n", runModeName(mode));
        return;
    }
    // The element counts must agree with the shapes below: 1 * 1 * 1 * 3 and 3 both call for three
    // floats.
    const std::array<float, 3> a{0.25f, 0.5f, 1.0f};
    const std::array<float, 3> b{4.0f, 2.0f, 1.0f};
    const std::array<Tensor, 2> inputs{Tensor::wrapConst({DataType::Float32, {1, 1, 1, 3}}, a.data()),
                                       Tensor::wrapConst({DataType::Float32, {3}}, b.data())};
    const TensorListResult result = model->run(inputs.data(), inputs.size());
    // Index 1 means that the run gave back tensors. An error result is logged without throwing, so
    // it does not stop create() from returning the API.
    if (result.index() == 1) {
        const auto taken = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        log(LogLevel::Info, "test_onnx passed [{:s}] {}\n", runModeName(mode), taken);
    } else {
        log(LogLevel::Critical, "Error running test_onnx for {:s}: {:s}\n", runModeName(mode), std::get<0>(result));
    }
}

} // namespace Vemra::NN::Onnxruntime
