#pragma once
// One automation call in which the program's side runs procs on a second thread while a
// test master serves their requests from a table; the program's parameter state is
// cleaned afterwards. Returns the request codes the master served.

#include "rpc/GlueParameters.h"
#include "rpctest/InProcessConversation.h"

#include <functional>
#include <vector>

namespace Vemra::RPC::Testing {

inline std::vector<uint32_t> converse(const std::function<void()>& programSide, const TestMaster::RequestTable& table)
{
    return converseInProcess(
        [&] {
            struct Clean {
                ~Clean() { Glue::clean_parameters(); }
            } clean;
            programSide();
        },
        table);
}

} // namespace Vemra::RPC::Testing
