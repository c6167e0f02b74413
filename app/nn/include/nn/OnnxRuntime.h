#pragma once
// The framework over ONNX Runtime, loaded at run time.
//
// API::create opens the runtime library (kept loaded for the rest of the process once opened),
// takes its C API function table (version 20), builds one environment with global thread pools
// (one inter-operation thread), the session options of CPU models and, when the runtime lists
// the CoreML provider and GPU use is on, the GPU session options; then it runs the self-test
// with the built-in network on the CPU (and the GPU) and logs the outcome.
//
// At most one API exists at a time; a second creation throws "API already exists". The runtime's
// shared objects (environment, options, allocator) serve every model; models (createModel) must
// be destroyed before their API. createModel may run on several threads at once, and so may runs
// of one model. A run of a group (RunGroup.h) uses the group's own run options, so that
// cancelling the group sets the runtime's terminate flag for its runs alone; runs of no group
// share the API's run options, which cancelRuns / resumeRuns stop and release from any thread,
// also while runs are in progress.
//
// The intra-operation pool has the threads of the program's pool, or as many of them as the
// system would start (RuntimeThreads.h): a refused thread makes the pool smaller, never a hang.
//
// Failures: a runtime that cannot be reached gives null from create (with the reason in the
// log); a failed runtime call throws Vemra::NN::Exception "ONNX error <name> (<code>): <text>",
// and std::bad_alloc when the runtime ran out of memory, also in createModel and runs.

#include "kernel/SharedLib.h"
#include "nn/Framework.h"
#include "nn/OnnxRuntimeCApi.h"
#include "nn/RunGroup.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Vemra::NN::Onnxruntime {

class RuntimeThreads;

// Owners of the runtime's objects; each releases through the function table it was made with.
template <class T, auto Release> struct Releaser {
    const Ort::Api* api = nullptr;
    void operator()(T* object) const
    {
        if (object)
            (api->*Release)(object);
    }
};
template <class T, auto Release> using Owned = std::unique_ptr<T, Releaser<T, Release>>;
using OwnedEnv = Owned<Ort::Env, &Ort::Api::ReleaseEnv>;
using OwnedSession = Owned<Ort::Session, &Ort::Api::ReleaseSession>;
using OwnedSessionOptions = Owned<Ort::SessionOptions, &Ort::Api::ReleaseSessionOptions>;
using OwnedRunOptions = Owned<Ort::RunOptions, &Ort::Api::ReleaseRunOptions>;
using OwnedValue = Owned<Ort::Value, &Ort::Api::ReleaseValue>;
using OwnedTypeInfo = Owned<Ort::TypeInfo, &Ort::Api::ReleaseTypeInfo>;
using OwnedTensorInfo = Owned<Ort::TensorTypeAndShapeInfo, &Ort::Api::ReleaseTensorTypeAndShapeInfo>;
using OwnedThreadingOptions = Owned<Ort::ThreadingOptions, &Ort::Api::ReleaseThreadingOptions>;
// Run options by use: CPU models, GPU models, CPU models keeping their working memory.
using RunOptionsSet = std::array<OwnedRunOptions, 3>;

// Finds an exported entry point of the runtime by name; null when there is none.
using SymbolLookup = std::function<void*(const char* name)>;

// "ORT_OK" ... "ORT_EP_FAIL" for codes 0 to 11, empty otherwise.
std::string_view errorCodeName(Ort::ErrorCode code);
// "ONNX error <name> (<code>): <message>" of a failed status, which it releases.
std::string statusText(const Ort::Api& api, Ort::Status* status);
// Throws std::bad_alloc, after the status's log line and its release, when the runtime failed
// for want of memory: its allocators report "Failed to allocate memory", and a std::bad_alloc it
// caught keeps its name in the message. Does nothing for other statuses and for none.
void throwIfOutOfMemory(const Ort::Api& api, Ort::Status* status);

