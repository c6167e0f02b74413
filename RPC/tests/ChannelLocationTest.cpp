#include "rpc/ChannelLocation.h"

#include "ChannelTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace {

using namespace Vemra::RPC;

mode_t modeOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(ChannelLocation, NamesCarryTheHostPid)
{
    const std::string path = channelFilePath("/run/user/1000/grandisor", 1234);
    EXPECT_EQ(path, "/run/user/1000/grandisor/vemra-000004D2");
    EXPECT_EQ(masterSemaphoreName(path), "/vemra-000004D2_m");
    EXPECT_EQ(slaveSemaphoreName(path), "/vemra-000004D2_s");
    EXPECT_EQ(fileBaseName("C:\\dir/sub\\vemra-1"), "vemra-1");
    EXPECT_EQ(fileBaseName("vemra-1"), "vemra-1");
}

TEST(ChannelLocation, FileNamesTellTheirHostPid)
{
    EXPECT_EQ(channelFileOwner("vemra-000004D2"), 1234);
    EXPECT_EQ(channelSemaphoreOwner("sem.vemra-000004D2_m"), 1234);
    EXPECT_EQ(channelSemaphoreOwner("sem.vemra-000004D2_s"), 1234);
    for (const char* other : {"vemra-000004d2", "vemra-4D2", "vemra-000004D2_m", "vemra-00000000", "vemra-FFFFFFFF",
                              "xvemra-000004D2", "vemra-000004D2.tmp"})
        EXPECT_EQ(channelFileOwner(other), 0) << other;
    for (const char* other : {"vemra-000004D2_m", "sem.vemra-000004D2", "sem.vemra-000004D2_x", "sem.other"})
        EXPECT_EQ(channelSemaphoreOwner(other), 0) << other;
}

TEST(ChannelLocation, PrivateDirectoryIsCreatedAndNarrowed)
{
    Testing::TempFolder folder;
    const std::string nested = folder.path() + "/a/b";
    ensurePrivateDirectory(nested);
    EXPECT_EQ(modeOf(nested), 0700u);
    EXPECT_EQ(modeOf(folder.path() + "/a"), 0700u);

    const std::string open = folder.path() + "/open";
    ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    ensurePrivateDirectory(open);
    EXPECT_EQ(modeOf(open), 0700u);
}

TEST(ChannelLocation, LinksAndFilesAreRefused)
{
    Testing::TempFolder folder;
    const std::string target = folder.path() + "/target";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    const std::string link = folder.path() + "/link";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_THROW(ensurePrivateDirectory(link), std::runtime_error);

    const std::string file = folder.path() + "/file";
    std::ofstream(file) << "x";
    EXPECT_THROW(ensurePrivateDirectory(file), std::runtime_error);
}

} // namespace
