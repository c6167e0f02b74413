/*
 * Runs the model manager against a fake runtime that counts the models it makes, and checks how
 * sessions are reused or replaced, which failures come back as text or as exceptions, and how
 * runs, replacement and destruction wait for each other. A run goes through runModel to the
 * manager, which has the runtime create a model from the deciphered file bytes and then runs it.
 * The manager side owns runtime and models, so the tests steer and watch them through globals and
 * static members. The fixture resets most of these before each test; a framework must be started
 * before a run can succeed.
 */
#include "nn/LoadedModelsCache.h"
#include "nn/Manager.h"
#include "nn/Startup.h"

#include "NnTestSupport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

using namespace Vemra::NN;
using NnTest::LayerTest;
using NnTest::LogRecorder;

namespace {

// What the counting runtime's models do on a run.
struct ModelBehaviour {
    std::int64_t scale = 4;        // output edge over input edge
    std::int32_t outputRank = 4;   // of the first output
    bool throwOnRun = false;
    bool outOfMemoryOnRun = false;
    // Reached only when neither throwing flag is set, as run() checks those first.
    std::function<void()> duringRun; // called inside every run, on the run's thread
};

// Read by the models at every run.
ModelBehaviour behaviour;

// What happened to the models, in order, from any thread.
struct Events {
    std::mutex mutex;
    std::vector<std::string> seen;
    void add(std::string event)
    {
        // Runs and model destructors may report from different threads, so the push needs the
        // lock.
        const std::lock_guard lock(mutex);
        seen.push_back(std::move(event));
    }
};
Events events;

// A model that answers every run with one Float32 output of the input's shape scaled as told.
class ScalingModel final : public IModel {
public:
    ~ScalingModel() override { events.add("model destroyed"); }
    // Inputs and outputs share one vector that is never filled, so the model declares no
    // endpoints; the shape checks in these tests cannot draw on them.
    const std::vector<ModelEndpoint>& inputs() const override { return endpoints; }
    const std::vector<ModelEndpoint>& outputs() const override { return endpoints; }
    TensorListResult run(const Tensor* inputs, std::size_t, RunGroup*) override
    {
        // The settings are tried in a fixed order: plain exception, allocation failure, hook, then
        // the normal answer.
        if (behaviour.throwOnRun)
            throw std::runtime_error("the model broke");
        if (behaviour.outOfMemoryOnRun)
            throw std::bad_alloc();
        if (behaviour.duringRun) {
            behaviour.duringRun();
            // Added only when a hook is set, so plain warm-up runs leave no entry and do not
            // disturb tests that compare the order of events.
            events.add("run ended");
        }
        TensorInfo info{DataType::Float32, inputs[0].shape};
        info.shape.rank = behaviour.outputRank;
        // Dimensions 1 and 2 are height and width of an NHWC tensor; batch and channels stay. With
        // scale 4, [1, 8, 8, 3] becomes [1, 32, 32, 3].
        info.shape.dims[1] *= behaviour.scale;
        info.shape.dims[2] *= behaviour.scale;
        std::vector<Tensor> outputs;
        outputs.emplace_back(info);
        // Index 1 of the result holds the tensors; index 0 holds an error text, which errorOf()
        // reads.
        return TensorListResult(std::in_place_index<1>, std::move(outputs));
    }

private:
    std::vector<ModelEndpoint> endpoints;
};

// Counts the models it creates; can hold a creation until released.
class CountingRuntime final : public NnTest::FakeRuntime {
public:
    CountingRuntime() : FakeRuntime("FakeGPU") {}
    std::unique_ptr<IModel> createModel(RunMode mode, const void*, std::size_t size, const NamesList&,
                                        std::string_view name, const NamesList&) override
    {
        {
            // The inner block frees the lock before a creation can be held below, so that others
            // can still record theirs.
            const std::lock_guard lock(createdMutex);
            // Recorded before anything can fail, so a creation that throws counts too. The size is
            // that of the deciphered bytes: 300 plain bytes make a 304-byte file with padding, and
            // 300 must arrive here.
            created.push_back(fmt::format("{:s} {:s} {:d}", runModeName(mode), name, size));
        }
        // The exchange lets exactly one creation fail, even with several at once; the next one
        // succeeds.
        if (outOfMemoryOnce.exchange(false))
            throw std::bad_alloc();
        if (holdCreation) {
            // A promise takes one value and gives out one future, so a test that holds creations
            // may start only one model per pair of fresh promises.
            creationStarted.set_value();
            releaseCreation.get_future().wait();
            // Set only after the release, so a true value proves that the creation ran on to its
            // end.
            creationFinished = true;
        }
        return std::make_unique<ScalingModel>();
    }

