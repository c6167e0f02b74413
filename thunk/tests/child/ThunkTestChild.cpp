// grandisor-app with an automation entry for the plug-in's tests: the selector names a
// scenario that makes host requests through the program's emulated suites, so each
// request travels the whole way: program glue, channel, plug-in, the host's suites.
//
// Every scenario returns 0 when all its round trips gave back what went in, else the
// number of the first step that did not (ThunkScenarios.h). "Do It" hands back a new
// descriptor with 'tsDI' = play option + 100 as the recorded action. "Reload" writes a
// line to the application log.

#include "ThunkScenarios.h"

#include "hostlink/GlueMain.h"
#include "rpc/GlueAPI.h"
#include "rpc/GlueEntry.h"
#include "rpc/GlueParameters.h"
#include "rpc/Messages.h"
#include "rpc/WireRecord.h"

#include "pluginapi/ASZString.h"
#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIActions.h"
#include "pluginapi/PIErrors.h"
#include "pluginapi/PIHandleSuite.h"
#include "pluginapi/PIHostTerms.h"
#include "pluginapi/PIUIHooks.h"

#include <QtGlobal>

#include <unistd.h>

#include <cstring>
#include <string>

namespace {

using namespace ThunkScenarios;

SPBasicSuite* basic = nullptr;

template <class Suite>
const Suite* acquire(const char* name, int32_t version)
{
    const void* suite = nullptr;
    return basic->AcquireSuite(name, version, &suite) == kSPNoError ? static_cast<const Suite*>(suite) : nullptr;
}

const PSActionDescriptorProcs* descriptors()
{
    return acquire<PSActionDescriptorProcs>(kPSActionDescriptorSuiteName, kPSActionDescriptorSuiteVersion2);
}

const PSActionReferenceProcs* references()
{
    return acquire<PSActionReferenceProcs>(kPSActionReferenceSuiteName, kPSActionReferenceSuiteVersion2);
}

const PSActionControlProcs* control()
{
    return acquire<PSActionControlProcs>(kPSActionControlSuiteName, kPSActionControlSuiteVersion2);
}

void releaseAll()
{
    basic->ReleaseSuite(kPSActionDescriptorSuiteName, kPSActionDescriptorSuiteVersion2);
    basic->ReleaseSuite(kPSActionReferenceSuiteName, kPSActionReferenceSuiteVersion2);
    basic->ReleaseSuite(kPSActionControlSuiteName, kPSActionControlSuiteVersion2);
}

// Steps count up; the first failing one is the result.
#define STEP(n, condition)  \
    do {                    \
        if (!(condition))   \
            return (n);     \
    } while (false)

SPErr descriptorRoundTrips()
{
    const auto* d = descriptors();
    const auto* z = acquire<ASZStringSuite1>(kASZStringSuiteName, kASZStringSuiteVersion1);
    STEP(1, d && z);
    PIActionDescriptor desc = nullptr;
    STEP(2, d->Make(&desc) == 0 && desc);
    STEP(3, d->PutInteger(desc, KeyInteger, -123456) == 0);
    STEP(4, d->PutFloat(desc, KeyFloat, 2.5) == 0);
    STEP(5, d->PutUnitFloat(desc, KeyUnitFloat, unitPixels, 640.25) == 0);
    STEP(6, d->PutEnumerated(desc, KeyEnumerated, PI_CODE('E', 'n', 'T', 'p'), PI_CODE('E', 'n', 'V', 'l')) == 0);
    STEP(7, d->PutBoolean(desc, KeyBoolean, 1) == 0);
    STEP(8, d->PutString(desc, KeyString, TextValue) == 0);
    STEP(9, d->PutString(desc, KeyEmptyString, "") == 0);
    PIBoolean has = 0;
    STEP(10, d->HasKey(desc, KeyInteger, &has) == 0 && has == 1);
    STEP(11, d->HasKey(desc, PI_CODE('n', 'o', 'n', 'e'), &has) == 0 && has == 0);
    int32_t integer = 0;
    STEP(12, d->GetInteger(desc, KeyInteger, &integer) == 0 && integer == -123456);
    double real = 0;
    STEP(13, d->GetFloat(desc, KeyFloat, &real) == 0 && real == 2.5);
    DescriptorEnumTypeID type = 0;
    DescriptorEnumID value = 0;
    STEP(14, d->GetEnumerated(desc, KeyEnumerated, &type, &value) == 0 && type == PI_CODE('E', 'n', 'T', 'p')
                 && value == PI_CODE('E', 'n', 'V', 'l'));
    uint32_t length = 0;
    STEP(15, d->GetStringLength(desc, KeyString, &length) == 0 && length == std::strlen(TextValue));
    char text[64] = {};
    STEP(16, d->GetString(desc, KeyString, text, sizeof text) == 0 && std::strcmp(text, TextValue) == 0);
    char empty[8] = {'x'};
    STEP(17, d->GetString(desc, KeyEmptyString, empty, sizeof empty) == 0 && empty[0] == '\0');
    // A failing GetString: the error comes back and no stream follows.
    STEP(18, d->GetString(desc, PI_CODE('n', 'o', 'n', 'e'), text, sizeof text) != 0);
    ASZString zstring = nullptr;
    STEP(19, d->GetZString(desc, KeyString, &zstring) == 0 && zstring);
    STEP(20, z->Release(zstring) == 0);
    STEP(21, d->GetInteger(desc, PI_CODE('n', 'o', 'n', 'e'), &integer) != 0);
    STEP(22, d->Free(desc) == 0);
    basic->ReleaseSuite(kPSActionDescriptorSuiteName, kPSActionDescriptorSuiteVersion2);
    basic->ReleaseSuite(kASZStringSuiteName, kASZStringSuiteVersion1);
    return 0;
}

PIActionReference targetDocument(const PSActionReferenceProcs& r)
{
    PIActionReference reference = nullptr;
    if (r.Make(&reference) != 0)
        return nullptr;
    if (r.PutEnumerated(reference, classDocument, typeOrdinal, enumTarget) != 0)
        return nullptr;
    return reference;
}

SPErr referenceRoundTrips()
{
    const auto* d = descriptors();
    const auto* r = references();
    const auto* c = control();
    STEP(1, d && r && c);
    PIActionReference reference = targetDocument(*r);
    STEP(2, reference);
    PIActionDescriptor result = nullptr;
    STEP(3, c->Get(&result, reference) == 0 && result);
    char title[64] = {};
    STEP(4, d->GetString(result, keyTitle, title, sizeof title) == 0 && std::strcmp(title, DocumentTitle) == 0);
    STEP(5, d->Free(result) == 0);
    PIActionReference other = nullptr;
    STEP(6, r->Make(&other) == 0);
    STEP(7, r->PutProperty(other, PI_CODE('L', 'y', 'r', ' '), PI_CODE('B', 'c', 'k', 'g')) == 0);
    STEP(8, r->PutIndex(other, PI_CODE('L', 'y', 'r', ' '), 3) == 0);
    STEP(9, c->Get(&result, other) != 0);
    STEP(10, r->Free(other) == 0 && r->Free(reference) == 0);
    DescriptorTypeID first = 0;
    DescriptorTypeID second = 0;
    STEP(11, c->StringIDToTypeID(kGrandisorBlockFilterEventID, &first) == 0 && first != 0);
    STEP(12, c->StringIDToTypeID(kGrandisorBlockFilterEventID, &second) == 0 && second == first);
    releaseAll();
    return 0;
}

SPErr handleRoundTrips()
{
    const auto* h = acquire<PSHandleSuite2>(kPSHandleSuiteName, kPSHandleSuiteVersion2);
    STEP(1, h);
    PIHandle handle = h->New(16);
    STEP(2, handle && h->GetSize(handle) == 16);
    void* bytes = nullptr;
    h->SetLock(handle, 1, &bytes, nullptr);
    STEP(3, bytes);
    std::memcpy(bytes, "0123456789abcdef", 16);
    h->SetLock(handle, 0, nullptr, nullptr);
    STEP(4, h->SetSize(handle, 40) == 0 && h->GetSize(handle) == 40);
    h->SetLock(handle, 1, &bytes, nullptr);
    STEP(5, bytes && std::memcmp(bytes, "0123456789abcdef", 16) == 0);
    h->SetLock(handle, 0, nullptr, nullptr);
    h->Dispose(handle);
    PIHandle empty = h->New(0);
    STEP(6, empty && h->GetSize(empty) == 0);
    h->SetLock(empty, 1, &bytes, nullptr);
    h->SetLock(empty, 0, nullptr, nullptr);
    h->DisposeRegularHandle(empty);
    basic->ReleaseSuite(kPSHandleSuiteName, kPSHandleSuiteVersion2);
    return 0;
}

SPErr nameRoundTrips(SPPluginRef self)
{
    const auto* ui = acquire<PSUIHooksSuite1>(kPSUIHooksSuiteName, kPSUIHooksSuiteVersion1);
    const auto* z = acquire<ASZStringSuite1>(kASZStringSuiteName, kASZStringSuiteVersion1);
    STEP(1, ui && z);
    ASZString name = nullptr;
    STEP(2, ui->GetPluginName(self, &name) == 0 && name);
    STEP(3, z->Release(name) == 0);
    basic->ReleaseSuite(kPSUIHooksSuiteName, kPSUIHooksSuiteVersion1);
    basic->ReleaseSuite(kASZStringSuiteName, kASZStringSuiteVersion1);
    return 0;
}

SPErr playUnknownEvent()
{
    const auto* c = control();
    const auto* d = descriptors();
    PIActionDescriptor result = nullptr;
    const OSErr error = c->Play(&result, PI_CODE('n', 'o', 'E', 'v'), nullptr, plugInDialogSilent);
    if (result)
        d->Free(result);
    releaseAll();
    return error;
}

const PSActionControlProcs* historyControl = nullptr;
const PSActionDescriptorProcs* historyDescriptors = nullptr;

// The step: image size to twice the width, then nested requests of every suite kind.
int32_t historyStep(void* data)
{
    const auto* d = historyDescriptors;
    PIActionDescriptor size = nullptr;
    STEP(31, d->Make(&size) == 0);
    STEP(32, d->PutUnitFloat(size, keyWidth, unitPixels, *static_cast<double*>(data)) == 0);
    PIActionDescriptor result = nullptr;
    STEP(33, historyControl->Play(&result, eventImageSize, size, plugInDialogSilent) == 0);
    if (result)
        d->Free(result);
    int32_t integer = 0;
    STEP(34, d->PutInteger(size, KeyInteger, 77) == 0 && d->GetInteger(size, KeyInteger, &integer) == 0
                 && integer == 77);
    STEP(35, d->Free(size) == 0);
    return 0;
}

SPErr historyRoundTrips(SPPluginRef self, double width)
{
    historyDescriptors = descriptors();
    historyControl = control();
    const auto* r = references();
    const auto* ui = acquire<PSUIHooksSuite1>(kPSUIHooksSuiteName, kPSUIHooksSuiteVersion1);
    const auto* z = acquire<ASZStringSuite1>(kASZStringSuiteName, kASZStringSuiteVersion1);
    STEP(1, historyDescriptors && historyControl && r && ui && z);
    PIActionReference target = targetDocument(*r);
    ASZString name = nullptr;
    STEP(2, target && ui->GetPluginName(self, &name) == 0);
    const OSErr error = historyControl->SuspendHistory(target, historyStep, &width, name);
    z->Release(name);
    r->Free(target);
    releaseAll();
    basic->ReleaseSuite(kPSUIHooksSuiteName, kPSUIHooksSuiteVersion1);
    basic->ReleaseSuite(kASZStringSuiteName, kASZStringSuiteVersion1);
    return error;
}

SPErr foreignValue()
{
    const auto* d = descriptors();
    int32_t integer = 0;
    // A value the plug-in never issued: refused before the host sees it.
    const OSErr error = d->GetInteger(reinterpret_cast<PIActionDescriptor>(ForeignValue), KeyInteger, &integer);
    releaseAll();
    return error;
}

SPErr recordAction(PIActionParameters* parameters)
{
    const auto* d = descriptors();
    if (!d || !parameters)
        return 1;
    PIActionDescriptor recorded = nullptr;
    if (d->Make(&recorded) != 0 || d->PutInteger(recorded, KeyDoIt, parameters->playInfo + 100) != 0)
        return 2;
    // The action's own descriptor stays the host's: hand back a new one.
    parameters->descriptor = recorded;
    parameters->recordInfo = 1;
    basic->ReleaseSuite(kPSActionDescriptorSuiteName, kPSActionDescriptorSuiteVersion2);
    return 0;
}

// Sends one message as it stands; the plug-in answers nothing, and the next call's
// M2S_Automation ends the wait.
template <uint32_t Size>
SPErr raw(uint32_t code, const Vemra::RPC::WireRecord<Size>& record)
{
    Vemra::Glue::slaveBroker().send_message(code, record);
    return 0;
}

SPErr rawRequest(const std::string& scenario)
{
    using namespace Vemra::RPC;
    if (scenario == RawUnacquired) {
        WireRecord<24> record;
        record.put(16, KeyInteger);
        return raw(S2M_ActionDescriptorProcs_GetInteger, record);
    }
    if (scenario == RawLongString) {
        descriptors();
        WireRecord<48> record;
        record.put(32, KeyString);
        record.put(36, uint32_t{32} << 20);
        return raw(S2M_ActionDescriptorProcs_PutString, record);
    }
    if (scenario == RawUnlistedCode)
        return raw(260, WireRecord<8>());
    WireRecord<24> record;
    return raw(S2M_Return, record);
}

// The answers of a plug-in without a filter record; the first one that differs is the result.
SPErr filterRequestsWithoutRecord()
{
    using namespace Vemra::RPC;
    auto& broker = Vemra::Glue::slaveBroker();
    auto ask = [&broker](uint32_t code, auto record, uint32_t replyCode) {
        broker.send_message(code, record);
        return broker.message_code() == replyCode;
    };
    auto replyField = [&broker]<class T, uint32_t Size>(size_t offset) {
        WireRecord<Size> reply;
        broker.load(reply);
        return reply.template get<T>(offset);
    };

    broker.send_message(S2M_TestAbort, nullptr, 0);
    if (broker.message_code() != M2S_Boolean || replyField.operator()<int32_t, 8>(4) != 0)
        return 1;

    WireRecord<296> colour;
    colour.put(10, int16_t{1});
    colour.put(12, int16_t{2});
    colour.put(14, int16_t{3});
    for (int i = 0; i < 4; ++i)
        colour.put(18 + 2 * i, static_cast<int16_t>(1000 * (i + 1)));
    if (!ask(S2M_ColorServicesReq, colour, M2S_ColorServicesReply))
        return 2;
    WireRecord<296> colourReply;
    broker.load(colourReply);
    if (colourReply.get<int16_t>(8) != -50 || colourReply.get<int16_t>(14) != 3 ||
        colourReply.get<int16_t>(24) != 4000 || colourReply.get<uint8_t>(16) != 0)
        return 3;

    WireRecord<8> count;
    count.put(4, PI_CODE('P', 'a', 't', 'h'));
    if (!ask(S2M_CountPIResources, count, M2S_Int32) || replyField.operator()<int32_t, 8>(4) != 0)
        return 4;
    WireRecord<12> indexed;
    indexed.put(4, PI_CODE('P', 'a', 't', 'h'));
    indexed.put(8, int16_t{1});
    if (!ask(S2M_GetPIResource, indexed, M2S_Handle) || replyField.operator()<uint64_t, 16>(8) != 0)
        return 5;
    if (!ask(S2M_DeletePIResource, indexed, M2S_Void))
        return 6;
    WireRecord<24> added;
    added.put(16, PI_CODE('P', 'a', 't', 'h'));
    if (!ask(S2M_AddPIResource, added, M2S_Int32) || replyField.operator()<int32_t, 8>(4) != -50)
        return 7;
    WireRecord<40> property;
    property.put(8, PI_CODE('8', 'B', 'I', 'M'));
    property.put(12, PI_CODE('n', 'u', 'm', 'C'));
    if (!ask(S2M_GetProperty, property, M2S_PropertyReply) || replyField.operator()<int32_t, 40>(32) != -50 ||
        replyField.operator()<uint64_t, 40>(24) != 0 || replyField.operator()<int32_t, 40>(20) != 0)
        return 8;
    if (!ask(S2M_SetProperty, property, M2S_Int32) || replyField.operator()<int32_t, 8>(4) != -50)
        return 9;

    Vemra::RPC::ParameterTree read;
    read.put("z.n", "kVSx");
    if (!Vemra::Glue::read_parameters_from_host(read) || !read.empty())
        return 10;
    Vemra::RPC::ParameterTree written;
    append_program_parameter(written, PI_CODE('k', 'V', 'S', 'x'), ParameterTypeText, std::string(255, 'q'));
    uint64_t descriptor = 1;
    if (!Vemra::Glue::write_parameters_to_host(written, descriptor) || descriptor != 0)
        return 11;
    descriptor = 1;
    if (!Vemra::Glue::write_parameters_to_host(Vemra::RPC::ParameterTree{}, descriptor) || descriptor != 0)
        return 12;
    return 0;
}

SPErr entry(const char* caller, const char* selector, void* message)
{
    auto& m = *static_cast<PSActionsPlugInMessage*>(message);
    basic = m.d.basic;
    const std::string scenario = selector;
    if (std::strcmp(caller, kPSPhotoshopCaller) == 0 && scenario == kPSDoIt)
        return recordAction(m.actionParameters);
    if (scenario == kSPAccessReloadSelector) {
        // A line in the application log, so that the log pair exists.
        qCritical("thunk test child: Reload");
        return 0;
    }
    if (scenario == kSPAccessUnloadSelector)
        return 0;
    if (scenario == Descriptor)
        return descriptorRoundTrips();
    if (scenario == Reference)
        return referenceRoundTrips();
    if (scenario == Handle)
        return handleRoundTrips();
    if (scenario == Names)
        return nameRoundTrips(m.d.self);
    if (scenario == Play)
        return playUnknownEvent();
    if (scenario == History)
        return historyRoundTrips(m.d.self, HistoryWidth);
    if (scenario == Foreign)
        return foreignValue();
    if (scenario == FilterRequests)
        return filterRequestsWithoutRecord();
    if (scenario == LeaveAcquired)
        return descriptors() ? 0 : 1;
    if (scenario.starts_with("raw-"))
        return rawRequest(scenario);
    if (scenario == Hang) {
        for (;;)
            ::pause();
    }
    return UnknownScenario;
}

} // namespace

int main(int argc, char** argv)
{
    set_automation_entry(entry);
    return GlueMain(argc, argv);
}
