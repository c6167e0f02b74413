/*
 * Checks how the neural network layer reads its settings, starts a framework, answers questions
 * about it and shuts it down. Settings text goes through parseAiConfig, either directly or from
 * disk through read_ai_config, and init applies the GPU switch at the first start. The framework
 * is one per process: init starts it, framework() and frameworkApi() hand it out, and shutdown
 * must come before another init. Tests that depend on a first start or change the environment
 * therefore run in a child process and report through its exit code. The others share the process
 * and watch results, exception texts and log lines.
 */
#include "nn/AiConfig.h"
#include "nn/LoadedModelsCache.h"
#include "nn/Startup.h"

#include "NnTestSupport.h"

#include "kernel/StartFiles.h"

#include <cstdlib>
#include <sstream>
#include <string>

using namespace Vemra::NN;
using NnTest::LayerTest;
using NnTest::LogRecorder;

namespace {

// Returns a fixed text when nothing is thrown, so comparing with an expected message also fails if
// the call succeeds. Exceptions not derived from std::exception pass through to GoogleTest.
template <class F> std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

bool disables(const std::string& text)
{
    std::istringstream lines(text);
    return parseAiConfig(lines).gpuDisabled;
}

using StartupTest = LayerTest;

// Outlives the single test, so a test that counts entries has to clear it first.
std::vector<std::string> events;
void recordRelease()
{
    events.push_back("release");
}

} // namespace

TEST(AiConfig, LinesThatSwitchTheGpuOff)
{
    // Blanks around the line are dropped and the value's case does not matter. "Of" is already
    // enough to switch the GPU off.
    for (const char* line : {"  GPU=0  ", "GPU=N", "GPU=no", "GPU=off", "\tGPU=OFF", "GPU=Of", "GPU=n"})
        EXPECT_TRUE(disables(line)) << line;
    // The key is case-sensitive and must touch the equals sign. A lone "O" does not count, since
    // it could begin "on" as well as "off".
    for (const char* line : {"gpu=0", "GPU=1", "GPU=", "GPU=O", "GPU = 0", "#GPU=0", "", "GPU=yes"})
        EXPECT_FALSE(disables(line)) << line;
    // A later GPU=1 does not undo an earlier GPU=0.
    EXPECT_TRUE(disables("GPU=0\nGPU=1\n"));
    // Carriage returns from files with Windows line ends must not spoil the value.
    EXPECT_TRUE(disables("# settings\r\nGPU=0\r\n"));
}

TEST(AiConfig, ModelKeyAndVector)
{
    const LogRecorder recorder;
    // 64 digits give 32 key bytes and 32 digits give 16 IV bytes, in either case of letters. Byte
    // 1 comes from the second pair, "11", and byte 31 from the last, "FF". The second line also
    // has blanks before the key and after the equals sign.
    std::istringstream lines("MODEL_KEY=00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF\n"
                             "  MODEL_IV= 0f0e0d0c0b0a09080706050403020100\n");
    const AiConfig config = parseAiConfig(lines);
    ASSERT_TRUE(config.modelKey.has_value());
    ASSERT_TRUE(config.modelIv.has_value());
    EXPECT_EQ((*config.modelKey)[1], 0x11);
    EXPECT_EQ((*config.modelKey)[31], 0xFF);
    EXPECT_EQ((*config.modelIv)[0], 0x0F);
    const ModelCipherKey key = cipherKeyOf(config);
    EXPECT_EQ(key.key, *config.modelKey);
    EXPECT_EQ(key.iv, *config.modelIv);

    // The two values fail for different reasons: the first is too short, the second has the right
    // length but starts with "zz", which is not hexadecimal. A rejected value stays unset and
    // leaves a warning.
    std::istringstream bad("MODEL_KEY=1234\nMODEL_IV=zz0e0d0c0b0a09080706050403020100\n");
    const AiConfig ignored = parseAiConfig(bad);
    EXPECT_FALSE(ignored.modelKey.has_value());
    EXPECT_FALSE(ignored.modelIv.has_value());
    EXPECT_TRUE(recorder.contains(LogLevel::Warning, "vemra_ai.cfg: MODEL_KEY ignored, expected 64 hexadecimal digits\n"));
    EXPECT_TRUE(recorder.contains(LogLevel::Warning, "vemra_ai.cfg: MODEL_IV ignored, expected 32 hexadecimal digits\n"));

    // With neither value set, cipherKeyOf falls back to the built-in pair.
    const ModelCipherKey builtIn = cipherKeyOf(ignored);
    EXPECT_EQ(builtIn.key, ModelCipherKey::builtIn().key);
    EXPECT_EQ(builtIn.iv, ModelCipherKey::builtIn().iv);
}

TEST_F(StartupTest, ConfigurationFileOnDisk)
{
    // A missing file, a folder in place of a file and an empty path all give the defaults without
    // throwing.
    EXPECT_FALSE(read_ai_config(pathOf("absent.cfg")).gpuDisabled);
    EXPECT_FALSE(read_ai_config(folder.path().toStdString()).gpuDisabled);
    EXPECT_FALSE(read_ai_config("").gpuDisabled);
    NnTest::writeText(pathOf("vemra_ai.cfg"), "# comment\nGPU=off\n");
    EXPECT_TRUE(read_ai_config(pathOf("vemra_ai.cfg")).gpuDisabled);
}

