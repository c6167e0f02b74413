// grandisor-app as the plug-in's child, driven by the test master: the hello, the stop,
// the fatal ends of the loop and the start without arguments.

#include "rpc/ChannelLog.h"
#include "rpc/FilterMessages.h"
#include "rpc/Messages.h"

#include "pluginapi/PIAutomation.h"
#include "pluginapi/PIErrors.h"
#include "rpctest/TestMaster.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

namespace {

using namespace Vemra::RPC;
using namespace Vemra::RPC::Testing;

const std::string App = GRANDISOR_BINARY_DIR "/bin/grandisor-app";

// The program runs without a display and with debug lines in its channel log.
const std::vector<std::string> Environment = {"QT_QPA_PLATFORM=offscreen", "VEMRA_RPC_LOG=1"};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Sends a message after which the program ends without an answer. The program wakes
// us on its way out, so the master sees either the end or a wake-up without answer.
void sendExpectingTheEnd(TestMaster& master, uint32_t code, const void* record = nullptr, uint32_t size = 0)
{
    try {
        EXPECT_FALSE(master.broker().send_message(code, record, size));
    } catch (const std::runtime_error&) {
    }
}

class ProgramEntry : public testing::TestWithParam<WakeMode> {};

std::string modeName(const testing::TestParamInfo<WakeMode>& info)
{
    return info.param == WakeMode::Semaphore ? "Semaphore" : "SpinLock";
}

TEST_P(ProgramEntry, AnswersHelloWithItsProcessIdAndEndsWithZeroOnStop)
{
    TestMaster master(GetParam());
    master.start(App, Environment);
    const InitedMsg inited = master.hello();
    EXPECT_EQ(inited.slavePid, master.childPid());
    EXPECT_EQ(inited.zero, 0u);
    master.stop();
    EXPECT_EQ(master.waitForExit(), 0);

    const std::string log = TestMaster::readFile(master.channelLogPath());
    EXPECT_TRUE(contains(log, "[S]: selected EP # 0\n")) << log;
    EXPECT_TRUE(contains(log, "[S]: Slave: ~State_Active - 2\n")) << log;
    EXPECT_TRUE(contains(log, "[S]: work_as_slave: machine terminated\n")) << log;
    EXPECT_TRUE(contains(log, "[S]: [GlueMain] Finish\n")) << log;
    EXPECT_FALSE(contains(TestMaster::readFile(master.outputPath()), "RPC Error"));
}

INSTANTIATE_TEST_SUITE_P(Modes, ProgramEntry, testing::Values(WakeMode::Semaphore, WakeMode::SpinLock), modeName);

// Codes the program never expects at the head of its loop: replies, and codes it does
// not know. Each ends it with 15 and the alert on standard error, without waiting.
class UnexpectedCode : public testing::TestWithParam<uint32_t> {};

TEST_P(UnexpectedCode, EndsWithFifteenAndTheAlert)
{
    TestMaster master;
    master.start(App, Environment);
    master.hello();
    sendExpectingTheEnd(master, GetParam());
    EXPECT_EQ(master.waitForExit(), 15);

    const std::string text = "Unexpected message id = " + std::to_string(GetParam());
    const std::string output = TestMaster::readFile(master.outputPath());
    EXPECT_TRUE(contains(output, "RPC Error: ")) << output;
    EXPECT_TRUE(contains(output, "std::exception std::runtime_error: " + text)) << output;
    const std::string log = TestMaster::readFile(master.channelLogPath());
    EXPECT_TRUE(contains(log, product_banner())) << log;
    EXPECT_TRUE(contains(log, text)) << log;
}

INSTANTIATE_TEST_SUITE_P(Codes, UnexpectedCode,
                         testing::Values(uint32_t{M2S_Void}, uint32_t{M2S_Init}, uint32_t{M2S_ClearToSend},
                                         uint32_t{M2S_ActionControlProcs_PlayReply}, uint32_t{100}));

TEST(ProgramEntryHello, NoHelloWithinTheLimitEndsWithFifteen)
{
    TestMaster master;
    master.start(App, {"QT_QPA_PLATFORM=offscreen", "GRANDISOR_HELLO_WAIT_MS=200"});
    EXPECT_EQ(master.waitForExit(), 15);
    EXPECT_TRUE(contains(TestMaster::readFile(master.outputPath()), "Error connecting to master"));
}

TEST(ProgramEntryHello, HelloWithAnEntryOutsideTheTableEndsWithFifteen)
{
    TestMaster master;
    master.start(App, Environment);
    EXPECT_THROW(master.hello(2), std::runtime_error);
    EXPECT_EQ(master.waitForExit(), 15);
    EXPECT_TRUE(contains(TestMaster::readFile(master.outputPath()), "Error connecting to master"));
}

TEST(ProgramEntryHello, MissingChannelFileEndsWithFifteen)
{
    TestMaster master;
    master.startWith(App, {master.folder() + "/no-such-channel", master.channelLogPath(), master.appLogPath()},
                     Environment);
    EXPECT_EQ(master.waitForExit(), 15);
    EXPECT_TRUE(contains(TestMaster::readFile(master.outputPath()), "RPC Error: "));
}

// The plug-in's alien call ends the machine: the program leaves without an answer.
TEST(ProgramEntryHello, AlienCallEndsWithZero)
{
    TestMaster master;
    master.start(App, Environment);
    master.hello();
    sendExpectingTheEnd(master, M2S_AlienCall);
    EXPECT_EQ(master.waitForExit(), 0);
    EXPECT_TRUE(contains(TestMaster::readFile(master.channelLogPath()), "[S]: Slave: Ev_AlienCall\n"));
}

// The program's own automation entry acquires its six suites, answers a call that is not
// "Do It" or "About" with success, releases the suites and goes on waiting for the next call.
TEST(ProgramEntryHello, AutomationCallReachesTheProgramsEntry)
{
    TestMaster master;
    master.start(App, Environment);
    master.hello();
    AutomationCallMsg call;
    setTextField(call.caller, kSPAccessCaller);
    setTextField(call.selector, "Reload");
    TestMaster::RequestTable table;
    table[S2M_AcquireOrReleaseSuite] = [](TestMaster& m) { m.answer(M2S_AcquireOrReleaseSuiteReply, WireRecord<8>{}); };
    ASSERT_EQ(master.call(M2S_Automation, call, table, {S2M_AutomationFinish}), uint32_t{S2M_AutomationFinish});
    EXPECT_EQ(master.served(), std::vector<uint32_t>(12, S2M_AcquireOrReleaseSuite));
    AutomationFinishMsg finish;
    master.broker().load(finish);
    EXPECT_EQ(finish.result, 0);
    EXPECT_TRUE(master.childRunning());
    master.stop();
    EXPECT_EQ(master.waitForExit(), 0);
}

// This program has no filter of its own yet: a filter selector reaches the placeholder entry
// the hello chose, which answers with an error; the program goes on (About and Finish end it).
struct SelectorCase {
    uint32_t code;
    int32_t entryPoint;
    const char* place;
};

void PrintTo(const SelectorCase& c, std::ostream* out)
{
    *out << c.code << " to entry " << c.entryPoint;
}

class FilterSelector : public testing::TestWithParam<SelectorCase> {};

TEST_P(FilterSelector, IsAnsweredWithAnErrorFromThePlaceholderEntry)
{
    TestMaster master;
    master.start(App, Environment);
    master.hello(GetParam().entryPoint);
    int16_t result = 0;
    int64_t data = 0;
    if (GetParam().code == M2S_About) {
        AboutMsg about;
        about.data = 7;
        ASSERT_EQ(master.call(M2S_About, about, {}, {S2M_Return}), uint32_t{S2M_Return});
        ReturnMsg reply;
        master.broker().load(reply);
        result = reply.result;
        data = reply.data;
    } else {
        FilterSelectorMsg selector;
        selector.data = 7;
        ASSERT_EQ(master.call(GetParam().code, selector, {}, {S2M_Return}), uint32_t{S2M_Return});
        FilterReturnMsg reply;
        master.broker().load(reply);
        result = reply.result;
        data = reply.data;
    }
    EXPECT_EQ(result, kPIUserCanceledErr);
    EXPECT_EQ(data, 7) << "the data word comes back as it went";
    master.stop();
    EXPECT_EQ(master.waitForExit(), 0);
    const std::string log = TestMaster::readFile(master.channelLogPath());
    EXPECT_TRUE(contains(log, std::string("Error at this point: ") + GetParam().place)) << log;
    EXPECT_TRUE(contains(TestMaster::readFile(master.outputPath()), "this program has no filter window yet"));
}

INSTANTIATE_TEST_SUITE_P(Selectors, FilterSelector,
                         testing::Values(SelectorCase{M2S_About, 0, "RPC/GlueEntryPoint,"},
                                         SelectorCase{M2S_Parameters, 0, "RPC/GlueEntryPoint,"},
                                         SelectorCase{M2S_Start, 0, "RPC/GlueEntryPoint,"},
                                         SelectorCase{M2S_Continue, 1, "RPC/GlueEntryPoint2"},
                                         SelectorCase{M2S_Finish, 1, "RPC/GlueEntryPoint2"}));

class WithoutArguments : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(WithoutArguments, ShowsTheInstallHintAndEndsWith255)
{
    TestMaster master;
    master.startWith(App, GetParam(), {"QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(master.waitForExit(), 255);
    EXPECT_TRUE(contains(TestMaster::readFile(master.outputPath()),
                         "Installation: Please drag this file into the Plugins folder"));
}

INSTANTIATE_TEST_SUITE_P(Arguments, WithoutArguments,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"a"},
                                         std::vector<std::string>{"a", "b"}));

TEST(ProgramEntryDiagnostics, VersionOptionEndsWithZeroBeforeTheChannel)
{
    TestMaster master;
    master.startWith(App, {"--version"}, {"QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(master.waitForExit(), 0);
    EXPECT_FALSE(TestMaster::readFile(master.outputPath()).empty());
}

} // namespace
