// The whole product through grandisor-host under a limit on the address space (ulimit -v):
// below what a run needs the program refuses to start, a picture too large for the limit ends
// the run with what was being done, and from the limit the program names a small picture comes
// out as it does without a limit. Every run ends with a status and a line that says why, and
// leaves nothing behind.

#include "EndToEndSupport.h"

#include "host/ImageFile.h"

#include "testsupport/AddressSpaceLimit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fstream>
#include <sstream>

namespace Vemra::Host::EndToEnd {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t mib = std::uint64_t(1) << 20;

std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A picture with detail everywhere, cheap to make at any size.
Document stripedPicture(int width, int height)
{
    Document document(width, height, ColorMode::RGB, SampleDepth::Bits8, false);
    for (int p = 0; p < 3; ++p) {
        const std::span<std::uint8_t> samples = document.plane<std::uint8_t>(p);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::uint8_t((i % std::size_t(width)) * 7 + (i / std::size_t(width)) * 3 + std::size_t(p) * 50);
    }
    return document;
}

class LowMemory : public ::testing::Test {
protected:
    LowMemory()
    {
        // The runtime library keeps files in the home folder.
        fs::create_directories(workspace.path() / "home");
        setenv("HOME", (workspace.path() / "home").c_str(), 1);
    }
    ~LowMemory() override { setenv("HOME", home.c_str(), 1); }

    void SetUp() override { REQUIRE_ADDRESS_SPACE_LIMITS(); }

    struct End {
        int status;
        std::string errors;
    };

    // `input` to `percent` % into `output` with the address space limited to `limit`.
    End run(const fs::path& input, std::uint64_t limit, const std::string& percent = "200")
    {
        const fs::path errors = workspace.path() / "errors.txt";
        HostProcess host({"--width", percent, "--unit", "percent", input.string(), output.string()}, errors, [limit] {
            const rlimit addressSpace{limit, limit};
            return ::setrlimit(RLIMIT_AS, &addressSpace) == 0;
        });
        const End end{host.wait(), contentOf(errors)};
        EXPECT_EQ(channelSemaphores(host.pid), std::vector<std::string>{}) << end.errors;
        return end;
    }

    // What the program says a run needs here, from its refusal of a limit of 96 MiB.
    std::uint64_t smallestLimit()
    {
        const std::string start = "a run needs at least ";
        const End refused = run(smallInput(), 96 * mib);
        const std::size_t at = refused.errors.find(start);
        return at == std::string::npos ? 0 : std::stoull(refused.errors.substr(at + start.size())) * mib;
    }

    fs::path smallInput()
    {
        const fs::path input = workspace.path() / "small.png";
        if (!fs::exists(input))
            writeImageFile(makePicture(64, 48, ColorMode::RGB, SampleDepth::Bits8), input.string());
        return input;
    }

    void expectNothingLeft(const std::string& errors)
    {
        EXPECT_FALSE(fs::exists(output)) << errors;
        EXPECT_EQ(workspace.leftovers(), std::vector<std::string>{}) << errors;
        for (const auto& entry : fs::directory_iterator(workspace.path()))
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }

    Workspace workspace;
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/";
    const fs::path output = workspace.path() / "out.png";
};

TEST_F(LowMemory, BelowWhatARunNeedsTheProgramRefusesToStartAndFromThereTheResultIsTheSame)
{
    const std::uint64_t needed = smallestLimit();
    ASSERT_GT(needed, 256 * mib) << "the program did not say what a run needs";

    for (const std::uint64_t limit : {96 * mib, 192 * mib, needed - mib}) {
        SCOPED_TRACE("limit " + std::to_string(limit / mib) + " MiB");
        const End end = run(smallInput(), limit);
        EXPECT_EQ(end.status, 1) << end.errors;
        EXPECT_NE(end.errors.find("grandisor-app: not enough memory to start: the limit on the address space (ulimit "
                                  "-v) is "
                                  + std::to_string(limit / mib) + " MiB, and a run needs at least "
                                  + std::to_string(needed / mib) + " MiB here\n"),
                  std::string::npos)
            << end.errors;
        EXPECT_NE(end.errors.find("grandisor-host: the plug-in's \"Reload\" failed: internal failure ('fbar')\n"),
                  std::string::npos)
            << end.errors;
        expectNothingLeft(end.errors);
    }

    // A small enlargement, and a reduction of a larger picture, which grandisor-host reads and
    // writes on threads of its own.
    const fs::path larger = workspace.path() / "larger.png";
    writeImageFile(stripedPicture(5000, 4000), larger.string());
    struct Case {
        fs::path input;
        const char* percent;
        std::uint64_t limit;
    };
    const Case cases[] = {
        {smallInput(), "200", needed},
        {smallInput(), "200", needed + 256 * mib},
        {larger, "50", needed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.filename().string() + " at " + c.percent + " % with " + std::to_string(c.limit / mib) + " MiB");
        const fs::path unlimited = workspace.path() / "unlimited.png";
        std::string errors;
        ASSERT_EQ(runHostCommand({"--width", c.percent, "--unit", "percent", c.input.string(), unlimited.string()},
                                 &errors),
                  0)
            << errors;
        const End end = run(c.input, c.limit, c.percent);
        ASSERT_EQ(end.status, 0) << end.errors;
        EXPECT_EQ(end.errors, "");
        EXPECT_EQ(contentOf(output), contentOf(unlimited));
        fs::remove(output);
    }
}

TEST_F(LowMemory, APictureTooLargeForTheLimitEndsTheRunWithWhatWasBeingDone)
{
    const std::uint64_t needed = smallestLimit();
    ASSERT_GT(needed, 256 * mib) << "the program did not say what a run needs";
    struct Case {
        int width;
        int height;
        const char* message;
    };
    const Case cases[] = {
        {8000, 6000, "Error: Not enough memory while loading the image data from the host application\n"},
        {2000, 1500, "Error: Not enough memory while enlarging the image to 4000 x 3000 pixels\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const fs::path input = workspace.path() / "large.png";
        writeImageFile(stripedPicture(c.width, c.height), input.string());
        const End end = run(input, needed);
        EXPECT_EQ(end.status, 1) << end.errors;
        EXPECT_EQ(end.errors, c.message + ("grandisor-host: the plug-in failed: internal failure ('fbar'); "
                                           + output.string() + " was not written\n"));
        expectNothingLeft(end.errors);
    }
}

} // namespace
} // namespace Vemra::Host::EndToEnd
