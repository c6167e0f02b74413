#pragma once
// Script parameters as text: the form in which the program and the host plug-in exchange
// the parameters of a filter record's descriptor (both ends follow this one description).
//
// The tree's root has no value and one child "z" per parameter, in the descriptor's key
// order. Each "z" holds the children n (key, as code text), t (type, as code text: TEXT,
// bool, doub, enum or long), f (the key's flags, decimal), v (the value) and, for
// enumerations written by the program, e (the enumeration type, decimal). Readers find
// children by name; only the order of the "z" entries matters. The text is boost's INFO
// form, indented by four blanks, without a terminating NUL.
//
// Text from the peer is untrusted: it is parsed with limits on its length and nesting,
// and INFO directives (which would open files) are refused. Every refusal is a
// ParameterTextError, which callers catch like any other property-tree error.
// Pure functions, thread-safe.

#include <boost/property_tree/ptree.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Vemra::RPC {

using ParameterTree = boost::property_tree::ptree;

class ParameterTextError : public boost::property_tree::ptree_error {
public:
    explicit ParameterTextError(const std::string& what);
    ~ParameterTextError() override;
};

// Parameter texts longer than this are refused unread (a descriptor's parameters are a
// few kilobytes; the channel could carry up to a gigabyte).
inline constexpr size_t MaxParameterTextSize = size_t{16} << 20;
// Deepest brace nesting accepted; the layout itself needs one level.
inline constexpr int MaxParameterTextDepth = 4;

inline constexpr uint32_t ParameterTypeText = 0x54455854; // 'TEXT'
inline constexpr uint32_t ParameterTypeBool = 0x626F6F6C; // 'bool'
inline constexpr uint32_t ParameterTypeDouble = 0x646F7562; // 'doub'
inline constexpr uint32_t ParameterTypeEnum = 0x656E756D; // 'enum'
inline constexpr uint32_t ParameterTypeLong = 0x6C6F6E67; // 'long'

// The INFO text of `tree` (four-blank indentation). Throws a property-tree error when the
// tree cannot be written.
std::string parameter_text(const ParameterTree& tree);

// The tree of `text`; an empty text gives an empty tree. Throws ParameterTextError when
// the text is too long, nests too deep, holds a directive, does not parse, or has a root
// child other than "z".
ParameterTree parse_parameter_text(std::string_view text);

// Appends an entry as the program writes it: v, (e,) n, t, then f 0.
void append_program_parameter(ParameterTree& tree, uint32_t key, uint32_t type, const std::string& value,
                              std::optional<int32_t> enumType = std::nullopt);
// Appends an entry as the plug-in side writes it: n, t, f, v.
void append_host_parameter(ParameterTree& tree, uint32_t key, uint32_t type, int32_t flags,
                           const std::string& value);

// A double as the text carries it: 17 significant digits, so it reads back exactly.
std::string parameter_double_text(double value);

} // namespace Vemra::RPC
