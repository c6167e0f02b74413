/*
 * Carries one filter selector from the host to the child process and brings the outcome back into
 * the host's record. The entry checks its arguments, publishes the record in hostContext() for the
 * length of the call and moves the state machine. The record then goes out as a flat message,
 * processSelector runs, and the results it left in hostContext() are copied to the host's
 * variables. A failure after the machine has moved ends the connection.
 */
#include "thunk/FilterEntry.h"

#include "SelectorSupport.h"

#include "thunk/SelectorService.h"
#include "thunk/ThunkLogs.h"
#include "thunk/ThunkMachine.h"

#include "rpc/ChannelLog.h"
#include "rpc/FilterMessages.h"

#include "pluginapi/PIErrors.h"

#include <algorithm>
#include <stdexcept>

namespace Vemra::Thunk {

using namespace RPC;
using namespace detail;

namespace {

// The host's record lives only during the host's call.
struct FilterScope {
    explicit FilterScope(FilterRecord* record)
    {
        hostContext().message = nullptr;
        hostContext().filterRecord = record;
        // Changes left from an earlier selector would otherwise be applied to this call's record
        // when the child sends none.
        hostContext().filterChanges.reset();
    }
    ~FilterScope() { hostContext().filterRecord = nullptr; }
};

WireRect wire(const PIRect16& r)
{
    return {r.top, r.left, r.bottom, r.right};
}

WireRect wire(const PIRect32& r)
{
    return {r.top, r.left, r.bottom, r.right};
}

// Saturates where a plain cast would wrap: 40000 becomes 32767, not -25536.
int16_t clamp16(int32_t value)
{
    return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

PIRect16 rect16(const WireRect& r)
{
    return {clamp16(r.top), clamp16(r.left), clamp16(r.bottom), clamp16(r.right)};
}

PIRect32 rect32(const WireRect& r)
{
    return {r.top, r.left, r.bottom, r.right};
}

// The host's values the program may hand back through its procs.
void issue(HostKind kind, const void* value)
{
    hostValues().issue(kind, reinterpret_cast<uintptr_t>(value));
}

// Copies the fields by value, since the host's pointers cannot be followed in the child's process.
// Handles travel as plain numbers, and procedures and suites shrink to flags saying whether they
// exist.
FilterSelectorMsg selectorRecord(const FilterRecord& r, intptr_t data, int16_t result)
{
    FilterSelectorMsg m;
    m.data = data;
    m.result = result;
    m.available[FlagResourceProcs] = r.resourceProcs != nullptr;
    m.available[FlagHandleProcs] = r.handleProcs != nullptr;
    m.available[FlagAdvanceState] = r.advanceState != nullptr;
    m.available[FlagColorServices] = r.colorServices != nullptr;
    m.available[FlagImageServices] = r.imageServicesProcs != nullptr;
    // Either way of reading properties counts, because serveGetProperty falls back to the obsolete
    // procedure.
    m.available[FlagPropertyProcs] = r.propertyProcs != nullptr || r.getPropertyObsolete != nullptr;
    m.available[FlagChannelPorts] = r.channelPortProcs != nullptr;
    m.available[FlagSPBasic] = r.sSPBasic != nullptr;
    m.available[FlagDescriptorParameters] = r.descriptorParameters != nullptr;
    m.imageMode = r.imageMode;
    m.depth = r.depth;
    m.planes = r.planes;
    m.inTransparencyMask = r.inTransparencyMask;
    m.canUseICCProfiles = r.canUseICCProfiles;
    m.isFloating = r.isFloating;
    m.haveMask = r.haveMask;
    m.autoMask = r.autoMask;
    m.parameters = valueOf(r.parameters);
    m.plugInRef = valueOf(r.plugInRef);
    m.iccProfile = valueOf(r.iCCprofileData);
    m.iccProfileSize = r.iCCprofileSize;
    m.imageHRes = r.imageHRes;
    m.imageVRes = r.imageVRes;
    m.imageWidth = r.imageSize.h;
    m.imageHeight = r.imageSize.v;
    m.wholeWidth = r.wholeSize.h;
    m.wholeHeight = r.wholeSize.v;
    m.filterRect = wire(r.filterRect);
    m.inRect = wire(r.inRect);
    m.outRect = wire(r.outRect);
    m.maskRect = wire(r.maskRect);
    m.inLoPlane = r.inLoPlane;
    m.inHiPlane = r.inHiPlane;
    m.outLoPlane = r.outLoPlane;
    m.outHiPlane = r.outHiPlane;
    if (const PIDocumentInfo* info = r.documentInfo) {
        m.hasDocumentInfo = 1;
        m.docImageMode = info->imageMode;
        m.docDepth = info->depth;
        m.docBounds = wire(info->bounds);
        m.docHRes = info->hResolution;
        m.docVRes = info->vResolution;
        m.docColorPlanes = info->colorPlanes;
        m.docHasTransparency = info->hasTransparency;
    }
    // With big-document data the 32-bit sizes and rectangles replace the 16-bit ones set above, so
    // this block must stay after them: an image 50000 wide arrives as 50000 whatever imageSize.h
    // holds.
    if (const BigDocumentStruct* big = r.bigDocumentData) {
        m.hasBigDocument = 1;
        m.using32BitCoordinates = big->PluginUsing32BitCoordinates;
        m.imageWidth = big->imageSize32.h;
        m.imageHeight = big->imageSize32.v;
        m.wholeWidth = big->wholeSize32.h;
        m.wholeHeight = big->wholeSize32.v;
        m.floatTop = big->floatCoord32.v;
        m.floatLeft = big->floatCoord32.h;
        m.filterRect = wire(big->filterRect32);
        m.inRect = wire(big->inRect32);
        m.outRect = wire(big->outRect32);
        m.maskRect = wire(big->maskRect32);
    }
    if (const PIDescriptorParameters* p = r.descriptorParameters) {
        m.descriptor = valueOf(p->descriptor);
        m.playInfo = p->playInfo;
        m.recordInfo = p->recordInfo;
    }
    issue(HostKind::Handle, r.parameters);
    issue(HostKind::Handle, r.iCCprofileData);
    issue(HostKind::Plugin, r.plugInRef);
    return m;
}

// Writes the rectangles and planes the child asks for into the record. The 16-bit rectangles are
// filled in any case, clamped; the exact 32-bit ones only when the host supplied big-document
// data.
void applyChanges(FilterRecord& r, const FilterReturnMsg& c)
{
    // A value the check refuses leaves the record's own handle in place, without an error.
    if (accepted(HostKind::Handle, c.parameters))
        r.parameters = objectFrom<PIHandle>(c.parameters);
    r.inRect = rect16(c.inRect);
    r.outRect = rect16(c.outRect);
    r.maskRect = rect16(c.maskRect);
    r.inLoPlane = c.inLoPlane;
    r.inHiPlane = c.inHiPlane;
    r.outLoPlane = c.outLoPlane;
    r.outHiPlane = c.outHiPlane;
    if (BigDocumentStruct* big = r.bigDocumentData) {
        big->PluginUsing32BitCoordinates = c.using32BitCoordinates;
        big->inRect32 = rect32(c.inRect);
        big->outRect32 = rect32(c.outRect);
        big->maskRect32 = rect32(c.maskRect);
    }
    // The plug-in stored the new descriptor itself when it served S2M_WriteParameters.
    if (c.descriptorWritten && r.descriptorParameters && valueOf(r.descriptorParameters->descriptor) != c.descriptor)
        rpc_log_always("filter selector: the program reports descriptor 0x%llX, the record holds %p\n",
                       static_cast<unsigned long long>(c.descriptor),
                       static_cast<void*>(r.descriptorParameters->descriptor));
}

// Relies on the M2S codes following the selectors' order without gaps: selector 0 gives M2S_About,
// selector 3 gives M2S_About + 3. The range check in do_filter_entry keeps negative values out.
constexpr uint32_t selectorCode(int16_t selector)
{
    return M2S_About + static_cast<uint32_t>(selector);
}

// `posted` is set once the machine is in the selector's state: the connection is then the
// filter run's.
void relay(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result, bool& posted)
{
    // Comes before the flag and the message: a refused event throws here with `posted` still false
    // and nothing sent.
    postFilterSelector(selector);
    posted = true;
    rpc_log("processSelector %d\n", static_cast<int>(selectorCode(selector)));
    bool sent = false;
    if (selector == filterSelectorAbout) {
        // For About the host passes an AboutRecord through the same pointer, so no FilterRecord
        // field may be touched on this path.
        const auto* about = reinterpret_cast<const AboutRecord*>(record);
        AboutMsg message;
        message.data = *data;
        message.result = *result;
        message.plugInRef = valueOf(about->plugInRef);
        issue(HostKind::Plugin, about->plugInRef);
        sent = broker().send_message(M2S_About, message);
    } else {
        sent = broker().send_message(selectorCode(selector), selectorRecord(*record, *data, *result));
    }
    if (!sent)
        throw std::runtime_error("Selector: call error");
    processSelector();
    *data = static_cast<intptr_t>(hostContext().returnData);
    *result = hostContext().returnResult;
    // Without filterChanges no rectangles or planes are copied back; About has no FilterRecord to
    // receive them.
    if (selector != filterSelectorAbout && hostContext().filterChanges)
        applyChanges(*record, *hostContext().filterChanges);
}

} // namespace

void do_filter_entry(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result) noexcept
{
    if (!result)
        return;
    bool posted = false;
    try {
        // An existing machine means a connection is under way, which keeps its log pair; only a
        // new one gets another.
        if (!machineExists())
            initLogFiles();
        set_channel_log_role('A');
        rpc_log("do_filter_entry. selector:%d\n", static_cast<int>(selector));
        if (!record || !data || selector < filterSelectorAbout || selector > filterSelectorFinish) {
            rpc_log_always("do_filter_entry. Error: selector %d without its record\n", static_cast<int>(selector));
            *result = kPIParamErr;
            return;
        }
        // Null for About, so that the request handlers cannot take an AboutRecord for a
        // FilterRecord.
        FilterScope scope(selector == filterSelectorAbout ? nullptr : record);
        relay(selector, record, data, result, posted);
        // The child answered, but with an error code, which goes to the host unchanged. The
        // machine may be gone already, as About and Finish end it.
        if (*result != 0 && machineExists()) {
            rpc_log("do_filter_entry. selector %d failed (%d): the run ends here\n", static_cast<int>(selector),
                    static_cast<int>(*result));
            killThunkMachine();
        }
        return;
    } catch (const std::exception& e) {
        // The scope has been unwound by now, so the record is withdrawn before the machine is
        // killed below.
        rpc_log_always("do_filter_entry. Error: %s\n", e.what());
    } catch (...) {
        rpc_log_always("do_filter_entry. Error: unknown exception\n");
    }
    *result = kPIParamErr;
    // The filter run's connection is of no further use once a selector has failed inside it;
    // a refused selector leaves another connection alone.
    if (posted)
        killThunkMachine();
}

} // namespace Vemra::Thunk
