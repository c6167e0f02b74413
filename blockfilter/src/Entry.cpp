// The exported entry points of grandisor-blockfilter. Nothing else leaves the module, and no
// exception crosses into the host.

#include "Alert.h"
#include "BlockFilter.h"
#include "FilterHost.h"

#include "pluginapi/PIErrors.h"

#include <exception>

#define BLOCKFILTER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void emptyRects(FilterRecord& record)
{
    if (record.bigDocumentData && record.bigDocumentData->PluginUsing32BitCoordinates) {
        record.bigDocumentData->inRect32 = {};
        record.bigDocumentData->outRect32 = {};
        record.bigDocumentData->maskRect32 = {};
    } else {
        record.inRect = {};
        record.outRect = {};
        record.maskRect = {};
    }
}

void runSelector(std::int16_t selector, FilterRecord* record, std::int16_t& result)
{
    // The About selector hands an AboutRecord in the record's place: it is not a filter record
    // and must not be kept or written.
    if (selector == filterSelectorAbout) {
        result = kPINoErr;
        return;
    }
    Vemra::BlockFilter::setCurrentRecord(record);
    if (!record) {
        result = kPIParamErr;
        return;
    }
    if (record->bigDocumentData)
        record->bigDocumentData->PluginUsing32BitCoordinates = 1;
    switch (selector) {
    case filterSelectorStart:
        result = Execute();
        break;
    case filterSelectorContinue:
        emptyRects(*record);
        result = kPINoErr;
        break;
    default:
        result = kPINoErr;
        break;
    }
}

} // namespace

BLOCKFILTER_EXPORT void ENTRYPOINT(std::int16_t selector, FilterRecord* record, intptr_t* /*data*/,
                                   std::int16_t* result)
{
    std::int16_t ignored = 0;
    std::int16_t& out = result ? *result : ignored;
    try {
        runSelector(selector, record, out);
    } catch (const std::exception& e) {
        alert("Cought an exception", e.what());
    } catch (...) {
        alert("Cought an exception", "Unknown exception");
        out = kPIUserCanceledErr;
    }
}

BLOCKFILTER_EXPORT void CFM_ENTRY1(std::int16_t selector, FilterRecord* record, intptr_t* data, std::int16_t* result)
{
    ENTRYPOINT(selector, record, data, result);
}
