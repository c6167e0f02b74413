#pragma once
/* SPBasic: the host's root suite, through which a plug-in acquires every other suite.
 *
 * Seven slots in this order. AcquireSuite writes the suite's table to *suite only on
 * success; a suite name or version that the host lacks gives kSPSuiteNotFoundError and
 * leaves *suite as it was. Acquisitions and releases are to be balanced by the caller.
 */

#include "pluginapi/PITypes.h"

PI_EXTERN_C_BEGIN

typedef struct SPBasicSuite {
    SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, int32_t version);
    /* 1 when the two C strings are equal, else 0. */
    PIBoolean (*IsEqual)(const char* token1, const char* token2);
    /* C heap blocks; kSPOutOfMemoryError with a null block when none is available. */
    SPErr (*AllocateBlock)(size_t size, void** block);
    SPErr (*FreeBlock)(void* block);
    SPErr (*ReallocateBlock)(void* block, size_t newSize, void** newBlock);
    SPErr (*Undefined)(void);
} SPBasicSuite;

enum { kSPBasicSuiteSlotCount = 7 };

PI_EXTERN_C_END
