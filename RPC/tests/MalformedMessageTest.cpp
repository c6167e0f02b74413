// Malformed messages in each direction end in the channel's error, never in a crash
// or a hang. The side under test is a real broker; the peer is played in a second
// thread that writes the pad by hand. Neither side may end the process: the plug-in
// runs inside the host, which holds the user's unsaved work.

#include "ChannelTestSupport.h"
#include "rpc/Messages.h"
#include "rpc/ProtocolError.h"
#include "rpc/RpcMasterBroker.h"
#include "rpc/RpcSlaveBroker.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace Vemra::RPC;
using namespace Vemra::RPC::Testing;

// One answer of the played peer: what it writes into the pad, and whether it wakes the
// side under test afterwards.
struct Step {
    // The pad is passed by value, yet what a step writes reaches the other side, because a copy of
    // it still refers to the same channel memory.
    std::function<void(RpcMsgPad)> write;
    // With false the step uses up one message and leaves the sender waiting, so the sender has to
    // end its wait by itself.
    bool wake = true;
};

// A message as a peer writes it: the data size field may lie about the data.
Step answer(uint32_t code, uint32_t dataSize = 0, uint32_t block = 0, uint32_t sizeField = 0)
{
    // The values are captured by copy because the step runs later, on the peer's thread, when the
    // arguments of this call are gone.
    return {[=](RpcMsgPad pad) {
        pad.set_msg_block(block);
        pad.set_message_code(code);
        // Zero for sizeField means an honest field that repeats dataSize. With dataSize 20 and
        // sizeField 48 the record claims 48 bytes while the pad announces 20.
        const uint32_t field = sizeField ? sizeField : dataSize;
        std::memcpy(pad.data(), &field, sizeof field);
        pad.set_data_size(dataSize);
    }};
}

// Overwrites four header bytes at a byte offset without going through the pad's setters, so a case
// can set words that an ordinary message leaves alone.
Step setHeaderWord(size_t offset, uint32_t value, bool wake)
{
    return {[=](RpcMsgPad pad) { std::memcpy(pad.header() + offset, &value, sizeof value); }, wake};
}

// The peer receives the message but neither writes nor wakes, which drives the sender into its
// reply time-out.
Step silence()
{
    return {[](RpcMsgPad) {}, false};
}

// Both ends of one channel inside this process.
struct Rig {
    explicit Rig(WakeMode mode) : master([] { return true; })
    {
        // The master goes first because it creates the channel file that the slave then opens.
        master.initBroker(folder.channelPath(), mode);
        slave.initBroker(folder.channelPath());
        // Long enough that a slow peer thread never looks like a silent one.
        slave.setReplyTimeout(std::chrono::seconds(20));
    }

    // Declared before the brokers so that it is destroyed after them, once both have let go of the
    // channel file inside it.
    TempFolder folder;
    RpcMasterBroker master;
    RpcSlaveBroker slave;
};

// Bounds each wait of the played peer. If the side under test fails before it sends anything, the
// peer thread gives up after two seconds and the join in the test still returns.
constexpr int PeerWaitMs = 2000;

// Plays the program against a master under test. The steps move into the thread, but the rig is
// only referenced, so the caller must join the thread before the rig goes away.
std::thread playSlave(Rig& rig, std::vector<Step> steps)
{
    return std::thread([&rig, steps = std::move(steps)] {
        for (const Step& step : steps) {
            // Each step answers exactly one message, so a case that needs two answers must make
            // the side under test send twice.
            if (!rig.slave.slave_wait(PeerWaitMs))
                return;
            step.write(rig.slave.pad());
            if (!step.wake)
                continue;
            // The slave's two wake-ups are separate calls, and the one used must match the
            // channel's mode or the master would not notice the answer. On the master's side
            // postSlave serves both modes.
            if (rig.slave.wake_mode() == WakeMode::SpinLock)
                rig.slave.post_flag_master();
            else
                rig.slave.post_master_semaphore();
        }
    });
}

