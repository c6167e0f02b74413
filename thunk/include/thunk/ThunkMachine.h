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
// The states and events serve automation calls only: the filter selectors' states are
// not part of this plug-in, which never receives a filter selector.
//
// Host's calling thread only.

#include "rpc/RpcMasterBroker.h"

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
// Deletes the machine when the event terminated it.
void postReturn();

} // namespace Vemra::Thunk
