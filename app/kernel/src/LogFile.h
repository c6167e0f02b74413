#pragma once
// The open log file of one run.
//
// Opening picks the mode by the file's age: a missing file is created exclusively with
// owner-only rights, one last modified more than a day before `now` is truncated, a newer one
// is appended to after three empty lines that separate the runs. An existing file is opened
// only when it is the user's own regular file with a single name, and never through a link,
// so a link or a second name planted at the path cannot lead the log (or its truncation) to
// another file. It keeps its rights, except that it is never left writable by others.
// Writes go straight to the file (no buffer in the process), so what was logged survives a
// crash. One run writes at most `limit` bytes: past that a last line says so and later lines
// are dropped.
//
// One owner; the logger serialises the calls.

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

class LogFile {
public:
    static constexpr std::size_t defaultLimit = 4 * 1024 * 1024;

    LogFile(const std::string& path, std::time_t now, std::size_t limit = defaultLimit);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool isOpen() const { return fd >= 0; }
    // Writes all of text; a failing write is dropped (there is nowhere to report it).
    void write(std::string_view text);

private:
    void writeAll(std::string_view text);

    int fd = -1;
    std::size_t limit;
    std::size_t written = 0;
    bool full = false;
};
