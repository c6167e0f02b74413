#pragma once
// The child's requests meant for a host call that carries a filter record: the abort test,
// colour services, resources, properties and the descriptor parameters as text. The
// automation plug-in never holds a filter record, so each is answered as for a record
// without that procedure: abort 0, counts 0, handles 0, errors paramErr (-50), colour
// components returned as sent, the empty parameter text, descriptor handle 0. The
// parameter text the child sends is read in full (and refused as a protocol failure when
// longer than the parameter-text limit) before handle 0 is answered.
// Pixel rectangles are not among them: without a filter record they end the call as
// unexpected messages. Internal to grandisor-thunk; host's calling thread only.

#include <cstdint>

namespace Vemra::Thunk::detail {

// True when `code` is one of these requests; it has then been answered, which brings the
// child's next message into the pad.
bool serveFilterRequest(uint32_t code);

} // namespace Vemra::Thunk::detail
