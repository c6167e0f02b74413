// Making the channel where there is no room: the channel file's folder full, or the
// semaphore folder, which the channel does not use. Each case runs in a process of its own
// with a small, nearly full file system in a mount namespace of its own (root, as CI runs),
// and reports what it saw.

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

std::string textOf(const std::string& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What making a semaphore-mode channel at `path` reports while `full` is a small file
// system of `size` bytes with `room` bytes left: "made" or the error, then a "left:" line
// for each file it left in `full`.
std::string reportOfMaking(const Testing::TempFolder& folder, const std::string& path, const std::string& full,
                           std::size_t size, std::size_t room)
{
    const std::string report = folder.path() + "/report";
    Testing::ForkedProcess run([&] {
        if (!Vemra::Testing::ownMountNamespace() || !Vemra::Testing::mountNearlyFull(full, size, room))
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
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << (status && WIFSIGNALED(*status) ? "ended by signal " + std::to_string(WTERMSIG(*status))
                                           : "the test runs as root and mounts a small file system");
    return textOf(report);
}

struct FullCase {
    const char* name;
    std::size_t room; // bytes left in the channel file's folder
};

void PrintTo(const FullCase& c, std::ostream* os)
{
    *os << c.name;
}

class FullFolder : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullFolder, RefusesTheChannelByNameAndLeavesNothing)
{
    Testing::TempFolder folder;
    const std::string small = folder.path() + "/small";
    fs::create_directory(small);
    const std::string path = channelFilePath(small, 0x1A2B, newChannelToken());
    // Without room for the whole channel file, a sparse one made the first write into the
    // shared mapping end the process with SIGBUS.
    EXPECT_EQ(reportOfMaking(folder, path, small, 4 * 1024 * 1024, GetParam().room),
              "no space left in the channel folder " + small + " for the channel file " + fileBaseName(path)
                  + " (No space left on device)\n");
    EXPECT_FALSE(fs::exists(path)) << "the channel file is removed again";
}

INSTANTIATE_TEST_SUITE_P(Cases, FullFolder,
                         ::testing::Values(FullCase{"channel_folder_with_a_few_pages_left", 5 * 1024},
                                           FullCase{"channel_folder_without_room", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FullSemaphoreFolder, DoesNotConcernTheChannel)
{
    Testing::TempFolder folder;
    const std::string path = channelFilePath(folder.path(), 0x1A2B, newChannelToken());
    EXPECT_EQ(reportOfMaking(folder, path, semaphoreFolder, 64 * 1024, 0), "made\n");
}

} // namespace
