// The slave loop, the hello and one automation call.

#include "rpc/GlueAPI.h"
#include "rpc/GlueEntry.h"
#include "rpc/GlueMachine.h"

#include "rpc/ChannelLog.h"
#include "rpc/FilterMessages.h"
#include "rpc/GlueFilterRecord.h"
#include "rpc/GlueParameters.h"
#include "rpc/Messages.h"

#include "pluginapi/PIErrors.h"

#include <cxxabi.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

using namespace Vemra::RPC;
using Vemra::Glue::GlueMachine;
using Vemra::Glue::slaveBroker;

namespace {

using Event = GlueMachine::Event;

// Stays null until set_automation_entry() stores a pointer, and glueProcessAutomation() throws
// while it is null. Being atomic, it can be stored on one thread and read on another.
std::atomic<PIAutomationEntryProc> automationEntry{nullptr};

// The unchanging copy of the defaults, from which set_filter_entry() restores a slot. Both arrays
// must keep the same length and order, because one index serves both.
const PIFilterEntryProc placeholderEntries[] = {GlueEntryPoint, GlueEntryPoint2};
PIFilterEntryProc entryPointTable[] = {GlueEntryPoint, GlueEntryPoint2};
// Holds a copy of the pointer that connectToMaster() picked, so a set_filter_entry() made after
// the hello does not change the entry in use.
PIFilterEntryProc active_entrypoint = GlueEntryPoint;

// __cxa_demangle returns a malloc buffer, hence the std::free deleter. If the name cannot be
// demangled, it comes back as it was passed in.
std::string demangled(const char* name)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

// Brackets the call with two machine events. If the call throws, Event::Return is not posted and
// the exception travels to the catch in work_as_slave(). About takes its own path because its
// message is an AboutMsg, not a FilterSelectorMsg.
void handleSelector(GlueMachine& machine, Event event, int16_t selector)
{
    machine.post(event);
    if (selector == filterSelectorAbout)
        glueProcessAbout();
    else
        glueProcessSelector(selector);
    machine.post(Event::Return);
}

} // namespace

void set_filter_entry(int index, PIFilterEntryProc entry)
{
    // With two slots, 0 and 1 pass, while -1 and 2 throw before the table is touched.
    if (index < 0 || index >= static_cast<int>(std::size(entryPointTable)))
        throw std::out_of_range("set_filter_entry: no filter entry " + std::to_string(index));
    // A null entry means "back to the default", so a slot never holds null and connectToMaster()
    // cannot select a null entry point.
    entryPointTable[index] = entry ? entry : placeholderEntries[index];
}

void refuseFilterSelector(int16_t selector, int16_t* result)
{
    rpc_log_banner("Filter selector %d: this program has no filter window yet; it runs only as the automation "
                   "plug-in's program\n",
                   static_cast<int>(selector));
    // Callers may pass a null result; the banner is then the only effect.
    if (result)
        *result = kPIUserCanceledErr;
}

void glueProcessAbout()
{
    rpc_log("glueProcessSelector( %d )\n", static_cast<int>(filterSelectorAbout));
    RpcSlaveBroker& broker = slaveBroker();
    AboutMsg about;
    // The message is copied out of the pad before the plug-in runs, since requests made during the
    // call go through the same broker and pad.
    broker.load(about);
    Vemra::Glue::initAboutRecord(about);
    // The plug-in gets pointers to these locals, not to the message, and whatever it leaves in
    // them goes back in the reply.
    intptr_t data = static_cast<intptr_t>(about.data);
    int16_t result = about.result;
    rpc_log("calling active_entrypoint ...\n");
    active_entrypoint(filterSelectorAbout, reinterpret_cast<FilterRecord*>(Vemra::Glue::aboutRecord()), &data,
                      &result);
    rpc_log("... return from active_entrypoint\n");
    ReturnMsg reply;
    reply.data = data;
    reply.result = result;
    // The plug-in's next message may be the next host call, much later: idle, so no time-out.
    broker.send_message(S2M_Return, reply, true);
}

