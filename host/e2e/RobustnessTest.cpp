// The whole product through grandisor-host when things go wrong around it: a damaged model
// file, a host interrupted or a child killed mid-run or while it writes its output, files left
// by runs that were killed, many runs one after another and at once, and a user allowed only a
// few threads. Nothing may stay behind in the temporary folder, the semaphore folder, the
// output's folder or the logs, and no damaged network may paint the result.

#include "EndToEndSupport.h"

#include "host/ImageFile.h"

#include "platform/ProcessLiveness.h"
#include "testsupport/EndedProcess.h"
#include "testsupport/FullFileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace Vemra::Host::EndToEnd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every regular file under the folder, recursively.
std::set<std::string> filesUnder(const fs::path& folder)
{
    std::set<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file())
            files.insert(it->path().string());
    return files;
}

std::string hexPid(pid_t pid)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(pid));
    return text;
}

template <class Condition> bool waitFor(Condition condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::string textOf(const fs::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A workspace whose home folder is its own too: the runtime library keeps files there.
class RobustnessRun : public ::testing::Test {
protected:
    RobustnessRun()
    {
        fs::create_directories(home);
        if (const char* old = std::getenv("HOME"))
            oldHome = old;
        setenv("HOME", home.c_str(), 1);
    }
    ~RobustnessRun() override { setenv("HOME", oldHome.c_str(), 1); }

    fs::path temporary() const { return workspace.path() / "tmp"; }
    fs::path logs() const { return workspace.path() / "data" / "VEMRA" / "Logs"; }

    Workspace workspace;
    fs::path home = workspace.path() / "home";
    std::string oldHome;
};

TEST_F(RobustnessRun, ADamagedModelFileNeverPaintsTheResult)
{
    const fs::path input = workspace.path() / "in.png";
    writeImageFile(makePicture(120, 90, ColorMode::RGB, SampleDepth::Bits8), input.string());
    const fs::path intact = workspace.path() / "intact.png";
    const std::vector<std::string> size = {"--width", "200", "--unit", "percent", "--model", "photo"};
    auto args = [&](const fs::path& output) {
        auto all = size;
        all.push_back(input.string());
        all.push_back(output.string());
        return all;
    };
    std::string errors;
    ASSERT_EQ(runHostCommand(args(intact), &errors), 0) << errors;

    // The shipped resources with one byte flipped in the body of every photo network.
    const fs::path resources = workspace.path() / "resources";
    fs::copy(binFolder() / ".." / "share" / "grandisor", resources, fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(resources / "models")) {
        if (!entry.path().filename().string().starts_with("Photo"))
            continue;
        std::fstream file(entry.path(), std::ios::in | std::ios::out | std::ios::binary);
        const auto middle = std::streamoff(fs::file_size(entry.path()) / 2);
        file.seekg(middle);
        const char byte = char(file.get() ^ 0x01);
        file.seekp(middle);
        file.put(byte);
    }
    setenv("GRANDISOR_RESOURCES_DIR", resources.c_str(), 1);
    const fs::path damaged = workspace.path() / "damaged.png";
    const int status = runHostCommand(args(damaged), &errors);
    unsetenv("GRANDISOR_RESOURCES_DIR");

    std::string logged;
    for (const std::string& file : filesUnder(logs()))
        logged += textOf(file);
    EXPECT_NE(logged.find("Damaged model file"), std::string::npos) << errors;
    if (status == 0) {
        // A fallback enlargement is fine; garbage from a damaged network is not.
        EXPECT_GT(psnr(normalisedSamples(readImageFile(damaged.string())),
                       normalisedSamples(readImageFile(intact.string()))),
                  25.0);
    } else {
        EXPECT_FALSE(fs::exists(damaged));
    }
}

struct InterruptCase {
    const char* name;
    int signal;
    const char* signalName;
    int status;
    std::chrono::milliseconds after; // after the channel file appeared
};

void PrintTo(const InterruptCase& c, std::ostream* os)
{
    *os << c.name;
}

class InterruptedHost : public RobustnessRun, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptedHost, EndsItsChildAndLeavesNoFileBehind)
{
    const fs::path input = workspace.path() / "in.png";
    writeImageFile(makePicture(1200, 800, ColorMode::RGB, SampleDepth::Bits8), input.string());
    const fs::path output = workspace.path() / "out.png";
    // An enlargement long enough (many seconds) that the signal always comes before its end.
    HostProcess host({"--width", "800", "--unit", "percent", "--model", "photo", input.string(), output.string()},
                     workspace.path() / "errors.txt");
    const fs::path channels = temporary() / ("grandisor-" + std::to_string(::getuid()));
    ASSERT_TRUE(waitFor([&] { return channelFileIn(channels, host.pid).has_value(); }, 20s));
    std::this_thread::sleep_for(GetParam().after);
    const std::vector<pid_t> children = Platform::childProcesses(host.pid);
    ::kill(host.pid, GetParam().signal);

    const std::string errors = workspace.path() / "errors.txt";
    EXPECT_EQ(host.wait(), GetParam().status) << textOf(errors);
    EXPECT_NE(textOf(errors).find(std::string("grandisor-host: interrupted by ") + GetParam().signalName + "; "
                                  + output.string() + " was not written"),
              std::string::npos)
        << textOf(errors);
    for (const pid_t child : children)
        EXPECT_TRUE(waitFor([&] { return !Platform::isProcessAlive(child); }, 5s)) << "child " << child << " still runs";
    EXPECT_EQ(filesUnder(temporary()), std::set<std::string>{});
    EXPECT_EQ(channelSemaphores(host.pid), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(output));
    for (const auto& entry : fs::directory_iterator(workspace.path()))
        EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedHost,
                         ::testing::Values(InterruptCase{"sigint_at_start", SIGINT, "SIGINT", 130, 0ms},
                                           InterruptCase{"sigterm_while_enlarging", SIGTERM, "SIGTERM", 143, 1500ms},
                                           InterruptCase{"sighup_while_enlarging", SIGHUP, "SIGHUP", 129, 1500ms}),
                         [](const auto& info) { return std::string(info.param.name); });

fs::path madeFolder(const fs::path& folder)
{
    fs::create_directories(folder);
    return folder;
}

// The run is stopped as it makes the file it writes its output to, which the gate holds: the
// second file it makes in the folder, after the one of the check at its start.
class InterruptedWriting : public RobustnessRun {
protected:
    InterruptedWriting()
    {
        writeImageFile(makePicture(64, 48, ColorMode::RGB, SampleDepth::Bits8), input.string());
    }

    // False when the host did not come to write its output.
    bool startHeldWhileWriting()
    {
        const std::vector<std::string> args = {"--width", "200", "--unit", "percent", input.string(),
                                               (outputs / "out.png").string()};
        host = std::make_unique<HostProcess>(args, errors);
        std::set<fs::path> made;
        return gate.holdOne([&](const fs::path& file) { return made.insert(file).second && made.size() == 2; }, 120s);
    }

    // The host's end, whether or not the held open lets it end before it goes through.
    int end()
    {
        waitFor([&] { return !Platform::isProcessAlive(host->pid); }, 20s);
        gate.release();
        return host->wait();
    }

    std::vector<std::string> outputNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(outputs))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    const fs::path input = workspace.path() / "in.png";
    const fs::path outputs = madeFolder(workspace.path() / "the outputs");
    const fs::path errors = workspace.path() / "errors.txt";
    std::unique_ptr<HostProcess> host;
    OpenGate gate{outputs}; // goes first, so that a host it holds can end
};

