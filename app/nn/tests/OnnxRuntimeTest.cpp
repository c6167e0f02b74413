// The ONNX Runtime binding against the real runtime library (copied into build/bin by the
// build), and against a stand-in function table made from it for what this machine's runtime
// cannot show: the CoreML provider and injected failures.

#include "kernel/ParallelFor.h"
#include "nn/LoadedModelsCache.h"
#include "nn/Manager.h"
#include "nn/OnnxRuntime.h"
#include "nn/RunGroup.h"
#include "nn/Startup.h"
#include "nn/TensorConvert.h"
#include "nn/WorkingMemoryHold.h"

#include "NnTestSupport.h"
#include "RuntimeRequirement.h"
#include "TestNetworks.h"

#include "testsupport/ThreadRefusal.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>

using namespace Vemra::NN;
using NnTest::LayerTest;
using NnTest::LogRecorder;
using Onnxruntime::API;

namespace {

using RuntimeRequirement::runtimeLibrary;

// Start and end are checked separately so that a line with a varying middle can still be matched,
// such as the self-test line that carries a measured time between "test_onnx passed [CPU] " and
// "ms\n". The level must be equal, so the right text logged at another level does not count. It
// works on a snapshot, so lines logged during the search are not seen.
bool hasLineStarting(const LogRecorder& recorder, unsigned level, const std::string& start, const std::string& end = "")
{
    for (const auto& line : recorder.snapshot())
        if (line.level == level && line.text.starts_with(start) && line.text.ends_with(end))
            return true;
    return false;
}

// A result holds an error text at index 0 and the tensors at index 1. For a success this returns a
// placeholder instead of letting std::get throw, so a test that expects an error fails with a
// readable comparison.
std::string errorOf(const TensorListResult& result)
{
    return result.index() == 0 ? std::get<0>(result) : std::string("(no error)");
}

// A function table made from the real runtime's, with some slots replaced by the test.
struct StandIn {
    // Set by prepare() and dereferenced without a check by the replacements below, so prepare()
    // has to run before the table is handed to the binding.
    static inline const Ort::ApiBase* realBase = nullptr;
    // The copy that getApi() hands out by address. Slots the tests do not replace keep the real
    // runtime's functions, so networks are really loaded and run.
    static inline Ort::Api table{};
    // Makes getApi() return null while the base itself is still found; noApiBase fails one step
    // earlier. The two lead to different log lines.
    static inline bool noApi = false;
    static inline bool noApiBase = false;
    // When false, lookup() no longer finds the CoreML function, while availableProviders() goes on
    // listing the provider. That separates "listed but not exported" from coreMLFails, where the
    // function exists and reports an error.
    static inline bool coreMLPresent = true;
    static inline bool coreMLFails = false;
    static inline bool failRuns = false;
    static inline bool failThreadingOptions = false;
    // A failure of the kind and text given for every run (failRuns) and session creation
    // (failSessions).
    static inline bool failSessions = false;
    // Shared by run() and createSession(). The CoreML and threading-options failures use fixed
    // texts of their own and ignore these two fields.
    static inline Ort::ErrorCode failureCode = Ort::ErrorCode::Fail;
    static inline std::string failureText;
    // Starts at a level other than the one the binding is expected to choose, so a test that reads
    // it cannot pass unless createEnv() was really called.
    static inline Ort::LoggingLevel envLevel = Ort::LoggingLevel::Verbose;
    static inline std::uint32_t coreMLFlags = 0;
    static inline int coreMLCalls = 0;
    // -1 means that the setter was not called since prepare(); the same holds for the two fields
    // after it. Zero would not do as a mark, because 0 is the value expected for allowSpinning.
    static inline int intraOpThreads = -1;
    static inline int interOpThreads = -1;
    static inline int allowSpinning = -1;
    // Run options that got the arena-shrinkage entry, and the options of the last run.
    static inline std::vector<const Ort::RunOptions*> shrinking;
    // Kept for comparing addresses, not for reading through. run() writes it without a lock, so
    // read it when no run is in progress on another thread.
    static inline const Ort::RunOptions* lastRunOptions = nullptr;

    // Like the real entry point, this answers an unsupported version with null. Here a single
    // version is supported, the one the binding was compiled for, so asking for another also shows
    // up as a failed start.
    static const Ort::Api* getApi(std::uint32_t version)
    {
        return noApi || version != Ort::ApiVersion ? nullptr : &table;
    }
    // Passes on the real library's version, so the binding sees a version that fits the functions
    // behind the table.
    static const char* versionString() { return realBase->GetVersionString(); }
    static inline const Ort::ApiBase base{&getApi, &versionString};
    static const Ort::ApiBase* getApiBase() { return noApiBase ? nullptr : &base; }

    // The array and its strings come from malloc and strdup and belong to the caller until it
    // hands them to releaseProviders(). The list holds a provider that makes the GPU a candidate,
    // the ordinary CPU one, and a name the binding does not know, which provokes its "Unexpected
    // ExecutionProvider" line.
    static Ort::Status* availableProviders(char*** out, int* count)
    {
        static const char* const names[] = {"CoreMLExecutionProvider", "CPUExecutionProvider", "MysteryExecutionProvider"};
        *count = 3;
        *out = static_cast<char**>(std::malloc(sizeof(char*) * 3));
        for (int i = 0; i < 3; ++i)
            (*out)[i] = strdup(names[i]);
        return nullptr;
    }
    // Counterpart of availableProviders(), using free() for what malloc() and strdup() made. The
    // two slots must be replaced together: the real release function need not use the same
    // allocator.
    static Ort::Status* releaseProviders(char** providers, int count)
    {
        for (int i = 0; i < count; ++i)
            std::free(providers[i]);
        std::free(providers);
        return nullptr;
    }
    // The call is counted and its flags are stored before the outcome is chosen, so a failed
    // attempt is counted too. On success the session options are left untouched: a session made as
    // a GPU one in these tests really runs on the runtime's CPU provider, and its results can be
    // compared with values computed here.
    static Ort::Status* appendCoreML(Ort::SessionOptions*, std::uint32_t flags)
    {
        ++coreMLCalls;
        coreMLFlags = flags;
        return coreMLFails ? table.CreateStatus(Ort::ErrorCode::Fail, "no neural engine") : nullptr;
    }
    // Run options whose terminate flag was set; a run held inside the runtime until its flag
    // is set or the test lets it go.
    static inline std::mutex terminateMutex;
    // One condition variable serves both directions: a run announcing that it is held, and the
    // test or a terminate call waking it. Hence notify_all and a predicate at each wait.
    static inline std::condition_variable terminateChanged;
    // Guarded by terminateMutex, as are the three fields after it once a second thread is running.
    // Addresses are added by setTerminate() and stay until prepare() clears them.
    static inline std::vector<const Ort::RunOptions*> terminated;
    // A one-shot request: the first run to arrive takes it and is held, and later runs pass
    // through.
    static inline bool holdNextRun = false;
    static inline const Ort::RunOptions* heldRun = nullptr;
    static inline bool letHeldRunGo = false;

    // The real flag is set first and the address recorded afterwards. A held run wakes as soon as
    // it finds its address in the list and then enters the real Run, so with the opposite order it
    // could get there before its flag was set and finish normally.
    static Ort::Status* setTerminate(Ort::RunOptions* options)
    {
        Ort::Status* status = realBase->GetApi(Ort::ApiVersion)->RunOptionsSetTerminate(options);
        {
            const std::lock_guard lock(terminateMutex);
            terminated.push_back(options);
        }
        terminateChanged.notify_all();
        return status;
    }
    // Takes the lock because a cancel on another thread may be adding to the list at that moment.
    static bool wasTerminated(const Ort::RunOptions* options)
    {
        const std::lock_guard lock(terminateMutex);
        return std::find(terminated.begin(), terminated.end(), options) != terminated.end();
    }
    // Waits until a held run is inside the runtime and returns its options.
    static const Ort::RunOptions* waitForHeldRun()
    {
        // Waits with no time limit, so holdNextRun must be set before the run is started. heldRun
        // is not cleared when the run goes on; a second wait in the same test would return the
        // earlier run's options at once.
        std::unique_lock lock(terminateMutex);
        terminateChanged.wait(lock, [] { return heldRun != nullptr; });
        return heldRun;
    }
    // The flag is changed under the lock so that a run between testing its predicate and going to
    // sleep cannot miss the wake-up. It stays set until prepare(), so a later hold in the same
    // test would let its run straight through.
    static void letTheHeldRunGo()
    {
        {
            const std::lock_guard lock(terminateMutex);
            letHeldRunGo = true;
        }
        terminateChanged.notify_all();
    }
    // Called at the start of run(), on the thread that makes the run, so the binding already
    // counts the run as started while the real runtime has not been entered yet.
    static void holdInside(const Ort::RunOptions* options)
    {
        std::unique_lock lock(terminateMutex);
        // The exchange happens under the lock: when several runs arrive together, exactly one sees
        // true and stays, and the others leave.
        if (!std::exchange(holdNextRun, false))
            return;
        // Published before the wait, still under the lock, so waitForHeldRun() wakes to a run that
        // is either waiting already or about to release the lock by waiting.
        heldRun = options;
        terminateChanged.notify_all();
        terminateChanged.wait(lock, [&] {
            return letHeldRunGo || std::find(terminated.begin(), terminated.end(), options) != terminated.end();
        });
    }

