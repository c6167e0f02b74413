#pragma once
// Files that a process of this user left behind when it ended without cleaning up (killed,
// crashed): each carries the id of its process in its name, so a later run can tell whether
// its owner is gone.
//
// Only a regular file of this user that nothing else links to and nobody holds a flock() on
// is ever removed: names are looked at without following links, a file is opened only once it
// was seen to be such a file, and removed only while its name still names the file whose
// exclusive lock the sweep took. So a program keeps any file it was given (its input, say)
// from every sweep here, whatever its name, by holding a shared lock on it.

#include "platform/WriterNames.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace Vemra::Platform {

// The process id a file name carries, or 0 when the name is none of the caller's files.
using NameOwner = std::function<pid_t(std::string_view name)>;

// Removes from `folder` (not recursively) every file whose name `ownerOf` maps to a process
// that has ended (isProcessAlive). Links, folders, other users' files and the files of running
// processes stay. Returns the names removed; a missing or unreadable folder removes nothing.
// Never throws.
std::vector<std::string> removeFilesOfEndedProcesses(const std::string& folder, const NameOwner& ownerOf);

// Removes from `folder` every folder of this user whose name `ownerOf` maps to a process that
// has ended, with the files directly inside it. Links, other users' folders and folders of
// running processes stay untouched; a folder that holds anything else keeps that (its files
// go). Returns the names removed; never throws.
std::vector<std::string> removeFoldersOfEndedProcesses(const std::string& folder, const NameOwner& ownerOf);

// Removes from `folder` (not recursively) every file named in `form` (WriterNames.h) whose
// writer has ended: no process runs with the id and start time its name gives. A name with
// start time 0 is never taken for ended. Removes nothing when this process's own start time
// is unknown (without /proc no writer can be shown to have ended) or the folder cannot be
// read. Returns the names removed; never throws.
std::vector<std::string> removeFilesOfEndedWriters(const std::string& folder, const WriterNameForm& form);
// The same in a folder open as `folder` (O_PATH will do), which stays open.
std::vector<std::string> removeFilesOfEndedWriters(int folder, const WriterNameForm& form);

} // namespace Vemra::Platform
