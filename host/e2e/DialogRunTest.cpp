// The product window through grandisor-host --dialog on the Xvfb display, driven from outside
// by X input (xdotool) along its keyboard paths: the Save key applies, the width typed into
// the focused size field and the Run menu's entry run, and the Help menu's quit entry leaves
// the document as it was. Without xdotool the tests fail: they cannot check anything.

#include "EndToEndSupport.h"

#include "host/ImageFile.h"
#include "platform/ProcessLiveness.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

namespace Vemra::Host::EndToEnd {
namespace {

namespace fs = std::filesystem;

constexpr const char* xdotool = "/usr/bin/xdotool";

// Waits for the product window to be shown (at most 30 s) and gives it the keyboard: through
// the window manager when there is one, else directly (Xvfb has none), asking again (at most
// 10 s) until the focus has arrived, so that keys typed on a loaded machine are not lost. Every loop is
// bounded, so a window that never comes ends the script instead of hanging the test. The
// window's title is maker, product and version; message boxes titled with maker and product
// alone never match.
const std::string findWindow = R"sh(
w=
for i in $(seq 1 60); do
  w=$(xdotool search --onlyvisible --name '^VEMRA Grandisor [^ ]* v[.]' 2>/dev/null | head -1)
  [ -n "$w" ] && break
  sleep 0.5
done
[ -n "$w" ] || exit 1
for i in $(seq 1 40); do
  if xdotool getactivewindow >/dev/null 2>&1; then xdotool windowactivate $w; else xdotool windowfocus $w; fi 2>/dev/null
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$w" ] && break
  sleep 0.25
done
# The window gives its width field the focus as it settles after the first show.
sleep 1.5
)sh";
// Presses the Save key every second until the window is gone (at most 90 s): presses during
// a run find the apply action disabled and do nothing. A window that never goes is killed.
const std::string saveUntilClosed = R"(
for i in $(seq 1 90); do
  xdotool search --name '^VEMRA Grandisor [^ ]* v[.]' >/dev/null 2>&1 || exit 0
  xdotool key ctrl+s
  sleep 1
done
# Still open: cut the program off, so that the host ends and the test fails instead of hanging.
xdotool search --name '^VEMRA Grandisor [^ ]* v[.]' windowkill 2>/dev/null
exit 1
)";
// Opens the Run menu: its title is the first in the menu bar at the window's top left.
const std::string openRunMenu = "xdotool mousemove --window $w 15 10 click 1\nsleep 0.5\n";

// The script in a shell of its own, while the test runs grandisor-host.
class Driver {
public:
    explicit Driver(const std::string& script)
    {
        pid = fork();
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Driver()
    {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // The script's exit status; the window may close before the script's last command.
    int finish()
    {
        int status = 0;
        for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waitpid(pid, &status, WNOHANG) == 0)
            return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid = -1;
};

std::vector<char> fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct DialogRunTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(access(xdotool, X_OK), 0) << "xdotool is missing: scripts/setup installs it";
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window needs the Xvfb display";
        Document picture = makePicture(120, 80, ColorMode::RGB, SampleDepth::Bits8);
        writeImageFile(picture, input.string());
    }

    // grandisor-host with the options, while the driver plays the script; its exit status.
    int run(const std::vector<std::string>& options, const std::string& script)
    {
        Driver driver(script);
        std::vector<std::string> args = options;
        args.insert(args.end(), {input.string(), output.string()});
        const int status = runHostCommand(args, &errors);
        EXPECT_EQ(driver.finish(), 0) << "the driver did not finish its keys";
        return status;
    }

    std::pair<int, int> outputSize() const
    {
        const Document out = readImageFile(output.string());
        return {out.width(), out.height()};
    }

    Workspace workspace;
    fs::path input = workspace.path() / "in.png";
    fs::path output = workspace.path() / "out.png";
    std::string errors;
};

TEST_F(DialogRunTest, TheSaveKeyAppliesAndTheRecordingReplaysTheSameFile)
{
    const fs::path record = workspace.path() / "chosen.txt";
    ASSERT_EQ(run({"--dialog", "--width", "50", "--record", record.string()}, findWindow + saveUntilClosed), 0)
        << errors;
    EXPECT_EQ(outputSize(), std::pair(60, 40));

    const fs::path replayed = workspace.path() / "replayed.png";
    ASSERT_EQ(runHostCommand({"--replay", record.string(), input.string(), replayed.string()}, &errors), 0) << errors;
    EXPECT_EQ(fileBytes(replayed), fileBytes(output));
    EXPECT_TRUE(workspace.leftovers().empty());
}

