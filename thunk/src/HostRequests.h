#pragma once
// The host's side of each request the child makes of a host suite: the Handle suite, suite
// acquisition, the action descriptor, reference and control suites, UIHooks and AS ZString.
// Each loads its request from the pad, calls the host (only with host values issued to the
// child) and sends the reply, which brings the child's next message into the pad.
// Internal to grandisor-thunk; host's calling thread only.

#include <cstdint>

namespace Vemra::Thunk::detail {

// True when `code` is one of these requests; it has then been served.
bool serveHostRequest(uint32_t code);

} // namespace Vemra::Thunk::detail
