/*
 * Gives the program one locked door to the host's procedure tables. A caller installs the current
 * set of suites, and the wrappers then look up a procedure in it, call it and hand back its
 * result, or a fixed error when the suite or procedure is absent. The suites and the mutex are
 * shared by the whole process, and the lock is held for the full length of a host call, so calls
 * from different threads run one after another.
 */
#include "hostlink/HostCalls.h"

#include "pluginapi/PIErrors.h"

namespace {

// Recursive because a host call can lead back into these wrappers on the same thread, for example
// while an event is played; a plain mutex would deadlock there.
std::recursive_mutex lock;
// Holds pointers to the host's tables. Until setCurrentHostSuites has run, calls end in their
// `missing` value.
HostSuites suites;

// Calls one procedure of the current suite under the lock; `missing` when the suite or
// the procedure is absent.
template <class Suite, class Result, class... Params, class... Args>
Result callHost(const Suite* HostSuites::*member, Result (*Suite::*proc)(Params...), Result missing,
                Args... args)
{
    // Taken before the suite pointer is read and kept until the procedure returns, so another
    // thread cannot swap the suites between the check and the call.
    const std::lock_guard guard(lock);
    const Suite* suite = suites.*member;
    // Two checks are needed: the suite may be absent, or it may be there with an empty slot for
    // this procedure.
    if (!suite || !(suite->*proc))
        return missing;
    return (suite->*proc)(args...);
}

// The same steps for the basic suite. Parameter and argument types are deduced separately, so an
// argument may convert to the procedure's parameter type at the call instead of having to match it
// exactly.
template <class Result, class... Params, class... Args>
Result callBasic(Result (*SPBasicSuite::*proc)(Params...), Result missing, Args... args)
{
    const std::lock_guard guard(lock);
    const SPBasicSuite* suite = suites.basic;
    if (!suite || !(suite->*proc))
        return missing;
    return (suite->*proc)(args...);
}

// Stand for a call that never reached the host. Both are error codes, so callers that test for
// nonzero stop as they would on a host failure.
constexpr OSErr noProc = kPIParamErr;
constexpr SPErr noSuite = kSPSuiteNotFoundError;

} // namespace

// Replaces the whole set at once, after waiting for a call running on another thread. On the
// thread that already holds the lock it takes effect immediately, even inside a host call.
void setCurrentHostSuites(const HostSuites& current)
{
    const std::lock_guard guard(lock);
    suites = current;
}

// Returns a copy made under the lock. A later setCurrentHostSuites does not change it, so it can
// go stale.
HostSuites currentHostSuites()
{
    const std::lock_guard guard(lock);
    return suites;
}

// Lets a caller hold the lock over several wrapper calls, so that no other thread's host call
// falls between them; the wrappers can still take it again on that thread.
std::recursive_mutex& hostCallMutex()
{
    return lock;
}

// Without a basic suite, `suite` is not written, so look at the return value before using it.
SPErr hostAcquireSuite(const char* name, int32_t version, const void** suite)
{
    return callBasic(&SPBasicSuite::AcquireSuite, noSuite, name, version, suite);
}

SPErr hostReleaseSuite(const char* name, int32_t version)
{
    return callBasic(&SPBasicSuite::ReleaseSuite, noSuite, name, version);
}

// A missing basic suite answers false, the same as two different strings.
bool hostIsEqual(const char* a, const char* b)
{
    return callBasic(&SPBasicSuite::IsEqual, PIBoolean{0}, a, b) != 0;
}

// A descriptor made here is the caller's to give back through hostDescriptorFree. On the `missing`
// path the handle is not written, so it should start out as null.
OSErr hostDescriptorMake(PIActionDescriptor* descriptor)
{
    return callHost(&HostSuites::descriptor, &PSActionDescriptorProcs::Make, noProc, descriptor);
}

OSErr hostDescriptorFree(PIActionDescriptor descriptor)
{
    return callHost(&HostSuites::descriptor, &PSActionDescriptorProcs::Free, noProc, descriptor);
}

// The answer is in `hasKey`, the return value tells whether the question could be asked. Set
// `hasKey` to false first, as it stays unchanged when the suite is missing.
OSErr hostDescriptorHasKey(PIActionDescriptor descriptor, DescriptorKeyID key, PIBoolean* hasKey)
{
    return callHost(&HostSuites::descriptor, &PSActionDescriptorProcs::HasKey, noProc, descriptor, key, hasKey);
}

OSErr hostDescriptorPutInteger(PIActionDescriptor descriptor, DescriptorKeyID key, int32_t value)
{
    return callHost(&HostSuites::descriptor, &PSActionDescriptorProcs::PutInteger, noProc, descriptor, key, value);
}

OSErr hostDescriptorPutFloat(PIActionDescriptor descriptor, DescriptorKeyID key, double value)
{
    return callHost(&HostSuites::descriptor, &PSActionDescriptorProcs::PutFloat, noProc, descriptor, key, value);
}

// The unit travels with the number: resizeHostDocument sends sizes with unitPixels and the
// resolution with unitDensity.
OSErr hostDescriptorPutUnitFloat(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorUnitID unit,
                                 double value)
{
    return callHost(&HostSuites::descriptor, &PSActionDescriptorProcs::PutUnitFloat, noProc, descriptor, key, unit,
                    value);
}

