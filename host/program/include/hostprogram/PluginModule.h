#pragma once
// Loading the plug-in modules: grandisor-thunk.so (the automation plug-in) and
// grandisor-blockfilter.so (the filter), as the image editor would load its plug-ins.
//
// A module is opened by its path (never searched for on the library path), with every symbol
// bound at load time and kept local to the module. Its entry point is looked up by name.
// The module stays loaded as long as the object lives; entry points taken from it must not
// be called afterwards.
//
// Failures throw PluginLoadError with one line naming the file and the reason: a missing
// file, a file that is not a loadable module (or lacks a library it needs), or a missing
// entry point.
//
// Threading: load and unload on one thread; the dynamic loader itself is thread-safe.

#include "pluginapi/PIAutomation.h"
#include "pluginapi/PIFilter.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace Vemra::Host {

class PluginLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PluginModule {
public:
    explicit PluginModule(const std::filesystem::path& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    const std::filesystem::path& path() const { return file; }

    // The address of an exported symbol; throws PluginLoadError when the module lacks it.
    void* symbol(const char* name) const;

private:
    std::filesystem::path file;
    void* handle = nullptr;
};

// The automation plug-in and its AUTOMATION_ENTRY.
class AutomationPlugin {
public:
    explicit AutomationPlugin(const std::filesystem::path& path);
    const std::filesystem::path& path() const { return module.path(); }
    PIAutomationEntryProc entry() const { return entryProc; }

private:
    PluginModule module;
    PIAutomationEntryProc entryProc;
};

// The filter plug-in and its ENTRYPOINT.
class FilterPlugin {
public:
    explicit FilterPlugin(const std::filesystem::path& path);
    const std::filesystem::path& path() const { return module.path(); }
    PIFilterEntryProc entry() const { return entryProc; }

private:
    PluginModule module;
    PIFilterEntryProc entryProc;
};

} // namespace Vemra::Host
