/*
 * Sets the temporary folder variables, calls makeTemporaryFoldersAbsolute and reads them back,
 * once with a working directory and once, in a child process, without one.
 */
#include "hostprogram/TemporaryFolders.h"

#include "ProgramFixture.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace Vemra::Host::Testing {
namespace {

// The marker keeps an unset variable apart from an empty one.
std::string valueOf(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "(unset)";
}

TEST(TemporaryFolders, RelativeValuesBecomeAbsoluteAgainstTheWorkingDirectory)
{
    // One variable for each kind of value: relative, absolute, empty and unset. Only the relative
    // one may change.
    ScopedEnv tmpdir("TMPDIR", "work files/tmp");
    ScopedEnv tempdir("TEMPDIR", "/var/tmp");
    ScopedEnv tmp("TMP", "");
    ScopedEnv temp("TEMP", nullptr);
    makeTemporaryFoldersAbsolute();
    EXPECT_EQ(valueOf("TMPDIR"), (std::filesystem::current_path() / "work files/tmp").string());
    EXPECT_EQ(valueOf("TEMPDIR"), "/var/tmp");
    EXPECT_EQ(valueOf("TMP"), "");
    EXPECT_EQ(valueOf("TEMP"), "(unset)");
}

TEST(TemporaryFolders, ARelativeValueWithoutAWorkingDirectoryIsRefusedByName)
{
    TempDir dir;
    const std::filesystem::path gone = dir.path / "gone";
    std::filesystem::create_directory(gone);
    // In a process of its own: its working directory is removed under it.
    const pid_t child = ::fork();
    // The child leaves through _exit on each path, so it neither runs the remaining tests nor
    // destroys its copy of dir, which would act on the parent's folder. Its status tells the
    // outcome: 0 as expected, 1 setup failed, 2 wrong message or changed TMPDIR, 3 no exception.
    if (child == 0) {
        if (::chdir(gone.c_str()) != 0 || ::rmdir(gone.c_str()) != 0 || ::setenv("TMPDIR", "tmp", 1) != 0)
            ::_exit(1);
        try {
            makeTemporaryFoldersAbsolute();
        } catch (const std::runtime_error& e) {
            const std::string text = e.what();
            ::_exit(text.starts_with("TMPDIR=tmp is a relative path, and the working directory it is relative to is "
                                     "unknown (")
                        && valueOf("TMPDIR") == "tmp"
                        ? 0
                        : 2);
        }
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WIFEXITED comes first, since a child killed by a signal has no exit status to read.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

} // namespace
} // namespace Vemra::Host::Testing
