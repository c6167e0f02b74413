#pragma once
// The connection's state machine: from "Reload" to "Unload" the outermost state
// State_Active holds the channel and the child. Entering it creates the channel,
// starts the child and says hello; leaving it (also by deleting the machine) stops the
// child, removes the channel and gives back suites the child left acquired.
//
// A failed entry undoes what it had set up (channel file, semaphores, child) before its
// exception leaves, and the failed machine is deleted, so the next "Reload" starts
// afresh. An event no state consumes throws std::runtime_error
// "Master: Unconsumed event" and leaves the machine as it was.
//
// Automation calls keep the machine in State_Auto_Loaded from "Reload" to "Unload". The
// filter selectors (filter entry, thunk/FilterEntry.h) lead from State_Idle into the state
// of their selector and back to State_Idle on Ev_Return; About and Finish end the machine
// instead. The two roads do not mix: a filter selector during an automation connection,
// or "Reload" during a filter run, is "Master: Unconsumed event".
//
// Host's calling thread only.

#include "rpc/RpcMasterBroker.h"

#include <cstdint>
#include <exception>
#include <string>

namespace Vemra::Thunk {

// Thrown by the selector service after it has written its reason to the channel log.
class silent_exception : public std::exception {
public:
    silent_exception(int line, const char* file);
    ~silent_exception() override;
    const char* what() const noexcept override;

private:
    std::string message;
};

// The plug-in's end of the channel (process-wide).
RPC::RpcMasterBroker& broker();

bool machineExists();
// No machine, or it has terminated.
bool machine_terminated();
// Creates and starts the machine when none exists.
void thunkMachine();
void killThunkMachine();
void postAutoReload();
void postAutoUnload();
// The event of filter selector 0..5 (std::out_of_range for another).
void postFilterSelector(int16_t selector);
// Deletes the machine when the event terminated it.
void postReturn();

} // namespace Vemra::Thunk
