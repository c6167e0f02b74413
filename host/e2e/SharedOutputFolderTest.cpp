// OUTPUT and the record in a folder that another user may write (the user's own, or a team's
// without the sticky bit), written by root. While the run makes a file there, or opens one
// again, that user renames a link to a file only root may read over the file's name. The run
// writes nothing through the link and never puts the link in place of what it writes: it
// writes that, or says why not.

#include "EndToEndSupport.h"

#include "host/ImageFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

namespace Vemra::Host::EndToEnd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t stranger = 65534;

std::string textOf(const fs::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct SwapCase {
    const char* name;
    const char* output;
    const char* record; // none when null
};

void PrintTo(const SwapCase& c, std::ostream* os)
{
    *os << c.name;
}

class SharedOutputFolder : public ::testing::TestWithParam<SwapCase> {
protected:
    // The stranger's link to the secret under the name `entry` in the folder.
    void swapInLink(const std::string& entry)
    {
        const fs::path link = outputs / "link";
        fs::create_symlink(secret, link);
        ASSERT_EQ(::lchown(link.c_str(), stranger, stranger), 0);
        fs::rename(link, outputs / entry);
        ++swaps;
    }

    Workspace workspace;
    const fs::path outputs = workspace.path() / "the outputs";
    const fs::path secret = workspace.path() / "root only.txt";
    int swaps = 0;
};

TEST_P(SharedOutputFolder, ALinkRenamedOverTheFileBeingWrittenIsNeitherWrittenThroughNorPutInPlace)
{
    ASSERT_EQ(::geteuid(), 0u) << "the test runs as root";
    fs::create_directories(outputs);
    ASSERT_EQ(::chown(outputs.c_str(), stranger, stranger), 0);
    std::ofstream(secret) << "root's own";
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    const fs::path input = workspace.path() / "in.png";
    writeImageFile(makePicture(32, 24, ColorMode::RGB, SampleDepth::Bits8), input.string());
    const fs::path output = outputs / GetParam().output;
    const fs::path record = GetParam().record ? outputs / GetParam().record : fs::path();
    std::vector<std::string> args = {"--width", "200", "--unit", "percent"};
    if (!record.empty())
        args.insert(args.end(), {"--record", record.string()});
    args.insert(args.end(), {input.string(), output.string()});
    const fs::path errors = workspace.path() / "errors.txt";

    OpenGate gate(outputs);
    HostProcess host(args, errors, [&] { return ::setenv("HOME", workspace.path().c_str(), 1) == 0; });
    // Every other file the run makes, and every file it opens again by name: a run that finds
    // its new file gone takes another name, and the file after that is left alone.
    std::map<std::string, int> opens;
    bool swapNextMade = true;
    const bool ended = gate.lookAtEachUntilEnd(
        host.pid,
        [&](const fs::path& file) {
            const std::string entry = file.filename().string();
            if (!entry.starts_with(".grandisor-partial-"))
                return;
            bool swap = true;
            if (opens[entry]++ == 0)
                swap = std::exchange(swapNextMade, !swapNextMade);
            if (swap)
                swapInLink(entry);
        },
        120s);
    // Reads in the folder would wait for the gate.
    gate.release();
    ASSERT_TRUE(ended) << textOf(errors);
    const int status = host.wait();

    EXPECT_GT(swaps, 0);
    EXPECT_EQ(textOf(secret), "root's own");
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(output)));
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(record)));
    if (status != 0) {
        EXPECT_EQ(status, 4) << textOf(errors);
        EXPECT_NE(textOf(errors).find("someone else who may write the folder"), std::string::npos) << textOf(errors);
        return;
    }
    EXPECT_EQ(readImageFile(output.string()).width(), 64);
    if (!record.empty()) {
        EXPECT_TRUE(textOf(record).starts_with("grandisor-descriptor 1\n")) << textOf(record);
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, SharedOutputFolder,
                         ::testing::Values(SwapCase{"png", "out.png", nullptr}, SwapCase{"tiff", "out.tif", nullptr},
                                           SwapCase{"jpeg", "out.jpg", nullptr},
                                           SwapCase{"record", "out.png", "record.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Vemra::Host::EndToEnd
