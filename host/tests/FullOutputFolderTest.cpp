// Writing into a folder whose disk is full: every format says so in words a user knows, and
// leaves nothing behind. The folder is a small file system of a process of the test's own
// (root, as CI runs), written to from outside through that process's view of it.

#include "host/ImageFile.h"

#include "TestImages.h"
#include "testsupport/FullFileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Vemra::Host::Testing {
namespace {

TEST(FullOutputFolder, EveryWriterSaysTheDiskIsFullAndLeavesNothing)
{
    struct Case {
        const char* name;
        int side;
        std::size_t room;
    };
    // A small file fails only when its stream is flushed, a large one at a write before.
    const Case cases[] = {
        {"a small file, no room", 8, 0},
        {"a large file, no room", 1024, 0},
        {"a large file, a little room", 1024, 16 * 1024},
    };
    TempDir dir;
    const std::string mountPoint = dir.file("full");
    std::filesystem::create_directory(mountPoint);
    for (const Case& c : cases) {
        Document document(c.side, c.side, ColorMode::RGB, SampleDepth::Bits8, false);
        fillPattern(document);
        const Vemra::Testing::NearlyFullFolder folder(mountPoint, 1024 * 1024, c.room);
        ASSERT_TRUE(folder.ready()) << "the test runs as root and mounts a small file system";
        const std::filesystem::path seen = folder.view(mountPoint);
        for (const char* name : {"out.png", "out.tif", "out.jpg"}) {
            SCOPED_TRACE(std::string(name) + ": " + c.name);
            const std::string output = (seen / name).string();
            try {
                writeImageFile(document, output);
                ADD_FAILURE() << "no error";
            } catch (const ImageFileError& e) {
                EXPECT_EQ(std::string(e.what()).rfind(output + ": ", 0), 0u) << e.what();
                EXPECT_NE(std::string(e.what()).find("out of disk space"), std::string::npos) << e.what();
            }
            std::vector<std::string> left;
            for (const auto& entry : std::filesystem::directory_iterator(seen))
                left.push_back(entry.path().filename().string());
            EXPECT_EQ(left, std::vector<std::string>{"filler"});
        }
    }
}

} // namespace
} // namespace Vemra::Host::Testing
