/*
 * Owns one dlopen handle: load replaces it, a move hands it over, and destruction closes it unless
 * keepLoaded is set.
 */
#include "kernel/SharedLib.h"

#include <dlfcn.h>
#include <fmt/format.h>

#include <stdexcept>
#include <utility>

SharedLib::SharedLib(const std::string& path)
{
    load(path);
}

SharedLib::~SharedLib()
{
    release();
}

SharedLib::SharedLib(SharedLib&& other) noexcept
{
    swap(other);
}

SharedLib& SharedLib::operator=(SharedLib&& other) noexcept
{
    // Self-assignment must keep the library open, so release only what we give up.
    if (this != &other) {
        release();
        handle = std::exchange(other.handle, nullptr);
        keepLoaded = std::exchange(other.keepLoaded, false);
    }
    return *this;
}

void* SharedLib::load(const std::string& path)
{
    void* opened = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!opened) {
        const char* reason = dlerror();
        throw std::runtime_error(fmt::format("SharedLib::load(\"{:s}\") failed: {:s}", path,
                                             reason ? reason : "unknown error"));
    }
    // Released only after the new library has opened, so a load that throws leaves the previous
    // one usable.
    release();
    handle = opened;
    return handle;
}

void* SharedLib::symbol(const char* name) const
{
    // Null stands both for no loaded library and for a failed lookup.
    return handle ? dlsym(handle, name) : nullptr;
}

void SharedLib::swap(SharedLib& other) noexcept
{
    std::swap(handle, other.handle);
    std::swap(keepLoaded, other.keepLoaded);
}

void SharedLib::release() noexcept
{
    // With keepLoaded set, the handle is forgotten but the library stays mapped.
    if (handle && !keepLoaded)
        dlclose(handle);
    handle = nullptr;
}
