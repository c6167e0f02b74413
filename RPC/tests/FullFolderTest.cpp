// Making the channel where there is no room for it: the channel file's folder or the
// semaphore folder full. Each case runs in a process of its own with a small, nearly full
// file system in a mount namespace of its own (root, as CI runs), and reports what it saw.

#include "ChannelTestSupport.h"
#include "rpc/ChannelLocation.h"
#include "rpc/RpcMasterBroker.h"

#include "testsupport/FullFileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace Vemra::RPC;
namespace fs = std::filesystem;

struct FullCase {
    const char* name;
    bool semaphoreFolder; // else the channel file's folder is the full one
    std::size_t room;     // bytes left in the full file system
};

void PrintTo(const FullCase& c, std::ostream* os)
{
    *os << c.name;
}

class FullFolder : public ::testing::TestWithParam<FullCase> {};

std::string textOf(const std::string& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_P(FullFolder, RefusesTheChannelByNameAndLeavesNothing)
{
    const FullCase& c = GetParam();
    Testing::TempFolder folder;
    const std::string small = folder.path() + "/small";
    fs::create_directory(small);
    const std::string full = c.semaphoreFolder ? std::string(semaphoreFolder) : small;
    const std::string path = channelFilePath(c.semaphoreFolder ? folder.path() : small, 0x1A2B, newChannelToken());
    const std::string report = folder.path() + "/report";

    // Without room for the whole channel file, a sparse one made the first write into the
    // shared mapping end the process with SIGBUS.
    Testing::ForkedProcess run([&] {
        if (!Vemra::Testing::ownMountNamespace()
            || !Vemra::Testing::mountNearlyFull(full, c.semaphoreFolder ? 64 * 1024 : 4 * 1024 * 1024, c.room))
            return 1;
        std::ofstream out(report);
        try {
            RpcMasterBroker master([] { return true; });
            master.initBroker(path, WakeMode::Semaphore);
            out << "made\n";
        } catch (const ChannelFolderFull& e) {
            out << e.what() << "\n";
        } catch (const std::exception& e) {
            out << "other error: " << e.what() << "\n";
        }
        for (const auto& entry : fs::directory_iterator(full))
            if (entry.path().filename() != "filler")
                out << "left: " << entry.path().filename().string() << "\n";
        return 0;
    });
    const auto status = run.waitFor(std::chrono::seconds(30));
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << (status && WIFSIGNALED(*status) ? "ended by signal " + std::to_string(WTERMSIG(*status))
                                           : "the test runs as root and mounts a small file system");
    const std::string expected =
        c.semaphoreFolder ? "no space left in the semaphore folder /dev/shm for the semaphore "
                                + masterSemaphoreName(path) + " (No space left on device)\n"
                          : "no space left in the channel folder " + small + " for the channel file "
                                + fileBaseName(path) + " (No space left on device)\n";
    EXPECT_EQ(textOf(report), expected);
    EXPECT_FALSE(fs::exists(path)) << "the channel file is removed again";
}

INSTANTIATE_TEST_SUITE_P(Cases, FullFolder,
                         ::testing::Values(FullCase{"channel_folder_with_a_few_pages_left", false, 5 * 1024},
                                           FullCase{"channel_folder_without_room", false, 0},
                                           FullCase{"semaphore_folder_without_room", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
