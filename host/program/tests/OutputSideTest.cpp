// What grandisor-host checks before it loads a plug-in, and how it creates the files it
// writes: an OUTPUT or record that is a folder, no regular file, a file the system will not let
// the run replace or a name too long, a bad folder for them, or an INPUT that is no regular
// file, is refused before any work; a planted link is never followed; a failing record keeps
// OUTPUT unwritten.

#include "hostprogram/HostProgram.h"

#include "host/ImageFile.h"

#include "ProgramFixture.h"
#include "TestImages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace Vemra::Host::Testing {
namespace {

using ::testing::HasSubstr;

// Each test starts with a fresh temporary folder that holds a 12 x 8 in.png, and calls the host
// program as a function with its messages caught in out and err. Members are initialized in the
// order they are declared, so dir exists before input takes its path from it, and both exist when
// the constructor writes the image.
class OutputSide : public ::testing::Test {
protected:
    OutputSide() { writeImageFile(makeDocument(12, 8), input); }

    // With a thunk that cannot load, any check made later than the plug-in's loading would
    // end the run with exitPluginLoadError instead.
    int runWithoutPlugIns(std::vector<std::string> args)
    {
        std::vector<std::string> all = {"--thunk", dir.file("no-thunk.so"), "--width", "200"};
        all.insert(all.end(), args.begin(), args.end());
        return runHostProgram(all, dir.path, out, err);
    }
    // Loads both test modules, so a run can go all the way to writing OUTPUT and the record.
    int run(std::vector<std::string> args)
    {
        std::vector<std::string> all = {"--thunk", testAutomationModule(), "--block-filter", testFilterModule(),
                                        "--width", "200"};
        all.insert(all.end(), args.begin(), args.end());
        return runHostProgram(all, dir.path, out, err);
    }