TEST_F(InterruptedWriting, ASecondSignalRemovesTheUnfinishedOutput)
{
    ASSERT_TRUE(startHeldWhileWriting()) << textOf(errors);
    // A first Ctrl-C lets the writing finish; a second, once the first was taken, ends the run.
    ::kill(host->pid, SIGINT);
    ASSERT_TRUE(waitFor([&] { return !signalPending(host->pid, SIGINT); }, 10s));
    ::kill(host->pid, SIGINT);

    EXPECT_EQ(end(), 130) << textOf(errors);
    EXPECT_EQ(outputNames(), std::vector<std::string>{});
}

TEST_F(InterruptedWriting, TheFileOfAKilledHostIsRemovedByTheNextRunIntoItsFolder)
{
    ASSERT_TRUE(startHeldWhileWriting()) << textOf(errors);
    ::kill(host->pid, SIGKILL);
    EXPECT_EQ(end(), -SIGKILL);
    const std::vector<std::string> left = outputNames();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(".grandisor-partial-" + std::to_string(host->pid) + "-")) << left[0];

    std::string text;
    ASSERT_EQ(runHostCommand({"--width", "200", "--unit", "percent", input.string(), (outputs / "again.png").string()},
                             &text),
              0)
        << text;
    EXPECT_EQ(outputNames(), std::vector<std::string>{"again.png"});
}

