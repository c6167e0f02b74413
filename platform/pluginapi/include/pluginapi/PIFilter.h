#pragma once
/* The filter side of the plug-in interface: the filter record, its big-document part and the
 * proc sets it carries, the selectors and the entry.
 *
 * The layout of every struct here is this system's own (only ColorServicesInfo has a fixed
 * size: 56 bytes on LP64). Each proc set starts with its version and its number of procs.
 *
 * Coordinates: rectangles are in image pixels, bottom and right exclusive. When
 * bigDocumentData is present the host fills the 32-bit size and rectangles there as well; a
 * filter that sets PluginUsing32BitCoordinates reads and writes only the 32-bit ones.
 * Samples: 8-bit 0..255, 16-bit 0..32768 (32768 is full intensity), 32-bit float 0..1.
 */

#include "pluginapi/PIDescriptorParameters.h"
#include "pluginapi/SPBasic.h"

PI_EXTERN_C_BEGIN

/* Filter selectors. */
enum {
    filterSelectorAbout = 0,
    filterSelectorParameters = 1,
    filterSelectorPrepare = 2,
    filterSelectorStart = 3,
    filterSelectorContinue = 4,
    filterSelectorFinish = 5
};

/* Image modes (imageMode) with their colour planes; every other mode is unsupported here. */
enum {
    plugInModeGrayScale = 1, /* 1 plane, 8-bit */
    plugInModeRGBColor = 3,  /* 3 planes, 8-bit */
    plugInModeCMYKColor = 4, /* 4 planes, 8-bit */
    plugInModeLabColor = 9,  /* 3 planes, 8-bit */
    plugInModeGray16 = 10,   /* 1 plane, 16-bit */
    plugInModeRGB48 = 11,    /* 3 planes, 16-bit */
    plugInModeLab48 = 12,    /* 3 planes, 16-bit */
    plugInModeCMYK64 = 13,   /* 4 planes, 16-bit */
    plugInModeRGB96 = 16,    /* 3 planes, 32-bit float */
    plugInModeGray32 = 17    /* 1 plane, 32-bit float */
};

typedef OSErr (*AdvanceStateProc)(void);
typedef PIBoolean (*TestAbortProc)(void);
typedef void (*ProgressProc)(int32_t done, int32_t total);
typedef void (*HostProc)(int16_t selector, intptr_t* data);
typedef void (*ProcessEventProc)(void* event);
/* Not provided on this system; kept for the slot. */
typedef OSErr (*DisplayPixelsProc)(const void* source, const PIRect32* srcRect, int32_t dstRow,
                                   int32_t dstCol, void* platformContext);
typedef OSErr (*GetPropertyProc)(PIType signature, PIType key, int32_t index,
                                 intptr_t* simpleProperty, PIHandle* complexProperty);
typedef OSErr (*SetPropertyProc)(PIType signature, PIType key, int32_t index,
                                 intptr_t simpleProperty, PIHandle complexProperty);

/* Colour services. */
enum {
    plugIncolorServicesChooseColor = 0,
    plugIncolorServicesConvertColor = 1,
    plugIncolorServicesSamplePoint = 2,
    plugIncolorServicesGetSpecialColor = 3
};

typedef struct ColorServicesInfo {
    int32_t infoSize; /* sizeof(ColorServicesInfo) */
    int16_t selector;
    int16_t sourceSpace;
    int16_t resultSpace;
    PIBoolean resultGamutInfoValid;
    PIBoolean resultInGamut;
    void* reservedSourceSpaceInfo;
    void* reservedResultSpaceInfo;
    int16_t colorComponents[4];
    void* reserved;
    union {
        const uint8_t* pickerPrompt;    /* ChooseColor: a PIStr255 */
        const PIPoint16* globalSamplePoint; /* SamplePoint */
        int32_t specialColorID;         /* GetSpecialColor */
    } selectorParameter;
} ColorServicesInfo;

/* Callers check infoSize against 56: keep the struct at that size on 64-bit systems. */
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
typedef char PIColorServicesInfoSizeCheck[sizeof(ColorServicesInfo) == 56 ? 1 : -1];
#endif

