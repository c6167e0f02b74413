// Creating and removing the channel: the file, its mode, the semaphores, stale
// leftovers of an earlier host, names another user makes, and the slave's refusal of a
// channel it cannot use.

#include "ChannelTestSupport.h"
#include "rpc/ChannelLocation.h"
#include "rpc/RpcMasterBroker.h"
#include "rpc/RpcSlaveBroker.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace {

using namespace Vemra::RPC;
namespace fs = std::filesystem;

// The semaphore folder's entries whose names carry the channel's name.
std::vector<std::string> semaphoreFolderNamesOf(const std::string& path)
{
    const std::string start = std::string(semaphoreFilePrefix) + fileBaseName(path);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(semaphoreFolder))
        if (entry.path().filename().string().starts_with(start))
            names.push_back(entry.path().filename().string());
    return names;
}

struct stat statOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

TEST(MasterBroker, CreatesAPrivateChannelAndRemovesIt)
{
    for (const WakeMode mode : {WakeMode::Semaphore, WakeMode::SpinLock}) {
        SCOPED_TRACE(mode == WakeMode::Semaphore ? "semaphore mode" : "spin-lock mode");
        Testing::TempFolder folder;
        const std::string path = folder.channelPath();
        RpcMasterBroker master([] { return true; });
        ASSERT_TRUE(master.initBroker(path, mode));
        const struct stat status = statOf(path);
        EXPECT_EQ(status.st_size, 4194416) << "the pad, then the semaphores";
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_EQ(master.pad().get_master_pid(), static_cast<uint32_t>(::getpid()));
        EXPECT_EQ(master.pad().wake_mode(), mode);
        EXPECT_EQ(master.message_code(), uint32_t{M2S_None});
        EXPECT_EQ(semaphoreFolderNamesOf(path), std::vector<std::string>{});

        // A second start touches nothing.
        master.pad().set_message_code(M2S_Void);
        EXPECT_TRUE(master.initBroker(path, WakeMode::SpinLock));
        EXPECT_EQ(master.message_code(), uint32_t{M2S_Void});

        master.doneBroker();
        EXPECT_FALSE(master.isInitialised());
        EXPECT_NE(::access(path.c_str(), F_OK), 0);
    }
}

TEST(MasterBroker, StaleLeftoversAreReplaced)
{
    Testing::TempFolder folder;
    const std::string path = folder.channelPath();
    // An earlier host with the same id left a link in place of the file; the link's target
    // must survive.
    const std::string target = folder.path() + "/precious";
    std::ofstream(target) << "keep";
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);

    RpcMasterBroker master([] { return true; });
    ASSERT_TRUE(master.initBroker(path, WakeMode::Semaphore));
    EXPECT_TRUE(S_ISREG(statOf(path).st_mode));
    EXPECT_EQ(statOf(target).st_size, 4);
}

// Folders another user (nobody) made, which no semaphore call can remove, not even root's;
// removed with the object.
class PlantedFolders {
public:
    explicit PlantedFolders(std::vector<std::string> paths) : folders(std::move(paths))
    {
        Testing::ForkedProcess planter([&] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                return 1;
            for (const std::string& folder : folders)
                if (::mkdir(folder.c_str(), 0755) != 0)
                    return 2;
            return 0;
        });
        const auto status = planter.waitFor(std::chrono::seconds(10));
        planted = status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }
    ~PlantedFolders()
    {
        for (const std::string& folder : folders)
            ::rmdir(folder.c_str());
    }
    PlantedFolders(const PlantedFolders&) = delete;
    PlantedFolders& operator=(const PlantedFolders&) = delete;

    bool ready() const { return planted; }

private:
    std::vector<std::string> folders;
    bool planted = false;
};

// Whether a semaphore-mode channel made at `path` connects to a program that answers the
// hello with `answer`. The program must see the stop that follows.
bool connectsTo(const std::string& path, MsgCode answer)
{
    std::optional<Testing::ForkedProcess> child;
    RpcMasterBroker master([&] { return child->running(); });
    master.initBroker(path, WakeMode::Semaphore);
    child.emplace([&] {
        RpcSlaveBroker slave;
        slave.initBroker(path);
        if (!slave.slave_wait(5000))
            return 10;
        slave.send_message(answer, nullptr, 0);
        return slave.message_code() == M2S_Stop ? 0 : 11;
    });
    const bool connected = master.connectToChild();
    master.disconnectFromChild();
    const auto status = child->waitFor(std::chrono::seconds(10));
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    return connected;
}