    // Notes the options, then holds if asked, then decides between the injected failure and the
    // real call. failRuns is read after the hold, so it can still be changed while the run is
    // held. An injected failure leaves the output slots as the caller passed them.
    static Ort::Status* run(Ort::Session* session, const Ort::RunOptions* options, const char* const* inputNames,
                            const Ort::Value* const* inputs, std::size_t inputCount, const char* const* outputNames,
                            std::size_t outputCount, Ort::Value** outputs)
    {
        lastRunOptions = options;
        holdInside(options);
        if (failRuns)
            return table.CreateStatus(failureCode, failureText.c_str());
        return realBase->GetApi(Ort::ApiVersion)
            ->Run(session, options, inputNames, inputs, inputCount, outputNames, outputCount, outputs);
    }
    // Fails before the real call, so nothing is made and the caller's pointer is left alone, as
    // with a real refusal.
    static Ort::Status* threadingOptions(Ort::ThreadingOptions** out)
    {
        if (failThreadingOptions)
            return table.CreateStatus(Ort::ErrorCode::Fail, "injected");
        return realBase->GetApi(Ort::ApiVersion)->CreateThreadingOptions(out);
    }

    // Records what the binding asked for and still passes it on, so the real thread pool is built
    // with that size. The two setters for inter-op threads and spinning work the same way.
    static Ort::Status* globalIntraOp(Ort::ThreadingOptions* options, int threads)
    {
        intraOpThreads = threads;
        return realBase->GetApi(Ort::ApiVersion)->SetGlobalIntraOpNumThreads(options, threads);
    }
    static Ort::Status* globalInterOp(Ort::ThreadingOptions* options, int threads)
    {
        interOpThreads = threads;
        return realBase->GetApi(Ort::ApiVersion)->SetGlobalInterOpNumThreads(options, threads);
    }
    // Notes the options when both key and value match exactly, which is the request to shrink the
    // CPU arena after a run. Other entries go through without being noted.
    static Ort::Status* runConfigEntry(Ort::RunOptions* options, const char* key, const char* value)
    {
        if (std::strcmp(key, "memory.enable_memory_arena_shrinkage") == 0 && std::strcmp(value, "cpu:0") == 0)
            shrinking.push_back(options);
        return realBase->GetApi(Ort::ApiVersion)->AddRunConfigEntry(options, key, value);
    }
    // Tells whether the options used by the latest run have received the shrink entry at any time
    // since prepare(). Entries are not taken out of the list again, so a run that keeps its memory
    // has to use a different options object from one that gives it back.
    static bool lastRunGaveMemoryBack()
    {
        return std::find(shrinking.begin(), shrinking.end(), lastRunOptions) != shrinking.end();
    }
    static Ort::Status* globalSpin(Ort::ThreadingOptions* options, int allow)
    {
        allowSpinning = allow;
        return realBase->GetApi(Ort::ApiVersion)->SetGlobalSpinControl(options, allow);
    }

    // Live runtime objects by kind, counted through the table's create and release slots.
    enum Kind { EnvKind, ThreadingKind, OptionsKind, RunOptionsKind, SessionKind, ValueKind, TypeInfoKind,
                // KindCount is the size of the counter array, so a new kind has to be put before
                // it. The order also fixes the positions in liveCounts().
                TensorInfoKind, NameKind, KindCount };
    // Atomic because objects may be made and released on several threads. The counts mean
    // something after countObjects(); prepare() alone installs counting creators for environments
    // and sessions without their release counterparts.
    static inline std::array<std::atomic<int>, KindCount> live{};
    static const Ort::Api& real() { return *realBase->GetApi(Ort::ApiVersion); }
    // In this API a null status is success. A non-null one means that no object was made, so
    // nothing is counted and no release is expected.
    template <Kind K> static void made(Ort::Status* status) { live[K] += status ? 0 : 1; }

    static Ort::Status* countedThreading(Ort::ThreadingOptions** out)
    {
        // Goes through threadingOptions() instead of the real table, so that failThreadingOptions
        // still works while objects are counted.
        Ort::Status* status = threadingOptions(out);
        made<ThreadingKind>(status);
        return status;
    }
    // The release functions may be called with null, and then the count must not move; otherwise a
    // harmless release of nothing would hide a leaked object or push the count below zero. The
    // other release functions here follow the same rule.
    static void releaseThreading(Ort::ThreadingOptions* o) { live[ThreadingKind] -= o ? 1 : 0; real().ReleaseThreadingOptions(o); }
    // Installed by prepare() as well as by countObjects(), because besides counting it records the
    // log level the binding asks for.
    static Ort::Status* createEnv(Ort::LoggingLevel level, const char* id, const Ort::ThreadingOptions* t, Ort::Env** out)
    {
        envLevel = level;
        Ort::Status* status = real().CreateEnvWithGlobalThreadPools(level, id, t, out);
        made<EnvKind>(status);
        return status;
    }
    static void releaseEnv(Ort::Env* e) { live[EnvKind] -= e ? 1 : 0; real().ReleaseEnv(e); }
    static Ort::Status* createOptions(Ort::SessionOptions** out)
    {
        Ort::Status* status = real().CreateSessionOptions(out);
        made<OptionsKind>(status);
        return status;
    }
    // A clone is a separate object with a release of its own, so it is counted under the same kind
    // as options made from nothing.
    static Ort::Status* cloneOptions(const Ort::SessionOptions* in, Ort::SessionOptions** out)
    {
        Ort::Status* status = real().CloneSessionOptions(in, out);
        made<OptionsKind>(status);
        return status;
    }
    static void releaseOptions(Ort::SessionOptions* o) { live[OptionsKind] -= o ? 1 : 0; real().ReleaseSessionOptions(o); }
    static Ort::Status* createRunOptions(Ort::RunOptions** out)
    {
        Ort::Status* status = real().CreateRunOptions(out);
        made<RunOptionsKind>(status);
        return status;
    }
    static void releaseRunOptions(Ort::RunOptions* o) { live[RunOptionsKind] -= o ? 1 : 0; real().ReleaseRunOptions(o); }
    static Ort::Status* createSession(const Ort::Env* e, const void* d, std::size_t n, const Ort::SessionOptions* o,
                                      Ort::Session** out)
    {
        // The injected failure returns before anything is made or counted, so a refused session
        // leaves the counts as they were.
        if (failSessions)
            return table.CreateStatus(failureCode, failureText.c_str());
        Ort::Status* status = real().CreateSessionFromArray(e, d, n, o, out);
        made<SessionKind>(status);
        return status;
    }
    static void releaseSession(Ort::Session* s) { live[SessionKind] -= s ? 1 : 0; real().ReleaseSession(s); }
    // Tensors made by the binding share ValueKind with the outputs that Run makes, since both are
    // released through ReleaseValue.
    static Ort::Status* createTensor(Ort::Allocator* a, const std::int64_t* shape, std::size_t rank, Ort::ElementType t,
                                     Ort::Value** out)
    {
        Ort::Status* status = real().CreateTensorAsOrtValue(a, shape, rank, t, out);
        made<ValueKind>(status);
        return status;
    }
    // Wraps run(), so holding and injected failures stay active while outputs are counted.
    static Ort::Status* countedRun(Ort::Session* session, const Ort::RunOptions* options, const char* const* inputNames,
                                   const Ort::Value* const* inputs, std::size_t inputCount, const char* const* outputNames,
                                   std::size_t outputCount, Ort::Value** outputs)
    {
        Ort::Status* status = run(session, options, inputNames, inputs, inputCount, outputNames, outputCount, outputs);
        // Run makes a value for an output slot that is null on entry, and such values have to be
        // released by the caller. The slots are checked whatever the status says, so outputs left
        // by a failed run would be counted too. This relies on the slots being null before the
        // call: a value supplied by the caller would be counted a second time.
        for (std::size_t i = 0; i < outputCount; ++i)
            live[ValueKind] += outputs[i] ? 1 : 0;
        return status;
    }
    static void releaseValue(Ort::Value* v) { live[ValueKind] -= v ? 1 : 0; real().ReleaseValue(v); }
    static Ort::Status* inputTypeInfo(const Ort::Session* s, std::size_t i, Ort::TypeInfo** out)
    {
        Ort::Status* status = real().SessionGetInputTypeInfo(s, i, out);
        made<TypeInfoKind>(status);
        return status;
    }
    static Ort::Status* outputTypeInfo(const Ort::Session* s, std::size_t i, Ort::TypeInfo** out)
    {
        Ort::Status* status = real().SessionGetOutputTypeInfo(s, i, out);
        made<TypeInfoKind>(status);
        return status;
    }
    static void releaseTypeInfo(Ort::TypeInfo* t) { live[TypeInfoKind] -= t ? 1 : 0; real().ReleaseTypeInfo(t); }
    static Ort::Status* tensorInfo(const Ort::Value* v, Ort::TensorTypeAndShapeInfo** out)
    {
        Ort::Status* status = real().GetTensorTypeAndShape(v, out);
        made<TensorInfoKind>(status);
        return status;
    }
    static void releaseTensorInfo(Ort::TensorTypeAndShapeInfo* t)
    {
        live[TensorInfoKind] -= t ? 1 : 0;
        real().ReleaseTensorTypeAndShapeInfo(t);
    }
    // The runtime allocates the name with the given allocator, and the caller frees it with the
    // same one. That is why names are counted down in freeName() and not in a release slot of
    // their own.
    static Ort::Status* inputName(const Ort::Session* s, std::size_t i, Ort::Allocator* a, char** out)
    {
        Ort::Status* status = real().SessionGetInputName(s, i, a, out);
        made<NameKind>(status);
        return status;
    }
    static Ort::Status* outputName(const Ort::Session* s, std::size_t i, Ort::Allocator* a, char** out)
    {
        Ort::Status* status = real().SessionGetOutputName(s, i, a, out);
        made<NameKind>(status);
        return status;
    }
    // Each non-null block freed through this slot is taken for a name. If the binding began to
    // free other memory this way, NameKind would go below zero and the comparison with zero would
    // fail.
    static Ort::Status* freeName(Ort::Allocator* a, void* p)
    {
        live[NameKind] -= p ? 1 : 0;
        return real().AllocatorFree(a, p);
    }

