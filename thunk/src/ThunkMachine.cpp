/*
 * Keeps one connection to a child program open across plug-in calls and drives it with a
 * Boost.Statechart machine. The post functions turn a call into an event; thunkMachine() builds
 * the machine on demand, and entering State_Active opens the channel, launches the child and waits
 * for it to connect. The inner states record which call is in progress, and postReturn() moves on
 * from it. Whichever way State_Active is left, its destructor closes the connection. The broker
 * and the machine are function-local statics shared by all of this, so there is one connection per
 * process at a time.
 */
#include "thunk/ThunkMachine.h"

#include "thunk/HostValues.h"
#include "thunk/SelectorService.h"
#include "thunk/ThunkChild.h"

#include "rpc/ChannelLog.h"

#include <boost/mpl/list.hpp>
#include <boost/statechart/event.hpp>
#include <boost/statechart/simple_state.hpp>
#include <boost/statechart/state.hpp>
#include <boost/statechart/state_machine.hpp>
#include <boost/statechart/termination.hpp>
#include <boost/statechart/transition.hpp>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Vemra::Thunk {

using RPC::rpc_log;
using RPC::rpc_log_always;
namespace sc = boost::statechart;

silent_exception::silent_exception(int line, const char* file)
{
    // A text longer than 2047 characters is cut off by snprintf, which still ends it with a null.
    char text[2048];
    std::snprintf(text, sizeof text, "EXCEPTION: at %s, %d", file, line);
    message = text;
}

silent_exception::~silent_exception() = default;

const char* silent_exception::what() const noexcept
{
    // The pointer leads into the exception's own string, so it is good only as long as the
    // exception object lives.
    return message.c_str();
}

RPC::RpcMasterBroker& broker()
{
    // Built on the first call and handed a callback, so the broker can ask whether the child still
    // runs without knowing how it was launched.
    static RPC::RpcMasterBroker master([] { return isChildRunning(); });
    return master;
}

// The events carry no data: the type alone selects the reaction.
struct Ev_Return : sc::event<Ev_Return> {};
struct Ev_Auto_Reload : sc::event<Ev_Auto_Reload> {};
struct Ev_Auto_Unload : sc::event<Ev_Auto_Unload> {};
struct Ev_About : sc::event<Ev_About> {};
struct Ev_Parameters : sc::event<Ev_Parameters> {};
struct Ev_Prepare : sc::event<Ev_Prepare> {};
struct Ev_Start : sc::event<Ev_Start> {};
struct Ev_Continue : sc::event<Ev_Continue> {};
struct Ev_Finish : sc::event<Ev_Finish> {};

// Declared ahead because the states name each other as context, initial state or transition target
// before they are defined.
struct State_Active;
struct State_Idle;
struct State_Entrypoint;
struct State_Auto_Loaded;
struct State_About;
struct State_Parameters;
struct State_Prepare;
struct State_Start;
struct State_Continue;
struct State_Finish;

struct ThunkMachine : sc::state_machine<ThunkMachine, State_Active> {
    ~ThunkMachine() override = default;
    // Called when no active state reacts to an event. A call out of order, such as Ev_Start while
    // State_Prepare still waits for Ev_Return, therefore reaches the poster as an exception
    // instead of being dropped.
    void unconsumed_event(const sc::event_base&) { throw std::runtime_error("Master: Unconsumed event"); }
};

namespace {

// Stops the child, removes the channel and gives back what the child left acquired.
void endConnection() noexcept
{
    // Each step has its own try block so that a failure in one does not keep the later ones from
    // running. Nothing may escape from them, as this runs in a destructor and while another
    // exception is being handled.
    try {
        broker().disconnectFromChild();
    } catch (...) {
    }
    try {
        doneChild();
    } catch (...) {
    }
    try {
        broker().doneBroker();
        // Reached only when doneBroker() has returned without throwing.
        releaseSharedName();
    } catch (...) {
    }
    // A child that was killed leaves its block files; they are of no use to anyone now.
    try {
        sweepStaleFiles();
    } catch (...) {
    }
    try {
        releaseLeftoverSuites();
    } catch (...) {
    }
    hostValues().clear();
}

// " (it ended: exit status 127)" once the child has ended, else nothing.
std::string endedBecause()
{
    // The result is dropped on purpose: the call is made so that an end of the child is noticed
    // before childEnd() is read.
    isChildRunning();
    const std::string end = childEnd();
    return end.empty() ? std::string() : " (it ended: " + end + ")";
}

} // namespace