    // Creations run on threads of their own, several at once.
    static inline std::mutex createdMutex;
    // Static because the runtime is built inside the factory and handed over to the layer, which
    // leaves the test no pointer to it.
    static inline std::vector<std::string> created;
    static inline bool holdCreation = false;
    static inline std::atomic<bool> outOfMemoryOnce = false; // creations run on several threads
    static inline std::promise<void> creationStarted;
    static inline std::promise<void> releaseCreation;
    static inline std::atomic<bool> creationFinished{false};
};

// Gives each test a fresh set of globals, the counting runtime in place of the real one, and model
// files in a temporary folder.
class ManagerTest : public LayerTest {
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        CountingRuntime::created.clear();
        behaviour = {};
        events.seen.clear();
        CountingRuntime::holdCreation = false;
        CountingRuntime::outOfMemoryOnce = false;
        // The factory is used by init(), so it has to be replaced before start(). The base class
        // puts the real one back in TearDown.
        replaceFrameworkFactory(FrameworkType::Onxxruntime,
                                [](const std::string&, const std::filesystem::path&, const std::filesystem::path&)
                                    -> std::unique_ptr<FrameworkApi> { return std::make_unique<CountingRuntime>(); });
        // PhotoX8 is left out on purpose of the missing-file test: asking for it must fail to
        // load.
        for (const char* name : {"PhotoX2", "PhotoX4", "HardX4"})
            NnTest::writeFile(pathOf(std::string(name) + ".ox"), NnTest::encipherModel(NnTest::binaryBytes(300, 7)));
    }
    void TearDown() override
    {
        // Also reached by tests that have already destroyed the manager, so the call has to cope
        // with none being left.
        ManagerCore::destroyInstance();
        LayerTest::TearDown();
    }

    // A failed ASSERT here leaves only this helper, not the test that called it.
    void start()
    {
        init(FrameworkType::Onxxruntime, "", "", "");
        ASSERT_TRUE(isFrameworkRunning());
    }

    // Refills the fixture's one tile on each call, so it must not be used from several threads at
    // once; runOwnTile() is for that. The default edge of 8 gives 8 * 8 * 3 = 192 floats.
    TensorListResult runTile(RunMode mode, ModelType type, std::int32_t edge = 8)
    {
        tile.assign(static_cast<std::size_t>(edge) * edge * 3, 0.5f);
        const Tensor input = Tensor::wrapConst({DataType::Float32, {1, edge, edge, 3}}, tile.data());
        return runModel(ManagerCore::instance(), mode, type, &input, 1);
    }

    // A run of its own tile, for runs on several threads.
    static TensorListResult runOwnTile(ModelType type)
    {
        const std::vector<float> own(8 * 8 * 3, 0.25f);
        const Tensor input = Tensor::wrapConst({DataType::Float32, {1, 8, 8, 3}}, own.data());
        return runModel(ManagerCore::instance(), RunMode::CPU, type, &input, 1);
    }