TEST_F(RobustnessRun, AChildKilledWhileTheBlockFileIsInUseLeavesNoBlockFile)
{
    const fs::path input = workspace.path() / "in.png";
    writeImageFile(makePicture(600, 400, ColorMode::RGB, SampleDepth::Bits8), input.string());
    HostProcess host({"--width", "800", "--unit", "percent", "--model", "photo", input.string(),
                      (workspace.path() / "out.png").string()},
                     workspace.path() / "errors.txt");
    auto blockFile = [&] {
        for (const std::string& file : filesUnder(temporary()))
            if (fs::path(file).filename().string().starts_with("grandisor-blocks-"))
                return true;
        return false;
    };
    // The loading's block file lives briefly; should the look miss it, the saving's comes later.
    ASSERT_TRUE(waitFor(blockFile, 120s));
    for (const pid_t child : Platform::childProcesses(host.pid))
        ::kill(child, SIGKILL);

    EXPECT_NE(host.wait(), 0);
    const std::string errors = textOf(workspace.path() / "errors.txt");
    EXPECT_NE(errors.find("grandisor-thunk: the program ended during the call (signal 9)"), std::string::npos)
        << errors;
    EXPECT_EQ(filesUnder(temporary()), std::set<std::string>{}) << errors;
    EXPECT_EQ(channelSemaphores(host.pid), std::vector<std::string>{});
}

TEST_F(RobustnessRun, RefusalsAndPlugInFailuresSayWhy)
{
    const fs::path input = workspace.path() / "in.png";
    writeImageFile(makePicture(16, 12, ColorMode::RGB, SampleDepth::Bits8), input.string());
    const std::string output = (workspace.path() / "out.png").string();
    struct Case {
        const char* program; // the child the plug-in starts; empty for the real one
        std::vector<std::string> size;
        const char* reason;
    };
    const Case cases[] = {
        {"", {"--width", "1e9", "--unit", "percent"}, "Cannot resize: the new width 1e+09 percent gives"},
        {"", {"--width", "300001", "--unit", "pixels"}, "Cannot resize: the new width 300001 pixels gives 300001 x"},
        {"/nowhere/grandisor-app", {"--width", "200"}, "grandisor-thunk: Main module '/nowhere/grandisor-app' not found!"},
        {"/bin/false", {"--width", "200"}, "(it ended: exit status 1)"},
    };
    for (const Case& c : cases) {
        if (*c.program)
            setenv("GRANDISOR_APP", c.program, 1);
        auto args = c.size;
        args.push_back(input.string());
        args.push_back(output);
        std::string errors;
        EXPECT_NE(runHostCommand(args, &errors), 0);
        unsetenv("GRANDISOR_APP");
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        EXPECT_FALSE(fs::exists(output));
    }
    EXPECT_EQ(filesUnder(temporary()), std::set<std::string>{});
}

