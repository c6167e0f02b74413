#pragma once
// grandisor-host from its command line to its exit status (CommandLine.h has the options).
//
// Order: options; display check; relative temporary folders made absolute (TemporaryFolders.h);
// INPUT, OUTPUT, the replayed file and the record held for the run (HeldFiles.h);
// INPUT read; OUTPUT's format checked against the document, and OUTPUT and the record checked
// to be writable (no folder, a file that may be replaced, a name their folder takes, a file
// made and removed in their folder, TemporaryOutput.h); the replayed file read;
// both plug-ins loaded; "Reload", "Do It", "Unload"; the record written; OUTPUT written. Each
// failure ends the run with one line "grandisor-host: <reason>" on the error stream and its
// exit status (a plug-in call that reports a file it could not write, kPIDiskFullErr or
// kPIWriteErr, gives exitFileError); OUTPUT and the record are written only on success.
// Damage a reader got over and a profile the writer left out give a line
// "grandisor-host: warning: <path>: <what>" each.
// After a SIGINT, SIGTERM or SIGHUP that main()'s InterruptWatch caught, the run ends before
// the plug-ins load or once the plug-in call has returned, with 130, 143 or 129 and nothing
// written;
// a signal that comes while the files are written lets the writing finish.
//
// Without a display (DISPLAY and WAYLAND_DISPLAY unset or empty) a silent run sets
// QT_QPA_PLATFORM=offscreen in this process's environment, which the plug-in's child
// inherits; --dialog without a display is a command-line error.
//
// Not reentrant: one run at a time per process (it owns the process's one SuiteHost and
// changes the environment).

#include <filesystem>
#include <ostream>
#include <span>
#include <string>

namespace Vemra::Host {

enum ExitStatus : int {
    exitSuccess = 0,
    exitPluginError = 1,
    exitUsage = 2,
    exitCancelled = 3,
    exitFileError = 4,
    exitPluginLoadError = 5,
};

inline constexpr const char* thunkFileName = "grandisor-thunk.so";
inline constexpr const char* blockFilterFileName = "grandisor-blockfilter.so";

// args excludes the program name; programFolder is where the default plug-ins are.
int runHostProgram(std::span<const std::string> args, const std::filesystem::path& programFolder,
                   std::ostream& out, std::ostream& err);

// The folder of the running executable.
std::filesystem::path executableFolder();

// "cancelled (-128)", "internal failure ('fbar')", "error -50" and the like.
std::string describePluginResult(std::int32_t result);

} // namespace Vemra::Host
