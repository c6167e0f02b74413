// grandisor-thunk.so through grandisor-host's session and loading path, with the test
// child program in place of grandisor-app.

#include "ThunkScenarios.h"
#include "ThunkTestSupport.h"

#include "testsupport/FullFileSystem.h"

#include "hostprogram/HostSession.h"
#include "hostprogram/PluginModule.h"

#include "pluginapi/PIErrors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace Vemra::Thunk::Testing {
namespace {

using namespace Vemra::Host;
namespace fs = std::filesystem;
namespace scenario = ThunkScenarios;

constexpr const char* Interface = kSPInterfaceCaller;

// Drives the loaded module through a host session. Module and sandbox are static and shared by a
// suite's tests, so each test has to unload what it reloads, or the next one starts with a
// connection still open. Document and session are new for each test.
class ThunkSession : public ::testing::Test {
protected:
    // One module for the suite: the plug-in keeps its channel name for the host process.
    static void SetUpTestSuite() { loadModule("tmp"); }

    // A temporary directory inside the sandboxed editor's container selects spin-lock mode.
    static void loadModule(const char* temporary)
    {
        // The sandbox comes first because it sets the environment variables, folders and child
        // program that the module is to find.
        sandbox = std::make_unique<PluginSandbox>("thunk-session", temporary);
        plugin = std::make_unique<AutomationPlugin>(THUNK_MODULE);
    }

    static void TearDownTestSuite()
    {
        // Reverse order of loading: the module goes while its folders and environment still exist.
        plugin.reset();
        sandbox.reset();
    }


    void SetUp() override { document.setTitle(scenario::DocumentTitle); }

    static fs::path logFolder() { return sandbox->logFolder(); }
    static fs::path channelFolder()
    {
        return sandbox->temporaryFolder() / ("grandisor-" + std::to_string(::getuid()));
    }

    // Sends one message to the module's entry the way the host does. The tests pick caller and
    // selector freely, including pairs that a host would not normally send.
    SPErr call(const char* caller, const char* selector, PIActionParameters* parameters = nullptr)
    {
        return session.call(plugin->entry(), caller, selector, parameters);
    }
    SPErr reload() { return call(kSPAccessCaller, kSPAccessReloadSelector); }
    SPErr unload() { return call(kSPAccessCaller, kSPAccessUnloadSelector); }

    // No channel file, no semaphore, no child process and no zombie.
    static void expectNothingLeft()
    {
        EXPECT_TRUE(childProcesses().empty());
        EXPECT_TRUE(channelSemaphores().empty());
        // folderEntries gives an empty list for a folder that does not exist, so this also holds
        // when the run never made a channel folder.
        EXPECT_TRUE(folderEntries(channelFolder()).empty());
    }

    static std::unique_ptr<PluginSandbox> sandbox;
    static std::unique_ptr<AutomationPlugin> plugin;
    Document document{12, 8, ColorMode::RGB, SampleDepth::Bits8, false};
    // Built from the document, so it must stay declared after it.
    HostSession session{document};
};

std::unique_ptr<PluginSandbox> ThunkSession::sandbox;
std::unique_ptr<AutomationPlugin> ThunkSession::plugin;

TEST_F(ThunkSession, ReloadDoItUnloadRelayToTheChildAndLeaveOnlyTheLogPair)
{
    const auto before = folderEntries(logFolder());
    ActionDescriptor parameters;
    parameters.put(scenario::KeyInteger, {std::int32_t(5)});
    const auto outcome = session.run(plugin->entry(), parameters, plugInDialogSilent);

    EXPECT_EQ(outcome.reload, kSPNoError);
    EXPECT_EQ(outcome.doIt, kSPNoError);
    EXPECT_EQ(outcome.unload, kSPNoError);
    ASSERT_TRUE(outcome.recorded);
    // The expected value is derived from the dialog setting passed to run, so it also shows that
    // this setting got to the child.
    EXPECT_EQ(*outcome.recorded->get<std::int32_t>(scenario::KeyDoIt), plugInDialogSilent + 100)
        << "the descriptor the child made is what the action records";
    expectNothingLeft();
    EXPECT_EQ(session.suites().outstandingAcquisitions(), 0);

    const auto after = folderEntries(logFolder());
    // Two files per earlier run give the next number: an empty folder gives 1, four files give 3.
    // This holds as long as the folder has whole pairs numbered from 1 and nothing has been
    // pruned.
    const int n = static_cast<int>(before.size() / 2) + 1;
    EXPECT_NE(std::find(after.begin(), after.end(), "VemraRPC_" + std::to_string(n) + ".log"), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), "Vemra_" + std::to_string(n) + ".log"), after.end());
}