TEST_F(DialogRunTest, ApplyingIsOneHistoryStep)
{
    Document document = makePicture(120, 80, ColorMode::RGB, SampleDepth::Bits8);
    Driver driver(findWindow + saveUntilClosed);
    const SessionRun session = runSession(document, sizeParameters(50, 0), plugInDialogDisplay);
    EXPECT_EQ(driver.finish(), 0);
    EXPECT_EQ(session.historySteps, 1);
    EXPECT_EQ(session.undoneSteps, 0);
    EXPECT_EQ(document.width(), 60);
    EXPECT_EQ(document.height(), 40);
}

TEST_F(DialogRunTest, AWidthTypedAndTheRunMenuEnlarge)
{
    // The width field has the focus when the window opens.
    const std::string typeAndRun = "xdotool key ctrl+a\nxdotool type 200\nxdotool key Tab\nsleep 1\n" + openRunMenu
                                   + "xdotool key Down Return\n";
    ASSERT_EQ(run({"--dialog"}, findWindow + typeAndRun + saveUntilClosed), 0) << errors;
    EXPECT_EQ(outputSize(), std::pair(240, 160));
    EXPECT_TRUE(workspace.leftovers().empty());
}

TEST_F(DialogRunTest, TheHelpMenusQuitEntryCancels)
{
    // From the Run menu one step right is the Help menu; quit is its last entry but the options.
    // The new size of the script parameters is previewed as the window opens; a preview that
    // has covered the small picture by the time of the quit is a result, and the window asks
    // whether to apply it: the answer is "Don't Apply" (Alt+N), sent only when a window other
    // than the product window has the keyboard.
    const std::string quit = openRunMenu + "xdotool key Right\nsleep 0.3\nxdotool key Up Up Return\n" + R"(
for i in $(seq 1 20); do
  xdotool search --name '^VEMRA Grandisor [^ ]* v[.]' >/dev/null 2>&1 || exit 0
  sleep 0.5
  f=$(xdotool getwindowfocus 2>/dev/null)
  [ -n "$f" ] && [ "$f" != "$w" ] && xdotool key alt+n
done
xdotool search --name '^VEMRA Grandisor [^ ]* v[.]' windowkill 2>/dev/null
exit 1
)";
    EXPECT_EQ(run({"--dialog", "--width", "200"}, findWindow + quit), 3) << errors;
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(workspace.leftovers().empty());

    // The same inside the host's session: the document keeps its pixels.
    Document document = makePicture(120, 80, ColorMode::RGB, SampleDepth::Bits8);
    const Document before = document;
    Driver driver(findWindow + quit);
    runSession(document, sizeParameters(200, 0), plugInDialogDisplay);
    EXPECT_EQ(driver.finish(), 0);
    ASSERT_EQ(document.width(), before.width());
    ASSERT_EQ(document.height(), before.height());
    for (int plane = 0; plane < before.planeCount(); ++plane)
        EXPECT_TRUE(std::ranges::equal(document.planeBytes(plane), before.planeBytes(plane))) << plane;
}

TEST_F(DialogRunTest, AClosedTerminalEndsTheRunAndLeavesNothingBehind)
{
    HostProcess host({"--dialog", "--width", "200", input.string(), output.string()}, workspace.path() / "errors.txt");
    // The terminal closes (SIGHUP) once the window shows.
    Driver driver(findWindow);
    int found = -1;
    for (int wait = 0; wait < 6 && found == -1; ++wait)
        found = driver.finish();
    ASSERT_EQ(found, 0) << "the window never showed";
    const std::vector<pid_t> children = Platform::childProcesses(host.pid);
    ::kill(host.pid, SIGHUP);

    const std::string errorFile = workspace.path() / "errors.txt";
    EXPECT_EQ(host.wait(), 129);
    std::ifstream in(errorFile);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("grandisor-host: interrupted by SIGHUP; " + output.string() + " was not written"),
              std::string::npos)
        << text;
    for (const pid_t child : children) {
        for (int i = 0; i < 100 && Platform::isProcessAlive(child); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(Platform::isProcessAlive(child)) << "child " << child << " still runs";
    }
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(workspace.leftovers().empty());
    EXPECT_EQ(channelSemaphores(host.pid), std::vector<std::string>{});
}

} // namespace
} // namespace Vemra::Host::EndToEnd
