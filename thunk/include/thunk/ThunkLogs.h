#pragma once
// The plug-in's pair of log files: the channel log (both processes append to it) and
// the program's application log, named anew at every "Reload".
//
// Log folder: $XDG_DATA_HOME/VEMRA/Logs, with $HOME/.local/share in place of an unset,
// empty or relative XDG_DATA_HOME (the program's Locations compute the same folder; the
// plug-in links neither Qt nor the program's kernel, so it computes it here).
//
// A pair is "VemraRPC_<n>.log" and "Vemra_<n>.log". Before naming a new pair the oldest
// log files of both kinds are deleted, lowest number first, until at most 49 remain;
// n is the highest number left plus one (1 in an empty folder, -1 when the folder cannot
// be listed). Neither file is created here.
//
// Host's calling thread only. Never throws.

#include <cstdint>
#include <string>

namespace Vemra::Thunk {

inline constexpr std::size_t MaxLogFilesKept = 49;

struct LogPair {
    int32_t number = -1;
    std::string channelLog;
    std::string appLog;
};

std::string logDirectory();

// Prunes `directory` and names the next pair in it (the folder is created first). Both
// files of the pair are created exclusively (mode 0600), so that runs starting at once get
// numbers of their own: a number whose files exist already is passed over. When the numbers
// run out at the top, the kept logs are renamed 1, 2, ... in their order first.
LogPair nextLogPair(const std::string& directory);

// Names a new pair in logDirectory(), makes it the channel log of this process and names
// both files in the system log ("Thunk log: %s AppLog: %s"). Standard error is the host's
// terminal, which shows only what a user must read.
void initLogFiles();

// The current pair's paths; empty before the first "Reload".
std::string thunkLogPath();
std::string appLogPath();

} // namespace Vemra::Thunk