// One scenario for the child, the result the call must return, and an optional extra check that is
// run while the connection is still open.
struct RequestCase {
    const char* scenario;
    SPErr result;
    std::function<void(ThunkSession&, HostSession&, Document&)> check;
};

void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << c.scenario;
}

class ThunkRequests : public ThunkSession, public ::testing::WithParamInterface<RequestCase> {};

// The stores are counted straight after the call and before "Unload", so objects the scenario made
// must already be gone by then and not merely be cleared at the end.
TEST_P(ThunkRequests, RoundTripAgainstTheHostsStores)
{
    ASSERT_EQ(reload(), kSPNoError);
    EXPECT_EQ(call(Interface, GetParam().scenario), GetParam().result);
    EXPECT_EQ(session.suites().descriptors().size(), 0u);
    EXPECT_EQ(session.suites().references().size(), 0u);
    EXPECT_EQ(session.suites().zstrings().size(), 0u);
    EXPECT_EQ(session.suites().handles().count(), 0u);
    // An empty function means no extra check, and calling it would throw. The place before
    // "Unload" matters: the case that leaves a suite acquired expects one outstanding acquisition
    // here and none after "Unload".
    if (GetParam().check)
        GetParam().check(*this, session, document);
    EXPECT_EQ(unload(), kSPNoError);
    EXPECT_EQ(session.suites().outstandingAcquisitions(), 0) << "every suite is given back at the end";
    EXPECT_EQ(session.suites().unbalancedReleases(), 0);
    expectNothingLeft();
}

