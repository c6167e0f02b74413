#pragma once
/* The UIHooks suite: eight slots, of which this system uses only the eighth. */

#include "pluginapi/PITypes.h"

PI_EXTERN_C_BEGIN

#define kPSUIHooksSuiteName "Photoshop UIHooks Suite for Plug-ins"
enum { kPSUIHooksSuiteVersion1 = 1, kPSUIHooksSuiteSlotCount = 8 };

typedef struct PSUIHooksSuite1 {
    PIUnspecifiedProc unused1;
    PIUnspecifiedProc unused2;
    PIUnspecifiedProc unused3;
    PIUnspecifiedProc unused4;
    PIUnspecifiedProc unused5;
    PIUnspecifiedProc unused6;
    PIUnspecifiedProc unused7;
    /* The plug-in's display name as a new ZString, which the caller releases through the
     * AS ZString suite. *name is null on failure. */
    SPErr (*GetPluginName)(SPPluginRef plugin, ASZString* name);
} PSUIHooksSuite1;

PI_EXTERN_C_END
