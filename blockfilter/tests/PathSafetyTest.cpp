// The block-file path comes from an event descriptor: only a block file of the user inside the
// temporary folder is opened, and nothing else is created, emptied or deleted.

#include "BlockFilterTestSupport.h"

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace Vemra::BlockFilter::Testing {
namespace {

namespace fs = std::filesystem;

// Known content, so that emptying or overwriting a file shows when the folder is compared.
const std::vector<std::uint8_t> victimBytes = {'k', 'e', 'e', 'p', ' ', 'm', 'e'};

// prepare is a plain function pointer, so the lambdas in the table cannot capture and must build
// everything from the folder they are given.
struct PathCase {
    const char* name;
    // Prepares the folder and answers the path to hand to the filter.
    std::string (*prepare)(const std::string& folder);
};

// Its name lacks the block-file prefix. It serves as a refused path itself and as the target that
// the link cases lead to.
std::string victim(const std::string& folder)
{
    const std::string path = folder + "/victim";
    writeFileBytes(path, victimBytes);
    return path;
}

const PathCase pathCases[] = {
    {"subfolder of the temporary folder",
     [](const std::string& f) {
         fs::create_directory(f + "/sub");
         const std::string path = f + "/sub/grandisor-blocks-aaaaaa";
         writeFileBytes(path, victimBytes);
         return path;
     }},
    {"folder beside the temporary folder",
     [](const std::string& f) {
         // The temporary folder's path is a string prefix of this one, so comparing the two
         // without the slash that follows would accept it. It lies outside the TempFolder, so the
         // test has to remove it.
         const std::string other = f + "-other";
         fs::create_directory(other);
         writeFileBytes(other + "/grandisor-blocks-aaaaaa", victimBytes);
         return other + "/grandisor-blocks-aaaaaa";
     }},
    {"wrong prefix",
     [](const std::string& f) { return victim(f); }},
    {"prefix alone",
     [](const std::string& f) {
         writeFileBytes(f + "/grandisor-blocks-", victimBytes);
         return f + "/grandisor-blocks-";
     }},
    {"relative path",
     [](const std::string&) { return std::string("grandisor-blocks-aaaaaa"); }},
    {"empty path", [](const std::string&) { return std::string(); }},
    {"NUL inside",
     [](const std::string& f) {
         victim(f);
         // The std::string holds the whole path, but a C call stops at the NUL and would see only
         // grandisor-blocks-x. No such file exists, so one created by mistake shows in the
         // snapshot.
         return f + "/grandisor-blocks-x" + std::string(1, '\0') + "/../victim";
     }},
    {"symbolic link to a file",
     [](const std::string& f) {
         fs::create_symlink(victim(f), f + "/grandisor-blocks-link");
         return f + "/grandisor-blocks-link";
     }},
    {"folder reached through a link",
     [](const std::string& f) {
         // The last component is an ordinary file with a good name; only a folder on the way is a
         // link, so looking at the file alone does not reveal it.
         fs::create_directory(f + "/real");
         writeFileBytes(f + "/real/grandisor-blocks-aaaaaa", victimBytes);
         fs::create_directory_symlink(f + "/real", f + "/alias");
         return f + "/alias/grandisor-blocks-aaaaaa";
     }},
    {"hard link",
     [](const std::string& f) {
         // By type a hard link is a regular file. Its link count of 2 is what tells it apart, and
         // writing to it would change the victim.
         fs::create_hard_link(victim(f), f + "/grandisor-blocks-hard");
         return f + "/grandisor-blocks-hard";
     }},
    {"directory",
     [](const std::string& f) {
         fs::create_directory(f + "/grandisor-blocks-dir");
         return f + "/grandisor-blocks-dir";
     }},
    {"named pipe",
     [](const std::string& f) {
         // A plain open of a pipe for reading waits for a writer, so a filter that opened it that
         // way would hang here instead of reporting an error.
         const std::string path = f + "/grandisor-blocks-fifo";
         if (mkfifo(path.c_str(), 0600) != 0)
             throw std::runtime_error("mkfifo failed");
         return path;
     }},
};

// Every file and folder below root with the bytes of every regular file.
std::map<std::string, std::vector<std::uint8_t>> snapshotTree(const std::string& root)
{
    std::map<std::string, std::vector<std::uint8_t>> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // symlink_status does not follow links, so links, folders and pipes are entered with empty
        // bytes. Reading a pipe here would block, and a link would show its target's content as
        // its own.
        const auto status = entry.symlink_status();
        tree[entry.path().string()] =
            fs::is_regular_file(status) ? readFileBytes(entry.path().string()) : std::vector<std::uint8_t>{};
    }
    return tree;
}

TEST(PathSafety, RefusedPathsTouchNothing)
{
    for (const PathCase& c : pathCases) {
        for (const std::int32_t command : {0, 1}) {
            // New for each command, since prepare creates files and folders that must not exist
            // yet.
            TempFolder folder;
            const std::string path = c.prepare(folder.path());
            // Taken after prepare, so what the case set up belongs to the expected state.
            const auto before = snapshotTree(folder.path());
            const std::string beside = folder.path() + "-other";
            const auto besideBefore = fs::exists(beside) ? snapshotTree(beside) : decltype(before){};

            Host::Document document(3, 2, Host::ColorMode::RGB, Host::SampleDepth::Bits8, false);
            fillPattern(document, 1);
            const Host::Document original = document.snapshot();
            FilterHarness harness(document, module().entry());
            const FilterRun run = harness.run(command, path);

            EXPECT_EQ(run.startResult, 0) << c.name << " command " << command;
            EXPECT_EQ(run.errorCode, 2) << c.name << " command " << command;
            // No advanceState at all means the path was refused before the host was asked for a
            // single block.
            EXPECT_EQ(run.advanceCalls, 0) << c.name << " command " << command;
            EXPECT_EQ(snapshotTree(folder.path()), before) << c.name << " command " << command;
            if (fs::exists(beside)) {
                EXPECT_EQ(snapshotTree(beside), besideBefore) << c.name << " command " << command;
                fs::remove_all(beside);
            }
            EXPECT_TRUE(samePixels(document, original)) << c.name;
        }
    }
}

TEST(PathSafety, ReadCommandCreatesAMissingBlockFileForTheUserOnly)
{
    TempFolder folder;
    Host::Document document(3, 2, Host::ColorMode::RGB, Host::SampleDepth::Bits8, false);
    const std::string path = folder.blockPath("fresh1");
    FilterHarness harness(document, module().entry());
    EXPECT_FALSE(harness.run(0, path).errorCode);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file-type bits that st_mode also holds. With 0600 neither the group nor
    // others can read the document's pixels.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Only the read command may create its file. The write command opens an existing one, so a missing
// file is error 2 and the folder stays empty.
TEST(PathSafety, WriteCommandWithoutTheFileReportsAndCreatesNothing)
{
    TempFolder folder;
    Host::Document document(3, 2, Host::ColorMode::RGB, Host::SampleDepth::Bits8, false);
    FilterHarness harness(document, module().entry());
    EXPECT_EQ(harness.run(1, folder.blockPath("absent")).errorCode, 2);
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(PathSafety, AFileOfAnotherUserIsRefused)
{
    // Only root may give a file away, so in an ordinary run this test is skipped and the ownership
    // rule goes unchecked.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    for (const std::int32_t command : {0, 1}) {
        TempFolder folder;
        const std::string path = folder.blockPath("foreign");
        writeFileBytes(path, victimBytes);
        // The number needs no account behind it. Root can open the file whatever its permission
        // bits say, so the refusal has to come from a look at the owner.
        ASSERT_EQ(::chown(path.c_str(), 12345, 12345), 0);
        Host::Document document(3, 2, Host::ColorMode::RGB, Host::SampleDepth::Bits8, false);
        FilterHarness harness(document, module().entry());
        EXPECT_EQ(harness.run(command, path).errorCode, 2);
        EXPECT_EQ(readFileBytes(path), victimBytes);
    }
}

} // namespace
} // namespace Vemra::BlockFilter::Testing
