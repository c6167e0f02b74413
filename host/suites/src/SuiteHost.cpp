/*
 * Serves plug-ins the basic suite and, through it, a fixed table of further suites looked up by
 * name and version. Acquire and release enter as free functions, reach the one live SuiteHost
 * through detail::withHost, and are counted there per suite; the block functions and the string
 * comparison need no host. The same object keeps descriptors, references, lists and strings behind
 * opaque tokens and holds the installed handlers. A SuiteHost must therefore exist before a
 * plug-in can acquire anything.
 */
#include "hostsuites/SuiteHost.h"

#include "SuiteSupport.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace Vemra::Host {

namespace {

SuiteHost* currentHost = nullptr;

struct SuiteEntry {
    const char* name;
    std::int32_t version;
    // A function rather than a pointer, so the table is fetched at acquire time; the const void*
    // result lets suites of different struct types share one array.
    const void* (*table)();
};

// Name and version must both match.
const SuiteEntry suiteTable[] = {
    {kPSActionDescriptorSuiteName, kPSActionDescriptorSuiteVersion2, [] { return static_cast<const void*>(detail::descriptorSuite()); }},
    {kPSActionControlSuiteName, kPSActionControlSuiteVersion2, [] { return static_cast<const void*>(detail::controlSuite()); }},
    {kPSActionReferenceSuiteName, kPSActionReferenceSuiteVersion2, [] { return static_cast<const void*>(detail::referenceSuite()); }},
    {kPSHandleSuiteName, kPSHandleSuiteVersion2, [] { return static_cast<const void*>(detail::handleSuite()); }},
    {kPSUIHooksSuiteName, kPSUIHooksSuiteVersion1, [] { return static_cast<const void*>(detail::uiHooksSuite()); }},
    {kASZStringSuiteName, kASZStringSuiteVersion1, [] { return static_cast<const void*>(detail::zstringSuite()); }},
};

const SuiteEntry* findSuite(std::string_view name, std::int32_t version)
{
    for (const SuiteEntry& e : suiteTable)
        if (name == e.name && version == e.version)
            return &e;
    return nullptr;
}

SPErr basicAcquireSuite(const char* name, std::int32_t version, const void** suite)
{
    if (!name || !suite)
        return kSPBadParameterError;
    // The lambda can throw, since counting a use may allocate; withHost turns that into an error
    // code before it reaches the plug-in. Without a live host the answer is kSPSuiteNotFoundError.
    return detail::withHost<SPErr>(kSPSuiteNotFoundError, kSPOutOfMemoryError, kSPBadParameterError,
                                   [&](SuiteHost& h) { return h.acquire(name, version, suite); });
}

SPErr basicReleaseSuite(const char* name, std::int32_t version)
{
    if (!name)
        return kSPBadParameterError;
    return detail::withHost<SPErr>(kSPSuiteNotFoundError, kSPOutOfMemoryError, kSPBadParameterError,
                                   [&](SuiteHost& h) { return h.release(name, version); });
}

PIBoolean basicIsEqual(const char* token1, const char* token2)
{
    // strcmp must not see a null: two nulls compare equal, and a null differs from any string,
    // even an empty one.
    if (!token1 || !token2)
        return token1 == token2;
    return std::strcmp(token1, token2) == 0;
}

// No object may exceed PTRDIFF_MAX bytes; larger requests fail without asking the heap.
bool blockSizeAllowed(size_t size)
{
    return size <= size_t(PTRDIFF_MAX);
}

// A zero-byte request becomes one byte, because malloc(0) may return null and would then look like
// running out of memory.
SPErr basicAllocateBlock(size_t size, void** block)
{
    if (!block)
        return kSPBadParameterError;
    *block = blockSizeAllowed(size) ? std::malloc(size == 0 ? 1 : size) : nullptr;
    return *block ? kSPNoError : kSPOutOfMemoryError;
}

SPErr basicFreeBlock(void* block)
{
    std::free(block);
    return kSPNoError;
}

// A null block acts as a fresh allocation, as realloc defines it. Size 0 is raised to 1 so that
// the call does not free the block and a null result keeps meaning failure.
SPErr basicReallocateBlock(void* block, size_t newSize, void** newBlock)
{
    if (!newBlock)
        return kSPBadParameterError;
    // On failure the old block stays valid and stays the caller's.
    *newBlock = blockSizeAllowed(newSize) ? std::realloc(block, newSize == 0 ? 1 : newSize) : nullptr;
    return *newBlock ? kSPNoError : kSPOutOfMemoryError;
}

SPErr basicUndefined()
{
    return kSPUnimplementedError;
}

SPBasicSuite basic = {
    .AcquireSuite = basicAcquireSuite,
    .ReleaseSuite = basicReleaseSuite,
    .IsEqual = basicIsEqual,
    .AllocateBlock = basicAllocateBlock,
    .FreeBlock = basicFreeBlock,
    .ReallocateBlock = basicReallocateBlock,
    .Undefined = basicUndefined,
};

} // namespace

