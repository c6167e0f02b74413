/*
 * Checks where the channel file goes, how the child program is named and what holds while no child
 * runs. The name from sharedName() is fixed once per process, so the order of the tests matters:
 * the first one forks before this process has chosen, and the second makes the choice here. The
 * later folder tests call channelFolders() and firstUsableChannelFile() directly and do not depend
 * on that choice. Environment variables steer most cases and are shared by all tests in the
 * process.
 */
#include "thunk/ThunkChild.h"

#include "ThunkTestSupport.h"

#include "rpc/RpcMasterBroker.h"
#include "testsupport/EndedProcess.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace Vemra::Thunk::Testing {
namespace {

namespace fs = std::filesystem;

bool isPrivateFolderOfOurs(const fs::path& folder)
{
    struct stat status {};
    // lstat does not follow links, so a link to a private folder does not pass. The mask 07777
    // includes the set-id and sticky bits, so a mode such as 01700 fails as well.
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
           && (status.st_mode & 07777) == 0700;
}

std::string hexPid(pid_t pid)
{
    char text[16];
    // Always eight uppercase digits, padded with zeros: process 4242 gives 00001092.
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(pid));
    return text;
}

// With neither XDG_RUNTIME_DIR nor a temporary directory set (a cron job), the channel
// folders are those in /var/tmp and /tmp, and another user made both first. Runs in a
// process of its own, whose /tmp and /var/tmp are fresh mounts only it sees; returns the
// number of the first step that went wrong, 0 when all went right.
int freshFolderStory()
{
    // A new mount namespace can still pass mounts on to the old one; making everything private
    // first keeps the mounts below from reaching the real system.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return 10;
    for (const char* folder : {"/tmp", "/var/tmp"})
        if (::mount("tmpfs", folder, "tmpfs", 0, "mode=1777,size=16m") != 0)
            return 11;
    // With these gone, only the two fixed folders are left as candidates.
    for (const char* variable : {"VEMRA_RPC_DIR", "XDG_RUNTIME_DIR", "TMPDIR", "TEMPDIR", "TMP", "TEMP"})
        ::unsetenv(variable);
    const std::string user = "grandisor-" + std::to_string(::getuid());
    if (!makeFoldersAsAnotherUser({"/tmp/" + user, "/var/tmp/" + user}))
        return 12;
    // A fresh folder a killed host left, and one of a host that runs (this process).
    const pid_t ended = Vemra::Testing::endedProcessId();
    const fs::path stale = "/tmp/" + user + "-" + hexPid(ended) + "-Ab12Cd";
    // Both folders get a file named after the ended process, so only the process number in the
    // folder's own name tells them apart: the ended one's must go, this process's must stay.
    const fs::path live = "/var/tmp/" + user + "-" + hexPid(::getpid()) + "-Ab12Cd";
    for (const fs::path& folder : {stale, live}) {
        fs::create_directory(folder);
        touch(folder / ("vemra-" + hexPid(ended)));
    }
    sweepStaleFiles();
    if (fs::exists(stale) || !fs::exists(live))
        return 13;
    fs::remove_all(live);

    // No child is launched in this story, so the broker is simply told that one runs.
    RPC::RpcMasterBroker broker([] { return true; });
    try {
        initChannel(broker, RPC::WakeMode::Semaphore);
    } catch (const std::exception& e) {
        // An exception must not leave this function, or it would unwind into the test framework's
        // code in the forked process.
        std::fprintf(stderr, "no channel: %s\n", e.what());
        return 14;
    }
    const fs::path channel = sharedName();
    const fs::path folder = channel.parent_path();
    // The other user's folder has the plain name, so the channel must be in a new one under /tmp
    // that carries the user and process number, is private and holds a regular file.
    if (!folder.filename().string().starts_with(user + "-" + hexPid(::getpid()) + "-") || folder.parent_path() != "/tmp"
        || !isPrivateFolderOfOurs(folder) || !fs::is_regular_file(channel))
        return 15;
    broker.doneBroker();
    releaseSharedName();
    // The fresh folder goes with the name, while the folder of the other user is left where it
    // was.
    if (fs::exists(folder) || folderEntries("/tmp") != std::vector<std::string>{user})
        return 16;
    return 0;
}

// First in this file: the story needs a process that has not chosen its channel yet.
TEST(SharedName, FoldersAnotherUserMadeFirstGiveWayToAFreshFolderRemovedAtTheEnd)
{
    // The child leaves through _exit, so that the exit handlers and output buffers inherited from
    // the test program are not run or written twice.
    const pid_t story = ::fork();
    if (story == 0)
        ::_exit(freshFolderStory());
    int status = 0;
    ASSERT_EQ(::waitpid(story, &status, 0), story);
    // A story ended by a signal has no exit status and fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the first step that went wrong (10 and 11 need root)";
}

