#pragma once
/* Basic types of the host plug-in interface, shared by grandisor-app, both plug-ins and
 * grandisor-host.
 *
 * These are this system's own declarations, written from what our code calls. Where the
 * interface leaves a C layout or a width open, the choice made here is ours and every side
 * follows it: one header set, one ABI. Plain C (C99) so that C and C++ can include it.
 *
 * Host objects (descriptors, references, lists, handles, ZStrings, plug-in references) are
 * opaque pointer types: only the host that made one may look inside, every other side passes
 * the value along unchanged. A host must treat an unknown value as an error, never follow it.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define PI_EXTERN_C_BEGIN extern "C" {
#define PI_EXTERN_C_END }
#else
#define PI_EXTERN_C_BEGIN
#define PI_EXTERN_C_END
#endif

PI_EXTERN_C_BEGIN

/* A host four-character code: the first character in the most significant byte. */
#define PI_CODE(a, b, c, d)                                                                        \
    ((uint32_t)(((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16)                   \
                | ((uint32_t)(uint8_t)(c) << 8) | (uint32_t)(uint8_t)(d)))

/* Result widths. Descriptor, reference, control and handle-resize procs return the host's
 * 16-bit OSErr; SPBasic, UIHooks and AS ZString procs return 32-bit codes. */
typedef int16_t OSErr;
typedef int32_t SPErr;
typedef int32_t ASErr;

/* Our Boolean is one byte: 0 false, 1 true (readers take any non-zero byte as true). */
typedef uint8_t PIBoolean;

/* 16.16 fixed point, as the filter record's resolution fields use it. */
typedef int32_t PIFixed;

/* Four-character identifiers. */
typedef uint32_t PIType;
typedef uint32_t DescriptorKeyID;
typedef uint32_t DescriptorTypeID;
typedef uint32_t DescriptorClassID;
typedef uint32_t DescriptorUnitID;
typedef uint32_t DescriptorEnumTypeID;
typedef uint32_t DescriptorEnumID;
typedef uint32_t DescriptorFormID;
typedef uint32_t DescriptorEventID;
typedef uint32_t PIResourceType;

/* Opaque host objects. */
typedef struct PIOpaqueActionDescriptor* PIActionDescriptor;
typedef struct PIOpaqueActionReference* PIActionReference;
typedef struct PIOpaqueActionList* PIActionList;
typedef struct PIOpaqueHandle* PIHandle;
typedef struct ASOpaqueZString* ASZString;
typedef struct SPOpaquePluginRef* SPPluginRef;

/* A handle whose bytes hold a flattened action descriptor (the host's own format). */
typedef PIHandle PIDescriptorHandle;

/* A length-prefixed string: one length byte, then up to 255 characters (256 bytes). */
typedef uint8_t PIStr255[256];

/* Points and rectangles. The order of the fields is ours; both ends are in image pixels and
 * bottom and right are exclusive. */
typedef struct PIPoint16 {
    int16_t v;
    int16_t h;
} PIPoint16;

typedef struct PIPoint32 {
    int32_t v;
    int32_t h;
} PIPoint32;

typedef struct PIRect16 {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
} PIRect16;

typedef struct PIRect32 {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
} PIRect32;

/* A slot whose signature no part of this system needs: never called, may be null. */
typedef void (*PIUnspecifiedProc)(void);

PI_EXTERN_C_END
