#pragma once
// The child's requests meant for a host call that carries a filter record: the abort test,
// colour services, resources, properties, pixel rectangles and the descriptor parameters as
// text.
//
// With the host's filter record of the filter selector in progress (HostContext), each goes
// to the record's procedure; host handles it returns are issued to the child, and handles
// the child sends are checked against them. Without a record (every automation call), or
// without the procedure, each is answered as for a record without it: abort 0, counts 0,
// handles 0, errors paramErr (-50), colour components returned as sent, the empty parameter
// text, descriptor handle 0. Pixel rectangles need a record: without one they end the call
// as unexpected messages.
//
// Parameter text from the child is read in full (and refused as a protocol failure when
// longer than the parameter-text limit) before it is used.
//
// Rectangles: a rectangle that is empty or turned inside out, a plane range turned inside
// out, an unknown rectangle number, a host that fails advanceState or gives no buffer, a
// row longer than the host's row stride, and a stream that breaks off are written with the
// banner and end the call (silent_exception); the host's record is left with its rectangles
// cleared.
//
// Internal to grandisor-thunk; host's calling thread only.

#include <cstdint>

namespace Vemra::Thunk::detail {

// True when `code` is one of these requests; it has then been answered, which brings the
// child's next message into the pad.
bool serveFilterRequest(uint32_t code);

} // namespace Vemra::Thunk::detail
