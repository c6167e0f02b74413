#pragma once
/* The action suites: descriptor, reference and control procs (all version 2).
 *
 * Slot orders and counts are fixed (53, 21 and 15 slots); the prototypes are this system's
 * own. Every proc returns the host's 16-bit error, 0 for success. Out parameters are written
 * only on success unless a comment says otherwise. Strings are UTF-8 C strings.
 *
 * Ownership: Make, MakeWithClass, GetObject, GetGlobalObject, GetList, GetReference,
 * GetContainer, HandleToDescriptor, Play and Get hand the caller a new host object that the
 * caller frees (descriptors and references with Free; handles through the Handle suite;
 * ZStrings through the AS ZString suite). Put procs copy what they are given: the caller
 * keeps ownership of the descriptor, reference, list or handle it passes in.
 */

#include "pluginapi/PITypes.h"

PI_EXTERN_C_BEGIN

#define kPSActionDescriptorSuiteName "df135115-c769-11d0-8079-00c04fd7ec47"
#define kPSActionReferenceSuiteName "df135117-c769-11d0-8079-00c04fd7ec47"
#define kPSActionControlSuiteName "bc1e4d70-f953-11d0-8d9f-00c04fd5f7ee"
enum {
    kPSActionDescriptorSuiteVersion2 = 2,
    kPSActionReferenceSuiteVersion2 = 2,
    kPSActionControlSuiteVersion2 = 2,
    kPSActionDescriptorSuiteSlotCount = 53,
    kPSActionReferenceSuiteSlotCount = 21,
    kPSActionControlSuiteSlotCount = 15
};

/* Spare slots of the descriptor and control suites return kPISpareSlotResult. */
typedef OSErr (*PIActionSpareProc)(void);

