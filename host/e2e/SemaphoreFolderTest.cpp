// The whole product beside the semaphore folder (/dev/shm), which every user of the machine
// can list and write: another user who takes names there the moment they can be derived, and
// the folder without room. The channel's semaphores live in its private file, so neither
// concerns a run.

#include "EndToEndSupport.h"

#include "host/ImageFile.h"

#include "testsupport/FullFileSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Vemra::Host::EndToEnd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* SemaphoreFolder = "/dev/shm";

// Another user of the machine (uid and gid 65534) makes the folder, in a process of its own.
// A folder: no semaphore call removes it, not even root's.
bool madeByAnotherUser(const fs::path& folder)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 && ::mkdir(folder.c_str(), 0755) == 0 ? 0 : 1);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class SemaphoreFolderRun : public ::testing::Test {
protected:
    SemaphoreFolderRun()
    {
        writeImageFile(makePicture(16, 12, ColorMode::RGB, SampleDepth::Bits8), input.string());
    }

    std::vector<std::string> arguments() const
    {
        return {"--width", "200", "--unit", "percent", input.string(), output.string()};
    }
    std::string errorText() const
    {
        std::ostringstream text;
        text << std::ifstream(errors).rdbuf();
        return text.str();
    }

    Workspace workspace;
    const fs::path input = workspace.path() / "in.png";
    const fs::path output = workspace.path() / "out.png";
    const fs::path errors = workspace.path() / "errors.txt";
};

TEST_F(SemaphoreFolderRun, AnotherUserWhoTakesTheNamesOfAChannelAsTheyAppearCannotFailTheRun)
{
    // Every open in the semaphore folder waits while the other user looks at the folder:
    // wherever a semaphore of the run's channel ending in "_m" is there without its "_s", the
    // other user makes the "_s" first. Semaphores are made through such an open, so none of a
    // pair made by name escapes.
    OpenGate gate(SemaphoreFolder);
    HostProcess host(arguments(), errors);
    char start[32];
    std::snprintf(start, sizeof start, "sem.vemra-%08X-", static_cast<unsigned>(host.pid));
    std::vector<fs::path> taken;
    const bool ended = gate.lookAtEachUntilEnd(
        host.pid,
        [&](const fs::path&) {
            for (const auto& entry : fs::directory_iterator(SemaphoreFolder)) {
                const std::string name = entry.path().filename().string();
                if (!name.starts_with(start) || !name.ends_with("_m"))
                    continue;
                const fs::path partner = entry.path().parent_path() / (name.substr(0, name.size() - 2) + "_s");
                if (!fs::exists(partner) && madeByAnotherUser(partner))
                    taken.push_back(partner);
            }
        },
        120s);
    gate.release();
    ASSERT_TRUE(ended) << errorText();
    const int status = host.wait();
    for (const fs::path& folder : taken)
        fs::remove(folder);
    EXPECT_EQ(status, 0) << errorText();
    EXPECT_TRUE(fs::exists(output));
    EXPECT_EQ(taken, std::vector<fs::path>{}) << "no name of the channel was there to take";
    EXPECT_EQ(channelSemaphores(host.pid), std::vector<std::string>{});
}

TEST_F(SemaphoreFolderRun, AFullSemaphoreFolderDoesNotConcernTheRun)
{
    const Vemra::Testing::NearlyFullFolder folder(SemaphoreFolder, 64 * 1024, 0);
    ASSERT_TRUE(folder.ready()) << "the test runs as root and mounts a small file system";
    HostProcess host(arguments(), errors, [&] {
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("VEMRA_RPC_DIR");
        return folder.enter();
    });
    EXPECT_EQ(host.wait(), 0) << errorText();
    EXPECT_TRUE(fs::exists(output));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.view(SemaphoreFolder)))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"filler"});
}

} // namespace
} // namespace Vemra::Host::EndToEnd
