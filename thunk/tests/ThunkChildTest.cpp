#include "thunk/ThunkChild.h"

#include "ThunkTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace Vemra::Thunk::Testing {
namespace {

// The name is chosen once per process, so one test sees the whole story.
TEST(SharedName, TakesThePrivateFolderOfTheFirstUsableDirectoryOnceAndLeavesNoFile)
{
    ScratchFolder scratch("thunk-shared");
    const auto blocked = scratch.path() / "blocked";
    const auto temporary = scratch.path() / "tmp";
    std::filesystem::create_directories(blocked);
    std::filesystem::create_directories(temporary);
    char name[32];
    std::snprintf(name, sizeof name, "vemra-%08X", static_cast<unsigned>(::getpid()));
    const std::string folder = "grandisor-" + std::to_string(::getuid());
    // A file of the channel's name already there makes the directory lose.
    std::filesystem::create_directories(blocked / folder);
    touch(blocked / folder / name);
    ::setenv("VEMRA_RPC_DIR", blocked.c_str(), 1);
    ::setenv("TMPDIR", temporary.c_str(), 1);

    const std::string shared = sharedName();
    EXPECT_EQ(shared, (temporary / folder / name).string());
    EXPECT_TRUE(folderEntries(temporary / folder).empty()) << "the test file is removed";
    EXPECT_EQ(std::filesystem::status(temporary / folder).permissions(), std::filesystem::perms::owner_all);

    ::setenv("TMPDIR", "/nowhere", 1);
    ::unsetenv("VEMRA_RPC_DIR");
    EXPECT_EQ(sharedName(), shared);
    ::unsetenv("TMPDIR");
}

TEST(SharedName, TheUsersRuntimeFolderComesBeforeTheSharedTemporaryFolders)
{
    PluginSandbox sandbox("thunk-folders", "tmp");
    const std::string folder = "/grandisor-" + std::to_string(::getuid());
    ::setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    const std::string temporary = sandbox.temporaryFolder().string();
    EXPECT_EQ(channelFolders(), (std::vector<std::string>{"/run/user/4242" + folder, temporary + folder,
                                                          "/var/tmp" + folder, "/tmp" + folder}));
    ::setenv("VEMRA_RPC_DIR", "/chosen", 1);
    EXPECT_EQ(channelFolders().front(), "/chosen" + folder) << "an explicit choice still comes first";
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(channelFolders().at(1), temporary + folder);
}

TEST(SharedName, WithoutAUsableFolderEachOnesReasonIsTold)
{
    ScratchFolder scratch("thunk-unusable");
    touch(scratch.path() / "file");
    const std::string notAFolder = (scratch.path() / "file").string();
    const std::string tooLong = scratch.path().string() + "/" + std::string(1100, 'x');
    const std::string linked = (scratch.path() / "link").string();
    std::filesystem::create_directory_symlink(scratch.path(), linked);
    try {
        firstUsableChannelFile({notAFolder, tooLong, linked});
        FAIL() << "a channel file was made";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "no usable folder for the channel file (channel folder " + notAFolder
                                             + ": is not a directory; " + tooLong
                                             + ": the path is too long; channel folder " + linked
                                             + ": is a symbolic link)");
    }
}

TEST(ChildName, GrandisorAppBesideTheModuleUnlessOverridden)
{
    ::unsetenv("GRANDISOR_APP");
    EXPECT_TRUE(childName().ends_with("/grandisor-app"));
    ::setenv("GRANDISOR_APP", "/opt/other/program", 1);
    EXPECT_EQ(childName(), "/opt/other/program");
    ::unsetenv("GRANDISOR_APP");
}

TEST(Child, WithoutOneNothingRunsAndDoneChildDoesNothing)
{
    EXPECT_FALSE(isChildRunning());
    doneChild();
    EXPECT_EQ(childPid(), 0);
}

} // namespace
} // namespace Vemra::Thunk::Testing
