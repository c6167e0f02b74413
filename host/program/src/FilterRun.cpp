/*
 * Runs a filter's entry point on a document by calling it with a fixed series of selectors:
 * parameters, prepare, start, continue for as long as it asks for pixels, then finish. A session
 * fills the record the filter reads, copies the requested rectangles out of the document into its
 * own buffers and writes the output buffer back after the filter has worked on it. The callbacks
 * in the record get no session argument, so they reach it through one global pointer, and
 * therefore one filter runs at a time. Parameters go in as a flattened descriptor, and the
 * descriptor found there at the end is merged into the result.
 */
#include "hostprogram/FilterRun.h"

#include "hostsuites/DescriptorFlattening.h"

#include "pluginapi/PIErrors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <new>
#include <vector>

namespace Vemra::Host {

namespace {

// For the record's 16-bit size fields: a side of 40000 is given as 32767 instead of wrapping to a
// negative number.
std::int16_t clamp16(std::int64_t v)
{
    return std::int16_t(std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::int16_t>::max()));
}

// 16.16 fixed point holds up to 32767 dots per inch; beyond that the largest value stands in.
PIFixed toFixed(double dpi)
{
    // 72 dots per inch gives 72 * 65536 = 4718592. Clamping before the conversion keeps the value
    // in range, and the lower bound of 1 keeps a tiny resolution from becoming zero.
    const double fixed = std::clamp(dpi * 65536.0, 1.0, double(std::numeric_limits<PIFixed>::max()));
    return PIFixed(std::llround(fixed));
}

PixelRect fromRect(const PIRect16& r) { return {r.top, r.left, r.bottom, r.right}; }
PixelRect fromRect(const PIRect32& r) { return {r.top, r.left, r.bottom, r.right}; }

// Zero tells the filter to carry on.
PIBoolean neverAbort()
{
    return 0;
}

void ignoreProgress(std::int32_t, std::int32_t)
{
}

// Pixels fetched for the filter: where they came from, so that output goes back there.
struct Fetched {
    PixelRect rect;
    int loPlane = 0;
    // Planes are counted inclusively, so 0 to -1 stands for none and 0 to 2 for three.
    int hiPlane = -1;
    std::vector<std::uint8_t> bytes;
    // For the output this means pixels still to be written back; flush clears it.
    bool active = false;
};

class FilterSession;
// Set by runFilter for the length of one run and null otherwise, which is why the callbacks that
// need a session test it first.
FilterSession* activeSession = nullptr;

class FilterSession {
public:
    FilterSession(SuiteHost& host, Document& document, const ActionDescriptor& parameters,
                  PIDialogPlayOptions options);
    ~FilterSession();
    // The record points at members of this same object and the handles are disposed in the
    // destructor, so a copy would point into the wrong session and dispose them a second time.
    FilterSession(const FilterSession&) = delete;
    FilterSession& operator=(const FilterSession&) = delete;

    OSErr run(PIFilterEntryProc entry, ActionDescriptor& result);

    // Lets the filter move on to its next rectangles from inside a selector call, without
    // returning first. Exceptions are turned into error codes here because they must not travel
    // through the filter's own frames.
    static OSErr advanceStateProc()
    {
        if (!activeSession)
            return kHostErrNotSupported;
        try {
            return activeSession->advance();
        } catch (const std::bad_alloc&) {
            return kPIMemFullErr;
        } catch (...) {
            return kHostErrHandlerFailed;
        }
    }

private:
    // Read again at each use, because the filter sets this flag itself. From then on its 32-bit
    // rectangles count and the 16-bit ones are ignored.
    bool uses32() const { return big.PluginUsing32BitCoordinates != 0; }
    PixelRect inRect() const { return uses32() ? fromRect(big.inRect32) : fromRect(record.inRect); }
    PixelRect outRect() const { return uses32() ? fromRect(big.outRect32) : fromRect(record.outRect); }
    PixelRect maskRect() const { return uses32() ? fromRect(big.maskRect32) : fromRect(record.maskRect); }
    // The filter ends the continue loop by emptying all three rectangles; one left non-empty
    // brings another round.
    bool wantsPixels() const { return !inRect().isEmpty() || !outRect().isEmpty() || !maskRect().isEmpty(); }

