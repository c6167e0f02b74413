/*
 * Tracks which selector call the plug-in is in and wraps the whole run in the connection's enter
 * and exit callbacks. initiate() has to come first and leaves the machine idle; post() then takes
 * a selector event to its state, and Return leads back to idle or, after About, Finish or
 * AlienCall, ends the run. An empty inner state means that the machine is not running, and posting
 * to it throws.
 */
#include "rpc/GlueMachine.h"

#include "rpc/ChannelLog.h"

#include <stdexcept>

namespace Vemra::Glue {

namespace {

using State = GlueMachine::State;
using Event = GlueMachine::Event;

// Return has no state of its own; the empty result makes post() reject a Return that arrives while
// idle.
std::optional<State> selectorState(Event event)
{
    switch (event) {
    case Event::About: return State::About;
    case Event::Parameters: return State::Parameters;
    case Event::Prepare: return State::Prepare;
    case Event::Start: return State::Start;
    case Event::Continue: return State::Continue;
    case Event::Finish: return State::Finish;
    case Event::AlienCall: return State::AlienCall;
    case Event::Return: return std::nullopt;
    }
    return std::nullopt;
}

// The selectors after which the plug-in is done with the program.
bool endsMachine(State state)
{
    return state == State::About || state == State::Finish || state == State::AlienCall;
}

} // namespace

GlueMachine::GlueMachine(Connection connection) : connection(std::move(connection)) {}

GlueMachine::~GlueMachine()
{
    terminate();
}

const char* GlueMachine::eventName(Event event)
{
    switch (event) {
    case Event::About: return "Ev_About";
    case Event::Parameters: return "Ev_Parameters";
    case Event::Prepare: return "Ev_Prepare";
    case Event::Start: return "Ev_Start";
    case Event::Continue: return "Ev_Continue";
    case Event::Finish: return "Ev_Finish";
    case Event::AlienCall: return "Ev_AlienCall";
    case Event::Return: return "Ev_Return";
    }
    return "Ev_?";
}

void GlueMachine::initiate()
{
    // A run still in progress is closed first, so its exit comes before the new enter.
    terminate();
    if (connection.enter)
        connection.enter();
    // Set only after enter has succeeded: if enter throws, the machine stays stopped and exit is
    // not called.
    inner = State::Idle;
}

void GlueMachine::post(Event event)
{
    RPC::rpc_log("Slave: %s\n", eventName(event));
    if (!inner)
        throw std::runtime_error("Unconsumed event");
    if (*inner == State::Idle) {
        const std::optional<State> next = selectorState(event);
        if (!next)
            throw std::runtime_error("Unconsumed event");
        inner = next;
        return;
    }
    // Selectors do not nest. Prepare, Return, Start is accepted, while Prepare, Start throws and
    // leaves the state at Prepare.
    if (event != Event::Return)
        throw std::runtime_error("Unconsumed event");
    if (endsMachine(*inner))
        terminate();
    else
        inner = State::Idle;
}

void GlueMachine::terminate()
{
    if (!inner)
        return;
    // Cleared before the callback, so a terminate() made from inside exit returns at once and exit
    // runs only once.
    inner.reset();
    if (connection.exit)
        connection.exit();
}

} // namespace Vemra::Glue
