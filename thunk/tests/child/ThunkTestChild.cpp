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
#include "rpc/FilterMessages.h"
#include "rpc/GlueParameters.h"
#include "rpc/Messages.h"
#include "rpc/WireRecord.h"

#include "pluginapi/ASZString.h"
#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIActions.h"
#include "pluginapi/PIErrors.h"
#include "pluginapi/PIFilter.h"
#include "pluginapi/PIHandleSuite.h"
#include "pluginapi/PIHostTerms.h"
#include "pluginapi/PIUIHooks.h"

#include <QtGlobal>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using namespace ThunkScenarios;

// Set by entry from the message of each automation call, and null before the first one. acquire
// and the ReleaseSuite calls go through it, so no scenario can run before entry has stored it. The
// filter code works from its FilterRecord and doesn't use it.
SPBasicSuite* basic = nullptr;

// Gives null when the host refuses the suite, which is why scenarios test their pointers in step
// 1. The cast checks nothing: the template argument has to be the struct that belongs to the name
// and version passed in.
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

// Names and versions here have to match those in descriptors, references and control, since a
// release is matched by name and version and not by pointer.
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

// Fills one descriptor with a value of each kind, then reads the values back from the same
// descriptor. STEP returns at once, so each number has to stay unique within the function for a
// result to point at one check.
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
    // Starting at 0 shows that step 10 really wrote the 1. Step 11 then begins with that 1, so a
    // call that left the variable untouched would fail there.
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
    // The length counts bytes without the terminator: TextValue has 23 characters, two of them two
    // bytes long in UTF-8, so 25 is expected.
    STEP(15, d->GetStringLength(desc, KeyString, &length) == 0 && length == std::strlen(TextValue));
    char text[64] = {};
    STEP(16, d->GetString(desc, KeyString, text, sizeof text) == 0 && std::strcmp(text, TextValue) == 0);
    // The buffer starts with 'x' so that an empty string passes only if the call itself wrote the
    // terminator.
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

// Builds a reference to the current target document for Get and SuspendHistory. The caller owns
// the result and frees it; null means that one of the two calls failed.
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
    // A second reference, to a property of the layer with index 3, for a Get that has to fail. It
    // shows that an error from the host comes back through the channel as an error and not as an
    // empty descriptor.
    PIActionReference other = nullptr;
    STEP(6, r->Make(&other) == 0);
    STEP(7, r->PutProperty(other, PI_CODE('L', 'y', 'r', ' '), PI_CODE('B', 'c', 'k', 'g')) == 0);
    STEP(8, r->PutIndex(other, PI_CODE('L', 'y', 'r', ' '), 3) == 0);
    STEP(9, c->Get(&result, other) != 0);
    STEP(10, r->Free(other) == 0 && r->Free(reference) == 0);
    DescriptorTypeID first = 0;
    DescriptorTypeID second = 0;
    STEP(11, c->StringIDToTypeID(kGrandisorBlockFilterEventID, &first) == 0 && first != 0);
    // Asking twice for the same string has to give the same ID. Step 11 has already ruled out 0,
    // so two untouched variables can't pass as equal.
    STEP(12, c->StringIDToTypeID(kGrandisorBlockFilterEventID, &second) == 0 && second == first);
    releaseAll();
    return 0;
}

// Writes 16 bytes, grows the handle to 40 and checks that the first 16 survived. The address is
// fetched by a new lock after SetSize, because a block may move when it grows and an address holds
// only while its lock does.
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
    // A handle of size 0 still has to be a real, non-null handle. Its lock and unlock are
    // exercised without checking the address, as there are no bytes to look at, and it goes
    // through the other dispose call.
    PIHandle empty = h->New(0);
    STEP(6, empty && h->GetSize(empty) == 0);
    h->SetLock(empty, 1, &bytes, nullptr);
    h->SetLock(empty, 0, nullptr, nullptr);
    h->DisposeRegularHandle(empty);
    basic->ReleaseSuite(kPSHandleSuiteName, kPSHandleSuiteVersion2);
    return 0;
}

