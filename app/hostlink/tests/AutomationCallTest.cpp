// Automation calls through the real program (its test build): the message the entry
// receives, what travels back, the host calls a run makes, and the ways a run fails.

#include "TestAutomation.h"
#include "rpc/Messages.h"
#include "rpctest/TestMaster.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Vemra::RPC;
using namespace Vemra::RPC::Testing;

const std::string TestApp = GRANDISOR_BINARY_DIR "/tests/grandisor-app-test";
// The offscreen platform lets the program run without a display; several tests below read the
// channel log.
const std::vector<std::string> Environment = {"QT_QPA_PLATFORM=offscreen", "VEMRA_RPC_LOG=1"};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

AutomationCallMsg automationCall(const char* caller, const char* selector)
{
    // A caller other than kPSPhotoshopCaller leaves the action parameter fields as the message's
    // own initial values; OtherCallersGetNoActionParameters relies on this.
    AutomationCallMsg call;
    setTextField(call.caller, caller);
    setTextField(call.selector, selector);
    call.self = TestAutomation::Self;
    call.globals = TestAutomation::Globals;
    // Compared as std::string, so the text decides and not the address of the literal.
    if (std::string(caller) == kPSPhotoshopCaller) {
        call.hasActionParameters = 1;
        call.playInfo = plugInDialogSilent;
        call.descriptor = TestAutomation::Descriptor;
    }
    return call;
}

// One running test program with its channel greeted and ready for calls. A test may make several
// calls in a row and ends with stop(), which also checks the exit status.
struct Program {
    Program()
    {
        master.start(TestApp, Environment);
        master.hello();
    }

    // One automation call served from `table`; the finish record.
    AutomationFinishMsg run(const char* caller, const char* selector, const TestMaster::RequestTable& table = {})
    {
        // The call answers the program's requests from the table until the finish message arrives.
        // Its record is then loaded from the broker, before another call uses the channel.
        const uint32_t end = master.call(M2S_Automation, automationCall(caller, selector), table,
                                         {S2M_AutomationFinish});
        EXPECT_EQ(end, uint32_t{S2M_AutomationFinish});
        AutomationFinishMsg finish;
        master.broker().load(finish);
        return finish;
    }

    void stop()
    {
        master.stop();
        EXPECT_EQ(master.waitForExit(), 0);
    }

    TestMaster master;
};

TEST(AutomationCall, DoItCarriesActionParametersBothWays)
{
    Program program;
    const AutomationFinishMsg finish = program.run(kPSPhotoshopCaller, kPSDoIt);
    EXPECT_EQ(finish.result, 0);
    EXPECT_EQ(finish.hasActionParameters, 1u);
    // The 8 added to the descriptor that was sent shows that the value comes from the entry's
    // change and is not the request echoed back.
    EXPECT_EQ(finish.descriptor, TestAutomation::Descriptor + 8);
    EXPECT_EQ(finish.recordInfo, 1);
    program.stop();
}

TEST(AutomationCall, OtherCallersGetNoActionParameters)
{
    Program program;
    const AutomationFinishMsg finish = program.run(kSPAccessCaller, "message");
    EXPECT_EQ(finish.result, 0);
    EXPECT_EQ(finish.hasActionParameters, 0u);
    EXPECT_EQ(finish.descriptor, 0u);
    EXPECT_EQ(finish.recordInfo, 0);
    program.stop();
}

TEST(AutomationCall, TwoCallsInARowPassThroughIdle)
{
    Program program;
    EXPECT_EQ(program.run(kSPAccessCaller, "message").result, 0);
    EXPECT_EQ(program.run(kPSPhotoshopCaller, kPSDoIt).result, 0);
    // The program has to exit before its log is read, so that the log holds both runs.
    program.stop();
    const std::string log = TestMaster::readFile(program.master.channelLogPath());
    size_t starts = 0;
    // Each search resumes one character after the last hit, so a marker is counted once.
    for (size_t at = log.find("Slave: Ev_Start"); at != std::string::npos; at = log.find("Slave: Ev_Start", at + 1))
        ++starts;
    EXPECT_EQ(starts, 2u);
}

TEST(AutomationCall, MemoryBlocksAreServedInsideTheProgram)
{
    Program program;
    EXPECT_EQ(program.run(kSPAccessCaller, "memory").result, 0);
    // No request table was given and nothing was served, so the memory calls did not reach the
    // host side.
    EXPECT_TRUE(program.master.served().empty());
    program.stop();
}

// SuspendHistory inside SuspendHistory: the host calls back into the plug-in, which
// serves the program's requests in a nested loop until the callback returns.
TEST(AutomationCall, NestedSuspendHistoryServesEveryInnerRequest)
{
    Program program;
    // Filled by the suspendHistory handler as each callback returns, so the inner result comes
    // before the outer one.
    std::vector<int32_t> callbackResults;
    std::vector<uint32_t> events;
    TestMaster::RequestTable table;
    table[S2M_AcquireOrReleaseSuite] = [](TestMaster& m) {
        // The suite name is text in a 256-byte field at offset 5 of the 268-byte request.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.record<268>().at(5, 256))), kPSActionControlSuiteName);
        m.answer(M2S_AcquireOrReleaseSuiteReply, WireRecord<8>{});
    };
    table[S2M_ActionControlProcs_Play] = [&events](TestMaster& m) {
        // The event id is at offset 32 of the request; collecting it shows which level each Play
        // came from.
        events.push_back(m.record<48>().get<uint32_t>(32));
        m.answer(M2S_ActionControlProcs_PlayReply, WireRecord<24>{});
    };
    table[S2M_ActionControlProcs_SuspendHistory] = TestMaster::suspendHistory(0, callbackResults);

    const AutomationFinishMsg finish = program.run(kSPAccessCaller, "history", table);
    // The entry packs two results into one number, one of them times 1000 plus the other; both are
    // 0 here.
    EXPECT_EQ(finish.result, 0 * 1000 + 0);
    EXPECT_EQ(events, (std::vector<uint32_t>{TestAutomation::OuterEvent, TestAutomation::InnerEvent}));
    EXPECT_EQ(callbackResults, (std::vector<int32_t>{TestAutomation::InnerResult, TestAutomation::OuterResult}));
    // The outer SuspendHistory is still unanswered while the three requests after it are served:
    // its own Play, the inner SuspendHistory and that one's Play.
    EXPECT_EQ(program.master.served(),
              (std::vector<uint32_t>{S2M_AcquireOrReleaseSuite, S2M_ActionControlProcs_SuspendHistory,
                                     S2M_ActionControlProcs_Play, S2M_ActionControlProcs_SuspendHistory,
                                     S2M_ActionControlProcs_Play}));
    program.stop();
}

