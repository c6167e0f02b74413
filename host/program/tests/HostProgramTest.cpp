/*
 * Runs the whole host program in the test process, with test plug-ins in place of the real ones,
 * and judges it by exit status, messages and files. The fixture creates a temporary folder with an
 * input image and clears the display variables, so a run counts as having no display unless a test
 * sets one. A run's settings come from options, from a replayed descriptor file or from both, and
 * the plug-in's answer can be recorded to a file. Tests of failures also list the folder, because
 * a failed run must leave neither an output nor a record behind.
 */
#include "hostprogram/HostProgram.h"

#include "host/ImageFile.h"
#include "hostprogram/DescriptorText.h"

#include "ProgramFixture.h"
#include "TestImages.h"

#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIActions.h"
#include "pluginapi/PIErrors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace Vemra::Host::Testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

class HostProgram : public ::testing::Test {
protected:
    // The members are already initialised here, so the folder and paths exist. The input's bytes
    // are kept to show later that a run did not touch it.
    HostProgram()
    {
        Document document = makeDocument(20, 10, ColorMode::RGB, SampleDepth::Bits16, true);
        document.setIccProfile(makeIccProfile(ColorMode::RGB));
        writeImageFile(document, input);
        original = readBytes(input);
    }

    // Puts the test modules first, so a test can name another module in its own arguments and the
    // later option wins. The streams are emptied each time; otherwise a message from an earlier
    // run could satisfy a check.
    int run(std::vector<std::string> args)
    {
        std::vector<std::string> all = {"--thunk", testAutomationModule(), "--block-filter", testFilterModule()};
        all.insert(all.end(), args.begin(), args.end());
        out.str("");
        err.str("");
        return runHostProgram(all, dir.path, out, err);
    }

    void replayFile(const ActionDescriptor& d) { writeDescriptorFile(replay, d); }

    // Must stay above the paths, because their initialisers call it and members are initialised in
    // the order of declaration.
    TempDir dir;
    std::string input = dir.file("in.png");
    std::string output = dir.file("out.tif");
    std::string replay = dir.file("replay.txt");
    std::string record = dir.file("record.txt");
    std::vector<std::uint8_t> original;
    std::ostringstream out;
    std::ostringstream err;
    ScopedEnv noDisplay{"DISPLAY", nullptr};
    ScopedEnv noWayland{"WAYLAND_DISPLAY", nullptr};
    ScopedEnv qpa{"QT_QPA_PLATFORM", nullptr};
};

TEST_F(HostProgram, ASilentRunWritesTheResultAndRecordsTheHandedBackDescriptor)
{
    ASSERT_EQ(run({"--width", "300", "--resolution", "144", "--record", record, input, output}), exitSuccess)
        << err.str();
    EXPECT_THAT(err.str(), IsEmpty());
    const Document result = readImageFile(output);
    // The width option is a percentage: 300 percent of 20 is 60. The height was not given and
    // follows in proportion, from 10 to 30.
    EXPECT_EQ(result.width(), 60);
    EXPECT_EQ(result.height(), 30);
    EXPECT_EQ(result.resolution(), (Resolution{144, 144}));
    EXPECT_EQ(result.iccProfile(), makeIccProfile(ColorMode::RGB));
    EXPECT_EQ(readBytes(input), original) << "the input is never changed";

    const ActionDescriptor recorded = readDescriptorFile(record);
    EXPECT_EQ(*recorded.get<Enumerated>(keyMode), (Enumerated{typeColorSpace, enumRGBColorMode}));
    EXPECT_EQ(*recorded.get<std::int32_t>(keyDepth), 16);
    EXPECT_EQ(recorded.get<Text>(keyTitle)->bytes, "in.png");
    EXPECT_EQ(recorded.get<Text>(code("tsQt"))->bytes, "offscreen") << "no display: the child runs offscreen";
}

TEST_F(HostProgram, ReplayPlaysARecordedFileAndOptionsReplaceItsValues)
{
    ActionDescriptor d;
    d.put(keyScaleX, {50.0});
    d.put(keyResolutionDPI, {std::int32_t(600)});
    replayFile(d);
    ASSERT_EQ(run({"--replay", replay, input, output}), exitSuccess) << err.str();
    EXPECT_EQ(readImageFile(output).width(), 10);
    EXPECT_EQ(readImageFile(output).resolution().horizontal, 600);

    // The option replaces the 50 percent in the file, so 20 becomes 30 instead of 10. The run also
    // has to overwrite the output of the previous one.
    ASSERT_EQ(run({"--replay", replay, "--width", "150", input, output}), exitSuccess) << err.str();
    EXPECT_EQ(readImageFile(output).width(), 30);
}

