/*
 * Saves an action descriptor as lines of text and reads it back, so that recorded parameters can
 * be replayed. After a fixed first line come an optional class line and one line for each key,
 * holding the key's code, a four-letter type and the value. Writing picks the form from the type
 * the value holds; reading picks the parser from the type word, so the two lists of types have to
 * be changed together. A cursor over the line does the reading and reports errors with the line
 * number. The file functions add the size limit, the temporary output and the path in messages.
 */
#include "hostprogram/DescriptorText.h"

#include "host/ImageFile.h"
#include "host/TemporaryOutput.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <unistd.h>

namespace Vemra::Host {

namespace {

constexpr std::string_view header = "grandisor-descriptor 1";
// 1048576 bytes; a file of exactly this size is still read.
constexpr std::uintmax_t maxFileSize = 1 << 20;

// Tells whether the four bytes can stand between single quotes. A space is allowed, while a quote
// inside the code sends it to the hexadecimal form.
bool printableCode(std::uint32_t code)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned char c = (code >> shift) & 0xFF;
        if (c < 0x20 || c > 0x7E || c == '\'')
            return false;
    }
    return true;
}

// 0x6B565378 gives 'kVSx' in quotes; 0x00000001 has unprintable bytes and gives 0x00000001.
// LineReader::code reads both forms.
std::string codeText(std::uint32_t code)
{
    if (printableCode(code)) {
        std::string text = "'";
        for (int shift = 24; shift >= 0; shift -= 8)
            text += char((code >> shift) & 0xFF);
        return text + "'";
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", code);
    return buffer;
}

std::string numberText(double value)
{
    // The shortest form that reads back as the same double.
    std::array<char, 64> buffer;
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), ec == std::errc() ? end : buffer.data());
}

// Escapes what would break the line format: a raw newline would end the line and a raw quote the
// text. Other control bytes become \x and two digits, 0x1B giving \x1B, while bytes from 0x80 up
// pass unchanged, so UTF-8 stays readable.
std::string quotedText(std::string_view bytes)
{
    std::string text = "\"";
    for (const char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\': text += "\\\\"; break;
        case '"': text += "\\\""; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        case '\t': text += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
                text += escaped;
            } else {
                text += ch;
            }
        }
    }
    return text + "\"";
}

std::string valueText(DescriptorKeyID key, const DescriptorValue& value)
{
    // Drops the quotes of the code, since the type stands bare in the file: 'long' in quotes
    // becomes long, the word readValue compares with.
    const std::string type = codeText(value.typeId()).substr(1, 4);
    return std::visit(
        [&](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>)
                return type + " " + std::to_string(v);
            else if constexpr (std::is_same_v<T, double>)
                return type + " " + numberText(v);
            else if constexpr (std::is_same_v<T, UnitFloat>)
                return type + " " + codeText(v.unit) + " " + numberText(v.value);
            else if constexpr (std::is_same_v<T, bool>)
                return type + (v ? " true" : " false");
            else if constexpr (std::is_same_v<T, Text>)
                return type + " " + quotedText(v.bytes);
            else if constexpr (std::is_same_v<T, Alias>)
                return type + " " + quotedText(v.path);
            else if constexpr (std::is_same_v<T, Enumerated>)
                return type + " " + codeText(v.type) + " " + codeText(v.value);
            else if constexpr (std::is_same_v<T, ClassValue>)
                return type + " " + codeText(v.id);
            else if constexpr (std::is_same_v<T, RawData>) {
                std::string text = type;
                if (!v.bytes.empty())
                    text += ' ';
                for (const std::uint8_t b : v.bytes) {
                    char hex[3];
                    std::snprintf(hex, sizeof hex, "%02x", b);
                    text += hex;
                }
                return text;
            } else {
                // Value types without a branch above end here, so such a descriptor cannot be
                // saved at all, rather than being saved without the key.
                throw DescriptorTextError("the key " + codeText(key) + " holds a value of type "
                                          + codeText(value.typeId()) + ", which has no text form");
            }
        },
        value.value);
}

// A cursor over one line's fields.
class LineReader {
public:
    // Keeps a view, not a copy: the text the line comes from must outlive the reader. The number
    // counts from 1 and is used in messages only.
    LineReader(std::string_view line, int number) : rest(line), lineNumber(number) {}

    [[noreturn]] void fail(const std::string& reason) const
    {
        throw DescriptorTextError("line " + std::to_string(lineNumber) + ": " + reason);
    }

    bool atEnd()
    {
        skipSpaces();
        return rest.empty();
    }

