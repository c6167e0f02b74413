#pragma once
// One session of grandisor-host: the suites, the document and the events the plug-ins play
// on it, and the automation calls into the automation plug-in.
//
// Constructing a session makes its SuiteHost the current one (one session at a time) and
// installs: Get of the target document, Play of 'ImgS', history steps for SuspendHistory,
// and the plug-in's name. With a filter entry, Play of the block filter's event (the type
// id of its string id) runs that filter over the document (FilterRun.h); without one, that
// event is unknown to the host.
//
// The automation plug-in is called with a PSActionsPlugInMessage that carries SPBasic, the
// session's plug-in reference, and globals kept from one call to the next. "Reload" and
// "Unload" come from the caller "SP Access", "Do It" from "PS Photoshop" with the action
// parameters. The document is changed only by events the plug-in plays.
//
// Host thread only. Not copyable.

#include "host/Document.h"
#include "hostprogram/DocumentEvents.h"
#include "hostsuites/SuiteHost.h"

#include "pluginapi/PIAutomation.h"
#include "pluginapi/PIFilter.h"

#include <optional>

namespace Vemra::Host {

// The name the host gives the automation plug-in (UIHooks GetPluginName).
inline constexpr const char* automationPluginName = "Grandisor";

class HostSession {
public:
    explicit HostSession(Document& document, PIFilterEntryProc filter = nullptr);
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    SuiteHost& suites() { return host; }
    Document& document() { return doc; }
    const DocumentHistory& history() const { return steps; }
    SPPluginRef pluginRef() const;
    // The block filter event's type id (StringIDToTypeID of its string id).
    DescriptorEventID blockFilterEvent() const { return filterEvent; }

    // One call of the automation entry; its result.
    SPErr call(PIAutomationEntryProc entry, const char* caller, const char* selector,
               PIActionParameters* parameters = nullptr);

    struct Outcome {
        SPErr reload = 0;
        std::optional<SPErr> doIt; // not called when "Reload" failed
        // The full result of the history step that "Do It" ran (SuspendHistory itself returns
        // only a 16-bit code: kHostErrStepFailed for a result that does not fit).
        std::int32_t stepResult = 0;
        SPErr unload = 0;
        // The descriptor the action parameters held after "Do It": what a recorded action
        // keeps (the plug-in's own when it handed one back, else the one it was given).
        std::optional<ActionDescriptor> recorded;
    };
    // "Reload", then "Do It" with the parameters (none: a null descriptor) and play option,
    // then "Unload" (also after a failed "Reload").
    Outcome run(PIAutomationEntryProc entry, const std::optional<ActionDescriptor>& parameters,
                PIDialogPlayOptions playInfo);

private:
    Document& doc;
    SuiteHost host;
    DocumentHistory steps;
    DescriptorEventID filterEvent = 0;
    void* globals = nullptr;
};

} // namespace Vemra::Host