    OSErr advance();
    OSErr fetch(const PixelRect& rect, int lo, int hi, Fetched& into, void*& data, std::int32_t& rowBytes,
                std::int32_t& columnBytes, std::int32_t& planeBytes);
    void flush();
    OSErr call(PIFilterEntryProc entry, std::int16_t selector);
    OSErr selectors(PIFilterEntryProc entry, ActionDescriptor& result);

    SuiteHost& host;
    Document& document;
    FilterRecord record{};
    BigDocumentStruct big{};
    PIDocumentInfo info{};
    PIDescriptorParameters descriptorParameters{};
    PIHandle parametersHandle = nullptr;
    PIHandle profileHandle = nullptr;
    // The filter's own storage between calls: each selector gets the address of this same
    // variable, which starts at 0.
    intptr_t data = 0;
    Fetched input;
    Fetched output;
    // Resources the filter added, by type, in the order added; the session owns the handles.
    std::map<PIResourceType, std::vector<PIHandle>> resources;

public:
    static std::int16_t countResources(PIResourceType type);
    static PIHandle getResource(PIResourceType type, std::int16_t index);
    static void deleteResource(PIResourceType type, std::int16_t index);
    static OSErr addResource(PIResourceType type, PIHandle data);
    static OSErr getProperty(PIType signature, PIType key, std::int32_t index, intptr_t* simple,
                             PIHandle* complex);
};

// No window, so no user to pick a colour; converting within one space is the identity.
OSErr colorServices(ColorServicesInfo* info)
{
    // A smaller structure could end before the fields used below; a larger one is accepted.
    if (!info || info->infoSize < std::int32_t(sizeof(ColorServicesInfo)))
        return kPIParamErr;
    switch (info->selector) {
    case plugIncolorServicesChooseColor: return kPIUserCanceledErr;
    case plugIncolorServicesConvertColor:
        if (info->sourceSpace != info->resultSpace)
            return kHostErrNotSupported;
        info->resultGamutInfoValid = 0;
        return kPINoErr;
    default: return kHostErrNotSupported;
    }
}

OSErr setProperty(PIType, PIType, std::int32_t, intptr_t, PIHandle)
{
    return kHostErrNotSupported;
}

std::int16_t FilterSession::countResources(PIResourceType type)
{
    if (!activeSession)
        return 0;
    const auto found = activeSession->resources.find(type);
    // The cast cannot overflow, because addResource stops each list at 32767 entries.
    return found == activeSession->resources.end() ? 0 : std::int16_t(found->second.size());
}

// Resource indices count from 1.
PIHandle FilterSession::getResource(PIResourceType type, std::int16_t index)
{
    if (!activeSession)
        return nullptr;
    const auto found = activeSession->resources.find(type);
    if (found == activeSession->resources.end() || index < 1 || std::size_t(index) > found->second.size())
        return nullptr;
    return found->second[std::size_t(index - 1)];
}

void FilterSession::deleteResource(PIResourceType type, std::int16_t index)
{
    PIHandle handle = getResource(type, index);
    if (!handle)
        return;
    auto& list = activeSession->resources[type];
    // getResource has already checked the index. Later entries move down, so after deleting 1 the
    // former 2 is found at 1. Taking the handle off the list also keeps the destructor from
    // disposing it again.
    list.erase(list.begin() + (index - 1));
    activeSession->host.handles().dispose(handle);
}

// The filter keeps its handle: the resource is a copy.
OSErr FilterSession::addResource(PIResourceType type, PIHandle data)
{
    if (!activeSession)
        return kHostErrNotSupported;
    auto bytes = activeSession->host.handles().bytes(data);
    if (!bytes)
        return kHostErrUnknownObject;
    auto& list = activeSession->resources[type];
    // Counts and indices are 16-bit, so an entry past 32767 could not be reached by the filter.
    if (list.size() >= std::size_t(std::numeric_limits<std::int16_t>::max()))
        return kPIMemFullErr;
    PIHandle copy = activeSession->host.handles().create(*bytes);
    if (!copy)
        return kPIMemFullErr;
    list.push_back(copy);
    return kPINoErr;
}

// The document's number of channels ('nuch', simple) and title ('titl', a new handle the
// filter disposes); other keys are not known.
OSErr FilterSession::getProperty(PIType signature, PIType key, std::int32_t, intptr_t* simple, PIHandle* complex)
{
    if (!activeSession)
        return kHostErrNotSupported;
    if (signature != PI_CODE('8', 'B', 'I', 'M'))
        return kHostErrKeyNotFound;
    const Document& document = activeSession->document;
    if (key == PI_CODE('n', 'u', 'c', 'h')) {
        // The key is known even when the caller passes no place for the value, so a null pointer
        // still gives success; the title below insists on its pointer.
        if (simple)
            *simple = document.planeCount();
        return kPINoErr;
    }
    if (key == PI_CODE('t', 'i', 't', 'l')) {
        if (!complex)
            return kPIParamErr;
        // The handle gets the title's bytes without a closing zero, so its size is the length of
        // the title.
        const std::string& title = document.title();
        *complex = activeSession->host.handles().create(
            std::span(reinterpret_cast<const std::uint8_t*>(title.data()), title.size()));
        return *complex ? kPINoErr : kPIMemFullErr;
    }
    return kHostErrKeyNotFound;
}

ResourceProcs resourceProcs = {kCurrentResourceProcsVersion, kCurrentResourceProcsCount, FilterSession::countResources,
                               FilterSession::getResource, FilterSession::deleteResource, FilterSession::addResource};
PropertyProcs propertyProcs = {kCurrentPropertyProcsVersion, kCurrentPropertyProcsCount, FilterSession::getProperty,
                               setProperty};

FilterSession::FilterSession(SuiteHost& host, Document& document, const ActionDescriptor& parameters,
                             PIDialogPlayOptions options)
    : host(host), document(document)
{
    const std::int16_t mode = filterImageMode(document.mode(), document.depth());
    const std::int32_t width = document.width();
    const std::int32_t height = document.height();

    info.imageMode = mode;
    info.depth = static_cast<int>(document.depth());
    info.bounds = {0, 0, height, width};
    info.hResolution = toFixed(document.resolution().horizontal);
    info.vResolution = toFixed(document.resolution().vertical);
    info.colorPlanes = document.colourPlanes();
    info.hasTransparency = document.hasTransparency() ? 1 : 0;

    // The full size is given here. The 16-bit fields set further down stop at 32767, so a filter
    // that reads only those sees a larger document as cut off.
    big.imageSize32 = {height, width};
    big.wholeSize32 = {height, width};
    big.filterRect32 = {0, 0, height, width};

    const auto flat = flatten(parameters);
    parametersHandle = host.handles().create(flat);
    if (!parametersHandle)
        throw std::bad_alloc();
    descriptorParameters.descriptorParametersVersion = kCurrentDescriptorParametersVersion;
    descriptorParameters.playInfo = std::int16_t(options);
    descriptorParameters.recordInfo = 0;
    descriptorParameters.descriptor = parametersHandle;
    descriptorParameters.readDescriptorProcs = SuiteHost::readDescriptorProcs();
    descriptorParameters.writeDescriptorProcs = SuiteHost::writeDescriptorProcs();

    // Without a profile the handle stays null and the size given in the record is 0.
    if (!document.iccProfile().empty()) {
        profileHandle = host.handles().create(document.iccProfile());
        if (!profileHandle)
            throw std::bad_alloc();
    }

    record.abortProc = neverAbort;
    record.progressProc = ignoreProgress;
    record.advanceState = advanceStateProc;
    record.colorServices = colorServices;
    record.resourceProcs = &resourceProcs;
    record.propertyProcs = &propertyProcs;
    record.getPropertyObsolete = FilterSession::getProperty;
    record.handleProcs = SuiteHost::handleProcs();
    record.descriptorParameters = &descriptorParameters;
    record.sSPBasic = SuiteHost::basicSuite();
    record.imageMode = mode;
    record.depth = std::int16_t(info.depth);
    record.planes = std::int16_t(document.planeCount());
    record.inTransparencyMask = document.hasTransparency() ? 1 : 0;
    record.imageSize = {clamp16(height), clamp16(width)};
    record.wholeSize = record.imageSize;
    record.imageHRes = info.hResolution;
    record.imageVRes = info.vResolution;
    record.documentInfo = &info;
    record.iCCprofileData = profileHandle;
    record.iCCprofileSize = std::int32_t(document.iccProfile().size());
    record.canUseICCProfiles = 1;
    record.filterRect = {0, 0, clamp16(height), clamp16(width)};
    record.bigDocumentData = &big;
}

FilterSession::~FilterSession()
{
    // Whatever the filter left in the descriptor parameters, and the handles made here.
    host.handles().dispose(descriptorParameters.descriptor);
    host.handles().dispose(parametersHandle);
    host.handles().dispose(profileHandle);
    // The filter may have stored a handle of its own in the record; the session disposes it at the
    // end of the run.
    if (record.parameters)
        host.handles().dispose(record.parameters);
    for (const auto& [type, list] : resources)
        for (PIHandle handle : list)
            host.handles().dispose(handle);
}

OSErr FilterSession::fetch(const PixelRect& rect, int lo, int hi, Fetched& into, void*& data,
                           std::int32_t& rowBytes, std::int32_t& columnBytes, std::int32_t& planeBytes)
{
    // Everything is cleared first, so an empty rectangle succeeds with a null pointer and zero
    // strides, and a failure leaves no stale pointer from the round before.
    into.active = false;
    data = nullptr;
    rowBytes = columnBytes = planeBytes = 0;
    if (rect.isEmpty())
        return kPINoErr;
    const PixelRect bounds = document.bounds();
    // A rectangle reaching outside the document is refused, not padded; the filter has to trim its
    // requests at the edges.
    if (rect.top < 0 || rect.left < 0 || rect.bottom > bounds.bottom || rect.right > bounds.right || lo < 0
        || hi < lo || hi >= document.planeCount())
        return kPIParamErr;
    // Planes are interleaved without padding. A rectangle 100 wide with planes 0 to 2 at 2 bytes a
    // sample has rows of 100 * 3 * 2 = 600 bytes, columns 6 apart and planes 2 apart. It is worked
    // out in 64 bits because the record's row stride holds only 32.
    const std::int64_t row = std::int64_t(rect.width()) * (hi - lo + 1) * document.bytesPerSample();
    if (row > std::numeric_limits<std::int32_t>::max())
        return kPIMemFullErr;
    into.bytes.resize(std::size_t(row) * std::size_t(rect.height()));
    document.readRect(rect, lo, hi, into.bytes.data(), row);
    into.rect = rect;
    into.loPlane = lo;
    into.hiPlane = hi;
    into.active = true;
    // Points into the session's buffer, which the next fetch may move or overwrite; the filter
    // must take the pointer from the record again after each advance.
    data = into.bytes.data();
    rowBytes = std::int32_t(row);
    columnBytes = (hi - lo + 1) * document.bytesPerSample();
    planeBytes = document.bytesPerSample();
    return kPINoErr;
}

void FilterSession::flush()
{
    // Makes a second flush harmless: advance and selectors both call it, and only the first after
    // a fetch writes.
    if (!output.active)
        return;
    const std::int64_t row = std::int64_t(output.rect.width()) * (output.hiPlane - output.loPlane + 1)
                             * document.bytesPerSample();
    document.writeRect(output.rect, output.loPlane, output.hiPlane, output.bytes.data(), row);
    output.active = false;
}

OSErr FilterSession::advance()
{
    // Has to come before the fetches: the output fetch reuses the buffer and would lose unwritten
    // pixels, and input overlapping the last output must see the new values.
    flush();
    // A mask rectangle keeps the loop going but brings no pixels; the filter finds a null mask
    // pointer.
    record.maskData = nullptr;
    record.maskRowBytes = 0;
    OSErr err = fetch(inRect(), record.inLoPlane, record.inHiPlane, input, record.inData, record.inRowBytes,
                      record.inColumnBytes, record.inPlaneBytes);
    if (err == kPINoErr)
        err = fetch(outRect(), record.outLoPlane, record.outHiPlane, output, record.outData, record.outRowBytes,
                    record.outColumnBytes, record.outPlaneBytes);
    if (err != kPINoErr) {
        // Nothing half-fetched stays visible to the filter.
        input.active = output.active = false;
        record.inData = record.outData = nullptr;
    }
    return err;
}

OSErr FilterSession::call(PIFilterEntryProc entry, std::int16_t selector)
{
    // Starts as success, so a filter that stores no result counts as having succeeded.
    std::int16_t result = 0;
    entry(selector, &record, &data, &result);
    return result;
}

OSErr FilterSession::selectors(PIFilterEntryProc entry, ActionDescriptor& result)
{
    for (std::int16_t selector : {filterSelectorParameters, filterSelectorPrepare, filterSelectorStart}) {
        const OSErr err = call(entry, selector);
        // Flushed before the error is looked at, because the filter may have fetched output
        // through advanceState during the call. Pixels written before a failure stay in the
        // document; nothing in this class takes them back.
        flush();
        if (err != kPINoErr)
            return err;
    }
    // Allows one continue call for each pixel and one more: 100 by 80 gives 8001. A filter that
    // never empties its rectangles would otherwise loop for good.
    const std::int64_t maxContinues = std::int64_t(document.width()) * document.height() + 1;
    for (std::int64_t n = 0; wantsPixels(); ++n) {
        if (n >= maxContinues) {
            result.put(keyMessage, {Text{"The filter kept asking for pixels without end"}});
            return kHostErrHandlerFailed;
        }
        OSErr err = advance();
        if (err == kPINoErr)
            err = call(entry, filterSelectorContinue);
        flush();
        if (err != kPINoErr)
            return err;
    }
    // Reached only when the earlier selectors succeeded; an error returns above without a finish
    // call.
    return call(entry, filterSelectorFinish);
}

OSErr FilterSession::run(PIFilterEntryProc entry, ActionDescriptor& result)
{
    const OSErr err = selectors(entry, result);
    // The filter's descriptor is its answer also when it failed (it may say why).
    if (!descriptorParameters.descriptor)
        return err;
    const auto bytes = host.handles().bytes(descriptorParameters.descriptor);
    auto parsed = bytes ? unflatten(*bytes) : std::nullopt;
    if (!parsed) {
        result.put(keyMessage, {Text{"The filter handed back a descriptor that does not parse"}});
        // The filter's own error matters more than the unreadable descriptor, which becomes the
        // result only when the filter reported success.
        return err != kPINoErr ? err : OSErr(kHostErrBadFlatData);
    }
    // A filter that leaves the descriptor as it was hands its input parameters back here as its
    // answer.
    for (const auto& [key, value] : parsed->entries())
        result.put(key, value);
    return err;
}

} // namespace

