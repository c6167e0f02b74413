#pragma once
// The program's calls into the host's callback suites.
//
// Every call the program's own code makes into the host goes through one of these thin
// wrappers. Each takes the one process-wide recursive host-call lock, reads the pointer of
// the suite that the automation entry acquired for the current call, calls one procedure
// and returns the host's result unchanged (descriptor, reference and control procedures:
// the host's 16-bit error, 0 = success; SPBasic, UIHooks and AS ZString: the 32-bit
// error). In this program the suites are the emulated ones, so most calls become channel
// requests; the wrappers do not know or care.
//
// A suite that has not been set (or a procedure slot that is null) is never called: the
// wrapper returns kPIParamErr (16-bit results), kSPSuiteNotFoundError (32-bit results) or
// false (hostIsEqual) and writes no out parameter.
//
// Threading: the lock is recursive because SuspendHistory is called under it and the host
// runs the callback inside that call, on the same thread, where the callback makes further
// wrapped calls. Only the main thread calls the host; the lock keeps any other caller out
// until the main thread's call (with everything nested in it) has returned. Exceptions of
// the called procedure pass through; the lock is released on every path.

#include "pluginapi/ASZString.h"
#include "pluginapi/PIActions.h"
#include "pluginapi/PIUIHooks.h"
#include "pluginapi/SPBasic.h"

#include <cstdint>
#include <mutex>

// The suites of the current automation call; null where none.
struct HostSuites {
    SPBasicSuite* basic = nullptr;
    const PSActionDescriptorProcs* descriptor = nullptr;
    const PSActionReferenceProcs* reference = nullptr;
    const PSActionControlProcs* control = nullptr;
    const PSUIHooksSuite1* uiHooks = nullptr;
    const ASZStringSuite1* zString = nullptr;
};

// Both under the host-call lock. The automation entry sets the suites at the start of
// each call (and clears what it releases).
void setCurrentHostSuites(const HostSuites& suites);
HostSuites currentHostSuites();

// The lock itself: constructed during static initialisation, destroyed at exit. Only the
// wrappers take it; it is exposed so that tests can see that it is held.
std::recursive_mutex& hostCallMutex();

// SPBasic
SPErr hostAcquireSuite(const char* name, int32_t version, const void** suite);
SPErr hostReleaseSuite(const char* name, int32_t version);
bool hostIsEqual(const char* a, const char* b);

// Action descriptor procedures
OSErr hostDescriptorMake(PIActionDescriptor* descriptor);
OSErr hostDescriptorFree(PIActionDescriptor descriptor);
OSErr hostDescriptorHasKey(PIActionDescriptor descriptor, DescriptorKeyID key, PIBoolean* hasKey);
OSErr hostDescriptorPutInteger(PIActionDescriptor descriptor, DescriptorKeyID key, int32_t value);
OSErr hostDescriptorPutFloat(PIActionDescriptor descriptor, DescriptorKeyID key, double value);
OSErr hostDescriptorPutUnitFloat(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorUnitID unit,
                                 double value);
OSErr hostDescriptorPutString(PIActionDescriptor descriptor, DescriptorKeyID key, const char* value);
OSErr hostDescriptorPutBoolean(PIActionDescriptor descriptor, DescriptorKeyID key, PIBoolean value);
OSErr hostDescriptorPutEnumerated(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorEnumTypeID type,
                                  DescriptorEnumID value);
OSErr hostDescriptorGetInteger(PIActionDescriptor descriptor, DescriptorKeyID key, int32_t* value);
OSErr hostDescriptorGetFloat(PIActionDescriptor descriptor, DescriptorKeyID key, double* value);
OSErr hostDescriptorGetStringLength(PIActionDescriptor descriptor, DescriptorKeyID key, uint32_t* length);
// maxLength is the buffer's size including the NUL.
OSErr hostDescriptorGetString(PIActionDescriptor descriptor, DescriptorKeyID key, char* buffer, uint32_t maxLength);
// *type goes in as the expected enumeration type and comes back as the stored one.
OSErr hostDescriptorGetEnumerated(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorEnumTypeID* type,
                                  DescriptorEnumID* value);

// Action reference procedures
OSErr hostReferenceMake(PIActionReference* reference);
OSErr hostReferenceFree(PIActionReference reference);
OSErr hostReferencePutEnumerated(PIActionReference reference, DescriptorClassID desiredClass,
                                 DescriptorEnumTypeID type, DescriptorEnumID value);
OSErr hostReferencePutProperty(PIActionReference reference, DescriptorClassID desiredClass, DescriptorKeyID key);

// Action control procedures
OSErr hostControlPlay(PIActionDescriptor* result, DescriptorEventID event, PIActionDescriptor descriptor,
                      PIDialogPlayOptions options);
OSErr hostControlGet(PIActionDescriptor* result, PIActionReference reference);
OSErr hostControlStringIDToTypeID(const char* stringID, DescriptorTypeID* typeID);
OSErr hostControlSuspendHistory(PIActionReference reference, PISuspendHistoryProc proc, void* procData,
                                ASZString operationName);

// UIHooks and AS ZString
SPErr hostGetPluginName(SPPluginRef plugin, ASZString* name);
ASErr hostZStringRelease(ASZString text);
