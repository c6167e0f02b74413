#pragma once
// A new file beside an output, created exclusively (never following a link, never opening a
// file that exists) so that no other file is overwritten; it replaces the output by rename
// only when committed, and is removed otherwise. Its name starts with a dot so that a
// half-written file does not look like a result.
//
// Failures throw ImageFileError "<output>: <reason>".

#include <string>

namespace Vemra::Host {

class TemporaryOutput {
public:
    explicit TemporaryOutput(const std::string& finalPath);
    ~TemporaryOutput();
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    const std::string& file() const { return path; }

    // Makes the written data durable, then puts it in place of the output in one step.
    void commit();

private:
    std::string target;
    std::string path;
    bool committed = false;
};

// Whether a file can be made in the output's folder, found by making (and removing) a
// temporary file there; throws ImageFileError with the reason when not.
void checkOutputFolder(const std::string& finalPath);

} // namespace Vemra::Host
