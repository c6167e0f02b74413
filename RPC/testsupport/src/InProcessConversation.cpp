/*
 * Runs both ends of the channel in one process, the program's glue on a second thread and the
 * master on the calling one. The hello pairs them, one automation call spans programSide, and the
 * finish message ends it.
 */
#include "rpctest/InProcessConversation.h"

#include "rpc/GlueAPI.h"
#include "rpc/GlueEntry.h"

#include <gtest/gtest.h>

#include <thread>

namespace Vemra::RPC::Testing {

std::vector<uint32_t> converseInProcess(const std::function<void()>& programSide,
                                        const TestMaster::RequestTable& table)
{
    TestMaster master;
    std::thread program([&] {
        RpcSlaveBroker& broker = Glue::slaveBroker();
        try {
            broker.initBroker(master.channelPath());
            if (connectToMaster())
                programSide();
            else
                ADD_FAILURE() << "no hello";
        } catch (const std::exception& e) {
            // An exception leaving a thread function would end the whole test process, so it
            // becomes a test failure here.
            ADD_FAILURE() << "program side: " << e.what();
        }
        try {
            // Sent even after programSide failed, since the master's call returns normally only on
            // this code.
            broker.send_message(S2M_AutomationFinish, AutomationFinishMsg{}, true);
        } catch (const std::exception&) {
            // the master has stopped already
        }
        broker.doneBroker();
    });
    try {
        master.hello();
        EXPECT_EQ(master.call(M2S_Automation, AutomationCallMsg{}, table, {S2M_AutomationFinish}),
                  uint32_t{S2M_AutomationFinish});
    } catch (const std::exception& e) {
        ADD_FAILURE() << "master side: " << e.what();
    }
    // The stop precedes the join because the program thread may still be waiting for a message.
    master.stop();
    program.join();
    return master.served();
}

} // namespace Vemra::RPC::Testing