OSErr hostDescriptorPutString(PIActionDescriptor descriptor, DescriptorKeyID key, const char* value)
{
    return callHost(&HostSuites::descriptor, &PSActionDescriptorProcs::PutString, noProc, descriptor, key, value);
}

OSErr hostDescriptorPutBoolean(PIActionDescriptor descriptor, DescriptorKeyID key, PIBoolean value)
{
    return callHost(&HostSuites::descriptor, &PSActionDescriptorProcs::PutBoolean, noProc, descriptor, key, value);
}

OSErr hostDescriptorPutEnumerated(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorEnumTypeID type,
                                  DescriptorEnumID value)
{
    return callHost(&HostSuites::descriptor, &PSActionDescriptorProcs::PutEnumerated, noProc, descriptor, key, type,
                    value);
}

OSErr hostDescriptorGetInteger(PIActionDescriptor descriptor, DescriptorKeyID key, int32_t* value)
{
    return callHost(&HostSuites::descriptor, &PSActionDescriptorProcs::GetInteger, noProc, descriptor, key, value);
}

OSErr hostDescriptorGetFloat(PIActionDescriptor descriptor, DescriptorKeyID key, double* value)
{
    return callHost(&HostSuites::descriptor, &PSActionDescriptorProcs::GetFloat, noProc, descriptor, key, value);
}

// Lets the caller size the buffer it then passes to hostDescriptorGetString with its capacity.
OSErr hostDescriptorGetStringLength(PIActionDescriptor descriptor, DescriptorKeyID key, uint32_t* length)
{
    return callHost(&HostSuites::descriptor, &PSActionDescriptorProcs::GetStringLength, noProc, descriptor, key,
                    length);
}

OSErr hostDescriptorGetString(PIActionDescriptor descriptor, DescriptorKeyID key, char* buffer, uint32_t maxLength)
{
    return callHost(&HostSuites::descriptor, &PSActionDescriptorProcs::GetString, noProc, descriptor, key, buffer,
                    maxLength);
}

OSErr hostDescriptorGetEnumerated(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorEnumTypeID* type,
                                  DescriptorEnumID* value)
{
    return callHost(&HostSuites::descriptor, &PSActionDescriptorProcs::GetEnumerated, noProc, descriptor, key, type,
                    value);
}

// References follow the descriptors' pattern: the caller frees what was made, through
// hostReferenceFree.
OSErr hostReferenceMake(PIActionReference* reference)
{
    return callHost(&HostSuites::reference, &PSActionReferenceProcs::Make, noProc, reference);
}

OSErr hostReferenceFree(PIActionReference reference)
{
    return callHost(&HostSuites::reference, &PSActionReferenceProcs::Free, noProc, reference);
}

OSErr hostReferencePutEnumerated(PIActionReference reference, DescriptorClassID desiredClass,
                                 DescriptorEnumTypeID type, DescriptorEnumID value)
{
    return callHost(&HostSuites::reference, &PSActionReferenceProcs::PutEnumerated, noProc, reference, desiredClass,
                    type, value);
}

OSErr hostReferencePutProperty(PIActionReference reference, DescriptorClassID desiredClass, DescriptorKeyID key)
{
    return callHost(&HostSuites::reference, &PSActionReferenceProcs::PutProperty, noProc, reference, desiredClass,
                    key);
}

// The lock stays held until the played event has ended, so host calls from other threads wait that
// long. A descriptor returned in `result` belongs to the caller.
OSErr hostControlPlay(PIActionDescriptor* result, DescriptorEventID event, PIActionDescriptor descriptor,
                      PIDialogPlayOptions options)
{
    return callHost(&HostSuites::control, &PSActionControlProcs::Play, noProc, result, event, descriptor, options);
}

OSErr hostControlGet(PIActionDescriptor* result, PIActionReference reference)
{
    return callHost(&HostSuites::control, &PSActionControlProcs::Get, noProc, result, reference);
}

// Turns a string name into the numeric ID that this session of the host uses; playBlockFilter
// needs it before it can play its event.
OSErr hostControlStringIDToTypeID(const char* stringID, DescriptorTypeID* typeID)
{
    return callHost(&HostSuites::control, &PSActionControlProcs::StringIDToTypeID, noProc, stringID, typeID);
}

// The host runs `proc` inside this call, with the lock held. It may use these wrappers on the same
// thread, but must not wait for another thread that needs the host.
OSErr hostControlSuspendHistory(PIActionReference reference, PISuspendHistoryProc proc, void* procData,
                                ASZString operationName)
{
    return callHost(&HostSuites::control, &PSActionControlProcs::SuspendHistory, noProc, reference, proc, procData,
                    operationName);
}

// This suite and the string suite report in the SP error family, hence noSuite and not noProc as
// the missing value.
SPErr hostGetPluginName(SPPluginRef plugin, ASZString* name)
{
    return callHost(&HostSuites::uiHooks, &PSUIHooksSuite1::GetPluginName, noSuite, plugin, name);
}

ASErr hostZStringRelease(ASZString text)
{
    return callHost(&HostSuites::zString, &ASZStringSuite1::Release, noSuite, text);
}