// Needs the plug-in reference from the message, because the host looks up the name by it. The
// check is that a string object arrives and can be released; its text isn't compared.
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

// Returns the host's own error from Play and not a step number, so the caller sees the code
// exactly as it came through the channel. The result descriptor is freed if the host made one in
// spite of the error.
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

// historyStep receives a single data pointer, already used for the width, so the suites reach it
// through these two variables. historyRoundTrips sets them before SuspendHistory and releases the
// suites after it.
const PSActionControlProcs* historyControl = nullptr;
const PSActionDescriptorProcs* historyDescriptors = nullptr;

// The step: image size to twice the width, then nested requests of every suite kind.
int32_t historyStep(void* data)
{
    const auto* d = historyDescriptors;
    PIActionDescriptor size = nullptr;
    // Steps count from 31 here so that a failure inside the callback can be told from steps 1 and
    // 2 of historyRoundTrips, whose result is whatever SuspendHistory returns.
    STEP(31, d->Make(&size) == 0);
    STEP(32, d->PutUnitFloat(size, keyWidth, unitPixels, *static_cast<double*>(data)) == 0);
    PIActionDescriptor result = nullptr;
    STEP(33, historyControl->Play(&result, eventImageSize, size, plugInDialogSilent) == 0);
    if (result)
        d->Free(result);
    int32_t integer = 0;
    // Uses the descriptor again after Play took it as its parameters, to show that it still
    // belongs to this side and accepts a new key while the host is waiting for the callback to
    // end.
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
    // The host calls historyStep before this returns, so the address of the local width stays
    // valid for it. The error is kept until the name, the reference and the suites have been
    // released, whether the step passed or not.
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

// Makes the descriptor that the host records for "Do It": a playInfo of 2 gives 102 under KeyDoIt.
// It isn't freed here because it passes to the host through the parameters. Result 1 means no
// suite or no parameters, 2 a failed build.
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
        // No suite is acquired on this path before the request goes out; the branch below calls
        // descriptors() first. That missing step is the rule being broken.
        WireRecord<24> record;
        record.put(16, KeyInteger);
        return raw(S2M_ActionDescriptorProcs_GetInteger, record);
    }
    if (scenario == RawLongString) {
        // Acquired for its effect on the plug-in, with the pointer ignored: the request then can't
        // be refused for a missing suite, which leaves the length as the broken rule.
        descriptors();
        WireRecord<48> record;
        record.put(32, KeyString);
        // Announces 32 << 20 = 33,554,432 bytes of text, and no text follows.
        record.put(36, uint32_t{32} << 20);
        return raw(S2M_ActionDescriptorProcs_PutString, record);
    }
    if (scenario == RawUnlistedCode)
        return raw(260, WireRecord<8>());
    // Reached by RawReturn and by any other selector that starts with "raw-", since entry
    // dispatches on the prefix alone.
    WireRecord<24> record;
    return raw(S2M_Return, record);
}

