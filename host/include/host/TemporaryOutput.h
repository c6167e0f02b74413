#pragma once
// A new file beside an output, created exclusively (never following a link, never opening a
// file that exists) so that no other file is overwritten; it replaces the output by rename
// only when committed, and is removed otherwise. Its short name of its own,
// ".grandisor-partial-<pid>-<start>-<random>.tmp", starts with a dot so that a half-written
// file does not look like a result, fits in any folder where the output's name fits, and
// cannot be foreseen, so that nobody can take it first.
//
// A killed writer cannot remove its file: each new one first removes from its folder the
// files that writers which have ended left there, and nothing else (the rules are in
// src/PartialOutputs.h). A process that must end at once removes the files it is writing
// with removeUnfinishedOutputs().
//
// The replaced output's mode is kept, and its owner and group where the system lets us, as
// when a file is copied over it; a new output gets 0666 less the umask. While written, a file
// that will replace an output is readable by its owner only.
//
// Failures throw ImageFileError "<output>: <reason>". Different objects may be used from
// different threads at once.

#include <string>

namespace Vemra::Host {

class TemporaryOutput {
public:
    explicit TemporaryOutput(const std::string& finalPath);
    ~TemporaryOutput();
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    const std::string& file() const { return path; }

    // Makes the written data durable, gives the file the mode of the output it replaces, then
    // puts it in place of the output in one step.
    void commit();

private:
    std::string target;
    std::string path;
    int lock = -1; // open on the file while it lives: its flock() says that the file is being written
    int slot = -1; // where removeUnfinishedOutputs() finds it; -1 when every place was taken
    bool committed = false;
};

// Whether the output can be written, found before any work: it is no folder, its name is one
// the folder takes, and a file can be made in its folder (made and removed, which also removes
// the abandoned files there). Throws ImageFileError with the reason when not.
void checkOutputWritable(const std::string& finalPath);

// Removes the file of every TemporaryOutput of this process that has not been committed or
// destroyed. Async-signal-safe (atomics and unlink only), for a thread or signal handler that
// ends the process at once; the objects stay usable, but their files are gone.
void removeUnfinishedOutputs() noexcept;

} // namespace Vemra::Host
