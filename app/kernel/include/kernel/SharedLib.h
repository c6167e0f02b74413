#pragma once
// Owner of one dynamically loaded library.
//
// The library is closed when the owner is destroyed, unless `keepLoaded` was set: code
// that hands out pointers into a library for the life of the process (the inference
// runtime) sets it once the library has proved usable. Movable, not copyable; one
// object must not be used from two threads at once.

#include <string>

class SharedLib {
public:
    SharedLib() = default;
    // Loads at once; throws std::runtime_error "SharedLib::load(\"<path>\") failed: <reason>".
    explicit SharedLib(const std::string& path);
    ~SharedLib();

    SharedLib(SharedLib&& other) noexcept;
    SharedLib& operator=(SharedLib&& other) noexcept;
    SharedLib(const SharedLib&) = delete;
    SharedLib& operator=(const SharedLib&) = delete;

    // Opens the library (lazy binding, local symbols) and returns its handle. A library
    // this object already held is released first. Throws std::runtime_error on failure.
    void* load(const std::string& path);

    // The address of a symbol, or nullptr when the library lacks it or nothing is loaded.
    void* symbol(const char* name) const;

    void swap(SharedLib& other) noexcept;
    bool isLoaded() const { return handle != nullptr; }

    bool keepLoaded = false;

private:
    void release() noexcept;

    void* handle = nullptr;
};