// The answers of a plug-in without a filter record; the first one that differs is the result.
SPErr filterRequestsWithoutRecord()
{
    using namespace Vemra::RPC;
    auto& broker = Vemra::Glue::slaveBroker();
    // Sends a request and compares the code of the answer. The answer stays in the broker until
    // the next send, so its fields have to be read before another ask.
    auto ask = [&broker](uint32_t code, auto record, uint32_t replyCode) {
        broker.send_message(code, record);
        return broker.message_code() == replyCode;
    };
    // Reads one field of the answer now in the broker. Size has to be the record size of that
    // message and the offset has to lie within it. Neither type nor size can be deduced from the
    // argument, hence the explicit operator() calls.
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
    // Fills four fields at offsets 18 to 24 with 1000 to 4000. The check on the answer reads the
    // last one: i = 3 gives offset 18 + 6 = 24 and value 4000.
    for (int i = 0; i < 4; ++i)
        colour.put(18 + 2 * i, static_cast<int16_t>(1000 * (i + 1)));
    if (!ask(S2M_ColorServicesReq, colour, M2S_ColorServicesReply))
        return 2;
    WireRecord<296> colourReply;
    broker.load(colourReply);
    // The request has to come back with the error -50 at offset 8 and the fields checked here as
    // they were sent, so a refused conversion leaves the caller's colour alone.
    if (colourReply.get<int16_t>(8) != -50 || colourReply.get<int16_t>(14) != 3 ||
        colourReply.get<int16_t>(24) != 4000 || colourReply.get<uint8_t>(16) != 0)
        return 3;

    WireRecord<8> count;
    count.put(4, PI_CODE('P', 'a', 't', 'h'));
    if (!ask(S2M_CountPIResources, count, M2S_Int32) || replyField.operator()<int32_t, 8>(4) != 0)
        return 4;
    WireRecord<12> indexed;
    indexed.put(4, PI_CODE('P', 'a', 't', 'h'));
    // Resource indexes start at 1, so this asks for the first one. The count just above was 0, so
    // the answer has to be a null handle, and deleting the same index has to be harmless.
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
    // The entry is there so that an empty tree afterwards proves that the read cleared it, and not
    // merely that nothing was added.
    read.put("z.n", "kVSx");
    if (!Vemra::Glue::read_parameters_from_host(read) || !read.empty())
        return 10;
    Vemra::RPC::ParameterTree written;
    append_program_parameter(written, PI_CODE('k', 'V', 'S', 'x'), ParameterTypeText, std::string(255, 'q'));
    // Starts at 1 because 0 is the expected answer: a call that succeeded without setting it would
    // be noticed. It is set to 1 again below for the same reason, before the write of an empty
    // tree.
    uint64_t descriptor = 1;
    if (!Vemra::Glue::write_parameters_to_host(written, descriptor) || descriptor != 0)
        return 11;
    descriptor = 1;
    if (!Vemra::Glue::write_parameters_to_host(Vemra::RPC::ParameterTree{}, descriptor) || descriptor != 0)
        return 12;
    return 0;
}

// ---- the filter ----

std::string handleText(const FilterRecord& r, PIHandle handle)
{
    // Copies the bytes out while the handle is locked, because the address is good only until the
    // unlock. A size of 0 or a failed lock gives an empty string. The handle stays with the
    // caller.
    const int32_t size = r.handleProcs->getSizeProc(handle);
    const auto* bytes = static_cast<const char*>(r.handleProcs->lockProc(handle, 0));
    std::string text = bytes && size > 0 ? std::string(bytes, size_t(size)) : std::string();
    r.handleProcs->unlockProc(handle);
    return text;
}

// The caller owns the handle and disposes of it. The text is stored without a terminator, so the
// handle's size is the only record of its length; null means that the host could not allocate it.
PIHandle newHandle(const FilterRecord& r, const std::string& text)
{
    PIHandle handle = r.handleProcs->newProc(static_cast<int32_t>(text.size()));
    if (!handle)
        return nullptr;
    auto* bytes = static_cast<char*>(r.handleProcs->lockProc(handle, 0));
    if (bytes)
        std::memcpy(bytes, text.data(), text.size());
    r.handleProcs->unlockProc(handle);
    return handle;
}

// What one pass over the event's parameters found. count includes keys of types that
// readParameters doesn't fetch, so an unexpected extra parameter shows up as a wrong count. A
// nonzero rawRect switches Start to a malformed request.
struct ReadValues {
    int count = 0;
    std::string plain, quoted, text254, text255;
    int32_t integer = 0, odd = 0;
    double real = 0;
    PIBoolean boolean = 0;
    DescriptorEnumID enumerated = 0;
    int32_t rawRect = 0;
};

constexpr uint32_t TypeText = PI_CODE('T', 'E', 'X', 'T'), TypeLong = PI_CODE('l', 'o', 'n', 'g'),
                   TypeDouble = PI_CODE('d', 'o', 'u', 'b'), TypeBool = PI_CODE('b', 'o', 'o', 'l'),
                   TypeEnum = PI_CODE('e', 'n', 'u', 'm');

