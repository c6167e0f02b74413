/*
 * Converts four-character codes between a 32-bit number and text, first character in the most
 * significant byte, and copies strings led by a length byte. string_from_code falls back to
 * hexadecimal for unprintable codes, and code_from_string reads both forms back to the same
 * number.
 */
#include "rpc/CodeText.h"

#include "rpc/ChannelLog.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Vemra::RPC {

namespace {

unsigned char byteOf(uint32_t code, int index) // 0: most significant
{
    return static_cast<unsigned char>(code >> (24 - 8 * index));
}

} // namespace

std::string code_to_quoted_text(uint32_t code)
{
    std::string text = "'";
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = byteOf(code, i);
        if (!std::isprint(c)) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%X", code);
            return hex;
        }
        text.push_back(static_cast<char>(c));
    }
    return text + "'";
}

std::string string_from_code(uint32_t code)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = byteOf(code, i);
        // One byte outside the range turns the whole code into hexadecimal: 10 gives "0x0000000A".
        if (c < 0x20 || c > 0x7F) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", code);
            return hex;
        }
        text.push_back(static_cast<char>(c));
    }
    return text;
}

uint32_t code_from_string(const std::string& text)
{
    // Length is tested first, so the four characters "0x1F" are a code, not the number 31.
    if (text.size() == 4) {
        uint32_t code = 0;
        for (const char c : text)
            code = (code << 8) | static_cast<unsigned char>(c);
        return code;
    }
    if (text.compare(0, 2, "0x") == 0) {
        const char* digits = text.c_str() + 2;
        // strtoul would also accept blanks or a sign here, so a hexadecimal digit is required
        // first.
        if (!std::isxdigit(static_cast<unsigned char>(*digits)))
            return 0;
        return static_cast<uint32_t>(std::strtoul(digits, nullptr, 16));
    }
    rpc_log("code_from_string : unexpected parameter '%s'\n", text.c_str());
    return 0;
}

void copy_counted_string(unsigned char (&destination)[256], const unsigned char* source)
{
    const unsigned length = source[0];
    std::memcpy(destination, source, length + 1);
    // A string of 255 characters fills all 256 bytes and gets no terminator.
    if (length < 255)
        destination[length + 1] = 0;
}

} // namespace Vemra::RPC