// The mirror of playSlave for a slave under test, with the same rule about the rig's lifetime.
std::thread playMaster(Rig& rig, std::vector<Step> steps)
{
    return std::thread([&rig, steps = std::move(steps)] {
        for (const Step& step : steps) {
            if (!rig.master.timedWaitMaster(PeerWaitMs))
                return;
            step.write(rig.master.pad());
            if (step.wake)
                rig.master.postSlave();
        }
    });
}

// Tells which exception type a case must end in, and with it how strictly expectError compares the
// text.
enum class Kind { Protocol, Runtime };

template <class Broker>
struct Case {
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    std::function<void(Broker&)> action;
    // An empty list means that the call must fail before it waits for an answer, since nobody
    // would give one.
    std::vector<Step> peer;
    // For Kind::Protocol a part of the exception's text, for Kind::Runtime the whole of it.
    const char* error;
    Kind kind;
};

// Shared by the stream cases and sized for the largest announced stream that gets as far as a
// block: 0x800000 bytes fit into its 0x800002. The over-limit cases announce far more than it
// holds, so they rely on being refused before any byte is touched.
std::vector<std::byte> buffer(0x400001 * 2);

// Each row is built so that only the named check can stop it. StreamSentWithoutClearToSend sends
// 0x400001 bytes, one more than a block holds, so a second block is due, and the peer's
// S2M_Progress stands where S2M_ClearToSend is needed. RowsOverflow asks for 2^20 rows of 2^20
// bytes, 2^40 in all, beyond what an unsigned can count.
const std::vector<Case<RpcMasterBroker>> masterCases = {
    {"AnswerCodeOutOfRange", [](auto& m) { m.send_message(M2S_Automation, AutomationCallMsg{}); },
     {answer(999)}, "RpcMasterBroker: Synchronization error", Kind::Runtime},
    {"AnswerCodeZero", [](auto& m) { m.send_message(M2S_Automation, AutomationCallMsg{}); },
     {answer(0)}, "RpcMasterBroker: Synchronization error", Kind::Runtime},
    {"AnswerWithMasterCode", [](auto& m) { m.send_message(M2S_Automation, AutomationCallMsg{}); },
     {answer(M2S_Void)}, "RpcMasterBroker: Synchronization error", Kind::Runtime},
    {"RecordOfWrongSize",
     [](auto& m) {
         // The answer's code is a valid one, so this call returns normally and the error has to
         // come from load.
         m.send_message(M2S_Automation, AutomationCallMsg{});
         AutomationFinishMsg finish;
         m.load(finish);
     },
     {answer(S2M_AutomationFinish, 40)}, "SimpleMsgBase::load failed -- invalid size", Kind::Runtime},
    {"RecordShorterThanItsSize",
     [](auto& m) {
         m.send_message(M2S_Automation, AutomationCallMsg{});
         AutomationFinishMsg finish;
         // The size field says 48 but only 20 bytes arrived, so load must stop at the missing data
         // instead of reading on past it.
         m.load(finish);
     },
     {answer(S2M_AutomationFinish, 20, 0, 48)}, "SimpleMsgBase::load failed -- small buffer", Kind::Runtime},
    {"StreamBlockWithWrongCode",
     [](auto& m) {
         // The peer's answer to this message is already the first block of the stream, and
         // receive_data_block finds it in the pad.
         m.send_message(M2S_ClearToSend, nullptr, 0);
         m.receive_data_block(buffer.data(), 100);
     },
     {answer(S2M_Progress, 100)}, "message_code() == S2M_DataStream", Kind::Protocol},
    {"StreamBlockEmpty",
     [](auto& m) {
         // An empty block would bring the stream no nearer to its end, so it counts as an error
         // and not as a pause.
         m.send_message(M2S_ClearToSend, nullptr, 0);
         m.receive_data_block(buffer.data(), 100);
     },
     {answer(S2M_DataStream, 0)}, "block_size > 0", Kind::Protocol},
    {"StreamBlockLargerThanPad",
     [](auto& m) {
         m.send_message(M2S_ClearToSend, nullptr, 0);
         // The announced size is larger than the block's 0x400001 bytes, so the limit of the pad
         // has to catch the block, not the comparison with the stream's size.
         m.receive_data_block(buffer.data(), 0x800000);
     },
     {answer(S2M_DataStream, 0x400001)}, "block_size <= RpcMsgPad::MaxDataSize", Kind::Protocol},
    {"StreamBlockLargerThanPadHeaderAllows",
     [](auto& m) {
         m.send_message(M2S_ClearToSend, nullptr, 0);
         m.receive_data_block(buffer.data(), 1000);
     },
     {{[](RpcMsgPad pad) {
          // Lowers the limit kept in the pad's header to 100. The block of 200 then passes both
          // the fixed maximum and the 1000 announced bytes, and fails only against the header.
          const uint32_t smaller = 100;
          std::memcpy(pad.header() + 4, &smaller, sizeof smaller);
          answer(S2M_DataStream, 200).write(pad);
      }}},
     "block_size <= pad()->get_max_data_size()", Kind::Protocol},
    {"StreamStartsWithBlockOne",
     [](auto& m) {
         m.send_message(M2S_ClearToSend, nullptr, 0);
         // Size and code are right; only the number is wrong, as blocks are counted from 0.
         m.receive_data_block(buffer.data(), 100);
     },
     {answer(S2M_DataStream, 100, 1)}, "pad()->get_msg_block() == block_number", Kind::Protocol},
    {"StreamLongerThanAnnounced",
     [](auto& m) {
         m.send_message(M2S_ClearToSend, nullptr, 0);
         m.receive_data_block(buffer.data(), 100);
     },
     {answer(S2M_DataStream, 200)}, "block_size <= size", Kind::Protocol},
    {"StreamBlockOutOfOrder",
     [](auto& m) {
         m.send_message(M2S_ClearToSend, nullptr, 0);
         // Ten bytes more than one block, so the stream needs two. Block 0 is accepted, then the
         // second arrives as number 2 where 1 is due.
         m.receive_data_block(buffer.data(), 0x400000 + 10);
     },
     {answer(S2M_DataStream, 0x400000, 0), answer(S2M_DataStream, 10, 2)}, "pad()->get_msg_block() == block_number",
     Kind::Protocol},
    {"StreamSentWithoutClearToSend", [](auto& m) { m.send_data_block(buffer.data(), uint64_t{0x400001}); },
     {answer(S2M_Progress)}, "first_pass || message_code() == S2M_ClearToSend", Kind::Protocol},
    {"OwnCodeOutOfRange", [](auto& m) { m.send_message(S2M_Inited, nullptr, 0); }, {},
     "M2S_First < id && id < M2S_Last", Kind::Protocol},
    {"OwnMessageTooLarge", [](auto& m) { m.send_message(M2S_Void, buffer.data(), 0x400001); }, {},
     "buff_len <= RpcMsgPad::MaxDataSize", Kind::Protocol},
    {"OwnMessageWithoutData", [](auto& m) { m.send_message(M2S_Void, nullptr, 8); }, {}, "buff", Kind::Protocol},
    {"SendStreamOverLimit", [](auto& m) { m.send_data_block(buffer.data(), uint64_t{0x40000001}); }, {},
     "RpcMasterBroker: data size > RpcMsgPad::MaxDataStreamSize", Kind::Runtime},
    {"ReceiveStreamOverLimit", [](auto& m) { m.receive_data_block(buffer.data(), uint64_t{0x40000001}); }, {},
     "RpcMasterBroker: data size > RpcMsgPad::MaxDataStreamSize", Kind::Runtime},
    {"RowsOverflow", [](auto& m) { m.receive_data_block(buffer.data(), size_t{1} << 20, size_t{1} << 20, size_t{1} << 20); },
     {}, "size2 < (size_t)std::numeric_limits<unsigned>::max()", Kind::Protocol},
    {"RowStrideShorterThanRow", [](auto& m) { m.send_data_block(buffer.data(), size_t{100}, size_t{2}, size_t{50}); },
     {}, "rowbytes >= rowsize", Kind::Protocol},
};