// Walks the descriptor key by key and picks the getter by the reported type, then the destination
// by key. Returns false when the host passed no descriptor. Old values are cleared first, so
// nothing carries over from an earlier pass.
bool readParameters(const FilterRecord& r, ReadValues& v)
{
    const PIDescriptorParameters* p = r.descriptorParameters;
    if (!p || !p->descriptor)
        return false;
    const ReadDescriptorProcs& in = *p->readDescriptorProcs;
    PIReadDescriptor token = in.openReadDescriptorProc(p->descriptor, nullptr);
    DescriptorKeyID key = 0;
    DescriptorTypeID type = 0;
    int32_t flags = 0;
    v = {};
    while (in.getKeyProc(token, &key, &type, &flags)) {
        ++v.count;
        if (type == TypeText) {
            PIHandle handle = nullptr;
            in.getTextProc(token, &handle);
            const std::string text = handleText(r, handle);
            (key == KeyString ? v.plain : key == KeyQuoted ? v.quoted : key == Key254 ? v.text254 : v.text255) = text;
        } else if (type == TypeLong) {
            // A long under any key other than KeyOddCode and KeyRawRect lands in integer, so a
            // further long parameter needs a branch of its own here.
            in.getIntegerProc(token, key == KeyOddCode ? &v.odd : key == KeyRawRect ? &v.rawRect : &v.integer);
        } else if (type == TypeDouble) {
            in.getFloatProc(token, &v.real);
        } else if (type == TypeBool) {
            in.getBooleanProc(token, &v.boolean);
        } else if (type == TypeEnum) {
            in.getEnumeratedProc(token, &v.enumerated);
        }
    }
    in.closeReadDescriptorProc(token);
    return true;
}

// Four texts, two integers, a float, a boolean and an enumeration: 4 + 2 + 3 = 9. It has to change
// together with the parameters the tests send.
constexpr int ParameterCount = 9;

// Its steps run from 10 to 22, apart from the 3 to 5 of filterSelector, the 30 of invertTiles and
// the 40 and 41 of recordParameters, because all of these come back as the result of Start.
int16_t checkServices(const FilterRecord& r)
{
    STEP(10, r.abortProc() == 0);
    r.progressProc(1, 2);
    ColorServicesInfo info{};
    info.infoSize = sizeof info;
    info.selector = plugIncolorServicesConvertColor;
    // The rest of info is zero, so source and result colour space are the same and the conversion
    // has to give the 20 back unchanged.
    info.colorComponents[1] = 20;
    STEP(11, r.colorServices(&info) == kPINoErr && info.colorComponents[1] == 20);
    // A Pascal string: the first byte is the length, 4, followed by the letters without a
    // terminator.
    static const uint8_t prompt[] = {4, 'P', 'i', 'c', 'k'};
    info.selector = plugIncolorServicesChooseColor;
    info.selectorParameter.pickerPrompt = prompt;
    STEP(12, r.colorServices(&info) == kPIUserCanceledErr);
    info.selector = 7;
    STEP(13, r.colorServices(&info) == kPIParamErr);

    const ResourceProcs& resources = *r.resourceProcs;
    STEP(14, resources.countProc(ResourceType) == 0);
    PIHandle resource = newHandle(r, "rsrc");
    STEP(15, resource && resources.addProc(ResourceType, resource) == kPINoErr);
    // Disposed of before the resource is read back, so step 17 passes only if the host kept a copy
    // of its own and not this handle.
    r.handleProcs->disposeProc(resource);
    STEP(16, resources.countProc(ResourceType) == 1);
    PIHandle copy = resources.getProc(ResourceType, 1);
    STEP(17, copy && handleText(r, copy) == "rsrc");
    resources.deleteProc(ResourceType, 1);
    STEP(18, resources.countProc(ResourceType) == 0);
    STEP(19, resources.addProc(ResourceType, reinterpret_cast<PIHandle>(ForeignValue)) == kPIParamErr);

    intptr_t simple = 0;
    STEP(20, r.propertyProcs->getPropertyProc(PI_CODE('8', 'B', 'I', 'M'), PI_CODE('n', 'u', 'c', 'h'), 0, &simple,
                                              nullptr) == kPINoErr &&
                 simple == r.planes);
    // Reset so that the older entry point has to deliver the plane count itself and can't pass on
    // the value left by step 20.
    simple = 0;
    STEP(21, r.getPropertyObsolete(PI_CODE('8', 'B', 'I', 'M'), PI_CODE('n', 'u', 'c', 'h'), 0, &simple, nullptr) ==
                     kPINoErr &&
                 simple == r.planes);
    STEP(22, r.propertyProcs->setPropertyProc(PI_CODE('8', 'B', 'I', 'M'), PI_CODE('n', 'u', 'c', 'h'), 0, 1,
                                              nullptr) == kHostErrNotSupported);
    return 0;
}