    TempDir dir;
    std::string input = dir.file("in.png");
    std::ostringstream out;
    std::ostringstream err;
    // The display and Qt platform variables are unset for each test and put back after it, so a
    // run does not depend on the desktop session the tests start from.
    ScopedEnv noDisplay{"DISPLAY", nullptr};
    ScopedEnv noWayland{"WAYLAND_DISPLAY", nullptr};
    ScopedEnv qpa{"QT_QPA_PLATFORM", nullptr};
};

TEST_F(OutputSide, UnusableOutputsAndFoldersAreFoundBeforeThePlugInLoads)
{
    // A regular file used as a folder gives "Not a directory", where an absent folder gives "No
    // such file or directory".
    writeBytes(dir.file("plain-file"), {1, 2, 3});
    std::filesystem::create_directory(dir.file("folder.png"));
    // 252 + 4 = 256 bytes, one more than the 255 Linux allows for one name, so the name fails
    // although its folder is good.
    const std::string longName = dir.file(std::string(252, 'n') + ".png");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string missing = "cannot create a file in " + dir.file("missing") + ": No such file or directory";
    const std::string folder = dir.file("folder.png") + ": is a folder, not a file";
    const Case cases[] = {
        {{input, dir.file("missing/out.png")}, missing},
        {{input, dir.file("plain-file/out.png")},
         "cannot create a file in " + dir.file("plain-file") + ": Not a directory"},
        {{"--record", dir.file("missing/record.txt"), input, dir.file("out.png")}, missing},
        {{input, dir.file("folder.png")}, folder},
        {{"--record", dir.file("folder.png"), input, dir.file("out.png")}, folder},
        {{input, longName}, longName + ": cannot be created: File name too long"},
    };
    for (const Case& c : cases) {
        // err collects over the whole test; without this, the message of an earlier case could
        // satisfy a later one.
        err.str("");
        EXPECT_EQ(runWithoutPlugIns(c.args), exitFileError) << err.str();
        EXPECT_THAT(err.str(), HasSubstr(c.message));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.png")));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"folder.png", "in.png", "plain-file"}))
        << "no probe file stays behind";
}

TEST_F(OutputSide, AFifoAsInputIsRefusedWithoutWaitingForAWriter)
{
    // Nobody opens the other end, so a plain blocking open for reading would hang the test here
    // instead of failing it.
    ASSERT_EQ(::mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
    EXPECT_EQ(runWithoutPlugIns({dir.file("pipe.png"), dir.file("out.png")}), exitFileError);
    EXPECT_THAT(err.str(), HasSubstr("pipe.png: not a regular file"));
}

TEST_F(OutputSide, TheRecordNeverFollowsAPlantedLink)
{
    // Every name the old writer could have chosen for its temporary file points at a victim.
    const std::string victim = dir.file("victim.txt");
    writeBytes(victim, {'k', 'e', 'e', 'p'});
    // The host runs inside this process, so getpid() gives the same number its temporary name
    // would have held. A writer that opened this name and followed the link would overwrite the
    // victim.
    std::filesystem::create_symlink(victim, dir.file(".record.txt.tmp-" + std::to_string(::getpid())));
    ASSERT_EQ(run({"--record", dir.file("record.txt"), input, dir.file("out.png")}), exitSuccess) << err.str();
    EXPECT_EQ(readBytes(victim), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    // symlink_status looks at the name itself; a record.txt that is a link to a regular file would
    // fail here.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.file("record.txt"))));
}

TEST_F(OutputSide, AFailingRecordLeavesOutputUnwritten)
{
    // The record's folder passes the check, then the record cannot be written in full.
    int status = 0;
    {
        // The inner block ends the limit right after the run, before the checks below.
        const FileSizeLimit limit(1);
        status = run({"--record", dir.file("record.txt"), input, dir.file("out.png")});
    }
    EXPECT_EQ(status, exitFileError);
    EXPECT_EQ(err.str(), "grandisor-host: " + dir.file("record.txt") + ": cannot be written\n");
    // Neither OUTPUT nor a partly written record is left beside the input.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.png"}));
}

TEST_F(OutputSide, AProfileThePngWriterRefusesIsLeftOutWithAWarning)
{
    // TIFF holds any profile; PNG refuses an RGB profile on a gray image.
    Document gray = makeDocument(12, 8, ColorMode::Grayscale);
    gray.setIccProfile(makeIccProfile(ColorMode::RGB));
    writeImageFile(gray, dir.file("gray.tif"));
    ASSERT_EQ(run({dir.file("gray.tif"), dir.file("out.png")}), exitSuccess) << err.str();
    EXPECT_THAT(err.str(), HasSubstr("grandisor-host: warning: " + dir.file("out.png")
                                     + ": the ICC profile was left out: PNG refuses it"));
    // The width of 200 is a percentage: 12 * 200 / 100 = 24, so the image was scaled and written
    // in spite of the warning.
    EXPECT_EQ(readImageFile(dir.file("out.png")).width(), 24);
}

// Inode flags, as chattr sets them, added to a file's for the object's life.
class AddedInodeFlags {
public:
    // Opening for reading is enough for the flag calls, and the descriptor stays open so that the
    // destructor can undo the change.
    AddedInodeFlags(const std::string& file, int flags)
        : fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC))
    {
        int now = 0;
        // The chain stops at the first step that fails, so added is true only when the new flags
        // are set. The comma expression computes them between the two calls, from the flags just
        // read, and so keeps those the file already had.
        added = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &old) == 0 && (now = old | flags, true)
                && ::ioctl(fd, FS_IOC_SETFLAGS, &now) == 0;
    }
    ~AddedInodeFlags()
    {
        // Even root cannot delete a file marked immutable or append-only, so the flags must go
        // before the temporary folder is removed. Locals of a test are destroyed before the
        // fixture's dir, which gives that order.
        if (added)
            ::ioctl(fd, FS_IOC_SETFLAGS, &old);
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would restore the flags and close the descriptor a second time.
    AddedInodeFlags(const AddedInodeFlags&) = delete;
    AddedInodeFlags& operator=(const AddedInodeFlags&) = delete;

    bool added = false;

private:
    // Negative when the file could not be opened; added then stays false.
    int fd;
    int old = 0;
};

TEST_F(OutputSide, OutputsARenameCannotReplaceAreRefusedBeforeThePlugInLoads)
{
    ASSERT_EQ(::geteuid(), 0u) << "the test runs as root: it makes a device and marks files immutable";
    ASSERT_EQ(::mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir.file("pipe.txt").c_str(), 0600), 0);
    ASSERT_EQ(::mknod(dir.file("device.png").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    // Binding the socket creates its file, which stays in the folder after the descriptor is
    // closed.
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", dir.file("socket.png").c_str());
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << dir.file("socket.png") << ": " << std::strerror(errno);
    ::close(listening);
    writeBytes(dir.file("immutable.png"), {1, 2, 3});
    writeBytes(dir.file("append-only.png"), {1, 2, 3});
    // The flags come after the contents, because an immutable file cannot be opened for writing.
    const AddedInodeFlags immutable(dir.file("immutable.png"), FS_IMMUTABLE_FL);
    const AddedInodeFlags appendOnly(dir.file("append-only.png"), FS_APPEND_FL);
    ASSERT_TRUE(immutable.added && appendOnly.added) << "the temporary folder's file system takes these flags";

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string notPermitted = ": cannot replace the file: Operation not permitted (the file is marked ";
    const Case cases[] = {
        {{input, dir.file("pipe.png")}, dir.file("pipe.png") + ": not a regular file"},
        {{input, dir.file("device.png")}, dir.file("device.png") + ": not a regular file"},
        {{input, dir.file("socket.png")}, dir.file("socket.png") + ": not a regular file"},
        {{"--record", dir.file("pipe.txt"), input, dir.file("out.png")}, dir.file("pipe.txt") + ": not a regular file"},
        {{input, dir.file("immutable.png")}, dir.file("immutable.png") + notPermitted + "immutable)"},
        {{input, dir.file("append-only.png")}, dir.file("append-only.png") + notPermitted + "append-only)"},
    };
    for (const Case& c : cases) {
        err.str("");
        EXPECT_EQ(runWithoutPlugIns(c.args), exitFileError) << err.str();
        // The whole text is compared, so a second message or a warning would fail the case too.
        EXPECT_EQ(err.str(), "grandisor-host: " + c.message + "\n");
    }
    // The special files must still be what they were: a rename over one would have left a regular
    // file under its name.
    for (const char* name : {"pipe.png", "pipe.txt"})
        EXPECT_TRUE(std::filesystem::is_fifo(dir.file(name))) << name;
    EXPECT_TRUE(std::filesystem::is_character_file(dir.file("device.png")));
    EXPECT_TRUE(std::filesystem::is_socket(dir.file("socket.png")));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"append-only.png", "device.png", "immutable.png", "in.png",
                                                       "pipe.png", "pipe.txt", "socket.png"}))
        << "no probe file stays behind";
}

