/*
 * Checks the names given to channel files, the reading of a host pid back out of such names, and
 * the making of private directories. The directory tests work on the real file system inside
 * temporary folders.
 */
#include "rpc/ChannelLocation.h"

#include "ChannelTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace {

using namespace Vemra::RPC;

// Uses lstat, so a link would be reported itself and not its target. The mask keeps the setuid,
// setgid and sticky bits, so comparing with 0700 also requires those to be clear.
mode_t modeOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(ChannelLocation, NamesCarryTheHostPidAndARandomPart)
{
    const std::string path = channelFilePath("/run/user/1000/grandisor", 1234, "0123456789ABCDEF");
    // 1234 is 4D2 in hexadecimal, padded to eight upper-case digits.
    EXPECT_EQ(path, "/run/user/1000/grandisor/vemra-000004D2-0123456789ABCDEF");
    EXPECT_EQ(fileBaseName("C:\\dir/sub\\vemra-1"), "vemra-1");
    EXPECT_EQ(fileBaseName("vemra-1"), "vemra-1");
}

TEST(ChannelLocation, EachRandomPartIsNew)
{
    const std::string first = newChannelToken();
    EXPECT_EQ(first.size(), 16u);
    EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF"), std::string::npos) << first;
    EXPECT_NE(newChannelToken(), first);
}

TEST(ChannelLocation, FileNamesTellTheirHostPid)
{
    // The random part is optional, and both forms must give the same pid.
    for (const char* name : {"vemra-000004D2-0123456789ABCDEF", "vemra-000004D2"}) {
        EXPECT_EQ(channelFileOwner(name), 1234) << name;
        EXPECT_EQ(channelSemaphoreOwner(std::string("sem.") + name + "_m"), 1234) << name;
        EXPECT_EQ(channelSemaphoreOwner(std::string("sem.") + name + "_s"), 1234) << name;
    }
    // Zero means that the name is not a channel's. The near misses include lower-case digits, a
    // short pid, pid 0, a value too big for a positive 32-bit pid, and random parts of 15 and 17
    // digits.
    for (const char* other : {"vemra-000004d2", "vemra-4D2", "vemra-000004D2_m", "vemra-00000000", "vemra-FFFFFFFF",
                              "xvemra-000004D2", "vemra-000004D2.tmp", "vemra-000004D2-0123456789ABCDE",
                              "vemra-000004D2-0123456789abcdef", "vemra-000004D2_0123456789ABCDEF",
                              "vemra-000004D2-0123456789ABCDEF0"})
        EXPECT_EQ(channelFileOwner(other), 0) << other;
    for (const char* other : {"vemra-000004D2_m", "sem.vemra-000004D2", "sem.vemra-000004D2_x", "sem.other",
                              "sem.vemra-000004D2-0123456789ABCDEF", "sem.vemra-000004D2-0123456789ABCDE_m"})
        EXPECT_EQ(channelSemaphoreOwner(other), 0) << other;
}

TEST(ChannelLocation, PrivateDirectoryIsCreatedAndNarrowed)
{
    Testing::TempFolder folder;
    // Neither level exists yet, so the mode of the intermediate directory is checked as well.
    const std::string nested = folder.path() + "/a/b";
    ensurePrivateDirectory(nested);
    EXPECT_EQ(modeOf(nested), 0700u);
    EXPECT_EQ(modeOf(folder.path() + "/a"), 0700u);

    const std::string open = folder.path() + "/open";
    ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
    // mkdir's mode is filtered by the umask; chmod sets the wide mode exactly.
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
    // The target is a directory with mode 0700, so the refusal must come from the link itself.
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_THROW(ensurePrivateDirectory(link), std::runtime_error);

    const std::string file = folder.path() + "/file";
    std::ofstream(file) << "x";
    EXPECT_THROW(ensurePrivateDirectory(file), std::runtime_error);
}

} // namespace
