// Each side notices within a bounded time that the other process has vanished:
// the program ends with status 1 after its alert, the plug-in's broker returns false.

#include "ChannelTestSupport.h"
#include "rpc/Messages.h"
#include "rpc/RpcMasterBroker.h"
#include "rpc/RpcSlaveBroker.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Vemra::RPC;
using namespace Vemra::RPC::Testing;

constexpr auto Bound = std::chrono::seconds(5);

class PeerGone : public testing::TestWithParam<WakeMode> {};

std::string modeName(const testing::TestParamInfo<WakeMode>& info)
{
    return info.param == WakeMode::Semaphore ? "Semaphore" : "SpinLock";
}

// The test process starts both: the master (a stand-in for the host) and the slave.
// The master is killed while the slave waits for its answer to the hello; it stays a
// zombie (not reaped) until the slave has ended, which must count as gone.
TEST_P(PeerGone, SlaveEndsWithStatusOneWhenHostIsKilled)
{
    const WakeMode mode = GetParam();
    TempFolder folder;
    const std::string path = folder.channelPath();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);

    ForkedProcess host([&] {
        ::close(ready[0]);
        RpcMasterBroker master([] { return true; });
        master.initBroker(path, mode);
        (void)!::write(ready[1], "i", 1);
        if (!master.connectToChild())
            return 1;
        (void)!::write(ready[1], "c", 1);
        for (;;)
            ::pause();
    });
    ::close(ready[1]);
    char step = 0;
    ASSERT_EQ(::read(ready[0], &step, 1), 1);
    ASSERT_EQ(step, 'i');

    ForkedProcess program([&] {
        RpcSlaveBroker slave;
        slave.initBroker(path);
        if (!slave.slave_wait(5000) || slave.message_code() != M2S_Init)
            return 10;
        slave.send_message(S2M_Inited, InitedMsg{});
        return 11; // the host never answers: send_message must not return
    });
    ASSERT_EQ(::read(ready[0], &step, 1), 1);
    ASSERT_EQ(step, 'c');
    ::close(ready[0]);

    host.kill(SIGKILL);
    const auto status = program.waitFor(Bound);
    ASSERT_TRUE(status.has_value()) << "the program did not notice the host's end";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
}

enum class DeathPoint { DuringCall, DuringStream };

struct DeathCase {
    WakeMode mode;
    DeathPoint point;
};

class ChildGone : public testing::TestWithParam<DeathCase> {};

void PrintTo(const DeathCase& c, std::ostream* out)
{
    *out << (c.mode == WakeMode::Semaphore ? "semaphore mode, " : "spin-lock mode, ")
         << (c.point == DeathPoint::DuringCall ? "during a call" : "during a stream");
}

TEST_P(ChildGone, MasterReturnsFalseWhenChildIsKilled)
{
    const auto [mode, point] = GetParam();
    TempFolder folder;
    const std::string path = folder.channelPath();
    std::optional<ForkedProcess> child;
    RpcMasterBroker master([&] { return child->running(); });
    ASSERT_TRUE(master.initBroker(path, mode));
    child.emplace([&] {
        RpcSlaveBroker slave;
        slave.initBroker(path);
        if (!slave.slave_wait(5000) || slave.message_code() != M2S_Init)
            return 10;
        slave.send_message(S2M_Inited, InitedMsg{});
        if (point == DeathPoint::DuringStream) {
            // Take the first block of a long stream, then vanish instead of the ClearToSend.
            slave.send_message(S2M_LoadHandleMemory, SizeRequest{.bytes = 3 * RpcMsgPad::MaxDataSize});
        }
        ::kill(::getpid(), SIGKILL);
        return 11;
    });
    ASSERT_TRUE(master.connectToChild());

    if (point == DeathPoint::DuringCall) {
        EXPECT_FALSE(master.send_message(M2S_Automation, AutomationCallMsg{}));
    } else {
        ASSERT_TRUE(master.send_message(M2S_Automation, AutomationCallMsg{}));
        ASSERT_EQ(master.message_code(), S2M_LoadHandleMemory);
        const auto bytes = pattern(3 * RpcMsgPad::MaxDataSize, 1);
        EXPECT_FALSE(master.send_data_block(bytes.data(), bytes.size()));
    }
    const auto status = child->waitFor(Bound);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status));
}

INSTANTIATE_TEST_SUITE_P(Modes, PeerGone, testing::Values(WakeMode::Semaphore, WakeMode::SpinLock), modeName);
INSTANTIATE_TEST_SUITE_P(Modes, ChildGone,
                         testing::Values(DeathCase{WakeMode::Semaphore, DeathPoint::DuringCall},
                                         DeathCase{WakeMode::Semaphore, DeathPoint::DuringStream},
                                         DeathCase{WakeMode::SpinLock, DeathPoint::DuringCall},
                                         DeathCase{WakeMode::SpinLock, DeathPoint::DuringStream}));

} // namespace
