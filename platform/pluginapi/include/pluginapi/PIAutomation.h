#pragma once
/* The automation plug-in's entry and the message the host hands it.
 *
 * grandisor-thunk exports AUTOMATION_ENTRY; the host calls it "Reload" first, then with
 * caller "PS Photoshop" and selector "Do It" (possibly repeatedly), and "Unload" at the end.
 * Caller and selector texts are at most 250 characters. The layouts below are ours.
 */

#include "pluginapi/PIActions.h"
#include "pluginapi/SPBasic.h"

PI_EXTERN_C_BEGIN

/* The check value every message carries in SPCheck. */
enum { kSPValidSPMessageData = PI_CODE('S', 'P', 'C', 'k') };

typedef struct SPMessageData {
    int32_t SPCheck;     /* kSPValidSPMessageData */
    SPPluginRef self;    /* the plug-in reference, opaque */
    void* globals;       /* the plug-in's globals, kept by the host between calls */
    SPBasicSuite* basic; /* the host's root suite */
} SPMessageData;

/* The parameters of a recorded action. After "Do It" the plug-in may replace descriptor
 * (freeing the old one) and set recordInfo; the host keeps what it finds there: it is what
 * a recorded action holds. */
typedef struct PIActionParameters {
    PIDialogPlayOptions playInfo; /* plugInDialogDontDisplay, plugInDialogDisplay, plugInDialogSilent */
    int32_t recordInfo;
    PIActionDescriptor descriptor; /* may be null */
} PIActionParameters;

typedef struct PSActionsPlugInMessage {
    SPMessageData d;
    PIActionParameters* actionParameters; /* null except for "PS Photoshop" / "Do It" */
} PSActionsPlugInMessage;

/* The exported entry; message is a PSActionsPlugInMessage. Results: 0, kPIUserCanceledErr,
 * kPIInternalFailure, kSPBadParameterError, or a host error passed through. */
typedef SPErr (*PIAutomationEntryProc)(const char* caller, const char* selector, void* message);
#define kPIAutomationEntryName "AUTOMATION_ENTRY"
enum { kPIMaxCallerSelectorLength = 250 };

#define kPSPhotoshopCaller "PS Photoshop"
#define kSPInterfaceCaller "SP Interface"
/* The caller grandisor-host names for "Reload" and "Unload" (our choice). */
#define kSPAccessCaller "SP Access"
#define kPSDoIt "Do It"
#define kSPAccessReloadSelector "Reload"
#define kSPAccessUnloadSelector "Unload"
#define kSPAboutSelector "About"

PI_EXTERN_C_END