struct ExitCase {
    std::int32_t stepResult;
    int status;
    std::string message;
};

void PrintTo(const ExitCase& c, std::ostream* os)
{
    *os << "step" << c.stepResult << "_exit" << c.status;
}

// The base fixture has no parameter of its own, so WithParamInterface adds one without deriving
// from Test a second time.
class HostProgramResults : public HostProgram, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(HostProgramResults, ThePlugInsResultGivesTheExitStatusAndNoOutput)
{
    ActionDescriptor d;
    d.put(keyScaleX, {200.0});
    // Tells the test plug-in which result to return, so the error comes from the plug-in and not
    // from the host.
    d.put(code("tsRt"), {GetParam().stepResult});
    replayFile(d);
    EXPECT_EQ(run({"--replay", replay, "--record", record, input, output}), GetParam().status);
    EXPECT_THAT(err.str(), HasSubstr(GetParam().message));
    EXPECT_THAT(err.str(), HasSubstr("was not written"));
    // Only the files the test made itself may remain: the record is missing too, although it was
    // requested.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.png", "replay.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Results, HostProgramResults,
                         ::testing::Values(ExitCase{kPIUserCanceledErr, exitCancelled, "cancelled"},
                                           ExitCase{kPIInternalFailure, exitPluginError, "internal failure ('fbar')"},
                                           ExitCase{kPIParamErr, exitPluginError, "error -50"}));

class HostProgramReloadResults : public HostProgram, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(HostProgramReloadResults, TheResultOfReloadGivesTheExitStatusAndNoOutput)
{
    // The code for Reload travels through the environment instead of a replay file, so the folder
    // holds just the input in the check below.
    ScopedEnv reload("GRANDISOR_TEST_RELOAD_RESULT", std::to_string(GetParam().stepResult).c_str());
    EXPECT_EQ(run({"--width", "200", input, output}), GetParam().status);
    EXPECT_THAT(err.str(), HasSubstr(GetParam().message));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.png"}));
}

// Here a full disk or a write error counts as a file problem with its own status, while cancelling
// and internal failures keep the statuses they have for an ordinary step.
INSTANTIATE_TEST_SUITE_P(
    Results, HostProgramReloadResults,
    ::testing::Values(ExitCase{kPIDiskFullErr, exitFileError,
                               "the plug-in's \"Reload\" could not write a file: no space left (-34); "},
                      ExitCase{kPIWriteErr, exitFileError,
                               "the plug-in's \"Reload\" could not write a file: write error (-20); "},
                      ExitCase{kPIUserCanceledErr, exitCancelled, "the plug-in's \"Reload\" failed: cancelled (-128)"},
                      ExitCase{kPIInternalFailure, exitPluginError,
                               "the plug-in's \"Reload\" failed: internal failure ('fbar')"}));

TEST_F(HostProgram, FileAndLoadingProblemsHaveTheirOwnStatus)
{
    EXPECT_EQ(run({"--width", "200", dir.file("missing.png"), output}), exitFileError);
    EXPECT_THAT(err.str(), HasSubstr("missing.png"));

    EXPECT_EQ(run({"--width", "200", input, input}), exitUsage);
    EXPECT_THAT(err.str(), HasSubstr("OUTPUT is the INPUT file"));
    // The same file spelled differently: comparing the two paths as text would miss it and the
    // input would be overwritten.
    EXPECT_EQ(run({"--width", "200", input, dir.path.string() + "/./in.png"}), exitUsage);
    EXPECT_EQ(readBytes(input), original);

    // The ending of the output name selects the format, and this one is not supported.
    EXPECT_EQ(run({"--width", "200", input, dir.file("out.bmp")}), exitFileError);
    EXPECT_THAT(err.str(), HasSubstr("out.bmp"));

    EXPECT_EQ(run({"--width", "200", input, dir.file("out.jpg")}), exitFileError) << "JPEG holds no 16-bit";

    EXPECT_EQ(run({"--replay", dir.file("none.txt"), input, output}), exitFileError);
    EXPECT_THAT(err.str(), HasSubstr("none.txt"));

    // run() has already passed a module that works, so the message naming this path shows that the
    // later option took effect.
    std::vector<std::string> args = {"--thunk", dir.file("grandisor-thunk.so"), "--width", "200", input, output};
    EXPECT_EQ(run(args), exitPluginLoadError);
    EXPECT_THAT(err.str(), HasSubstr("grandisor-thunk.so: no such file"));

    // This module exists and loads, but it is a filter. The error must therefore be about the
    // entry point, not about a missing file.
    args = {"--thunk", testFilterModule(), "--width", "200", input, output};
    EXPECT_EQ(run(args), exitPluginLoadError);
    EXPECT_THAT(err.str(), HasSubstr("has no entry point AUTOMATION_ENTRY"));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.png"}));
}

