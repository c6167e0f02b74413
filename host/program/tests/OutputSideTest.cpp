// What grandisor-host checks before it loads a plug-in, and how it creates the files it
// writes: an OUTPUT or record that is a folder or a name too long, a bad folder for them, or
// an INPUT that is no regular file, is refused before any work; a planted link is never followed; a failing record keeps OUTPUT unwritten.

#include "hostprogram/HostProgram.h"

#include "host/ImageFile.h"

#include "ProgramFixture.h"
#include "TestImages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

namespace Vemra::Host::Testing {
namespace {

using ::testing::HasSubstr;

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
    ScopedEnv noDisplay{"DISPLAY", nullptr};
    ScopedEnv noWayland{"WAYLAND_DISPLAY", nullptr};
    ScopedEnv qpa{"QT_QPA_PLATFORM", nullptr};
};

TEST_F(OutputSide, UnusableOutputsAndFoldersAreFoundBeforeThePlugInLoads)
{
    writeBytes(dir.file("plain-file"), {1, 2, 3});
    std::filesystem::create_directory(dir.file("folder.png"));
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
    ASSERT_EQ(::mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
    EXPECT_EQ(runWithoutPlugIns({dir.file("pipe.png"), dir.file("out.png")}), exitFileError);
    EXPECT_THAT(err.str(), HasSubstr("pipe.png: not a regular file"));
}

TEST_F(OutputSide, TheRecordNeverFollowsAPlantedLink)
{
    // Every name the old writer could have chosen for its temporary file points at a victim.
    const std::string victim = dir.file("victim.txt");
    writeBytes(victim, {'k', 'e', 'e', 'p'});
    std::filesystem::create_symlink(victim, dir.file(".record.txt.tmp-" + std::to_string(::getpid())));
    ASSERT_EQ(run({"--record", dir.file("record.txt"), input, dir.file("out.png")}), exitSuccess) << err.str();
    EXPECT_EQ(readBytes(victim), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.file("record.txt"))));
}

TEST_F(OutputSide, AFailingRecordLeavesOutputUnwritten)
{
    // The record's folder passes the check, then the record cannot be written in full.
    int status = 0;
    {
        const FileSizeLimit limit(1);
        status = run({"--record", dir.file("record.txt"), input, dir.file("out.png")});
    }
    EXPECT_EQ(status, exitFileError);
    EXPECT_EQ(err.str(), "grandisor-host: " + dir.file("record.txt") + ": cannot be written\n");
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
    EXPECT_EQ(readImageFile(dir.file("out.png")).width(), 24);
}

} // namespace
} // namespace Vemra::Host::Testing
