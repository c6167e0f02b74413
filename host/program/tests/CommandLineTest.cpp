/*
 * Checks the command-line parser and the step that turns its options into plug-in parameters. The
 * parser tests are tables: each line is split into words, parsed, and compared with the complete
 * expected options or with part of the error message. The script parameter tests skip the parser.
 * They set options through files(), call scriptParameters() with a small document and read the
 * keys back.
 */
#include "hostprogram/CommandLine.h"
#include "hostprogram/ScriptParameters.h"

#include "ProgramFixture.h"

#include "pluginapi/GrandisorTerms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace Vemra::Host::Testing {
namespace {

using ::testing::HasSubstr;

// Splits at whitespace and knows no quoting, so a test line cannot hold an empty argument or one
// with a space in it. An empty line gives no words.
std::vector<std::string> split(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Starts from the two usual file names and lets set change the rest. The default is an empty
// function, and calling that would throw std::bad_function_call.
HostOptions files(std::function<void(HostOptions&)> set = {})
{
    HostOptions o;
    o.input = "in.png";
    o.output = "out.png";
    if (set)
        set(o);
    return o;
}

struct ParseCase {
    std::string line;
    HostOptions expected;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << "[" << c.line << "]";
}

class CommandLineParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParsing, GivesTheOptions)
{
    const auto args = split(GetParam().line);
    // Comparing the whole structure also catches an option that changed although the line does not
    // mention it.
    EXPECT_EQ(parseCommandLine(args), GetParam().expected) << GetParam().line;
}

// The lines cover options before, between and after the files, and values after a space or an
// equals sign. When an option is repeated the last one wins, so percent then pixels gives pixels.
// After "--" the word "-in.png" is a file name, not an option. With --help the files may be
// missing, and one that is given is not kept: the expected options are the defaults with help set.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineParsing,
    ::testing::Values(
        ParseCase{"in.png out.png", files()},
        ParseCase{"--width 200 in.png out.png", files([](HostOptions& o) { o.width = 200; })},
        ParseCase{"in.png --height=1.5 out.png --unit inches",
                  files([](HostOptions& o) { o.height = 1.5; o.unit = SizeUnit::Inches; })},
        ParseCase{"--unit percent --unit pixels in.png out.png", files([](HostOptions& o) { o.unit = SizeUnit::Pixels; })},
        ParseCase{"--unit cm --resolution 300 --model hard --denoise 25 --sharpness 0 in.png out.png",
                  files([](HostOptions& o) {
                      o.unit = SizeUnit::Centimetres;
                      o.resolution = 300;
                      o.model = Model::Hard;
                      // The highest accepted value; 26 is refused in the error table below.
                      o.denoise = 25;
                      // A given 0 must stay distinct from an option left out, since
                      // scriptParameters() fills in its default only for the latter.
                      o.sharpness = 0;
                  })},
        ParseCase{"--unit mm --model universal --dialog in.png out.png",
                  files([](HostOptions& o) { o.unit = SizeUnit::Millimetres; o.model = Model::Universal; o.dialog = true; })},
        ParseCase{"--model photo --replay a.txt --record b.txt in.png out.png",
                  files([](HostOptions& o) { o.model = Model::Photo; o.replayFile = "a.txt"; o.recordFile = "b.txt"; })},
        ParseCase{"--thunk /x/t.so --block-filter=/x/b.so in.png out.png",
                  files([](HostOptions& o) { o.thunkPath = "/x/t.so"; o.blockFilterPath = "/x/b.so"; })},
        ParseCase{"--width 1e2 -- -in.png out.png",
                  files([](HostOptions& o) { o.width = 100; o.input = "-in.png"; })},
        ParseCase{"in.png --help", [] { HostOptions o; o.help = true; return o; }()},
        ParseCase{"--help", [] { HostOptions o; o.help = true; return o; }()}));

// The message is only a part of the expected error text, so a case can check just the words that
// matter to it.
struct ErrorCase {
    std::string line;
    std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << "[" << c.line << "]";
}

class CommandLineErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CommandLineErrors, NameTheOptionAndTheReason)
{
    try {
        parseCommandLine(split(GetParam().line));
        // Reached only if nothing was thrown. An exception of another type is not caught below,
        // and GoogleTest reports it as a failure.
        FAIL() << "accepted: " << GetParam().line;
    } catch (const UsageError& e) {
        EXPECT_THAT(e.what(), HasSubstr(GetParam().message)) << GetParam().line;
    }
}

