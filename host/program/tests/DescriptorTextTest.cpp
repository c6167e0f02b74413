/*
 * Checks the text form of action descriptors in both directions: a descriptor becomes a header
 * line plus one line per key, and such text is parsed back. One sample descriptor with many value
 * types serves both the round trip in memory and the one through a file, so a type added there is
 * tested in both. Malformed texts go through one parameterised test that compares error messages.
 * The tests on disk add that an error must also name its file.
 */
#include "hostprogram/DescriptorText.h"

#include "ProgramFixture.h"
#include "TestImages.h"

#include "pluginapi/GrandisorTerms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Vemra::Host::Testing {
namespace {

using ::testing::HasSubstr;

// Values sit at the edges of their types. Keep NaN out of here: the callers compare whole
// descriptors with ==, and NaN is not equal even to itself.
ActionDescriptor everyType()
{
    ActionDescriptor d(PI_CODE('n', 'u', 'l', 'l'));
    d.put(keyScaleX, {200.0});
    d.put(keyScaleY, {0.1});
    d.put(keyScaleUnit, {Enumerated{typeScaleUnit, enumUnitPercent}});
    d.put(keyResolutionDPI, {std::int32_t(-2147483647 - 1)});
    // 2 to the power 40 is 1099511627776, so this comparison fails if the value passes through 32
    // bits on its way to the text or back.
    d.put(code("comp"), {std::int64_t(1) << 40});
    d.put(keyWidth, {UnitFloat{unitPixels, 1e-300}});
    d.put(keyConstrainProportions, {false});
    // A bare quote or line break would end the text or its line too early, so these characters
    // test the escaping in both directions.
    d.put(keyTitle, {Text{std::string("a \"quoted\" \\ line\nwith\ttabs, \x01 and G\xc3\xa4ste\0end", 40)}});
    d.put(keyMode, {Enumerated{typeColorSpace, enumLabColorMode}});
    d.put(code("clas"), {ClassValue{classDocument, false}});
    d.put(code("glob"), {ClassValue{classDocument, true}});
    d.put(code("alis"), {Alias{"/tmp/a b/c.tif"}});
    d.put(code("data"), {RawData{{0x00, 0xff, 0x10}}});
    d.put(code("empt"), {RawData{}});
    d.put(code("infi"), {-std::numeric_limits<double>::infinity()});
    // The control byte, the apostrophe and the byte above 127 make this key unfit for the plain
    // quoted form that the other keys use.
    d.put(PI_CODE(0x01, 'x', '\'', 0xff), {Text{""}});
    d.put(code("bool"), {true});
    return d;
}

TEST(DescriptorText, EveryScalarTypeSurvivesTheRoundTrip)
{
    const ActionDescriptor d = everyType();
    const std::string text = descriptorToText(d);
    EXPECT_EQ(descriptorFromText(text), d) << text;
}

// Pins the exact bytes of the format. Lines follow the order of the put calls, a whole double such
// as 200.0 loses its fraction, padding blanks stay inside the quotes, and a code with unprintable
// bytes becomes eight hexadecimal digits.
TEST(DescriptorText, TheFormatIsReadableLines)
{
    ActionDescriptor d;
    d.put(keyScaleX, {200.0});
    d.put(keyScaleY, {0.1});
    d.put(keyScaleUnit, {Enumerated{typeScaleUnit, enumUnitPixels}});
    d.put(keyResolutionDPI, {std::int32_t(300)});
    d.put(keyMode, {Enumerated{typeColorSpace, enumRGBColorMode}});
    d.put(PI_CODE(0, 0, 0, 7), {Text{"x"}});
    EXPECT_EQ(descriptorToText(d), "grandisor-descriptor 1\n"
                                   "'kVSx' doub 200\n"
                                   "'kVSy' doub 0.1\n"
                                   "'kVSU' enum 'tVSU' 'vUPi'\n"
                                   "'kVSD' long 300\n"
                                   "'Md  ' enum 'ClrS' 'RGBC'\n"
                                   "0x00000007 TEXT \"x\"\n");
}

// Needs its own test because an equality check on the descriptors would fail even after a correct
// round trip.
TEST(DescriptorText, NaNComesBackAsNaN)
{
    ActionDescriptor d;
    d.put(keyScaleX, {std::nan("")});
    const ActionDescriptor back = descriptorFromText(descriptorToText(d));
    EXPECT_TRUE(std::isnan(*back.get<double>(keyScaleX)));
}

TEST(DescriptorText, CommentsBlankLinesAndCarriageReturnsAreSkipped)
{
    const ActionDescriptor d =
        descriptorFromText("grandisor-descriptor 1\r\n# made by hand\n\n   \n  'kVSD'   long   72  \r\n");
    ASSERT_EQ(d.count(), 1u);
    EXPECT_EQ(*d.get<std::int32_t>(keyResolutionDPI), 72);
}

TEST(DescriptorText, ValuesWithoutATextFormAreRefusedByKey)
{
    ActionDescriptor d;
    d.put(keyScaleX, makeList({}));
    try {
        descriptorToText(d);
        // Reached only if the list was written without an exception; FAIL then ends the test as
        // failed.
        FAIL();
    } catch (const DescriptorTextError& e) {
        EXPECT_THAT(e.what(), HasSubstr("'kVSx'"));
        EXPECT_THAT(e.what(), HasSubstr("'VlLs'"));
    }
}

struct BadText {
    std::string text;
    std::string message;
};

// GoogleTest finds this by argument type. It prints the size because the text itself may hold line
// breaks or raw bytes.
void PrintTo(const BadText& c, std::ostream* os)
{
    *os << c.message << " (" << c.text.size() << " bytes)";
}

class DescriptorTextErrors : public ::testing::TestWithParam<BadText> {};

TEST_P(DescriptorTextErrors, NameTheLineAndTheReason)
{
    try {
        descriptorFromText(GetParam().text);
        FAIL() << "accepted: " << GetParam().text;
    } catch (const DescriptorTextError& e) {
        EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    }
}

const std::string head = "grandisor-descriptor 1\n";

INSTANTIATE_TEST_SUITE_P(
    Texts, DescriptorTextErrors,
    ::testing::Values(BadText{"", "line 1: not a grandisor descriptor"},
                      BadText{"grandisor-descriptor 2\n", "line 1: not a grandisor descriptor"},
                      BadText{"\x89PNG\r\n", "line 1"},
                      BadText{head + "'kVSx' doub\n", "line 2: a value is missing"},
                      BadText{head + "kVSx doub 1\n", "line 2: 'kVSx' is not a code"},
                      BadText{head + "'kVSx' doub 1x\n", "'1x' is not a number"},
                      BadText{head + "'kVSD' long 2147483648\n", "not a whole number"},
                      BadText{head + "'kVSD' long 1 2\n", "unexpected '2' at the end"},
                      BadText{head + "'kVSD' long 1\n'kVSD' long 2\n", "line 3: the key 'kVSD' appears twice"},
                      BadText{head + "'kVSx' obj  1\n", "unknown type 'obj'"},
                      BadText{head + "'Ttl ' TEXT \"open\n", "no closing"},
                      BadText{head + "'Ttl ' TEXT \"a\\q\"\n", "unknown escape"},
                      BadText{head + "'Ttl ' TEXT \"a\\x4\"\n", "two hexadecimal digits"},
                      BadText{head + "'Ttl ' TEXT noquote\n", "must start with"},
                      BadText{head + "'data' tdta abc\n", "odd number"},
                      BadText{head + "'data' tdta zz\n", "not hexadecimal"},
                      BadText{head + "'CnsP' bool yes\n", "'yes' is not true or false"},
                      BadText{head + "'kVSU' enum 'tVSU'\n", "a value is missing"},
                      BadText{head + "'kVSD' long 1\nclass 'Dcmn'\n", "line 3: the class line"},
                      BadText{head + "'x' long 1\n", "is not a code"}));

TEST(DescriptorFile, WritesAtomicallyAndReadsBack)
{
    TempDir dir;
    const std::string path = dir.file("action.txt");
    writeDescriptorFile(path, everyType());
    EXPECT_EQ(readDescriptorFile(path), everyType());
    // A temporary file left behind by the writer would show up as a second entry.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"action.txt"}));
}

TEST(DescriptorFile, FailuresNameTheFile)
{
    TempDir dir;
    // The lambda turns the exception into its message. Without an exception the returned text
    // lacks the file name, so the match fails.
    EXPECT_THAT([&] { try { readDescriptorFile(dir.file("missing.txt")); } catch (const DescriptorTextError& e) { return std::string(e.what()); } return std::string(); }(),
                HasSubstr("missing.txt"));
    writeBytes(dir.file("bad.txt"), {'x', '\n'});
    EXPECT_THAT([&] { try { readDescriptorFile(dir.file("bad.txt")); } catch (const DescriptorTextError& e) { return std::string(e.what()); } return std::string(); }(),
                HasSubstr("bad.txt: line 1"));
    // 1048577 bytes, one more than 1 MiB.
    writeBytes(dir.file("big.txt"), std::vector<std::uint8_t>((1 << 20) + 1, '#'));
    EXPECT_THROW(readDescriptorFile(dir.file("big.txt")), DescriptorTextError);
    EXPECT_THROW(writeDescriptorFile(dir.file("no/such/folder.txt"), everyType()), DescriptorTextError);
}

} // namespace
} // namespace Vemra::Host::Testing