// Runs one filter selector from message to reply: load the message, fill the record, call the
// plug-in, save its output, then send the record's changes. The reply goes out even when the
// plug-in was not called, because the host is waiting for one.
void glueProcessSelector(int16_t selector)
{
    using namespace Vemra::Glue;
    rpc_log("glueProcessSelector( %d )\n", static_cast<int>(selector));
    RpcSlaveBroker& broker = slaveBroker();
    FilterSelectorMsg message;
    broker.load(message);
    initFilterRecord(message);
    intptr_t data = static_cast<intptr_t>(message.data);
    int16_t result = message.result;

    bool ready = true;
    // Only Continue loads rectangles before the call. If that fails, the plug-in is not called and
    // the host gets kPIParamErr as the result.
    if (selector == filterSelectorContinue) {
        rpc_log("... sync (load) data\n");
        ready = syncRectsLoad();
        if (!ready) {
            rpc_log("glueProcessSelector( %d ) : the rectangles cannot be loaded\n", static_cast<int>(selector));
            result = kPIParamErr;
        }
    }
    if (ready) {
        rpc_log("calling active_entrypoint ...\n");
        active_entrypoint(selector, filterRecord(), &data, &result);
        rpc_log("... return from active_entrypoint\n");
    }
    // These are the two selectors after which output is saved, whatever result the plug-in
    // returned.
    if (selector == filterSelectorStart || selector == filterSelectorContinue) {
        rpc_log("... sync (save) data\n");
        if (!saveOutRectData(true))
            rpc_log_banner("syncRectSave failed");
    }
    // Parameters are handled after Start alone, and before filterRecordChanges() builds the reply.
    // clean_parameters() runs whether or not anything was written, so nothing is carried over to a
    // later call.
    if (selector == filterSelectorStart) {
        if (const ParameterTree* written = written_parameters()) {
            uint64_t descriptor = 0;
            if (write_parameters_to_host(*written, descriptor) && filterRecord()->descriptorParameters)
                setWrittenDescriptor(descriptor);
        }
        clean_parameters();
    }

    FilterReturnMsg reply = filterRecordChanges();
    // data and result are added by hand because the plug-in changed them through pointers to
    // locals, outside the filter record.
    reply.data = data;
    reply.result = result;
    rpc_log("glueProcessSelector(%d), reply.result = %d reply.data = %d\n", static_cast<int>(selector),
            static_cast<int>(result), static_cast<int>(data));
    broker.send_message(S2M_Return, reply, true);
}

void set_automation_entry(PIAutomationEntryProc entry)
{
    automationEntry.store(entry);
}

PIAutomationEntryProc automation_entry()
{
    return automationEntry.load();
}

// Accepts whole numbers from 1 to 3600000 and otherwise falls back to 5000 ms. "2500" gives 2500
// ms, while "0", "2s" and "3600001" all give the standard wait.
std::chrono::milliseconds helloWaitLimit()
{
    constexpr std::chrono::milliseconds standard{5000};
    const char* text = std::getenv("GRANDISOR_HELLO_WAIT_MS");
    if (!text || !*text)
        return standard;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like an overflow here.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value <= 0 || value > 3'600'000)
        return standard;
    return std::chrono::milliseconds(value);
}

