// A tiny filter plug-in for grandisor-host's tests: it reads and writes pixels through the
// filter record exactly as a filter does, so the host's record and advanceState are tested
// without the real block filter.
//
// Parameters (the event's descriptor, all optional):
//   'tsOp' integer  0: only read; 1: invert every sample (max - v; 1 - v for floats)
//   'tsTl' integer  tile side in pixels (default 5), so that documents take many rectangles
//   'ts16' integer  1: leave the 32-bit coordinates off and use the 16-bit rectangles
//   'tsBd' integer  1: ask for a rectangle one pixel beyond the document after the first tile
//   'tsLp' integer  1: Continue never empties the rectangles (kept in the host's data slot
//                   from Start to Continue)
// Answer (the descriptor closed into the descriptor parameters):
//   'tsSm' float    sum of every input sample (16-bit and float samples as stored)
//   'tsNk' integer  number of rectangles fetched
//   'tsMd' imageMode, 'tsDp' depth, 'tsPl' planes, 'tsTr' transparency flag, 'tsHr' and
//   'tsVr' resolution (16.16), 'tsIc' ICC profile size, 'tsIb' the profile's bytes
//   summed, 'tsDi' 1 when documentInfo's mode equals imageMode, 'tsPa' the length of the
//   'kVTf' text when one came, 'tsAb' the abort test, 'tsCh' the 'nuch' property, 'tsTi' the
//   length of the 'titl' property, 'tsRs' resources counted after two adds x 10 + after one
//   delete, plus 100 when the second one read back, 'tsCc' choosing a colour, 'tsCv'
//   converting within one space, 'tsCx' converting across spaces
// Result: what advanceState returned when it failed, else 0.

#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIErrors.h"
#include "pluginapi/PIFilter.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr DescriptorKeyID code(const char (&c)[5])
{
    return PI_CODE(c[0], c[1], c[2], c[3]);
}

struct Options {
    int32_t op = 0;
    int32_t tile = 5;
    int32_t use16 = 0;
    int32_t badRect = 0;
    int32_t endless = 0;
    int32_t pathLength = -1;
};

Options readOptions(FilterRecord* r)
{
    Options o;
    PIDescriptorParameters* dp = r->descriptorParameters;
    if (!dp || !dp->descriptor)
        return o;
    ReadDescriptorProcs* read = dp->readDescriptorProcs;
    PIReadDescriptor token = read->openReadDescriptorProc(dp->descriptor, nullptr);
    DescriptorKeyID key = 0;
    DescriptorTypeID type = 0;
    int32_t flags = 0;
    while (token && read->getKeyProc(token, &key, &type, &flags)) {
        if (key == code("tsOp")) read->getIntegerProc(token, &o.op);
        if (key == code("tsTl")) read->getIntegerProc(token, &o.tile);
        if (key == code("ts16")) read->getIntegerProc(token, &o.use16);
        if (key == code("tsBd")) read->getIntegerProc(token, &o.badRect);
        if (key == code("tsLp")) read->getIntegerProc(token, &o.endless);
        if (key == keyBlockFilePath) {
            PIHandle text = nullptr;
            if (read->getTextProc(token, &text) == kPINoErr) {
                o.pathLength = r->handleProcs->getSizeProc(text);
                r->handleProcs->disposeProc(text);
            }
        }
    }
    if (token)
        read->closeReadDescriptorProc(token);
    o.tile = std::max(o.tile, 1);
    return o;
}

template <class T>
double processRow(void* in, void* out, int32_t samples, bool invert, double max)
{
    double sum = 0;
    const T* src = static_cast<const T*>(in);
    T* dst = static_cast<T*>(out);
    for (int32_t i = 0; i < samples; ++i) {
        sum += double(src[i]);
        if (invert)
            dst[i] = T(max - double(src[i]));
    }
    return sum;
}

