#pragma once
// The open log file of one run.
//
// Opening picks the mode by the file's age: a missing file is created with owner-only
// rights, one last modified more than a day before `now` is truncated, a newer one is
// appended to after three empty lines that separate the runs. An existing file keeps its
// rights, except that it is never left writable by others. Writes go straight to the file
// (no buffer in the process), so what was logged survives a crash.
//
// One owner; the logger serialises the calls.

#include <ctime>
#include <string>
#include <string_view>

class LogFile {
public:
    LogFile(const std::string& path, std::time_t now);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool isOpen() const { return fd >= 0; }
    // Writes all of text; a failing write is dropped (there is nowhere to report it).
    void write(std::string_view text);

private:
    int fd = -1;
};