    // Counts every runtime object the binding makes and releases.
    static void countObjects()
    {
        // Call it after prepare(), which overwrites the whole table, and before API::create(), so
        // that the objects made during set-up are counted as well.
        for (auto& count : live)
            count = 0;
        // Creation and release are replaced in pairs. A creator counted without its release would
        // look like a leak, and a release without its creator would give a negative count.
        table.CreateThreadingOptions = &countedThreading;
        table.ReleaseThreadingOptions = &releaseThreading;
        table.CreateEnvWithGlobalThreadPools = &createEnv;
        table.ReleaseEnv = &releaseEnv;
        table.CreateSessionOptions = &createOptions;
        table.CloneSessionOptions = &cloneOptions;
        table.ReleaseSessionOptions = &releaseOptions;
        table.CreateRunOptions = &createRunOptions;
        table.ReleaseRunOptions = &releaseRunOptions;
        table.CreateSessionFromArray = &createSession;
        table.ReleaseSession = &releaseSession;
        table.CreateTensorAsOrtValue = &createTensor;
        // Replaces the plain run() that prepare() installed; countedRun() calls it, so nothing of
        // its behaviour is lost.
        table.Run = &countedRun;
        table.ReleaseValue = &releaseValue;
        table.SessionGetInputTypeInfo = &inputTypeInfo;
        table.SessionGetOutputTypeInfo = &outputTypeInfo;
        table.ReleaseTypeInfo = &releaseTypeInfo;
        table.GetTensorTypeAndShape = &tensorInfo;
        table.ReleaseTensorTypeAndShapeInfo = &releaseTensorInfo;
        table.SessionGetInputName = &inputName;
        table.SessionGetOutputName = &outputName;
        table.AllocatorFree = &freeName;
    }
    // Copies the atomics into plain numbers in the order of Kind, so the state can be compared
    // with an expected vector in one check, and a failure prints all kinds together.
    static std::vector<int> liveCounts()
    {
        std::vector<int> counts;
        for (const auto& count : live)
            counts.push_back(count.load());
        return counts;
    }

    // Loads the real runtime and resets every switch.
    static void prepare()
    {
        // Assumes that the real library can be loaded and exports its entry symbol, so tests call
        // it after REQUIRE_ONNXRUNTIME().
        SharedLib library(runtimeLibrary);
        // The local object ends with this function, while realBase and the copied function
        // pointers go on pointing into the library. It therefore has to stay loaded.
        library.keepLoaded = true;
        realBase = reinterpret_cast<Ort::GetApiBaseFunction>(library.symbol(Ort::GetApiBaseSymbol))();
        // A fresh copy also drops the replacements an earlier test made with countObjects(). It
        // has to come before the assignments below, which it would otherwise undo.
        table = *realBase->GetApi(Ort::ApiVersion);
        table.GetAvailableProviders = &availableProviders;
        table.ReleaseAvailableProviders = &releaseProviders;
        table.Run = &run;
        table.CreateThreadingOptions = &threadingOptions;
        table.SetGlobalIntraOpNumThreads = &globalIntraOp;
        table.SetGlobalInterOpNumThreads = &globalInterOp;
        table.SetGlobalSpinControl = &globalSpin;
        table.AddRunConfigEntry = &runConfigEntry;
        table.RunOptionsSetTerminate = &setTerminate;
        table.CreateEnvWithGlobalThreadPools = &createEnv;
        table.CreateSessionFromArray = &createSession;
        // The hold and terminate state is reset without the mutex, so no run of an earlier test
        // may still be going on. A letHeldRunGo left true would make the next hold pass through.
        terminated.clear();
        holdNextRun = letHeldRunGo = false;
        heldRun = nullptr;
        intraOpThreads = interOpThreads = allowSpinning = -1;
        shrinking.clear();
        lastRunOptions = nullptr;
        noApi = noApiBase = coreMLFails = failRuns = failThreadingOptions = failSessions = false;
        failureCode = Ort::ErrorCode::Fail;
        failureText = "injected run failure";
        envLevel = Ort::LoggingLevel::Verbose;
        coreMLPresent = true;
        coreMLFlags = 0;
        coreMLCalls = 0;
    }

    // Takes the place of a loaded library's symbol search. The switches are read when a symbol is
    // asked for, not when the lookup is made. Names other than the two known ones give null, like
    // a library that does not export them.
    static Onnxruntime::SymbolLookup lookup()
    {
        return [](const char* name) -> void* {
            if (std::strcmp(name, Ort::GetApiBaseSymbol) == 0)
                return reinterpret_cast<void*>(&getApiBase);
            if (std::strcmp(name, Ort::AppendCoreMLSymbol) == 0 && coreMLPresent)
                return reinterpret_cast<void*>(&appendCoreML);
            return nullptr;
        };
    }
};

// A null return means that the model was refused. With empty name lists the endpoints keep the
// network's declared order; with names given, they are put into the order of the lists, as
// ExpectedNamesReorderTheEndpoints shows.
std::unique_ptr<IModel> modelOf(API& api, std::span<const std::uint8_t> network, RunMode mode = RunMode::CPU,
                                 const NamesList& inputs = {}, const NamesList& outputs = {})
{
    return api.createModel(mode, network.data(), network.size(), inputs, "", outputs);
}

// Nearest-neighbour enlargement by 4 of an NHWC image, computed here.
std::vector<float> enlargedByFour(const std::vector<float>& image, std::int32_t height, std::int32_t width)
{
    // Sixteen output pixels of three channels for each input pixel make 48 floats. The first
    // factor is widened before multiplying, so the size is not computed in 32 bits.
    std::vector<float> out(static_cast<std::size_t>(height) * width * 48);
    // Each output pixel takes the input pixel at its coordinates divided by 4. For a 2 x 2 image,
    // output pixel y = 5, x = 6 starts at (5 * 8 + 6) * 3 = 138 and reads from (1 * 2 + 1) * 3 =
    // 9, the last input pixel.
    for (std::int32_t y = 0; y < 4 * height; ++y)
        for (std::int32_t x = 0; x < 4 * width; ++x)
            for (std::int32_t c = 0; c < 3; ++c)
                out[(static_cast<std::size_t>(y) * 4 * width + x) * 3 + c] =
                    image[(static_cast<std::size_t>(y / 4) * width + x / 4) * 3 + c];
    return out;
}

// Returns a copy that no longer depends on the tensor. Integer types are scaled on the way: a
// UInt8 value of 7 becomes 7 / 255. Float32 values come out unchanged, which the exact comparisons
// in these tests rely on.
std::vector<float> floatsOf(const Tensor& tensor)
{
    std::vector<float> values(static_cast<std::size_t>(tensor.shape.elementCount()));
    convert_n_to(tensor, values.data(), {DataType::Float32, tensor.shape});
    return values;
}

class RuntimeLayerTest : public LayerTest {
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        REQUIRE_ONNXRUNTIME();
    }
    void TearDown() override
    {
        // The manager is a single instance for the whole program, so it is destroyed here, before
        // the base fixture takes down its own set-up. Otherwise models loaded by one test could
        // still be there in the next.
        ManagerCore::destroyInstance();
        LayerTest::TearDown();
    }
    // Writes a network where the manager looks for it: a name derived from the type with the
    // suffix that modelSuffix() reports. The bytes are enciphered because the manager reads model
    // files in that form, unlike modelOf(), which passes plain network bytes.
    void installModel(ModelType type, std::span<const std::uint8_t> network)
    {
        NnTest::writeFile(pathOf(std::string(model_base_name(type)) + ".ox"), NnTest::encipherModel(network));
    }
    // The assertion shows that some framework is running, not that it is this runtime: with a
    // library that cannot be used, the null framework takes over and the assertion still holds.
    // MissingRuntimeSwitchesToTheNullFramework depends on that.
    void startRuntime(const std::string& library = runtimeLibrary)
    {
        init(FrameworkType::Onxxruntime, "", library, "");
        ASSERT_TRUE(isFrameworkRunning());
    }
};

} // namespace

