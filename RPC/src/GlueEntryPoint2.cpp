/*
 * Also logs every call as an error before handing selector and result to refuseFilterSelector.
 */
#include "rpc/ChannelLog.h"
#include "rpc/GlueEntry.h"

void GlueEntryPoint2(int16_t selector, FilterRecord*, intptr_t*, int16_t* result)
{
    Vemra::RPC::rpc_log_always("Error at this point: %s, %d", "RPC/GlueEntryPoint2", __LINE__);
    refuseFilterSelector(selector, result);
}
