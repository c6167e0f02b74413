#pragma once
// The text form of a recorded action's descriptor: what --record writes and --replay reads.
//
// UTF-8 lines ending in '\n'. The first line is "grandisor-descriptor 1". Blank lines and
// lines starting with '#' are skipped. An optional "class CODE" line before the keys keeps a
// descriptor's class. Then one line per key, in the descriptor's order:
//   CODE TYPE VALUE
// CODE is a four-character code in single quotes ('kVSx', 'Md  ') or, when one of its bytes
// is not printable ASCII or is a quote, 0x followed by eight hexadecimal digits. TYPE and
// VALUE:
//   long  a 32-bit integer                  comp  a 64-bit integer
//   doub  a number (the shortest form that reads back exactly; inf, -inf, nan allowed)
//   UntF  CODE NUMBER (unit, then value)    bool  true or false
//   TEXT  "text"   alis "file path"         (escapes \\ \" \n \r \t \xHH)
//   enum  CODE CODE (enumeration type, then value)
//   type  CODE (a class)                    GlbC  CODE (a global class)
//   tdta  hexadecimal bytes (nothing for no bytes)
// Example:
//   grandisor-descriptor 1
//   'kVSx' doub 200
//   'kVSU' enum 'tVSU' 'vUPr'
//   'kVSD' long 300
// Objects, lists and references have no text form.
//
// Failures throw DescriptorTextError with one line: for text, "line N: reason"; for
// descriptors, which key cannot be written.

#include "hostsuites/ActionValues.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace Vemra::Host {

class DescriptorTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string descriptorToText(const ActionDescriptor& descriptor);
ActionDescriptor descriptorFromText(std::string_view text);

// Files: written to a new file made exclusively beside the path (TemporaryOutput.h) and renamed
// over it when complete; read up to 1 MiB. Failures throw DescriptorTextError "<path>: reason".
void writeDescriptorFile(const std::string& path, const ActionDescriptor& descriptor);
ActionDescriptor readDescriptorFile(const std::string& path);

} // namespace Vemra::Host