// The name is chosen once per process, so one test sees the whole story.
TEST(SharedName, TakesThePrivateFolderOfTheFirstUsableDirectoryOnceAndLeavesNoFile)
{
    ScratchFolder scratch("thunk-shared");
    const auto blocked = scratch.path() / "blocked";
    const auto temporary = scratch.path() / "tmp";
    std::filesystem::create_directories(blocked);
    std::filesystem::create_directories(temporary);
    const std::string folder = "grandisor-" + std::to_string(::getuid());
    // A file in place of the channel folder makes the directory lose.
    touch(blocked / folder);
    ::setenv("VEMRA_RPC_DIR", blocked.c_str(), 1);
    ::setenv("TMPDIR", temporary.c_str(), 1);

    // The first call in this process: it passes over the blocked directory, takes the one from
    // TMPDIR and keeps the result.
    const std::string shared = sharedName();
    const std::string start = (temporary / folder / ("vemra-" + hexPid(::getpid()) + "-")).string();
    ASSERT_TRUE(shared.starts_with(start)) << shared;
    const std::string random = shared.substr(start.size());
    EXPECT_EQ(random.size(), 16u) << shared;
    // The name ends in 16 uppercase hexadecimal digits after the process number.
    EXPECT_EQ(random.find_first_not_of("0123456789ABCDEF"), std::string::npos) << shared;
    EXPECT_TRUE(folderEntries(temporary / folder).empty()) << "the test file is removed";
    EXPECT_EQ(std::filesystem::status(temporary / folder).permissions(), std::filesystem::perms::owner_all);

    ::setenv("TMPDIR", "/nowhere", 1);
    ::unsetenv("VEMRA_RPC_DIR");
    // Both variables have changed by now, yet the name must not: the channel and its release have
    // to agree on one path.
    EXPECT_EQ(sharedName(), shared);
    ::unsetenv("TMPDIR");
}

TEST(SharedName, TheUsersRuntimeFolderComesBeforeTheSharedTemporaryFolders)
{
    PluginSandbox sandbox("thunk-folders", "tmp");
    const std::string folder = "/grandisor-" + std::to_string(::getuid());
    ::setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    const std::string temporary = sandbox.temporaryFolder().string();
    // The full order without an explicit choice: runtime folder, temporary folder, /var/tmp, /tmp.
    EXPECT_EQ(channelFolders(), (std::vector<std::string>{"/run/user/4242" + folder, temporary + folder,
                                                          "/var/tmp" + folder, "/tmp" + folder}));
    ::setenv("VEMRA_RPC_DIR", "/chosen", 1);
    EXPECT_EQ(channelFolders().front(), "/chosen" + folder) << "an explicit choice still comes first";
    ::unsetenv("XDG_RUNTIME_DIR");
    // Without the runtime folder the temporary one moves up to second place, right behind the
    // explicit choice.
    EXPECT_EQ(channelFolders().at(1), temporary + folder);
}

TEST(SharedName, WithoutAUsableFolderEachOnesReasonIsTold)
{
    ScratchFolder scratch("thunk-unusable");
    touch(scratch.path() / "file");
    const std::string notAFolder = (scratch.path() / "file").string();
    const std::string tooLong = scratch.path().string() + "/" + std::string(1100, 'x');
    const std::string linked = (scratch.path() / "link").string();
    // The link leads to a folder that exists, so it is refused for being a link and not for its
    // target.
    std::filesystem::create_directory_symlink(scratch.path(), linked);
    try {
        firstUsableChannelFile({notAFolder, tooLong, linked});
        FAIL() << "a channel file was made";
    } catch (const std::runtime_error& e) {
        // The reasons are joined in the order in which the folders were tried, so the text also
        // proves that all three were.
        EXPECT_EQ(std::string(e.what()), "no usable folder for the channel file (channel folder " + notAFolder
                                             + ": is not a directory; " + tooLong
                                             + ": the path is too long; channel folder " + linked
                                             + ": is a symbolic link)");
    }
}

TEST(ChildName, GrandisorAppBesideTheModuleUnlessOverridden)
{
    ::unsetenv("GRANDISOR_APP");
    // Without the variable only the end of the path is fixed, since the folder depends on where
    // the module lies.
    EXPECT_TRUE(childName().ends_with("/grandisor-app"));
    ::setenv("GRANDISOR_APP", "/opt/other/program", 1);
    EXPECT_EQ(childName(), "/opt/other/program");
    ::unsetenv("GRANDISOR_APP");
}

TEST(Child, WithoutOneNothingRunsAndDoneChildDoesNothing)
{
    EXPECT_FALSE(isChildRunning());
    // Must be harmless with nothing to stop, because closing a connection calls it even when the
    // launch failed.
    doneChild();
    EXPECT_EQ(childPid(), 0);
}

} // namespace
} // namespace Vemra::Thunk::Testing
