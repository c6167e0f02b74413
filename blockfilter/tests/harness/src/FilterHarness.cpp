/*
 * Plays the host's side of a filter call: run() builds a fresh record from the document, calls the
 * selectors in order and collects the outcome. In between, the filter calls advanceState, which
 * reaches the harness through a file-level pointer and moves pixels between the document and two
 * buffers. Output requested in one call lands in the document only at the next write-back, so the
 * order of write-back and fill decides what the filter reads. The record, its sub-records and the
 * buffers are members because the filter holds pointers into them during the run.
 */
#include "blockfilterharness/FilterHarness.h"

#include "hostsuites/DescriptorFlattening.h"
#include "hostsuites/SuiteHost.h"

#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIErrors.h"

#include <cmath>
#include <stdexcept>

namespace Vemra::BlockFilter::Testing {

namespace {

// Set for the length of run(); an advanceState call outside it gets kPIParamErr.
FilterHarness* active = nullptr;

// What an output buffer holds before the filter writes it: a host owes no current pixels
// there, so a filter that leaves part of it unwritten damages the document visibly.
constexpr std::uint8_t unfilledByte = 0xA5;

// Converts to 16.16 fixed point, rounding to nearest: 150.5 becomes 9863168.
PIFixed toFixed(double dpi) { return PIFixed(std::lround(dpi * 65536.0)); }

Host::PixelRect fromRect(const PIRect32& r) { return {r.top, r.left, r.bottom, r.right}; }
Host::PixelRect fromRect(const PIRect16& r) { return {r.top, r.left, r.bottom, r.right}; }

} // namespace

// Grayscale and RGB have a third, 32-bit mode. For CMYK and Lab, any depth other than 8 bits maps
// to the 16-bit mode.
std::int16_t hostModeOf(const Host::Document& d)
{
    using Host::ColorMode;
    using Host::SampleDepth;
    const SampleDepth depth = d.depth();
    switch (d.mode()) {
    case ColorMode::Grayscale:
        return depth == SampleDepth::Bits8 ? plugInModeGrayScale
               : depth == SampleDepth::Bits16 ? plugInModeGray16 : plugInModeGray32;
    case ColorMode::RGB:
        return depth == SampleDepth::Bits8 ? plugInModeRGBColor
               : depth == SampleDepth::Bits16 ? plugInModeRGB48 : plugInModeRGB96;
    case ColorMode::CMYK: return depth == SampleDepth::Bits8 ? plugInModeCMYKColor : plugInModeCMYK64;
    case ColorMode::Lab: return depth == SampleDepth::Bits8 ? plugInModeLabColor : plugInModeLab48;
    }
    throw std::invalid_argument("hostModeOf: unknown mode");
}

// Keeps a reference to the document, which must outlive the harness. The record is filled in
// run(), so changes made to the document before that call are seen.
FilterHarness::FilterHarness(Host::Document& document, PIFilterEntryProc entry, HarnessOptions options)
    : document(document), entry(entry), options(options)
{
}

bool FilterHarness::requestedRects(Host::PixelRect& in, Host::PixelRect& out) const
{
    // The filter opts in by setting this flag in the big record; until it does, or when none is
    // offered, the 16-bit rectangles count.
    if (record.bigDocumentData && record.bigDocumentData->PluginUsing32BitCoordinates) {
        in = fromRect(big.inRect32);
        out = fromRect(big.outRect32);
    } else {
        in = fromRect(record.inRect);
        out = fromRect(record.outRect);
    }
    // One non-empty rectangle is enough to count as a request; run() keeps calling the continue
    // selector while this holds.
    return !in.isEmpty() || !out.isEmpty();
}

bool FilterHarness::fill(Buffer& buffer, const Host::PixelRect& rect, int loPlane, int hiPlane, bool withPixels)
{
    buffer.rect = rect;
    buffer.loPlane = loPlane;
    buffer.hiPlane = hiPlane;
    // An empty rectangle is a valid request for nothing; advance() then hands out a null data
    // pointer, so the old bytes are never exposed.
    if (rect.isEmpty()) {
        buffer.rowBytes = 0;
        return true;
    }
    const Host::PixelRect bounds = document.bounds();
    // Bottom and right are exclusive and may equal the bounds, while hiPlane is inclusive and must
    // stay below the plane count.
    if (rect.top < 0 || rect.left < 0 || rect.bottom > bounds.bottom || rect.right > bounds.right || loPlane < 0
        || hiPlane < loPlane || hiPlane >= document.planeCount())
        return false;
    // For 6 pixels, planes 0 to 3, 2 bytes a sample and 7 bytes of padding, a row takes 6 * 4 * 2
    // + 7 = 55 bytes.
    buffer.rowBytes = std::ptrdiff_t(rect.width()) * (hiPlane - loPlane + 1) * document.bytesPerSample()
                      + options.rowPadding;
    const std::size_t size = std::size_t(buffer.rowBytes) * std::size_t(rect.height());
    if (withPixels) {
        buffer.bytes.resize(size);
        document.readRect(rect, loPlane, hiPlane, buffer.bytes.data(), buffer.rowBytes);
    } else {
        // assign refills the whole buffer, padding included, so pixels from an earlier request
        // can't pass for fresh output.
        buffer.bytes.assign(size, unfilledByte);
    }
    return true;
}

void FilterHarness::writeBackOutput()
{
    if (!output.rect.isEmpty())
        document.writeRect(output.rect, output.loPlane, output.hiPlane, output.bytes.data(), output.rowBytes);
    // Clearing the rectangle makes a second call do nothing, so callers may flush without knowing
    // whether output is pending.
    output.rect = {};
}

OSErr FilterHarness::advance(bool countCall)
{
    // Comes before the fill so that overlapping input shows what the filter just wrote, and before
    // the injected failure so that finished output survives it.
    writeBackOutput();
    // The count is compared before it grows, so failAdvanceAt 1 fails the second call and the
    // default -1 never matches. Calls made by run() itself are neither counted nor failed.
    if (countCall && advanceCalls++ == options.failAdvanceAt)
        return injectedAdvanceError;
    Host::PixelRect in;
    Host::PixelRect out;
    requestedRects(in, out);
    if (!fill(input, in, record.inLoPlane, record.inHiPlane, true)
        || !fill(output, out, record.outLoPlane, record.outHiPlane, false))
        return kPIParamErr;
    const int bytes = document.bytesPerSample();
    record.inData = in.isEmpty() ? nullptr : input.bytes.data();
    record.inRowBytes = std::int32_t(input.rowBytes);
    // Samples are interleaved: for planes 0 to 2 at 16 bits, the next pixel is 6 bytes on and the
    // next plane 2.
    record.inColumnBytes = (record.inHiPlane - record.inLoPlane + 1) * bytes;
    record.inPlaneBytes = bytes;
    record.outData = out.isEmpty() ? nullptr : output.bytes.data();
    record.outRowBytes = std::int32_t(output.rowBytes);
    record.outColumnBytes = (record.outHiPlane - record.outLoPlane + 1) * bytes;
    record.outPlaneBytes = bytes;
    return kPINoErr;
}

OSErr FilterHarness::advanceStateProc() { return active ? active->advance(true) : OSErr{kPIParamErr}; }

FilterRun FilterHarness::run(std::optional<std::int32_t> command, std::optional<std::string> path)
{
    Host::SuiteHost host;
    active = this;
    advanceCalls = 0;
    input = {};
    output = {};

    const std::int16_t mode = hostModeOf(document);
    const int width = document.width();
    const int height = document.height();
    record = FilterRecord{};
    record.advanceState = &FilterHarness::advanceStateProc;
    record.handleProcs = Host::SuiteHost::handleProcs();
    record.imageMode = mode;
    record.depth = std::int16_t(8 * document.bytesPerSample());
    record.planes = std::int16_t(document.planeCount());
    record.inTransparencyMask = document.hasTransparency() ? 1 : 0;
    // Clamps sides to what the 16-bit fields can hold: 40000 becomes 32767. The full size is still
    // given in documentInfo.bounds and the 32-bit record.
    const auto side16 = [](int v) { return std::int16_t(v > 32767 ? 32767 : v); };
    record.imageSize = {side16(height), side16(width)};
    record.wholeSize = record.imageSize;
    record.filterRect = {0, 0, record.imageSize.v, record.imageSize.h};
    record.imageHRes = toFixed(document.resolution().horizontal);
    record.imageVRes = toFixed(document.resolution().vertical);

    documentInfo = PIDocumentInfo{};
    documentInfo.imageMode = options.documentInfoMode.value_or(std::int32_t{mode});
    documentInfo.depth = record.depth;
    documentInfo.bounds = {0, 0, height, width};
    documentInfo.hResolution = record.imageHRes;
    documentInfo.vResolution = record.imageVRes;
    documentInfo.colorPlanes = document.colourPlanes();
    documentInfo.hasTransparency = document.hasTransparency();
    record.documentInfo = &documentInfo;

    PIHandle profile = nullptr;
    if (!document.iccProfile().empty()) {
        profile = host.handles().create(document.iccProfile());
        record.iCCprofileData = profile;
        record.canUseICCProfiles = 1;
    }
    // Set apart from the handle, so a test can claim 500 bytes while no profile handle exists.
    record.iCCprofileSize = options.profileSize.value_or(std::int32_t(document.iccProfile().size()));

    if (options.bigDocument) {
        big = BigDocumentStruct{};
        big.imageSize32 = {height, width};
        big.wholeSize32 = {height, width};
        big.filterRect32 = {0, 0, height, width};
        record.bigDocumentData = &big;
    }

    // A missing command or path leaves its key out of the event. With the option off, the record's
    // pointer stays null, which the error lookup below checks for.
    if (options.descriptorParameters) {
        Host::ActionDescriptor event;
        if (command)
            event.put(keyBlockCommand, {*command});
        if (path)
            event.put(keyBlockFilePath, {Host::Text{*path}});
        parameters = PIDescriptorParameters{};
        parameters.playInfo = 2;
        parameters.descriptor = host.handles().create(Host::flatten(event));
        parameters.readDescriptorProcs = Host::SuiteHost::readDescriptorProcs();
        parameters.writeDescriptorProcs = Host::SuiteHost::writeDescriptorProcs();
        record.descriptorParameters = &parameters;
    }

    FilterRun run;
    std::int16_t result = 0;
    entry(filterSelectorPrepare, &record, nullptr, &result);
    entry(filterSelectorStart, &record, nullptr, &run.startResult);
    // The filter's last request has no later advanceState call to flush it.
    writeBackOutput();
    Host::PixelRect in;
    Host::PixelRect out;
    // The guard ends the loop after 16 rounds if the filter never empties its rectangles, so a
    // faulty filter fails a test instead of hanging it.
    for (int guard = 0; requestedRects(in, out) && guard < 16; ++guard) {
        entry(filterSelectorContinue, &record, nullptr, &result);
        advance(false);
        writeBackOutput();
    }
    entry(filterSelectorFinish, &record, nullptr, &result);
    active = nullptr;

    run.advanceCalls = advanceCalls;
    std::size_t expectedHandles = profile ? 1 : 0;
    // The descriptor is read only after the finish selector, since the filter may have put another
    // handle in its place.
    if (record.descriptorParameters && parameters.descriptor) {
        ++expectedHandles;
        // The error code stays unset if the handle has no bytes, they don't unflatten, or the key
        // is absent.
        if (auto bytes = host.handles().bytes(parameters.descriptor))
            if (auto returned = Host::unflatten(*bytes))
                if (const auto* code = returned->get<std::int32_t>(keyBlockFilterError))
                    run.errorCode = *code;
    }
    // Both counts become int before subtracting, so a filter that disposes a handle it doesn't own
    // shows up as a negative number, not a huge one.
    run.leakedHandles = int(host.handles().count()) - int(expectedHandles);
    return run;
}

} // namespace Vemra::BlockFilter::Testing
