#pragma once
// The records of the filter-selector road: a host that runs the program as a filter sends
// one record per filter selector, and the program answers each with S2M_Return.
//
// - M2S_About (40 bytes): the plug-in's data word and result, and the host's plug-in
//   reference for the about record.
// - M2S_Parameters .. M2S_Finish (600 bytes, FilterSelectorMsg): data word and result, nine
//   availability flags (one per host proc set), then the host's filter record as far as the
//   program rebuilds it: the document, the area to filter, the rectangles and planes the
//   filter asked for, the big-document part and the descriptor parameters.
// - S2M_Return (392 bytes after selectors 1..5, FilterReturnMsg): data word and result, then
//   the record's fields a filter may change during a selector.
// - S2M_GetRectData / S2M_SetRectData (32 bytes, RectDataRequest): one rectangle of pixels.
//
// Host values (handles, the plug-in reference) are opaque 64-bit numbers here. Integers are
// in the machine's byte order. Fields the layout does not name are zero and ignored. The
// layouts are the channel's format: keep them in sync on both sides.

#include <cstddef>
#include <cstdint>

namespace Vemra::RPC {

// A rectangle as it crosses the channel: bottom and right exclusive.
struct WireRect {
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
};

struct AboutMsg {
    uint32_t size = 40;
    uint32_t unused0 = 0;
    int64_t data = 0;
    int16_t result = 0;
    uint8_t unused1[6] = {};
    uint64_t plugInRef = 0;
    uint8_t unused2[8] = {};
};

// Availability of the host's proc sets, one byte each at offsets 24..32 (0 absent).
enum FilterProcFlag : size_t {
    FlagResourceProcs,
    FlagHandleProcs,
    FlagAdvanceState,
    FlagColorServices,
    FlagImageServices,
    FlagPropertyProcs,
    FlagChannelPorts,
    FlagSPBasic,
    FlagDescriptorParameters,
    FilterProcFlagCount
};

struct FilterSelectorMsg {
    uint32_t size = 600;
    uint32_t unused0 = 0;
    int64_t data = 0;
    int16_t result = 0;
    uint8_t unused1[6] = {};
    uint8_t available[FilterProcFlagCount] = {}; // 24..32
    uint8_t hasBigDocument = 0;                  // 33
    int16_t imageMode = 0;                       // 34
    int16_t depth = 0;
    int16_t planes = 0;
    int16_t inTransparencyMask = 0;
    uint8_t canUseICCProfiles = 0; // 42
    uint8_t isFloating = 0;
    uint8_t haveMask = 0;
    uint8_t autoMask = 0;
    uint8_t unused2[2] = {};
    uint64_t parameters = 0; // 48: the plug-in's own parameters handle
    uint64_t plugInRef = 0;
    uint64_t iccProfile = 0; // 64: handle, 0 without a profile
    int32_t iccProfileSize = 0;
    int32_t imageHRes = 0; // 16.16 dots per inch
    int32_t imageVRes = 0; // 80
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t wholeWidth = 0;
    int32_t wholeHeight = 0; // 96
    WireRect filterRect;     // 100
    WireRect inRect;
    WireRect outRect;
    WireRect maskRect;
    int16_t inLoPlane = 0; // 164
    int16_t inHiPlane = 0;
    int16_t outLoPlane = 0;
    int16_t outHiPlane = 0;
    // The host's documentInfo.
    int32_t docImageMode = 0; // 172
    int32_t docDepth = 0;
    WireRect docBounds;
    int32_t docHRes = 0;
    int32_t docVRes = 0;
    int32_t docColorPlanes = 0;
    uint8_t docHasTransparency = 0; // 208
    uint8_t hasDocumentInfo = 0;
    uint8_t unused3[2] = {};
    // The big-document part (meaningful when hasBigDocument).
    int32_t using32BitCoordinates = 0; // 212
    int32_t floatTop = 0;
    int32_t floatLeft = 0;
    // The descriptor parameters (meaningful with their flag).
    uint64_t descriptor = 0; // 224: handle, 0 without a descriptor
    int16_t playInfo = 0;
    int16_t recordInfo = 0;
    uint8_t unused4[364] = {};
};

struct FilterReturnMsg {
    uint32_t size = 392;
    uint32_t unused0 = 0;
    int64_t data = 0;
    int16_t result = 0;
    uint8_t unused1[6] = {};
    uint64_t parameters = 0; // 24
    WireRect inRect;         // 32
    WireRect outRect;
    WireRect maskRect;
    int16_t inLoPlane = 0; // 80
    int16_t inHiPlane = 0;
    int16_t outLoPlane = 0;
    int16_t outHiPlane = 0;
    int32_t using32BitCoordinates = 0; // 88
    uint8_t descriptorWritten = 0;     // 92: the filter recorded parameters in this selector
    uint8_t unused2[3] = {};
    uint64_t descriptor = 0; // 96: the host's new descriptor when written
    uint8_t unused3[288] = {};
};

// Rectangle numbers of RectDataRequest.
enum RectNumber : uint8_t { RPC_InRect = 0, RPC_OutRect = 1, RPC_MaskRect = 2 };

struct RectDataRequest {
    uint32_t size = 32;
    uint32_t unused0 = 0;
    int32_t left = 0; // 8
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    uint8_t loPlane = 0; // 24
    uint8_t hiPlane = 0;
    uint8_t rectNumber = 0;
    uint8_t zero = 0;
    uint8_t unused1[4] = {};
};

static_assert(sizeof(AboutMsg) == 40 && offsetof(AboutMsg, result) == 16 && offsetof(AboutMsg, plugInRef) == 24);
static_assert(sizeof(FilterSelectorMsg) == 600 && offsetof(FilterSelectorMsg, available) == 24);
static_assert(offsetof(FilterSelectorMsg, imageMode) == 34 && offsetof(FilterSelectorMsg, parameters) == 48);
static_assert(offsetof(FilterSelectorMsg, filterRect) == 100 && offsetof(FilterSelectorMsg, inLoPlane) == 164);
static_assert(offsetof(FilterSelectorMsg, docImageMode) == 172 && offsetof(FilterSelectorMsg, docHasTransparency) == 208);
static_assert(offsetof(FilterSelectorMsg, using32BitCoordinates) == 212 && offsetof(FilterSelectorMsg, descriptor) == 224);
static_assert(sizeof(FilterReturnMsg) == 392 && offsetof(FilterReturnMsg, parameters) == 24);
static_assert(offsetof(FilterReturnMsg, inLoPlane) == 80 && offsetof(FilterReturnMsg, using32BitCoordinates) == 88);
static_assert(offsetof(FilterReturnMsg, descriptorWritten) == 92 && offsetof(FilterReturnMsg, descriptor) == 96);
static_assert(sizeof(RectDataRequest) == 32 && offsetof(RectDataRequest, left) == 8 && offsetof(RectDataRequest, loPlane) == 24);

} // namespace Vemra::RPC