TEST(OnnxRuntimeBinding, ElementTypesBothWays)
{
    // The runtime's codes are written as plain numbers so that the test checks the values
    // themselves and not the enumerators of the same header the binding uses. The loop goes both
    // ways, so a pair mapped in one direction alone is caught.
    const std::pair<DataType, int> pairs[] = {
        {DataType::Int8, 3},    {DataType::UInt8, 2},   {DataType::Int16, 5},    {DataType::UInt16, 4},
        {DataType::Int32, 6},   {DataType::UInt32, 12}, {DataType::Int64, 7},    {DataType::UInt64, 13},
        {DataType::Float32, 1}, {DataType::Float64, 11}, {DataType::Float16, 10}, {DataType::BFloat16, 16},
    };
    for (const auto& [ours, theirs] : pairs) {
        EXPECT_EQ(static_cast<int>(Onnxruntime::toElementType(ours)), theirs) << typeName(ours);
        EXPECT_EQ(Onnxruntime::fromElementType(static_cast<Ort::ElementType>(theirs)), ours) << theirs;
    }
    // A value without a counterpart must turn into Undefined or Error, never into some
    // neighbouring type, because a wrong type would make the tensor's memory be read with the
    // wrong element size.
    EXPECT_EQ(Onnxruntime::toElementType(DataType::Error), Ort::ElementType::Undefined);
    EXPECT_EQ(Onnxruntime::toElementType(static_cast<DataType>(13)), Ort::ElementType::Undefined);
    for (const int theirs : {0, 8, 9, 14, 15, 17, 22, -1})
        EXPECT_EQ(Onnxruntime::fromElementType(static_cast<Ort::ElementType>(theirs)), DataType::Error) << theirs;
}

TEST(OnnxRuntimeBinding, ErrorCodeNames)
{
    EXPECT_EQ(Onnxruntime::errorCodeName(Ort::ErrorCode::Ok), "ORT_OK");
    EXPECT_EQ(Onnxruntime::errorCodeName(Ort::ErrorCode::InvalidProtobuf), "ORT_INVALID_PROTOBUF");
    EXPECT_EQ(Onnxruntime::errorCodeName(Ort::ErrorCode::EpFail), "ORT_EP_FAIL");
    // Codes outside the known range, on either side, give an empty name instead of reading past a
    // table. The number still reaches the user through statusText().
    EXPECT_EQ(Onnxruntime::errorCodeName(static_cast<Ort::ErrorCode>(12)), "");
    EXPECT_EQ(Onnxruntime::errorCodeName(static_cast<Ort::ErrorCode>(-1)), "");
}

TEST(OnnxRuntimeBinding, LibraryPathOnLinux)
{
    QTemporaryDir folder;
    const std::string existing = folder.path().toStdString() + "/runtime";
    NnTest::writeText(existing, "x");
    // A name without ".so" gets it appended, while one that already contains it is kept, also with
    // a version behind it. The last case shows that a file that exists is used as given even
    // though its name has no such ending.
    const std::pair<std::string, std::string> cases[] = {
        {"/absent/libonnxruntime", "/absent/libonnxruntime.so"},
        {"/absent/libonnxruntime.so", "/absent/libonnxruntime.so"},
        {"/absent/libonnxruntime.so.1", "/absent/libonnxruntime.so.1"},
        {"libabsent.so.1", "libabsent.so.1"},
        {existing, existing},
    };
    for (const auto& [given, loaded] : cases)
        EXPECT_EQ(Onnxruntime::libraryPathFor(given).string(), loaded) << given;
}

TEST(OnnxRuntimeBinding, RealRuntimePassesItsSelfTest)
{
    REQUIRE_ONNXRUNTIME();
    const LogRecorder recorder;
    const std::unique_ptr<API> api = API::create(runtimeLibrary, "");
    ASSERT_NE(api, nullptr);
    // Tied to the library that the build copies, as is the log line below: exchanging the library
    // means changing both.
    EXPECT_EQ(api->runtimeVersion(), "1.30.0");
    EXPECT_TRUE(recorder.contains(LogLevel::Debug, "onnxruntime loaded: true\n"));
    EXPECT_TRUE(recorder.contains(LogLevel::Debug, "onnxruntime version: 1.30.0\n"));
    EXPECT_TRUE(recorder.contains(LogLevel::Debug, "Ort::InitApi completed\n"));
    EXPECT_TRUE(hasLineStarting(recorder, LogLevel::Info, "test_onnx passed [CPU] ", "ms\n"));
    EXPECT_FALSE(hasLineStarting(recorder, LogLevel::Info, "test_onnx passed [GPU]"));
    // This runtime lists no CoreML provider: the GPU is not usable.
    EXPECT_TRUE(recorder.contains(LogLevel::Info, "Onnxruntime GPU available: No\n"));
    EXPECT_TRUE(recorder.contains(LogLevel::Debug, "Onnxruntime::API::create completed, gpu usable: false \n"));
    EXPECT_EQ(api->acceleratorName(), "");
    // No GPU was usable, so the self-test made no GPU options that could be waiting in the pool.
    EXPECT_EQ(api->pooledGpuOptions(), 0u);
    EXPECT_STREQ(api->modelSuffix(), ".ox");
    EXPECT_EQ(api->type(), FrameworkType::Onxxruntime);
}

TEST(OnnxRuntimeBinding, TwoFrameworksAtOnceAreRefused)
{
    REQUIRE_ONNXRUNTIME();
    std::unique_ptr<API> first = API::create(runtimeLibrary, "");
    ASSERT_NE(first, nullptr);
    const LogRecorder recorder;
    try {
        API::create(runtimeLibrary, "");
        ADD_FAILURE() << "a second framework was made";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "API already exists");
    }
    EXPECT_TRUE(recorder.contains(LogLevel::Critical, "API already exists\n"));
    // The refused second attempt must leave the first framework working.
    EXPECT_NE(modelOf(*first, TestNetworks::nearestX4()), nullptr);
    // Destroying the framework frees the one place there is, so the creation after it succeeds.
    first.reset();
    EXPECT_NE(API::create(runtimeLibrary, ""), nullptr);
}

TEST(OnnxRuntimeBinding, ModelBytesTheRuntimeRefuses)
{
    REQUIRE_ONNXRUNTIME();
    const std::unique_ptr<API> api = API::create(runtimeLibrary, "");
    ASSERT_NE(api, nullptr);
    const LogRecorder recorder;
    // Bytes that are no network at all: the runtime's refusal becomes a null model and a log line,
    // not an exception.
    const auto garbage = NnTest::binaryBytes(200, 3);
    EXPECT_EQ(modelOf(*api, garbage), nullptr);
    EXPECT_TRUE(hasLineStarting(recorder, LogLevel::Critical, "ONNX error ORT_INVALID_PROTOBUF (7): ", "\n"));
    // The network is valid here, so the mode alone causes the refusal. A GPU request does not
    // quietly fall back to the CPU.
    EXPECT_EQ(modelOf(*api, TestNetworks::nearestX4(), RunMode::GPU), nullptr);
    EXPECT_TRUE(recorder.contains(LogLevel::Critical, "GPU session requested, but GPU is not usable\n"));
}

TEST(OnnxRuntimeBinding, ExpectedNamesReorderTheEndpoints)
{
    REQUIRE_ONNXRUNTIME();
    const std::unique_ptr<API> api = API::create(runtimeLibrary, "");
    ASSERT_NE(api, nullptr);
    // The expected result is a - b: 5 - 1 = 4 and 7 - 2 = 5. With the inputs exchanged it would be
    // -4 and -5, so the numbers show whether each tensor reached the endpoint of its name.
    const std::array<float, 2> a{5.0f, 7.0f};
    const std::array<float, 2> b{1.0f, 2.0f};

    const auto asDeclared = modelOf(*api, TestNetworks::swappedInputs());
    ASSERT_NE(asDeclared, nullptr);
    EXPECT_EQ(asDeclared->inputs()[0].name, "b");
    EXPECT_EQ(asDeclared->inputs()[1].name, "a");

    const auto reordered = modelOf(*api, TestNetworks::swappedInputs(), RunMode::CPU, {"a", "b"}, {"d"});
    ASSERT_NE(reordered, nullptr);
    EXPECT_EQ(reordered->inputs()[0].name, "a");
    EXPECT_EQ(reordered->inputs()[0].info.type, DataType::Float32);
    EXPECT_EQ(reordered->inputs()[0].info.shape.toString(), "[2]");
    const std::array<Tensor, 2> tensors{Tensor::wrapConst({DataType::Float32, {2}}, a.data()),
                                        Tensor::wrapConst({DataType::Float32, {2}}, b.data())};
    const TensorListResult result = reordered->run(tensors.data(), tensors.size());
    ASSERT_EQ(result.index(), 1u) << errorOf(result);
    EXPECT_EQ(floatsOf(std::get<1>(result)[0]), (std::vector<float>{4.0f, 5.0f}));

    const LogRecorder recorder;
    // The first list is wrong in both count and name; the second has the right inputs and fails on
    // the output alone. The log lines name the model's endpoints in declared order, whatever order
    // was asked for.
    EXPECT_EQ(modelOf(*api, TestNetworks::swappedInputs(), RunMode::CPU, {"x"}, {}), nullptr);
    EXPECT_EQ(modelOf(*api, TestNetworks::swappedInputs(), RunMode::CPU, {"a", "b"}, {"e"}), nullptr);
    EXPECT_TRUE(recorder.contains(LogLevel::Critical, "NamesList mismatch. model: [b, a => d], parameters: [x => ]\n"));
    EXPECT_TRUE(recorder.contains(LogLevel::Critical, "NamesList mismatch. model: [b, a => d], parameters: [a, b => e]\n"));
}

