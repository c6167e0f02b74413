// The whole product through grandisor-host: each format enlarged or reduced as asked, as one
// history step, with nothing left behind; refusals that leave the document as it was; and a
// recorded action that replays to the same file.

#include "EndToEndSupport.h"

#include "host/ImageFile.h"
#include "hostprogram/HostProgram.h"
#include "hostprogram/PluginModule.h"
#include "hostprogram/ScriptParameters.h"

#include "pluginapi/GrandisorTerms.h"

#include "pluginapi/PIErrors.h"
#include "pluginapi/PIHostTerms.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Vemra::Host::EndToEnd {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string fileText(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The full result of "Do It": a step result too wide for SuspendHistory's 16 bits comes back
// through the step.
SPErr doItResult(const HostSession::Outcome& outcome)
{
    if (!outcome.doIt)
        return outcome.reload;
    if (*outcome.doIt == kHostErrStepFailed && outcome.stepResult != 0)
        return outcome.stepResult;
    return *outcome.doIt;
}

bool samePixels(const Document& a, const Document& b)
{
    if (a.width() != b.width() || a.height() != b.height() || a.planeCount() != b.planeCount())
        return false;
    for (int p = 0; p < a.planeCount(); ++p) {
        const auto x = a.planeBytes(p);
        const auto y = b.planeBytes(p);
        if (!std::equal(x.begin(), x.end(), y.begin(), y.end()))
            return false;
    }
    return true;
}