// Calls the program directly because run() would add the module paths. The folder passed as second
// argument is then where the plug-in is searched for.
TEST_F(HostProgram, ThePlugInsAreLookedForBesideTheProgramByDefault)
{
    std::ostringstream o, e;
    const std::vector<std::string> args = {"--width", "200", input, output};
    EXPECT_EQ(runHostProgram(args, dir.path, o, e), exitPluginLoadError);
    EXPECT_THAT(e.str(), HasSubstr((dir.path / "grandisor-thunk.so").string()));
}

TEST(ExecutableFolder, IsTheFolderOfTheRunningProgram)
{
    // Both sides are resolved to canonical paths, so a symbolic link in the build folder does not
    // matter. The test program has to be run from the tests folder of the build.
    EXPECT_EQ(std::filesystem::canonical(executableFolder()),
              std::filesystem::canonical(std::filesystem::path(GRANDISOR_BINARY_DIR) / "tests"));
}

TEST_F(HostProgram, CommandLineErrorsAndHelp)
{
    EXPECT_EQ(run({input}), exitUsage);
    EXPECT_THAT(err.str(), HasSubstr("--help"));
    EXPECT_EQ(run({input, output}), exitUsage) << "a silent run without a size";
    EXPECT_THAT(err.str(), HasSubstr("--width or --height"));
    // Depends on the fixture having cleared both display variables; on a desktop the dialog would
    // otherwise be allowed.
    EXPECT_EQ(run({"--dialog", input, output}), exitUsage) << "no display";
    EXPECT_THAT(err.str(), HasSubstr("needs a display"));
    EXPECT_EQ(run({"--help"}), exitSuccess);
    EXPECT_THAT(out.str(), HasSubstr("Usage: grandisor-host"));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.png"}));
}

TEST_F(HostProgram, WithADisplayTheQtPlatformIsLeftAlone)
{
    // Replaces the fixture's setting for the rest of this test. The display alone must not bring
    // up the dialog, which the last check makes sure of.
    ScopedEnv display("DISPLAY", ":99");
    ASSERT_EQ(run({"--width", "100", "--record", record, input, output}), exitSuccess) << err.str();
    const ActionDescriptor recorded = readDescriptorFile(record);
    EXPECT_EQ(recorded.get<Text>(code("tsQt"))->bytes, "");
    EXPECT_EQ(*recorded.get<std::int32_t>(code("tsPi")), plugInDialogDontDisplay) << "silent unless --dialog";
}

TEST_F(HostProgram, DialogPlaysWithTheDialogAndTheDocumentsSize)
{
    // A Wayland display is enough without an X11 one. No size option is needed with the dialog,
    // unlike in a silent run, and the scale starts at 100 percent.
    ScopedEnv display("WAYLAND_DISPLAY", "wayland-9");
    ASSERT_EQ(run({"--dialog", "--record", record, input, output}), exitSuccess) << err.str();
    EXPECT_EQ(*readDescriptorFile(record).get<std::int32_t>(code("tsPi")), plugInDialogDisplay);
    EXPECT_EQ(readImageFile(output).width(), 20) << "100 percent";
}

// Known codes get a name, with the number or the four letters in brackets. An unknown code is
// shown as a number, and its letters are added if it has them: abcd is 0x61626364, which is
// 1633837924.
TEST(PluginResults, AreDescribedForPeople)
{
    EXPECT_EQ(describePluginResult(kPIUserCanceledErr), "cancelled (-128)");
    EXPECT_EQ(describePluginResult(kPIWriteErr), "write error (-20)");
    EXPECT_EQ(describePluginResult(kPIDiskFullErr), "no space left (-34)");
    EXPECT_EQ(describePluginResult(kSPBadParameterError), "bad parameter ('Parm')");
    EXPECT_EQ(describePluginResult(-25104), "error -25104");
    EXPECT_EQ(describePluginResult(PI_CODE('a', 'b', 'c', 'd')), "error 1633837924 ('abcd')");
}

} // namespace
} // namespace Vemra::Host::Testing
