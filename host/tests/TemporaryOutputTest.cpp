// How an output is replaced: the mode, owner and group the new file keeps, the output names a
// folder takes, an output that is a folder, the files of writers that were killed, and the
// files a process that must end at once removes.

#include "host/TemporaryOutput.h"

#include "TestImages.h"
#include "host/ImageFile.h"
#include "platform/ProcessLiveness.h"
#include "testsupport/EndedProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

using namespace Vemra::Host;
using namespace Vemra::Host::Testing;

namespace {

namespace fs = std::filesystem;

Document smallDocument()
{
    Document d(8, 6, ColorMode::RGB, SampleDepth::Bits8, false);
    fillPattern(d);
    return d;
}

struct stat statusOf(const std::string& file)
{
    struct stat status {};
    EXPECT_EQ(::lstat(file.c_str(), &status), 0) << file;
    return status;
}

void writeThrough(int file, const std::vector<std::uint8_t>& bytes)
{
    ASSERT_EQ(::write(file, bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

// The process's umask for the object's life.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old;
};

TEST(TemporaryOutput, AReplacedFileKeepsItsModeOwnerAndGroupAndANewFileFollowsTheUmask)
{
    constexpr uid_t nobody = 65534;
    const bool root = ::geteuid() == 0;
    struct Case {
        std::optional<mode_t> existing; // none: a new file
        uid_t owner;                     // of the existing file, which the new one keeps
        gid_t group;
        mode_t umask;
        mode_t expected;
    };
    const uid_t we = ::geteuid();
    const gid_t ours = ::getegid();
    std::vector<Case> cases = {
        {std::nullopt, we, ours, 022, 0644},
        {std::nullopt, we, ours, 077, 0600},
        {0600, we, ours, 022, 0600},
        {0640, we, ours, 022, 0640},
        {0604, we, ours, 077, 0604},
        {0755, we, ours, 022, 0755},
    };
    if (root) {
        cases.push_back({0600, nobody, nobody, 022, 0600});
        cases.push_back({06750, nobody, ours, 022, 06750});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "existing " << (c.existing ? int(*c.existing) : -1) << " owner " << c.owner
                                        << " group " << c.group << " umask " << c.umask);
        TempDir dir;
        const std::string output = dir.file("out.png");
        const ScopedUmask umask(c.umask);
        if (c.existing) {
            writeBytes(output, {1, 2, 3});
            ASSERT_EQ(::chown(output.c_str(), c.owner, c.group), 0);
            ASSERT_EQ(::chmod(output.c_str(), *c.existing), 0);
            const TemporaryOutput replacing(output);
            struct stat made {};
            ASSERT_EQ(::fstat(replacing.descriptor(), &made), 0);
            EXPECT_EQ(made.st_mode & 07777, 0600u) << "only the owner reads what is written";
        }
        writeImageFile(smallDocument(), output);
        const struct stat written = statusOf(output);
        EXPECT_EQ(written.st_mode & 07777, c.expected);
        EXPECT_EQ(written.st_uid, c.owner);
        EXPECT_EQ(written.st_gid, c.group);
        EXPECT_EQ(readImageFile(output).width(), 8);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.png"});
    }
}

TEST(TemporaryOutput, EveryNameTheFolderTakesCanBeWrittenAndLongerOnesAreRefusedAtOnce)
{
    TempDir dir;
    for (const std::size_t length : {239u, 241u, 250u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".png";
        ASSERT_NO_THROW(writeImageFile(smallDocument(), dir.file(name))) << length;
        EXPECT_EQ(readImageFile(dir.file(name)).width(), 8);
        fs::remove(dir.file(name));
    }
    const std::string tooLong = dir.file(std::string(252, 'n') + ".png");
    try {
        checkOutputWritable(tooLong);
        ADD_FAILURE() << "a name of 256 bytes was taken";
    } catch (const ImageFileError& e) {
        EXPECT_EQ(std::string(e.what()), tooLong + ": cannot be created: File name too long");
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

TEST(TemporaryOutput, AnOutputThatIsAFolderIsRefusedBeforeAnythingIsWritten)
{
    TempDir dir;
    fs::create_directory(dir.path / "out.png");
    writeBytes(dir.file("out.png/inside"), {1, 2, 3});
    for (const auto& attempt : {std::function<void()>([&] { checkOutputWritable(dir.file("out.png")); }),
                                std::function<void()>([&] { writeImageFile(smallDocument(), dir.file("out.png")); })}) {
        try {
            attempt();
            ADD_FAILURE() << "the folder was taken for a file";
        } catch (const ImageFileError& e) {
            EXPECT_EQ(std::string(e.what()), dir.file("out.png") + ": is a folder, not a file");
        }
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.png"});
    EXPECT_EQ(readBytes(dir.file("out.png/inside")), (std::vector<std::uint8_t>{1, 2, 3}));
}

// A writer killed while it wrote leaves its file; the next writer into the folder removes it,
// and only files of exactly the name a writer makes (platform's tests have the other rules).
TEST(TemporaryOutput, ANewWriterRemovesTheFilesOfEndedWritersAndNothingElse)
{
    TempDir dir;
    const std::string ended = std::to_string(Vemra::Testing::endedProcessId());
    const std::string self = std::to_string(::getpid());
    const auto start = Vemra::Platform::processStartTime(::getpid());
    ASSERT_NE(start, 0u);
    auto partial = [&](const std::string& pid, std::uint64_t since, const std::string& random) {
        return ".grandisor-partial-" + pid + "-" + std::to_string(since) + "-" + random + ".tmp";
    };
    const std::vector<std::string> abandoned = {
        partial(ended, 4242, "0123456789ABCDEF"),
        partial(self, start + 1, "0123456789ABCDEF"), // an earlier process that had this process's id
    };
    std::vector<std::string> kept = {
        partial(self, start, "0123456789ABCDEF"), // this process's own, made a moment before its lock
        partial(ended, 4242, "0"),                // earlier versions' numbered names: anybody may have made them
        partial(ended, 4242, "0123456789ABCDEF").substr(1),
        ".out.png.12345.tmp",
    };
    for (const std::string& name : abandoned)
        writeBytes(dir.file(name), {1, 2, 3});
    for (const std::string& name : kept)
        writeBytes(dir.file(name), {1, 2, 3});

    checkOutputWritable(dir.file("out.png"));

    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(dir.entries(), kept);
}

TEST(TemporaryOutput, AProcessThatMustEndAtOnceRemovesTheFilesItIsWriting)
{
    TempDir dir;
    std::optional<TemporaryOutput> first(std::in_place, dir.file("first.png"));
    writeThrough(first->descriptor(), {1, 2, 3});
    // A second writer into the same folder leaves the first one's file alone.
    TemporaryOutput second(dir.file("second.png"));
    EXPECT_EQ(dir.entries().size(), 2u);
    {
        TemporaryOutput done(dir.file("done.png"));
        writeThrough(done.descriptor(), {4, 5, 6});
        done.commit();
    }

    removeUnfinishedOutputs();
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"done.png"});
    EXPECT_THROW(first->commit(), ImageFileError);
    first.reset();
    EXPECT_EQ(readBytes(dir.file("done.png")), (std::vector<std::uint8_t>{4, 5, 6}));
}

} // namespace