// The title arrives as a handle through the last argument, which this function then owns and
// disposes of. Any failure gives an empty string, so the recorded title shows it and no step
// number does.
std::string documentTitle(const FilterRecord& r)
{
    PIHandle title = nullptr;
    if (r.propertyProcs->getPropertyProc(PI_CODE('8', 'B', 'I', 'M'), PI_CODE('t', 'i', 't', 'l'), 0, nullptr, &title) !=
            kPINoErr ||
        !title)
        return {};
    std::string text = handleText(r, title);
    r.handleProcs->disposeProc(title);
    return text;
}

int16_t invertTiles(FilterRecord& r)
{
    const int16_t planes = r.planes;
    r.inLoPlane = r.outLoPlane = 0;
    r.inHiPlane = r.outHiPlane = int16_t(planes - 1);
    for (int16_t top = 0; top < r.imageSize.v; top += FilterTile)
        for (int16_t left = 0; left < r.imageSize.h; left += FilterTile) {
            const int16_t bottom = std::min<int16_t>(int16_t(top + FilterTile), r.imageSize.v);
            // Tiles at the right and bottom edges are cut to the image: a width of 20 gives
            // columns 0 to 8, 8 to 16 and 16 to 20.
            const int16_t right = std::min<int16_t>(int16_t(left + FilterTile), r.imageSize.h);
            r.inRect = r.outRect = {top, left, bottom, right};
            // Each advanceState makes the host take back the last output tile and supply the new
            // one, so the data pointers and row bytes are read afresh after it and not kept
            // between tiles.
            STEP(30, r.advanceState() == kPINoErr && r.inData && r.outData);
            for (int y = 0; y < bottom - top; ++y) {
                const auto* in = static_cast<const uint8_t*>(r.inData) + y * r.inRowBytes;
                auto* out = static_cast<uint8_t*>(r.outData) + y * r.outRowBytes;
                // All planes are requested at once and lie interleaved, so a row of 8 pixels with
                // 3 planes has 24 bytes to invert. Rows are reached through the row bytes, which
                // may be larger than that.
                for (int i = 0; i < (right - left) * planes; ++i)
                    out[i] = uint8_t(255 - in[i]);
            }
        }
    // Empty rectangles tell the host that no area is left to process. Otherwise it would go on to
    // the continue selector, which filterSelector answers with 90.
    r.inRect = r.outRect = {};
    return 0;
}

