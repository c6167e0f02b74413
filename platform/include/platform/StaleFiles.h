#pragma once
// Files that a process of this user left behind when it ended without cleaning up (killed,
// crashed): each carries the id of its process in its name, so a later run can tell whether
// its owner is gone.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace Vemra::Platform {

// The process id a file name carries, or 0 when the name is none of the caller's files.
using NameOwner = std::function<pid_t(std::string_view name)>;

// Removes from `folder` (not recursively) every regular file of this user whose name
// `ownerOf` maps to a process that has ended (isProcessAlive). Links, folders, other users'
// files and the files of running processes stay. Returns the names removed; a missing or
// unreadable folder removes nothing. Never throws.
std::vector<std::string> removeFilesOfEndedProcesses(const std::string& folder, const NameOwner& ownerOf);

// Removes from `folder` every folder of this user whose name `ownerOf` maps to a process that
// has ended, with this user's regular files directly inside it. Links, other users' folders
// and folders of running processes stay untouched; a folder that holds anything else keeps
// that (its files go). Returns the names removed; never throws.
std::vector<std::string> removeFoldersOfEndedProcesses(const std::string& folder, const NameOwner& ownerOf);

} // namespace Vemra::Platform