// Owns the connection: the constructor opens it, the destructor closes it. Moves between the inner
// states do not leave this state, so Prepare, Start and Continue share one child.
struct State_Active : sc::simple_state<State_Active, ThunkMachine, State_Idle> {
    State_Active()
    {
        rpc_log("Master: State_Active : enter\n");
        hostValues().clear();
        try {
            sweepStaleFiles();
            const auto mode = isSandboxed() ? RPC::WakeMode::SpinLock : RPC::WakeMode::Semaphore;
            // The channel is set up before the launch, so that the child has something to connect
            // to when it starts.
            initChannel(broker(), mode);
            if (!initChild())
                throw std::runtime_error("Error launching child process: " + childName() + endedBecause());
            if (!broker().connectToChild())
                throw std::runtime_error("Error connecting to child: " + childName()
                                         + " never connected to the channel" + endedBecause());
        } catch (...) {
            // A constructor that throws never gets its destructor run, so whatever was already
            // opened has to be undone here.
            endConnection();
            throw;
        }
        rpc_log("Master: State_Active : exit\n");
    }
    ~State_Active() override
    {
        rpc_log("Master: ~State_Active...\n");
        endConnection();
        rpc_log("Master: ~State_Active : exit\n");
    }
};

// The other states only trace their entry and exit.
template <class State>
struct Traced {
    // State::name is static, so it can be read here although the derived state is still under
    // construction.
    Traced() { rpc_log("Master: %s : enter\n", State::name); }
    ~Traced() { rpc_log("Master: %s : exit\n", State::name); }
};

// The resting state between calls, entered first in a new machine. It takes neither Ev_Return nor
// Ev_Auto_Unload, so posting one of them here throws.
struct State_Idle : sc::simple_state<State_Idle, State_Active>, Traced<State_Idle> {
    static constexpr const char* name = "State_Idle";
    using reactions =
        boost::mpl::list<sc::transition<Ev_Auto_Reload, State_Auto_Loaded>, sc::transition<Ev_About, State_About>,
                         sc::transition<Ev_Parameters, State_Parameters>, sc::transition<Ev_Prepare, State_Prepare>,
                         sc::transition<Ev_Start, State_Start>, sc::transition<Ev_Continue, State_Continue>,
                         sc::transition<Ev_Finish, State_Finish>>;
};

// Encloses the states of a call in progress. Its initial state is not used by the transitions from
// State_Idle, since each of them names an inner state directly.
struct State_Entrypoint : sc::simple_state<State_Entrypoint, State_Active, State_Auto_Loaded>,
                          Traced<State_Entrypoint> {
    static constexpr const char* name = "State_Entrypoint";
};

// Termination spreads outwards: with no other inner state active, State_Entrypoint and
// State_Active end as well, and that closes the connection.
struct State_Auto_Loaded : sc::simple_state<State_Auto_Loaded, State_Entrypoint>, Traced<State_Auto_Loaded> {
    static constexpr const char* name = "State_Auto_Loaded";
    using reactions = sc::termination<Ev_Auto_Unload>;
};

// The filter selectors: Parameters, Prepare, Start and Continue return to Idle; About and
// Finish end the connection.
template <class State, bool Ends>
struct FilterSelectorState : sc::simple_state<State, State_Entrypoint>, Traced<State> {
    using reactions = std::conditional_t<Ends, sc::termination<Ev_Return>, sc::transition<Ev_Return, State_Idle>>;
};

