/*
 * Pins down how four-character codes turn into text and back, and how length-prefixed strings are
 * copied. Both directions are checked against the same rows, so a code without a character form
 * must survive as hexadecimal text.
 */
#include "rpc/CodeText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Vemra::RPC;

TEST(CodeText, QuotedTextForLogLines)
{
    // 0x44, 0x63, 0x6D and 0x6E are D, c, m and n; the line feed 0x0A in the next code forces
    // hexadecimal. Zero gives 0x0 here, while string_from_code pads it to eight digits.
    EXPECT_EQ(code_to_quoted_text(0x44636D6E), "'Dcmn'");
    EXPECT_EQ(code_to_quoted_text(0x44630A6E), "0x44630A6E");
    EXPECT_EQ(code_to_quoted_text(0), "0x0");
}

TEST(CodeText, StringFromCodeAndBackAgree)
{
    struct Row {
        uint32_t code;
        const char* text;
    };
    const Row rows[] = {
        {0x41424344, "ABCD"},       {0x20202020, "    "},       {0x4142430A, "0x4142430A"},
        {0x00000000, "0x00000000"}, {0x80414243, "0x80414243"}, {0x7F7F7F7F, "\x7F\x7F\x7F\x7F"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(string_from_code(row.code), row.text);
        EXPECT_EQ(code_from_string(row.text), row.code) << row.text;
    }
}

TEST(CodeText, CodeFromOtherTextsIsZero)
{
    // Four characters are taken as they are, longer texts only as 0x with hexadecimal digits; 0 is
    // the result for a refused text and for the code 0 alike.
    EXPECT_EQ(code_from_string("ABC"), 0u);
    EXPECT_EQ(code_from_string("ABCDE"), 0u);
    EXPECT_EQ(code_from_string("0x"), 0u);
    EXPECT_EQ(code_from_string("0x1F"), 0x30783146u) << "four characters are read as characters";
    EXPECT_EQ(code_from_string("0xZZZ"), 0u);
    EXPECT_EQ(code_from_string("0x1F2"), 0x1F2u);
}

TEST(CodeText, CountedStringCopies)
{
    unsigned char source[256];
    source[0] = 3;
    std::memcpy(source + 1, "abc", 3);
    unsigned char destination[256];
    // The filler shows how far the copy writes: length byte, three characters and a zero, 5 bytes.
    std::memset(destination, 0xEE, sizeof destination);
    copy_counted_string(destination, source);
    EXPECT_EQ(std::memcmp(destination, "\x03" "abc\0", 5), 0);
    EXPECT_EQ(destination[5], 0xEE) << "nothing beyond the terminator";

    source[0] = 255;
    std::memset(source + 1, 'x', 255);
    std::memset(destination, 0xEE, sizeof destination);
    copy_counted_string(destination, source);
    EXPECT_EQ(std::memcmp(destination, source, 256), 0) << "all 256 bytes, no terminator";
}

} // namespace