SuiteHost::SuiteHost()
{
    // A throw here leaves the existing host current, because the destructor does not run for an
    // object whose constructor failed.
    if (currentHost)
        throw std::logic_error("SuiteHost: another host is current");
    currentHost = this;
}

SuiteHost::~SuiteHost()
{
    currentHost = nullptr;
}

SuiteHost* SuiteHost::current()
{
    return currentHost;
}

// The table is static, so the pointer outlives the host; an acquire through it afterwards returns
// kSPSuiteNotFoundError.
SPBasicSuite* SuiteHost::basicSuite()
{
    return &basic;
}

PIActionDescriptor SuiteHost::addDescriptor(ActionDescriptor d)
{
    return opaqueOf<PIActionDescriptor>(descriptors_.add(std::move(d)));
}

ActionDescriptor* SuiteHost::descriptor(PIActionDescriptor value) const
{
    return descriptors_.find(idOf(value));
}

PIActionReference SuiteHost::addReference(ActionReference r)
{
    return opaqueOf<PIActionReference>(references_.add(std::move(r)));
}

ActionReference* SuiteHost::reference(PIActionReference value) const
{
    return references_.find(idOf(value));
}

PIActionList SuiteHost::addList(ValueList list)
{
    return opaqueOf<PIActionList>(lists_.add(std::move(list)));
}

ASZString SuiteHost::addZString(std::string text)
{
    return opaqueOf<ASZString>(zstrings_.add(std::move(text)));
}

const std::string* SuiteHost::zstring(ASZString value) const
{
    return zstrings_.find(idOf(value));
}

SuiteUse SuiteHost::suiteUse(std::string_view name, std::int32_t version) const
{
    auto it = suiteUse_.find({std::string(name), version});
    return it == suiteUse_.end() ? SuiteUse{} : it->second;
}

// release() refuses a suite with nothing outstanding, so surplus releases of one suite cannot hide
// a missing release of another in this total.
int SuiteHost::outstandingAcquisitions() const
{
    int n = 0;
    for (const auto& [key, use] : suiteUse_)
        n += use.outstanding();
    return n;
}

SPErr SuiteHost::acquire(std::string_view name, std::int32_t version, const void** suite)
{
    const SuiteEntry* entry = findSuite(name, version);
    if (!entry)
        return kSPSuiteNotFoundError;
    ++suiteUse_[{std::string(name), version}].acquisitions;
    *suite = entry->table();
    return kSPNoError;
}

SPErr SuiteHost::release(std::string_view name, std::int32_t version)
{
    // Checked before the map is touched, so suiteUse_ gains entries only for suites in the table.
    if (!findSuite(name, version))
        return kSPSuiteNotFoundError;
    SuiteUse& use = suiteUse_[{std::string(name), version}];
    // A release without a matching acquire is tallied separately and leaves the suite's own counts
    // unchanged.
    if (use.outstanding() <= 0) {
        ++unbalancedReleases_;
        return kSPBadParameterError;
    }
    ++use.releases;
    return kSPNoError;
}

// An empty handler removes the entry, so playHandler() returns null for the event instead of a
// handler that cannot be called.
void SuiteHost::setPlayHandler(DescriptorEventID event, PlayHandler handler)
{
    if (handler)
        playHandlers_[event] = std::move(handler);
    else
        playHandlers_.erase(event);
}

void SuiteHost::setGetHandler(GetHandler handler)
{
    getHandler_ = std::move(handler);
}

// Only the pointer is kept, so the listener must stay alive while it is installed.
void SuiteHost::setHistoryListener(HistoryListener* listener)
{
    historyListener_ = listener;
}

void SuiteHost::setPluginName(SPPluginRef plugin, std::string name)
{
    pluginNames_[plugin] = std::move(name);
}

const PlayHandler* SuiteHost::playHandler(DescriptorEventID event) const
{
    auto it = playHandlers_.find(event);
    return it == playHandlers_.end() ? nullptr : &it->second;
}

const std::string* SuiteHost::pluginName(SPPluginRef plugin) const
{
    auto it = pluginNames_.find(plugin);
    return it == pluginNames_.end() ? nullptr : &it->second;
}

} // namespace Vemra::Host