// The same ideas seen from the program's side. In HostFailureWord the peer sets the header word at
// offset 36 and wakes nobody, so the slave must notice it during its own wait, long before the
// rig's 20 seconds are over.
const std::vector<Case<RpcSlaveBroker>> slaveCases = {
    {"AnswerCodeOutOfRange", [](auto& s) { s.send_message(S2M_Progress, nullptr, 0); }, {answer(999)},
     "RpcSlaveBroker: Synchronization error", Kind::Runtime},
    {"AnswerWithSlaveCode", [](auto& s) { s.send_message(S2M_Progress, nullptr, 0); }, {answer(S2M_Return)},
     "RpcSlaveBroker: Synchronization error", Kind::Runtime},
    {"HostFailureWord", [](auto& s) { s.send_message(S2M_Progress, nullptr, 0); }, {setHeaderWord(36, 1, false)},
     "Fatal error in host process\nCan't continue", Kind::Runtime},
    {"NoAnswer",
     [](auto& s) {
         // Replaces the rig's 20 seconds, so that the silent peer leads to the time-out quickly.
         s.setReplyTimeout(std::chrono::milliseconds(200));
         s.send_message(S2M_Progress, nullptr, 0);
     },
     {silence()}, "RpcSlaveBroker: Timeout", Kind::Runtime},
    {"StopFoundBeforeSend",
     [](auto& s) {
         // Both ends share the pad, so the slave can plant the stop itself. send_message must look
         // at the code already there before it writes its own, and nothing reaches the peer.
         s.pad().set_message_code(M2S_Stop);
         s.send_message(S2M_Progress, nullptr, 0);
     },
     {}, "send_message: M2S_Stop encountered", Kind::Runtime},
    {"RecordOfWrongSize",
     [](auto& s) {
         s.send_message(S2M_Progress, nullptr, 0);
         AutomationCallMsg call;
         s.load(call);
     },
     {answer(M2S_Automation, 100)}, "SimpleMsgBase::load failed -- invalid size", Kind::Runtime},
    {"StreamBlockWithWrongCode",
     [](auto& s) {
         // The request takes the place of a clear-to-send: the master's answer to it is the first
         // block.
         s.send_message(S2M_LoadHandleMemory, nullptr, 0);
         s.receive_data_block(buffer.data(), 100);
     },
     {answer(M2S_Void, 100)}, "message_code() == M2S_DataStream", Kind::Protocol},
    {"StreamBlockEmpty",
     [](auto& s) {
         s.send_message(S2M_LoadHandleMemory, nullptr, 0);
         s.receive_data_block(buffer.data(), 100);
     },
     {answer(M2S_DataStream, 0)}, "block_size > 0", Kind::Protocol},
    {"StreamBlockLargerThanPad",
     [](auto& s) {
         s.send_message(S2M_LoadHandleMemory, nullptr, 0);
         // The block's 0x7FFFFFFF bytes exceed the announced size as well; the expected text shows
         // that the pad's limit is checked first.
         s.receive_data_block(buffer.data(), 0x800000);
     },
     {answer(M2S_DataStream, 0x7FFFFFFF)}, "block_size <= RpcMsgPad::MaxDataSize", Kind::Protocol},
    {"StreamStartsWithBlockOne",
     [](auto& s) {
         s.send_message(S2M_LoadHandleMemory, nullptr, 0);
         s.receive_data_block(buffer.data(), 100);
     },
     {answer(M2S_DataStream, 100, 1)}, "bnum == block_number", Kind::Protocol},
    {"StreamLongerThanAnnounced",
     [](auto& s) {
         s.send_message(S2M_LoadHandleMemory, nullptr, 0);
         // The block is a single byte longer than announced, the smallest excess that must be
         // refused.
         s.receive_data_block(buffer.data(), 100);
     },
     {answer(M2S_DataStream, 101)}, "block_size <= size", Kind::Protocol},
    {"StreamBlockOutOfOrder",
     [](auto& s) {
         s.send_message(S2M_LoadHandleMemory, nullptr, 0);
         // The second block repeats number 0 where 1 is due, so a block delivered twice is refused
         // like one that was skipped.
         s.receive_data_block(buffer.data(), 0x400000 + 10);
     },
     {answer(M2S_DataStream, 0x400000, 0), answer(M2S_DataStream, 10, 0)}, "bnum == block_number", Kind::Protocol},
    {"StreamSentWithoutClearToSend", [](auto& s) { s.send_data_block(buffer.data(), 0x400001); }, {answer(M2S_Void)},
     "first_pass || message_code() == M2S_ClearToSend", Kind::Protocol},
    {"OwnCodeOutOfRange", [](auto& s) { s.send_message(M2S_Void, nullptr, 0); }, {},
     "S2M_First < id && id < S2M_Last", Kind::Protocol},
    {"OwnMessageTooLarge", [](auto& s) { s.send_message(S2M_Progress, buffer.data(), 0x400001); }, {},
     "buff_len <= RpcMsgPad::MaxDataSize", Kind::Protocol},
    {"SendStreamOverLimit", [](auto& s) { s.send_data_block(buffer.data(), 0x40000001); }, {},
     "RpcSlaveBroker: data size > RpcMsgPad::MaxDataStreamSize", Kind::Runtime},
    {"ReceiveStreamOverLimit", [](auto& s) { s.receive_data_block(buffer.data(), 0x40000001); }, {},
     "RpcSlaveBroker: data size > RpcMsgPad::MaxDataStreamSize", Kind::Runtime},
};

