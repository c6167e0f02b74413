#pragma once
// What a new file takes from the output it is about to replace, as when a file is copied over
// it with everything it has: its owner and group where the system lets us, its extended
// attributes (its ACL among them, and the security and trusted ones where this process may set
// them), and its mode.
//
// Nothing may make the new file readable by anyone who could not read the old one: where the
// old file's ACL cannot be read or given to the new one, the new file is readable by its owner
// alone; an ACL the new file got from its folder's default goes when the old file had none.
// A mode bit that only means something with the old owner (set-user-ID, set-group-ID) goes
// with it. Best effort otherwise: a file system that refuses keeps what the new file has.

#include <string>

namespace Vemra::Host::detail {

// `name` in the open `folder` is the output; nothing is taken unless it is a regular file.
// The new file is open as `file`.
void takeAttributesOf(int folder, const std::string& name, int file);

} // namespace Vemra::Host::detail
