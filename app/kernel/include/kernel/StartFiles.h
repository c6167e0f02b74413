#pragma once
// Files the program reads as it starts (settings, log rules, configuration) come from the
// user's own folders, where anything may stand under their names. They are read only when
// they are regular files (a FIFO would block the start, a device never end) and only up to
// a bound (a huge file would cost its size in time and memory at every start).
//
// Thread-safe: no shared state.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Vemra {

// Bounds of what is read of each file: the small text files are read up to startTextLimit,
// the application's settings file is refused whole above settingsFileLimit (its reader
// cannot stop half-way).
inline constexpr std::size_t startTextLimit = 64 * 1024;
inline constexpr std::uint64_t settingsFileLimit = 1024 * 1024;

struct StartFileText {
    enum class Status { Read, Missing, NotRegular, Unreadable };
    Status status = Status::Missing;
    std::string text;       // at most the limit's bytes
    bool truncated = false; // the file held more than that
};

// Reads at most `limit` bytes of the file (links followed). Never blocks on a FIFO.
StartFileText read_start_file(const std::string& path, std::size_t limit);

// Why the file at `path` must not be handed to a reader that reads all of it: it is not a
// regular file, or larger than `limit` bytes. Empty when it may be read (also when absent).
std::string start_file_refusal(const std::string& path, std::uint64_t limit);

} // namespace Vemra
