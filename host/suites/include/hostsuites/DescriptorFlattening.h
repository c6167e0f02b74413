#pragma once
// The host's flat form of an action descriptor: the bytes of a PIDescriptorHandle (the
// filter record's descriptor parameters) and of the descriptor suite's AsHandle.
//
// Format, this system's own, all fields little-endian:
//   u32 magic 'GDsc', u32 version 1, then a descriptor:
//   descriptor = u32 class, u32 key count, count x (u32 key, value)
//   value      = u32 type code, then by type:
//     long i32 | comp i64 | doub f64 | UntF u32 unit, f64 | bool u8 (0 or 1)
//     TEXT, alis: u32 length, bytes | tdta: u32 length, bytes
//     enum u32 type, u32 value | type, GlbC u32 class
//     Objc, GlbO: u32 class, descriptor | VlLs: u32 count, count x value
//     obj : u32 part count, parts; part = u32 class, u32 form, then by form:
//       name u32 length, bytes | indx, Idnt u32 | rele i32 | Enmr u32 type, u32 value
//       prop u32 key | Clss nothing
// The bytes come from plug-ins: unflatten checks every length against what is left and
// limits nesting, and answers nothing for anything malformed.

#include "hostsuites/ActionValues.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Vemra::Host {

std::vector<std::uint8_t> flatten(const ActionDescriptor& descriptor);

// The descriptor, or nothing when the bytes are not a whole, well-formed flat descriptor
// (trailing bytes included).
std::optional<ActionDescriptor> unflatten(std::span<const std::uint8_t> bytes);

} // namespace Vemra::Host