std::int16_t filterImageMode(ColorMode mode, SampleDepth depth)
{
    const bool deep = depth == SampleDepth::Bits16;
    const bool fp = depth == SampleDepth::Float32;
    switch (mode) {
    case ColorMode::Grayscale: return fp ? plugInModeGray32 : deep ? plugInModeGray16 : plugInModeGrayScale;
    case ColorMode::RGB: return fp ? plugInModeRGB96 : deep ? plugInModeRGB48 : plugInModeRGBColor;
    case ColorMode::CMYK: return deep ? plugInModeCMYK64 : plugInModeCMYKColor;
    case ColorMode::Lab: return deep ? plugInModeLab48 : plugInModeLabColor;
    }
    return 0;
}

OSErr runFilter(PIFilterEntryProc entry, SuiteHost& host, Document& document,
                const ActionDescriptor& parameters, PIDialogPlayOptions options, ActionDescriptor& result)
{
    if (!entry)
        return kPIParamErr;
    // Tested before a session is made, so a nested attempt leaves the outer run's pointer in
    // place.
    if (activeSession) {
        result.put(keyMessage, {Text{"A filter cannot run inside another filter"}});
        return kHostErrNotSupported;
    }
    FilterSession session(host, document, parameters, options);
    activeSession = &session;
    // Declared after the session and so destroyed before it: the pointer is already null while the
    // session disposes its handles, also when run throws. If the session's constructor throws, the
    // pointer has not been set yet.
    struct Clear {
        ~Clear() { activeSession = nullptr; }
    } clear;
    return session.run(entry, result);
}

} // namespace Vemra::Host