typedef OSErr (*ColorServicesProc)(ColorServicesInfo* info);

/* Buffer procs: version 2, five procs counted, eight slots. */
typedef struct PIOpaqueBuffer* PIBufferID;
enum { kCurrentBufferProcsVersion = 2, kCurrentBufferProcsCount = 5 };
typedef struct BufferProcs {
    int16_t bufferProcsVersion;
    int16_t numBufferProcs;
    OSErr (*allocateProc)(int32_t size, PIBufferID* buffer);
    void* (*lockProc)(PIBufferID buffer, PIBoolean moveHigh);
    void (*unlockProc)(PIBufferID buffer);
    void (*freeProc)(PIBufferID buffer);
    int32_t (*spaceProc)(void);
    void (*reserveProc)(int32_t size);
    OSErr (*allocateProc64)(int64_t size, PIBufferID* buffer);
    int64_t (*spaceProc64)(void);
} BufferProcs;

/* Resource procs: version 3, four procs. */
enum { kCurrentResourceProcsVersion = 3, kCurrentResourceProcsCount = 4 };
typedef struct ResourceProcs {
    int16_t resourceProcsVersion;
    int16_t numResourceProcs;
    int16_t (*countProc)(PIResourceType type);
    PIHandle (*getProc)(PIResourceType type, int16_t index);
    void (*deleteProc)(PIResourceType type, int16_t index);
    OSErr (*addProc)(PIResourceType type, PIHandle data);
} ResourceProcs;

/* Handle procs of the filter record: version 1, eight procs; the same handles as the Handle
 * suite. lockProc returns the handle's bytes (moveHigh is ignored on this system). */
enum { kCurrentHandleProcsVersion = 1, kCurrentHandleProcsCount = 8 };
typedef struct HandleProcs {
    int16_t handleProcsVersion;
    int16_t numHandleProcs;
    PIHandle (*newProc)(int32_t size);
    void (*disposeProc)(PIHandle handle);
    int32_t (*getSizeProc)(PIHandle handle);
    OSErr (*setSizeProc)(PIHandle handle, int32_t newSize);
    void* (*lockProc)(PIHandle handle, PIBoolean moveHigh);
    void (*unlockProc)(PIHandle handle);
    void (*recoverSpaceProc)(int32_t size);
    void (*disposeRegularHandleProc)(PIHandle handle);
} HandleProcs;

/* Image services and channel ports: not provided on this system; kept for the slots. */
typedef OSErr (*PIUnprovidedServiceProc)(void* parameters);
enum { kCurrentImageServicesProcsVersion = 1, kCurrentImageServicesProcsCount = 6 };
typedef struct ImageServicesProcs {
    int16_t imageServicesProcsVersion;
    int16_t numImageServicesProcs;
    PIUnprovidedServiceProc interpolate1DProc;
    PIUnprovidedServiceProc interpolate2DProc;
    PIUnprovidedServiceProc interpolate1DMultiProc;
    PIUnprovidedServiceProc interpolate2DMultiProc;
    PIUnprovidedServiceProc interpolate1DMulti32Proc;
    PIUnprovidedServiceProc interpolate2DMulti32Proc;
} ImageServicesProcs;

enum { kCurrentChannelPortProcsVersion = 1, kCurrentChannelPortProcsCount = 3 };
typedef struct ChannelPortProcs {
    int16_t channelPortProcsVersion;
    int16_t numChannelPortProcs;
    PIUnprovidedServiceProc readPixelsProc;
    PIUnprovidedServiceProc writeBasePixelsProc;
    PIUnprovidedServiceProc readPortForWritePortProc;
} ChannelPortProcs;

enum { kCurrentPropertyProcsVersion = 1, kCurrentPropertyProcsCount = 2 };
typedef struct PropertyProcs {
    int16_t propertyProcsVersion;
    int16_t numPropertyProcs;
    GetPropertyProc getPropertyProc;
    SetPropertyProc setPropertyProc;
} PropertyProcs;