    void expectEnd()
    {
        if (!atEnd())
            fail("unexpected '" + std::string(rest) + "' at the end");
    }

    std::string_view word()
    {
        skipSpaces();
        // With no space left, find gives npos, the largest value, and min turns it into the length
        // of the rest.
        const std::size_t n = std::min(rest.find(' '), rest.size());
        const std::string_view w = rest.substr(0, n);
        rest.remove_prefix(n);
        if (w.empty())
            fail("a value is missing");
        return w;
    }

    std::uint32_t code()
    {
        skipSpaces();
        // The quoted form is taken by position, not as a word, because a code may contain spaces.
        // The first character ends up in the highest byte, the order codeText writes.
        if (rest.size() >= 6 && rest[0] == '\'' && rest[5] == '\'') {
            std::uint32_t value = 0;
            // Without the cast, a char above 0x7F could be negative and its sign bits would
            // overwrite the bytes already shifted in.
            for (int i = 1; i <= 4; ++i)
                value = (value << 8) | static_cast<unsigned char>(rest[i]);
            rest.remove_prefix(6);
            return value;
        }
        const std::string_view w = word();
        std::uint32_t value = 0;
        if (w.size() == 10 && w.substr(0, 2) == "0x") {
            const auto [ptr, ec] = std::from_chars(w.data() + 2, w.data() + w.size(), value, 16);
            if (ec == std::errc() && ptr == w.data() + w.size())
                return value;
        }
        fail("'" + std::string(w) + "' is not a code ('abcd' or 0x followed by 8 hexadecimal digits)");
    }

    template <class Int>
    Int integer()
    {
        const std::string_view w = word();
        Int value = 0;
        const auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
        // Int sets the range: 3000000000 is refused for a long but read for a comp. Trailing
        // characters are refused too, as in "5x".
        if (ec != std::errc() || ptr != w.data() + w.size())
            fail("'" + std::string(w) + "' is not a whole number of the key's type");
        return value;
    }

    double number()
    {
        const std::string_view w = word();
        double value = 0;
        const auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
        if (ec != std::errc() || ptr != w.data() + w.size())
            fail("'" + std::string(w) + "' is not a number");
        return value;
    }

    bool boolean()
    {
        const std::string_view w = word();
        if (w == "true")
            return true;
        if (w == "false")
            return false;
        fail("'" + std::string(w) + "' is not true or false");
    }

    std::string text()
    {
        skipSpaces();
        if (rest.empty() || rest[0] != '"')
            fail("a text must start with '\"'");
        std::string out;
        std::size_t i = 1;
        for (;; ++i) {
            if (i >= rest.size())
                fail("the text has no closing '\"'");
            const char c = rest[i];
            if (c == '"')
                break;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (++i >= rest.size())
                fail("the text ends inside an escape");
            switch (rest[i]) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'x': {
                unsigned value = 0;
                // i stands on the x, so the digits are at i + 1 and i + 2; the length is tested
                // first so that from_chars stays inside the line. In "\x4g" it stops after one
                // digit, which the pointer comparison catches.
                if (i + 2 >= rest.size()
                    || std::from_chars(rest.data() + i + 1, rest.data() + i + 3, value, 16).ptr != rest.data() + i + 3)
                    fail("\\x needs two hexadecimal digits");
                out += char(value);
                i += 2;
                break;
            }
            default: fail(std::string("unknown escape '\\") + rest[i] + "'");
            }
        }
        rest.remove_prefix(i + 1);
        return out;
    }

    std::vector<std::uint8_t> hexBytes()
    {
        std::vector<std::uint8_t> bytes;
        // Empty data is written as the type alone, so a line that ends here is valid, not a
        // missing value as word() would report.
        if (atEnd())
            return bytes;
        const std::string_view w = word();
        if (w.size() % 2 != 0)
            fail("the data has an odd number of hexadecimal digits");
        for (std::size_t i = 0; i < w.size(); i += 2) {
            unsigned value = 0;
            if (std::from_chars(w.data() + i, w.data() + i + 2, value, 16).ptr != w.data() + i + 2)
                fail("'" + std::string(w) + "' is not hexadecimal");
            bytes.push_back(std::uint8_t(value));
        }
        return bytes;
    }

private:
    void skipSpaces()
    {
        while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t'))
            rest.remove_prefix(1);
    }

    std::string_view rest;
    int lineNumber;
};

// No clash with keys is possible, since a code starts with a quote or 0x. A '#' further along a
// line does not start a comment.
bool isComment(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line[first] == '#';
}

