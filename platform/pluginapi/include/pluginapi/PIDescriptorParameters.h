#pragma once
/* Descriptor parameters of the filter record: the read and write descriptor procs through
 * which a filter reads the parameters of the event that played it and hands back its result.
 *
 * The descriptor travels as a PIDescriptorHandle: a handle holding the host's flattened
 * descriptor. A read descriptor walks the keys in their stored order; a write descriptor
 * collects puts and CloseWriteDescriptor flattens them into a new handle. Every proc set
 * starts with its version and its number of procs. Layouts and prototypes are ours.
 */

#include "pluginapi/PITypes.h"

PI_EXTERN_C_BEGIN

typedef struct PIOpaqueReadDescriptor* PIReadDescriptor;
typedef struct PIOpaqueWriteDescriptor* PIWriteDescriptor;

/* A one-part reference as the read and write procs carry it (our own layout). */
typedef struct PIDescriptorSimpleReference {
    DescriptorClassID desiredClass;
    DescriptorFormID keyForm; /* formName, formIndex, formIdentifier, formEnumerated, formProperty */
    PIStr255 name;
    int32_t index;
    DescriptorEnumTypeID type;
    DescriptorEnumID value;
} PIDescriptorSimpleReference;

enum {
    kCurrentReadDescriptorProcsVersion = 0,
    kCurrentReadDescriptorProcsCount = 18,
    kCurrentWriteDescriptorProcsVersion = 0,
    kCurrentWriteDescriptorProcsCount = 16
};

typedef struct ReadDescriptorProcs {
    int16_t readDescriptorProcsVersion;
    int16_t numReadDescriptorProcs;
    /* keyArray (0-terminated, may be null) is advisory only. Null when the handle does not
     * hold a descriptor. */
    PIReadDescriptor (*openReadDescriptorProc)(PIDescriptorHandle descriptor,
                                                const DescriptorKeyID* keyArray);
    OSErr (*closeReadDescriptorProc)(PIReadDescriptor token);
    /* Steps to the next key; 0 when the keys are exhausted. Null outs are skipped. */
    PIBoolean (*getKeyProc)(PIReadDescriptor token, DescriptorKeyID* key, DescriptorTypeID* type,
                            int32_t* flags);
    /* The getters read the current key's value. */
    OSErr (*getIntegerProc)(PIReadDescriptor token, int32_t* value);
    OSErr (*getFloatProc)(PIReadDescriptor token, double* value);
    OSErr (*getUnitFloatProc)(PIReadDescriptor token, DescriptorUnitID* unit, double* value);
    OSErr (*getBooleanProc)(PIReadDescriptor token, PIBoolean* value);
    /* A new handle holding the text's bytes without a NUL; the caller disposes it. */
    OSErr (*getTextProc)(PIReadDescriptor token, PIHandle* value);
    OSErr (*getAliasProc)(PIReadDescriptor token, PIHandle* value);
    OSErr (*getEnumeratedProc)(PIReadDescriptor token, DescriptorEnumID* value);
    OSErr (*getClassProc)(PIReadDescriptor token, DescriptorClassID* value);
    OSErr (*getSimpleReferenceProc)(PIReadDescriptor token, PIDescriptorSimpleReference* value);
    OSErr (*getObjectProc)(PIReadDescriptor token, DescriptorClassID* type,
                           PIDescriptorHandle* value);
    OSErr (*getCountProc)(PIReadDescriptor token, uint32_t* value);
    /* value points to 256 bytes: a length byte, then the characters (cut at 255). */
    OSErr (*getStringProc)(PIReadDescriptor token, uint8_t* value);
    OSErr (*getPinnedIntegerProc)(PIReadDescriptor token, int32_t min, int32_t max, int32_t* value);
    OSErr (*getPinnedFloatProc)(PIReadDescriptor token, const double* min, const double* max,
                                double* value);
    OSErr (*getPinnedUnitFloatProc)(PIReadDescriptor token, const double* min, const double* max,
                                    DescriptorUnitID* unit, double* value);
} ReadDescriptorProcs;

typedef struct WriteDescriptorProcs {
    int16_t writeDescriptorProcsVersion;
    int16_t numWriteDescriptorProcs;
    PIWriteDescriptor (*openWriteDescriptorProc)(void);
    /* Flattens what was put into a new handle and ends the token. */
    OSErr (*closeWriteDescriptorProc)(PIWriteDescriptor token, PIDescriptorHandle* newDescriptor);
    OSErr (*putIntegerProc)(PIWriteDescriptor token, DescriptorKeyID key, int32_t value);
    OSErr (*putFloatProc)(PIWriteDescriptor token, DescriptorKeyID key, const double* value);
    OSErr (*putUnitFloatProc)(PIWriteDescriptor token, DescriptorKeyID key, DescriptorUnitID unit,
                              const double* value);
    OSErr (*putBooleanProc)(PIWriteDescriptor token, DescriptorKeyID key, PIBoolean value);
    /* All the handle's bytes become the text; the caller keeps the handle. */
    OSErr (*putTextProc)(PIWriteDescriptor token, DescriptorKeyID key, PIHandle value);
    OSErr (*putAliasProc)(PIWriteDescriptor token, DescriptorKeyID key, PIHandle value);
    OSErr (*putEnumeratedProc)(PIWriteDescriptor token, DescriptorKeyID key,
                               DescriptorEnumTypeID type, DescriptorEnumID value);
    OSErr (*putClassProc)(PIWriteDescriptor token, DescriptorKeyID key, DescriptorClassID value);
    OSErr (*putSimpleReferenceProc)(PIWriteDescriptor token, DescriptorKeyID key,
                                    const PIDescriptorSimpleReference* value);
    OSErr (*putObjectProc)(PIWriteDescriptor token, DescriptorKeyID key, DescriptorClassID type,
                           PIDescriptorHandle value);
    OSErr (*putCountProc)(PIWriteDescriptor token, DescriptorKeyID key, uint32_t count);
    /* value is a length-prefixed string (PIStr255). */
    OSErr (*putStringProc)(PIWriteDescriptor token, DescriptorKeyID key, const uint8_t* value);
    OSErr (*putScopedClassProc)(PIWriteDescriptor token, DescriptorKeyID key,
                                DescriptorClassID value);
    OSErr (*putScopedObjectProc)(PIWriteDescriptor token, DescriptorKeyID key,
                                 DescriptorClassID type, PIDescriptorHandle value);
} WriteDescriptorProcs;

enum { kCurrentDescriptorParametersVersion = 0 };

typedef struct PIDescriptorParameters {
    int16_t descriptorParametersVersion;
    int16_t playInfo; /* plugInDialogDontDisplay, plugInDialogDisplay, plugInDialogSilent */
    int16_t recordInfo;
    /* In: the event's parameters (may be null). Out: the filter disposes the old handle and
     * closes its write descriptor into this field; the host takes it as the event's result. */
    PIDescriptorHandle descriptor;
    WriteDescriptorProcs* writeDescriptorProcs;
    ReadDescriptorProcs* readDescriptorProcs;
} PIDescriptorParameters;

PI_EXTERN_C_END