TEST(OnnxRuntimeBinding, RunsThatCannotStart)
{
    REQUIRE_ONNXRUNTIME();
    const std::unique_ptr<API> api = API::create(runtimeLibrary, "");
    ASSERT_NE(api, nullptr);
    const std::array<float, 2> x{1.0f, 2.0f};
    const Tensor input = Tensor::wrapConst({DataType::Float32, {2}}, x.data());

    const auto five = modelOf(*api, TestNetworks::fiveOutputs());
    ASSERT_NE(five, nullptr);
    // Loading a network with too many outputs succeeds; the limit of 4 applies when its outputs
    // are collected into a list, so the run is what throws.
    EXPECT_EQ(five->outputs().size(), 5u);
    try {
        five->run(&input, 1);
        ADD_FAILURE() << "five outputs ran";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "to_list(): endpoints count = 5, MaxEndpoints = 4");
    }

    const auto swapped = modelOf(*api, TestNetworks::swappedInputs());
    ASSERT_NE(swapped, nullptr);
    // The number of inputs is checked before the runtime is called, and a mismatch comes back as
    // an error result, unlike the exception for too many outputs.
    EXPECT_EQ(errorOf(swapped->run(&input, 1)), "Model inputs count: 2, passed on run: 1");
    // A shape the network does not take is the runtime's error.
    const std::array<Tensor, 2> wrongShape{Tensor::wrapConst({DataType::Float32, {1}}, x.data()),
                                           Tensor::wrapConst({DataType::Float32, {1}}, x.data())};
    const LogRecorder recorder;
    EXPECT_TRUE(errorOf(swapped->run(wrongShape.data(), 2)).starts_with("API::run failed: ONNX error ORT_INVALID_ARGUMENT (2): "));
    EXPECT_TRUE(hasLineStarting(recorder, LogLevel::Critical, "API::run failed: "));
}

TEST_F(RuntimeLayerTest, NearestNeighbourTilesThroughTheManager)
{
    installModel(ModelType::PhotoX4, TestNetworks::nearestX4());
    startRuntime();
    // The smallest possible image and two that are not square: with height and width exchanged,
    // the shape or the pixel order would come out wrong.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1}, {3, 5}, {16, 16}, {7, 2}};
    for (const auto& [height, width] : sizes) {
        std::vector<float> image(static_cast<std::size_t>(height) * width * 3);
        // The values run from -0.25 to 0.75, so clamping to 0..1 would be noticed. Exact
        // comparison is possible because nearest-neighbour enlargement copies values and computes
        // none.
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<float>(i % 97) / 96.0f - 0.25f;
        const Tensor input = Tensor::wrapConst({DataType::Float32, {1, height, width, 3}}, image.data());
        const TensorListResult result = runModel(ManagerCore::instance(), RunMode::CPU, ModelType::PhotoX4, &input, 1);
        ASSERT_EQ(result.index(), 1u) << errorOf(result);
        const Tensor& output = std::get<1>(result).front();
        EXPECT_EQ(output.type, DataType::Float32);
        EXPECT_EQ(output.shape.toString(), fmt::format("[1, {:d}, {:d}, 3]", 4 * height, 4 * width));
        EXPECT_EQ(floatsOf(output), enlargedByFour(image, height, width)) << height << " x " << width;
    }
}

// Runs of one session on several threads at once give each caller its own image's result.
TEST_F(RuntimeLayerTest, ConcurrentRunsOfOneModelKeepTheirOwnResults)
{
    installModel(ModelType::PhotoX4, TestNetworks::nearestX4());
    startRuntime();
    constexpr int threads = 4;
    constexpr int runsEach = 25;
    constexpr std::int32_t height = 24;
    constexpr std::int32_t width = 40;
    // The seed shifts the pattern by 919 modulo 1000, as 7919 leaves 919. Seeds 0 and 1 therefore
    // start with 0 and 919 / 999, and the 100 seeds used here all give different images, so a
    // result handed to the wrong caller cannot go unnoticed.
    const auto imageOf = [&](int seed) {
        std::vector<float> image(static_cast<std::size_t>(height) * width * 3);
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<float>((i * 31 + static_cast<std::size_t>(seed) * 7919) % 1000) / 999.0f;
        return image;
    };
    // A failed run gives an empty vector, which cannot equal an enlarged image. The workers thus
    // count it as wrong without using test assertions off the main thread.
    const auto enlarge = [](const std::vector<float>& image) {
        const Tensor input = Tensor::wrapConst({DataType::Float32, {1, height, width, 3}}, image.data());
        const TensorListResult result = runModel(ManagerCore::instance(), RunMode::CPU, ModelType::PhotoX4, &input, 1);
        return result.index() == 1 ? floatsOf(std::get<1>(result).front()) : std::vector<float>();
    };
    // Runs once before the threads start, so that the model is known to work and the threads then
    // share it instead of racing to load it.
    ASSERT_FALSE(enlarge(imageOf(0)).empty());
    std::vector<std::future<int>> workers;
    for (int t = 0; t < threads; ++t)
        workers.push_back(std::async(std::launch::async, [&, t] {
            int wrong = 0;
            for (int r = 0; r < runsEach; ++r) {
                // Thread 1 uses seeds 25 to 49, thread 2 uses 50 to 74 and so on, so no two runs
                // have the same input.
                const std::vector<float> image = imageOf(t * runsEach + r);
                wrong += enlarge(image) != enlargedByFour(image, height, width);
            }
            return wrong;
        }));
    // get() waits for the worker and passes on an exception it threw, which would otherwise be
    // lost.
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(workers[static_cast<std::size_t>(t)].get(), 0) << "thread " << t;
}

TEST_F(RuntimeLayerTest, OtherInputTypesAreConvertedToTheModels)
{
    installModel(ModelType::PhotoX4, TestNetworks::nearestX4());
    installModel(ModelType::HardX4, TestNetworks::nearestX4FromHalf());
    startRuntime();
    constexpr std::int32_t height = 3;
    constexpr std::int32_t width = 4;
    std::vector<std::uint8_t> bytes(height * width * 3);
    std::vector<std::uint16_t> words(bytes.size());
    std::vector<float> eighths(bytes.size());
    // With 36 elements the largest index is 35, giving 245 for the bytes and 63000 for the words,
    // so neither type wraps around. The floats run from -2 to 2.375.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7);
        words[i] = static_cast<std::uint16_t>(i * 1800);
        eighths[i] = static_cast<float>(i) / 8.0f - 2.0f; // exact in half precision
    }
    struct Case {
        ModelType type;
        DataType given;
        const void* data;
    };
    const Case cases[] = {
        {ModelType::PhotoX4, DataType::UInt8, bytes.data()},
        {ModelType::PhotoX4, DataType::UInt16, words.data()},
        {ModelType::HardX4, DataType::Float32, eighths.data()},
    };
    for (const Case& c : cases) {
        const Tensor input = Tensor::wrapConst({c.given, {1, height, width, 3}}, c.data);
        // What the model sees: the input converted to its own element type.
        const DataType modelType = c.type == ModelType::HardX4 ? DataType::Float16 : DataType::Float32;
        // The expected image starts from the converted input and not from the original numbers,
        // because the conversion to the model's type happens before the enlargement.
        const std::vector<float> seen = floatsOf(Tensor(input, modelType));
        const TensorListResult result = runModel(ManagerCore::instance(), RunMode::CPU, c.type, &input, 1);
        ASSERT_EQ(result.index(), 1u) << errorOf(result);
        EXPECT_EQ(floatsOf(std::get<1>(result).front()), enlargedByFour(seen, height, width)) << typeName(c.given);
    }
    // The loop uses the program's own conversion on both sides and would not notice a wrong scale.
    // This line fixes the scale by a number: element 1 is 7, so it must become 7 / 255.
    EXPECT_EQ(floatsOf(Tensor::wrapConst({DataType::UInt8, {1}}, &bytes[1])), std::vector<float>{7.0f / 255.0f});
}

