#pragma once
// The automation entry behind the module's exported AUTOMATION_ENTRY.
//
// "Reload" names a new log pair, starts the connection (channel, child, hello) and is
// relayed; "Unload" is relayed and then ends the connection; every call is relayed to
// the child unchanged and returns the child's result. "PS Photoshop" / "Do It" carries
// the action parameters.
//
// Results besides the child's: kSPBadParameterError ('Parm') for a missing or longer
// than 250 characters caller or selector, or a missing message (nothing is relayed);
// kPIDiskFullErr (-34) when the channel cannot be made because its folder is full;
// kPIInternalFailure ('fbar') for every other failure of the
// plug-in (the child cannot be started or has ended, a protocol violation, a call before
// "Reload"). The failure's text goes to the channel log, and but for a silent one to
// standard error. An "Unload" without a connection returns 0.
// Never throws.
//
// Host's calling thread only, one call at a time.

#include "pluginapi/PIAutomation.h"

namespace Vemra::Thunk {

SPErr do_automation_entry(const char* caller, const char* selector, void* message) noexcept;

// The legacy entry: one channel-log line, then abort().
[[noreturn]] void do_cfm_automation_entry() noexcept;

} // namespace Vemra::Thunk