/* What the host knows of the whole document, independent of the channels the filter sees.
 * A filter compares its imageMode with the record's to learn whether every colour channel
 * is selected. */
typedef struct PIDocumentInfo {
    int32_t imageMode;
    int32_t depth;
    PIRect32 bounds;
    PIFixed hResolution;
    PIFixed vResolution;
    int32_t colorPlanes;
    PIBoolean hasTransparency;
} PIDocumentInfo;

typedef struct BigDocumentStruct {
    /* Set by the filter on every call when it reads and writes the 32-bit fields. */
    int32_t PluginUsing32BitCoordinates;
    PIPoint32 imageSize32;
    PIRect32 filterRect32;
    PIRect32 inRect32;
    PIRect32 outRect32;
    PIRect32 maskRect32;
    /* The document's origin within the whole image; 0, 0 on this system's host. */
    PIPoint32 floatCoord32;
    PIPoint32 wholeSize32;
} BigDocumentStruct;

typedef struct FilterRecord {
    /* The host's services. */
    TestAbortProc abortProc;
    ProgressProc progressProc;
    AdvanceStateProc advanceState;
    ColorServicesProc colorServices;
    HostProc hostProc;
    ProcessEventProc processEvent;
    DisplayPixelsProc displayPixels;
    GetPropertyProc getPropertyObsolete;
    BufferProcs* bufferProcs;
    ResourceProcs* resourceProcs;
    HandleProcs* handleProcs;
    ImageServicesProcs* imageServicesProcs;
    PropertyProcs* propertyProcs;
    ChannelPortProcs* channelPortProcs;
    PIDescriptorParameters* descriptorParameters;
    SPBasicSuite* sSPBasic;
    SPPluginRef plugInRef;
    void* platformData;

    /* The plug-in's own parameters handle, kept by the host between selectors. */
    PIHandle parameters;

    /* The document. */
    int16_t imageMode;
    int16_t depth;  /* bits per sample: 8, 16 or 32 */
    int16_t planes; /* colour planes, plus 1 when inTransparencyMask is set */
    int16_t inTransparencyMask; /* 1: a transparency plane follows the colour planes */
    PIPoint16 imageSize;
    PIPoint16 wholeSize;
    PIFixed imageHRes; /* dots per inch, 16.16 */
    PIFixed imageVRes;
    PIDocumentInfo* documentInfo;
    PIHandle iCCprofileData; /* may be null */
    int32_t iCCprofileSize;
    PIBoolean canUseICCProfiles;
    PIBoolean isFloating;
    PIBoolean haveMask;
    PIBoolean autoMask;

    /* The area to filter and the areas the filter asks for (16-bit form). */
    PIRect16 filterRect;
    PIRect16 inRect;
    int16_t inLoPlane;
    int16_t inHiPlane;
    PIRect16 outRect;
    int16_t outLoPlane;
    int16_t outHiPlane;
    PIRect16 maskRect;

    /* The pixels the host delivered on the last advanceState: rows of interleaved planes. */
    void* inData;
    int32_t inRowBytes;
    int32_t inColumnBytes;
    int32_t inPlaneBytes;
    void* outData;
    int32_t outRowBytes;
    int32_t outColumnBytes;
    int32_t outPlaneBytes;
    void* maskData;
    int32_t maskRowBytes;

    /* Null when the host offers no 32-bit coordinates. */
    BigDocumentStruct* bigDocumentData;
} FilterRecord;

/* The about record handed with filterSelectorAbout. */
typedef struct AboutRecord {
    void* platformData;
    SPBasicSuite* sSPBasic;
    SPPluginRef plugInRef;
} AboutRecord;

/* The exported filter entry. For filterSelectorAbout the record is an AboutRecord passed in
 * the FilterRecord's place. *result receives 0 or an error. */
typedef void (*PIFilterEntryProc)(int16_t selector, FilterRecord* record, intptr_t* data,
                                  int16_t* result);
#define kPIFilterEntryName "ENTRYPOINT"

PI_EXTERN_C_END