TEST(MasterBroker, NamesAnotherUserDerivesFromTheChannelsNameDoNotConcernIt)
{
    Testing::TempFolder folder;
    const std::string path = folder.channelPath();
    // The channel's name is no secret: it is the program's first argument, which any user
    // can read. Another user takes every semaphore name it can derive from it first, with
    // and without the random part.
    const std::string named = std::string(semaphoreFolder) + "/" + std::string(semaphoreFilePrefix);
    const std::string withoutToken = fileBaseName(path).substr(0, fileBaseName(path).rfind('-'));
    std::vector<std::string> names;
    for (const std::string& base : {fileBaseName(path), withoutToken})
        for (const char* end : {"_m", "_s"})
            names.push_back(named + base + end);
    const PlantedFolders planted(names);
    ASSERT_TRUE(planted.ready()) << "the test runs as root and plants the names as user 65534";
    EXPECT_TRUE(connectsTo(path, S2M_Inited));
}

TEST(MasterBroker, WithoutChannelOperationsAreRefused)
{
    RpcMasterBroker master([] { return true; });
    int value = 0;
    EXPECT_FALSE(master.send_message(M2S_Void, nullptr, 0));
    EXPECT_FALSE(master.send_data_block(&value, uint64_t{sizeof value}));
    EXPECT_FALSE(master.receive_data_block(&value, uint64_t{sizeof value}));
    EXPECT_EQ(master.message_code(), 0u);
    EXPECT_FALSE(master.timedWaitMaster(1));
    master.disconnectFromChild();
    master.doneBroker();
}

TEST(MasterBroker, ConnectFailsOnAnyAnswerButInited)
{
    Testing::TempFolder folder;
    EXPECT_FALSE(connectsTo(folder.channelPath(), S2M_Progress));
}

TEST(SlaveBroker, RefusesChannelsItCannotUse)
{
    Testing::TempFolder folder;
    const std::string path = folder.channelPath();
    const auto expectRefusal = [&](const std::string& textStart) {
        RpcSlaveBroker slave;
        try {
            slave.initBroker(path);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(textStart, 0), 0u) << e.what();
        }
        EXPECT_FALSE(slave.isInitialised()) << "nothing stays open after a refusal";
    };
    expectRefusal("slave open failed");

    std::ofstream(path) << std::string(100, 'x');
    expectRefusal("slave open failed");

    ::unlink(path.c_str());
    RpcMasterBroker master([] { return true; });
    ASSERT_TRUE(master.initBroker(path, WakeMode::SpinLock));
    const uint32_t oldVersion = 4;
    std::memcpy(master.pad().header(), &oldVersion, sizeof oldVersion);
    expectRefusal("Incompatible RpcDataVersion 4 [expected:5]");
    master.doneBroker();

    // Semaphore mode in a file that ends before its semaphores.
    ASSERT_TRUE(master.initBroker(path, WakeMode::Semaphore));
    ASSERT_EQ(::truncate(path.c_str(), RpcMsgPad::MappingSize), 0);
    expectRefusal("slave open failed: " + path + ": channel file of 4194348 bytes ends before its semaphores");
    ASSERT_EQ(::truncate(path.c_str(), RpcMsgPad::FileSize), 0);
}

TEST(SlaveBroker, TakesHostIdFromPad)
{
    Testing::TempFolder folder;
    const std::string path = folder.channelPath();
    RpcMasterBroker master([] { return true; });
    ASSERT_TRUE(master.initBroker(path, WakeMode::SpinLock));
    RpcSlaveBroker slave;
    ASSERT_TRUE(slave.initBroker(path));
    EXPECT_TRUE(slave.initBroker(path));
    EXPECT_EQ(slave.host_id(), ::getpid());
    EXPECT_FALSE(slave.is_foreign_byte_order());
    EXPECT_FALSE(slave.slave_wait(1));
    slave.doneBroker();
    EXPECT_FALSE(slave.isInitialised());
}

} // namespace