TEST_F(RuntimeLayerTest, NetworkThatBreaksItsPromiseIsAnError)
{
    // A factor-2 network is stored under a type that promises a factor of 4. The runtime runs it
    // without complaint, 4 x 4 to 8 x 8, and the manager's check of the output shape against 16 x
    // 16 turns it into an error.
    installModel(ModelType::PhotoX4, TestNetworks::nearestX2());
    startRuntime();
    const std::vector<float> image(4 * 4 * 3, 0.5f);
    const Tensor input = Tensor::wrapConst({DataType::Float32, {1, 4, 4, 3}}, image.data());
    EXPECT_EQ(errorOf(runModel(ManagerCore::instance(), RunMode::CPU, ModelType::PhotoX4, &input, 1)),
              "Model PhotoX4: output Float32 [1, 8, 8, 3], expected [1, 16, 16, 3]");
}

TEST_F(RuntimeLayerTest, CancelledRunsFailUntilResumed)
{
    installModel(ModelType::PhotoX4, TestNetworks::nearestX4());
    startRuntime();
    const std::vector<float> image(8 * 8 * 3, 0.5f);
    const Tensor input = Tensor::wrapConst({DataType::Float32, {1, 8, 8, 3}}, image.data());
    ASSERT_EQ(runModel(ManagerCore::instance(), RunMode::CPU, ModelType::PhotoX4, &input, 1).index(), 1u);
    // This cancel is not tied to one run: it was called while none was going on, and the next run
    // fails all the same until resumeRuns(). It reads as an ordinary runtime error, unlike the
    // cancel of a RunGroup, which gives runCanceledText.
    cancelRuns();
    const std::string error = errorOf(runModel(ManagerCore::instance(), RunMode::CPU, ModelType::PhotoX4, &input, 1));
    EXPECT_TRUE(error.starts_with("API::run failed: ONNX error ORT_FAIL (1): ")) << error;
    resumeRuns();
    EXPECT_EQ(runModel(ManagerCore::instance(), RunMode::CPU, ModelType::PhotoX4, &input, 1).index(), 1u);
}

TEST_F(RuntimeLayerTest, CreatedAndShutDownOncePerRun)
{
    installModel(ModelType::PhotoX4, TestNetworks::nearestX4());
    // One recorder spans both rounds, so the totals below show one self-test per start and one
    // manager destroyed per shutdown.
    const LogRecorder recorder;
    const std::vector<float> image(2 * 2 * 3, 0.25f);
    const Tensor input = Tensor::wrapConst({DataType::Float32, {1, 2, 2, 3}}, image.data());
    for (int run = 0; run < 2; ++run) {
        startRuntime();
        EXPECT_EQ(frameworkApi().type(), FrameworkType::Onxxruntime);
        EXPECT_EQ(runModel(ManagerCore::instance(), RunMode::CPU, ModelType::PhotoX4, &input, 1).index(), 1u);
        shutdown();
        EXPECT_FALSE(isFrameworkRunning());
    }
    std::size_t passed = 0;
    for (const auto& line : recorder.snapshot())
        passed += line.text.starts_with("test_onnx passed [CPU] ") ? 1 : 0;
    EXPECT_EQ(passed, 2u);
    EXPECT_EQ(recorder.count("~ManagerCore\n"), 2u);
}

TEST_F(RuntimeLayerTest, MissingRuntimeSwitchesToTheNullFramework)
{
    installModel(ModelType::PhotoX4, TestNetworks::nearestX4());
    struct Case {
        std::string library;
        std::string loadLine;
    };
    // Two ways for a runtime to be unusable: a file that does not exist, and a real library that
    // loads but lacks the entry symbol. Both end in the same two critical lines and the null
    // framework.
    const Case cases[] = {
        {pathOf("absent/libonnxruntime.so.1"), "Failed to load onnxruntime: SharedLib::load(\"" + pathOf("absent/libonnxruntime.so.1") + "\") failed: "},
        {"libm.so.6", "onnxruntime loaded: true\n"},
    };
    for (const Case& c : cases) {
        const LogRecorder recorder;
        startRuntime(c.library);
        // The expected level follows from the line: a complete one, ending in a newline, is the
        // debug message of a successful load, and the other is the start of a critical message
        // whose rest comes from the system.
        EXPECT_TRUE(hasLineStarting(recorder, c.loadLine.ends_with("\n") ? LogLevel::Debug : LogLevel::Critical, c.loadLine))
            << c.library;
        EXPECT_TRUE(recorder.contains(LogLevel::Critical, "onnxruntime: OrtGetApiBase not found\n"));
        EXPECT_TRUE(recorder.contains(LogLevel::Critical, "create_api<FrameworkType::Onxxruntime> failed, switch to NoFramework\n"));
        EXPECT_EQ(frameworkApi().type(), FrameworkType::None);
        EXPECT_EQ(frameworkVersion(), "No AI");
        const std::vector<float> image(3, 0.0f);
        const Tensor input = Tensor::wrapConst({DataType::Float32, {1, 1, 1, 3}}, image.data());
        // The null framework refuses both modes with the same text, although a valid model file is
        // installed.
        for (const RunMode mode : {RunMode::CPU, RunMode::GPU})
            EXPECT_EQ(errorOf(runModel(ManagerCore::instance(), mode, ModelType::PhotoX4, &input, 1)), "AI module disabled");
        shutdown();
    }
}

