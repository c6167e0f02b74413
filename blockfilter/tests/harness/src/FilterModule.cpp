/*
 * Loads a filter module with dlopen and resolves two entry points from it; the destructor unloads
 * it, so those pointers must not be called afterwards.
 */
#include "blockfilterharness/FilterHarness.h"

#include <stdexcept>

#include <dlfcn.h>

namespace Vemra::BlockFilter::Testing {

std::string FilterModule::builtModulePath() { return GRANDISOR_BLOCKFILTER_MODULE; }

FilterModule::FilterModule(const std::string& path)
{
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw std::runtime_error("FilterModule: " + std::string(dlerror()));
    entryPoint = reinterpret_cast<PIFilterEntryProc>(dlsym(handle, kPIFilterEntryName));
    secondEntryPoint = reinterpret_cast<PIFilterEntryProc>(dlsym(handle, "CFM_ENTRY1"));
    if (!entryPoint || !secondEntryPoint) {
        // A constructor that throws gets no destructor call, so the library is closed here.
        dlclose(handle);
        throw std::runtime_error("FilterModule: " + path + " lacks its entry points");
    }
}

FilterModule::~FilterModule() { dlclose(handle); }

} // namespace Vemra::BlockFilter::Testing
