#pragma once
/* Grandisor's own scripting vocabulary, shared by the program, both plug-ins and the host:
 * the block filter's event and keys, and the script parameters of a recorded action. */

#include "pluginapi/PITypes.h"

PI_EXTERN_C_BEGIN

/* The block filter is played as this event (its type id comes from StringIDToTypeID). */
#define kGrandisorBlockFilterEventID "{AB312A2B-F2D6-454d-B299-507CFC4FE537}"

enum {
    keyBlockCommand = PI_CODE('k', 'V', 'C', 'd'),   /* integer: 0 read blocks, 1 write blocks */
    keyBlockFilePath = PI_CODE('k', 'V', 'T', 'f'),  /* string: the temporary block file */
    keyBlockFilterError = PI_CODE('k', 'V', 'I', 'M'), /* integer in the result: 1 mode, 2 file/host */
    keyBlockFilterSystemError = PI_CODE('k', 'V', 'E', 'n') /* integer in the result beside a file failure:
                                                              the system's error number, when one is known */
};
enum { kBlockCommandRead = 0, kBlockCommandWrite = 1 };
enum { kBlockFilterModeMismatch = 1, kBlockFilterFileFailure = 2 };

/* Script parameters of a recorded action. */
enum {
    keyScaleX = PI_CODE('k', 'V', 'S', 'x'),     /* float: width in the unit */
    keyScaleY = PI_CODE('k', 'V', 'S', 'y'),     /* float: height in the unit */
    keyScaleUnit = PI_CODE('k', 'V', 'S', 'U'),  /* enumerated of typeScaleUnit */
    keyResolutionDPI = PI_CODE('k', 'V', 'S', 'D'), /* integer: dots per inch */
    keySharpness = PI_CODE('k', 'V', 'D', 'S'),  /* integer 0..100 */
    keyDenoise = PI_CODE('t', 'Z', 'D', 'A'),    /* integer 0..25 */
    keyModel = PI_CODE('k', 'V', 'N', 'm'),      /* integer: 0 photo, 1 hard, 2 universal */
    typeScaleUnit = PI_CODE('t', 'V', 'S', 'U'),
    enumUnitPercent = PI_CODE('v', 'U', 'P', 'r'),
    enumUnitPixels = PI_CODE('v', 'U', 'P', 'i'),
    enumUnitMillimetres = PI_CODE('v', 'U', 'M', 'm'),
    enumUnitCentimetres = PI_CODE('v', 'U', 'C', 'm'),
    enumUnitInches = PI_CODE('v', 'U', 'I', 'n')
};

PI_EXTERN_C_END
