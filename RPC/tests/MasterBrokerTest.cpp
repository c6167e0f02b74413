// Creating and removing the channel: the file, its mode, the semaphores, stale
// leftovers of an earlier host, and the slave's refusal of a channel it cannot use.

#include "ChannelTestSupport.h"
#include "rpc/ChannelLocation.h"
#include "rpc/RpcMasterBroker.h"
#include "rpc/RpcSlaveBroker.h"

#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/sync/named_semaphore.hpp>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace {

using namespace Vemra::RPC;
namespace ipc = boost::interprocess;

bool semaphoreExists(const std::string& name)
{
    try {
        ipc::named_semaphore semaphore(ipc::open_only, name.c_str());
        return true;
    } catch (const ipc::interprocess_exception&) {
        return false;
    }
}

struct stat statOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

TEST(MasterBroker, CreatesAPrivateChannelAndRemovesIt)
{
    Testing::TempFolder folder;
    const std::string path = folder.channelPath();
    {
        RpcMasterBroker master([] { return true; });
        ASSERT_TRUE(master.initBroker(path, WakeMode::Semaphore));
        const struct stat status = statOf(path);
        EXPECT_EQ(status.st_size, 4194349);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_EQ(master.pad().get_master_pid(), static_cast<uint32_t>(::getpid()));
        EXPECT_EQ(master.message_code(), uint32_t{M2S_None});
        EXPECT_TRUE(semaphoreExists(masterSemaphoreName(path)));
        EXPECT_TRUE(semaphoreExists(slaveSemaphoreName(path)));

        // A second start touches nothing.
        master.pad().set_message_code(M2S_Void);
        EXPECT_TRUE(master.initBroker(path, WakeMode::SpinLock));
        EXPECT_EQ(master.message_code(), uint32_t{M2S_Void});

        master.doneBroker();
        EXPECT_FALSE(master.isInitialised());
        EXPECT_NE(::access(path.c_str(), F_OK), 0);
        EXPECT_FALSE(semaphoreExists(masterSemaphoreName(path)));
        EXPECT_FALSE(semaphoreExists(slaveSemaphoreName(path)));
    }
}

TEST(MasterBroker, SpinLockModeMakesNoSemaphores)
{
    Testing::TempFolder folder;
    const std::string path = folder.channelPath();
    RpcMasterBroker master([] { return true; });
    ASSERT_TRUE(master.initBroker(path, WakeMode::SpinLock));
    EXPECT_EQ(master.pad().wake_mode(), WakeMode::SpinLock);
    EXPECT_FALSE(semaphoreExists(masterSemaphoreName(path)));
    master.doneBroker();
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

TEST(MasterBroker, StaleLeftoversAreReplaced)
{
    Testing::TempFolder folder;
    const std::string path = folder.channelPath();
    // An earlier host with the same id left a semaphore with counts and a link in place
    // of the file; the link's target must survive.
    ipc::named_semaphore::remove(slaveSemaphoreName(path).c_str());
    {
        ipc::named_semaphore stale(ipc::create_only, slaveSemaphoreName(path).c_str(), 3);
    }
    const std::string target = folder.path() + "/precious";
    std::ofstream(target) << "keep";
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);

    RpcMasterBroker master([] { return true; });
    ASSERT_TRUE(master.initBroker(path, WakeMode::Semaphore));
    EXPECT_TRUE(S_ISREG(statOf(path).st_mode));
    EXPECT_EQ(statOf(target).st_size, 4);
    ipc::named_semaphore slave(ipc::open_only, slaveSemaphoreName(path).c_str());
    EXPECT_FALSE(slave.try_wait()) << "the semaphore starts from 0";
}

TEST(MasterBroker, ASemaphoreNameAnotherUserHoldsIsReportedAsTakenAndNothingStays)
{
    Testing::TempFolder folder;
    const std::string path = folder.channelPath();
    // Another user (nobody) made a folder of the slave semaphore's name first: the semaphore
    // calls cannot remove that, not even as root.
    const std::string planted =
        std::string(semaphoreFolder) + "/" + std::string(semaphoreFilePrefix) + slaveSemaphoreName(path).substr(1);
    Testing::ForkedProcess squatter([&] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 1;
        return ::mkdir(planted.c_str(), 0755) == 0 ? 0 : 2;
    });
    const auto status = squatter.waitFor(std::chrono::seconds(10));
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "the test runs as root and plants the name as user 65534";

    RpcMasterBroker master([] { return true; });
    EXPECT_THROW(master.initBroker(path, WakeMode::Semaphore), ChannelNameTaken);
    EXPECT_FALSE(master.isInitialised());
    EXPECT_NE(::access(path.c_str(), F_OK), 0) << "the channel file is removed again";
    EXPECT_FALSE(semaphoreExists(masterSemaphoreName(path)));
    ::rmdir(planted.c_str());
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
    const std::string path = folder.channelPath();
    std::optional<Testing::ForkedProcess> child;
    RpcMasterBroker master([&] { return child->running(); });
    ASSERT_TRUE(master.initBroker(path, WakeMode::Semaphore));
    child.emplace([&] {
        RpcSlaveBroker slave;
        slave.initBroker(path);
        if (!slave.slave_wait(5000))
            return 10;
        slave.send_message(S2M_Progress, nullptr, 0);
        return 11;
    });
    EXPECT_FALSE(master.connectToChild());
    master.disconnectFromChild();
    child->waitFor(std::chrono::seconds(5));
}

TEST(SlaveBroker, RefusesChannelsItCannotUse)
{
    Testing::TempFolder folder;
    const std::string path = folder.channelPath();
    const auto expectRefusal = [&](const char* textStart) {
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

    // Semaphore mode whose semaphores are gone.
    ASSERT_TRUE(master.initBroker(path, WakeMode::Semaphore));
    ipc::named_semaphore::remove(masterSemaphoreName(path).c_str());
    RpcSlaveBroker slave;
    EXPECT_THROW(slave.initBroker(path), ipc::interprocess_exception);
    EXPECT_FALSE(slave.isInitialised());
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
