#pragma once
// A breach of the channel protocol: a malformed or unexpected message from the peer
// (a code out of range, a wrong data-stream block, a stream longer than announced)
// or a message this side may not send. The line
// "ASSERTION FAILED: <source>:<line>, <function>: <condition>\n" is written to the
// channel log first; the exception's text names the side, the function, the
// condition and the values found. It is thrown, never turned into a process exit:
// the host plug-in must report it to its caller instead of ending the host.

#include <stdexcept>
#include <string>

namespace Vemra::RPC {

class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Vemra::RPC
