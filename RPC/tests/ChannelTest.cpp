// Two processes talk over the channel the way the plug-in and the program do: the hello,
// an automation call, requests answered by data streams in both directions, the
// automation finish and the stop. The forked process is the program (slave).

#include "ChannelTestSupport.h"
#include "rpc/Messages.h"
#include "rpc/RpcMasterBroker.h"
#include "rpc/RpcSlaveBroker.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdio>

namespace {

using namespace Vemra::RPC;
using namespace Vemra::RPC::Testing;

// Both processes build the expected bytes from this seed themselves, so the receiver compares a
// stream with its own copy and not with something that travelled along.
constexpr uint32_t Seed = 7;

// The program's side: asks for a stream of `bytes` bytes, checks it, sends it back,
// then finishes the call with result 0 when everything matched. Exit status 0 when the
// conversation ended with the plug-in's stop.
int slaveConversation(const std::string& path, uint64_t bytes)
{
    RpcSlaveBroker slave;
    slave.setReplyTimeout(std::chrono::seconds(60));
    slave.initBroker(path);
    // Statuses 10, 11 and 12 name the step that failed (hello, automation call, stop) and 13 a
    // finished conversation with wrong data; ForkedProcess adds 98 for an exception.
    if (!slave.slave_wait(5000) || slave.message_code() != M2S_Init)
        return 10;
    InitMsg hello;
    slave.load(hello);
    InitedMsg answer;
    answer.slavePid = ::getpid();
    // send_message returns with the master's next message in the pad, so the code below is looked
    // at without another slave_wait.
    slave.send_message(S2M_Inited, answer);
    if (slave.message_code() != M2S_Automation)
        return 11;
    AutomationCallMsg call;
    slave.load(call);
    bool ok = textField(call.caller) == "PS Photoshop" && textField(call.selector) == "Do It";

    const SizeRequest request{.bytes = bytes};
    slave.send_message(S2M_LoadHandleMemory, request);
    Buffer received(bytes);
    if (bytes > 0) {
        // The receive stands before ok, since a false ok on its left would skip it and leave the
        // stream untaken while the master sends. A failed check is only noted, and the
        // conversation goes on to the finish.
        ok = slave.receive_data_block(received.data(), bytes) && ok;
        ok = ok && received == pattern(bytes, Seed);
    } else {
        // An empty stream has no data block: the master answers with M2S_Void instead.
        ok = ok && slave.message_code() == M2S_Void;
    }

    slave.send_message(S2M_StoreHandleMemory, request);
    if (bytes > 0) {
        ok = ok && slave.message_code() == M2S_ClearToSend;
        slave.send_data_block(received.data(), bytes);
    }
    // Stays 0 unless a four-byte M2S_Int32 came, so a wrong reply counts as a mismatch.
    int32_t verdict = 0;
    if (slave.message_code() == M2S_Int32 && slave.data_size() == sizeof verdict)
        std::memcpy(&verdict, slave.pad().data(), sizeof verdict);
    ok = ok && verdict == 1;

    AutomationFinishMsg finish;
    finish.result = ok ? 0 : 1;
    slave.send_message(S2M_AutomationFinish, finish);
    if (slave.message_code() != M2S_Stop)
        return 12;
    slave.doneBroker();
    return ok ? 0 : 13;
}

struct Case {
    WakeMode mode;
    uint64_t bytes;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << (c.mode == WakeMode::Semaphore ? "semaphore mode, " : "spin-lock mode, ") << c.bytes << " bytes";
}

// Google Test needs each name once, made of letters, digits and underscores, for example
// Semaphore_4194305Bytes.
std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.mode == WakeMode::Semaphore ? "Semaphore" : "SpinLock") + "_" +
           std::to_string(info.param.bytes) + "Bytes";
}

class Channel : public testing::TestWithParam<Case> {};

TEST_P(Channel, StreamsArriveByteExactBothWays)
{
    const auto [mode, bytes] = GetParam();
    TempFolder folder;
    const std::string path = folder.channelPath();
    // Empty at first because the channel has to exist before the fork, while the master already
    // needs its liveness callback; that callback dereferences child, so it may be asked only after
    // emplace. Declared before master, child is destroyed after it, and the folder last.
    std::optional<ForkedProcess> child;
    RpcMasterBroker master([&] { return child->running(); });
    ASSERT_TRUE(master.initBroker(path, mode));
    child.emplace([&] { return slaveConversation(path, bytes); });

    ASSERT_TRUE(master.connectToChild());
    AutomationCallMsg call;
    setTextField(call.caller, "PS Photoshop");
    setTextField(call.selector, "Do It");
    call.hasActionParameters = 1;
    ASSERT_TRUE(master.send_message(M2S_Automation, call));

    const Buffer expected = pattern(bytes, Seed);
    bool echoedExactly = false;
    AutomationFinishMsg finish;
    // Each answer sent brings the program's next request into the pad, so a pass serves one
    // message. The finish gets no answer here; disconnectFromChild follows it, and the program
    // expects M2S_Stop at that point.
    for (bool serving = true; serving;) {
        SizeRequest request;
        switch (master.message_code()) {
        case S2M_LoadHandleMemory:
            master.load(request);
            ASSERT_EQ(request.bytes, bytes);
            ASSERT_TRUE(bytes > 0 ? master.send_data_block(expected.data(), bytes)
                                  : master.send_message(M2S_Void, nullptr, 0));
            break;
        case S2M_StoreHandleMemory: {
            master.load(request);
            Buffer echo(request.bytes);
            if (request.bytes > 0) {
                ASSERT_TRUE(master.send_message(M2S_ClearToSend, nullptr, 0));
                ASSERT_TRUE(master.receive_data_block(echo.data(), request.bytes));
            }
            // Buffer compares the lengths first. The outcome goes to the program as 1 or 0 and is
            // checked here only after the loop, so a mismatch does not leave the program waiting.
            echoedExactly = echo == expected;
            const int32_t verdict = echoedExactly ? 1 : 0;
            ASSERT_TRUE(master.send_message(M2S_Int32, &verdict, sizeof verdict));
            break;
        }
        case S2M_AutomationFinish:
            master.load(finish);
            serving = false;
            break;
        default:
            FAIL() << "unexpected message " << master.message_code();
        }
    }
    master.disconnectFromChild();

    EXPECT_TRUE(echoedExactly);
    EXPECT_EQ(finish.result, 0) << "the program saw a different stream";
    const auto status = child->waitFor(std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    // Every wake-up was taken exactly once.
    EXPECT_EQ(master.pad().flag_master().load(), 0);
    EXPECT_EQ(master.pad().flag_slave().load(), 0);
}

// Both wake modes run with no bytes, 4 MiB, one byte more and 64 MiB. The odd size, 4194305, ends
// in a partial eight-byte word of the pattern.
INSTANTIATE_TEST_SUITE_P(Modes, Channel,
                         testing::Values(Case{WakeMode::Semaphore, 0}, Case{WakeMode::Semaphore, 0x400000},
                                         Case{WakeMode::Semaphore, 0x400001}, Case{WakeMode::Semaphore, 64u << 20},
                                         Case{WakeMode::SpinLock, 0}, Case{WakeMode::SpinLock, 0x400000},
                                         Case{WakeMode::SpinLock, 0x400001}, Case{WakeMode::SpinLock, 64u << 20}),
                         caseName);

} // namespace