typedef struct PSActionDescriptorProcs {
    OSErr (*Make)(PIActionDescriptor* descriptor);
    OSErr (*Free)(PIActionDescriptor descriptor);
    /* The type code of the key's value (see PIHostTerms.h, typeInteger and the others). */
    OSErr (*GetType)(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorTypeID* type);
    /* The key at index (0-based, in the order the keys were first put). */
    OSErr (*GetKey)(PIActionDescriptor descriptor, uint32_t index, DescriptorKeyID* key);
    OSErr (*HasKey)(PIActionDescriptor descriptor, DescriptorKeyID key, PIBoolean* hasKey);
    OSErr (*GetCount)(PIActionDescriptor descriptor, uint32_t* count);
    OSErr (*IsEqual)(PIActionDescriptor descriptor, PIActionDescriptor other, PIBoolean* isEqual);
    OSErr (*Erase)(PIActionDescriptor descriptor, DescriptorKeyID key);
    OSErr (*Clear)(PIActionDescriptor descriptor);

    /* Putting a key that exists replaces its value in place. */
    OSErr (*PutInteger)(PIActionDescriptor descriptor, DescriptorKeyID key, int32_t value);
    OSErr (*PutFloat)(PIActionDescriptor descriptor, DescriptorKeyID key, double value);
    OSErr (*PutUnitFloat)(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorUnitID unit,
                          double value);
    /* A null string puts the empty string. */
    OSErr (*PutString)(PIActionDescriptor descriptor, DescriptorKeyID key, const char* value);
    OSErr (*PutBoolean)(PIActionDescriptor descriptor, DescriptorKeyID key, PIBoolean value);
    OSErr (*PutList)(PIActionDescriptor descriptor, DescriptorKeyID key, PIActionList value);
    OSErr (*PutObject)(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorClassID type,
                       PIActionDescriptor value);
    OSErr (*PutGlobalObject)(PIActionDescriptor descriptor, DescriptorKeyID key,
                             DescriptorClassID type, PIActionDescriptor value);
    OSErr (*PutEnumerated)(PIActionDescriptor descriptor, DescriptorKeyID key,
                           DescriptorEnumTypeID type, DescriptorEnumID value);
    OSErr (*PutReference)(PIActionDescriptor descriptor, DescriptorKeyID key,
                          PIActionReference value);
    OSErr (*PutClass)(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorClassID value);
    OSErr (*PutGlobalClass)(PIActionDescriptor descriptor, DescriptorKeyID key,
                            DescriptorClassID value);
    /* On this system an alias is a file path: the handle holds its UTF-8 bytes, no NUL. */
    OSErr (*PutAlias)(PIActionDescriptor descriptor, DescriptorKeyID key, PIHandle value);

    OSErr (*GetInteger)(PIActionDescriptor descriptor, DescriptorKeyID key, int32_t* value);
    OSErr (*GetFloat)(PIActionDescriptor descriptor, DescriptorKeyID key, double* value);
    OSErr (*GetUnitFloat)(PIActionDescriptor descriptor, DescriptorKeyID key,
                          DescriptorUnitID* unit, double* value);
    /* The string's length in bytes, without its NUL. */
    OSErr (*GetStringLength)(PIActionDescriptor descriptor, DescriptorKeyID key, uint32_t* length);
    /* maxLength is the buffer's size including the NUL; a longer string is cut to
     * maxLength - 1 bytes. The buffer is always terminated when maxLength > 0. */
    OSErr (*GetString)(PIActionDescriptor descriptor, DescriptorKeyID key, char* value,
                       uint32_t maxLength);
    OSErr (*GetBoolean)(PIActionDescriptor descriptor, DescriptorKeyID key, PIBoolean* value);
    OSErr (*GetList)(PIActionDescriptor descriptor, DescriptorKeyID key, PIActionList* value);
    OSErr (*GetObject)(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorClassID* type,
                       PIActionDescriptor* value);
    OSErr (*GetGlobalObject)(PIActionDescriptor descriptor, DescriptorKeyID key,
                             DescriptorClassID* type, PIActionDescriptor* value);
    /* *type may be preset by the caller; the host overwrites it with the stored type. */
    OSErr (*GetEnumerated)(PIActionDescriptor descriptor, DescriptorKeyID key,
                           DescriptorEnumTypeID* type, DescriptorEnumID* value);
    OSErr (*GetReference)(PIActionDescriptor descriptor, DescriptorKeyID key,
                          PIActionReference* value);
    OSErr (*GetClass)(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorClassID* value);
    OSErr (*GetGlobalClass)(PIActionDescriptor descriptor, DescriptorKeyID key,
                            DescriptorClassID* value);
    OSErr (*GetAlias)(PIActionDescriptor descriptor, DescriptorKeyID key, PIHandle* value);

    /* requiredKeys ends with a 0 key. */
    OSErr (*HasKeys)(PIActionDescriptor descriptor, const DescriptorKeyID* requiredKeys,
                     PIBoolean* hasKeys);
    /* A list of count integers under the key. */
    OSErr (*PutIntegers)(PIActionDescriptor descriptor, DescriptorKeyID key, uint32_t count,
                         const int32_t* values);
    /* Reads the first count integers of such a list; fewer stored is kHostErrWrongType. */
    OSErr (*GetIntegers)(PIActionDescriptor descriptor, DescriptorKeyID key, uint32_t count,
                         int32_t* values);
    /* The descriptor flattened into a new handle, and back. */
    OSErr (*AsHandle)(PIActionDescriptor descriptor, PIDescriptorHandle* value);
    OSErr (*HandleToDescriptor)(PIDescriptorHandle value, PIActionDescriptor* descriptor);
    OSErr (*PutZString)(PIActionDescriptor descriptor, DescriptorKeyID key, ASZString value);
    /* A string key as a new ZString. */
    OSErr (*GetZString)(PIActionDescriptor descriptor, DescriptorKeyID key, ASZString* value);
    /* Raw bytes. */
    OSErr (*PutData)(PIActionDescriptor descriptor, DescriptorKeyID key, int32_t length,
                     const void* value);
    OSErr (*GetDataLength)(PIActionDescriptor descriptor, DescriptorKeyID key, int32_t* length);
    /* Copies GetDataLength bytes into value. */
    OSErr (*GetData)(PIActionDescriptor descriptor, DescriptorKeyID key, void* value);
    OSErr (*PutInteger64)(PIActionDescriptor descriptor, DescriptorKeyID key, int64_t value);
    OSErr (*GetInteger64)(PIActionDescriptor descriptor, DescriptorKeyID key, int64_t* value);
    OSErr (*MakeWithClass)(DescriptorClassID type, PIActionDescriptor* descriptor);
    /* 0 for a descriptor made without a class. */
    OSErr (*GetDescriptorClass)(PIActionDescriptor descriptor, DescriptorClassID* type);
    PIActionSpareProc spare1;
    PIActionSpareProc spare2;
    PIActionSpareProc spare3;
} PSActionDescriptorProcs;

/* A reference is a chain of parts, the first one put naming the target and each later one
 * its container (a layer, then its document). Get procs read the first part; GetContainer
 * gives the rest as a new reference. */