// The slave's half of the hello: wait for the host's first message, require M2S_Init, select the
// entry point it names and answer with this process id. The broker must already be initialised.
// Each failure returns false without an answer, and work_as_slave() turns that into an exception.
bool connectToMaster()
{
    RpcSlaveBroker& broker = slaveBroker();
    const RpcMsgPad pad = broker.pad();
    rpc_log("connectToMaster()... broken_system: %d flag_master: %d flag_slave: %d\n",
            static_cast<int>(pad.wake_mode()), static_cast<int>(pad.flag_master().load()),
            static_cast<int>(pad.flag_slave().load()));
    // The wait is bounded, so a host that never says hello cannot hold this process for good.
    if (!broker.slave_wait(static_cast<int>(helloWaitLimit().count()))) {
        rpc_log("connectToMaster()... slave_wait() failed, broken_system: %d flag_master: %d flag_slave: %d\n",
                static_cast<int>(pad.wake_mode()), static_cast<int>(pad.flag_master().load()),
                static_cast<int>(pad.flag_slave().load()));
        return false;
    }
    rpc_log("slave_wait() passed\n");
    if (broker.message_code() != M2S_Init) {
        rpc_log("message_code() == %d, expected %d [M2S_Init]\n", static_cast<int>(broker.message_code()),
                static_cast<int>(M2S_Init));
        return false;
    }
    rpc_log("received M2S_Init [%d], %d bytes\n", static_cast<int>(M2S_Init), static_cast<int>(broker.data_size()));
    InitMsg init;
    broker.load(init);
    // The index comes from the other process, so it is checked on both sides before it is used on
    // the table.
    if (init.entryPoint < 0 || init.entryPoint >= static_cast<int32_t>(std::size(entryPointTable))) {
        rpc_log("entry point # %d does not exist\n", static_cast<int>(init.entryPoint));
        return false;
    }
    active_entrypoint = entryPointTable[init.entryPoint];
    rpc_log("selected EP # %d\n", static_cast<int>(init.entryPoint));

    InitedMsg inited;
    inited.slavePid = static_cast<int32_t>(::getpid());
    // The first host call may come much later: idle, so no time-out.
    broker.send_message(S2M_Inited, inited, true);
    rpc_log("'S2M_Inited' message sent\n");
    rpc_log("connectToMaster() : OK\n");
    return true;
}

// Wakes the master without writing a message. The master then finds no slave code in the pad and
// checks whether the child still runs. It must come before doneBroker(), as both callers arrange
// it.
void disconnectFromMaster()
{
    rpc_log("Glue: disconnectFromMaster()\n");
    slaveBroker().post_master_semaphore();
}

void glueProcessAutomation()
{
    rpc_log("glueProcessAutmation\n");
    RpcSlaveBroker& broker = slaveBroker();
    AutomationCallMsg call;
    broker.load(call);

    // Both structs start zeroed, so actionParameters stays null unless the host sent parameters.
    PIActionParameters parameters{};
    PSActionsPlugInMessage message{};
    message.d.SPCheck = kSPValidSPMessageData;
    message.d.self = reinterpret_cast<SPPluginRef>(static_cast<uintptr_t>(call.self));
    message.d.globals = reinterpret_cast<void*>(static_cast<uintptr_t>(call.globals));
    message.d.basic = Vemra::Glue::spBasicSuite();
    // Only the exact value 1 counts as "present". Otherwise the reply carries a zero descriptor
    // and recordInfo, with hasActionParameters 0.
    const bool withParameters = call.hasActionParameters == 1;
    if (withParameters) {
        parameters.playInfo = call.playInfo;
        parameters.recordInfo = call.recordInfo;
        parameters.descriptor = reinterpret_cast<PIActionDescriptor>(static_cast<uintptr_t>(call.descriptor));
        message.actionParameters = &parameters;
    }
    rpc_log("glueProcessAutomation:\n\t self:    %p (0x%lX)\n\t gloabls: %p (0x%lX)\n",
            static_cast<void*>(message.d.self), static_cast<unsigned long>(call.self), message.d.globals,
            static_cast<unsigned long>(call.globals));

    // Read once, so the pointer tested for null is the one called, even if another thread replaces
    // the entry in between.
    const PIAutomationEntryProc entry = automation_entry();
    if (!entry)
        throw std::runtime_error("No automation entry in this program");
    // A text that fills its field has no terminator. Copying the view into a std::string adds the
    // one that c_str() must supply.
    const std::string caller(textField(call.caller));
    const std::string selector(textField(call.selector));
    const int32_t result = entry(caller.c_str(), selector.c_str(), &message);

    AutomationFinishMsg finish;
    // Taken from parameters and not from the incoming call, because the plug-in may have replaced
    // the descriptor.
    finish.descriptor = reinterpret_cast<uintptr_t>(parameters.descriptor);
    finish.recordInfo = parameters.recordInfo;
    finish.hasActionParameters = withParameters ? 1 : 0;
    finish.result = result;
    // The next host call may come much later: idle, so no time-out.
    broker.send_message(S2M_AutomationFinish, finish, true);
}