// Many cases sit just outside a limit: 0 for a width, 26 for denoise, 101 for sharpness. "12px"
// shows that text after a number is refused, and "inf" that a size must be finite. In "--width -3"
// the second word is taken as the value and not as an unknown option. "--record=" has an empty
// value, while "--record" at the end of a line would have none.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineErrors,
    ::testing::Values(ErrorCase{"", "give an INPUT and an OUTPUT"}, ErrorCase{"in.png", "give an INPUT and an OUTPUT"},
                      ErrorCase{"a b c", "too many files: 'c'"}, ErrorCase{"--colour red a b", "unknown option '--colour'"},
                      ErrorCase{"a b --width", "--width needs a value"},
                      ErrorCase{"--width 0 a b", "--width: '0' is not a number above 0"},
                      ErrorCase{"--width -3 a b", "--width: '-3' is not a number above 0"},
                      ErrorCase{"--height 12px a b", "--height: '12px'"}, ErrorCase{"--height inf a b", "--height: 'inf'"},
                      ErrorCase{"--unit furlong a b", "not one of percent, pixels, inches, cm, mm"},
                      ErrorCase{"--model best a b", "not one of photo, hard, universal"},
                      ErrorCase{"--denoise 26 a b", "--denoise: '26' is not a whole number from 0 to 25"},
                      ErrorCase{"--denoise -1 a b", "--denoise: '-1'"},
                      ErrorCase{"--sharpness 101 a b", "from 0 to 100"},
                      ErrorCase{"--resolution 0 a b", "--resolution: '0'"},
                      ErrorCase{"--resolution 72.5 a b", "--resolution: '72.5'"},
                      ErrorCase{"--record= a b", "--record: the file name is empty"},
                      ErrorCase{"--dialog=yes a b", "--dialog takes no value"}));

TEST(HelpText, DocumentsEveryOption)
{
    const std::string help = helpText();
    // This list is written by hand, so a new option, unit or model has to be added here to be
    // checked.
    for (const char* option : {"--width", "--height", "--unit", "--resolution", "--model", "--denoise", "--sharpness",
                               "--dialog", "--replay", "--record", "--thunk", "--block-filter", "--help", "percent",
                               "pixels", "inches", "cm", "mm", "photo", "hard", "universal", "INPUT", "OUTPUT",
                               "Exit status"})
        EXPECT_THAT(help, HasSubstr(option));
}

// Script parameters.

std::int32_t integer(const ActionDescriptor& d, DescriptorKeyID key)
{
    const std::int32_t* v = d.get<std::int32_t>(key);
    // No test expects -999, so a missing key shows up as a failed comparison and not as a null
    // dereference.
    return v ? *v : -999;
}

double number(const ActionDescriptor& d, DescriptorKeyID key)
{
    const double* v = d.get<double>(key);
    return v ? *v : -999;
}

// The order matters as well as the set of keys: it follows the order of the put() calls in
// scriptParameters().
TEST(ScriptParameters, AFreshDescriptorHoldsAllSevenKeysInOrder)
{
    const Document document = makeDocument(400, 200);
    const ActionDescriptor d = scriptParameters(files([](HostOptions& o) { o.width = 250; }), document, nullptr);
    std::vector<DescriptorKeyID> keys;
    for (const auto& entry : d.entries())
        keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<DescriptorKeyID>{keyScaleX, keyScaleY, keyScaleUnit, keyResolutionDPI, keySharpness,
                                                   keyDenoise, keyModel}));
    EXPECT_EQ(number(d, keyScaleX), 250);
    EXPECT_EQ(number(d, keyScaleY), 250) << "the same percentage";
    EXPECT_EQ(*d.get<Enumerated>(keyScaleUnit), (Enumerated{typeScaleUnit, enumUnitPercent}));
    // No resolution option is given, so the value is taken from the document that makeDocument()
    // returns.
    EXPECT_EQ(integer(d, keyResolutionDPI), 300) << "the document's";
    // This and the next two values are the defaults for options left out: sharpness 60, no
    // denoising and the photo model.
    EXPECT_EQ(integer(d, keySharpness), 60);
    EXPECT_EQ(integer(d, keyDenoise), 0);
    EXPECT_EQ(integer(d, keyModel), 0);
}