void setRects(FilterRecord* r, bool use32, int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    if (use32) {
        r->bigDocumentData->inRect32 = {top, left, bottom, right};
        r->bigDocumentData->outRect32 = {top, left, bottom, right};
    } else {
        r->inRect = {int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
        r->outRect = r->inRect;
    }
}

// The host services a filter may ask for besides pixels, answered into the result.
void services(FilterRecord* r, WriteDescriptorProcs* write, PIWriteDescriptor token)
{
    HandleProcs* h = r->handleProcs;
    write->putIntegerProc(token, code("tsAb"), r->abortProc ? r->abortProc() : -1);
    intptr_t channels = -1;
    PIHandle title = nullptr;
    if (r->propertyProcs) {
        r->propertyProcs->getPropertyProc(PI_CODE('8', 'B', 'I', 'M'), PI_CODE('n', 'u', 'c', 'h'), 0, &channels,
                                          nullptr);
        r->propertyProcs->getPropertyProc(PI_CODE('8', 'B', 'I', 'M'), PI_CODE('t', 'i', 't', 'l'), 0, nullptr,
                                          &title);
    }
    write->putIntegerProc(token, code("tsCh"), int32_t(channels));
    write->putIntegerProc(token, code("tsTi"), title ? h->getSizeProc(title) : -1);
    if (title)
        h->disposeProc(title);
    if (r->resourceProcs) {
        const PIResourceType type = PI_CODE('t', 's', 'R', 'z');
        PIHandle first = h->newProc(2);
        PIHandle second = h->newProc(3);
        r->resourceProcs->addProc(type, first);
        r->resourceProcs->addProc(type, second);
        h->disposeProc(first);
        h->disposeProc(second);
        const int32_t afterAdds = r->resourceProcs->countProc(type);
        r->resourceProcs->deleteProc(type, 1);
        PIHandle kept = r->resourceProcs->getProc(type, 1);
        const int32_t readBack = kept && h->getSizeProc(kept) == 3 ? 100 : 0;
        write->putIntegerProc(token, code("tsRs"), afterAdds * 10 + r->resourceProcs->countProc(type) + readBack);
    }
    if (r->colorServices) {
        ColorServicesInfo info{};
        info.infoSize = sizeof info;
        info.selector = plugIncolorServicesChooseColor;
        write->putIntegerProc(token, code("tsCc"), r->colorServices(&info));
        info.selector = plugIncolorServicesConvertColor;
        info.colorComponents[0] = 7;
        const OSErr same = r->colorServices(&info);
        write->putIntegerProc(token, code("tsCv"), same == 0 && info.colorComponents[0] == 7 ? 0 : same);
        info.resultSpace = 1;
        write->putIntegerProc(token, code("tsCx"), r->colorServices(&info));
    }
}

int16_t start(FilterRecord* r, intptr_t* data)
{
    const Options o = readOptions(r);
    *data = o.endless;
    const bool use32 = r->bigDocumentData && !o.use16;
    if (r->bigDocumentData)
        r->bigDocumentData->PluginUsing32BitCoordinates = use32 ? 1 : 0;
    const int32_t width = use32 ? r->bigDocumentData->imageSize32.h : r->imageSize.h;
    const int32_t height = use32 ? r->bigDocumentData->imageSize32.v : r->imageSize.v;
    r->inLoPlane = r->outLoPlane = 0;
    r->inHiPlane = r->outHiPlane = int16_t(r->planes - 1);

    double sum = 0;
    int32_t rects = 0;
    int16_t result = 0;
    for (int32_t top = 0; top < height && result == 0; top += o.tile) {
        for (int32_t left = 0; left < width && result == 0; left += o.tile) {
            const int32_t bottom = std::min(top + o.tile, height);
            const int32_t right = std::min(left + o.tile, width);
            if (o.badRect && rects == 1)
                setRects(r, use32, top, left, height + 1, right);
            else
                setRects(r, use32, top, left, bottom, right);
            result = r->advanceState();
            if (result != 0)
                break;
            ++rects;
            const int32_t samples = (right - left) * r->planes;
            for (int32_t row = 0; row < bottom - top; ++row) {
                char* in = static_cast<char*>(r->inData) + std::ptrdiff_t(row) * r->inRowBytes;
                char* out = static_cast<char*>(r->outData) + std::ptrdiff_t(row) * r->outRowBytes;
                if (r->depth == 8)
                    sum += processRow<uint8_t>(in, out, samples, o.op == 1, 255);
                else if (r->depth == 16)
                    sum += processRow<uint16_t>(in, out, samples, o.op == 1, 32768);
                else
                    sum += processRow<float>(in, out, samples, o.op == 1, 1.0);
            }
        }
    }

    PIDescriptorParameters* dp = r->descriptorParameters;
    if (dp) {
        WriteDescriptorProcs* write = dp->writeDescriptorProcs;
        PIWriteDescriptor token = write->openWriteDescriptorProc();
        const double total = sum;
        write->putFloatProc(token, code("tsSm"), &total);
        write->putIntegerProc(token, code("tsNk"), rects);
        write->putIntegerProc(token, code("tsMd"), r->imageMode);
        write->putIntegerProc(token, code("tsDp"), r->depth);
        write->putIntegerProc(token, code("tsPl"), r->planes);
        write->putIntegerProc(token, code("tsTr"), r->inTransparencyMask);
        write->putIntegerProc(token, code("tsHr"), r->imageHRes);
        write->putIntegerProc(token, code("tsVr"), r->imageVRes);
        write->putIntegerProc(token, code("tsIc"), r->iCCprofileSize);
        int32_t profileSum = 0;
        if (r->iCCprofileData) {
            const auto* bytes = static_cast<const uint8_t*>(r->handleProcs->lockProc(r->iCCprofileData, 0));
            const int32_t size = r->handleProcs->getSizeProc(r->iCCprofileData);
            for (int32_t i = 0; bytes && i < size; ++i)
                profileSum += bytes[i];
            r->handleProcs->unlockProc(r->iCCprofileData);
        }
        write->putIntegerProc(token, code("tsIb"), profileSum);
        write->putIntegerProc(token, code("tsDi"), r->documentInfo && r->documentInfo->imageMode == r->imageMode);
        if (o.pathLength >= 0)
            write->putIntegerProc(token, code("tsPa"), o.pathLength);
        services(r, write, token);
        r->handleProcs->disposeProc(dp->descriptor);
        dp->descriptor = nullptr;
        write->closeWriteDescriptorProc(token, &dp->descriptor);
    }
    return result;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void ENTRYPOINT(int16_t selector, FilterRecord* record,
                                                                   intptr_t* data, int16_t* result)
{
    *result = 0;
    if (selector == filterSelectorStart) {
        *result = start(record, data);
    } else if (selector == filterSelectorContinue && *data == 0) {
        // Everything was done in Start: empty rectangles end the filter.
        if (record->bigDocumentData && record->bigDocumentData->PluginUsing32BitCoordinates) {
            record->bigDocumentData->inRect32 = {};
            record->bigDocumentData->outRect32 = {};
            record->bigDocumentData->maskRect32 = {};
        } else {
            record->inRect = {};
            record->outRect = {};
            record->maskRect = {};
        }
    }
}