TEST_F(RobustnessRun, AChannelFolderPlantedByAnotherUserDoesNotBlockTheRun)
{
    // Another user made this user's channel folder in the temporary folder first.
    const fs::path planted = temporary() / ("grandisor-" + std::to_string(::getuid()));
    fs::create_directories(planted);
    if (::getuid() == 0)
        ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    else
        fs::permissions(planted, fs::perms::none);
    const fs::path runtime = workspace.path() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    const fs::path input = workspace.path() / "in.png";
    writeImageFile(makePicture(16, 12, ColorMode::RGB, SampleDepth::Bits8), input.string());
    std::string errors;
    const int status = runHostCommand({"--width", "200", "--unit", "percent", input.string(),
                                       (workspace.path() / "out.png").string()},
                                      &errors);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(status, 0) << errors;
    EXPECT_TRUE(fs::is_directory(runtime / ("grandisor-" + std::to_string(::getuid()))))
        << "the channel lives in the user's runtime folder";
    fs::permissions(planted, fs::perms::owner_all);
}

// In the run's own process: a mount namespace of its own, so that whatever is mounted for the
// run is seen by it and its children alone and goes with them. Needs root, as CI runs.
bool ownMounts()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool bindMount(const fs::path& from, const fs::path& to)
{
    return ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

// The product's own entries in a folder that a run sees as `seenAs` (other libraries keep files
// in /tmp too). The way back to a build folder under `seenAs` is the test's, not the run's.
std::vector<std::string> namesIn(const fs::path& folder, const fs::path& seenAs)
{
    const fs::path build = BuildFolderInSight::path().lexically_relative(seenAs);
    const std::string wayToBuild = build.empty() || *build.begin() == ".." ? "" : build.begin()->string();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (const std::string name = entry.path().filename().string();
            name != wayToBuild && (name.starts_with("grandisor-") || name == "work"))
            names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(RobustnessRun, ChannelFoldersAnotherUserMadeFirstDoNotStopARunWithoutFolderSettings)
{
    // The run's /tmp and /var/tmp are folders of the workspace; another user has made this
    // user's channel folder in both, and neither XDG_RUNTIME_DIR nor TMPDIR is set (a cron job).
    const fs::path fakeTmp = workspace.path() / "root-tmp";
    const fs::path fakeVarTmp = workspace.path() / "root-var-tmp";
    const std::string user = "grandisor-" + std::to_string(::getuid());
    for (const fs::path& folder : {fakeTmp, fakeVarTmp}) {
        fs::create_directories(folder / user);
        fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
        ASSERT_EQ(::chown((folder / user).c_str(), 65534, 65534), 0) << "the test runs as root";
    }
    // The workspace stays in sight of the run as /var/tmp/work.
    fs::create_directories(fakeVarTmp / "work");
    const fs::path work = "/var/tmp/work";
    const fs::path input = workspace.path() / "in.png";
    writeImageFile(makePicture(16, 12, ColorMode::RGB, SampleDepth::Bits8), input.string());

    const auto asACronJob = [&] {
        if (!ownMounts())
            return false;
        // A checkout under /tmp or /var/tmp stays in sight of the run.
        const BuildFolderInSight build;
        if (!bindMount(fakeVarTmp, "/var/tmp") || !bindMount(workspace.path(), work) || !bindMount(fakeTmp, "/tmp")
            || !build.restore())
            return false;
        for (const char* variable : {"TMPDIR", "TEMPDIR", "TMP", "TEMP", "XDG_RUNTIME_DIR", "VEMRA_RPC_DIR"})
            ::unsetenv(variable);
        ::setenv("HOME", (work / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
        return true;
    };
    HostProcess host({"--width", "200", "--unit", "percent", (work / "in.png").string(), (work / "out.png").string()},
                     workspace.path() / "errors.txt", asACronJob);
    EXPECT_EQ(host.wait(), 0) << textOf(workspace.path() / "errors.txt");
    EXPECT_TRUE(fs::exists(workspace.path() / "out.png"));
    EXPECT_EQ(namesIn(fakeTmp, "/tmp"), std::vector<std::string>{user}) << "the run's own channel folder is gone";
    EXPECT_EQ(namesIn(fakeVarTmp, "/var/tmp"), (std::vector<std::string>{user, "work"}));
    EXPECT_EQ(channelSemaphores(host.pid), std::vector<std::string>{});
}

TEST_F(RobustnessRun, AFullTemporaryFolderIsNamedWithTheFileAndTheReason)
{
    // The temporary folder is a small file system of each run's own (96 KB); the channel lives
    // in the user's runtime folder. A 64 x 48 document's block file (about 9 KB) fits but its
    // result's (about 150 KB) does not; a 256 x 192 document's own block file (about 147 KB),
    // which the block filter writes inside the host, does not fit either.
    struct Case {
        int width;
        int height;
        const char* failure;
    };
    const Case cases[] = {
        {64, 48, "Error saving image data back to host application"},
        {256, 192, "Error loading image data from host application"},
    };
    const fs::path runtime = workspace.path() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        const fs::path input = workspace.path() / "in.png";
        writeImageFile(makePicture(c.width, c.height, ColorMode::RGB, SampleDepth::Bits8), input.string());
        const fs::path output = workspace.path() / "out.png";
        const fs::path errors = workspace.path() / "errors.txt";

        HostProcess host({"--width", "400", "--unit", "percent", input.string(), output.string()}, errors, [&] {
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            return ownMounts() && ::mount("tmpfs", temporary().c_str(), "tmpfs", 0, "size=96k,mode=1777") == 0;
        });
        EXPECT_EQ(host.wait(), 4) << textOf(errors);
        const std::string text = textOf(errors);
        EXPECT_NE(text.find(std::string(c.failure) + ": no space left in the temporary folder " + temporary().string()
                            + " for the file grandisor-blocks-"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("(No space left on device)"), std::string::npos) << text;
        EXPECT_NE(text.find("grandisor-host: the plug-in could not write a file: no space left (-34); "
                            + output.string() + " was not written"),
                  std::string::npos)
            << text;
        EXPECT_FALSE(fs::exists(output));
        EXPECT_EQ(channelSemaphores(host.pid), std::vector<std::string>{});
    }
}

TEST_F(RobustnessRun, AFullChannelFolderIsNamedAndLeavesNothing)
{
    // The channel goes into the temporary folder (no runtime folder), which is a nearly full
    // small file system of the run's own. Without room for the whole channel file, the first
    // write into its shared mapping ended the host with SIGBUS.
    struct Case {
        const char* name;
        std::size_t room;
    };
    const Case cases[] = {
        {"temporary folder with a page left", 5 * 1024},
        {"temporary folder without room", 0},
    };
    const fs::path input = workspace.path() / "in.png";
    writeImageFile(makePicture(16, 12, ColorMode::RGB, SampleDepth::Bits8), input.string());
    const fs::path output = workspace.path() / "out.png";
    const fs::path errors = workspace.path() / "errors.txt";
    const fs::path smallTemporary = workspace.path() / "small-tmp";
    fs::create_directories(smallTemporary);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string full = smallTemporary.string();
        const Vemra::Testing::NearlyFullFolder folder(full, 4 * 1024 * 1024, c.room);
        ASSERT_TRUE(folder.ready()) << "the test runs as root and mounts a small file system";

        HostProcess host({"--width", "200", "--unit", "percent", input.string(), output.string()}, errors, [&] {
            ::unsetenv("XDG_RUNTIME_DIR");
            ::unsetenv("VEMRA_RPC_DIR");
            ::setenv("TMPDIR", smallTemporary.c_str(), 1);
            return folder.enter();
        });
        EXPECT_EQ(host.wait(), 4) << textOf(errors);
        const std::string text = textOf(errors);
        const fs::path channels = smallTemporary / ("grandisor-" + std::to_string(::getuid()));
        EXPECT_NE(text.find("grandisor-thunk: no space left in the channel folder " + channels.string()
                            + " for the channel file vemra-" + hexPid(host.pid) + "-"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("(No space left on device)"), std::string::npos) << text;
        EXPECT_NE(text.find("grandisor-host: the plug-in's \"Reload\" could not write a file: no space left (-34); "
                            + output.string() + " was not written"),
                  std::string::npos)
            << text;
        EXPECT_FALSE(fs::exists(output));
        EXPECT_EQ(filesUnder(folder.view(full)), std::set<std::string>{folder.view(full) + "/filler"});
        EXPECT_EQ(filesUnder(temporary()), std::set<std::string>{});
        EXPECT_EQ(channelSemaphores(host.pid), std::vector<std::string>{});
    }
}

TEST_F(RobustnessRun, ARelativeTemporaryFolderIsTheSameFolderForEveryPartOfTheRun)
{
    // TMPDIR relative to the folder the host starts in; the block filter takes only absolute
    // block-file paths.
    const fs::path input = workspace.path() / "in.png";
    writeImageFile(makePicture(16, 12, ColorMode::RGB, SampleDepth::Bits8), input.string());
    const fs::path output = workspace.path() / "out.png";
    const fs::path errors = workspace.path() / "errors.txt";
    HostProcess host({"--width", "200", "--unit", "percent", input.string(), output.string()}, errors, [&] {
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("VEMRA_RPC_DIR");
        return ::chdir(workspace.path().c_str()) == 0 && ::setenv("TMPDIR", "tmp", 1) == 0;
    });
    EXPECT_EQ(host.wait(), 0) << textOf(errors);
    EXPECT_TRUE(fs::exists(output));
    EXPECT_TRUE(fs::is_directory(temporary() / ("grandisor-" + std::to_string(::getuid()))))
        << "the channel lived in the temporary folder";
    EXPECT_EQ(filesUnder(temporary()), std::set<std::string>{});
    EXPECT_EQ(channelSemaphores(host.pid), std::vector<std::string>{});
}

TEST_F(RobustnessRun, FilesOfKilledRunsAreRemovedByTheNextRun)
{
    const pid_t ended = Vemra::Testing::endedProcessId();
    const fs::path channels = temporary() / ("grandisor-" + std::to_string(::getuid()));
    fs::create_directories(channels);
    fs::permissions(channels, fs::perms::owner_all, fs::perm_options::replace);
    // Channel names with their random part, and without it as earlier versions made them.
    const std::string channelName = "vemra-" + hexPid(ended) + "-0123456789ABCDEF";
    const fs::path staleChannel = channels / channelName;
    const fs::path staleOldChannel = channels / ("vemra-" + hexPid(ended));
    // The folder of its own a run makes when another user holds the channel folders.
    const fs::path staleFolder =
        temporary() / ("grandisor-" + std::to_string(::getuid()) + "-" + hexPid(ended) + "-Ab12Cd");
    fs::create_directories(staleFolder);
    const fs::path staleBlocks = temporary() / ("grandisor-blocks-" + std::to_string(ended) + "-4242-0123456789ABCDEF");
    const fs::path liveBlocks = temporary() / ("grandisor-blocks-" + std::to_string(::getpid()) + "-"
                                               + std::to_string(Platform::processStartTime(::getpid()))
                                               + "-0123456789ABCDEF");
    for (const fs::path& file : {staleChannel, staleOldChannel, staleFolder / channelName, staleBlocks, liveBlocks})
        std::ofstream(file) << "left";
    for (const std::string& name : {channelName, "vemra-" + hexPid(ended)})
        for (const char* end : {"_m", "_s"}) {
            sem_t* semaphore = ::sem_open(("/" + name + end).c_str(), O_CREAT | O_EXCL, 0600, 0);
            ASSERT_NE(semaphore, SEM_FAILED);
            ::sem_close(semaphore);
        }
    ASSERT_EQ(channelSemaphores(ended).size(), 4u);

    const fs::path input = workspace.path() / "in.png";
    writeImageFile(makePicture(16, 12, ColorMode::RGB, SampleDepth::Bits8), input.string());
    std::string errors;
    ASSERT_EQ(runHostCommand({"--width", "200", "--unit", "percent", input.string(),
                              (workspace.path() / "out.png").string()},
                             &errors),
              0)
        << errors;

    EXPECT_EQ(filesUnder(temporary()), std::set<std::string>{liveBlocks.string()}) << "a running process keeps its files";
    EXPECT_FALSE(fs::exists(staleFolder));
    EXPECT_EQ(channelSemaphores(ended), std::vector<std::string>{});
    fs::remove(liveBlocks);
}

TEST_F(RobustnessRun, TwentyRunsInARowAndSixAtOnceLeaveTheFoldersAsFound)
{
    const fs::path input = workspace.path() / "in.png";
    writeImageFile(makePicture(24, 16, ColorMode::RGB, SampleDepth::Bits8), input.string());
    auto runAll = [&](int count, bool atOnce) {
        std::vector<std::unique_ptr<HostProcess>> hosts;
        std::vector<pid_t> pids;
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            hosts.push_back(std::make_unique<HostProcess>(
                std::vector<std::string>{"--width", "200", "--unit", "percent", "--model", "photo", input.string(),
                                         (workspace.path() / ("out" + n + ".png")).string()},
                workspace.path() / ("errors" + n + ".txt")));
            pids.push_back(hosts.back()->pid);
            if (!atOnce)
                EXPECT_EQ(hosts.back()->wait(), 0) << textOf(workspace.path() / ("errors" + n + ".txt"));
        }
        if (atOnce)
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(hosts[std::size_t(i)]->wait(), 0)
                    << textOf(workspace.path() / ("errors" + std::to_string(i) + ".txt"));
        for (const pid_t pid : pids)
            EXPECT_EQ(channelSemaphores(pid), std::vector<std::string>{});
        EXPECT_EQ(filesUnder(temporary()), std::set<std::string>{});
        EXPECT_EQ(filesUnder(home / ".cache"), std::set<std::string>{}) << "the runtime library keeps no usage files";
        // One pair of logs per run, each with a number of its own.
        std::set<std::string> logFiles;
        for (const std::string& file : filesUnder(logs()))
            logFiles.insert(fs::path(file).filename().string());
        for (int n = 1; n <= count; ++n)
            for (const char* prefix : {"Vemra_", "VemraRPC_"})
                EXPECT_TRUE(logFiles.count(prefix + std::to_string(n) + ".log")) << prefix << n;
        EXPECT_EQ(logFiles.size(), std::size_t(2 * count));
        fs::remove_all(logs());
    };
    runAll(20, false);
    runAll(6, true);
}

// Every process by its (real) user id: "pid name" texts.
std::map<uid_t, std::vector<std::string>> processesByUser()
{
    std::map<uid_t, std::vector<std::string>> processes;
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::ifstream status(it->path() / "status");
        std::string line;
        std::string name;
        while (std::getline(status, line)) {
            if (line.starts_with("Name:"))
                name = line.substr(5);
            if (line.starts_with("Uid:")) {
                processes[static_cast<uid_t>(std::stoul(line.substr(4)))].push_back(
                    it->path().filename().string() + name);
                break;
            }
        }
    }
    return processes;
}

// A user id that no process has: the system's limit on processes counts every process and
// thread of the user, so the run under a limit must be alone under its id.
uid_t unusedUserId()
{
    const auto used = processesByUser();
    uid_t id = 0x40000000u + static_cast<uid_t>(::getpid() % 0x10000) * 16u;
    while (used.count(id))
        ++id;
    return id;
}

// In the run's own process, before the program starts: the user `id`, allowed `processes`
// processes and threads in all. The run keeps the right to read and write every file, so that
// it reaches the build and the workspace wherever the checkout lives; the limit holds all the
// same, since only root or the right to raise limits goes past it.
bool becomeLimitedUser(uid_t id, rlim_t processes)
{
    const rlimit limit{processes, processes};
    if (::setrlimit(RLIMIT_NPROC, &limit) != 0 || ::prctl(PR_SET_KEEPCAPS, 1) != 0 || ::setgroups(0, nullptr) != 0
        || ::setgid(id) != 0 || ::setuid(id) != 0)
        return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    for (const unsigned capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[0].effective |= 1u << capability;
        data[0].permitted |= 1u << capability;
        data[0].inheritable |= 1u << capability;
    }
    if (::syscall(SYS_capset, &header, data) != 0)
        return false;
    for (const unsigned capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, capability, 0, 0) != 0)
            return false;
    // The channel goes to the run's temporary folder, not to a runtime folder of this user.
    ::unsetenv("XDG_RUNTIME_DIR");
    return true;
}

// Ends every process of the user `id`.
void killUser(uid_t id)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::setuid(id) == 0 && ::kill(-1, SIGKILL) == 0 ? 0 : 1);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