TEST(OnnxRuntimeBinding, GpuSwitchedOffByTheOptions)
{
    REQUIRE_ONNXRUNTIME();
    // The threadsafe style starts the test program anew for the child instead of continuing from a
    // bare fork, in which the threads of the parent would not exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a process of its own: switching the GPU off lasts for the rest of the process.
    EXPECT_EXIT(
        {
            const LogRecorder recorder;
            StandIn::prepare();
            const auto api = API::create(StandIn::lookup(), "MODE=1 GPU=N");
            const bool ok = api && gpuDisabled() && api->acceleratorName().empty() &&
                            recorder.contains(LogLevel::Debug, "GPU disabled, opts = \"MODE=1 GPU=N\"\n") &&
                            recorder.contains(LogLevel::Info, "disabled_gpu = true\n") &&
                            !hasLineStarting(recorder, LogLevel::Debug, "create_gpu_session_options") &&
                            !hasLineStarting(recorder, LogLevel::Info, "test_onnx passed [GPU]") &&
                            hasLineStarting(recorder, LogLevel::Info, "test_onnx passed [CPU]") && StandIn::coreMLCalls == 0 &&
                            !modelOf(*api, TestNetworks::nearestX4(), RunMode::GPU);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(OnnxRuntimeBinding, CoreMLMakesTheGpuUsable)
{
    REQUIRE_ONNXRUNTIME();
    StandIn::prepare();
    const LogRecorder recorder;
    const std::unique_ptr<API> api = API::create(StandIn::lookup(), "");
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(StandIn::coreMLFlags, 4u);
    // An unknown provider is worth a note but not an error, so the line is expected at one level
    // and must be absent at the other.
    EXPECT_TRUE(recorder.contains(LogLevel::Info, "Unexpected ExecutionProvider: Mystery\n"));
    EXPECT_FALSE(recorder.contains(LogLevel::Critical, "Unexpected ExecutionProvider: Mystery\n"));
    EXPECT_TRUE(hasLineStarting(recorder, LogLevel::Info, "CoreML enabled: "));
    EXPECT_TRUE(recorder.contains(LogLevel::Info, "Onnxruntime GPU available: Yes\n"));
    EXPECT_TRUE(recorder.contains(LogLevel::Info, "accel_name = CoreML\n"));
    EXPECT_TRUE(hasLineStarting(recorder, LogLevel::Info, "test_onnx passed [GPU] ", "ms\n"));
    EXPECT_TRUE(recorder.contains(LogLevel::Debug, "Onnxruntime::API::create completed, gpu usable: true CoreML\n"));
    EXPECT_EQ(api->acceleratorName(), "CoreML");
    // The GPU self-test has finished and its model is gone, so its set of options is waiting for
    // the next GPU model.
    EXPECT_EQ(api->pooledGpuOptions(), 1u);

    // Options circulate: taken by a GPU model, a new set when the pool is empty, all back after.
    {
        const auto first = modelOf(*api, TestNetworks::nearestX4(), RunMode::GPU);
        ASSERT_NE(first, nullptr);
        // The first model took the pooled set, so the second has to be given a new one. When both
        // are destroyed, the pool holds two.
        EXPECT_EQ(api->pooledGpuOptions(), 0u);
        const auto second = modelOf(*api, TestNetworks::nearestX4(), RunMode::GPU);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(api->acceleratorName(), "CoreML");
        const std::vector<float> image(2 * 2 * 3, 0.75f);
        const Tensor input = Tensor::wrapConst({DataType::Float32, {1, 2, 2, 3}}, image.data());
        const TensorListResult result = second->run(&input, 1);
        ASSERT_EQ(result.index(), 1u) << errorOf(result);
        EXPECT_EQ(floatsOf(std::get<1>(result).front()), enlargedByFour(image, 2, 2));
    }
    EXPECT_EQ(api->pooledGpuOptions(), 2u);

    // A run that fails on a GPU model keeps its options out of the pool.
    {
        // Takes one of the two pooled sets, leaving one. After the failed run its set is not
        // returned when the model is destroyed, so the pool stays at one.
        const auto failing = modelOf(*api, TestNetworks::nearestX4(), RunMode::GPU);
        ASSERT_NE(failing, nullptr);
        StandIn::failRuns = true;
        const std::vector<float> image(3, 0.0f);
        const Tensor input = Tensor::wrapConst({DataType::Float32, {1, 1, 1, 3}}, image.data());
        EXPECT_EQ(errorOf(failing->run(&input, 1)), "API::run failed: ONNX error ORT_FAIL (1): injected run failure\n");
        StandIn::failRuns = false;
    }
    EXPECT_EQ(api->pooledGpuOptions(), 1u);
}

TEST(OnnxRuntimeBinding, CoreMLThatCannotBeEnabled)
{
    REQUIRE_ONNXRUNTIME();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a process of its own: a failed attempt is never repeated in the process.
    EXPECT_EXIT(
        {
            const LogRecorder recorder;
            StandIn::prepare();
            StandIn::coreMLFails = true;
            bool ok = API::create(StandIn::lookup(), "") != nullptr &&
                      recorder.contains(LogLevel::Critical, "CoreML enabling failed: ONNX error ORT_FAIL (1): no neural engine\n") &&
                      recorder.contains(LogLevel::Info, "Onnxruntime GPU available: No\n") &&
                      recorder.contains(LogLevel::Debug, "Onnxruntime::API::create completed, gpu usable: false \n");
            const auto again = API::create(StandIn::lookup(), "");
            ok = ok && again && again->acceleratorName().empty() && StandIn::coreMLCalls == 1;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Needs a second child process, since the first has used up its single attempt. Here the
    // provider is listed but its function is not found, so the enabling call is not even tried.
    EXPECT_EXIT(
        {
            const LogRecorder recorder;
            StandIn::prepare();
            StandIn::coreMLPresent = false;
            const auto api = API::create(StandIn::lookup(), "");
            const bool ok = api && api->acceleratorName().empty() &&
                            recorder.contains(LogLevel::Critical, "not found OrtSessionOptionsAppendExecutionProvider_CoreML\n") &&
                            recorder.contains(LogLevel::Info, "Onnxruntime GPU available: No\n");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(OnnxRuntimeBinding, RuntimeThatCannotBeReached)
{
    REQUIRE_ONNXRUNTIME();
    StandIn::prepare();
    const LogRecorder recorder;
    StandIn::noApi = true;
    EXPECT_EQ(API::create(StandIn::lookup(), ""), nullptr);
    EXPECT_TRUE(recorder.contains(LogLevel::Critical, "onnxruntime: GetApi return nullptr for version 20\n"));
    // noApi is still on, but the base is asked for first, so this failure is the one that is
    // reported.
    StandIn::noApiBase = true;
    EXPECT_EQ(API::create(StandIn::lookup(), ""), nullptr);
    EXPECT_TRUE(recorder.contains(LogLevel::Critical, "onnxruntime: OrtGetApiBase return nullptr\n"));
}

TEST(OnnxRuntimeBinding, FailedCallDuringSetUpThrows)
{
    REQUIRE_ONNXRUNTIME();
    StandIn::prepare();
    // An early set-up call fails. Unlike a runtime that cannot be reached, which gives null, this
    // leaves API::create() by an exception.
    StandIn::failThreadingOptions = true;
    const LogRecorder recorder;
    try {
        API::create(StandIn::lookup(), "");
        ADD_FAILURE() << "set-up went on";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "ONNX error ORT_FAIL (1): injected");
    }
    EXPECT_TRUE(recorder.contains(LogLevel::Critical, "Throwing exception, ONNX error ORT_FAIL (1): injected\n"));
    // The failed framework is gone: the next one may be made.
    StandIn::failThreadingOptions = false;
    EXPECT_NE(API::create(StandIn::lookup(), ""), nullptr);
}

TEST(OnnxRuntimeBinding, OneRunUsesEveryThreadOfTheProgramsPool)
{
    REQUIRE_ONNXRUNTIME();
    StandIn::prepare();
    const std::unique_ptr<API> api = API::create(StandIn::lookup(), "");
    ASSERT_NE(api, nullptr);
    // The global pools: operators of one network run spread over as many threads as the
    // program's own pool has; the operators themselves run one after another.
    EXPECT_EQ(StandIn::intraOpThreads, hardware_threads);
    EXPECT_EQ(StandIn::interOpThreads, 1);
    // Between the operators of a run and between tiles the pool's threads sleep instead of
    // spinning, which leaves the cores to the tile loop's own work and to other programs.
    EXPECT_EQ(StandIn::allowSpinning, 0);
}

// A system that gives fewer threads than the runtime's pool would have, or none: the pool gets
// those (none: the calling thread runs the operators), and the framework starts and passes its
// self-test instead of waiting for ever for a pool thread that never started.
class RefusedRuntimeThreads : public ::testing::TestWithParam<int> {};

TEST_P(RefusedRuntimeThreads, MakeTheRuntimesPoolSmaller)
{
    REQUIRE_ONNXRUNTIME();
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give up the right to start threads";
    // The expected pool size is the threads granted, at most all cores but one, plus the calling
    // thread. With 0 granted that is 1; with 2 granted it is 3 on an 8-core machine, and 2 on a
    // machine with two cores, where one extra thread is all the pool would ask for.
    const int given = GetParam();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // A start that waits for ever would hold the test for ever: this ends it.
            ::alarm(120);
            StandIn::prepare();
            Vemra::Testing::exitRefusingThreads(
                [given] {
                    const LogRecorder recorder;
                    const auto api = API::create(StandIn::lookup(), "");
                    return api && StandIn::intraOpThreads == std::min(given, hardware_threads - 1) + 1
                           && hasLineStarting(recorder, LogLevel::Info, "test_onnx passed [CPU]");
                },
                given);
        },
        ::testing::ExitedWithCode(0), "");
}

// None at all, and a few: the first leaves the calling thread alone, and the second gives a pool
// that is smaller than usual on larger machines.
INSTANTIATE_TEST_SUITE_P(ThreadsGiven, RefusedRuntimeThreads, ::testing::Values(0, 2));

// A CPU run gives the runtime's working memory back when it ends, unless a hold asks runs to
// keep it for the next tile; releasing the hold makes the next run give it back again.
TEST(OnnxRuntimeBinding, CpuRunsKeepTheirWorkingMemoryOnlyWhileAHoldIsHeld)
{
    REQUIRE_ONNXRUNTIME();
    StandIn::prepare();
    const std::unique_ptr<API> api = API::create(StandIn::lookup(), "");
    ASSERT_NE(api, nullptr);
    const auto model = modelOf(*api, TestNetworks::nearestX4());
    ASSERT_NE(model, nullptr);
    const std::vector<float> image(2 * 2 * 3, 0.5f);
    const Tensor input = Tensor::wrapConst({DataType::Float32, {1, 2, 2, 3}}, image.data());
    // Reads the record straight after the run, before another run can replace the options it looks
    // at.
    const auto runGivesMemoryBack = [&] {
        EXPECT_EQ(model->run(&input, 1).index(), 1u);
        return StandIn::lastRunGaveMemoryBack();
    };
    EXPECT_TRUE(runGivesMemoryBack());
    {
        WorkingMemoryHold outer;
        EXPECT_FALSE(runGivesMemoryBack());
        {
            WorkingMemoryHold inner;
            // Releasing the same hold twice must count once. If the second call counted as well,
            // it would cancel the outer hold, and the run below would give its memory back.
            inner.release();
            inner.release();
            EXPECT_FALSE(runGivesMemoryBack()) << "the outer hold still holds";
        }
        // Released before its scope ends, so that the last tile already frees the memory. The run
        // after the scope checks that destroying a hold that was released by hand changes nothing.
        outer.release();
        EXPECT_TRUE(runGivesMemoryBack()) << "the last run of the batch";
    }
    EXPECT_TRUE(runGivesMemoryBack());
}

// A job's cancel reaches the tile it has inside the runtime through that run's own terminate
// flag, and the stopped run reads as cancelled, not as a failure; the runs of another job (a
// preview beside it) keep their run options untouched and go on.
TEST(OnnxRuntimeBinding, CancellingAGroupStopsItsRunInsideTheRuntimeAndNoOther)
{
    REQUIRE_ONNXRUNTIME();
    StandIn::prepare();
    const LogRecorder recorder;
    const std::unique_ptr<API> api = API::create(StandIn::lookup(), "");
    ASSERT_NE(api, nullptr);
    const auto model = modelOf(*api, TestNetworks::nearestX4());
    ASSERT_NE(model, nullptr);
    const std::vector<float> image(8 * 8 * 3, 0.5f);
    const Tensor input = Tensor::wrapConst({DataType::Float32, {1, 8, 8, 3}}, image.data());

    RunGroup job;
    RunGroup preview;
    ASSERT_EQ(model->run(&input, 1, &preview).index(), 1u);
    const Ort::RunOptions* previewOptions = StandIn::lastRunOptions;
    // Set before the thread starts, so the job's run is the one that is held; the preview run
    // above has already finished.
    StandIn::holdNextRun = true;
    auto running = std::async(std::launch::async, [&] { return model->run(&input, 1, &job); });
    const Ort::RunOptions* jobOptions = StandIn::waitForHeldRun();
    // These checks do not leave the test on failure. Leaving here would destroy the future, whose
    // destructor waits for a run that nobody would let go.
    EXPECT_NE(jobOptions, previewOptions);
    job.cancel();
    EXPECT_TRUE(StandIn::wasTerminated(jobOptions)) << "the cancel sets the flag of the run in the runtime";
    EXPECT_FALSE(StandIn::wasTerminated(previewOptions));
    // The cancel wakes the held run by itself. This second way out keeps the test from hanging at
    // get() if the cancel did not reach the run, and the checks then report the failure.
    StandIn::letTheHeldRunGo();
    EXPECT_EQ(errorOf(running.get()), runCanceledText) << "the runtime ends the run by its flag";
    EXPECT_FALSE(hasLineStarting(recorder, LogLevel::Critical, "API::run failed"));

    // A cancelled group stays cancelled: the run is refused with the same text.
    EXPECT_EQ(errorOf(model->run(&input, 1, &job)), runCanceledText) << "later runs of the job do not start";
    const TensorListResult beside = model->run(&input, 1, &preview);
    ASSERT_EQ(beside.index(), 1u) << errorOf(beside);
    // The preview group still uses the options object of its first run, so the cancel has neither
    // replaced nor flagged it.
    EXPECT_EQ(StandIn::lastRunOptions, previewOptions);
    EXPECT_FALSE(StandIn::wasTerminated(previewOptions));
    EXPECT_EQ(model->run(&input, 1).index(), 1u) << "nor are runs of no job touched";
}

// What the runtime reports when its memory ran out, as it was seen under a limit on the address
// space: the binding throws std::bad_alloc for it, so that the user reads that memory ran out.
TEST(OnnxRuntimeBinding, RuntimeOutOfMemoryIsAnAllocationFailure)
{
    REQUIRE_ONNXRUNTIME();
    StandIn::prepare();
    const std::unique_ptr<API> api = API::create(StandIn::lookup(), "");
    ASSERT_NE(api, nullptr);
    const std::vector<float> image(2 * 2 * 3, 0.5f);
    const Tensor input = Tensor::wrapConst({DataType::Float32, {1, 2, 2, 3}}, image.data());
    // Made before a failure is switched on, so the run path can be tested separately from session
    // creation.
    const auto model = modelOf(*api, TestNetworks::nearestX4());
    ASSERT_NE(model, nullptr);
    struct Case {
        Ort::ErrorCode code;
        const char* text;
    };
    // Three codes with three texts: the code does not tell that memory ran out, so the text has to
    // be recognised, either the arena's own message or the name of the C++ exception.
    const Case cases[] = {
        {Ort::ErrorCode::Fail, "Non-zero status code returned while running Conv node. Name:'block0_b_nchwc' Status "
                               "Message: bfc_arena.cc:360 Failed to allocate memory for requested buffer of size 258048"},
        {Ort::ErrorCode::InvalidArgument, "Failed to load model with error: std::bad_alloc"},
        {Ort::ErrorCode::RuntimeException, "Exception during initialization: std::bad_alloc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StandIn::failureCode = c.code;
        StandIn::failureText = c.text;
        // A new recorder for each case, so the count below covers this case alone.
        const LogRecorder recorder;
        StandIn::failSessions = true;
        EXPECT_THROW(modelOf(*api, TestNetworks::nearestX4()), std::bad_alloc);
        StandIn::failSessions = false;
        StandIn::failRuns = true;
        EXPECT_THROW(model->run(&input, 1), std::bad_alloc);
        StandIn::failRuns = false;
        // The third way a status reaches the binding, handed directly to its check. Session
        // creation, run and this call log the same line once each, which makes the three expected
        // below.
        EXPECT_THROW(api->checkStatus(api->api().CreateStatus(c.code, c.text)), std::bad_alloc);
        const std::string logged = "Out of memory: ONNX error " + std::string(Onnxruntime::errorCodeName(c.code)) + " ("
                                   + std::to_string(int(c.code)) + "): " + c.text + "\n";
        EXPECT_EQ(recorder.count(logged), 3u);
    }
    // Any other failure stays the model's or the run's error.
    StandIn::failureCode = Ort::ErrorCode::Fail;
    // The same code as the first case above and also a text that starts with "Failed to", but with
    // no word of memory. The model is then refused with null and the run gives an error result,
    // without an exception.
    StandIn::failureText = "Failed to find the kernel";
    StandIn::failSessions = true;
    EXPECT_EQ(modelOf(*api, TestNetworks::nearestX4()), nullptr);
    StandIn::failRuns = true;
    EXPECT_EQ(errorOf(model->run(&input, 1)), "API::run failed: ONNX error ORT_FAIL (1): Failed to find the kernel\n");
}

// The runtime's own error lines would go to standard error, which the user reads: the binding
// logs every failure the runtime reports to it instead.
TEST(OnnxRuntimeBinding, TheRuntimeWritesOnlyFatalLinesItself)
{
    REQUIRE_ONNXRUNTIME();
    StandIn::prepare();
    ASSERT_NE(API::create(StandIn::lookup(), ""), nullptr);
    EXPECT_EQ(StandIn::envLevel, Ort::LoggingLevel::Fatal);
}

TEST(OnnxRuntimeBinding, StatusTextNamesTheCode)
{
    REQUIRE_ONNXRUNTIME();
    StandIn::prepare();
    const Ort::Api& ort = StandIn::table;
    EXPECT_EQ(Onnxruntime::statusText(ort, ort.CreateStatus(Ort::ErrorCode::NoSuchFile, "where")),
              "ONNX error ORT_NO_SUCHFILE (3): where");
    // A code without a name leaves its place empty, hence the two spaces before the number, which
    // still identifies the error.
    EXPECT_EQ(Onnxruntime::statusText(ort, ort.CreateStatus(static_cast<Ort::ErrorCode>(14), "later")),
              "ONNX error  (14): later");
}

TEST(OnnxRuntimeBinding, EveryRuntimeObjectIsReleased)
{
    REQUIRE_ONNXRUNTIME();
    StandIn::prepare();
    StandIn::countObjects();
    const std::vector<int> none(StandIn::KindCount, 0);
    // The second round shows that a framework created after another in the same process makes and
    // releases the same objects.
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<API> api = API::create(StandIn::lookup(), "");
        ASSERT_NE(api, nullptr);
        // The expected counts include a pooled GPU set, so without a usable GPU the comparisons
        // below would make no sense.
        ASSERT_EQ(api->acceleratorName(), "CoreML");
        // Environment, threading options, CPU options, one pooled GPU set, three run options.
        std::vector<int> afterSetUp = none;
        afterSetUp[StandIn::EnvKind] = afterSetUp[StandIn::ThreadingKind] = 1;
        afterSetUp[StandIn::OptionsKind] = 2;
        afterSetUp[StandIn::RunOptionsKind] = 3;
        EXPECT_EQ(StandIn::liveCounts(), afterSetUp);
        {
            const std::vector<float> image(2 * 2 * 3, 0.5f);
            const Tensor input = Tensor::wrapConst({DataType::Float32, {1, 2, 2, 3}}, image.data());
            const auto cpu = modelOf(*api, TestNetworks::nearestX4());
            // This model takes the pooled options and the next one needs a new set, so both the
            // reuse of options and the making of new ones are covered.
            const auto gpu = modelOf(*api, TestNetworks::nearestX4(), RunMode::GPU);
            const auto second = modelOf(*api, TestNetworks::nearestX4(), RunMode::GPU);
            ASSERT_TRUE(cpu && gpu && second);
            EXPECT_EQ(cpu->run(&input, 1).index(), 1u);
            EXPECT_EQ(gpu->run(&input, 1).index(), 1u);
            StandIn::failRuns = true;
            // The failed run keeps this model's options out of the pool, so they have to be
            // released on another path, which the final count checks.
            EXPECT_EQ(second->run(&input, 1).index(), 0u);
            StandIn::failRuns = false;
            // The names can be compared only after the session exists, so the refused model's
            // session must be released again. The count of 3 below covers just the three models
            // still alive.
            EXPECT_EQ(modelOf(*api, TestNetworks::swappedInputs(), RunMode::CPU, {"x"}, {}), nullptr);
            EXPECT_EQ(StandIn::live[StandIn::SessionKind], 3);
            EXPECT_EQ(StandIn::live[StandIn::ValueKind], 0);
            EXPECT_EQ(StandIn::live[StandIn::TypeInfoKind], 0);
            EXPECT_EQ(StandIn::live[StandIn::TensorInfoKind], 0);
            EXPECT_EQ(StandIn::live[StandIn::NameKind], 0);
        }
        // The inner scope has already destroyed the models, whose GPU options go back to the
        // framework's pool, so the framework goes last and releases what is pooled.
        api.reset();
        EXPECT_EQ(StandIn::liveCounts(), none) << "round " << round;
    }
}