    // Compares whole lines, newline included, and has no time limit: a text that is never logged
    // hangs the test.
    static void waitForLine(const LogRecorder& recorder, const std::string& text)
    {
        while (recorder.count(text) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    static std::string errorOf(const TensorListResult& result)
    {
        return result.index() == 0 ? std::get<0>(result) : std::string("(no error)");
    }

    std::vector<float> tile;
};

} // namespace

// The first run finds no session and has one made; the second must reuse it. Hence two run lines
// in the log but a single constructor line and a single creation.
TEST_F(ManagerTest, TwoRunsOfOneModelCreateOneSession)
{
    start();
    const LogRecorder recorder;
    for (int i = 0; i < 2; ++i) {
        const TensorListResult result = runTile(RunMode::CPU, ModelType::PhotoX4);
        ASSERT_EQ(result.index(), 1u) << errorOf(result);
        EXPECT_EQ(std::get<1>(result).front().shape.toString(), "[1, 32, 32, 3]");
    }
    EXPECT_EQ(CountingRuntime::created, std::vector<std::string>{"CPU PhotoX4 300"});
    EXPECT_EQ(recorder.count("ModelSession ctor( CPU, \"PhotoX4\" )\n"), 1u);
    EXPECT_EQ(recorder.count("ManagerCore::run( CPU, \"PhotoX4\" )\n"), 2u);
}

TEST_F(ManagerTest, AnotherModeReplacesTheSessionAndKeepsTheBytes)
{
    start();
    ASSERT_EQ(runTile(RunMode::GPU, ModelType::PhotoX4).index(), 1u);
    // Started after the GPU run, so that the log holds only what the change to CPU causes.
    const LogRecorder recorder;
    ASSERT_EQ(runTile(RunMode::CPU, ModelType::PhotoX4).index(), 1u);
    EXPECT_EQ(CountingRuntime::created, (std::vector<std::string>{"GPU PhotoX4 300", "CPU PhotoX4 300"}));
    EXPECT_TRUE(recorder.contains(LogLevel::Debug, "ManagerCore::prepare, rebuild list:\nOLD: * macOS: unimplemented\n"
                                                   "NEW CPU: [PhotoX4], GPU: []\n"));
    EXPECT_EQ(LoadedModelsCache::instance().names(), std::vector<std::string>{"PhotoX4"});
    // No lookup of the file in the second run: the new session was built from bytes still held in
    // the cache.
    EXPECT_EQ(recorder.count("locate_model(\"PhotoX4\") -> \"" + pathOf("PhotoX4.ox") + "\"\n"), 0u);
}

TEST_F(ManagerTest, PreparedSessionsStayForTheirRuns)
{
    start();
    const std::string_view names[] = {"PhotoX2", "PhotoX4"};
    // The first list is for the CPU, the second, empty here, for the GPU. Preparing both models in
    // one call keeps both sessions alive; preparing one alone would replace the other.
    ManagerCore::instance().prepare(names, 2, nullptr, 0);
    ASSERT_EQ(runTile(RunMode::CPU, ModelType::PhotoX4).index(), 1u);
    // PhotoX2 is expected to double the edge, so the default scale of 4 would be refused as a
    // wrong output shape.
    behaviour.scale = 2;
    ASSERT_EQ(runTile(RunMode::CPU, ModelType::PhotoX2).index(), 1u);
    EXPECT_EQ(CountingRuntime::created.size(), 2u);
}

// An unknown mode makes the manager prepare a GPU session, but the search afterwards still asks
// for the unknown mode and finds nothing.
TEST_F(ManagerTest, UnknownModeFindsNoSession)
{
    start();
    const LogRecorder recorder;
    EXPECT_EQ(errorOf(runTile(RunMode::Unknown, ModelType::PhotoX4)), "ManagerCore::run - not found in list after prepare!");
    EXPECT_EQ(recorder.count("ModelSession ctor( GPU, \"PhotoX4\" )\n"), 1u);
}

// The failed load leaves an empty model behind. The first run reports the file, the second meets
// that empty model and gives a different message.
TEST_F(ManagerTest, MissingModelFileThenEmptyModel)
{
    start();
    EXPECT_EQ(errorOf(runTile(RunMode::CPU, ModelType::PhotoX8)), "Error loading " + pathOf("PhotoX8.ox"));
    const LogRecorder recorder;
    EXPECT_EQ(errorOf(runTile(RunMode::CPU, ModelType::PhotoX8)), "model PhotoX8 for CPU is empty (error loading?)");
    EXPECT_TRUE(recorder.contains(LogLevel::Critical, "model PhotoX8 for CPU is empty (error loading?)\n"));
}

TEST_F(ManagerTest, WithoutFrameworkEveryRunFails)
{
    EXPECT_EQ(errorOf(runTile(RunMode::CPU, ModelType::PhotoX4)), "FrameworkApi not inited!");
}

TEST_F(ManagerTest, NullFrameworkRunsFailAsDisabled)
{
    init(FrameworkType::None, "", "", "");
    EXPECT_EQ(errorOf(runTile(RunMode::CPU, ModelType::PhotoX4)), "AI module disabled");
}

// An ordinary exception does not leave runModel(): its text becomes the result's error and is
// logged as critical.
TEST_F(ManagerTest, ExceptionOfARunBecomesItsError)
{
    start();
    behaviour.throwOnRun = true;
    const LogRecorder recorder;
    EXPECT_EQ(errorOf(runTile(RunMode::CPU, ModelType::PhotoX4)), "the model broke");
    EXPECT_TRUE(recorder.contains(LogLevel::Critical, "ManagerCore::run, exception caught: the model broke\n"));
}

// Memory that runs out is no fault of the network: the caller learns it as std::bad_alloc, and
// a model that could not be made for it is made again by the next run.
TEST_F(ManagerTest, MemoryThatRunsOutIsAnAllocationFailureAndTheModelIsMadeAgain)
{
    start();
    CountingRuntime::outOfMemoryOnce = true;
    EXPECT_THROW(runTile(RunMode::CPU, ModelType::PhotoX4), std::bad_alloc);
    const TensorListResult again = runTile(RunMode::CPU, ModelType::PhotoX4);
    EXPECT_EQ(again.index(), 1u) << errorOf(again);
    // Two equal entries: the creation that threw and the one that replaced it.
    EXPECT_EQ(CountingRuntime::created, (std::vector<std::string>{"CPU PhotoX4 300", "CPU PhotoX4 300"}));
    // An allocation failure inside the run has to pass through as well, not only one during
    // creation.
    behaviour.outOfMemoryOnRun = true;
    EXPECT_THROW(runTile(RunMode::CPU, ModelType::PhotoX4), std::bad_alloc);
}

TEST_F(ManagerTest, OutputOfTheWrongShapeIsAnError)
{
    start();
    struct Case {
        std::int64_t scale;
        std::int32_t rank;
        const char* error;
    };
    // The input edge is 8 and PhotoX4 has factor 4, so 32 is expected. Scale 2 gives 16 and scale
    // 8 gives 64; rank 3 keeps the right edges but drops the channels.
    const Case cases[] = {
        {2, 4, "Model PhotoX4: output Float32 [1, 16, 16, 3], expected [1, 32, 32, 3]"},
        {4, 3, "Model PhotoX4: output Float32 [1, 32, 32], expected [1, 32, 32, 3]"},
        {8, 4, "Model PhotoX4: output Float32 [1, 64, 64, 3], expected [1, 32, 32, 3]"},
    };
    for (const Case& c : cases) {
        ManagerCore::destroyInstance();
        // Members not listed take their defaults, so no hook or allocation failure carries over.
        behaviour = {c.scale, c.rank, false};
        EXPECT_EQ(errorOf(runTile(RunMode::CPU, ModelType::PhotoX4)), c.error);
    }
    const std::vector<float> flat(12, 0.0f);
    const Tensor notAnImage = Tensor::wrapConst({DataType::Float32, {12}}, flat.data());
    // The model is still set to scale 8 from the last case, yet the error names the input: the
    // input is judged before the output.
    EXPECT_EQ(errorOf(runModel(ManagerCore::instance(), RunMode::CPU, ModelType::PhotoX4, &notAnImage, 1)),
              "Model PhotoX4: input Float32 [12] is not an NHWC image");
}

TEST_F(ManagerTest, SecondManagerIsRefused)
{
    // Creates the one permitted manager; it needs no framework. Constructing another must then log
    // and throw.
    ManagerCore::instance();
    const LogRecorder recorder;
    EXPECT_THROW({ ManagerCore second; }, std::runtime_error);
    EXPECT_TRUE(recorder.contains(LogLevel::Critical, "ManagerCore already created\n"));
}

TEST_F(ManagerTest, DestroyingWaitsForACreationThatRuns)
{
    start();
    CountingRuntime::holdCreation = true;
    // SetUp does not renew the promises, so they are replaced here, before prepare() can start the
    // creation that uses them.
    CountingRuntime::creationStarted = {};
    CountingRuntime::releaseCreation = {};
    CountingRuntime::creationFinished = false;
    const std::string_view name = "PhotoX4";
    // Returns while the creation is still held on another thread; if it waited for the model, the
    // release below would never be reached.
    ManagerCore::instance().prepare(&name, 1, nullptr, 0);
    CountingRuntime::creationStarted.get_future().wait();
    // Released from a second thread because destroyInstance() is expected to block this one until
    // the creation is over.
    std::thread releaser([] { CountingRuntime::releaseCreation.set_value(); });
    ManagerCore::destroyInstance();
    EXPECT_TRUE(CountingRuntime::creationFinished);
    releaser.join();
}

TEST_F(ManagerTest, ShutdownDestroysTheManagerFirst)
{
    start();
    ASSERT_EQ(runTile(RunMode::CPU, ModelType::PhotoX4).index(), 1u);
    const LogRecorder recorder;
    shutdown();
    const auto lines = recorder.snapshot();
    // A missing line yields lines.size(). The second comparison below therefore proves that the
    // framework's line exists, and the first that the manager's line comes before it.
    const auto position = [&](const std::string& text) {
        return std::find_if(lines.begin(), lines.end(), [&](const LogRecorder::Line& l) { return l.text == text; }) -
               lines.begin();
    };
    EXPECT_LT(position("~ManagerCore\n"), position("~FrameworkApi\n"));
    EXPECT_LT(position("~FrameworkApi\n"), static_cast<std::ptrdiff_t>(lines.size()));
    EXPECT_TRUE(LoadedModelsCache::instance().names().empty());
}

// The first runs of a tiled enlargement come on several threads at once: they share one
// manager.
TEST_F(ManagerTest, FirstRunsOnSeveralThreadsMakeOneManager)
{
    start();
    const LogRecorder recorder;
    std::promise<void> go;
    // Each task copies the shared future and waits on it, so the six runs start together rather
    // than one after the other as they are launched.
    const std::shared_future<void> ready = go.get_future().share();
    std::vector<std::future<TensorListResult>> runs;
    for (int i = 0; i < 6; ++i)
        runs.push_back(std::async(std::launch::async, [ready] {
            ready.wait();
            return runOwnTile(ModelType::PhotoX4);
        }));
    go.set_value();
    for (auto& run : runs)
        EXPECT_EQ(run.get().index(), 1u);
    EXPECT_EQ(recorder.count("ManagerCore ctor\n"), 1u);
    // Six simultaneous first runs must also agree on one session.
    EXPECT_EQ(CountingRuntime::created.size(), 1u);
}

TEST_F(ManagerTest, RunsOfOnePreparedModelOverlap)
{
    start();
    // Creates the session beforehand, so that the two runs below only have to find it.
    ASSERT_EQ(runTile(RunMode::CPU, ModelType::PhotoX4).index(), 1u);
    std::mutex mutex;
    std::condition_variable changed;
    int inside = 0;
    int most = 0;
    // Each run waits for the other to come in; runs that cannot overlap give up after a while.
    behaviour.duringRun = [&] {
        std::unique_lock lock(mutex);
        most = std::max(most, ++inside);
        changed.notify_all();
        // Waits on the peak, not on the current count: the first run to leave lowers inside to 1,
        // while most stays 2 and lets the other go too. Without overlap most stays 1 and the test
        // fails instead of hanging.
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return most == 2; });
        --inside;
    };
    auto first = std::async(std::launch::async, [] { return runOwnTile(ModelType::PhotoX4); });
    auto second = std::async(std::launch::async, [] { return runOwnTile(ModelType::PhotoX4); });
    // The hook refers to locals of this test, so both runs must be finished before it returns.
    EXPECT_EQ(first.get().index(), 1u);
    EXPECT_EQ(second.get().index(), 1u);
    EXPECT_EQ(most, 2);
    EXPECT_EQ(CountingRuntime::created.size(), 1u);
}

