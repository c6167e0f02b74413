/*
 * Loads a plug-in library and finds its entry point. PluginModule checks the path, opens the
 * library and holds the handle until it is destroyed, while AutomationPlugin and FilterPlugin each
 * look up one fixed entry name. Failures are thrown as PluginLoadError.
 */
#include "hostprogram/PluginModule.h"

#include <dlfcn.h>

#include <system_error>

namespace Vemra::Host {

namespace {

std::string dlErrorText()
{
    const char* text = dlerror();
    return text ? text : "unknown loader error";
}

} // namespace

PluginModule::PluginModule(const std::filesystem::path& path)
{
    // A path without a folder would make the loader search the library path instead.
    std::error_code ec;
    file = std::filesystem::absolute(path, ec);
    if (ec)
        file = path;
    const std::string name = file.string();
    if (!std::filesystem::exists(file, ec))
        throw PluginLoadError("plug-in " + name + ": no such file");
    if (!std::filesystem::is_regular_file(file, ec))
        throw PluginLoadError("plug-in " + name + ": not a regular file");

    // Discards any older error, so that the text reported below belongs to this dlopen.
    dlerror();
    // RTLD_NOW makes an unresolved function fail here and not in the middle of a run. RTLD_LOCAL
    // keeps the plug-in's symbols from resolving references in libraries loaded later.
    handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw PluginLoadError("plug-in " + name + ": cannot be loaded: " + dlErrorText());
}

PluginModule::~PluginModule()
{
    // Addresses obtained from symbol() must not be used after this.
    dlclose(handle);
}

void* PluginModule::symbol(const char* name) const
{
    dlerror();
    void* address = dlsym(handle, name);
    // A symbol may legitimately have address 0 only for data; entry points never do.
    if (!address)
        throw PluginLoadError("plug-in " + file.string() + ": has no entry point " + name);
    return address;
}

AutomationPlugin::AutomationPlugin(const std::filesystem::path& path)
    : module(path),
      entryProc(reinterpret_cast<PIAutomationEntryProc>(module.symbol(kPIAutomationEntryName)))
{
}

FilterPlugin::FilterPlugin(const std::filesystem::path& path)
    : module(path), entryProc(reinterpret_cast<PIFilterEntryProc>(module.symbol(kPIFilterEntryName)))
{
}

} // namespace Vemra::Host
