#pragma once
// The files an output is written to before it replaces the output ("partial outputs"), and the
// removal of those a killed writer left in the user's folder.
//
// A partial output is named ".grandisor-partial-<pid>-<start>-<random>.tmp"
// (platform/WriterNames.h): the writing process's id, its start time (so that a later process
// given the same id is told apart) and a random part that nobody can foresee. Its writer holds
// an exclusive flock() on it from its creation until it is renamed or removed. A file is
// abandoned, and may be removed, only when all of these hold: its name is of that form, it is
// a regular file of this user with one link, the process its name gives has ended, and nobody
// holds a lock on it (platform/StaleFiles.h).
//
// Thread-safe.

#include <string>

namespace Vemra::Host::detail {

// A new name for a partial output of this process beside `output`. Throws ImageFileError
// "<output>: <reason>" when the kernel gives no random part.
std::string partialOutputName(const std::string& output);

// Removes the abandoned partial outputs directly in the open `folder`, and nothing else.
// Removes nothing when this process's own start time is unknown (without /proc no writer can
// be shown to have ended) or the folder cannot be read.
void removeAbandonedPartialOutputs(int folder);

} // namespace Vemra::Host::detail
