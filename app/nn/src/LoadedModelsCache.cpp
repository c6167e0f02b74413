#include "nn/LoadedModelsCache.h"

#include "nn/FileLookup.h"
#include "nn/Log.h"
#include "nn/MappedFile.h"
#include "nn/Startup.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace Vemra::NN {

namespace {

std::string locate_model(const std::string& name, const std::string& fileName)
{
    const FileLookup& lookup = fileLookup();
    const std::string path = lookup.modelFile ? lookup.modelFile(fileName) : fileName;
    log(LogLevel::Debug, "locate_model(\"{:s}\") -> \"{:s}\"\n", name, path);
    return path;
}

} // namespace

std::vector<std::uint8_t> load_model(const std::string& name)
{
    FrameworkApi& framework = frameworkApi();
    std::filesystem::path path(name);
    if (path.extension().empty())
        path += framework.modelSuffix();
    std::string located = path.string();
    if (!path.has_parent_path())
        located = locate_model(name, located);

    std::optional<std::vector<std::uint8_t>> bytes = loadFileBytes(located);
    if (!bytes) {
        log(LogLevel::Critical, "load_model( \"{:s}\" ), error loading \"{:s}\"\n", name, located);
        throw std::runtime_error(fmt::format("Error loading {:s}", located));
    }
    if (!framework.prepareModelData(*bytes)) {
        log(LogLevel::Critical, "load_model( \"{:s}\" ), error decrypting \"{:s}\"\n", name, located);
        throw std::runtime_error(fmt::format("Error decrypting {:s}", located));
    }
    return std::move(*bytes);
}

LoadedModel::LoadedModel(std::string modelName) : name(std::move(modelName))
{
    pending = std::async(std::launch::async, load_model, name);
    log(LogLevel::Debug, "LoadedModel( \"{:s}\" )\n", name);
}

LoadedModel::~LoadedModel()
{
    if (!name.empty() || pending.valid() || data)
        log(LogLevel::Debug, "~LoadedModel \"{:s}\"\n", name);
}

LoadedModelsCache::LoadedModelsCache(int maximumEntries) : capacity(std::max(maximumEntries, 0))
{
    entries.reserve(static_cast<std::size_t>(capacity));
}

LoadedModelsCache::~LoadedModelsCache()
{
    clear();
}

LoadedModelsCache& LoadedModelsCache::instance()
{
    static LoadedModelsCache cache;
    return cache;
}

LoadedModel* LoadedModelsCache::find(std::string_view name)
{
    const auto found = std::find_if(entries.begin(), entries.end(), [name](const LoadedModel& entry) { return entry.name == name; });
    return found != entries.end() ? &*found : nullptr;
}

void LoadedModelsCache::prefetch(std::string_view name)
{
    log(LogLevel::Debug, "LoadedModelsCache::prefetch( \"{:s}\" )\n", name);
    const std::lock_guard lock(mutex);
    if (LoadedModel* entry = find(name)) {
        entry->lastUse = ++useCounter;
        return;
    }
    LoadedModel fresh{std::string(name)};
    fresh.lastUse = ++useCounter;
    if (capacity != 0 && entries.size() >= static_cast<std::size_t>(capacity)) {
        // min_element keeps the first of equal elements: the earliest entry among equals.
        const auto oldest = std::min_element(entries.begin(), entries.end(), [](const LoadedModel& a, const LoadedModel& b) { return a.lastUse < b.lastUse; });
        std::swap(*oldest, fresh); // the replaced entry ends with `fresh`
    } else {
        entries.push_back(std::move(fresh));
    }
}

ModelBytes LoadedModelsCache::get_data(std::string_view name)
{
    log(LogLevel::Debug, "LoadedModelsCache::get_data( \"{:s}\" )\n", name);
    const std::lock_guard lock(mutex);
    prefetch(name);
    LoadedModel* entry = find(name);
    if (!entry) {
        log(LogLevel::Critical, "LoadedModelsCache::get_data(\"{:s}\") - no data found after prefetch\n", name);
        throw std::runtime_error("Loaded cache: data not found after prefetch");
    }
    if (entry->pending.valid()) {
        auto load = std::move(entry->pending);
        try {
            entry->data = std::make_shared<const std::vector<std::uint8_t>>(load.get());
        } catch (...) {
            entries.erase(entries.begin() + (entry - entries.data()));
            throw;
        }
    }
    return ModelBytes(entry->data);
}

void LoadedModelsCache::clear()
{
    const std::lock_guard lock(mutex);
    while (!entries.empty())
        entries.pop_back();
}

std::vector<std::string> LoadedModelsCache::names() const
{
    const std::lock_guard lock(mutex);
    std::vector<std::string> result;
    result.reserve(entries.size());
    for (const LoadedModel& entry : entries)
        result.push_back(entry.name);
    return result;
}

} // namespace Vemra::NN