// Runs the slave from connection to shutdown. It returns 0 when the host stops it or disappears;
// an exception ends the process in HostEmu() instead.
int work_as_slave(const std::string& channelPath)
{
    try {
        RpcSlaveBroker& broker = slaveBroker();
        rpc_log("work_as_slave, parent pid = %d\n", static_cast<int>(broker.host_id()));
        // The machine gets one action for connecting and one for disconnecting. Both capture by
        // reference, which holds because the machine lives only inside this try block; on an
        // exception it is destroyed before the catch runs.
        auto machine = std::make_unique<GlueMachine>(GlueMachine::Connection{
            [&channelPath, &broker] {
                rpc_log("Slave: State_Active - 1\n");
                if (!broker.initBroker(channelPath))
                    throw std::runtime_error("Error initializing broker");
                if (!connectToMaster())
                    throw std::runtime_error("Error connecting to master");
                rpc_log("Slave: State_Active - 2\n");
            },
            [&broker] {
                rpc_log("Slave: ~State_Active - 1\n");
                disconnectFromMaster();
                rpc_log("Slave: ~State_Active - 2\n");
                broker.doneBroker();
            }});
        machine->initiate();
        if (machine->terminated())
            throw std::runtime_error("Error initializing FSM");

        bool hostGone = false;
        while (machine && !machine->terminated()) {
            // Tested before the code is read, so that a message left in the pad by a dead host is
            // not acted on.
            if (!RpcSlaveBroker::isProcessRunning(broker.host_id())) {
                hostGone = true;
                break;
            }
            // There is no wait here: a handler's send_message() returns once the host has
            // answered, so the pad then holds the next host message.
            const uint32_t code = broker.message_code();
            rpc_log("message_code() = %d\n", static_cast<int>(code));
            switch (code) {
            case M2S_Stop:
                // Destroying the machine leaves the pointer null, which ends the loop.
                machine.reset();
                break;
            case M2S_About: handleSelector(*machine, Event::About, filterSelectorAbout); break;
            case M2S_Parameters: handleSelector(*machine, Event::Parameters, filterSelectorParameters); break;
            case M2S_Prepare: handleSelector(*machine, Event::Prepare, filterSelectorPrepare); break;
            case M2S_Start: handleSelector(*machine, Event::Start, filterSelectorStart); break;
            case M2S_Continue: handleSelector(*machine, Event::Continue, filterSelectorContinue); break;
            case M2S_Finish: handleSelector(*machine, Event::Finish, filterSelectorFinish); break;
            case M2S_Automation:
                // An automation call borrows the Start event, so the machine sees it as it sees a
                // filter Start.
                machine->post(Event::Start);
                glueProcessAutomation();
                machine->post(Event::Return);
                break;
            case M2S_AlienCall:
                machine->post(Event::AlienCall);
                machine->post(Event::Return);
                break;
            default: {
                char text[64];
                std::snprintf(text, sizeof text, "Unexpected message id = %d", static_cast<int>(code));
                throw std::runtime_error(text);
            }
            }
        }
        if (hostGone)
            rpc_log("work_as_slave: host is not running (dead?)\n");
        else
            rpc_log("work_as_slave: machine terminated\n");
        return 0;
    } catch (...) {
        HostEmu();
    }
}

// Must be called from inside a catch handler: the bare throw picks up the current exception, and
// without one it would call std::terminate.
void HostEmu()
{
    try {
        throw;
    } catch (const std::exception& e) {
        rpc_log_banner("std::exception %s: %s\n", demangled(typeid(e).name()).c_str(), e.what());
    } catch (const char* text) {
        rpc_log_banner("exception: %s", text ? text : "(null)");
    } catch (...) {
        rpc_log_banner("Unknown Exception raised");
    }
    rpc_log("[HostEmu] slave_exception_handler\n");
    disconnectFromMaster();
    slaveBroker().doneBroker();
    // std::exit does not return, which is why work_as_slave() has no return value after calling
    // this.
    std::exit(15);
}
