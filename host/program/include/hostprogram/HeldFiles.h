#pragma once
// The user's files a run reads or replaces (INPUT, OUTPUT, the replayed action, the record),
// held while it runs: each open with a shared flock(), so that no sweep of the files that
// ended runs left behind removes one whatever its name, since a sweep removes a file only
// once it holds the file's exclusive lock (platform/StaleFiles.h). That serves the sweeps of
// other processes as well as this one's, the plug-ins' included: they are modules of their
// own, which share nothing with the host but the process.
//
// Best effort: a path that names no regular file, or a file that cannot be opened or that
// someone holds an exclusive lock on, is not held. Not thread-safe.

#include <string>
#include <vector>

namespace Vemra::Host {

class HeldFiles {
public:
    HeldFiles() = default;
    ~HeldFiles();
    HeldFiles(const HeldFiles&) = delete;
    HeldFiles& operator=(const HeldFiles&) = delete;

    // Holds the file `path` names now, besides those held already (a file that has replaced
    // one of them at the same path, say).
    void hold(const std::string& path);

private:
    std::vector<int> descriptors;
};

} // namespace Vemra::Host
