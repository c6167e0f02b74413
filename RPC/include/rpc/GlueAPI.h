#pragma once
// The host's callback suites as the program's own code sees them.
//
// The program's automation code is written against the host plug-in interface, but
// the host lives in another process. This emulation hands that code the SPBasic suite
// and six suite tables. Each proc is one of three kinds:
// - forwarded: one request over the channel (the process-wide slave broker), then the
//   matching reply; the plug-in serves it with the host's real suite;
// - local: memory blocks, SPBasic's IsEqual, suite lookup and the current-text handle;
// - not implemented: the proc fails in a fixed way (below).
// Host objects (descriptors, references, handles, ZStrings, plug-in references) are
// opaque 64-bit values here: carried in requests, never dereferenced.
//
// Replies the serving side must give where the plain request table leaves the answer
// open (both sides follow these; neither may wait for the other):
// - GetString: the second, empty S2M_ActionDescriptorProcs_GetString is answered with
//   the string's data stream when the reply's error is 0 and its size above 0, and
//   with M2S_Void otherwise.
// - S2M_LoadHandleMemory of an empty handle and S2M_StoreHandleMemory of an empty copy
//   are answered with M2S_Void alone: no stream, no clear-to-send.
//
// How it fails:
// - A reply with another code than the request expects (or a reply that breaks the
//   request's rules, such as a string longer than announced): the line
//   "ASSERTION FAILED: RPC/GlueAPI:<line>, <proc>: message_code() == <reply>" in the
//   channel log, then Vemra::RPC::ProtocolError. The slave loop ends the program on it
//   with the "RPC Error" alert and status 15. The channel's own exceptions pass through
//   the same way.
// - Not implemented, thrown: SPBasic's Undefined writes "Not implemented: <name>" with
//   the banner and alert, then throws Vemra::RPC::not_implemented.
// - Not implemented, fatal: the unprovided slots of the descriptor, reference and
//   control suites and the Handle suite's RecoverSpace write their line and the
//   assertion line "... : false" and abort the process: calling them is a programming
//   error of the program. So are the handle misuses: unlocking a handle that is not
//   locked ("lh") and using the current-text handle while there is no current text
//   ("cur_text").
// - Spare slots return -1 and send nothing; null slots of UIHooks and AS ZString are
//   absent and must not be called.
//
// Threading: one thread at a time (in the program, the main thread under the host-call
// lock). Calls nest only through SuspendHistory's callback. No lock inside: the
// locked-handle list and the current text are plain process-wide state.

#include "pluginapi/ASZString.h"
#include "pluginapi/PIActions.h"
#include "pluginapi/PIErrors.h"
#include "pluginapi/PIHandleSuite.h"
#include "pluginapi/PIUIHooks.h"
#include "pluginapi/SPBasic.h"
#include "rpc/RpcSlaveBroker.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace Vemra::RPC {

// A proc the program does not provide; what() is the proc's name.
class not_implemented : public std::logic_error {
public:
    explicit not_implemented(const char* procName);
    ~not_implemented() override;
};

// Writes "Not implemented: <name>" with the banner and the "RPC Error" alert, then
// throws not_implemented(name).
[[noreturn]] void throwNotImplemented(const char* procName);

} // namespace Vemra::RPC

namespace Vemra::Glue {

// The program's one end of the channel, for the slave loop and every forwarded proc.
RPC::RpcSlaveBroker& slaveBroker();

// The root suite handed to the automation code. Static, complete from the start.
SPBasicSuite* spBasicSuite();

// The six tables AcquireSuite hands out (also for tests of the slot layout).
const PSActionDescriptorProcs& actionDescriptorProcs();
const PSActionReferenceProcs& actionReferenceProcs();
const PSActionControlProcs& actionControlProcs();
const PSHandleSuite2& handleSuite();
const PSUIHooksSuite1& uiHooksSuite();
const ASZStringSuite1& zStringSuite();

// The program's own handle values; they are never host objects.
inline constexpr uint64_t cur_text_handle = 0x44000000;
inline constexpr uint64_t SPD_ReadedList = 0x44448888;
inline constexpr uint64_t SPD_Token = 0x44444488;
inline constexpr uint64_t SPD_WrittenList = 0x44888888;

// The current text behind the cur_text handle: absent until created, replaced by the
// read descriptor's text getter, deleted by the parameter clean-up.
std::string* cur_text();
std::string& create_cur_text();
void delete_cur_text();

// The handle procs, shared by the Handle suite and the filter record.
PIHandle glueNewPIHandle(int32_t size);
void glueDisposePIHandle(PIHandle handle);
void glueDisposeRegularHandlePIHandle(PIHandle handle);
int32_t glueGetPIHandleSize(PIHandle handle);
OSErr glueSetPIHandleSize(PIHandle handle, int32_t newSize);
// Returns a local copy of the handle's bytes, loaded at the first lock; the copy is
// written back to the host at the last unlock. For cur_text: the text's characters.
void* glueLockPIHandle(PIHandle handle);
void glueUnlockPIHandle(PIHandle handle);

// Handles locked now (entries of the locked-handle list).
size_t lockedHandleCount();

} // namespace Vemra::Glue