TEST_F(OutputSide, AnotherUsersOutputInAFolderWithTheStickyBitIsRefusedBeforeThePlugInLoads)
{
    ASSERT_EQ(::geteuid(), 0u) << "the test runs as root and runs the host as user 65534";
    // A shared folder like /tmp; the output belongs to root, the run to user 65534.
    const std::string shared = dir.file("shared");
    std::filesystem::create_directory(shared);
    // A separate chmod, because the umask can take bits away from the mode of a new folder. With
    // 01777 user 65534 may create files here, but the sticky bit keeps that user from renaming
    // over a file of root's, so a check that only tried to create a file would pass.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    writeBytes(dir.file("shared/out.png"), {1, 2, 3});
    int messages[2];
    // exitStatusAsUser hands back just a status, so the text of err travels through this pipe.
    ASSERT_EQ(::pipe2(messages, O_CLOEXEC), 0);
    const int status = exitStatusAsUser(65534, 65534, shared, [&] {
        // These names fit only when resolved from inside shared: in.png lies one level up. The
        // message then names OUTPUT as it was given, without its folder.
        const int exit = runWithoutPlugIns({"../in.png", "out.png"});
        const std::string text = err.str();
        // 125 reports a message that did not go into the pipe in full.
        return ::write(messages[1], text.data(), text.size()) == ssize_t(text.size()) ? exit : 125;
    });
    ::close(messages[1]);
    char text[512] = "";
    // This process has closed its write end by now, so if nothing was written the read returns 0
    // instead of waiting. One byte of the buffer is left out, which keeps the text terminated.
    const ssize_t got = ::read(messages[0], text, sizeof text - 1);
    ::close(messages[0]);
    EXPECT_EQ(status, exitFileError);
    // A failed read gives -1, which max turns into an empty text; cast directly, it would become a
    // huge length.
    EXPECT_EQ(std::string(text, std::size_t(std::max<ssize_t>(got, 0))),
              "grandisor-host: out.png: cannot replace the file: Operation not permitted (the file belongs to another "
              "user in a folder with the sticky bit)\n");
    EXPECT_EQ(readBytes(dir.file("shared/out.png")), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared), {}), 1) << "no probe file stays behind";
}

} // namespace
} // namespace Vemra::Host::Testing