struct State_About : FilterSelectorState<State_About, true> {
    static constexpr const char* name = "State_About";
};
struct State_Parameters : FilterSelectorState<State_Parameters, false> {
    static constexpr const char* name = "State_Parameters";
};
struct State_Prepare : FilterSelectorState<State_Prepare, false> {
    static constexpr const char* name = "State_Prepare";
};
struct State_Start : FilterSelectorState<State_Start, false> {
    static constexpr const char* name = "State_Start";
};
struct State_Continue : FilterSelectorState<State_Continue, false> {
    static constexpr const char* name = "State_Continue";
};
struct State_Finish : FilterSelectorState<State_Finish, true> {
    static constexpr const char* name = "State_Finish";
};

namespace {

std::unique_ptr<ThunkMachine>& machine()
{
    // What a machine's exit uses must outlive it, also when the module is unloaded with
    // a connection open: made first, destroyed after the machine.
    static const bool dependencies = (broker(), hostValues(), childPid(), hostContext(), releaseLeftoverSuites(), true);
    // Null until thunkMachine() fills it and again after killThunkMachine(). Callers get a
    // reference so that they can replace the machine.
    static std::unique_ptr<ThunkMachine> m;
    (void)dependencies;
    return m;
}

template <class Event>
void post()
{
    // Makes sure there is a machine; a failed launch throws from here and the event is not posted.
    thunkMachine();
    machine()->process_event(Event());
}

} // namespace

bool machineExists()
{
    return machine() != nullptr;
}

bool machine_terminated()
{
    // No machine at all counts as terminated too.
    return !machine() || machine()->terminated();
}

void thunkMachine()
{
    // A terminated machine also counts as present and is not replaced here; postAutoReload() and
    // postFilterSelector() discard it first.
    if (machine())
        return;
    rpc_log("Thunk machine initialization ...\n");
    machine() = std::make_unique<ThunkMachine>();
    try {
        // Enters State_Active and then State_Idle, so the launch and the connection happen inside
        // this call.
        machine()->initiate();
    } catch (...) {
        // The entry has undone its work; a failed machine is of no further use.
        machine().reset();
        throw;
    }
    rpc_log("Thunk machine initialized\n");
}

void killThunkMachine()
{
    rpc_log("killing Thunk machine\n");
    // Destroying the machine exits its active states, which closes an open connection; with no
    // machine this does nothing.
    machine().reset();
}

void postAutoReload()
{
    // The machine cannot see a child die by itself and would stay in its old state, so both cases
    // are checked before an event is posted.
    if (machine() && (machine()->terminated() || !isChildRunning())) {
        rpc_log_always("Reload: the program has ended (%s); it is started again\n", childEnd().c_str());
        killThunkMachine();
    }
    post<Ev_Auto_Reload>();
}

void postAutoUnload()
{
    // The terminated machine stays in place with its connection closed, until the next reload or
    // selector replaces it.
    post<Ev_Auto_Unload>();
}

void postFilterSelector(int16_t selector)
{
    if (machine() && (machine()->terminated() || !isChildRunning())) {
        rpc_log_always("filter selector: the program has ended (%s); it is started again\n", childEnd().c_str());
        killThunkMachine();
    }
    // For example, selector 2 posts Ev_Prepare, which leads from State_Idle to State_Prepare, and
    // the postReturn() that follows leads back. An unknown number throws without starting a
    // machine.
    switch (selector) {
    case 0: post<Ev_About>(); return;
    case 1: post<Ev_Parameters>(); return;
    case 2: post<Ev_Prepare>(); return;
    case 3: post<Ev_Start>(); return;
    case 4: post<Ev_Continue>(); return;
    case 5: post<Ev_Finish>(); return;
    default: throw std::out_of_range("postFilterSelector: no filter selector " + std::to_string(selector));
    }
}

void postReturn()
{
    post<Ev_Return>();
    // True after About or Finish, whose return ends the connection; the next selector then starts
    // with a new machine and a new child.
    if (machine()->terminated())
        killThunkMachine();
}

} // namespace Vemra::Thunk
