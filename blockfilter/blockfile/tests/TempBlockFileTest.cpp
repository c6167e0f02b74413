#include "blockfile/TempBlockFile.h"

#include "blockfilterharness/TestBlockFiles.h"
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
    setenv("TEMPDIR", "/from-tempdir", 1);
    EXPECT_EQ(temporaryDirectory(), "/from-tempdir");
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
    EXPECT_TRUE(fs::path(a).filename().string().starts_with("grandisor-blocks-"));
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

TEST(TempBlockFile, FilesOfEndedProcessesAreSweptAway)
{
    TempFolder folder;
    const std::string mine = createBlockFile();
    EXPECT_EQ(blockFileOwner(fs::path(mine).filename().string()), ::getpid());
    const pid_t ended = Vemra::Testing::endedProcessId();
    const std::string left = "grandisor-blocks-" + std::to_string(ended) + "-aB3xYz";
    const std::string older = "grandisor-blocks-Xy12Ab"; // no process id: not ours to judge
    for (const std::string& name : {left, older})
        Testing::writeFileBytes(folder.path() + "/" + name, std::vector<std::uint8_t>{1});

    EXPECT_EQ(removeStaleBlockFiles(), std::vector<std::string>{left});
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(folder.path() + "/" + older));
    for (const char* name : {"grandisor-blocks-12x-aaa", "grandisor-blocks--5-aaa", "grandisor-blocks-0-aaa", "other-7-a"})
        EXPECT_EQ(blockFileOwner(name), 0) << name;
}

TEST(TempBlockFile, RemoveLeavesANameThatNowNamesAnotherFile)
{
    TempFolder folder;
    const std::string path = createBlockFile();
    std::string reason;
    auto file = TempFile::open(path, TempFile::Access::Overwrite, reason);
    ASSERT_TRUE(file) << reason;
    fs::remove(path);
    Testing::writeFileBytes(path, std::vector<std::uint8_t>{1, 2, 3});
    EXPECT_FALSE(file->remove());
    EXPECT_EQ(Testing::readFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(TempBlockFile, RefusedNamesSayWhy)
{
    TempFolder folder;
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
        EXPECT_FALSE(fs::exists(path)) << path;
    }
}

} // namespace
} // namespace Vemra::BlockFile