struct FormatCase {
    const char* name;
    ColorMode mode;
    SampleDepth depth;
    const char* file;
    double percent;
    int model; // 0 photo, 1 hard, 2 universal
    bool profile;
    // PSNR in dB against the independent resize. CMYK comes back through RGB and the profile's
    // own black generation, so equal colours may come back as other inks: a lower floor.
    double floor;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormatRun : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatRun, ResizesAsAskedInOneHistoryStepAndLeavesNothingBehind)
{
    const FormatCase& c = GetParam();
    Workspace workspace;
    Document picture = makePicture(48, 32, c.mode, c.depth);
    if (c.profile)
        picture.setIccProfile(fileBytes(CMYK_PROFILE_PATH));
    const fs::path input = workspace.path() / c.file;
    writeImageFile(picture, input.string());
    const Document original = readImageFile(input.string());
    Document document = original;

    const SessionRun run = runSession(document, sizeParameters(c.percent, c.model));
    ASSERT_EQ(run.outcome.reload, 0);
    ASSERT_EQ(doItResult(run.outcome), 0) << c.name;
    EXPECT_EQ(run.historySteps, 1);
    EXPECT_EQ(run.undoneSteps, 0);

    const int width = int(std::lround(48 * c.percent / 100));
    const int height = int(std::lround(32 * c.percent / 100));
    ASSERT_EQ(document.width(), width) << c.name;
    ASSERT_EQ(document.height(), height) << c.name;
    EXPECT_EQ(document.mode(), original.mode());
    EXPECT_EQ(document.depth(), original.depth());
    EXPECT_EQ(document.resolution(), original.resolution());
    EXPECT_EQ(document.iccProfile(), original.iccProfile());

    const double quality = psnr(normalisedSamples(document), referenceResize(original, width, height));
    EXPECT_GT(quality, c.floor) << c.name;
    RecordProperty(std::string("psnr_") + c.file, std::to_string(quality));

    // The document writes to the same format and reads back as it is.
    const fs::path output = workspace.path() / (std::string("out-") + c.file);
    writeImageFile(document, output.string());
    const Document written = readImageFile(output.string());
    EXPECT_EQ(written.width(), width);
    EXPECT_EQ(written.height(), height);
    EXPECT_EQ(written.resolution(), original.resolution());
    EXPECT_EQ(written.iccProfile(), original.iccProfile());

    EXPECT_TRUE(workspace.leftovers().empty()) << workspace.leftovers().front();
    EXPECT_TRUE(channelSemaphores(::getpid()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatRun,
    ::testing::Values(FormatCase{"RGB 8-bit PNG to 200% (photo)", ColorMode::RGB, SampleDepth::Bits8, "rgb8.png", 200, 0,
                                 false, 28},
                      FormatCase{"RGB 8-bit PNG to 50%", ColorMode::RGB, SampleDepth::Bits8, "rgb8-half.png", 50, 0,
                                 false, 28},
                      FormatCase{"gray 16-bit TIFF to 300% (hard)", ColorMode::Grayscale, SampleDepth::Bits16,
                                 "gray16.tif", 300, 1, false, 28},
                      FormatCase{"CMYK JPEG with profile to 150%", ColorMode::CMYK, SampleDepth::Bits8, "cmyk.jpg",
                                 150, 0, true, 20},
                      FormatCase{"Lab 16-bit TIFF to 150%", ColorMode::Lab, SampleDepth::Bits16, "lab16.tif", 150, 0,
                                 false, 24},
                      FormatCase{"RGB float TIFF to 250%", ColorMode::RGB, SampleDepth::Float32, "rgbf.tif", 250, 0,
                                 false, 28}),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
        std::string name = info.param.file;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(EndToEnd, TwoLayerDocumentIsRefusedAndLeftAsItWas)
{
    Workspace workspace;
    Document document = makePicture(20, 10, ColorMode::RGB, SampleDepth::Bits8);
    document.setLayers(1, true);
    const Document before = document;
    const SessionRun run = runSession(document, sizeParameters(200, 0));
    EXPECT_EQ(doItResult(run.outcome), kPIUserCanceledErr);
    EXPECT_TRUE(samePixels(document, before));
    EXPECT_TRUE(workspace.leftovers().empty());
}

TEST(EndToEnd, UnsupportedModeIsRefusedAndLeftAsItWas)
{
    Workspace workspace;
    Document document = makePicture(20, 10, ColorMode::RGB, SampleDepth::Bits8);
    const Document before = document;
    // The host answers that the document is indexed, a mode the program does not take.
    const auto indexed = [](HostSession& session) {
        GetHandler answer = session.suites().getHandler();
        session.suites().setGetHandler([answer](const ActionReference& target, ActionDescriptor& result) {
            const OSErr error = answer(target, result);
            if (error == 0 && result.find(keyMode))
                result.put(keyMode, {Enumerated{typeColorSpace, PI_CODE('I', 'n', 'd', 'C')}});
            return error;
        });
    };
    const SessionRun run = runSession(document, sizeParameters(200, 0), plugInDialogDontDisplay, nullptr, indexed);
    EXPECT_EQ(doItResult(run.outcome), kPIUserCanceledErr);
    EXPECT_TRUE(samePixels(document, before));
}

TEST(EndToEnd, ActionWithoutSizeEndsWithoutChange)
{
    Workspace workspace;
    Document document = makePicture(20, 10, ColorMode::RGB, SampleDepth::Bits8);
    const Document before = document;
    const SessionRun run = runSession(document, std::nullopt);
    EXPECT_EQ(doItResult(run.outcome), kPIUserCanceledErr);
    EXPECT_TRUE(samePixels(document, before));
    EXPECT_TRUE(workspace.leftovers().empty());
}

// The real block filter, with the block files tampered with: read files (the document, which
// begins with the header size 36) get a header that claims 35 bytes; result files (which begin
// with the block count) are cut short before the filter restores them.
PIFilterEntryProc realFilter = nullptr;
enum class Tamper { ReadHeader, ResultFile };
Tamper tamper = Tamper::ReadHeader;

void tamperWith(bool beforeTheFilter)
{
    for (const auto& entry : fs::directory_iterator(std::getenv("TMPDIR"))) {
        if (entry.path().filename().string().rfind("grandisor-blocks-", 0) != 0 || entry.file_size() < 8)
            continue;
        char first[4] = {};
        std::ifstream(entry.path(), std::ios::binary).read(first, 4);
        const bool readForm = first[0] == 36 && first[1] == 0 && first[2] == 0 && first[3] == 0;
        if (tamper == Tamper::ReadHeader && readForm && !beforeTheFilter) {
            std::fstream file(entry.path(), std::ios::in | std::ios::out | std::ios::binary);
            const char field[4] = {35, 0, 0, 0};
            file.write(field, 4);
        } else if (tamper == Tamper::ResultFile && !readForm && beforeTheFilter) {
            fs::resize_file(entry.path(), entry.file_size() - 1);
        }
    }
}

void tamperingFilter(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result)
{
    tamperWith(true);
    realFilter(selector, record, data, result);
    tamperWith(false);
}

TEST(EndToEnd, CorruptBlockFileGivesTheLoadErrorAndLeavesTheDocument)
{
    Workspace workspace;
    FilterPlugin blockFilter(binFolder() / blockFilterFileName);
    realFilter = blockFilter.entry();
    tamper = Tamper::ReadHeader;
    Document document = makePicture(20, 10, ColorMode::RGB, SampleDepth::Bits8);
    const Document before = document;
    const SessionRun run = runSession(document, sizeParameters(200, 0), plugInDialogDontDisplay, tamperingFilter);
    EXPECT_EQ(doItResult(run.outcome), kPIUserCanceledErr);
    EXPECT_TRUE(samePixels(document, before));
    EXPECT_TRUE(workspace.leftovers().empty()) << "the program deletes the block file it could not read";
}

// The result is written before the document is resized; a restore that fails afterwards fails
// the history step, which the host undoes: the document is never left resized and unfilled.
TEST(EndToEnd, FailedRestoreOfTheResultLeavesTheDocumentAsItWas)
{
    Workspace workspace;
    FilterPlugin blockFilter(binFolder() / blockFilterFileName);
    realFilter = blockFilter.entry();
    tamper = Tamper::ResultFile;
    Document document = makePicture(20, 10, ColorMode::RGB, SampleDepth::Bits8);
    const Document before = document;
    const SessionRun run = runSession(document, sizeParameters(200, 0), plugInDialogDontDisplay, tamperingFilter);
    EXPECT_EQ(doItResult(run.outcome), kPIUserCanceledErr);
    EXPECT_EQ(run.historySteps, 0);
    EXPECT_TRUE(samePixels(document, before));
    EXPECT_TRUE(workspace.leftovers().empty());
}

// The host hands the filter a record whose mode differs from the document's, as when the
// user has selected only some of the colour channels: the program asks for all of them and
// leaves the document as it was.
void partOfTheChannels(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result)
{
    record->imageMode = record->imageMode == plugInModeRGBColor ? plugInModeGrayScale : plugInModeRGBColor;
    realFilter(selector, record, data, result);
}

TEST(EndToEnd, PartOfTheColourChannelsIsRefusedWithItsMessage)
{
    Workspace workspace;
    FilterPlugin blockFilter(binFolder() / blockFilterFileName);
    realFilter = blockFilter.entry();
    Document document = makePicture(20, 10, ColorMode::RGB, SampleDepth::Bits8);
    const Document before = document;
    ::testing::internal::CaptureStderr();
    const SessionRun run = runSession(document, sizeParameters(200, 0), plugInDialogDontDisplay, partOfTheChannels);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(doItResult(run.outcome), kPIUserCanceledErr);
    EXPECT_EQ(run.historySteps, 0);
    EXPECT_TRUE(samePixels(document, before));
    EXPECT_NE(errors.find("Error: Please select all color channels,  except additional channels\n"), std::string::npos)
        << errors;
    EXPECT_TRUE(workspace.leftovers().empty());
}

// "About" from the host's menu: the program answers and the document stays as it was.
TEST(EndToEnd, AboutAnswersWithoutTouchingTheDocument)
{
    Workspace workspace;
    AutomationPlugin thunk(binFolder() / thunkFileName);
    Document document = makePicture(20, 10, ColorMode::RGB, SampleDepth::Bits8);
    const Document before = document;
    {
        HostSession session(document);
        ASSERT_EQ(session.call(thunk.entry(), kSPAccessCaller, kSPAccessReloadSelector), 0);
        EXPECT_EQ(session.call(thunk.entry(), kSPInterfaceCaller, "About"), 0);
        EXPECT_EQ(session.call(thunk.entry(), kSPAccessCaller, kSPAccessUnloadSelector), 0);
        EXPECT_EQ(session.history().committedSteps(), 0);
    }
    EXPECT_TRUE(samePixels(document, before));
    EXPECT_TRUE(channelSemaphores(::getpid()).empty());
}

// A silent run through grandisor-host in every unit it offers, each at the size the unit's
// definition gives as its example where there is one: the width sets the scale, the height
// follows the document's aspect ratio.
struct UnitRun {
    const char* name;
    std::vector<std::string> options;
    int width, height;
};

void PrintTo(const UnitRun& c, std::ostream* os)
{
    *os << c.name;
}

class SilentRunInUnits : public ::testing::TestWithParam<UnitRun> {};

TEST_P(SilentRunInUnits, GivesTheSizeTheUnitMeans)
{
    const UnitRun& c = GetParam();
    Workspace workspace;
    const fs::path input = workspace.path() / "document.png";
    const fs::path output = workspace.path() / "result.png";
    writeImageFile(makePicture(1000, 600, ColorMode::RGB, SampleDepth::Bits8), input.string());
    std::vector<std::string> args = c.options;
    args.push_back(input.string());
    args.push_back(output.string());
    std::string errors;
    ASSERT_EQ(runHostCommand(args, &errors), 0) << errors;
    EXPECT_EQ(errors, "");
    const Document result = readImageFile(output.string());
    EXPECT_EQ(result.width(), c.width);
    EXPECT_EQ(result.height(), c.height);
    EXPECT_TRUE(workspace.leftovers().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Units, SilentRunInUnits,
    ::testing::Values(UnitRun{"percent", {"--width", "200", "--unit", "percent"}, 2000, 1200},
                      UnitRun{"pixels", {"--width", "1501", "--unit", "pixels"}, 1501, 901},
                      UnitRun{"inches", {"--width", "5", "--unit", "inches", "--resolution", "300"}, 1500, 900},
                      UnitRun{"cm", {"--width", "2.54", "--unit", "cm", "--resolution", "300"}, 300, 180},
                      UnitRun{"mm", {"--width", "10", "--unit", "mm", "--resolution", "254"}, 100, 60}),
    [](const ::testing::TestParamInfo<UnitRun>& info) { return std::string(info.param.name); });

TEST(EndToEnd, RecordedActionReplaysToTheSameFile)
{
    Workspace workspace;
    const fs::path input = workspace.path() / "in.png";
    writeImageFile(makePicture(40, 30, ColorMode::RGB, SampleDepth::Bits8), input.string());
    const fs::path first = workspace.path() / "first.png";
    const fs::path second = workspace.path() / "second.png";
    const fs::path record = workspace.path() / "action.txt";
    std::string errors;
    ASSERT_EQ(runHostCommand({"--width", "200", "--unit", "percent", "--model", "photo", "--record", record.string(),
                              input.string(), first.string()},
                             &errors),
              0)
        << errors;
    EXPECT_EQ(errors, "") << "a silent run that succeeds prints nothing on the terminal";
    ASSERT_EQ(runHostCommand({"--replay", record.string(), input.string(), second.string()}, &errors), 0) << errors;
    EXPECT_EQ(errors, "");
    const auto a = fileBytes(first);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, fileBytes(second));
    const Document result = readImageFile(first.string());
    EXPECT_EQ(result.width(), 80);
    EXPECT_EQ(result.height(), 60);
    EXPECT_TRUE(workspace.leftovers().empty());
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// An engine failure (here an output far beyond any memory budget) is an error for the user
// and the host, not a cancelled run: its text on standard error, exit status 1, the document
// as it was and no output file.
TEST(EndToEnd, EngineFailureIsReportedWithItsTextAndChangesNothing)
{
    Workspace workspace;
    const std::string tooLarge = "Not enough memory for an image of 300000 x 300000 pixels: ";
    Document document = makePicture(64, 64, ColorMode::RGB, SampleDepth::Bits8);
    const Document before = document;
    HostOptions options;
    options.width = 300000;
    options.unit = SizeUnit::Pixels;
    const SessionRun run = runSession(document, scriptParameters(options, document, nullptr));
    EXPECT_EQ(doItResult(run.outcome), kPIInternalFailure);
    EXPECT_EQ(run.historySteps, 0);
    EXPECT_TRUE(samePixels(document, before));

    const fs::path input = workspace.path() / "in.png";
    const fs::path output = workspace.path() / "out.png";
    writeImageFile(before, input.string());
    std::string errors;
    EXPECT_EQ(runHostCommand({"--width", "300000", "--unit", "pixels", input.string(), output.string()}, &errors), 1);
    const auto lines = linesOf(errors);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("Error: " + tooLarge, 0), 0u) << errors;
    EXPECT_EQ(errors.find("cancelled"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(workspace.leftovers().empty());
}

// Without ONNX Runtime beside the program, an enlargement still succeeds by cubic resampling;
// the user reads one warning line and the progress window's title says "No AI".
TEST(EndToEnd, WithoutTheRuntimeEnlargementFallsBackWithOneWarning)
{
    Workspace workspace;
    const fs::path program = workspace.path() / "bin" / "grandisor-app";
    fs::create_directories(program.parent_path());
    fs::copy_file(binFolder() / "grandisor-app", program);
    ASSERT_FALSE(fs::exists(program.parent_path() / "libonnxruntime.so.1"));
    setenv("GRANDISOR_APP", program.c_str(), 1);
    setenv("VEMRA_LOG_RULES", "lib.adobeplugin=warning", 1);

    const Document original = makePicture(48, 32, ColorMode::RGB, SampleDepth::Bits8);
    const fs::path input = workspace.path() / "in.png";
    const fs::path output = workspace.path() / "out.png";
    writeImageFile(original, input.string());
    std::string errors;
    const int status = runHostCommand({"--width", "300", input.string(), output.string()}, &errors);
    unsetenv("GRANDISOR_APP");
    unsetenv("VEMRA_LOG_RULES");

    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(linesOf(errors),
              std::vector<std::string>{
                  "Warning: Neural enlargement unavailable (ONNX Runtime is missing or unusable): cubic resampling"});
    const Document result = readImageFile(output.string());
    ASSERT_EQ(result.width(), 144);
    ASSERT_EQ(result.height(), 96);
    EXPECT_GT(psnr(normalisedSamples(result), referenceResize(original, 144, 96)), 28);

    std::string titles;
    for (const auto& entry : fs::directory_iterator(workspace.path() / "data" / "VEMRA" / "Logs"))
        if (entry.path().filename().string().rfind("Vemra_", 0) == 0)
            for (const std::string& line : linesOf(fileText(entry.path())))
                if (line.find("Progress window: ") != std::string::npos)
                    titles += line + "\n";
    EXPECT_NE(titles.find(" (No AI)"), std::string::npos) << titles;
    EXPECT_EQ(titles.find("(CPU)"), std::string::npos) << titles;
}

// The mean absolute 4-neighbour Laplacian of the colour planes (0..1 samples): how much
// fine detail, and so how much sharpening, an image holds.
double meanAbsoluteLaplacian(const Document& document)
{
    const std::vector<double> v = normalisedSamples(document);
    const int w = document.width(), h = document.height();
    double sum = 0;
    size_t count = 0;
    for (int p = 0; p < document.colourPlanes(); ++p)
        for (int y = 1; y + 1 < h; ++y)
            for (int x = 1; x + 1 < w; ++x) {
                const size_t i = (size_t(p) * h + y) * w + x;
                sum += std::abs(4 * v[i] - v[i - 1] - v[i + 1] - v[i - w] - v[i + w]);
                ++count;
            }
    return sum / double(count);
}

// A photograph reduced to 50 % with the sharpening amounts of the window's slider: a higher
// amount sharpens more, and the recording of each run replays to the same pixels.
TEST(EndToEnd, AHigherSharpnessAmountSharpensAReductionMoreAndReplaysTheSame)
{
    Workspace workspace;
    const Document photo = readImageFile(SAMPLE_PHOTO_PATH);
    double previous = -1;
    for (int amount : {0, 30, 60, 100}) {
        HostOptions options;
        options.width = 50;
        options.unit = SizeUnit::Percent;
        options.sharpness = amount;
        Document reduced = photo;
        const SessionRun run = runSession(reduced, scriptParameters(options, photo, nullptr));
        ASSERT_EQ(doItResult(run.outcome), 0) << amount;
        ASSERT_EQ(reduced.width(), 226);
        ASSERT_TRUE(run.outcome.recorded);
        const double energy = meanAbsoluteLaplacian(reduced);
        EXPECT_GT(energy, previous) << "amount " << amount;
        previous = energy;
        RecordProperty("laplacian_" + std::to_string(amount), std::to_string(energy));

        Document replayed = photo;
        ASSERT_EQ(doItResult(runSession(replayed, *run.outcome.recorded).outcome), 0);
        EXPECT_TRUE(samePixels(replayed, reduced)) << "amount " << amount;
    }
}

} // namespace
} // namespace Vemra::Host::EndToEnd

namespace Vemra::Host::EndToEnd {
namespace {

// Script parameters written by the host, read by the program through the thunk and written back
// (by the test program's automation entry) come back as they were, for every unit and model.
TEST(ScriptParametersThroughTheHost, WriteThenReadKeepsEveryValue)
{
    Workspace workspace;
    setenv("GRANDISOR_APP", GRANDISOR_TEST_APP, 1);
    struct Set {
        double width, height;
        SizeUnit unit;
        int resolution, sharpness, denoise;
        Model model;
    };
    const Set sets[] = {
        {200, 150, SizeUnit::Percent, 300, 100, 0, Model::Photo},
        {1501, 901, SizeUnit::Pixels, 72, 50, 10, Model::Hard},
        {25.4, 10.5, SizeUnit::Millimetres, 254, 0, 25, Model::Universal},
        {12.5, 8.25, SizeUnit::Centimetres, 96, 33, 1, Model::Hard},
        {3, 2, SizeUnit::Inches, 600, 76, 5, Model::Photo},
    };
    for (const Set& s : sets) {
        HostOptions options;
        options.width = s.width;
        options.height = s.height;
        options.unit = s.unit;
        options.resolution = s.resolution;
        options.sharpness = s.sharpness;
        options.denoise = s.denoise;
        options.model = s.model;
        Document document = makePicture(8, 8, ColorMode::RGB, SampleDepth::Bits8);
        const ActionDescriptor given = scriptParameters(options, document, nullptr);
        const SessionRun run = runSession(document, given);
        ASSERT_EQ(doItResult(run.outcome), 0);
        ASSERT_TRUE(run.outcome.recorded);
        const ActionDescriptor& back = *run.outcome.recorded;
        for (DescriptorKeyID key : {keyScaleX, keyScaleY, keyScaleUnit, keyResolutionDPI, keySharpness, keyDenoise,
                                    keyModel}) {
            ASSERT_TRUE(back.find(key)) << s.width;
            EXPECT_EQ(back.find(key)->value, given.find(key)->value) << "key " << key << ", set " << s.width;
        }
    }
    unsetenv("GRANDISOR_APP");
}

// Every sharpening amount the host writes comes back unchanged after the program has read it
// into its sharpness factor and written it again, so a recorded amount replays as it was.
TEST(ScriptParametersThroughTheHost, EverySharpnessAmountComesBackAsItWas)
{
    Workspace workspace;
    setenv("GRANDISOR_APP", GRANDISOR_TEST_APP, 1);
    Document document = makePicture(8, 8, ColorMode::RGB, SampleDepth::Bits8);
    for (int amount = 0; amount <= 100; ++amount) {
        HostOptions options;
        options.width = 200;
        options.unit = SizeUnit::Percent;
        options.sharpness = amount;
        const SessionRun run = runSession(document, scriptParameters(options, document, nullptr));
        ASSERT_EQ(doItResult(run.outcome), 0);
        ASSERT_TRUE(run.outcome.recorded);
        const auto* back = run.outcome.recorded->get<std::int32_t>(keySharpness);
        ASSERT_TRUE(back) << amount;
        EXPECT_EQ(*back, amount);
    }
    unsetenv("GRANDISOR_APP");
}

} // namespace
} // namespace Vemra::Host::EndToEnd
