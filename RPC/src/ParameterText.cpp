/*
 * Converts parameter trees to and from Boost INFO text and builds their entries. Both append
 * functions store an entry under the key "z", the one top-level key that parse_parameter_text()
 * accepts. Parsing runs checkTextShape() first, so the size and depth limits hold before Boost's
 * recursive reader starts.
 */
#include "rpc/ParameterText.h"

#include "rpc/CodeText.h"

#include <boost/property_tree/info_parser.hpp>

#include <iomanip>
#include <limits>
#include <sstream>

namespace Vemra::RPC {

namespace bpt = boost::property_tree;

ParameterTextError::ParameterTextError(const std::string& what) : bpt::ptree_error(what) {}
ParameterTextError::~ParameterTextError() = default;

namespace {

// Boost's INFO reader recurses per brace and follows "#include" lines into files; both
// must be kept away from text that another process wrote. Quoted strings (with their
// backslash escapes) and ';' comments are skipped as the reader skips them, so braces
// and '#' inside them do not count.
void checkTextShape(std::string_view text)
{
    if (text.size() > MaxParameterTextSize)
        throw ParameterTextError("parameter text of " + std::to_string(text.size()) + " bytes is too long");
    int depth = 0;
    // Blanks leave this set, so an indented '#' is refused too, while the '#' in "a #b" passes.
    bool lineStart = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            lineStart = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r')
            continue;
        if (c == '#' && lineStart)
            throw ParameterTextError("directives are not accepted in parameter text");
        lineStart = false;
        if (c == '"') {
            // A backslash takes the next character with it, so the brace in "a\"{" is still inside
            // the string.
            for (++i; i < text.size() && text[i] != '"' && text[i] != '\n'; ++i)
                if (text[i] == '\\')
                    ++i;
            // The outer loop steps past this newline without seeing it, so the new line is noted
            // here.
            if (i < text.size() && text[i] == '\n')
                lineStart = true;
        } else if (c == ';') {
            // Stops just before the newline, leaving it for the outer loop to set lineStart.
            while (i + 1 < text.size() && text[i + 1] != '\n')
                ++i;
        } else if (c == '{') {
            if (++depth > MaxParameterTextDepth)
                throw ParameterTextError("parameter text nests deeper than " +
                                         std::to_string(MaxParameterTextDepth) + " levels");
        } else if (c == '}' && depth > 0) {
            // Depth never drops below zero, so surplus closing braces earn no room for deeper
            // nesting.
            --depth;
        }
    }
}

} // namespace

std::string parameter_text(const ParameterTree& tree)
{
    std::ostringstream out;
    bpt::write_info(out, tree, bpt::info_writer_make_settings(' ', 4));
    return out.str();
}

ParameterTree parse_parameter_text(std::string_view text)
{
    ParameterTree tree;
    // Empty text means no parameters and skips the reader.
    if (text.empty())
        return tree;
    checkTextShape(text);
    std::istringstream in{std::string(text)};
    try {
        bpt::read_info(in, tree);
    } catch (const bpt::info_parser_error& e) {
        // Gives callers one exception type for refused and for malformed text.
        throw ParameterTextError(e.what());
    }
    for (const auto& child : tree)
        if (child.first != "z")
            throw ParameterTextError("unexpected parameter entry '" + child.first + "'");
    return tree;
}

void append_program_parameter(ParameterTree& tree, uint32_t key, uint32_t type, const std::string& value,
                              std::optional<int32_t> enumType)
{
    ParameterTree entry;
    entry.put("v", value);
    if (enumType)
        entry.put("e", *enumType);
    entry.put("n", string_from_code(key));
    entry.put("t", string_from_code(type));
    entry.put("f", 0);
    // push_back appends without looking for the key, so repeated parameters stay separate and in
    // order.
    tree.push_back({"z", entry});
}

void append_host_parameter(ParameterTree& tree, uint32_t key, uint32_t type, int32_t flags, const std::string& value)
{
    ParameterTree entry;
    entry.put("n", string_from_code(key));
    entry.put("t", string_from_code(type));
    entry.put("f", flags);
    entry.put("v", value);
    tree.push_back({"z", entry});
}

// max_digits10 is 17 for an IEEE double, enough to read back the same value: 0.1 becomes
// 0.10000000000000001. The classic locale keeps the decimal point a '.'.
std::string parameter_double_text(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::setprecision(std::numeric_limits<double>::max_digits10) << value;
    return out.str();
}

} // namespace Vemra::RPC
