#pragma once
// A new file beside an output, created exclusively (never following a link, never opening a
// file that exists) so that no other file is overwritten; it replaces the output by rename
// only when committed, and is removed otherwise. Its short name of its own,
// ".grandisor-partial-<pid>-<start>-<random>.tmp", starts with a dot so that a half-written
// file does not look like a result, fits in any folder where the output's name fits, and
// cannot be foreseen, so that nobody can take it first.
//
// The output's folder is looked up once, when the object is made; the file is made, checked,
// renamed and removed in that folder, and written only through descriptor(), never opened by
// its name again. Whoever else may write the folder can still rename something over the
// file's name: commit() then replaces nothing and says why, and it fails as well when the
// output is not the file written once it has been renamed.
//
// A killed writer cannot remove its file: each new one first removes from its folder the
// files that writers which have ended left there, and nothing else (the rules are in
// src/PartialOutputs.h). A process that must end at once removes the files it is writing
// with removeUnfinishedOutputs().
//
// The replaced output's mode, ACL and extended attributes are kept, and its owner and group
// where the system lets us, as when a file is copied over it with everything it has; where its
// ACL cannot be kept, the new file is readable by its owner alone. A new output gets 0666 less
// the umask. While written, a file that will replace an output is readable by its owner only.
// An output the file could not replace is refused when the object is made: a device, a FIFO
// or a socket (a link is replaced itself, never followed), a file marked immutable or
// append-only, or another user's file in a folder with the sticky bit that is not ours.
//
// Failures throw ImageFileError "<output>: <reason>". Different objects may be used from
// different threads at once.

#include "platform/FileDescriptor.h"

#include <string>

namespace Vemra::Host {

class TemporaryOutput {
public:
    explicit TemporaryOutput(const std::string& finalPath);
    ~TemporaryOutput();
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    // The file, open for reading and writing. It stays the object's: a writer that closes what
    // it writes through takes a duplicate.
    int descriptor() const { return file.get(); }

    // Makes the written data durable, gives the file the attributes of the output it replaces,
    // then puts it in place of the output in one step.
    void commit();

private:
    // Whether `entry` in the folder is the file written.
    bool namesTheFile(const std::string& entry) const;

    std::string target;  // as given, for messages
    std::string name;    // the output's name in its folder
    std::string partial; // the file's name in the folder
    Platform::FileDescriptor folder;
    Platform::FileDescriptor file; // its flock() says that the file is being written
    int slot = -1;   // where removeUnfinishedOutputs() finds it; -1 when every place was taken
    bool committed = false;
};

// Whether the output can be written, found before any work: it is no folder and a file it may
// replace, its name is one the folder takes, and a file can be made in its folder (made and
// removed, which also removes the abandoned files there). Throws ImageFileError with the
// reason when not.
void checkOutputWritable(const std::string& finalPath);

// Removes the file of every TemporaryOutput of this process that has not been committed or
// destroyed, one being made included. Async-signal-safe (atomics and unlinkat only), for a
// thread or signal handler that ends the process at once; the objects stay usable, but their
// files are gone.
void removeUnfinishedOutputs() noexcept;

} // namespace Vemra::Host
