/*
 * Exercises the action control suite the way a plug-in would, through its procs, while the host
 * side installs play and get handlers, a history listener and a plug-in name. The tests check the
 * returned code and what comes back beside it: result descriptors, message texts, recorded history
 * events. Several seed an output with a forged token first, so a null afterwards proves that the
 * call wrote it. The history tests share a callback that can call SuspendHistory again from within
 * itself.
 */
#include "SuiteFixture.h"

#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIHostTerms.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace Vemra::Host::Test {
namespace {

using ControlSuiteTest = SuiteFixture;

// Gives an empty string both for an unknown token and for a descriptor without a text under
// keyMessage, so a failed comparison does not tell the two apart.
std::string messageOf(SuiteHost& host, PIActionDescriptor result)
{
    const ActionDescriptor* d = host.descriptor(result);
    const Text* t = d ? d->get<Text>(keyMessage) : nullptr;
    return t ? t->bytes : std::string();
}

TEST_F(ControlSuiteTest, PlayRunsTheEventsHandlerWithItsParameters)
{
    DescriptorTypeID event = 0;
    // The event is named by a string, so its number must be obtained from the host before a
    // handler can be registered under it.
    ASSERT_EQ(control->StringIDToTypeID(kGrandisorBlockFilterEventID, &event), kPINoErr);
    int calls = 0;
    host.setPlayHandler(event, [&](const ActionDescriptor& in, ActionDescriptor& out, PIDialogPlayOptions options) {
        ++calls;
        EXPECT_EQ(options, plugInDialogSilent);
        EXPECT_EQ(*in.get<std::int32_t>(keyBlockCommand), 0);
        EXPECT_EQ(in.get<Text>(keyBlockFilePath)->bytes, "/tmp/b");
        // Values put into out come back to the caller in the result descriptor: the 2 stored here
        // is read again through GetInteger below.
        out.put(keyBlockFilterError, {std::int32_t(2)});
        return OSErr(kPINoErr);
    });

    PIActionDescriptor d = makeDescriptor();
    desc->PutInteger(d, keyBlockCommand, 0);
    desc->PutString(d, keyBlockFilePath, "/tmp/b");
    PIActionDescriptor result = nullptr;
    ASSERT_EQ(control->Play(&result, event, d, plugInDialogSilent), kPINoErr);
    EXPECT_EQ(calls, 1);
    std::int32_t error = 0;
    EXPECT_EQ(desc->GetInteger(result, keyBlockFilterError, &error), kPINoErr);
    EXPECT_EQ(error, 2);
    EXPECT_EQ(desc->Free(result), kPINoErr);
}

TEST_F(ControlSuiteTest, PlayFailuresCarryAMessage)
{
    PIActionDescriptor result = nullptr;
    // A failing Play still produces a result, whose keyMessage explains the error.
    EXPECT_EQ(control->Play(&result, eventImageSize, nullptr, plugInDialogDontDisplay), kHostErrNoSuchEvent);
    EXPECT_EQ(messageOf(host, result), "No handler for the event 'ImgS'");

    // The exception stops at the host: the code becomes kHostErrHandlerFailed and the what() text
    // becomes the message. The handler is reached although the parameter descriptor is null.
    host.setPlayHandler(eventImageSize, [](const ActionDescriptor&, ActionDescriptor&, PIDialogPlayOptions) -> OSErr {
        throw std::runtime_error("document is gone");
    });
    EXPECT_EQ(control->Play(&result, eventImageSize, nullptr, 0), kHostErrHandlerFailed);
    EXPECT_EQ(messageOf(host, result), "document is gone");

    // A handler that fails with its own code and message has both passed on unchanged.
    host.setPlayHandler(eventImageSize, [](const ActionDescriptor&, ActionDescriptor& out, PIDialogPlayOptions) {
        out.put(keyMessage, {Text{"too large"}});
        return OSErr(kPIParamErr);
    });
    EXPECT_EQ(control->Play(&result, eventImageSize, nullptr, 0), kPIParamErr);
    EXPECT_EQ(messageOf(host, result), "too large");

    host.setPlayHandler(eventImageSize, nullptr);
    EXPECT_EQ(control->Play(&result, eventImageSize, nullptr, 0), kHostErrNoSuchEvent);

    // No handler is installed at this point, yet the error is kHostErrUnknownObject, so the
    // parameter token is checked before a missing handler is reported.
    result = forged<PIActionDescriptor>();
    EXPECT_EQ(control->Play(&result, eventImageSize, forged<PIActionDescriptor>(), 0), kHostErrUnknownObject);
    EXPECT_EQ(result, nullptr);
}

TEST_F(ControlSuiteTest, GetAsksTheHostsHandler)
{
    PIActionReference r = makeReference();
    ref->PutEnumerated(r, classDocument, typeOrdinal, enumTarget);
    PIActionDescriptor result = nullptr;
    EXPECT_EQ(control->Get(&result, r), kHostErrNoTarget);

    host.setGetHandler([](const ActionReference& target, ActionDescriptor& out) -> OSErr {
        if (target.parts.size() != 1 || target.parts[0].desiredClass != classDocument)
            return kHostErrNoTarget;
        out.put(keyNumberOfLayers, {std::int32_t(1)});
        out.put(keyMode, {Enumerated{typeColorSpace, enumRGBColor}});
        out.put(keyDepth, {std::int32_t(16)});
        out.put(keyTitle, {Text{"in.png"}});
        return kPINoErr;
    });
    ASSERT_EQ(control->Get(&result, r), kPINoErr);
    std::int32_t layers = 0;
    DescriptorEnumTypeID type = 0;
    DescriptorEnumID mode = 0;
    EXPECT_EQ(desc->GetInteger(result, keyNumberOfLayers, &layers), kPINoErr);
    EXPECT_EQ(layers, 1);
    EXPECT_EQ(desc->GetEnumerated(result, keyMode, &type, &mode), kPINoErr);
    EXPECT_EQ(mode, std::uint32_t(enumRGBColor));
    desc->Free(result);

    // Two parts fail the handler's size check, so this target is refused and the result is
    // cleared.
    PIActionReference layer = makeReference();
    ref->PutProperty(layer, classBackgroundLayer, keyBackground);
    ref->PutEnumerated(layer, classDocument, typeOrdinal, enumTarget);
    result = forged<PIActionDescriptor>();
    EXPECT_EQ(control->Get(&result, layer), kHostErrNoTarget);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(control->Get(&result, forged<PIActionReference>()), kHostErrUnknownObject);
}

TEST_F(ControlSuiteTest, StringIdsMapBothWays)
{
    DescriptorTypeID a = 0, b = 0, again = 0;
    ASSERT_EQ(control->StringIDToTypeID(kGrandisorBlockFilterEventID, &a), kPINoErr);
    ASSERT_EQ(control->StringIDToTypeID("someOtherEvent", &b), kPINoErr);
    ASSERT_EQ(control->StringIDToTypeID(kGrandisorBlockFilterEventID, &again), kPINoErr);
    EXPECT_EQ(a, again);
    EXPECT_NE(a, b);
    EXPECT_LT(a >> 24, 0x20u); // never a four-character code

    char text[64] = {};
    EXPECT_EQ(control->TypeIDToStringID(a, text, sizeof text), kPINoErr);
    EXPECT_STREQ(text, kGrandisorBlockFilterEventID);
    // Four bytes hold three characters and the NUL, so the id is cut to "{AB" and the call still
    // succeeds.
    char small[4] = {};
    EXPECT_EQ(control->TypeIDToStringID(a, small, sizeof small), kPINoErr);
    EXPECT_STREQ(small, "{AB");
    // This id has no string until the alias below is made; the failed lookup also empties the
    // buffer that held the previous name.
    EXPECT_EQ(control->TypeIDToStringID(eventImageSize, text, sizeof text), kHostErrKeyNotFound);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(control->StringIDToTypeID("", &b), kPIParamErr);
    EXPECT_EQ(control->StringIDToTypeID(nullptr, &b), kPIParamErr);

    EXPECT_EQ(control->MakeStringAlias(eventImageSize, "imageSize"), kPINoErr);
    EXPECT_EQ(control->StringIDToTypeID("imageSize", &b), kPINoErr);
    EXPECT_EQ(b, std::uint32_t(eventImageSize));
    EXPECT_EQ(control->TypeIDToStringID(eventImageSize, text, sizeof text), kPINoErr);
    EXPECT_STREQ(text, "imageSize");
    // The string already belongs to eventImageSize, so binding it to a second id is refused.
    EXPECT_EQ(control->MakeStringAlias(a, "imageSize"), kHostErrIdInUse);
}

// beginStep records its call before returning refuse, so a refused step still shows in events, as
// a begin without commit or rollback.
class RecordingHistory : public HistoryListener {
public:
    OSErr beginStep(const ActionReference&, std::string_view name) override
    {
        events.push_back("begin " + std::string(name));
        return refuse;
    }
    void commitStep() override { events.push_back("commit"); }
    void rollbackStep() override { events.push_back("rollback"); }

