#pragma once
// The files an output is written to before it replaces the output ("partial outputs"), and the
// removal of those a killed writer left in the user's folder.
//
// A partial output is named ".grandisor-partial-<pid>-<start>-<n>.tmp": the writing process's
// id, its start time (clock ticks after boot, so that a later process given the same id is
// told apart) and a number of the process's own. Its writer holds an exclusive flock() on it
// from its creation until it is renamed or removed. A file is abandoned, and may be removed,
// only when all of these hold: its name is of that form, it is a regular file of this user
// with one link, the process its name gives has ended, and nobody holds its lock.
//
// Thread-safe; nothing here throws but std::bad_alloc from partialOutputName.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Vemra::Host::detail {

// When the process started, in clock ticks after boot, from /proc; 0 when it has ended (a
// zombie too) or /proc cannot tell.
std::uint64_t processStartTime(pid_t pid);

// The name of this process's partial output number `n`.
std::string partialOutputName(std::uint64_t n);

struct PartialOutputWriter {
    pid_t pid = 0;
    std::uint64_t start = 0;
};

// The writer a name gives; none when the name is not exactly of the partial outputs' form.
std::optional<PartialOutputWriter> partialOutputWriter(std::string_view name);

// Removes the abandoned partial outputs directly in the open `folder`. Nothing else is touched: names
// are looked at without following links, and a file is opened only once it was seen to be a
// regular file of this user. Removes nothing when this process's own start time is unknown
// (without /proc no writer can be shown to have ended) or the folder cannot be read.
void removeAbandonedPartialOutputs(int folder);

} // namespace Vemra::Host::detail
