#pragma once
/* The Handle suite (version 2): seven slots in this order.
 *
 * A handle is a resizable block of bytes owned by the host. SetLock with lock true returns
 * the address of its bytes, valid until the matching unlock; locks nest. *oldLock, when
 * given, receives 1 when the handle was locked before the call.
 */

#include "pluginapi/PITypes.h"

PI_EXTERN_C_BEGIN

#define kPSHandleSuiteName "Photoshop Handle Suite for Plug-ins"
enum { kPSHandleSuiteVersion2 = 2, kPSHandleSuiteSlotCount = 7 };

typedef struct PSHandleSuite2 {
    /* A new handle of size bytes, zero-filled; null when size is negative or memory is out. */
    PIHandle (*New)(int32_t size);
    void (*Dispose)(PIHandle handle);
    void (*DisposeRegularHandle)(PIHandle handle);
    void (*SetLock)(PIHandle handle, PIBoolean lock, void** address, PIBoolean* oldLock);
    /* The size in bytes; 0 for an unknown handle. */
    int32_t (*GetSize)(PIHandle handle);
    OSErr (*SetSize)(PIHandle handle, int32_t newSize);
    void (*RecoverSpace)(int32_t size);
} PSHandleSuite2;

PI_EXTERN_C_END