TEST_F(StartupTest, OnlyTheStartOfAnOversizedConfigurationIsRead)
{
    const LogRecorder recorder;
    const std::string config = pathOf("vemra_ai.cfg");
    // The first line takes 42 bytes, so with the limit of 65536 the filler puts GPU=0 at offset
    // 65579, past the bound, while MODEL_IV lies well inside it.
    NnTest::writeText(config, "MODEL_IV=0f0e0d0c0b0a09080706050403020100\n" +
                                  std::string(Vemra::startTextLimit, ' ') + "\nGPU=0\n");
    const AiConfig read = read_ai_config(config);
    EXPECT_TRUE(read.modelIv.has_value());
    EXPECT_FALSE(read.gpuDisabled) << "the line past the bound is not read";
    EXPECT_TRUE(recorder.contains(LogLevel::Warning, "vemra_ai.cfg: only the first 65536 bytes are read\n"));
}

TEST_F(StartupTest, ConfigurationIsReadAtTheFirstStart)
{
    // The threadsafe style runs the test program again for the child, so init there is the first
    // start of its process, whatever other tests have done before. The lines above EXPECT_EXIT run
    // in the child too and write its own file.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string config = pathOf("vemra_ai.cfg");
    NnTest::writeText(config, "GPU=0\n");
    // Expectations that fail in a child do not reach the parent, so the exit code carries the
    // verdict: 0 needs the switch off before init and on after it.
    EXPECT_EXIT(
        {
            FileLookup lookup = fileLookup();
            lookup.configFile = [config] { return config; };
            setFileLookup(lookup);
            const bool before = gpuDisabled();
            init(FrameworkType::None, "", "", "");
            std::exit(!before && gpuDisabled() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(StartupTest, WithoutConfigurationTheGpuStaysOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The null framework counts as running too, so isFrameworkRunning alone does not tell whether
    // networks can run.
    EXPECT_EXIT(
        {
            init(FrameworkType::None, "", "", "");
            std::exit(isFrameworkRunning() && !gpuDisabled() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(StartupTest, TheRuntimesUsageReportingIsSwitchedOffBeforeItLoads)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The variable is removed first, so a value inherited from the caller's environment cannot
    // make the check pass.
    EXPECT_EXIT(
        {
            ::unsetenv("ORT_DISABLE_TELEMETRY");
            init(FrameworkType::None, "", "", "");
            const char* value = std::getenv("ORT_DISABLE_TELEMETRY");
            std::exit(value && std::string(value) == "1" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // A value that is already set must survive init, even one that leaves reporting on.
    EXPECT_EXIT(
        {
            ::setenv("ORT_DISABLE_TELEMETRY", "0", 1);
            init(FrameworkType::None, "", "", "");
            std::exit(std::string(std::getenv("ORT_DISABLE_TELEMETRY")) == "0" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "the user's own choice stays";
}

TEST_F(StartupTest, NoFrameworkBeforeInit)
{
    // Before init, framework() answers with null, while the calls that need a framework to answer
    // throw.
    EXPECT_FALSE(isFrameworkRunning());
    EXPECT_EQ(framework(), nullptr);
    EXPECT_EQ(errorOf([] { frameworkApi(); }), "FrameworkApi not inited!");
    EXPECT_EQ(errorOf([] { frameworkVersion(); }), "FrameworkApi not inited!");
    EXPECT_EQ(errorOf([] { capabilities(); }), "FrameworkApi not inited!");
}

// Without a runtime no network can run: the window titles say so, never "CPU".
TEST_F(StartupTest, NullFrameworkReportsNoAI)
{
    const LogRecorder recorder;
    init(FrameworkType::None, "opts", "lib", "");
    EXPECT_TRUE(recorder.contains(LogLevel::Warning, "NN::init( None, \"opts\", \"lib\" )\n"));
    EXPECT_EQ(frameworkApi().type(), FrameworkType::None);
    EXPECT_EQ(frameworkVersion(), "No AI");
    // A second init without a shutdown throws and leaves the running framework in place.
    EXPECT_EQ(errorOf([] { init(FrameworkType::None, "", "", ""); }), "FrameworkApi: framework already inited");
    EXPECT_EQ(frameworkApi().type(), FrameworkType::None);
}

TEST_F(StartupTest, OnnxRuntimeStartsOnce)
{
    const LogRecorder recorder;
    // The second call finds the framework running and reports success without starting another,
    // hence the single log lines. Success does not prove that a network can run: the version still
    // reads "No AI".
    EXPECT_TRUE(initOnnxRuntime(""));
    EXPECT_TRUE(initOnnxRuntime(""));
    EXPECT_EQ(recorder.count("NN::init( Onxxruntime, \"\", \"libonnxruntime.so.1\" )\n"), 1u);
    EXPECT_EQ(recorder.count("FrameworkApi ctor\n"), 1u);
    EXPECT_EQ(frameworkVersion(), "No AI");
}

TEST_F(StartupTest, UnknownFrameworkTypeIsRefused)
{
    // An unknown type is refused by init itself, and nothing is left running.
    EXPECT_EQ(errorOf([] { init(static_cast<FrameworkType>(7), "", "", ""); }),
              "FrameworkApi: can't init unknown framework '7'");
    EXPECT_FALSE(isFrameworkRunning());
}

TEST_F(StartupTest, TensorflowFailsAtCollection)
{
    // init returns normally here; the error surfaces when framework() collects the result, and
    // afterwards no framework counts as running.
    init(FrameworkType::Tensorflow, "", "", "");
    EXPECT_EQ(errorOf([] { framework(); }), "Api_Tensorflow - Not implemented yet");
    EXPECT_FALSE(isFrameworkRunning());
}

TEST_F(StartupTest, NullCreationIsLogged)
{
    const LogRecorder recorder;
    // A factory that returns null instead of throwing must also end as a failed start, with a
    // critical log line.
    replaceFrameworkFactory(FrameworkType::Onxxruntime, [](const std::string&, const std::filesystem::path&,
                                                           const std::filesystem::path&) { return std::unique_ptr<FrameworkApi>(); });
    EXPECT_FALSE(initOnnxRuntime(""));
    EXPECT_TRUE(recorder.contains(LogLevel::Critical, "FrameworkApi: async res is nullptr\n"));
}

TEST_F(StartupTest, ShutdownReleasesModelOwnersFirstAndAllowsRestart)
{
    events.clear();
    // The hook stands in for whatever owns models, which has to let go of them when the framework
    // is shut down.
    setModelOwnersRelease(&recordRelease);
    NnTest::startFakeRuntime("FakeGPU");
    EXPECT_EQ(frameworkVersion(), "FakeGPU");
    const LogRecorder recorder;
    shutdown();
    EXPECT_EQ(events, std::vector<std::string>{"release"});
    EXPECT_TRUE(recorder.contains(LogLevel::Debug, "~FrameworkApi\n"));
    EXPECT_FALSE(isFrameworkRunning());
    // With nothing running, a second shutdown is harmless and does not call the hook again.
    shutdown();
    EXPECT_EQ(events.size(), 1u);

    // The real factory is put back before the restart; "No AI" in place of "FakeGPU" shows that a
    // new framework was made.
    replaceFrameworkFactory(FrameworkType::Onxxruntime, &create_api<FrameworkType::Onxxruntime>);
    EXPECT_TRUE(initOnnxRuntime(""));
    EXPECT_EQ(frameworkVersion(), "No AI");
}

TEST_F(StartupTest, CapabilitiesFollowTheCurrentFramework)
{
    NnTest::startFakeRuntime("FakeGPU");
    // Taken before the restart, so the second query shows that the answer is not kept over a
    // shutdown.
    Capabilities first = capabilities();
    EXPECT_EQ(first.type, FrameworkType::Onxxruntime);
    EXPECT_TRUE(first.gpuUsable);
    EXPECT_EQ(first.memoryClass, 3);
    shutdown();
    init(FrameworkType::None, "", "", "");
    const Capabilities second = capabilities();
    EXPECT_EQ(second.type, FrameworkType::None);
    EXPECT_FALSE(second.gpuUsable);
}

TEST_F(StartupTest, ShutdownEmptiesTheModelCacheFirst)
{
    NnTest::startFakeRuntime("");
    // Shutdown follows the four prefetches directly, and the cache must list no names afterwards,
    // whatever stage they have reached.
    for (int i = 0; i < 4; ++i) {
        NnTest::writeFile(pathOf(fmt::format("S{:d}.ox", i)), std::vector<std::uint8_t>(100000, 's'));
        LoadedModelsCache::instance().prefetch(fmt::format("S{:d}", i));
    }
    shutdown();
    EXPECT_TRUE(LoadedModelsCache::instance().names().empty());
}

// The same lookup is asked for the configuration before and after the file is written: it gives an
// empty path first and the real one later, so it looks at the disk on each call. The model path is
// returned although no such file exists.
TEST(StandardFileLookup, ModelFolderAndConfigurationFolder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a process of its own: the program's folders are read once per process.
    EXPECT_EXIT(
        {
            QTemporaryDir root;
            const std::string base = root.path().toStdString();
            qputenv("GRANDISOR_RESOURCES_DIR", QByteArray::fromStdString(base + "/resources"));
            qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(base + "/config"));
            qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(base + "/shared"));
            const FileLookup lookup = standardFileLookup();
            const bool noConfig = lookup.configFile().empty();
            const bool modelPath = lookup.modelFile("PhotoX4.ox") == base + "/resources/models/PhotoX4.ox";
            QDir().mkpath(root.path() + "/config/VEMRA");
            NnTest::writeText(base + "/config/VEMRA/vemra_ai.cfg", "GPU=0\n");
            const bool config = lookup.configFile() == base + "/config/VEMRA/vemra_ai.cfg";
            std::exit(noConfig && modelPath && config ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
