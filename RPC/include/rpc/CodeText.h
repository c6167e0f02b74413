#pragma once
// Texts of four-character host codes and length-prefixed strings.
// Pure functions, thread-safe.

#include <cstdint>
#include <string>

namespace Vemra::RPC {

// For log lines: "'Dcmn'" when all four bytes (most significant first) are printable
// in the C locale, else "0x%X".
std::string code_to_quoted_text(uint32_t code);

// The form written into parameter text: the four bytes as characters, most
// significant first, or "0x%08X" when any byte lies below 0x20 or above 0x7F.
std::string string_from_code(uint32_t code);

// The inverse of `string_from_code`: four characters, or "0x" and hexadecimal digits
// (0 when none can be read). Any other text is logged and gives 0.
uint32_t code_from_string(const std::string& text);

// Copies a length byte and that many characters (length + 1 bytes) into a 256-byte
// field; below 255 characters a zero byte follows the last one.
void copy_counted_string(unsigned char (&destination)[256], const unsigned char* source);

} // namespace Vemra::RPC
