#pragma once
// What the window needs of the host's document: its pixels loaded into the job record, the
// job's result written back, and its title. The host link answers through the host; tests
// answer with an in-memory host. Main thread only (host calls).

#include <QString>

#include <cstdint>
#include <optional>

namespace Vemra {
class DataUtils;
}

// A file the system refused while the document went to or from the host (no room in the
// temporary folder, a failed write): the reason in the user's words and the host's error code.
struct FileRefusal {
    QString reason;
    int32_t hostError = 0;
};

class HostDocument {
public:
    virtual ~HostDocument() = default;
    // 0 loaded; the failure results are those of LoadFailure.h. On failure the job record is
    // left as it was.
    virtual int32_t load(Vemra::DataUtils& job) = 0;
    // 0 written back; anything else leaves the document as the host had it or says why not.
    virtual int32_t save(Vemra::DataUtils& job) = 0;
    // The target document's title; empty when the host cannot tell it.
    virtual QString title() = 0;
    // True once the host has started a run of the program on the document; a document
    // outside such a run (a tool's, a test's) is not in one.
    virtual bool inHostRun() const { return false; }
    // The refusal behind the last failed load or save; nothing when the system named none.
    virtual std::optional<FileRefusal> lastRefusal() const { return std::nullopt; }
};
