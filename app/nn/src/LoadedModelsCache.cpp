/*
 * Loads model files in the background and keeps their prepared bytes in a list with
 * least-recently-used replacement. prefetch puts an entry in the list, whose constructor starts
 * load_model through std::async; get_data does the same if needed, then waits and turns the future
 * into shared bytes. One mutex guards the list and the use counter. load_model needs a current
 * framework for the file suffix and the data preparation, so the framework must outlast the loads.
 */
#include "nn/LoadedModelsCache.h"

#include "nn/FileLookup.h"
#include "nn/Log.h"
#include "nn/MappedFile.h"
#include "nn/ModelDigest.h"
#include "nn/Startup.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>

namespace Vemra::NN {

namespace {

std::string locate_model(const std::string& name, const std::string& fileName)
{
    const FileLookup& lookup = fileLookup();
    // Without a lookup function the bare file name is used, relative to the working directory.
    const std::string path = lookup.modelFile ? lookup.modelFile(fileName) : fileName;
    log(LogLevel::Debug, "locate_model(\"{:s}\") -> \"{:s}\"\n", name, path);
    return path;
}

// A model found by name in the model folders and named like a shipped one must be that file,
// byte for byte; anything else is the user's own and loads unchecked, with a warning.
void verify_model(const std::string& located, bool foundInModelFolders, std::span<const std::uint8_t> bytes)
{
    const std::string fileName = std::filesystem::path(located).filename().string();
    const FileLookup& lookup = fileLookup();
    const std::optional<std::string> recorded = lookup.shippedDigest ? lookup.shippedDigest(fileName) : std::nullopt;
    // The digest is computed only when one is recorded for this file name.
    if (recorded && sha256Hex(bytes) == *recorded)
        return;
    // A file given with its own path may share a shipped name and still differ; it only gets the
    // warning below.
    if (recorded && foundInModelFolders) {
        log(LogLevel::Critical, "load_model: \"{:s}\" is damaged: its SHA-256 differs from the shipped file's\n", located);
        throw std::runtime_error(fmt::format("Damaged model file {:s}", located));
    }
    log(LogLevel::Warning, "Model file \"{:s}\" is not one the program ships; it is used without an integrity check\n",
        located);
}

} // namespace

std::vector<std::uint8_t> load_model(const std::string& name)
{
    FrameworkApi& framework = frameworkApi();
    std::filesystem::path path(name);
    // Anything after a dot in the file name counts as an extension, so a name like "a.b" gets no
    // suffix.
    if (path.extension().empty())
        path += framework.modelSuffix();
    std::string located = path.string();
    // Only a bare name is searched for; "dir/a" is opened where it says.
    const bool lookedUp = !path.has_parent_path();
    if (lookedUp)
        located = locate_model(name, located);

    std::optional<std::vector<std::uint8_t>> bytes = loadFileBytes(located);
    if (!bytes) {
        log(LogLevel::Critical, "load_model( \"{:s}\" ), error loading \"{:s}\"\n", name, located);
        throw std::runtime_error(fmt::format("Error loading {:s}", located));
    }
    // The recorded digest describes the file as stored, so the check must precede
    // prepareModelData, which works on the bytes in place.
    verify_model(located, lookedUp, *bytes);
    if (!framework.prepareModelData(*bytes)) {
        log(LogLevel::Critical, "load_model( \"{:s}\" ), error decrypting \"{:s}\"\n", name, located);
        throw std::runtime_error(fmt::format("Error decrypting {:s}", located));
    }
    // *bytes isn't a local variable's name, so without the explicit move the whole model would be
    // copied.
    return std::move(*bytes);
}

LoadedModel::LoadedModel(std::string modelName) : name(std::move(modelName))
{
    // When the system refuses a thread, the model is loaded by the first caller that waits for it.
    pending = std::async(std::launch::async | std::launch::deferred, load_model, name);
    log(LogLevel::Debug, "LoadedModel( \"{:s}\" )\n", name);
}

// A moved-from entry has nothing left to report and stays silent. Because the future comes from
// std::async, destroying an entry whose load is still running waits for that load.
LoadedModel::~LoadedModel()
{
    if (!name.empty() || pending.valid() || data)
        log(LogLevel::Debug, "~LoadedModel \"{:s}\"\n", name);
}

// Negative sizes become 0, which prefetch treats as no limit.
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

// The pointer leads into the vector: use it under the lock and only until an entry is added or
// removed.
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
    // With capacity 2 and last uses 5 and 3, the entry last used at 3 is replaced.
    if (capacity != 0 && entries.size() >= static_cast<std::size_t>(capacity)) {
        // min_element keeps the first of equal elements: the earliest entry among equals.
        const auto oldest = std::min_element(entries.begin(), entries.end(), [](const LoadedModel& a, const LoadedModel& b) { return a.lastUse < b.lastUse; });
        // `fresh` is destroyed before the lock is released, so replacing an entry that is still
        // loading holds up the other callers too.
        std::swap(*oldest, fresh); // the replaced entry ends with `fresh`
    } else {
        entries.push_back(std::move(fresh));
    }
}

ModelBytes LoadedModelsCache::get_data(std::string_view name)
{
    log(LogLevel::Debug, "LoadedModelsCache::get_data( \"{:s}\" )\n", name);
    const std::lock_guard lock(mutex);
    // prefetch locks the mutex again on this thread, so it has to be a recursive one. It also
    // makes this entry the most recently used.
    prefetch(name);
    LoadedModel* entry = find(name);
    if (!entry) {
        log(LogLevel::Critical, "LoadedModelsCache::get_data(\"{:s}\") - no data found after prefetch\n", name);
        throw std::runtime_error("Loaded cache: data not found after prefetch");
    }
    // The future is valid until the first collection; later calls go straight to `data`. The wait
    // happens under the lock, which load_model itself doesn't take.
    if (entry->pending.valid()) {
        auto load = std::move(entry->pending);
        try {
            entry->data = std::make_shared<const std::vector<std::uint8_t>>(load.get());
        } catch (...) {
            // A failed load leaves no entry behind, so the next request tries the file again.
            entries.erase(entries.begin() + (entry - entries.data()));
            throw;
        }
    }
    return ModelBytes(entry->data);
}

void LoadedModelsCache::clear()
{
    const std::lock_guard lock(mutex);
    // Removes from the back, for a fixed order of destruction; each removal may wait for a running
    // load.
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