DescriptorValue readValue(LineReader& line, std::string_view type)
{
    if (type == "long")
        return {line.integer<std::int32_t>()};
    if (type == "comp")
        return {line.integer<std::int64_t>()};
    if (type == "doub")
        return {line.number()};
    if (type == "UntF") {
        const std::uint32_t unit = line.code();
        return {UnitFloat{unit, line.number()}};
    }
    if (type == "bool")
        return {line.boolean()};
    if (type == "TEXT")
        return {Text{line.text()}};
    if (type == "alis")
        return {Alias{line.text()}};
    if (type == "enum") {
        const std::uint32_t enumType = line.code();
        return {Enumerated{enumType, line.code()}};
    }
    // This type and GlbC below carry the same code; only the flag keeps them apart.
    if (type == "type")
        return {ClassValue{line.code(), false}};
    if (type == "GlbC")
        return {ClassValue{line.code(), true}};
    if (type == "tdta")
        return {RawData{line.hexBytes()}};
    line.fail("unknown type '" + std::string(type) + "'");
}

} // namespace

std::string descriptorToText(const ActionDescriptor& descriptor)
{
    std::string text(header);
    text += '\n';
    // A class id of 0 is left out, and a file without a class line reads back with the class a
    // default descriptor has.
    if (descriptor.classId() != 0)
        text += "class " + codeText(descriptor.classId()) + "\n";
    for (const auto& [key, value] : descriptor.entries())
        text += codeText(key) + " " + valueText(key, value) + "\n";
    return text;
}

ActionDescriptor descriptorFromText(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t n = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, n);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        // The last line may lack its newline; n is then the whole length, and n + 1 would reach
        // past the end of the view.
        text.remove_prefix(std::min(n + 1, text.size()));
    }
    if (lines.empty() || lines[0] != header)
        throw DescriptorTextError("line 1: not a grandisor descriptor (the first line must be \"" + std::string(header)
                                  + "\")");

    ActionDescriptor descriptor;
    std::set<DescriptorKeyID> seen;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        LineReader line(lines[i], int(i + 1));
        if (line.atEnd() || isComment(lines[i]))
            continue;
        const std::string_view first = line.word();
        if (first == "class") {
            // The assignment below replaces the whole descriptor, so keys read earlier would be
            // lost if a class line could follow them.
            if (descriptor.count() != 0 || descriptor.classId() != 0)
                line.fail("the class line must come once, before the keys");
            descriptor = ActionDescriptor(line.code());
            line.expectEnd();
            continue;
        }
        // A second reader starts the line afresh: the word taken above ends at the first space and
        // would cut a quoted code that contains one.
        LineReader keyLine(lines[i], int(i + 1));
        const DescriptorKeyID key = keyLine.code();
        if (!seen.insert(key).second)
            keyLine.fail("the key " + codeText(key) + " appears twice");
        const std::string_view type = keyLine.word();
        DescriptorValue value = readValue(keyLine, type);
        keyLine.expectEnd();
        descriptor.put(key, std::move(value));
    }
    return descriptor;
}

void writeDescriptorFile(const std::string& path, const ActionDescriptor& descriptor)
{
    // The text is made before the output is opened, so a value without a text form throws before
    // the file system is touched.
    const std::string text = descriptorToText(descriptor);
    try {
        TemporaryOutput temporary(path);
        for (std::string_view rest = text; !rest.empty();) {
            // write() may take only part of the bytes, so the loop goes on with the rest. A call
            // interrupted by a signal is repeated; a result of 0 counts as failure, which keeps
            // the loop from running forever.
            const ssize_t written = ::write(temporary.descriptor(), rest.data(), rest.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                throw DescriptorTextError(path + ": cannot be written");
            rest.remove_prefix(std::size_t(written));
        }
        // Reached only once every byte is written; an error on the way leaves by exception without
        // a commit.
        temporary.commit();
    } catch (const ImageFileError& e) {
        // Callers thus get the same exception type for a file that cannot be made as for a value
        // that cannot be written.
        throw DescriptorTextError(e.what());
    }
}

ActionDescriptor readDescriptorFile(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        throw DescriptorTextError(path + ": " + ec.message());
    // Tested before the contents are loaded, so that a large file named by mistake is not read
    // into memory.
    if (size > maxFileSize)
        throw DescriptorTextError(path + ": larger than " + std::to_string(maxFileSize) + " bytes");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in)
        throw DescriptorTextError(path + ": cannot be read");
    try {
        return descriptorFromText(text.str());
    } catch (const DescriptorTextError& e) {
        throw DescriptorTextError(path + ": " + e.what());
    }
}

} // namespace Vemra::Host
