#pragma once
/* Result codes of the host plug-in interface.
 *
 * Most values are fixed: the plug-ins and the program rely on them. The host's own errors
 * (kHostErr...) and kSPUnimplementedError are this system's choice: grandisor-host returns
 * them and nothing else depends on their values beyond "non-zero means failure". Every
 * 16-bit code fits an OSErr.
 */

#include "pluginapi/PITypes.h"

PI_EXTERN_C_BEGIN

/* 32-bit results of SPBasic, UIHooks and AS ZString, and of the automation entry. */
enum {
    kSPNoError = 0,
    kSPOutOfMemoryError = -148,                          /* AllocateBlock / ReallocateBlock */
    kSPSuiteNotFoundError = PI_CODE('S', '!', 'F', 'd'), /* AcquireSuite: no such suite or version */
    kSPBadParameterError = PI_CODE('P', 'a', 'r', 'm'),  /* also the automation entry's refusal */
    kSPUnimplementedError = PI_CODE('!', 'I', 'm', 'p'), /* our own: SPBasic's Undefined slot */
    kPIInternalFailure = PI_CODE('f', 'b', 'a', 'r')     /* the product's internal failure */
};

/* 16-bit results (OSErr). One enumeration, so that results of both groups mix freely. */
enum {
    kPINoErr = 0,
    kPISpareSlotResult = -1,   /* what a spare slot of a suite returns */
    kPIReadErr = -19,          /* the block filter: no descriptor parameters to read */
    kPIWriteErr = -20,         /* a file could not be written */
    kPIDiskFullErr = -34,      /* a file could not be written: no space left */
    kPIParamErr = -50,         /* a bad argument, or a host procedure that is missing */
    kPIMemFullErr = -108,      /* out of memory */
    kPIUserCanceledErr = -128, /* the user cancelled, or was shown a message */

    /* grandisor-host's own errors (our choice of values). */
    kHostErrUnknownObject = -25101,   /* a host value this host did not make, or has freed */
    kHostErrKeyNotFound = -25102,     /* a descriptor has no such key / a reference no such part */
    kHostErrWrongType = -25103,       /* the key holds a value of another type */
    kHostErrNoSuchEvent = -25104,     /* Play of an event that no handler serves */
    kHostErrNoTarget = -25105,        /* Get of a reference that no handler answers */
    kHostErrHandleLocked = -25106,    /* SetSize or dispose of a locked handle */
    kHostErrBadFlatData = -25107,     /* a flattened descriptor that does not parse */
    kHostErrStepFailed = -25108,      /* a history step whose result does not fit 16 bits */
    kHostErrNotSupported = -25109,    /* a proc that this host does not provide */
    kHostErrIdInUse = -25110,         /* MakeStringAlias of a string that names another id */
    kHostErrHandlerFailed = -25111    /* a Play or Get handler failed without its own code */
};

PI_EXTERN_C_END
