/*
 * Checks where temporary block files go, how they are named, and who may open or delete them. A
 * name carries its writer's process id and start time, and the sweep of leftovers relies on these
 * to tell an ended process from a running one. TempFile accepts a path only if it has the form
 * that createBlockFile gives, and it removes only the file that it opened. Tests put TMPDIR on a
 * folder of their own, so the sweep sees nothing else.
 */
#include "blockfile/TempBlockFile.h"

#include "blockfilterharness/TestBlockFiles.h"
#include "platform/ProcessLiveness.h"
#include "platform/WriterNames.h"
#include "testsupport/EndedProcess.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace Vemra::BlockFile {
namespace Testing = BlockFilter::Testing;
namespace {

using Testing::TempFolder;
namespace fs = std::filesystem;

TEST(TempBlockFile, TemporaryFolderFollowsTheEnvironmentInOrder)
{
    TempFolder folder; // sets TMPDIR
    EXPECT_EQ(temporaryDirectory(), folder.path());
    unsetenv("TMPDIR");
    setenv("TEMP", "/from-temp", 1);
    setenv("TMP", "", 1);
    EXPECT_EQ(temporaryDirectory(), "/from-temp") << "empty values are skipped";
    // TEMP is still set at this point, so the result shows that TEMPDIR is asked before it.
    setenv("TEMPDIR", "/from-tempdir", 1);
    EXPECT_EQ(temporaryDirectory(), "/from-tempdir");
    // With none of the variables left, the answer falls back to /tmp.
    unsetenv("TEMPDIR");
    unsetenv("TMP");
    unsetenv("TEMP");
    EXPECT_EQ(temporaryDirectory(), "/tmp");
}

TEST(TempBlockFile, CreatedFilesAreFreshPrivateAndAccepted)
{
    TempFolder folder;
    const std::string a = createBlockFile();
    const std::string b = createBlockFile();
    EXPECT_NE(a, b);
    EXPECT_EQ(fs::path(a).parent_path(), folder.path());
    const auto writer = Platform::writerOfName({blockFilePrefix, ""}, fs::path(a).filename().string());
    ASSERT_TRUE(writer) << a;
    EXPECT_EQ(writer->pid, ::getpid());
    // The start time goes with the process id because the system reuses ids: a later process with
    // the same id has a different start.
    EXPECT_EQ(writer->start, Platform::processStartTime(::getpid()));
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);

    std::string reason;
    auto file = TempFile::open(a, TempFile::Access::Read, reason);
    ASSERT_TRUE(file) << reason;
    EXPECT_EQ(file->size(), 0);
    EXPECT_TRUE(file->remove());
    EXPECT_FALSE(fs::exists(a));
}

TEST(TempBlockFile, FilesOfEndedProcessesAreSweptAwayAndOnlyThey)
{
    TempFolder folder;
    // This process is still running, so its file must survive the sweep.
    const std::string mine = fs::path(createBlockFile()).filename().string();
    const std::string ended = std::to_string(Vemra::Testing::endedProcessId());
    // The full form: prefix, process id, start time and sixteen upper-case hex digits. The kept
    // names below miss it by lacking parts or by having lower-case digits, and one that does not
    // match in full is left alone even if its process has ended.
    const std::string left = "grandisor-blocks-" + ended + "-4242-0123456789ABCDEF";
    const std::vector<std::string> kept = {
        mine,
        "grandisor-blocks-" + ended + "-aB3xYz", // an earlier version's form: nothing says whose
        "grandisor-blocks-Xy12Ab",
        "grandisor-blocks-" + ended + "-4242-0123456789abcdef",
    };
    for (const std::string& name : kept)
        Testing::writeFileBytes(folder.path() + "/" + name, std::vector<std::uint8_t>{1});
    Testing::writeFileBytes(folder.path() + "/" + left, std::vector<std::uint8_t>{1});

    // The answer lists bare file names, not paths.
    EXPECT_EQ(removeStaleBlockFiles(), std::vector<std::string>{left});
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(folder.path() + "/" + name)) << name;
}

TEST(TempBlockFile, RemoveLeavesANameThatNowNamesAnotherFile)
{
    TempFolder folder;
    const std::string path = createBlockFile();
    std::string reason;
    auto file = TempFile::open(path, TempFile::Access::Overwrite, reason);
    ASSERT_TRUE(file) << reason;
    // The path is taken away and given to a new file while the first is still held. Going by the
    // name alone, remove() would delete the three bytes that belong to someone else.
    fs::remove(path);
    Testing::writeFileBytes(path, std::vector<std::uint8_t>{1, 2, 3});
    EXPECT_FALSE(file->remove());
    EXPECT_EQ(Testing::readFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(TempBlockFile, RefusedNamesSayWhy)
{
    TempFolder folder;
    // In order: not an absolute path, a prefix without its "s", a dot in the tail, a tail of 65
    // characters, and a folder that is not the temporary one.
    const std::string cases[] = {
        "relative/grandisor-blocks-abc",
        folder.path() + "/grandisor-block-abc",
        folder.path() + "/grandisor-blocks-a.b",
        folder.path() + "/grandisor-blocks-" + std::string(65, 'a'),
        "/grandisor-blocks-abc",
    };
    for (const std::string& path : cases) {
        std::string reason;
        EXPECT_FALSE(TempFile::open(path, TempFile::Access::Overwrite, reason)) << path;
        EXPECT_FALSE(reason.empty()) << path;
        // Asking for Overwrite must not create the file when the path is refused.
        EXPECT_FALSE(fs::exists(path)) << path;
    }
}

} // namespace
} // namespace Vemra::BlockFile
