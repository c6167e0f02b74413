// The local filter record: its proc sets, its refill from the master's selector record and the
// change report after a selector.

#include "rpc/GlueFilterRecord.h"

#include "GlueSupport.h"

#include "rpc/GlueFilterProcs.h"
#include "rpc/GlueParameters.h"

#include "pluginapi/PIErrors.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace Vemra::Glue {

using namespace RPC;
using detail::objectFrom;

namespace {

// Sizes above this are kept in the big-document part only: the 16-bit fields cannot hold them.
constexpr int32_t Largest16BitSize = 30000;
// What the buffer procs report as free: the channel, not the heap, limits a filter here.
constexpr int32_t BufferSpace = 268435456;

// The record hands the filter writable proc sets: each selector gets fresh copies, so a
// filter that writes into one cannot reach the program's tables or the next selector.
struct ProcSets {
    BufferProcs buffers;
    ResourceProcs resources;
    HandleProcs handles;
    ImageServicesProcs imageServices;
    PropertyProcs properties;
    ChannelPortProcs channelPorts;
    ReadDescriptorProcs readDescriptor;
    WriteDescriptorProcs writeDescriptor;
};

// Holds the filter record together with the structures it points to. The record stores addresses
// of its neighbours here, so a copy of this object would still point into the original.
struct LocalRecord {
    FilterRecord record{};
    ProcSets procs{};
    BigDocumentStruct big{};
    PIDocumentInfo info{};
    PIDescriptorParameters descriptorParameters{};
    uint64_t writtenDescriptor = 0;
    // Kept apart from the value, so that a written descriptor of 0 still counts as written.
    bool descriptorWritten = false;
    AboutRecord about{};
};

// The one instance is built on first use and stays at the same address until the program ends,
// which keeps the pointers inside the record valid from one selector to the next.
LocalRecord& local()
{
    static LocalRecord state;
    return state;
}

// ---- buffer procs ----

OSErr glueAllocateBuffer64(int64_t size, PIBufferID* buffer)
{
    if (size < 0 || !buffer)
        return kPIParamErr;
    // A request for 0 bytes is raised to 1, because malloc(0) may return null and that would be
    // reported as a full memory. On failure *buffer is not touched.
    void* block = std::malloc(static_cast<size_t>(std::max<int64_t>(size, 1)));
    if (!block)
        return kPIMemFullErr;
    *buffer = static_cast<PIBufferID>(block);
    return kPINoErr;
}

OSErr glueAllocateBuffer(int32_t size, PIBufferID* buffer)
{
    // A negative size stays negative when widened, so the 64-bit version's check catches it too.
    return glueAllocateBuffer64(size, buffer);
}

// The buffer id is the block's own address, so locking has nothing to look up and unlocking
// nothing to do.
void* glueLockBuffer(PIBufferID buffer, PIBoolean)
{
    return buffer;
}

void glueUnlockBuffer(PIBufferID)
{
}

// Takes ids from the two allocate procs, which use malloc. A null id does nothing, as free ignores
// it.
void glueFreeBuffer(PIBufferID buffer)
{
    std::free(buffer);
}

int32_t glueBufferSpace()
{
    return BufferSpace;
}

int64_t glueBufferSpace64()
{
    return BufferSpace;
}

void glueReserveSpaceProc(int32_t)
{
    // Asking to reserve space ends here in throwNotImplemented, while glueRecoverSpace below
    // quietly accepts its call.
    throwNotImplemented("glueReserveSpaceProc");
}

const BufferProcs buffers = {kCurrentBufferProcsVersion,
                             kCurrentBufferProcsCount,
                             glueAllocateBuffer,
                             glueLockBuffer,
                             glueUnlockBuffer,
                             glueFreeBuffer,
                             glueBufferSpace,
                             glueReserveSpaceProc,
                             glueAllocateBuffer64,
                             glueBufferSpace64};

// ---- handle procs ----

void* glueLockHandleProc(PIHandle handle, PIBoolean)
{
    // This wrapper exists to fit the proc type: the PIBoolean argument is dropped because
    // glueLockPIHandle takes the handle alone.
    return glueLockPIHandle(handle);
}

void glueRecoverSpace(int32_t)
{
}

const HandleProcs handles = {kCurrentHandleProcsVersion,
                             kCurrentHandleProcsCount,
                             glueNewPIHandle,
                             glueDisposePIHandle,
                             glueGetPIHandleSize,
                             glueSetPIHandleSize,
                             glueLockHandleProc,
                             glueUnlockPIHandle,
                             glueRecoverSpace,
                             glueDisposeRegularHandlePIHandle};

// ---- services this program does not provide ----

#define GLUE_UNPROVIDED(name)                          \
    OSErr name(void*)                                  \
    {                                                  \
        throwNotImplemented(#name);                    \
    }

// Each line defines a function that passes its own name to throwNotImplemented. The functions have
// an OSErr result but no return statement, so they depend on that call not returning.
GLUE_UNPROVIDED(glueInterpolate1D)
GLUE_UNPROVIDED(glueInterpolate2D)
GLUE_UNPROVIDED(glueInterpolate1DMulti)
GLUE_UNPROVIDED(glueInterpolate2DMulti)
GLUE_UNPROVIDED(glueInterpolate1DMulti32)
GLUE_UNPROVIDED(glueInterpolate2DMulti32)
GLUE_UNPROVIDED(glueReadPixels)
GLUE_UNPROVIDED(glueWriteBasePixels)
GLUE_UNPROVIDED(glueReadPortForWritePort)

#undef GLUE_UNPROVIDED

const ImageServicesProcs imageServices = {kCurrentImageServicesProcsVersion,
                                          kCurrentImageServicesProcsCount,
                                          glueInterpolate1D,
                                          glueInterpolate2D,
                                          glueInterpolate1DMulti,
                                          glueInterpolate2DMulti,
                                          glueInterpolate1DMulti32,
                                          glueInterpolate2DMulti32};

const ChannelPortProcs channelPorts = {kCurrentChannelPortProcsVersion, kCurrentChannelPortProcsCount,
                                       glueReadPixels, glueWriteBasePixels, glueReadPortForWritePort};

// Does nothing, so a filter that calls it simply carries on, unlike the two procs below.
void glueHostProc(int16_t, intptr_t*)
{
}

void glueProcessEvent(void*)
{
    throwNotImplemented("glueProcessEvent");
}

OSErr glueDisplayPixels(const void*, const PIRect32*, int32_t, int32_t, void*)
{
    throwNotImplemented("glueDisplayPixels");
}

// ---- the record's fields ----

int16_t clamp16(int32_t value)
{
    // Clamping keeps the sign: 40000 becomes 32767, where a plain cast would give -25536.
    return static_cast<int16_t>(std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

PIRect16 rect16(const WireRect& r)
{
    return {clamp16(r.top), clamp16(r.left), clamp16(r.bottom), clamp16(r.right)};
}

PIRect32 rect32(const WireRect& r)
{
    return {r.top, r.left, r.bottom, r.right};
}

WireRect wire(const RectBounds& r)
{
    return {r.top, r.left, r.bottom, r.right};
}

// A fresh copy of a proc set, when the host offers it.
template <class T>
T* offered(const FilterSelectorMsg& message, FilterProcFlag flag, T& copy, const T& table)
{
    // The copy is refreshed even when the host doesn't offer the set. In that case the record gets
    // a null pointer, by which the filter can tell that the set is missing.
    copy = table;
    return message.available[flag] ? &copy : nullptr;
}

} // namespace

FilterRecord* filterRecord()
{
    return &local().record;
}

AboutRecord* aboutRecord()
{
    return &local().about;
}

const BufferProcs& bufferProcs()
{
    return buffers;
}

const HandleProcs& handleProcs()
{
    return handles;
}

// Touches only the about record, so the filter record keeps its contents.
void initAboutRecord(const AboutMsg& message)
{
    AboutRecord& about = local().about;
    about = AboutRecord{};
    about.sSPBasic = spBasicSuite();
    about.plugInRef = objectFrom<SPPluginRef>(message.plugInRef);
}

// Rebuilds the whole record from one selector message. It must run before the selector reaches the
// filter, and it wipes whatever the filter wrote during the previous one, so filterRecordChanges
// has to be called before the next run.
void initFilterRecord(const FilterSelectorMsg& m)
{
    LocalRecord& l = local();
    FilterRecord& r = l.record;
    // Clearing first matters for the optional parts: bigDocumentData, documentInfo and
    // descriptorParameters stay null unless a branch below sets them.
    r = FilterRecord{};
    l.big = BigDocumentStruct{};
    l.info = PIDocumentInfo{};
    l.descriptorParameters = PIDescriptorParameters{};
    // Without this reset, a descriptor written during an earlier selector would be reported again
    // for this one.
    l.writtenDescriptor = 0;
    l.descriptorWritten = false;

    r.abortProc = glueTestAbort;
    r.progressProc = glueProgress;
    r.advanceState = glueAdvanceState;
    r.colorServices = m.available[FlagColorServices] ? glueColorServices : nullptr;
    r.hostProc = glueHostProc;
    r.processEvent = glueProcessEvent;
    r.displayPixels = glueDisplayPixels;
    // Set without looking at FlagPropertyProcs, so this older field works even when the property
    // set itself isn't offered.
    r.getPropertyObsolete = propertyProcs().getPropertyProc;
    ProcSets& procs = l.procs;
    // The buffer procs run on the local heap and need nothing from the host, so no flag is tested.
    procs.buffers = buffers;
    r.bufferProcs = &procs.buffers;
    r.resourceProcs = offered(m, FlagResourceProcs, procs.resources, resourceProcs());
    r.handleProcs = offered(m, FlagHandleProcs, procs.handles, handles);
    r.imageServicesProcs = offered(m, FlagImageServices, procs.imageServices, imageServices);
    r.propertyProcs = offered(m, FlagPropertyProcs, procs.properties, propertyProcs());
    r.channelPortProcs = offered(m, FlagChannelPorts, procs.channelPorts, channelPorts);
    r.sSPBasic = m.available[FlagSPBasic] ? spBasicSuite() : nullptr;
    r.plugInRef = objectFrom<SPPluginRef>(m.plugInRef);
    r.parameters = objectFrom<PIHandle>(m.parameters);

    r.imageMode = m.imageMode;
    r.depth = m.depth;
    r.planes = m.planes;
    r.inTransparencyMask = m.inTransparencyMask;
    // Points take the vertical part first, so height comes before width. A height of 40000 is
    // stored here as 32767, and the true size is found in the big-document part.
    r.imageSize = {clamp16(m.imageHeight), clamp16(m.imageWidth)};
    r.wholeSize = {clamp16(m.wholeHeight), clamp16(m.wholeWidth)};
    r.imageHRes = m.imageHRes;
    r.imageVRes = m.imageVRes;
    r.iCCprofileData = objectFrom<PIHandle>(m.iccProfile);
    r.iCCprofileSize = m.iccProfileSize;
    r.canUseICCProfiles = m.canUseICCProfiles;
    r.isFloating = m.isFloating;
    r.haveMask = m.haveMask;
    r.autoMask = m.autoMask;
    r.inLoPlane = m.inLoPlane;
    r.inHiPlane = m.inHiPlane;
    r.outLoPlane = m.outLoPlane;
    r.outHiPlane = m.outHiPlane;

    // One side over the limit is enough: 30000 by 30000 is not large, 30001 by 10 is.
    const bool large = m.imageWidth > Largest16BitSize || m.imageHeight > Largest16BitSize ||
                       m.wholeWidth > Largest16BitSize || m.wholeHeight > Largest16BitSize;
    // A large document gets this part even if the host sent none, because its rectangles are
    // stored nowhere else.
    if (m.hasBigDocument || large) {
        BigDocumentStruct& big = l.big;
        big.PluginUsing32BitCoordinates = m.using32BitCoordinates;
        big.imageSize32 = {m.imageHeight, m.imageWidth};
        big.wholeSize32 = {m.wholeHeight, m.wholeWidth};
        big.floatCoord32 = {m.floatTop, m.floatLeft};
        big.filterRect32 = rect32(m.filterRect);
        big.inRect32 = rect32(m.inRect);
        big.outRect32 = rect32(m.outRect);
        big.maskRect32 = rect32(m.maskRect);
        r.bigDocumentData = &big;
    }
    // For a large document the 16-bit rectangles keep their reset values and are not clamped into
    // wrong ones. A small document with a big-document part gets both sets.
    if (!large) {
        r.filterRect = rect16(m.filterRect);
        r.inRect = rect16(m.inRect);
        r.outRect = rect16(m.outRect);
        r.maskRect = rect16(m.maskRect);
    }

    if (m.hasDocumentInfo) {
        l.info.imageMode = m.docImageMode;
        l.info.depth = m.docDepth;
        l.info.bounds = rect32(m.docBounds);
        l.info.hResolution = m.docHRes;
        l.info.vResolution = m.docVRes;
        l.info.colorPlanes = m.docColorPlanes;
        l.info.hasTransparency = m.docHasTransparency;
        r.documentInfo = &l.info;
    }

    if (m.available[FlagDescriptorParameters]) {
        PIDescriptorParameters& p = l.descriptorParameters;
        p.descriptorParametersVersion = kCurrentDescriptorParametersVersion;
        p.playInfo = m.playInfo;
        p.recordInfo = m.recordInfo;
        // The host's descriptor is only tested for being nonzero. The filter receives the marker
        // SPD_ReadedList in its place, which setWrittenDescriptor later replaces with
        // SPD_WrittenList.
        p.descriptor = m.descriptor ? objectFrom<PIDescriptorHandle>(SPD_ReadedList) : nullptr;
        procs.readDescriptor = readDescriptorProcs();
        procs.writeDescriptor = writeDescriptorProcs();
        // The pointers lead to the copies in procs, which live as long as the record does.
        p.readDescriptorProcs = &procs.readDescriptor;
        p.writeDescriptorProcs = &procs.writeDescriptor;
        r.descriptorParameters = &p;
    }

    rpc_log("Vemra::Glue::initFilterRecord(): flags %d%d%d%d%d%d%d%d%d parameters %p image %dx%d planes %d mode %d\n",
            m.available[0], m.available[1], m.available[2], m.available[3], m.available[4], m.available[5],
            m.available[6], m.available[7], m.available[8], static_cast<void*>(r.parameters),
            static_cast<int>(m.imageWidth), static_cast<int>(m.imageHeight), static_cast<int>(m.planes),
            static_cast<int>(m.imageMode));
    // Only noted in the log: advanceState was set above whatever this flag says.
    if (!m.available[FlagAdvanceState])
        rpc_log("Vemra::Glue::initFilterRecord(): the host offers no advanceState\n");
}

// Records the descriptor for filterRecordChanges. The pointer test covers a host that offers no
// descriptor parameters: the write is still remembered, but there is no field to mark.
void setWrittenDescriptor(uint64_t descriptor)
{
    LocalRecord& l = local();
    l.writtenDescriptor = descriptor;
    l.descriptorWritten = true;
    if (l.record.descriptorParameters)
        l.record.descriptorParameters->descriptor = objectFrom<PIDescriptorHandle>(SPD_WrittenList);
}

// Collects what the filter may have changed, without altering the record. It belongs after the
// selector has returned.
FilterReturnMsg filterRecordChanges()
{
    const LocalRecord& l = local();
    const FilterRecord& r = l.record;
    FilterReturnMsg changes;
    changes.parameters = detail::hostValue(r.parameters);
    // The filter may switch this flag during its selector, so it is read back from the record.
    // With no big-document part, the message keeps its default.
    if (r.bigDocumentData)
        changes.using32BitCoordinates = r.bigDocumentData->PluginUsing32BitCoordinates;
    // The rectangles are fetched through requestedRect and not from r directly, since the record
    // has both 16-bit and 32-bit fields for them.
    changes.inRect = wire(requestedRect(RPC_InRect));
    changes.outRect = wire(requestedRect(RPC_OutRect));
    changes.maskRect = wire(requestedRect(RPC_MaskRect));
    changes.inLoPlane = r.inLoPlane;
    changes.inHiPlane = r.inHiPlane;
    changes.outLoPlane = r.outLoPlane;
    changes.outHiPlane = r.outHiPlane;
    // Both fields are set together, so the receiver can tell a written descriptor of 0 from none
    // at all.
    if (l.descriptorWritten) {
        changes.descriptorWritten = 1;
        changes.descriptor = l.writtenDescriptor;
    }
    return changes;
}

} // namespace Vemra::Glue
