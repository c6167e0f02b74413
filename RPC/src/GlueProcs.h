/*
 * Declares functions that act on action descriptors, action references and ASZString values, each
 * named by a ref that the caller passes in. Results come back through pointer arguments, while the
 * return value is left for the error code. The detail namespace keeps these names apart from the
 * descriptor procs in GlueParameterProcs.cpp, some of which, such as gluePutInteger, are called
 * the same but take other arguments.
 */
#pragma once
// The forwarded procs of the action suites, UIHooks and AS ZString, for the suite tables.
// Each sends its request (see the request table) and returns the reply's values.

#include "pluginapi/ASZString.h"
#include "pluginapi/PIActions.h"
#include "pluginapi/PIUIHooks.h"

namespace Vemra::Glue::detail {

OSErr glueMake(PIActionDescriptor* descriptor);
OSErr glueFree(PIActionDescriptor descriptor);
OSErr glueHasKey(PIActionDescriptor descriptor, DescriptorKeyID key, PIBoolean* hasKey);
OSErr gluePutInteger(PIActionDescriptor descriptor, DescriptorKeyID key, int32_t value);
// Takes the double by value, unlike the filter record's proc of the same name, which takes a
// pointer.
OSErr gluePutFloat(PIActionDescriptor descriptor, DescriptorKeyID key, double value);
OSErr gluePutUnitFloat(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorUnitID unit, double value);
OSErr gluePutString(PIActionDescriptor descriptor, DescriptorKeyID key, const char* value);
OSErr gluePutBoolean(PIActionDescriptor descriptor, DescriptorKeyID key, PIBoolean value);
OSErr gluePutEnumerated(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorEnumTypeID type,
                        DescriptorEnumID value);
OSErr glueGetInteger(PIActionDescriptor descriptor, DescriptorKeyID key, int32_t* value);
OSErr glueGetFloat(PIActionDescriptor descriptor, DescriptorKeyID key, double* value);
// Gives the length by itself, so a caller can size the buffer it then passes to glueGetString with
// maxLength.
OSErr glueGetStringLength(PIActionDescriptor descriptor, DescriptorKeyID key, uint32_t* length);
OSErr glueGetString(PIActionDescriptor descriptor, DescriptorKeyID key, char* value, uint32_t maxLength);
// Hands back the enum type as well as the value, where the filter record's proc gives the value
// alone.
OSErr glueGetEnumerated(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorEnumTypeID* type,
                        DescriptorEnumID* value);
OSErr glueGetZString(PIActionDescriptor descriptor, DescriptorKeyID key, ASZString* value);

OSErr glueMakeReference(PIActionReference* reference);
OSErr glueFreeReference(PIActionReference reference);
OSErr gluePutIndex(PIActionReference reference, DescriptorClassID desiredClass, uint32_t index);
OSErr gluePutProperty(PIActionReference reference, DescriptorClassID desiredClass, DescriptorKeyID key);
OSErr gluePutEnumeratedReference(PIActionReference reference, DescriptorClassID desiredClass,
                                 DescriptorEnumTypeID type, DescriptorEnumID value);

OSErr gluePlay(PIActionDescriptor* result, DescriptorEventID event, PIActionDescriptor descriptor,
               PIDialogPlayOptions options);
OSErr glueGet(PIActionDescriptor* result, PIActionReference reference);
OSErr glueStringIDToTypeID(const char* stringID, DescriptorTypeID* typeID);
// proc and procData are addresses in the plug-in's own process and have no meaning on the other
// side of the channel.
OSErr glueSuspendHistory(PIActionReference reference, PISuspendHistoryProc proc, void* procData,
                         ASZString operationName);

// The name comes as an ASZString, the type that glueRelease takes, and not as characters in a
// caller's buffer.
SPErr glueGetPluginName(SPPluginRef plugin, ASZString* name);
ASErr glueRelease(ASZString zstring);

} // namespace Vemra::Glue::detail
