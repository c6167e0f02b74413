#include "nn/Startup.h"

#include "nn/AiConfig.h"
#include "nn/LoadedModelsCache.h"
#include "nn/Log.h"
#include "nn/MappedFile.h"
#include "nn/ModelCipher.h"

#include <array>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace Vemra::NN {

namespace {

constexpr std::size_t frameworkTypeCount = 3;

struct FrameworkSlot {
    std::mutex mutex;
    std::unique_ptr<FrameworkApi> current;
    Capabilities snapshot;
    std::future<std::unique_ptr<FrameworkApi>> pending;
    std::array<FrameworkFactory, frameworkTypeCount> factories{
        &create_api<FrameworkType::None>, &create_api<FrameworkType::Tensorflow>,
        &create_api<FrameworkType::Onxxruntime>};
    std::atomic<void (*)()> releaseModelOwners{nullptr};

    // The cache is made first so that it is still there when the slot goes at process exit.
    FrameworkSlot() { LoadedModelsCache::instance(); }

    // At process exit the framework goes the way shutdown() takes it.
    ~FrameworkSlot()
    {
        try {
            // A deferred creation that nobody asked for is not started now.
            if (pending.valid() && pending.wait_for(std::chrono::seconds(0)) != std::future_status::deferred)
                current = pending.get();
        } catch (...) { // a failed creation nobody collected leaves nothing to release
        }
        if (current) {
            if (auto* release = releaseModelOwners.load())
                release();
            LoadedModelsCache::instance().clear();
            current.reset();
        }
    }
};

FrameworkSlot& slot()
{
    static FrameworkSlot instance;
    return instance;
}

std::atomic<bool> gpuSwitchedOff{false};
std::once_flag configurationRead;

void readConfigurationOnce()
{
    std::call_once(configurationRead, [] {
        const AiConfig config = read_ai_config();
        if (config.gpuDisabled) {
            log(LogLevel::Info, "vemra_ai.cfg: GPU disabled\n");
            disableGpu();
        }
        if (config.modelKey || config.modelIv)
            setModelCipherKey(cipherKeyOf(config));
    });
}

// ONNX Runtime's usage reporting writes a debug log and a session file into the temporary
// folder (truncating, mode 0666, following links) and keeps a database in the user's cache
// folder. Its documented switch turns all of that off; it is read when the runtime starts,
// so it is set here, on the caller's thread, before the runtime loads on a thread of its own.
// A value the user set stays.
void switchOffRuntimeTelemetry()
{
    ::setenv("ORT_DISABLE_TELEMETRY", "1", 0);
}

} // namespace

void init(FrameworkType type, const std::string& options, const std::filesystem::path& library,
          const std::filesystem::path& extra)
{
    log(LogLevel::Warning, "NN::init( {:s}, \"{:s}\", \"{:s}\" )\n", frameworkTypeName(type), options,
        library.string());
    if (framework())
        throw std::runtime_error("FrameworkApi: framework already inited");
    const auto index = static_cast<std::int32_t>(type);
    if (index < 0 || static_cast<std::size_t>(index) >= frameworkTypeCount)
        throw std::runtime_error(fmt::format("FrameworkApi: can't init unknown framework '{:d}'", index));
    readConfigurationOnce();
    switchOffRuntimeTelemetry();

    FrameworkSlot& s = slot();
    FrameworkFactory factory;
    {
        const std::lock_guard lock(s.mutex);
        factory = s.factories[static_cast<std::size_t>(index)];
    }
    const auto create = [factory = std::move(factory), options, library, extra]() -> std::unique_ptr<FrameworkApi> {
        return factory ? factory(options, library, extra) : nullptr;
    };
    // When the system refuses a thread, the framework is made by the first caller that asks for
    // it. `create` goes in as a copy: the attempt at a thread consumes what it is given.
    auto creation = std::async(std::launch::async | std::launch::deferred, create);
    const std::lock_guard lock(s.mutex);
    s.pending = std::move(creation);
}

FrameworkApi* framework()
{
    FrameworkSlot& s = slot();
    const std::lock_guard lock(s.mutex);
    if (s.pending.valid()) {
        auto creation = std::move(s.pending);
        s.current = creation.get();
        if (!s.current)
            log(LogLevel::Critical, "FrameworkApi: async res is nullptr\n");
        s.snapshot = {};
        if (s.current) {
            s.snapshot.type = s.current->type();
            s.snapshot.gpuUsable = !s.current->acceleratorName().empty();
            s.snapshot.memoryClass = bytesToGiB(static_cast<std::int64_t>(gpuMemoryBytes()));
        }
    }
    return s.current.get();
}

bool isFrameworkRunning()
{
    return framework() != nullptr;
}

FrameworkApi& frameworkApi()
{
    FrameworkApi* current = framework();
    if (!current)
        throw std::runtime_error("FrameworkApi not inited!");
    return *current;
}

bool initOnnxRuntime(const std::string& options)
{
    if (!isFrameworkRunning())
        init(FrameworkType::Onxxruntime, options, onnxRuntimeLibrary, {});
    return isFrameworkRunning();
}

void shutdown()
{
    FrameworkApi* current = nullptr;
    try {
        current = framework();
    } catch (const std::exception& e) {
        log(LogLevel::Critical, "NN::shutdown, framework creation failed: {:s}\n", e.what());
    }
    if (!current)
        return;
    FrameworkSlot& s = slot();
    // Without the slot's lock: the models' owners, and model loads still running, may wait for
    // work that uses the framework.
    if (auto* release = s.releaseModelOwners.load())
        release();
    LoadedModelsCache::instance().clear();
    std::unique_ptr<FrameworkApi> ending;
    {
        const std::lock_guard lock(s.mutex);
        ending = std::move(s.current);
        s.snapshot = {};
    }
}

void cancelRuns()
{
    FrameworkSlot& s = slot();
    const std::lock_guard lock(s.mutex);
    if (s.current)
        s.current->cancelRuns();
}

void resumeRuns()
{
    FrameworkSlot& s = slot();
    const std::lock_guard lock(s.mutex);
    if (s.current)
        s.current->resumeRuns();
}

std::string frameworkVersion()
{
    const FrameworkApi& api = frameworkApi();
    if (api.type() == FrameworkType::None)
        return "No AI";
    std::string name = api.acceleratorName();
    return name.empty() ? std::string("CPU") : name;
}

bool gpuDisabled()
{
    return gpuSwitchedOff.load();
}

void disableGpu()
{
    gpuSwitchedOff.store(true);
}

Capabilities capabilities()
{
    frameworkApi();
    FrameworkSlot& s = slot();
    const std::lock_guard lock(s.mutex);
    return s.snapshot;
}

FrameworkFactory replaceFrameworkFactory(FrameworkType type, FrameworkFactory factory)
{
    const auto index = static_cast<std::int32_t>(type);
    if (index < 0 || static_cast<std::size_t>(index) >= frameworkTypeCount)
        throw std::runtime_error(fmt::format("FrameworkApi: can't init unknown framework '{:d}'", index));
    FrameworkSlot& s = slot();
    const std::lock_guard lock(s.mutex);
    return std::exchange(s.factories[static_cast<std::size_t>(index)], std::move(factory));
}

void setModelOwnersRelease(void (*release)())
{
    slot().releaseModelOwners.store(release);
}

} // namespace Vemra::NN
