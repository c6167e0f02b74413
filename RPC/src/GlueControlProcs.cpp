// The forwarded procs of the action control suite, UIHooks and AS ZString.

#include "GlueProcs.h"

#include "GlueSupport.h"

#include <cstring>
#include <limits>

namespace Vemra::Glue::detail {

using namespace RPC;

// ---- Action control procs ----

OSErr gluePlay(PIActionDescriptor* result, DescriptorEventID event, PIActionDescriptor descriptor,
               PIDialogPlayOptions options)
{
    // Logged before the exchange, so the call shows in the log even if the host never answers.
    rpc_log("> gluePlay event:%d descriptor:%p options:%d\n", static_cast<int>(event),
            static_cast<void*>(descriptor), static_cast<int>(options));
    // The descriptor goes to offset 8, the event to 32 and the options to 36. Offsets 16 to 31 and
    // the last eight bytes are not set and stay zero.
    WireRecord<48> record;
    record.put(8, hostValue(descriptor));
    record.put(32, event);
    record.put(36, static_cast<uint32_t>(options));
    request(S2M_ActionControlProcs_Play, record);
    GLUE_EXPECT_REPLY(M2S_ActionControlProcs_PlayReply);
    const auto reply = loadReply<24>();
    // The handle arrives as a 64-bit value at offset 8. It is stored whatever the error at offset
    // 16 says, so the caller has to look at the return value first.
    if (result)
        *result = objectFrom<PIActionDescriptor>(reply.get<uint64_t>(8));
    return hostError(reply.get<int32_t>(16));
}

OSErr glueGet(PIActionDescriptor* result, PIActionReference reference)
{
    rpc_log("> glueGet reference:%p\n", static_cast<void*>(reference));
    WireRecord<16> record;
    record.put(8, hostValue(reference));
    request(S2M_ActionControlProcs_Get, record);
    GLUE_EXPECT_REPLY(M2S_ActionControlProcs_GetReply);
    // Same reply layout as for gluePlay: the descriptor at offset 8, the error at 16.
    const auto reply = loadReply<24>();
    if (result)
        *result = objectFrom<PIActionDescriptor>(reply.get<uint64_t>(8));
    return hostError(reply.get<int32_t>(16));
}

OSErr glueStringIDToTypeID(const char* stringID, DescriptorTypeID* typeID)
{
    // A missing string has no id; asking the host would make it read nothing.
    if (!stringID)
        return kPIParamErr;
    rpc_log("> glueStringIDToTypeID stringID:'%s'\n", stringID);
    // The terminator is counted and sent along: "abc" gives 4.
    const size_t length = std::strlen(stringID) + 1;
    // The length travels as a signed 32-bit number, so a longer string would arrive with a wrong
    // length. A failure here is an assertion, not an error code.
    GLUE_ASSERT(length <= (size_t)std::numeric_limits<int>::max());
    WireRecord<8> record;
    record.put(4, static_cast<int32_t>(length));
    request(S2M_ActionControlProcs_StringIDToTypeID, record);
    // The record announces only the length; the string may follow once the host has answered with
    // M2S_Void. Sending it earlier would break the order of the exchange.
    GLUE_EXPECT_REPLY(M2S_Void);
    slaveBroker().send_data_block(stringID, length);
    GLUE_EXPECT_REPLY(M2S_ActionControlProcs_StringIDToTypeIDReply);
    const auto reply = loadReply<24>();
    // The id is 32 bits wide although the error still sits at offset 16, so bytes 12 to 15 are not
    // read.
    if (typeID)
        *typeID = reply.get<uint32_t>(8);
    return hostError(reply.get<int32_t>(16));
}

// Runs in two steps: the request brings either a refusal or the host's call for the callback, then
// the callback's result is sent and the final reply awaited. The callback runs in this process;
// neither proc nor procData is sent to the host.
OSErr glueSuspendHistory(PIActionReference reference, PISuspendHistoryProc proc, void* procData,
                         ASZString operationName)
{
    rpc_log(" *** glueSuspendHistory called: reference:%p proc:%p procData:%p operationName:%p \n",
            static_cast<void*>(reference), reinterpret_cast<void*>(proc), procData,
            static_cast<void*>(operationName));
    // Without a callback there is no step to run; the host is not asked.
    if (!proc)
        return kPIParamErr;
    WireRecord<24> record;
    record.put(8, hostValue(reference));
    record.put(16, hostValue(operationName));
    request(S2M_ActionControlProcs_SuspendHistory, record);
    rpc_log("glueSuspendHistory: step (1) message: %d\n", static_cast<int>(slaveBroker().message_code()));
    // A host that refuses the step never calls back: its answer is the final reply.
    if (slaveBroker().message_code() == M2S_ActionControlProcs_SuspendHistoryReply)
        return hostError(loadReply<8>().get<int32_t>(4));
    GLUE_EXPECT_REPLY(M2S_ActionControlProcs_SuspendHistoryCallback);

    // The master serves whatever the callback asks for inside the host's callback.
    const int32_t result = proc(procData);

    // The callback's result goes to the host and is not returned directly; the caller gets the
    // error from the host's final reply. The callback may have made requests of its own, so
    // nothing from step (1) is read after it.
    WireRecord<8> done;
    done.put(4, result);
    request(S2M_ActionControlProcs_SuspendHistoryCallbackReturn, done);
    rpc_log("glueSuspendHistory: step (2) message: %d\n", static_cast<int>(slaveBroker().message_code()));
    GLUE_EXPECT_REPLY(M2S_ActionControlProcs_SuspendHistoryReply);
    return hostError(loadReply<8>().get<int32_t>(4));
}

// ---- UIHooks and AS ZString ----

SPErr glueGetPluginName(SPPluginRef plugin, ASZString* name)
{
    // Cleared before the exchange, so the caller holds null if a protocol error is thrown below.
    if (name)
        *name = nullptr;
    rpc_log("> glueGetPluginName pluginRef: %p\n", static_cast<void*>(plugin));
    WireRecord<16> record;
    record.put(8, hostValue(plugin));
    request(S2M_UIHooksSuite_GetPluginName, record);
    GLUE_EXPECT_REPLY(M2S_UIHooksSuite_GetPluginNameReply);
    const auto reply = loadReply<24>();
    const auto received = objectFrom<ASZString>(reply.get<uint64_t>(8));
    if (name)
        *name = received;
    // Returned as the host sent it; hostError is used only for the action control procs.
    const SPErr error = reply.get<int32_t>(16);
    rpc_log(" *** gluePluginName: result: %d, pluginName:%p\n", static_cast<int>(error),
            static_cast<void*>(received));
    return error;
}

ASErr glueRelease(ASZString zstring)
{
    // The 64-bit handle sits at offset 8, so the four bytes after the size field stay zero.
    WireRecord<16> record;
    record.put(8, hostValue(zstring));
    request(S2M_ASZStringSuite_Release, record);
    GLUE_EXPECT_REPLY(M2S_ASZStringSuite_ReleaseReply);
    // The short reply holds just the size and the result at offset 4.
    return loadReply<8>().get<int32_t>(4);
}

} // namespace Vemra::Glue::detail