// The element types of both sides: Error and unknown values become Undefined; runtime types
// without a counterpart (strings, booleans, complex numbers, anything above 16) become Error.
Ort::ElementType toElementType(DataType type);
DataType fromElementType(Ort::ElementType type);

// The library path as it is loaded: a bare file name that exists beside the running program is
// taken from there; a path that names no file and has no shared-library suffix (".so", or
// ".so." followed by a version) gets ".so" appended.
std::filesystem::path libraryPathFor(const std::filesystem::path& library);

class API final : public FrameworkApi {
public:
    // Null when the runtime cannot be reached (library, entry point or function table missing);
    // throws when it fails during set-up. An options text containing "GPU=N" switches GPU use
    // off for the process.
    static std::unique_ptr<API> create(const std::filesystem::path& library, const std::string& options);
    // The same set-up with the entry points found through `lookup` instead of a library (a
    // stand-in runtime in tests).
    static std::unique_ptr<API> create(SymbolLookup lookup, const std::string& options);
    ~API() override;

    std::unique_ptr<IModel> createModel(RunMode mode, const void* data, std::size_t size, const NamesList& inputs,
                                        std::string_view name, const NamesList& outputs) override;
    // "CoreML" when the GPU is usable, else empty; set during creation.
    const std::string& acceleratorName() const override;
    const char* modelSuffix() const override { return ".ox"; }
    bool prepareModelData(std::vector<std::uint8_t>& bytes) override;
    FrameworkType type() const override { return FrameworkType::Onxxruntime; }
    void cancelRuns() override;
    void resumeRuns() override;

    // Throws Vemra::NN::Exception for a failed status (after the "Throwing exception" line), or
    // std::bad_alloc (throwIfOutOfMemory).
    void checkStatus(Ort::Status* status) const;
    const Ort::Api& api() const { return *ortApi; }
    const std::string& runtimeVersion() const { return version; }
    // GPU session options waiting in the pool; for diagnostics.
    std::size_t pooledGpuOptions() const;

    // For the models of this framework.
    const Ort::Env* env() const { return environment.get(); }
    Ort::Allocator* defaultAllocator() const { return allocator; }
    const Ort::SessionOptions* cpuSessionOptions() const { return cpuOptions.get(); }
    // The run options of a run in the mode: the group's own (made on its first run), or the
    // shared ones for a run of no group.
    const Ort::RunOptions* runOptionsFor(RunMode mode, RunGroup* group) const;
    // A new set of run options: CPU models, GPU models, CPU models keeping their working memory.
    RunOptionsSet createRunOptions() const;
    // A set of GPU options from the pool, or a new one; null when the GPU is not usable.
    OwnedSessionOptions takeGpuOptions();
    void returnGpuOptions(OwnedSessionOptions options);
    template <class T, auto Release> Owned<T, Release> own(T* object) const
    {
        return Owned<T, Release>(object, Releaser<T, Release>{ortApi});
    }

private:
    API(SharedLib library, SymbolLookup lookup, const Ort::Api& ortApi, std::string version);
    static std::unique_ptr<API> setUp(SharedLib library, SymbolLookup lookup);
    void build();
    void* exportedSymbol(const char* name) const;
    // Called with the pool's mutex held.
    OwnedSessionOptions createGpuSessionOptions();
    void selfTest(RunMode mode);

    SharedLib library;
    SymbolLookup lookup;
    const Ort::Api* ortApi;
    std::string version;
    // The threads of the runtime's pool; they outlive the environment that joins them.
    std::unique_ptr<RuntimeThreads> poolThreads;
    OwnedThreadingOptions threadingOptions;
    OwnedEnv environment;
    Ort::Allocator* allocator = nullptr; // the runtime's shared default allocator, never freed
    OwnedSessionOptions cpuOptions;
    mutable std::mutex poolMutex;
    std::vector<OwnedSessionOptions> gpuOptionsPool;
    RunOptionsSet runOptions; // the runs of no group
    mutable std::mutex acceleratorMutex;
    std::string accelerator;
};

} // namespace Vemra::NN::Onnxruntime
