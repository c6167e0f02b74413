// grandisor-host with a standard error nobody reads any more (a closed terminal, a pipe whose
// reader has ended): the messages are lost, but the run ends as it would otherwise, with the
// same exit status and the same output, whether the host or the program has something to say.

#include "EndToEndSupport.h"

#include "host/ImageFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>

namespace Vemra::Host::EndToEnd {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// In the host's process before the program starts: standard error is a pipe without reader.
bool closedStandardError()
{
    int ends[2];
    if (::pipe(ends) != 0)
        return false;
    ::close(ends[0]);
    const bool moved = ::dup2(ends[1], STDERR_FILENO) == STDERR_FILENO;
    ::close(ends[1]);
    return moved;
}

TEST(ClosedStandardError, ChangesNeitherTheExitStatusNorTheOutput)
{
    const Workspace workspace;
    const fs::path input = workspace.path() / "in.tif";
    // PNG refuses a CMYK profile: the host warns that it left it out, after the output is written.
    Document picture = makePicture(24, 16, ColorMode::RGB, SampleDepth::Bits8);
    std::ifstream profile(CMYK_PROFILE_PATH, std::ios::binary);
    picture.setIccProfile({std::istreambuf_iterator<char>(profile), std::istreambuf_iterator<char>()});
    writeImageFile(picture, input.string());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {"the host's warning after the output", {"--width", "200", "--unit", "percent", input.string()}, 0},
        {"the program's message", {"--width", "1e9", "--unit", "percent", input.string()}, 3},
        {"the host's error", {"--width", "200", (workspace.path() / "missing.png").string()}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path errors = workspace.path() / "errors.txt";
        auto args = c.args;
        args.push_back((workspace.path() / "read.png").string());
        HostProcess read(args, errors);
        EXPECT_EQ(read.wait(), c.status) << contentsOf(errors);
        EXPECT_NE(contentsOf(errors), "") << "the run has something to say";
        EXPECT_EQ(fs::exists(workspace.path() / "read.png"), c.status == 0);

        args.back() = (workspace.path() / "unread.png").string();
        HostProcess unread(args, errors, closedStandardError);
        EXPECT_EQ(unread.wait(), c.status);
        EXPECT_EQ(contentsOf(workspace.path() / "unread.png"), contentsOf(workspace.path() / "read.png"));
        fs::remove(workspace.path() / "read.png");
        fs::remove(workspace.path() / "unread.png");
    }
}

} // namespace
} // namespace Vemra::Host::EndToEnd