    std::vector<std::string> events;
    OSErr refuse = kPINoErr;
};

struct StepData {
    std::int32_t result = 0;
    const PSActionControlProcs* control = nullptr;
    PIActionReference reference = nullptr;
    // Before the call, the value the nested step is to return; afterwards, what the nested
    // SuspendHistory returned.
    std::int32_t innerResult = 0;
};

std::int32_t step(void* data)
{
    auto* s = static_cast<StepData*>(data);
    if (s->control) {
        // Only result is set in inner, so its control is null and the recursion ends after one
        // level.
        StepData inner{s->innerResult};
        s->innerResult = s->control->SuspendHistory(s->reference, step, &inner, nullptr);
    }
    return s->result;
}

// A callback result of zero commits the step. A cancel rolls back and keeps its own code; the
// other failure rolls back as kHostErrStepFailed, with the callback's value kept in
// lastStepResult. A null name reaches the listener as an empty string.
TEST_F(ControlSuiteTest, SuspendHistoryIsOneStepCommittedOrRolledBack)
{
    RecordingHistory history;
    host.setHistoryListener(&history);
    PIActionReference r = makeReference();
    ref->PutEnumerated(r, classDocument, typeOrdinal, enumTarget);
    ASZString name = host.addZString("Grandisor");

    StepData ok{0};
    EXPECT_EQ(control->SuspendHistory(r, step, &ok, name), kPINoErr);
    StepData cancelled{kPIUserCanceledErr};
    EXPECT_EQ(control->SuspendHistory(r, step, &cancelled, name), kPIUserCanceledErr);
    StepData failed{std::int32_t(kPIInternalFailure)};
    EXPECT_EQ(control->SuspendHistory(r, step, &failed, nullptr), kHostErrStepFailed);
    EXPECT_EQ(host.lastStepResult(), kPIInternalFailure);
    EXPECT_EQ(history.events, (std::vector<std::string>{"begin Grandisor", "commit", "begin Grandisor", "rollback",
                                                        "begin ", "rollback"}));
}

// The inner step is cancelled, but the listener hears nothing of it: only the outer call begins
// and ends a step, and its result 0 leads to the commit.
TEST_F(ControlSuiteTest, NestedSuspendHistoryRunsInsideTheOuterStep)
{
    RecordingHistory history;
    host.setHistoryListener(&history);
    PIActionReference r = makeReference();
    StepData outer{0, control, r, kPIUserCanceledErr};
    EXPECT_EQ(control->SuspendHistory(r, step, &outer, nullptr), kPINoErr);
    EXPECT_EQ(outer.innerResult, kPIUserCanceledErr);
    EXPECT_EQ(history.events, (std::vector<std::string>{"begin ", "commit"}));
    EXPECT_EQ(host.historyDepth(), 0);
}

TEST_F(ControlSuiteTest, SuspendHistoryRefusedOrMisused)
{
    RecordingHistory history;
    history.refuse = kHostErrNoTarget;
    host.setHistoryListener(&history);
    PIActionReference r = makeReference();
    StepData never{0, control, r, 0};
    EXPECT_EQ(control->SuspendHistory(r, step, &never, nullptr), kHostErrNoTarget);
    EXPECT_EQ(history.events, (std::vector<std::string>{"begin "})); // the callback never ran
    // The listener would still refuse with kHostErrNoTarget, so these other codes show that
    // reference, callback and name are checked before beginStep.
    EXPECT_EQ(control->SuspendHistory(forged<PIActionReference>(), step, &never, nullptr), kHostErrUnknownObject);
    EXPECT_EQ(control->SuspendHistory(r, nullptr, nullptr, nullptr), kPIParamErr);
    EXPECT_EQ(control->SuspendHistory(r, step, &never, forged<ASZString>()), kHostErrUnknownObject);
}

TEST_F(ControlSuiteTest, NotificationsAreNotProvidedAndSparesReturnMinusOne)
{
    EXPECT_EQ(control->AddNotify(nullptr, eventImageSize, nullptr, nullptr), kHostErrNotSupported);
    EXPECT_EQ(control->RemoveNotify(nullptr, eventImageSize), kHostErrNotSupported);
    EXPECT_EQ(control->spare1(), kPISpareSlotResult);
    EXPECT_EQ(control->spare7(), kPISpareSlotResult);
}

TEST_F(ControlSuiteTest, PluginNameAndZStringRelease)
{
    auto* plugin = reinterpret_cast<SPPluginRef>(0x5000);
    host.setPluginName(plugin, "Grandisor");
    ASZString name = nullptr;
    ASSERT_EQ(uiHooks->GetPluginName(plugin, &name), kSPNoError);
    ASSERT_NE(host.zstring(name), nullptr);
    EXPECT_EQ(*host.zstring(name), "Grandisor");
    // The caller owns the returned string and releases it once; the second release finds the token
    // gone and fails.
    EXPECT_EQ(zstrings->Release(name), kSPNoError);
    EXPECT_EQ(zstrings->Release(name), kSPBadParameterError);
    EXPECT_EQ(host.zstrings().size(), 0u);

    name = forged<ASZString>();
    EXPECT_EQ(uiHooks->GetPluginName(reinterpret_cast<SPPluginRef>(0x6000), &name), kSPBadParameterError);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(uiHooks->unused1, nullptr);
    EXPECT_EQ(zstrings->unused13, nullptr);
}

} // namespace
} // namespace Vemra::Host::Test
