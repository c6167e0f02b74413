/*
 * Runs small scenarios, chosen by the selector, that call back into the host and report through
 * the return code or an exception. When the plug-in reference is Self, entry has checkMessage
 * verify the message, keeps its SPBasic suite in basic and runs the scenario; another host gets
 * the parameter round trip or plain success. basic and control are shared by the whole file
 * because the history steps receive nothing but a data pointer. So basic must be set before
 * acquire or memoryBlocks runs, and control before SuspendHistory starts a step.
 */
#include "TestAutomation.h"

#include "hostlink/HostCalls.h"
#include "hostlink/ScriptDescriptor.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace TestAutomation {

namespace {

const SPBasicSuite* basic = nullptr;
const PSActionControlProcs* control = nullptr;

// Turns one of the shared marker numbers into a handle type. The result is compared or handed on,
// not dereferenced here.
template <class T>
T host(uint64_t value)
{
    return reinterpret_cast<T>(static_cast<uintptr_t>(value));
}

// The message as the master built it: check value, plug-in values, the program's
// SPBasic suite, and action parameters only for "PS Photoshop" / "Do It".
SPErr checkMessage(const char* caller, PSActionsPlugInMessage& message)
{
    const bool withParameters = std::strcmp(caller, kPSPhotoshopCaller) == 0;
    if (message.d.SPCheck != kSPValidSPMessageData || message.d.self != host<SPPluginRef>(Self)
        || message.d.globals != host<void*>(Globals) || !message.d.basic
        || (message.actionParameters != nullptr) != withParameters)
        return BadMessage;
    if (withParameters) {
        PIActionParameters& parameters = *message.actionParameters;
        if (parameters.playInfo != plugInDialogSilent || parameters.recordInfo != 0
            || parameters.descriptor != host<PIActionDescriptor>(Descriptor))
            return BadMessage;
        // What a run leaves for the host to record.
        parameters.descriptor = host<PIActionDescriptor>(Descriptor + 8);
        // Written only after the checks have passed, so a refused message keeps its parameters as
        // they came.
        parameters.recordInfo = 1;
    }
    return 0;
}

SPErr memoryBlocks()
{
    void* block = nullptr;
    if (basic->AllocateBlock(16, &block) != 0 || !block)
        return BadLocalBlock;
    // The pattern shows whether growing the block from 16 bytes to 1 MiB carries the contents
    // along; index 15 is the last original byte.
    std::memset(block, 0xAB, 16);
    void* grown = nullptr;
    if (basic->ReallocateBlock(block, 1 << 20, &grown) != 0 || !grown
        || static_cast<unsigned char*>(grown)[15] != 0xAB)
        return BadLocalBlock;
    // The block is freed through its new address, as the old one is no longer valid. The last
    // comparison differs only in case and must give 0.
    if (basic->FreeBlock(grown) != 0 || basic->IsEqual("Do It", "Do It") != 1 || basic->IsEqual("Do It", "Do it") != 0)
        return BadLocalBlock;
    return 0;
}

int32_t innerStep(void*)
{
    PIActionDescriptor result = nullptr;
    control->Play(&result, InnerEvent, nullptr, plugInDialogSilent);
    return InnerResult;
}

// Plays its own event first, then nests a second SuspendHistory, so the outer event precedes the
// inner one. The nested call's result leaves through data because the return value already carries
// OuterResult.
int32_t outerStep(void* data)
{
    PIActionDescriptor result = nullptr;
    control->Play(&result, OuterEvent, nullptr, plugInDialogSilent);
    *static_cast<OSErr*>(data) = control->SuspendHistory(host<PIActionReference>(Reference), innerStep, nullptr,
                                                         host<ASZString>(OperationName));
    return OuterResult;
}

// Needs basic to be set. A refusal throws, so callers use the pointer without testing a code. The
// cast is unchecked: Suite must be the type that belongs to name and version.
template <class Suite>
const Suite* acquire(const char* name, int32_t version)
{
    const void* suite = nullptr;
    if (basic->AcquireSuite(name, version, &suite) != 0)
        throw std::runtime_error(std::string("cannot acquire ") + name);
    return static_cast<const Suite*>(suite);
}

// A recorded action's parameters read into the program's record and written back: what the
// host then records must be what it handed over.
SPErr parameterRoundTrip(PSActionsPlugInMessage& m)
{
    basic = m.d.basic;
    const auto* descriptors =
        acquire<PSActionDescriptorProcs>(kPSActionDescriptorSuiteName, kPSActionDescriptorSuiteVersion2);
    HostSuites suites;
    suites.basic = const_cast<SPBasicSuite*>(basic);
    suites.descriptor = descriptors;
    // Reading and writing the parameters take no suites as arguments, so these must be made
    // current first.
    setCurrentHostSuites(suites);
    ScriptParams params;
    SPErr result = ReadScriptParameters(m.actionParameters, params);
    // A failed read skips the write and its error is what the caller gets.
    if (result == 0)
        result = WriteScriptParameters(m.actionParameters, params);
    basic->ReleaseSuite(kPSActionDescriptorSuiteName, kPSActionDescriptorSuiteVersion2);
    // Done for a failed result too, so that the released descriptor suite doesn't stay current.
    setCurrentHostSuites(HostSuites{});
    return result;
}

} // namespace

SPErr entry(const char* caller, const char* selector, void* message)
{
    auto& m = *static_cast<PSActionsPlugInMessage*>(message);
    // A real host (not the test master, whose plug-in reference is the marker): "Do It" is the
    // parameters' round trip, every other call succeeds.
    if (m.d.self != host<SPPluginRef>(Self) && m.d.basic) {
        // Without action parameters there is nothing to read back, and "Do It" succeeds like the
        // other calls.
        if (std::strcmp(selector, kPSDoIt) == 0 && m.actionParameters)
            return parameterRoundTrip(m);
        return 0;
    }
    const SPErr checked = checkMessage(caller, m);
    if (checked != 0)
        return checked;
    basic = m.d.basic;
    const std::string scenario = selector;
    if (scenario == kPSDoIt || scenario == "message")
        return 0;
    if (scenario == "memory")
        return memoryBlocks();
    if (scenario == "history") {
        control = acquire<PSActionControlProcs>(kPSActionControlSuiteName, kPSActionControlSuiteVersion2);
        // Stays -1 if the outer step is not run. When the host hands both step results back, the
        // scenario returns 7 * 1000 + 5 = 7005.
        OSErr inner = -1;
        const OSErr outer = control->SuspendHistory(host<PIActionReference>(Reference), outerStep, &inner,
                                                    host<ASZString>(OperationName));
        // Both step results travel back in one number: outer * 1000 + inner.
        return outer * 1000 + inner;
    }
    if (scenario == "spare") {
        control = acquire<PSActionControlProcs>(kPSActionControlSuiteName, kPSActionControlSuiteVersion2);
        return control->spare3();
    }
    if (scenario == "missing") {
        const auto* descriptors =
            acquire<PSActionDescriptorProcs>(kPSActionDescriptorSuiteName, kPSActionDescriptorSuiteVersion2);
        DescriptorTypeID type = 0;
        return descriptors->GetType(nullptr, 0, &type);
    }
    if (scenario == "undefined")
        return basic->Undefined();
    if (scenario == "throw")
        throw std::runtime_error("thrown by the test entry");
    // An unknown selector is an error, so a misspelt scenario can't pass for a success.
    return kSPBadParameterError;
}

} // namespace TestAutomation
