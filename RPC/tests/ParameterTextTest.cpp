// The parameter text both ends exchange: its exact form, round trips of awkward values and
// the refusal of text that is malformed or unsafe to parse.

#include "rpc/CodeText.h"
#include "rpc/ParameterText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vemra::RPC;

constexpr uint32_t ScaleKey = 0x6B565378; // 'kVSx'

// The whole text is compared, so the order v, n, t, f is part of the format, and 200.0 must come
// out as "200" without a decimal point.
TEST(ParameterText, ProgramEntryHasValueFirstAndFlagsZero)
{
    ParameterTree tree;
    append_program_parameter(tree, ScaleKey, ParameterTypeDouble, parameter_double_text(200.0));
    EXPECT_EQ(parameter_text(tree), "z\n{\n    v 200\n    n kVSx\n    t doub\n    f 0\n}\n");
}

// The same parameter from the host side puts v last and carries the caller's flags, here 3, where
// a program entry has 0.
TEST(ParameterText, HostEntryHasKeyFirst)
{
    ParameterTree tree;
    append_host_parameter(tree, ScaleKey, ParameterTypeDouble, 3, "200");
    EXPECT_EQ(parameter_text(tree), "z\n{\n    n kVSx\n    t doub\n    f 3\n    v 200\n}\n");
}

TEST(ParameterText, EnumerationCarriesItsTypeAsDecimal)
{
    ParameterTree tree;
    append_program_parameter(tree, ScaleKey, ParameterTypeEnum, "7", 0x41424344);
    const ParameterTree back = parse_parameter_text(parameter_text(tree));
    // Reading as int64_t parses decimal digits, so the type has to travel as 1094861636, not as
    // four characters or hexadecimal.
    EXPECT_EQ(back.front().second.get<int64_t>("e"), 0x41424344);
    EXPECT_EQ(back.front().second.get<std::string>("t"), "enum");
}

TEST(ParameterText, AwkwardValuesReadBackUnchanged)
{
    // The values hold characters that mean something to the text format: blanks, braces,
    // semicolons, quotes, backslashes and a directive. The explicit length 10 keeps the part after
    // the NUL, which a plain literal would lose.
    const std::vector<std::string> values = {
        "two words", "tab\there", "line\nbreak", "{brace}", "semi;colon", "say \"hi\"", "back\\slash",
        std::string("nul\0inside", 10), std::string(254, 'a'), std::string(255, 'b'), "", "#include \"/etc/passwd\"",
    };
    ParameterTree tree;
    for (const std::string& value : values)
        append_host_parameter(tree, ScaleKey, ParameterTypeText, 0, value);
    const ParameterTree back = parse_parameter_text(parameter_text(tree));
    // This must stop the test on a mismatch, because the loop below indexes values by the number
    // of entries read back.
    ASSERT_EQ(back.size(), values.size());
    size_t i = 0;
    for (const auto& entry : back)
        EXPECT_EQ(entry.second.get<std::string>("v"), values[i++]) << "value " << i - 1;
}

TEST(ParameterText, UnprintableKeyTravelsAsHexadecimalCode)
{
    // One key starts with control bytes, one ends in 0x80, one starts with 0x7F and one is plain
    // letters.
    const std::vector<uint32_t> keys = {0x01020304, 0x41424380, 0x7F414243, 0x6B565378};
    ParameterTree tree;
    for (uint32_t key : keys)
        append_program_parameter(tree, key, ParameterTypeLong, "1");
    const ParameterTree back = parse_parameter_text(parameter_text(tree));
    size_t i = 0;
    for (const auto& entry : back) {
        const std::string text = entry.second.get<std::string>("n");
        EXPECT_EQ(code_from_string(text), keys[i]) << text;
        // The keys containing 0x01 or 0x80 need the ten-character form. 0x7F does not trigger it:
        // 0x7F414243 still travels as four characters.
        EXPECT_EQ(text.size(), keys[i] == 0x6B565378 || keys[i] == 0x7F414243 ? 4u : 10u) << text;
        ++i;
    }
}

TEST(ParameterText, DoublesKeepEveryBit)
{
    // 0.1 and 1/3 have no exact binary form, and the last value is the largest finite double. The
    // comparison is exact, so the text needs up to 17 significant digits.
    for (double value : {0.1, 1.0 / 3.0, -2.5e-300, 1.7976931348623157e308}) {
        ParameterTree tree;
        append_program_parameter(tree, ScaleKey, ParameterTypeDouble, parameter_double_text(value));
        EXPECT_EQ(parse_parameter_text(parameter_text(tree)).front().second.get<double>("v"), value);
    }
}

TEST(ParameterText, EmptyTextIsAnEmptyTree)
{
    EXPECT_TRUE(parse_parameter_text("").empty());
    EXPECT_EQ(parameter_text(ParameterTree{}), "");
}

TEST(ParameterText, RefusesMalformedOrUnsafeText)
{
    // Each text is meant to break one rule. "too deep" has five balanced levels, so depth alone
    // can refuse it, and "too long" is blank text one character over the limit. The directives
    // must be refused before parsing, since an INFO parser would open the file they name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"foreign root child", "z\n{\n    n kVSx\n}\nq\n{\n}\n"},
        {"include directive", "#include \"/etc/hostname\"\n"},
        {"indented directive", "   #include \"/etc/hostname\"\n"},
        {"too deep", "z\n{\na\n{\nb\n{\nc\n{\nd\n{\n}\n}\n}\n}\n}\n"},
        {"unbalanced", "z\n{\n    n kVSx\n"},
        {"stray close", "}\n"},
        {"too long", std::string(MaxParameterTextSize + 1, ' ')},
    };
    for (const auto& [name, text] : cases)
        EXPECT_THROW(parse_parameter_text(text), ParameterTextError) << name;
}

TEST(ParameterText, BracesInsideQuotesOrCommentsDoNotCountAsNesting)
{
    // The real nesting is one level. Counting the eight braces in the quoted value or the seven
    // opening ones after the semicolon, which starts a comment, would wrongly exceed the depth
    // limit.
    const std::string text = "z\n{\n    v \"{{{{{{{{\" ; }}}}{{{{{{{\n    n kVSx\n}\n";
    EXPECT_EQ(parse_parameter_text(text).front().second.get<std::string>("v"), "{{{{{{{{");
}

} // namespace
