/*
 * Logs every call as an error, then leaves the selector and result to refuseFilterSelector.
 */
#include "rpc/ChannelLog.h"
#include "rpc/GlueEntry.h"

void GlueEntryPoint(int16_t selector, FilterRecord*, intptr_t*, int16_t* result)
{
    Vemra::RPC::rpc_log_always("Error at this point: %s, %d\n", "RPC/GlueEntryPoint", __LINE__);
    refuseFilterSelector(selector, result);
}
