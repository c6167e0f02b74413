#pragma once
// The program's small state machine over the plug-in's messages: one event per message.
//
// A plain two-level machine. The outermost state, Active, owns the connection: its
// entry action connects (it may throw, and the machine then stays ended) and its exit
// action disconnects. Inside it the machine is Idle between messages or in one
// selector state while a message is handled:
//   Idle --About/Parameters/Prepare/Start/Continue/Finish/AlienCall--> that state
//   Parameters, Prepare, Start, Continue --Return--> Idle
//   About, Finish, AlienCall --Return--> ended (Active is left last)
// Posting an event writes "Slave: Ev_<name>\n" to the channel log. An event no state
// takes, or any event after the machine has ended, throws std::runtime_error
// "Unconsumed event".
//
// Threading: driven by one thread; every event is processed before post returns.

#include <functional>
#include <optional>

namespace Vemra::Glue {

class GlueMachine {
public:
    enum class State { Idle, About, Parameters, Prepare, Start, Continue, Finish, AlienCall };
    enum class Event { About, Parameters, Prepare, Start, Continue, Finish, AlienCall, Return };

    struct Connection {
        std::function<void()> enter; // entry of Active
        std::function<void()> exit;  // exit of Active; must not throw
    };

    explicit GlueMachine(Connection connection);
    // Leaves the states that are still active, Active last.
    ~GlueMachine();
    GlueMachine(const GlueMachine&) = delete;
    GlueMachine& operator=(const GlueMachine&) = delete;

    // Enters Active, then Idle. An exception of the entry action passes through and
    // leaves the machine ended.
    void initiate();
    void post(Event event);
    // Leaves all states, Active last; nothing when already ended.
    void terminate();

    bool terminated() const { return !inner.has_value(); }
    // The innermost state; none once ended (or before initiate).
    std::optional<State> state() const { return inner; }

    static const char* eventName(Event event);

private:
    Connection connection;
    std::optional<State> inner;
};

} // namespace Vemra::Glue
