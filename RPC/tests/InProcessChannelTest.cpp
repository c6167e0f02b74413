// Both ends in one process, the program's end on a second thread: the row forms of
// the plug-in's streams, the program's patience flag, and streams of nothing.

#include "ChannelTestSupport.h"
#include "rpc/Messages.h"
#include "rpc/RpcMasterBroker.h"
#include "rpc/RpcSlaveBroker.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace Vemra::RPC;
using namespace Vemra::RPC::Testing;

struct Ends {
    explicit Ends(WakeMode mode) : master([] { return true; })
    {
        master.initBroker(folder.channelPath(), mode);
        slave.initBroker(folder.channelPath());
    }

    // The program's side of the hello.
    void answerHello()
    {
        ASSERT_TRUE(slave.slave_wait(5000));
        ASSERT_EQ(slave.message_code(), uint32_t{M2S_Init});
        slave.send_message(S2M_Inited, InitedMsg{});
    }

    TempFolder folder;
    RpcMasterBroker master;
    RpcSlaveBroker slave;
};

// Three-byte rows lying five bytes apart travel packed, and come back into place
// without touching the gaps.
TEST(InProcessChannel, RowFormsPackAndUnpack)
{
    Ends ends(WakeMode::Semaphore);
    constexpr size_t RowSize = 3, Rows = 4, RowBytes = 5;
    std::vector<uint8_t> strided(Rows * RowBytes);
    for (size_t i = 0; i < strided.size(); ++i)
        strided[i] = static_cast<uint8_t>(i % RowBytes < RowSize ? i : 0xEE);
    const std::vector<uint8_t> packed = {0, 1, 2, 5, 6, 7, 10, 11, 12, 15, 16, 17};

    std::vector<uint8_t> received(Rows * RowSize);
    std::thread program([&] {
        ends.answerHello();
        ends.slave.send_message(S2M_LoadHandleMemory, nullptr, 0);
        ends.slave.receive_data_block(received.data(), received.size());
        ends.slave.send_message(S2M_StoreHandleMemory, nullptr, 0);
        ends.slave.send_data_block(received.data(), received.size());
    });
    ASSERT_TRUE(ends.master.connectToChild());
    ASSERT_TRUE(ends.master.send_message(M2S_Automation, AutomationCallMsg{}));
    ASSERT_EQ(ends.master.message_code(), uint32_t{S2M_LoadHandleMemory});
    ASSERT_TRUE(ends.master.send_data_block(strided.data(), RowSize, Rows, RowBytes));
    ASSERT_EQ(ends.master.message_code(), uint32_t{S2M_StoreHandleMemory});
    ASSERT_TRUE(ends.master.send_message(M2S_ClearToSend, nullptr, 0));
    std::vector<uint8_t> back(Rows * RowBytes, 0x77);
    ASSERT_TRUE(ends.master.receive_data_block(back.data(), RowSize, Rows, RowBytes));
    ends.master.disconnectFromChild();
    program.join();

    EXPECT_EQ(received, packed);
    for (size_t i = 0; i < back.size(); ++i)
        EXPECT_EQ(back[i], i % RowBytes < RowSize ? strided[i] : 0x77) << "byte " << i;
}

// The one request whose answer waits for the user keeps waiting past the time-out.
TEST(InProcessChannel, IgnoreFlagOutlastsTheTimeout)
{
    Ends ends(WakeMode::SpinLock);
    ends.slave.setReplyTimeout(std::chrono::milliseconds(30));
    std::atomic<bool> answered{false};
    std::thread program([&] {
        ends.answerHello();
        ends.slave.send_message(S2M_ColorServicesReq, nullptr, 0, true);
        answered = ends.slave.message_code() == M2S_ColorServicesReply;
        ends.slave.send_message(S2M_Progress, nullptr, 0);
    });
    ASSERT_TRUE(ends.master.connectToChild());
    ASSERT_TRUE(ends.master.send_message(M2S_Automation, AutomationCallMsg{}));
    ASSERT_EQ(ends.master.message_code(), uint32_t{S2M_ColorServicesReq});
    std::this_thread::sleep_for(std::chrono::milliseconds(150)); // the user picks a colour
    ASSERT_TRUE(ends.master.send_message(M2S_ColorServicesReply, nullptr, 0));
    ends.master.disconnectFromChild();
    program.join();
    EXPECT_TRUE(answered);
}

void noteSignal(int) {}

// sem_timedwait is never restarted after a signal handler; the host may run handlers
// (SIGCHLD, timers) at any time, and a wait must simply go on.
TEST(InProcessChannel, WaitsGoOnThroughSignals)
{
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

    Ends ends(WakeMode::Semaphore);
    ends.slave.setReplyTimeout(std::chrono::seconds(5));
    const pthread_t masterThread = ::pthread_self();
    std::thread program([&] {
        try {
            ends.answerHello();
            for (int i = 0; i < 50; ++i) {
                ::pthread_kill(masterThread, SIGUSR1);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ends.slave.send_message(S2M_AutomationFinish, AutomationFinishMsg{});
        } catch (const std::exception&) {
            // The master gave up; its failure is reported below.
        }
    });
    ASSERT_TRUE(ends.master.connectToChild());
    EXPECT_NO_THROW(EXPECT_TRUE(ends.master.send_message(M2S_Automation, AutomationCallMsg{})));
    EXPECT_EQ(ends.master.message_code(), uint32_t{S2M_AutomationFinish});
    ends.master.disconnectFromChild();
    program.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
}

// The program reads the wake-up mode once; a spin byte changed later (a damaged or
// hostile pad) must not make it post semaphores it never opened.
TEST(InProcessChannel, ModeIsFixedWhenTheChannelIsMapped)
{
    Ends ends(WakeMode::SpinLock);
    std::thread host([&] {
        for (int answer = 0; answer < 2; ++answer) {
            if (!ends.master.timedWaitMaster(5000))
                return;
            ends.master.pad().header()[40] = std::byte{0};
            ends.master.pad().set_message_code(M2S_Void);
            ends.master.pad().set_data_size(0);
            ends.master.postSlave();
        }
    });
    EXPECT_TRUE(ends.slave.send_message(S2M_Progress, nullptr, 0));
    EXPECT_TRUE(ends.slave.send_message(S2M_Progress, nullptr, 0));
    host.join();
    EXPECT_EQ(ends.slave.wake_mode(), WakeMode::SpinLock);
}

TEST(InProcessChannel, EmptyStreamsMoveNothing)
{
    Ends ends(WakeMode::Semaphore);
    int value = 0;
    ends.master.pad().set_message_code(M2S_Void);
    EXPECT_TRUE(ends.master.send_data_block(&value, uint64_t{0}));
    EXPECT_TRUE(ends.slave.send_data_block(&value, 0));
    EXPECT_EQ(ends.master.message_code(), uint32_t{M2S_Void}) << "no message was written";
    EXPECT_FALSE(ends.master.receive_data_block(&value, uint64_t{0}));
    EXPECT_FALSE(ends.master.receive_data_block(nullptr, uint64_t{4}));
    EXPECT_FALSE(ends.master.send_data_block(nullptr, uint64_t{4}));
    EXPECT_FALSE(ends.slave.receive_data_block(&value, 0));
    EXPECT_FALSE(ends.slave.receive_data_block(nullptr, 4));
    EXPECT_FALSE(ends.slave.send_data_block(nullptr, 4));
}

} // namespace
