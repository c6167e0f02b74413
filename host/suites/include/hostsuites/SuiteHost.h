#pragma once
// grandisor-host's side of the plug-in interface: SPBasic and the suites it hands out, the
// filter record's handle and descriptor procs, and the typed stores behind them.
//
// The suites are C tables of plain functions, so they reach their state through the one
// current SuiteHost: constructing a SuiteHost makes it current (a second one at the same time
// is a programming error and throws std::logic_error), destroying it ends that. A proc called
// while no SuiteHost exists fails with kHostErrNotSupported (or its kind's empty answer).
//
// What the host program fills in: Play handlers per event id (the image-size event, the block
// filter's event), the Get handler that answers document properties, the history listener
// that makes SuspendHistory one undoable step, and plug-in names for UIHooks. Handlers run
// synchronously inside the plug-in's call; an exception they throw is caught at the suite
// boundary and becomes kHostErrHandlerFailed with its text under keyMessage.
//
// Threading: everything runs on the host's calling thread; nothing here is locked.

#include "hostsuites/ActionValues.h"
#include "hostsuites/HandleStore.h"
#include "hostsuites/ObjectRegistry.h"
#include "hostsuites/TypeIdRegistry.h"

#include "pluginapi/PIActions.h"
#include "pluginapi/PIFilter.h"
#include "pluginapi/SPBasic.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace Vemra::Host {

// Plays one event: reads the event's parameters (empty when the caller passed none), fills
// result, and returns 0 or a host error (a failing handler may leave its text under keyMessage).
using PlayHandler = std::function<OSErr(const ActionDescriptor& parameters, ActionDescriptor& result,
                                        PIDialogPlayOptions options)>;
// Answers Get: fills result with the properties of what the reference names.
using GetHandler = std::function<OSErr(const ActionReference& target, ActionDescriptor& result)>;

// Makes SuspendHistory one step of the document's history. Only the outermost SuspendHistory
// is a step; nested ones run their callback inside it.
class HistoryListener {
public:
    virtual ~HistoryListener() = default;
    // Non-zero refuses the step: the callback does not run and SuspendHistory returns the code.
    virtual OSErr beginStep(const ActionReference& target, std::string_view operationName) = 0;
    virtual void commitStep() = 0;
    // The callback failed: put the document back as it was at beginStep.
    virtual void rollbackStep() = 0;
};

// An open read descriptor of the filter record: the descriptor and the next key to step to.
struct ReadDescriptorState {
    ActionDescriptor descriptor;
    std::size_t next = 0; // index of the key after the current one
};

struct SuiteUse {
    int acquisitions = 0;
    int releases = 0;
    int outstanding() const { return acquisitions - releases; }
};

class SuiteHost {
public:
    SuiteHost();
    ~SuiteHost();
    SuiteHost(const SuiteHost&) = delete;
    SuiteHost& operator=(const SuiteHost&) = delete;

    // The current host, or nullptr.
    static SuiteHost* current();

    // Tables for the automation message and the filter record; static, valid for the process.
    static SPBasicSuite* basicSuite();
    static HandleProcs* handleProcs();
    static ReadDescriptorProcs* readDescriptorProcs();
    static WriteDescriptorProcs* writeDescriptorProcs();

    // Stores. Values handed to plug-ins are the registries' ids as opaque pointers.
    ObjectRegistry<ActionDescriptor>& descriptors() { return descriptors_; }
    ObjectRegistry<ActionReference>& references() { return references_; }
    ObjectRegistry<ValueList>& lists() { return lists_; }
    ObjectRegistry<std::string>& zstrings() { return zstrings_; }
    HandleStore& handles() { return handles_; }
    TypeIdRegistry& typeIds() { return typeIds_; }
    ObjectRegistry<ReadDescriptorState>& readDescriptors() { return readDescriptors_; }
    ObjectRegistry<ActionDescriptor>& writeDescriptors() { return writeDescriptors_; }

    // Convenience for the host program and tests.
    PIActionDescriptor addDescriptor(ActionDescriptor descriptor);
    ActionDescriptor* descriptor(PIActionDescriptor value) const;
    PIActionReference addReference(ActionReference reference);
    ActionReference* reference(PIActionReference value) const;
    PIActionList addList(ValueList list);
    ASZString addZString(std::string text);
    // The text, or nullptr for an unknown ZString.
    const std::string* zstring(ASZString value) const;

    // Suite acquisitions through SPBasic, per suite name and version.
    SuiteUse suiteUse(std::string_view name, std::int32_t version) const;
    int outstandingAcquisitions() const;
    // ReleaseSuite calls of a known suite that had no acquisition left.
    int unbalancedReleases() const { return unbalancedReleases_; }

    // Hooks for the host program.
    void setPlayHandler(DescriptorEventID event, PlayHandler handler); // an empty handler removes it
    void setGetHandler(GetHandler handler);
    void setHistoryListener(HistoryListener* listener); // not owned; null for none
    void setPluginName(SPPluginRef plugin, std::string name);
    // The full 32-bit result of the last outermost SuspendHistory callback (SuspendHistory
    // itself returns only an OSErr).
    std::int32_t lastStepResult() const { return lastStepResult_; }

    // Used by the suites' procs.
    SPErr acquire(std::string_view name, std::int32_t version, const void** suite);
    SPErr release(std::string_view name, std::int32_t version);
    const PlayHandler* playHandler(DescriptorEventID event) const;
    const GetHandler& getHandler() const { return getHandler_; }
    HistoryListener* historyListener() const { return historyListener_; }
    const std::string* pluginName(SPPluginRef plugin) const;
    int& historyDepth() { return historyDepth_; }
    void setLastStepResult(std::int32_t result) { lastStepResult_ = result; }

private:
    ObjectRegistry<ActionDescriptor> descriptors_{ObjectKind::Descriptor};
    ObjectRegistry<ActionReference> references_{ObjectKind::Reference};
    ObjectRegistry<ValueList> lists_{ObjectKind::List};
    ObjectRegistry<std::string> zstrings_{ObjectKind::ZString};
    HandleStore handles_;
    TypeIdRegistry typeIds_;
    ObjectRegistry<ReadDescriptorState> readDescriptors_{ObjectKind::ReadDescriptor};
    ObjectRegistry<ActionDescriptor> writeDescriptors_{ObjectKind::WriteDescriptor};

    std::map<std::pair<std::string, std::int32_t>, SuiteUse> suiteUse_;
    int unbalancedReleases_ = 0;

    std::map<DescriptorEventID, PlayHandler> playHandlers_;
    GetHandler getHandler_;
    HistoryListener* historyListener_ = nullptr;
    std::map<SPPluginRef, std::string> pluginNames_;
    int historyDepth_ = 0;
    std::int32_t lastStepResult_ = 0;
};

} // namespace Vemra::Host
