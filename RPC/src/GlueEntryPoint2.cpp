#include "rpc/ChannelLog.h"
#include "rpc/GlueEntry.h"

#include <cstdlib>

void GlueEntryPoint2(int16_t, FilterRecord*, intptr_t*, int16_t*)
{
    Vemra::RPC::rpc_log_always("Error at this point: %s, %d", "RPC/GlueEntryPoint2", __LINE__);
    std::abort();
}