// Replacing the sessions waits for the run in progress, and a run that comes while the
// replacement waits goes after it (on a session made afresh) instead of keeping it waiting.
TEST_F(ManagerTest, ReplacingTheSessionsWaitsForRunsAndNewRunsWaitForIt)
{
    start();
    ASSERT_EQ(runTile(RunMode::CPU, ModelType::PhotoX4).index(), 1u);
    std::promise<void> entered;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    // Only the first run through the hook is held; the later one must pass straight on.
    std::atomic<bool> first{true};
    behaviour.duringRun = [&] {
        if (first.exchange(false)) {
            entered.set_value();
            released.wait();
        }
    };
    const LogRecorder recorder;
    auto running = std::async(std::launch::async, [] { return runOwnTile(ModelType::PhotoX4); });
    entered.get_future().wait();
    auto replacing = std::async(std::launch::async, [] {
        const std::string_view name = "PhotoX2";
        ManagerCore::instance().prepare(&name, 1, nullptr, 0);
    });
    // The line must appear while the run is still held, which shows that prepare() has been
    // entered.
    waitForLine(recorder, "ManagerCore::prepare( [PhotoX2], [] )\n");
    // The log line does not prove that the replacement is already waiting, so it gets time to
    // reach that point; the later run below gets the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto later = std::async(std::launch::async, [] { return runOwnTile(ModelType::PhotoX4); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    release.set_value();
    EXPECT_EQ(running.get().index(), 1u);
    replacing.get();
    EXPECT_EQ(later.get().index(), 1u);
    // Warm-up, replacement, then the later run on a new session. Had the later run overtaken the
    // replacement, it would have used the first PhotoX4 session and the third entry would be
    // absent.
    EXPECT_EQ(CountingRuntime::created,
              (std::vector<std::string>{"CPU PhotoX4 300", "CPU PhotoX2 300", "CPU PhotoX4 300"}));
    const std::lock_guard lock(events.mutex);
    ASSERT_GE(events.seen.size(), 2u);
    // The warm-up run had no hook and left no entry, so this is the end of the held run. Its model
    // may be destroyed only after that.
    EXPECT_EQ(events.seen[0], "run ended");
    EXPECT_EQ(events.seen[1], "model destroyed");
}
