#pragma once
// Model files and the loaded-models cache.
//
// A model is one file per model type, named by its file base name and the framework's model
// suffix (".ox"), found in the model folders (FileLookup.h). load_model reads it whole and has
// the current framework prepare (decipher) it. LoadedModelsCache keeps the bytes of at most ten
// models; each entry loads on a thread of its own from its first request on.
//
// Thread safety: every member takes the cache's recursive mutex for its whole duration,
// waiting for a load included. The bytes handed out by get_data are shared: they stay valid
// for as long as the caller holds them, even when the entry is evicted or the cache emptied.
// A failed load leaves the cache, so the next request for the name loads it again.

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Vemra::NN {

// Locates, reads and prepares one model file. A name without extension gets the framework's
// model suffix; a name without folder is looked up in the model folders. A file found there
// under the name of a shipped model must match the digest the build recorded for it
// (ModelDigest.h); any other file loads with a warning. Throws std::runtime_error "Error
// loading <path>", "Damaged model file <path>", "Error decrypting <path>", the deciphering's
// own texts, or "FrameworkApi not inited!".
std::vector<std::uint8_t> load_model(const std::string& name);

// Shared, read-only model bytes; empty when default-constructed.
class ModelBytes {
public:
    ModelBytes() = default;
    explicit ModelBytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes) : bytes(std::move(bytes)) {}

    const std::uint8_t* data() const { return bytes ? bytes->data() : nullptr; }
    std::size_t size() const { return bytes ? bytes->size() : 0; }
    bool empty() const { return size() == 0; }
    std::span<const std::uint8_t> span() const { return {data(), size()}; }

private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
};

// One cache entry: loading (pending set) until its first collection, then loaded.
struct LoadedModel {
    explicit LoadedModel(std::string name);
    ~LoadedModel(); // waits for a load that still runs
    LoadedModel(LoadedModel&&) noexcept = default;
    LoadedModel& operator=(LoadedModel&&) noexcept = default;
    LoadedModel(const LoadedModel&) = delete;
    LoadedModel& operator=(const LoadedModel&) = delete;

    std::string name;
    std::future<std::vector<std::uint8_t>> pending;
    std::shared_ptr<const std::vector<std::uint8_t>> data;
    // Order of the last request among all entries of the cache (a counter, not a clock, so
    // that two requests in the same instant still have an order).
    std::uint64_t lastUse = 0;
};

class LoadedModelsCache {
public:
    static constexpr int DefaultCapacity = 10;

    // capacity 0 means no limit.
    explicit LoadedModelsCache(int capacity = DefaultCapacity);
    ~LoadedModelsCache();
    LoadedModelsCache(const LoadedModelsCache&) = delete;
    LoadedModelsCache& operator=(const LoadedModelsCache&) = delete;

    // The process-wide cache, emptied by the session manager at the end of every run.
    static LoadedModelsCache& instance();

    // Makes sure an entry for the name exists and loads, and marks it as just used. A full
    // cache replaces its least recently used entry (the earliest among equals).
    void prefetch(std::string_view name);
    // Waits for the entry's load and returns its bytes; throws the load's exception (and then
    // drops the entry).
    ModelBytes get_data(std::string_view name);
    // Drops every entry, waiting for loads that still run.
    void clear();

    // Entry names in entry order; for diagnostics.
    std::vector<std::string> names() const;

private:
    LoadedModel* find(std::string_view name);

    mutable std::recursive_mutex mutex;
    std::vector<LoadedModel> entries;
    int capacity;
    std::uint64_t useCounter = 0;
};

} // namespace Vemra::NN
