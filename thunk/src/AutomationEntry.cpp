/*
 * Takes one automation call from the host and turns its outcome, or any exception, into an error
 * code, so that nothing thrown reaches the host. The strings and the message are checked first;
 * then a scope object puts the message into the shared hostContext() and selectorCall does the
 * work. The outcome comes back through hostContext().automationResult, not as a return value.
 */
#include "thunk/AutomationEntry.h"

#include "thunk/SelectorService.h"
#include "thunk/ThunkLogs.h"
#include "thunk/ThunkMachine.h"

#include "platform/Alert.h"

#include "rpc/ChannelLocation.h"
#include "rpc/ChannelLog.h"

#include "pluginapi/PIErrors.h"

#include <cstdlib>
#include <cstring>
#include <exception>

namespace Vemra::Thunk {

using RPC::rpc_log;
using RPC::rpc_log_always;

namespace {

bool tooLong(const char* text)
{
    // Looks at most one character past the limit, so a string without its final NUL is read only
    // that far; a text of exactly the limit passes.
    return strnlen(text, kPIMaxCallerSelectorLength + 1) > kPIMaxCallerSelectorLength;
}

// The message block lives only during the host's call.
struct CallScope {
    explicit CallScope(void* message)
    {
        hostContext().message = static_cast<PSActionsPlugInMessage*>(message);
        // Zeroed here, so a selector that sets no result reports 0 and not the previous call's.
        hostContext().automationResult = 0;
    }
    ~CallScope() { hostContext().message = nullptr; }
};

} // namespace

SPErr do_automation_entry(const char* caller, const char* selector, void* message) noexcept
{
    try {
        // Done before this call's first log line, so that line already goes to the new pair.
        if (selector && std::strcmp(selector, kSPAccessReloadSelector) == 0)
            initLogFiles();
        RPC::set_channel_log_role('A');
        hostContext().automationFlag = true;
        rpc_log("do_automation_entry. caller:%s selector:%s\n", caller ? caller : "(null)",
                selector ? selector : "(null)");
        if (!caller || !selector || tooLong(caller) || tooLong(selector)) {
            rpc_log("do_automation_entry. Error: caller or selector is too long\n");
            return kSPBadParameterError;
        }
        if (!message) {
            rpc_log_always("do_automation_entry. Error: no message\n");
            return kSPBadParameterError;
        }
        CallScope scope(message);
        selectorCall(caller, selector);
        const SPErr result = hostContext().automationResult;
        rpc_log("do_automation_entry. automationResult: %d\n", static_cast<int>(result));
        return result;
    } catch (const silent_exception& e) {
        // Derived from std::exception, so it must be caught ahead of it; its reason is in the log
        // already, hence no alert.
        rpc_log_always("do_automation_entry. Error: %s\n", e.what());
    } catch (const RPC::ChannelFolderFull& e) {
        // A full folder is the user's to clear, like a full disk anywhere else.
        rpc_log_always("do_automation_entry. Error: %s\n", e.what());
        Platform::showAlert("grandisor-thunk", e.what());
        return kPIDiskFullErr;
    } catch (const std::exception& e) {
        rpc_log_always("do_automation_entry. Error: %s\n", e.what());
        // The host shows only the error code: the reason goes to standard error.
        Platform::showAlert("grandisor-thunk", e.what());
    } catch (...) {
        rpc_log_always("do_automation_entry. Error: unknown exception\n");
    }
    return kPIInternalFailure;
}

void do_cfm_automation_entry() noexcept
{
    rpc_log_always("ERROR AT THIS POINT: CFM_AUTOMATION_ENTRY\n");
    std::abort();
}

} // namespace Vemra::Thunk