// Runs the action on the calling thread and compares what it throws. It records failures without
// throwing, so the caller goes on to join its peer thread.
template <class Broker>
void expectError(const Case<Broker>& c, Broker& broker)
{
    try {
        c.action(broker);
        ADD_FAILURE() << "no error";
    } catch (const ProtocolError& e) {
        EXPECT_EQ(c.kind, Kind::Protocol) << e.what();
        // Looks for the failed condition anywhere in the text, so whatever else the exception
        // reports does not matter.
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(c.kind, Kind::Runtime) << e.what();
        EXPECT_EQ(std::string(e.what()), c.error);
    }
}

using Param = std::tuple<WakeMode, size_t>;

// Builds names such as Semaphore_AnswerCodeZero, so a failing test shows its mode and its row
// instead of a bare index.
template <class Broker>
std::string paramName(const testing::TestParamInfo<Param>& info, const std::vector<Case<Broker>>& cases)
{
    const auto [mode, index] = info.param;
    return std::string(mode == WakeMode::Semaphore ? "Semaphore_" : "SpinLock_") + cases[index].name;
}

// Each direction has its own fixture because the index in Param counts rows of a different table.
class MalformedToMaster : public testing::TestWithParam<Param> {};
class MalformedToSlave : public testing::TestWithParam<Param> {};