TEST(AutomationCall, SuspendHistoryErrorsReachTheCaller)
{
    Program program;
    std::vector<int32_t> callbackResults;
    TestMaster::RequestTable table;
    table[S2M_AcquireOrReleaseSuite] = [](TestMaster& m) { m.answer(M2S_AcquireOrReleaseSuiteReply, WireRecord<8>{}); };
    table[S2M_ActionControlProcs_Play] = [](TestMaster& m) {
        m.answer(M2S_ActionControlProcs_PlayReply, WireRecord<24>{});
    };
    // The host reports the steps' failures as -25108, sign-extended.
    table[S2M_ActionControlProcs_SuspendHistory] = TestMaster::suspendHistory(-25108, callbackResults);
    // Both levels fail with the same code: -25108000 - 25108 = -25133108, which fits in 32 bits.
    // Had the sign been lost in 16 bits, each code would read 40428 and the sum would be 40468428.
    EXPECT_EQ(program.run(kSPAccessCaller, "history", table).result, -25108 * 1000 - 25108);
    program.stop();
}

TEST(AutomationCall, SpareSlotReturnsMinusOneAndSendsNothing)
{
    Program program;
    TestMaster::RequestTable table;
    table[S2M_AcquireOrReleaseSuite] = [](TestMaster& m) { m.answer(M2S_AcquireOrReleaseSuiteReply, WireRecord<8>{}); };
    EXPECT_EQ(program.run(kSPAccessCaller, "spare", table).result, -1);
    // Acquiring the suite is the only request, so the -1 was produced without asking the host.
    EXPECT_EQ(program.master.served(), std::vector<uint32_t>{S2M_AcquireOrReleaseSuite});
    program.stop();
}

// The ways a run ends the program: an escaping exception and the thrown form of a
// missing proc end it with 15 and the alert; a missing suite slot aborts it.
struct FatalCase {
    // Also becomes the name of the test instance, so it must be unique and hold only characters
    // that GoogleTest accepts in a name.
    const char* selector;
    // As waitForExit reports it: the exit status, or 128 plus the signal number, so an abort
    // (signal 6) is 134.
    int status;
    const char* output; // in the alert on standard error
    const char* log;    // in the channel log
};

void PrintTo(const FatalCase& c, std::ostream* out)
{
    *out << c.selector;
}

class FatalRun : public testing::TestWithParam<FatalCase> {};

TEST_P(FatalRun, EndsTheProgram)
{
    const FatalCase& c = GetParam();
    // Program is not used here, because its run() expects a finish message and its stop() an exit
    // status of 0.
    TestMaster master;
    master.start(TestApp, Environment);
    master.hello();
    TestMaster::RequestTable table;
    table[S2M_AcquireOrReleaseSuite] = [](TestMaster& m) { m.answer(M2S_AcquireOrReleaseSuiteReply, WireRecord<8>{}); };
    // The program ends during the call, so the call must throw. ADD_FAILURE records a run that
    // finished but does not leave the test, and the checks below still tell how the program ended.
    try {
        master.call(M2S_Automation, automationCall(kSPAccessCaller, c.selector), table, {S2M_AutomationFinish});
        ADD_FAILURE() << "the run finished";
    } catch (const std::runtime_error&) {
    }
    // Waiting comes before reading the two files, so that what the program wrote while ending is
    // in them.
    EXPECT_EQ(master.waitForExit(), c.status);
    const std::string output = TestMaster::readFile(master.outputPath());
    const std::string log = TestMaster::readFile(master.channelLogPath());
    EXPECT_TRUE(contains(output, c.output)) << output;
    // The abort case is left out, since it does not end through the alert.
    if (c.status == 15) {
        EXPECT_TRUE(contains(output, "RPC Error: ")) << output;
    }
    EXPECT_TRUE(contains(log, c.log)) << log;
}

// The lambda names each instance after its selector, so a failure shows as the way of ending and
// not as an index.
INSTANTIATE_TEST_SUITE_P(
    Cases, FatalRun,
    testing::Values(FatalCase{"throw", 15, "std::exception std::runtime_error: thrown by the test entry",
                              "std::exception std::runtime_error: thrown by the test entry"},
                    FatalCase{"undefined", 15, "Not implemented: glueSPUndefined",
                              "std::exception Vemra::RPC::not_implemented: glueSPUndefined"},
                    FatalCase{"missing", 128 + 6, "", "ASSERTION FAILED: RPC/GlueAPI:"}),
    [](const testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.selector); });

} // namespace