TEST(ScriptParameters, OneSideFollowsTheOtherByTheAspectRatio)
{
    const Document document = makeDocument(400, 200);
    const auto byHeight = scriptParameters(
        files([](HostOptions& o) { o.height = 1000; o.unit = SizeUnit::Pixels; o.model = Model::Universal; o.denoise = 7; }),
        document, nullptr);
    // The aspect ratio is 200 / 400 = 0.5, so a height of 1000 gives a width of 1000 / 0.5 = 2000.
    EXPECT_EQ(number(byHeight, keyScaleX), 2000);
    EXPECT_EQ(number(byHeight, keyScaleY), 1000);
    EXPECT_EQ(*byHeight.get<Enumerated>(keyScaleUnit), (Enumerated{typeScaleUnit, enumUnitPixels}));
    EXPECT_EQ(integer(byHeight, keyModel), 2);
    EXPECT_EQ(integer(byHeight, keyDenoise), 7);

    const auto byWidth = scriptParameters(
        files([](HostOptions& o) { o.width = 10; o.unit = SizeUnit::Centimetres; o.resolution = 254; }), document,
        nullptr);
    // 10 * 0.5 = 5. The resolution of 254 plays no part, because a side derived from the other
    // needs only the ratio.
    EXPECT_EQ(number(byWidth, keyScaleY), 5);
    EXPECT_EQ(*byWidth.get<Enumerated>(keyScaleUnit), (Enumerated{typeScaleUnit, enumUnitCentimetres}));
    EXPECT_EQ(integer(byWidth, keyResolutionDPI), 254);
}

TEST(ScriptParameters, GivenOptionsReplaceReplayedKeysAndOthersStay)
{
    const Document document = makeDocument(300, 100);
    ActionDescriptor replayed;
    replayed.put(keyScaleX, {150.0});
    replayed.put(keyScaleY, {150.0});
    replayed.put(keyScaleUnit, {Enumerated{typeScaleUnit, enumUnitMillimetres}});
    replayed.put(keyResolutionDPI, {std::int32_t(96)});
    // Sharpness and denoise are left out on purpose, to show below that replaying does not add
    // them.
    replayed.put(keyModel, {std::int32_t(1)});
    // A key that scriptParameters() does not know. It survives because the replayed descriptor is
    // copied whole.
    replayed.put(code("xtra"), {true});

    const auto same = scriptParameters(files(), document, &replayed);
    // Without options nothing is put, so even the missing keys must not be filled with defaults.
    EXPECT_EQ(same, replayed);

    const auto changed = scriptParameters(files([](HostOptions& o) { o.width = 30; o.denoise = 3; }), document, &replayed);
    EXPECT_EQ(number(changed, keyScaleX), 30);
    // 30 * 100 / 300 = 10. If the replayed unit were ignored, percent would apply and the height
    // would be 30.
    EXPECT_EQ(number(changed, keyScaleY), 10) << "millimetres, from the replayed unit";
    EXPECT_EQ(integer(changed, keyResolutionDPI), 96);
    EXPECT_EQ(integer(changed, keyModel), 1);
    // The replayed descriptor has no denoise key, so here the option adds one instead of replacing
    // it.
    EXPECT_EQ(integer(changed, keyDenoise), 3);
    EXPECT_NE(changed.find(code("xtra")), nullptr);
}

TEST(ScriptParameters, NoSizeIsAnErrorForASilentRunAndTheDocumentsSizeForADialog)
{
    const Document document = makeDocument(300, 150);
    EXPECT_THROW(scriptParameters(files(), document, nullptr), UsageError);
    ActionDescriptor withoutSize;
    withoutSize.put(keyModel, {std::int32_t(2)});
    // Replaying alone is not enough for a silent run: without keyScaleX the descriptor counts as
    // having no size.
    EXPECT_THROW(scriptParameters(files(), document, &withoutSize), UsageError);

    const auto dialog = scriptParameters(
        files([](HostOptions& o) { o.dialog = true; o.unit = SizeUnit::Inches; }), document, nullptr);
    // 300 pixels at the document's 300 dpi are 1 inch, and 150 pixels are 0.5 inch.
    EXPECT_EQ(number(dialog, keyScaleX), 1.0);
    EXPECT_EQ(number(dialog, keyScaleY), 0.5);
}

} // namespace
} // namespace Vemra::Host::Testing
