#pragma once
// One automation call in which the program's side runs procs on a second thread while a
// test master serves their requests from a table; the program's parameter state is
// cleaned afterwards. Returns the request codes the master served.

#include "rpc/GlueAPI.h"
#include "rpc/GlueEntry.h"
#include "rpc/GlueParameters.h"
#include "rpctest/TestMaster.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace Vemra::RPC::Testing {

inline std::vector<uint32_t> converse(const std::function<void()>& programSide, const TestMaster::RequestTable& table)
{
    TestMaster master;
    std::thread program([&] {
        RpcSlaveBroker& broker = Glue::slaveBroker();
        try {
            broker.initBroker(master.channelPath());
            if (::connectToMaster())
                programSide();
            else
                ADD_FAILURE() << "no hello";
        } catch (const std::exception& e) {
            ADD_FAILURE() << "program side: " << e.what();
        }
        Glue::clean_parameters();
        try {
            broker.send_message(S2M_AutomationFinish, AutomationFinishMsg{}, true);
        } catch (const std::exception&) {
            // the master has stopped already
        }
        broker.doneBroker();
    });
    try {
        master.hello();
        master.call(M2S_Automation, AutomationCallMsg{}, table, {S2M_AutomationFinish});
    } catch (const std::exception& e) {
        ADD_FAILURE() << "master side: " << e.what();
    }
    master.stop();
    program.join();
    return master.served();
}

} // namespace Vemra::RPC::Testing