typedef struct PSActionReferenceProcs {
    OSErr (*Make)(PIActionReference* reference);
    OSErr (*Free)(PIActionReference reference);
    /* The first part's form (formName and the others, PIHostTerms.h). */
    OSErr (*GetForm)(PIActionReference reference, DescriptorFormID* form);
    OSErr (*GetDesiredClass)(PIActionReference reference, DescriptorClassID* desiredClass);
    OSErr (*PutName)(PIActionReference reference, DescriptorClassID desiredClass, const char* name);
    OSErr (*PutIndex)(PIActionReference reference, DescriptorClassID desiredClass, uint32_t index);
    OSErr (*PutIdentifier)(PIActionReference reference, DescriptorClassID desiredClass,
                           uint32_t identifier);
    OSErr (*PutOffset)(PIActionReference reference, DescriptorClassID desiredClass, int32_t offset);
    OSErr (*PutEnumerated)(PIActionReference reference, DescriptorClassID desiredClass,
                           DescriptorEnumTypeID type, DescriptorEnumID value);
    OSErr (*PutProperty)(PIActionReference reference, DescriptorClassID desiredClass,
                         DescriptorKeyID value);
    OSErr (*PutClass)(PIActionReference reference, DescriptorClassID desiredClass);
    OSErr (*GetNameLength)(PIActionReference reference, uint32_t* length);
    /* maxLength includes the NUL, as in the descriptor's GetString. */
    OSErr (*GetName)(PIActionReference reference, char* name, uint32_t maxLength);
    OSErr (*GetIndex)(PIActionReference reference, uint32_t* index);
    OSErr (*GetIdentifier)(PIActionReference reference, uint32_t* identifier);
    OSErr (*GetOffset)(PIActionReference reference, int32_t* offset);
    OSErr (*GetEnumerated)(PIActionReference reference, DescriptorEnumTypeID* type,
                           DescriptorEnumID* value);
    OSErr (*GetProperty)(PIActionReference reference, DescriptorKeyID* value);
    /* kHostErrKeyNotFound when the reference has only one part. */
    OSErr (*GetContainer)(PIActionReference reference, PIActionReference* container);
    OSErr (*PutNameZString)(PIActionReference reference, DescriptorClassID desiredClass,
                            ASZString name);
    OSErr (*GetNameZString)(PIActionReference reference, ASZString* name);
} PSActionReferenceProcs;

/* How Play shows the event's dialog (also the play info of the action parameters). */
typedef int32_t PIDialogPlayOptions;
enum { plugInDialogDontDisplay = 0, plugInDialogDisplay = 1, plugInDialogSilent = 2 };

/* The callback of SuspendHistory: runs synchronously, on the host's calling thread, as one
 * history step. A non-zero result is a failure: the host undoes the step. */
typedef int32_t (*PISuspendHistoryProc)(void* procData);

/* A notifier the host calls after it has played the event it was registered for. */
typedef void (*PINotifyProc)(DescriptorEventID event, PIActionDescriptor descriptor,
                             PIDialogPlayOptions options, void* data);

typedef struct PSActionControlProcs {
    /* *result receives a new descriptor (the event's result) on success and, when the host
     * has one, also on failure, with the failure's text under keyMessage. */
    OSErr (*Play)(PIActionDescriptor* result, DescriptorEventID event,
                  PIActionDescriptor descriptor, PIDialogPlayOptions options);
    OSErr (*Get)(PIActionDescriptor* result, PIActionReference reference);
    /* The type id of a string id; the same string always gives the same id. */
    OSErr (*StringIDToTypeID)(const char* stringID, DescriptorTypeID* typeID);
    /* maxLength includes the NUL. */
    OSErr (*TypeIDToStringID)(DescriptorTypeID typeID, char* stringID, uint32_t maxLength);
    OSErr (*AddNotify)(SPPluginRef plugin, DescriptorEventID event, PINotifyProc proc, void* data);
    OSErr (*RemoveNotify)(SPPluginRef plugin, DescriptorEventID event);
    /* The step's result: 0 when proc returned 0, else proc's result when it fits an OSErr,
     * else kHostErrStepFailed. */
    OSErr (*SuspendHistory)(PIActionReference documentRef, PISuspendHistoryProc proc,
                            void* procData, ASZString operationName);
    /* Makes stringID another name of typeID. */
    OSErr (*MakeStringAlias)(DescriptorTypeID typeID, const char* stringID);
    PIActionSpareProc spare1;
    PIActionSpareProc spare2;
    PIActionSpareProc spare3;
    PIActionSpareProc spare4;
    PIActionSpareProc spare5;
    PIActionSpareProc spare6;
    PIActionSpareProc spare7;
} PSActionControlProcs;

PI_EXTERN_C_END