TEST_F(RobustnessRun, ALowLimitOnThreadsEndsTheRunWithTheResultOrTheReason)
{
    ASSERT_EQ(::geteuid(), 0u) << "the test runs as root";
    const fs::path input = workspace.path() / "in.png";
    writeImageFile(makePicture(24, 16, ColorMode::RGB, SampleDepth::Bits8), input.string());
    const fs::path unlimited = workspace.path() / "unlimited.png";
    std::string errors;
    ASSERT_EQ(runHostCommand({"--width", "200", "--unit", "percent", input.string(), unlimited.string()}, &errors), 0)
        << errors;
    const std::string expected = textOf(unlimited);

    // From too few threads for the program to start its child up to enough for the run with
    // fewer threads than it would use.
    for (const rlim_t processes : {1, 2, 3, 5, 8, 10, 15, 20}) {
        SCOPED_TRACE("processes and threads: " + std::to_string(processes));
        const uid_t user = unusedUserId();
        const fs::path output = workspace.path() / "out.png";
        const fs::path errorFile = workspace.path() / "errors.txt";
        HostProcess host({"--width", "200", "--unit", "percent", input.string(), output.string()}, errorFile,
                         [&] { return becomeLimitedUser(user, processes); });
        // A hang is the failure this looks for; a run ends in a second or two.
        const std::optional<int> status = host.waitFor(std::chrono::seconds(90));
        const std::vector<std::string> leftRunning = processesByUser()[user];
        killUser(user);
        ASSERT_TRUE(status.has_value()) << "the run hung\n" << textOf(errorFile);
        EXPECT_EQ(leftRunning, std::vector<std::string>{}) << "processes of the run are left";
        const std::string text = textOf(errorFile);
        if (*status == 0) {
            EXPECT_EQ(textOf(output), expected) << "fewer threads, the same result";
        } else {
            EXPECT_EQ(*status, 1) << text;
            EXPECT_NE(text.find("Resource temporarily unavailable"), std::string::npos) << text;
            EXPECT_FALSE(fs::exists(output));
        }
        EXPECT_EQ(filesUnder(temporary()), std::set<std::string>{}) << text;
        EXPECT_EQ(channelSemaphores(host.pid), std::vector<std::string>{});
        fs::remove(output);
    }
}

} // namespace
} // namespace Vemra::Host::EndToEnd
