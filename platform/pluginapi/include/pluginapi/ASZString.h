#pragma once
/* The AS ZString suite: 23 slots, of which this system uses only the fourteenth, Release.
 * A ZString is a host-owned text; whoever receives one from a proc releases it once. */

#include "pluginapi/PITypes.h"

PI_EXTERN_C_BEGIN

#define kASZStringSuiteName "AS ZString Suite"
enum { kASZStringSuiteVersion1 = 1, kASZStringSuiteSlotCount = 23 };

typedef struct ASZStringSuite1 {
    PIUnspecifiedProc unused1;
    PIUnspecifiedProc unused2;
    PIUnspecifiedProc unused3;
    PIUnspecifiedProc unused4;
    PIUnspecifiedProc unused5;
    PIUnspecifiedProc unused6;
    PIUnspecifiedProc unused7;
    PIUnspecifiedProc unused8;
    PIUnspecifiedProc unused9;
    PIUnspecifiedProc unused10;
    PIUnspecifiedProc unused11;
    PIUnspecifiedProc unused12;
    PIUnspecifiedProc unused13;
    ASErr (*Release)(ASZString zstring);
    PIUnspecifiedProc unused15;
    PIUnspecifiedProc unused16;
    PIUnspecifiedProc unused17;
    PIUnspecifiedProc unused18;
    PIUnspecifiedProc unused19;
    PIUnspecifiedProc unused20;
    PIUnspecifiedProc unused21;
    PIUnspecifiedProc unused22;
    PIUnspecifiedProc unused23;
} ASZStringSuite1;

PI_EXTERN_C_END
