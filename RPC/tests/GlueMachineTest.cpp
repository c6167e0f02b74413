// The program's state machine: its transitions, its ends and its refusals.

#include "rpc/GlueMachine.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Vemra::Glue::GlueMachine;
using State = GlueMachine::State;
using Event = GlueMachine::Event;

// Logs the connection's callbacks in order. They capture this, so a recorder must stay in place
// and outlive its machine; the tests declare it first for that reason.
struct Recorder {
    GlueMachine::Connection connection()
    {
        return {[this] { steps.push_back("enter"); }, [this] { steps.push_back("exit"); }};
    }
    std::vector<std::string> steps;
};

struct SelectorCase {
    Event event;
    State state;
    // True when Return ends the machine, false when it leads back to Idle.
    bool returnEnds;
};

// Lets the test framework name the event when a parameterised case fails, instead of dumping the
// bytes of the struct.
void PrintTo(const SelectorCase& c, std::ostream* out)
{
    *out << GlueMachine::eventName(c.event);
}

class SelectorRound : public testing::TestWithParam<SelectorCase> {};

TEST_P(SelectorRound, GoesFromIdleAndBackOrEnds)
{
    const SelectorCase& c = GetParam();
    Recorder recorder;
    GlueMachine machine(recorder.connection());
    machine.initiate();
    EXPECT_EQ(machine.state(), State::Idle);
    machine.post(c.event);
    EXPECT_EQ(machine.state(), c.state);
    machine.post(Event::Return);
    if (c.returnEnds) {
        EXPECT_TRUE(machine.terminated());
        // Ending runs the exit callback once, after the enter callback that initiate ran.
        EXPECT_EQ(recorder.steps, (std::vector<std::string>{"enter", "exit"}));
        // Start would be taken in Idle, so the exception comes from the machine having ended.
        EXPECT_THROW(machine.post(Event::Start), std::runtime_error);
    } else {
        EXPECT_EQ(machine.state(), State::Idle);
        // Going back to Idle keeps the connection: neither callback runs between selectors.
        EXPECT_EQ(recorder.steps, std::vector<std::string>{"enter"});
    }
}

// For example, Start goes Idle, Start, Idle and logs only "enter", while Finish goes Idle, Finish,
// ended and logs "enter" then "exit".
INSTANTIATE_TEST_SUITE_P(Events, SelectorRound,
                         testing::Values(SelectorCase{Event::About, State::About, true},
                                         SelectorCase{Event::Parameters, State::Parameters, false},
                                         SelectorCase{Event::Prepare, State::Prepare, false},
                                         SelectorCase{Event::Start, State::Start, false},
                                         SelectorCase{Event::Continue, State::Continue, false},
                                         SelectorCase{Event::Finish, State::Finish, true},
                                         SelectorCase{Event::AlienCall, State::AlienCall, true}));

TEST(GlueMachine, RefusesEventsNoStateTakes)
{
    // An empty connection is accepted, so the machine can be started without callbacks.
    GlueMachine machine({});
    EXPECT_THROW(machine.post(Event::Start), std::runtime_error); // not started
    machine.initiate();
    EXPECT_THROW(machine.post(Event::Return), std::runtime_error); // Idle takes no Return
    machine.post(Event::Start);
    EXPECT_THROW(machine.post(Event::Start), std::runtime_error); // a selector state takes only Return
    // A refused event changes nothing, and the machine can still take its Return.
    EXPECT_EQ(machine.state(), State::Start);
}

// Exit is paired with a completed entry. When entering throws, the exception reaches the caller
// and there is no connection to undo.
TEST(GlueMachine, FailedEntryLeavesTheMachineEndedWithoutExit)
{
    Recorder recorder;
    GlueMachine machine({[] { throw std::runtime_error("Error connecting to master"); },
                         [&recorder] { recorder.steps.push_back("exit"); }});
    EXPECT_THROW(machine.initiate(), std::runtime_error);
    EXPECT_TRUE(machine.terminated());
    EXPECT_TRUE(recorder.steps.empty());
}

TEST(GlueMachine, DestructionAndTerminationLeaveActiveOnce)
{
    Recorder recorder;
    {
        // The inner scope makes the destructor run before the log is checked.
        GlueMachine machine(recorder.connection());
        machine.initiate();
        machine.post(Event::Start);
        // Termination works from a selector state as well, without a Return first. The second call
        // and the destructor must then add no further "exit".
        machine.terminate();
        machine.terminate();
    }
    EXPECT_EQ(recorder.steps, (std::vector<std::string>{"enter", "exit"}));
}

} // namespace
