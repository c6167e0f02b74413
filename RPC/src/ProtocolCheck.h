#pragma once
// Protocol checks of both brokers: log the assertion line, then throw ProtocolError.

#include "rpc/ChannelLog.h"
#include "rpc/ProtocolError.h"

#include <string>

namespace Vemra::RPC::detail {

struct CheckSite {
    const char* side;     // "RpcSlaveBroker" or "RpcMasterBroker", for the exception text
    const char* source;   // "RPC/RpcSlaveBroker" or "RPC/RpcMasterBroker", for the log line
    int line;
    const char* function;
};

[[noreturn]] inline void protocolFailure(const CheckSite& site, const char* condition, const std::string& found)
{
    rpc_log_always("ASSERTION FAILED: %s:%d, %s: %s\n", site.source, site.line, site.function, condition);
    std::string text = std::string(site.side) + "::" + site.function + ": protocol error (" + condition + ")";
    if (!found.empty())
        text += ": " + found;
    throw ProtocolError(text);
}

} // namespace Vemra::RPC::detail

// `found` is evaluated only on failure; it describes the values that broke the rule.
#define RPC_PROTOCOL_CHECK(side, source, condition, conditionText, found)                                  \
    do {                                                                                                   \
        if (!(condition))                                                                                  \
            ::Vemra::RPC::detail::protocolFailure({side, source, __LINE__, __func__}, conditionText, found); \
    } while (false)
