/*
 * Carries one host call to the child process and answers the child's requests until the call is
 * over. selectorCall() packs the call into a record, sends it and enters processSelector(), which
 * hands each message code to serve(). Results and inputs meet in the single HostContext: the
 * closing messages leave their data there. The loop can run inside itself, because
 * Dummy_SuspendHistory() starts a nested one while the host is still in its own SuspendHistory.
 * Failures leave as exceptions, except through that callback, where they are parked instead.
 */
#include "thunk/SelectorService.h"

#include "FilterRequests.h"
#include "HostRequests.h"
#include "SelectorSupport.h"

#include "thunk/HostValues.h"
#include "thunk/ThunkChild.h"
#include "thunk/ThunkMachine.h"

#include "rpc/ChannelLog.h"
#include "rpc/Messages.h"
#include "rpc/WireRecord.h"

#include "pluginapi/PIErrors.h"

#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

namespace Vemra::Thunk {

using namespace RPC;
using namespace detail;

namespace {

// ---- Messages that end the call ----

void finishAutomation()
{
    AutomationFinishMsg record;
    broker().load(record);
    HostContext& context = hostContext();
    // Stored before the descriptor check, which may replace it with kPIInternalFailure.
    context.automationResult = record.result;
    PIActionParameters* parameters = context.message ? context.message->actionParameters : nullptr;
    // Both ends must have parameters: the child has to have sent some, and the host's message must
    // have a place for them.
    if (record.hasActionParameters && parameters) {
        if (accepted(HostKind::Descriptor, record.descriptor)) {
            parameters->recordInfo = record.recordInfo;
            parameters->descriptor = objectFrom<PIActionDescriptor>(record.descriptor);
            // The host keeps it now.
            hostValues().withdraw(HostKind::Descriptor, record.descriptor);
        } else {
            // A refused descriptor turns even a successful result into a failure, and the host's
            // recordInfo and descriptor stay as they were.
            context.automationResult = kPIInternalFailure;
        }
    }
    // Logs what the child sent, which differs from context.automationResult after a refusal.
    rpc_log("Return automation. msg.value = %d\n", static_cast<int>(record.result));
}

// Both kinds of return arrive as S2M_Return, so the payload size alone tells them apart: 392 bytes
// is read as FilterReturnMsg, any other size as ReturnMsg. A change to the size of the filter
// record must be matched here.
void keepReturn()
{
    HostContext& context = hostContext();
    if (broker().data_size() == 392) {
        rpc_log("return from selector with filterRecordChanges\n");
        FilterReturnMsg record;
        broker().load(record);
        context.returnData = record.data;
        context.returnResult = record.result;
        context.filterChanges = record;
    } else {
        rpc_log("return from about selector\n");
        ReturnMsg record;
        broker().load(record);
        context.returnData = record.data;
        context.returnResult = record.result;
        // Drops the changes kept from an earlier filter return, so that they are not taken for
        // this call's.
        context.filterChanges.reset();
    }
    postReturn();
}

// Serves the message in the pad; true when it ends the current call or callback.
bool serve(uint32_t code)
{
    // True from either handler means the message is dealt with and the loop goes on.
    if (serveHostRequest(code) || serveFilterRequest(code))
        return false;
    switch (code) {
    case S2M_Progress: replyEmpty(M2S_Void); return false;
    case S2M_AutomationFinish: finishAutomation(); return true;
    case S2M_Return: keepReturn(); return true;
    case S2M_ActionControlProcs_SuspendHistoryCallbackReturn:
        // Valid only inside Dummy_SuspendHistory(), which raises the depth. At depth 0 the code
        // falls through to the unexpected-message handling below.
        if (callbackDepth() > 0) {
            rpc_log("processSelector() : S2M_ActionControlProcs_SuspendHistoryCallbackReturn\n");
            return true;
        }
        break;
    case S2M_PluginNotRunning:
        rpc_log_banner("Internal error. Plugin is not running anymore");
        throw silent_exception(__LINE__, __FILE__);
    default: break;
    }
    // An unknown code is a protocol error only if the child still lives. This test must come
    // before childEnd(), because its poll is what reaps the child and fills in that text.
    if (isChildRunning()) {
        rpc_log_banner("Vemra::Thunk::processSelector(): Unexpected message ID = %d", static_cast<int>(code));
        throw silent_exception(__LINE__, __FILE__);
    }
    rpc_log_always("Vemra::Thunk::processSelector(): the program has ended (%s)\n", childEnd().c_str());
    throw std::runtime_error("the program ended during the call (" + childEnd() + ")");
}

} // namespace

HostContext& hostContext()
{
    static HostContext context;
    return context;
}

// The automation message comes first: when there is one, its pointer is returned even if null, and
// the filter record is not tried.
SPBasicSuite* hostBasic()
{
    const HostContext& context = hostContext();
    if (context.message)
        return context.message->d.basic;
    return context.filterRecord ? context.filterRecord->sSPBasic : nullptr;
}

void processSelector()
{
    for (;;) {
        // Tested on every turn before the code is read, so a terminated machine ends the loop with
        // an exception.
        if (machine_terminated()) {
            rpc_log_banner("### Vemra::Thunk::processSelector(): machine_terminated() ###\n");
            throw silent_exception(__LINE__, __FILE__);
        }
        const uint32_t code = broker().message_code();
        // Building the name makes a string for each message, so it is skipped while logging is
        // off.
        if (RPC::rpc_log_enabled())
            rpc_log("processSelector() : %s\n", requestName(code).c_str());
        if (serve(code))
            return;
    }
}

int32_t Dummy_SuspendHistory(void* parameter)
{
    // Nothing may cross the host's SuspendHistory: a failure waits in pendingFailure.
    struct Depth {
        // The count lasts as long as this frame and drops again on every way out. Nested callbacks
        // add up, so it is a counter and not a flag.
        Depth() { ++callbackDepth(); }
        ~Depth() { --callbackDepth(); }
    } depth;
    try {
        rpc_log("Dummy_SuspendHistory. Parameter: %p\n", parameter);
        broker().send_message(M2S_ActionControlProcs_SuspendHistoryCallback, nullptr, 0);
        processSelector();
        // The inner loop also ends on S2M_Return and S2M_AutomationFinish. Either one here is out
        // of turn and becomes a ProtocolError, caught below.
        THUNK_CHECK(broker().message_code() == S2M_ActionControlProcs_SuspendHistoryCallbackReturn,
                    "message_code() == S2M_ActionControlProcs_SuspendHistoryCallbackReturn");
        return requestRecord<8>().get<int32_t>(4);
    } catch (...) {
        pendingFailure() = std::current_exception();
        return kPIInternalFailure;
    }
}

void selectorCall(const char* caller, const char* selector)
{
    const bool reload = std::strcmp(selector, kSPAccessReloadSelector) == 0;
    const bool unload = std::strcmp(selector, kSPAccessUnloadSelector) == 0;
    // "Reload" is the one selector that may come without a connection. "Unload" then has nothing
    // to end and succeeds, and the others are refused.
    if (reload) {
        postAutoReload();
    } else if (!machineExists()) {
        if (unload) {
            rpc_log("Unload without a connection: nothing to do\n");
            return;
        }
        throw std::runtime_error("Selector: no connection (\"Reload\" first)");
    }

    HostContext& context = hostContext();
    PSActionsPlugInMessage& message = *context.message;
    AutomationCallMsg record;
    setTextField(record.caller, caller);
    setTextField(record.selector, selector);
    // Pointers travel as 64-bit integers. Issuing them to hostValues() is what lets accepted()
    // recognise them when the child sends them back.
    record.self = valueOf(message.d.self);
    record.globals = valueOf(message.d.globals);
    hostValues().issue(HostKind::Plugin, record.self);
    PIActionParameters* parameters = nullptr;
    // Only the "do it" selector from the Photoshop caller takes action parameters along; for other
    // calls the log line shows a null pointer.
    if (std::strcmp(caller, kPSPhotoshopCaller) == 0 && std::strcmp(selector, kPSDoIt) == 0
        && message.actionParameters) {
        parameters = message.actionParameters;
        record.playInfo = parameters->playInfo;
        record.recordInfo = parameters->recordInfo;
        record.descriptor = valueOf(parameters->descriptor);
        record.hasActionParameters = 1;
        // finishAutomation() checks the descriptor against this and withdraws it once the host has
        // it.
        hostValues().issue(HostKind::Descriptor, record.descriptor);
    }
    rpc_log("Master->Slave: caller:%s; selector:%s; self:%p; globals:%p; actionParameters:%p\n", caller, selector,
            static_cast<void*>(message.d.self), message.d.globals, static_cast<void*>(parameters));
    rpc_log("processSelector %d [%d]\n", static_cast<int>(M2S_Automation), static_cast<int>(record.size));

    try {
        if (!broker().send_message(M2S_Automation, record))
            throw std::runtime_error("Selector: call error");
        processSelector();
    } catch (...) {
        // An "Unload" ends the connection whatever became of the call.
        if (unload)
            killThunkMachine();
        throw;
    }
    // The machine is taken down last, after postAutoUnload().
    if (unload) {
        postAutoUnload();
        killThunkMachine();
    }
}

void releaseLeftoverSuites()
{
    auto& cache = suiteCache();
    for (const auto& [key, entry] : cache) {
        // Looking up a suite leaves an empty entry in the cache, so entries without a suite are
        // normal here.
        if (entry.count > 0 && entry.suite && entry.basic) {
            rpc_log_always("releasing suite '%s' version %d that the program left acquired\n", key.first.c_str(),
                           static_cast<int>(key.second));
            // Released through the SPBasic that acquired it, once per entry whatever its count.
            entry.basic->ReleaseSuite(key.first.c_str(), key.second);
        }
    }
    // Later lookups must not find pointers to suites that have been given back.
    cache.clear();
}

} // namespace Vemra::Thunk
