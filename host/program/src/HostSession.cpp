/*
 * Connects a document to one plug-in run. The constructor wires document queries, the image size
 * event and, if a filter entry is given, the block filter event into the host. run() then sends
 * the automation plug-in its reload, do-it and unload messages in that order, through call(),
 * which carries the plug-in's globals from one message to the next.
 */
#include "hostprogram/HostSession.h"

#include "hostprogram/FilterRun.h"

#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIErrors.h"

namespace Vemra::Host {

namespace {

// Any value works: plug-ins only hand it back. This one is easy to spot in a debugger.
constexpr std::uintptr_t pluginRefValue = 0x6772616E64697301; // "grandis" + 1

} // namespace

HostSession::HostSession(Document& document, PIFilterEntryProc filter) : doc(document), steps(document)
{
    // The handlers capture this, so the session must stay at one address for as long as the host
    // can call them.
    host.setGetHandler([this](const ActionReference& target, ActionDescriptor& result) {
        return answerDocumentGet(doc, target, result);
    });
    host.setPlayHandler(eventImageSize, [this](const ActionDescriptor& parameters, ActionDescriptor& result,
                                               PIDialogPlayOptions) { return playImageSize(doc, parameters, result); });
    host.setHistoryListener(&steps);
    host.setPluginName(pluginRef(), automationPluginName);
    filterEvent = *host.typeIds().toTypeId(kGrandisorBlockFilterEventID);
    if (filter) {
        host.setPlayHandler(filterEvent, [this, filter](const ActionDescriptor& parameters, ActionDescriptor& result,
                                                         PIDialogPlayOptions options) {
            return runFilter(filter, host, doc, parameters, options, result);
        });
    }
}

SPPluginRef HostSession::pluginRef() const
{
    return reinterpret_cast<SPPluginRef>(pluginRefValue);
}

SPErr HostSession::call(PIAutomationEntryProc entry, const char* caller, const char* selector,
                        PIActionParameters* parameters)
{
    PSActionsPlugInMessage message{};
    message.d.SPCheck = kSPValidSPMessageData;
    message.d.self = pluginRef();
    message.d.globals = globals;
    message.d.basic = SuiteHost::basicSuite();
    message.actionParameters = parameters;
    const SPErr result = entry(caller, selector, &message);
    // The plug-in may set its globals during a message. Storing them here lets a value set at
    // reload be seen at do-it.
    globals = message.d.globals;
    return result;
}

HostSession::Outcome HostSession::run(PIAutomationEntryProc entry,
                                      const std::optional<ActionDescriptor>& parameters,
                                      PIDialogPlayOptions playInfo)
{
    Outcome outcome;
    outcome.reload = call(entry, kSPAccessCaller, kSPAccessReloadSelector);
    // If reload fails, do-it is skipped and outcome.doIt stays empty, but unload is still sent.
    if (outcome.reload == kSPNoError) {
        PIActionParameters actionParameters{};
        actionParameters.playInfo = playInfo;
        actionParameters.recordInfo = 0;
        actionParameters.descriptor = parameters ? host.addDescriptor(*parameters) : nullptr;
        // Cleared first, so that stepResult cannot show a result left from an earlier run.
        host.setLastStepResult(0);
        outcome.doIt = call(entry, kPSPhotoshopCaller, kPSDoIt, &actionParameters);
        outcome.stepResult = host.lastStepResult();
        // The handle is read back from the message because the plug-in can set one itself, even
        // when the run began without parameters.
        if (actionParameters.descriptor) {
            if (const ActionDescriptor* kept = host.descriptor(actionParameters.descriptor)) {
                // Copy before the removal below, as kept points to the host's own descriptor.
                outcome.recorded = *kept;
                host.descriptors().remove(idOf(actionParameters.descriptor));
            }
        }
    }
    outcome.unload = call(entry, kSPAccessCaller, kSPAccessUnloadSelector);
    return outcome;
}

} // namespace Vemra::Host
