#pragma once
// The selector service: hands each host call to the child as one M2S_Automation and
// serves the child's requests with the host's real suites until the child ends the
// call.
//
// Requests of the action descriptor, reference and control suites, UIHooks, AS ZString
// and the Handle suite are served through the suites acquired from the host's SPBasic
// on the child's behalf (the suite cache). Host values the child sends are checked
// against the values issued to it (HostValues.h); an unknown one is refused with the
// suite's parameter error and the host is not called. Lengths from the child are
// checked in 64-bit arithmetic against MaxChildStringLength.
//
// How it fails (all caught by the automation entry, none by the service):
// - silent_exception: the machine has terminated; a request of a suite not acquired;
//   code 316; an unexpected code (also the master's own code left in the pad once the
//   child has ended);
// - std::runtime_error "Selector: call error" when the call cannot be sent;
// - RPC::ProtocolError for a request that breaks the protocol (written to the channel
//   log as "ASSERTION FAILED: RPC/ThunkSelectors:<line>, ..."); the host process never
//   ends for it;
// - the broker's exceptions.
// Inside the SuspendHistory callback nothing crosses into the host: a failure is kept,
// the callback returns kPIInternalFailure, and the failure is raised again once the
// host's SuspendHistory has returned.
//
// Host's calling thread only; the nested loop of SuspendHistory runs on it too.

#include "pluginapi/PIAutomation.h"
#include "pluginapi/PIFilter.h"

#include "rpc/FilterMessages.h"

#include <cstdint>
#include <optional>

namespace Vemra::Thunk {

// The longest string the plug-in accepts from or allocates for the child.
inline constexpr uint64_t MaxChildStringLength = 16u << 20;

struct HostContext {
    PSActionsPlugInMessage* message = nullptr; // the automation call in progress
    FilterRecord* filterRecord = nullptr;      // the filter selector in progress
    int32_t automationResult = 0;
    bool automationFlag = false;
    // What the child's last S2M_Return carried; the record's changes only after filter
    // selectors 1..5.
    int64_t returnData = 0;
    int16_t returnResult = 0;
    std::optional<RPC::FilterReturnMsg> filterChanges;
};

HostContext& hostContext();

// The host's SPBasic of the call in progress (automation message or filter record); null
// when it offers none.
SPBasicSuite* hostBasic();

// One host call, "Reload" and "Unload" included.
void selectorCall(const char* caller, const char* selector);

// Serves the child's messages until one ends the call (or the nested callback).
void processSelector();

// The callback handed to the host's SuspendHistory.
int32_t Dummy_SuspendHistory(void* parameter);

// Releases, through the host, every suite the child left acquired.
void releaseLeftoverSuites();

} // namespace Vemra::Thunk