TEST_P(MalformedToMaster, EndsInTheChannelError)
{
    const auto [mode, index] = GetParam();
    const auto& c = masterCases[index];
    // A fresh channel for each case, so header words changed by one cannot disturb the next.
    Rig rig(mode);
    // The peer must be running before the action starts, because the action blocks until it is
    // answered.
    std::thread peer = playSlave(rig, c.peer);
    expectError(c, rig.master);
    peer.join();
}

TEST_P(MalformedToSlave, EndsInTheChannelError)
{
    const auto [mode, index] = GetParam();
    const auto& c = slaveCases[index];
    Rig rig(mode);
    std::thread peer = playMaster(rig, c.peer);
    expectError(c, rig.slave);
    // The thread must be joined here: it still refers to the rig, and destroying a joinable
    // std::thread ends the process.
    peer.join();
}

// Combine pairs both wake modes with every row index, so a row added to the table is tested twice
// without further changes.
INSTANTIATE_TEST_SUITE_P(Table, MalformedToMaster,
                         testing::Combine(testing::Values(WakeMode::Semaphore, WakeMode::SpinLock),
                                          testing::Range<size_t>(0, masterCases.size())),
                         [](const auto& info) { return paramName(info, masterCases); });
INSTANTIATE_TEST_SUITE_P(Table, MalformedToSlave,
                         testing::Combine(testing::Values(WakeMode::Semaphore, WakeMode::SpinLock),
                                          testing::Range<size_t>(0, slaveCases.size())),
                         [](const auto& info) { return paramName(info, slaveCases); });

} // namespace