// Two rows expect an error although the round trip works: the error is the result that has to come
// back through the child to the caller.
INSTANTIATE_TEST_SUITE_P(
    Table, ThunkRequests,
    ::testing::Values(
        RequestCase{scenario::Descriptor, kSPNoError, {}},
        RequestCase{scenario::Reference, kSPNoError, {}},
        RequestCase{scenario::Handle, kSPNoError, {}},
        RequestCase{scenario::Names, kSPNoError, {}},
        RequestCase{scenario::Play, kHostErrNoSuchEvent, {}},
        RequestCase{scenario::History, kSPNoError,
                    [](ThunkSession&, HostSession& s, Document& d) {
                        EXPECT_EQ(s.history().committedSteps(), 1) << "the whole run is one history step";
                        EXPECT_EQ(d.width(), static_cast<int>(scenario::HistoryWidth));
                    }},
        RequestCase{scenario::Foreign, kPIParamErr, {}},
        RequestCase{scenario::FilterRequests, kSPNoError, {}},
        RequestCase{scenario::LeaveAcquired, kSPNoError,
                    [](ThunkSession&, HostSession& s, Document&) { EXPECT_EQ(s.suites().outstandingAcquisitions(), 1); }}),
    [](const auto& info) {
        // Test names may hold letters, digits and underscores, and the scenario names contain
        // hyphens.
        std::string name = info.param.scenario;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// The result code is the same for all these cases, so the logged text is what tells one refusal
// from another.
struct RefusalCase {
    const char* scenario;
    const char* logged; // in the channel log
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.scenario;
}

class ThunkRefusals : public ThunkSession, public ::testing::WithParamInterface<RefusalCase> {};

// The numbers are compared as integers because the suite leaves several logs behind, and as text
// VemraRPC_10 would sort before VemraRPC_9.
std::string newestChannelLog(const fs::path& folder)
{
    int newest = -1;
    for (const auto& name : folderEntries(folder))
        if (name.starts_with("VemraRPC_"))
            newest = std::max(newest, std::atoi(name.c_str() + 9));
    std::ifstream file(folder / ("VemraRPC_" + std::to_string(newest) + ".log"));
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The plug-in ends the call with an error and answers nothing; the next call's message
// ends the child's wait, so "Unload" still goes through.
TEST_P(ThunkRefusals, EndTheCallWithAnErrorAndLeaveTheHostUntouched)
{
    ASSERT_EQ(reload(), kSPNoError);
    EXPECT_EQ(call(Interface, GetParam().scenario), kPIInternalFailure);
    // The log is read while the connection is still open, so the plug-in's lines must be in the
    // file by now and not wait in a buffer until "Unload".
    EXPECT_THAT(newestChannelLog(logFolder()), ::testing::HasSubstr(GetParam().logged));
    EXPECT_EQ(session.suites().descriptors().size(), 0u);
    EXPECT_EQ(unload(), kSPNoError);
    EXPECT_EQ(session.suites().outstandingAcquisitions(), 0);
    expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Raw, ThunkRefusals,
                         ::testing::Values(RefusalCase{scenario::RawUnacquired, "GetSuite: 'df135115"},
                                           RefusalCase{scenario::RawLongString, "length <= MaxChildStringLength"},
                                           RefusalCase{scenario::RawUnlistedCode, "Unexpected message ID = 260"},
                                           RefusalCase{scenario::RawReturn, "Master: Unconsumed event"}),
                         [](const auto& info) {
                             std::string name = info.param.scenario;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST_F(ThunkSession, CallerOrSelectorLongerThan250CharactersIsRefused)
{
    ASSERT_EQ(reload(), kSPNoError);
    // The limit is tested on both sides: 250 characters pass and 251 do not, for the caller and
    // for the selector. The refusals come between working calls, which shows that they leave the
    // connection usable.
    const std::string longest(250, 'c');
    const std::string tooLong(251, 'c');
    EXPECT_EQ(call(longest.c_str(), scenario::Names), kSPNoError);
    EXPECT_EQ(call(tooLong.c_str(), scenario::Names), kSPBadParameterError);
    EXPECT_EQ(call(Interface, tooLong.c_str()), kSPBadParameterError);
    EXPECT_EQ(call(Interface, longest.c_str()), scenario::UnknownScenario) << "relayed, cut to its field";
    EXPECT_EQ(unload(), kSPNoError);
    expectNothingLeft();
}

TEST_F(ThunkSession, CallsOutsideAConnection)
{
    // Without a connection a relayed call fails, but "Unload" succeeds because there is nothing to
    // end.
    EXPECT_EQ(call(Interface, scenario::Names), kPIInternalFailure) << "nothing to relay to before \"Reload\"";
    EXPECT_EQ(unload(), kSPNoError);
    ASSERT_EQ(reload(), kSPNoError);
    EXPECT_EQ(reload(), kPIInternalFailure) << "a second \"Reload\" is not consumed";
    EXPECT_EQ(call(Interface, scenario::Descriptor), kSPNoError) << "the connection is still there";
    EXPECT_EQ(unload(), kSPNoError);
    expectNothingLeft();
}

TEST_F(ThunkSession, AFailedStartCleansUpAndTheNextReloadStartsAfresh)
{
    ::setenv("GRANDISOR_APP", (sandbox->path() / "missing-program").c_str(), 1);
    // The variable changes after the module was loaded, so this relies on the program path being
    // looked up when a start is tried.
    EXPECT_EQ(reload(), kPIInternalFailure);
    expectNothingLeft();
    ::setenv("GRANDISOR_APP", THUNK_TEST_CHILD, 1);
    ASSERT_EQ(reload(), kSPNoError);
    EXPECT_EQ(call(Interface, scenario::Descriptor), kSPNoError);
    EXPECT_EQ(unload(), kSPNoError);
    expectNothingLeft();
}

TEST_F(ThunkSession, KillingTheChildDuringACallEndsTheCallWithAnErrorAndReloadStartsANewChild)
{
    ASSERT_EQ(reload(), kSPNoError);
    const auto children = childProcesses();
    // Needed before front() is used, which has no meaning on an empty list.
    ASSERT_EQ(children.size(), 1u);
    std::atomic<bool> killed = false;
    std::chrono::steady_clock::time_point killedAt;
    // The call below blocks this thread until the child is gone, so the kill has to come from
    // another one. The delay gives the call time to reach the child and hang there.
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Taken before the kill, so the measured time includes the kill itself.
        killedAt = std::chrono::steady_clock::now();
        killed = true;
        ::kill(children.front(), SIGKILL);
    });
    const SPErr result = call(Interface, scenario::Hang);
    // Taken before the join, so waiting for the thread does not count. killedAt is a plain
    // variable and may be read only after the join, which orders the two threads.
    const auto returnedAt = std::chrono::steady_clock::now();
    killer.join();
    ASSERT_TRUE(killed);
    EXPECT_EQ(result, kPIInternalFailure);
    EXPECT_LT(returnedAt - killedAt, std::chrono::seconds(1));
    // A killed child stays behind as a zombie until its parent waits for it, so an empty list
    // means that the plug-in did so within the failed call.
    EXPECT_TRUE(childProcesses().empty()) << "the dead child is reaped";

    ASSERT_EQ(reload(), kSPNoError) << "a new child starts";
    EXPECT_EQ(call(Interface, scenario::Descriptor), kSPNoError);
    EXPECT_EQ(unload(), kSPNoError);
    expectNothingLeft();
}

TEST_F(ThunkSession, DoItFromAnotherCallerCarriesNoActionParameters)
{
    ASSERT_EQ(reload(), kSPNoError);
    // The selector alone does not make a recorded action: with this caller it is relayed like
    // other text, and the child knows no scenario of that name.
    EXPECT_EQ(call(Interface, kPSDoIt), scenario::UnknownScenario) << "not the recorded-action path";
    EXPECT_EQ(unload(), kSPNoError);
    expectNothingLeft();
}

TEST_F(ThunkSession, AHostThatIgnoresChildSignalsStillSeesItsChild)
{
    struct sigaction ignore {};
    // With SIGCHLD ignored the kernel discards ended children by itself, and waitpid reports that
    // there is no such child. Start and end of the connection must cope with that.
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ::sigaction(SIGCHLD, &ignore, &previous);
    // These are expectations and not assertions, so a failure still reaches the line that restores
    // the signal handling for the rest of the process.
    EXPECT_EQ(reload(), kSPNoError);
    EXPECT_EQ(call(Interface, scenario::Descriptor), kSPNoError);
    EXPECT_EQ(unload(), kSPNoError);
    ::sigaction(SIGCHLD, &previous, nullptr);
    expectNothingLeft();
}

TEST_F(ThunkSession, UnloadAfterTheChildDiedStillEndsTheConnection)
{
    ASSERT_EQ(reload(), kSPNoError);
    const auto children = childProcesses();
    ASSERT_EQ(children.size(), 1u);
    ::kill(children.front(), SIGKILL);
    // The error reports the lost child, yet the clean-up has to be complete, as the next line
    // checks.
    EXPECT_EQ(unload(), kPIInternalFailure);
    expectNothingLeft();
}

// The arguments of a process, which any user of the machine can read.
std::vector<std::string> commandLine(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> arguments;
    // The arguments in this file each end in a null byte, so that is the separator. A process that
    // is gone gives an empty list.
    for (std::string argument; std::getline(file, argument, '\0');)
        arguments.push_back(argument);
    return arguments;
}

// The channel file the running child was given.
std::string childsChannel()
{
    const auto children = childProcesses();
    // With no child or several there is no single answer, so the result is empty, as it is for a
    // child without arguments. Argument 0 is the program itself.
    if (children.size() != 1)
        return {};
    const auto arguments = commandLine(children.front());
    return arguments.size() > 1 ? arguments[1] : std::string();
}

TEST_F(ThunkSession, NamesAnotherUserDerivesFromTheChannelDoNotStopTheRun)
{
    // A first run serves to learn the channel's name. The plug-in keeps that name for the host
    // process, so the names derived from it can be taken before the second run.
    ASSERT_EQ(reload(), kSPNoError);
    const std::string channel = childsChannel();
    ASSERT_EQ(unload(), kSPNoError);
    ASSERT_FALSE(channel.empty());

    // Another user takes every semaphore name the channel's name gives, and those that hang
    // on the host's pid alone: as folders, which no semaphore call removes, not even root's.
    char guessed[32];
    // The number is the pid as eight hexadecimal digits: pid 4660 gives "/vemra-00001234".
    std::snprintf(guessed, sizeof guessed, "/vemra-%08X", static_cast<unsigned>(::getpid()));
    const std::string base = "/" + fs::path(channel).filename().string();
    std::vector<fs::path> planted;
    // Two base names with two endings each make four planted folders.
    for (const std::string& name : {base, std::string(guessed)})
        for (const char* end : {"_m", "_s"})
            planted.push_back(semaphoreEntry(name + end));
    ASSERT_TRUE(makeFoldersAsAnotherUser(planted)) << "the test runs as root and plants the names as user 65534";

    const SPErr reloaded = reload();
    // Must be read between "Reload" and "Unload", because it comes from the running child's
    // arguments.
    const std::string channelNow = childsChannel();
    const SPErr relayed = call(Interface, scenario::Handle);
    const SPErr unloaded = unload();
    // The folders go before the checks: those named after the pid would otherwise be listed by
    // channelSemaphores and fail expectNothingLeft.
    for (const fs::path& folder : planted)
        fs::remove(folder);
    EXPECT_EQ(reloaded, kSPNoError);
    EXPECT_EQ(relayed, kSPNoError);
    EXPECT_EQ(unloaded, kSPNoError);
    EXPECT_EQ(channelNow, channel) << "the channel keeps its name";
    expectNothingLeft();
}

TEST_F(ThunkSession, AChannelFolderWithoutRoomFailsReloadWithNoSpaceAndTheNextReloadStartsAfresh)
{
    // The folder must exist before the fork, as it is the place the small file system is mounted
    // on.
    fs::create_directories(channelFolder());
    fs::permissions(channelFolder(), fs::perms::owner_all, fs::perm_options::replace);
    // In a process of its own, with the channel folder a nearly full file system of that
    // process's own (a page left, where a sparse channel file made the host die of SIGBUS).
    const pid_t host = ::fork();
    // The forked process leaves through _exit on every path, so it neither runs the test
    // framework's ending nor destroys the sandbox that the parent still uses. Its exit status
    // names the step: 1 for the set-up or unmount, 2 for the wrong error, 3 for something left
    // behind, 4 for the fresh start.
    if (host == 0) {
        if (!Vemra::Testing::ownMountNamespace()
            || !Vemra::Testing::mountNearlyFull(channelFolder(), 4 * 1024 * 1024, 5 * 1024))
            ::_exit(1);
        if (reload() != kPIDiskFullErr)
            ::_exit(2);
        // The filler that takes up the room is the one entry allowed to remain, so a partly
        // written channel file fails here.
        if (folderEntries(channelFolder()) != std::vector<std::string>{"filler"} || !channelSemaphores().empty()
            || !childProcesses().empty())
            ::_exit(3);
        // Unmounting uncovers the ordinary folder below, which has room again for the second
        // "Reload".
        if (::umount(channelFolder().c_str()) != 0)
            ::_exit(1);
        ::_exit(reload() == kSPNoError && unload() == kSPNoError && folderEntries(channelFolder()).empty() ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(host, &status, 0), host);
    // The exit status has a meaning only if the process ended by itself, so a signal is told apart
    // here and in the message.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                : "exit status " + std::to_string(WEXITSTATUS(status))
                                      + " (1: the test runs as root and mounts a small file system)");
    expectNothingLeft();
}

// The static function hides the one in ThunkSession, so this suite loads the module anew with
// another temporary folder. The clean-up is inherited and works on the same static members, which
// the suites use one after another.
class SandboxedThunkSession : public ThunkSession {
protected:
    static void SetUpTestSuite() { loadModule("com.seriflabs.affinityphoto/tmp"); }
};

TEST_F(SandboxedThunkSession, RunsTheChannelInSpinLockMode)
{
    ASSERT_EQ(reload(), kSPNoError);
    const auto channels = folderEntries(channelFolder());
    // One file is required before front() is used. The file exists only while the connection is
    // open, so its byte is read before "Unload".
    ASSERT_EQ(channels.size(), 1u);
    std::ifstream channel(channelFolder() / channels.front(), std::ios::binary);
    // Offsets count from zero, so this is the byte after the first 40. A shorter file gives end of
    // file, which is not 1.
    channel.seekg(40);
    EXPECT_EQ(channel.get(), 1) << "the pad's spin byte";
    EXPECT_EQ(call(Interface, scenario::History), kSPNoError);
    EXPECT_EQ(call(Interface, scenario::Handle), kSPNoError);
    EXPECT_EQ(unload(), kSPNoError);
    EXPECT_EQ(document.width(), static_cast<int>(scenario::HistoryWidth));
    expectNothingLeft();
}

TEST_F(ThunkSession, TwentyReloadUnloadCyclesLeakNothing)
{
    // One full cycle runs before the count, so descriptors that the plug-in opens once and then
    // keeps are not taken for a leak.
    ASSERT_EQ(reload(), kSPNoError);
    ASSERT_EQ(unload(), kSPNoError);
    const int descriptors = openDescriptorCount();
    for (int cycle = 0; cycle < 20; ++cycle) {
        ASSERT_EQ(reload(), kSPNoError) << cycle;
        ASSERT_EQ(call(Interface, scenario::Handle), kSPNoError) << cycle;
        ASSERT_EQ(unload(), kSPNoError) << cycle;
    }
    EXPECT_EQ(openDescriptorCount(), descriptors);
    expectNothingLeft();
    // Pruning leaves 49 files and the new pair adds two, which makes 51.
    EXPECT_LE(folderEntries(logFolder()).size(), 51u) << "old log files are pruned";
}

} // namespace
} // namespace Vemra::Thunk::Testing

namespace Vemra::Thunk::Testing {
namespace {

TEST(ThunkModule, TheLegacyEntryAborts)
{
    // The statement runs in a process of its own, so the abort does not end the test program. The
    // module is loaded inside it for the same reason.
    EXPECT_DEATH(
        {
            Host::PluginModule module(THUNK_MODULE);
            reinterpret_cast<void (*)()>(module.symbol("CFM_AUTOMATION_ENTRY"))();
        },
        "");
}

// symbol throws for a name the module does not export. The two mangled names belong to internal
// C++ functions; if exported, they could clash with equal names elsewhere in the host process.
TEST(ThunkModule, ExportsOnlyItsEntries)
{
    Host::PluginModule module(THUNK_MODULE);
    EXPECT_NO_THROW(module.symbol("AUTOMATION_ENTRY"));
    EXPECT_THROW(module.symbol("_ZN5Vemra5Thunk8childPidEv"), Host::PluginLoadError);
    EXPECT_THROW(module.symbol("_ZN5Vemra3RPC14rpc_log_alwaysEPKcz"), Host::PluginLoadError);
}

} // namespace
} // namespace Vemra::Thunk::Testing