// Writes the values read in Start into a new descriptor, partly changed, so that the recorded
// parameters can be told from the ones sent: the odd integer goes up by 1 and the float doubles,
// 2.5 becoming 5.0.
int16_t recordParameters(FilterRecord& r, const ReadValues& v)
{
    PIDescriptorParameters* p = r.descriptorParameters;
    const WriteDescriptorProcs& out = *p->writeDescriptorProcs;
    PIWriteDescriptor token = out.openWriteDescriptorProc();
    PIHandle quoted = newHandle(r, v.quoted);
    PIHandle text254 = newHandle(r, v.text254);
    STEP(40, token && quoted && text254);
    out.putTextProc(token, KeyQuoted, quoted);
    out.putTextProc(token, Key254, text254);
    r.handleProcs->disposeProc(quoted);
    r.handleProcs->disposeProc(text254);
    // One length byte and up to 255 characters: a text of 255 fills the 256 bytes exactly, which
    // is the longest that putStringProc can carry. Longer texts go through a handle and
    // putTextProc.
    uint8_t pascal[256] = {static_cast<uint8_t>(v.text255.size())};
    std::memcpy(pascal + 1, v.text255.data(), std::min<size_t>(v.text255.size(), 255));
    out.putStringProc(token, Key255, pascal);
    const std::string titleText = documentTitle(r);
    std::memset(pascal, 0, sizeof pascal);
    pascal[0] = static_cast<uint8_t>(v.plain.size());
    std::memcpy(pascal + 1, v.plain.data(), v.plain.size());
    out.putStringProc(token, KeyString, pascal);
    out.putIntegerProc(token, KeyInteger, v.integer);
    out.putIntegerProc(token, KeyOddCode, v.odd + 1);
    const double doubled = v.real * 2;
    out.putFloatProc(token, KeyFloat, &doubled);
    out.putBooleanProc(token, KeyBoolean, v.boolean);
    out.putEnumeratedProc(token, KeyEnumerated, EnumType, v.enumerated);
    out.putIntegerProc(token, KeyPlanes, r.planes);
    PIHandle title = newHandle(r, titleText);
    out.putTextProc(token, KeyTitle, title);
    r.handleProcs->disposeProc(title);
    // Closing turns the token into the finished descriptor and stores it where the host looks for
    // the parameters to record.
    STEP(41, out.closeWriteDescriptorProc(token, &p->descriptor) == kPINoErr);
    return 0;
}

int16_t rawRectRequest(int32_t which)
{
    using namespace Vemra::RPC;
    // Starts from a plain 4 by 4 rectangle, and each case spoils one thing: top 5 lies below
    // bottom 4, the number is 5, or right equals left. SaveInput keeps the rectangle and sends it
    // with the set request instead of the get.
    RectDataRequest request;
    request.left = 0;
    request.top = 0;
    request.right = 4;
    request.bottom = 4;
    switch (which) {
    case InsideOut:
        request.top = 5;
        break;
    case UnknownNumber: request.rectNumber = 5; break;
    case Empty: request.right = 0; break;
    default: break;
    }
    Vemra::Glue::slaveBroker().send_message(which == SaveInput ? S2M_SetRectData : S2M_GetRectData, request);
    return 0;
}

int16_t filterSelector(int16_t selector, FilterRecord* r, intptr_t* data)
{
    ReadValues values;
    switch (selector) {
    case filterSelectorParameters:
        // A descriptor with KeyRawRect may hold fewer than nine parameters, so it is let through
        // here; Start likewise handles rawRect before it checks the count in step 5.
        STEP(1, readParameters(*r, values) && (values.count == ParameterCount || values.rawRect));
        *data = 1234;
        return 0;
    case filterSelectorPrepare: return *data == 1234 ? 0 : 2;
    case filterSelectorStart: {
        STEP(3, *data == 1234);
        STEP(4, readParameters(*r, values));
        if (values.rawRect)
            return rawRectRequest(values.rawRect);
        STEP(5, values.count == ParameterCount);
        if (const int16_t failed = checkServices(*r))
            return failed;
        if (const int16_t failed = invertTiles(*r))
            return failed;
        return recordParameters(*r, values);
    }
    case filterSelectorFinish: return 0;
    default: return 90;
    }
}

void filterEntry(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result)
{
    *result = filterSelector(selector, record, data);
}

// Entry point for each automation call. The fixed selectors of the host come first, then the
// scenarios. "Do It" from a caller other than the host application matches nothing below and ends
// as UnknownScenario.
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
    // Returns without a ReleaseSuite, so the descriptor suite is still held when the call ends.
    if (scenario == LeaveAcquired)
        return descriptors() ? 0 : 1;
    if (scenario.starts_with("raw-"))
        return rawRequest(scenario);
    if (scenario == Hang) {
        // pause returns after a handled signal, hence the loop: this call ends only with the
        // process.
        for (;;)
            ::pause();
    }
    return UnknownScenario;
}

} // namespace

// Both entries have to be registered before GlueMain, which takes over the process and serves the
// plug-in's calls.
int main(int argc, char** argv)
{
    set_automation_entry(entry);
    set_filter_entry(0, filterEntry);
    return GlueMain(argc, argv);
}
