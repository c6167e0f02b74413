#pragma once
// The host behind the program's host-call seam, in the test's own process: an in-memory
// document (pixels, resolution, profile, title) served by grandisor-host's own suites, with
// the block filter's read command played here with the shared block-file code. So the
// program's real loadFromHost runs against it, and a test can make the filter answer as a
// failing one does. One FakeHost at a time; main thread only.

#include "host/Document.h"
#include "hostprogram/HostSession.h"

#include <memory>

namespace WindowTest {

class FakeHost {
public:
    // How the block filter answers a read command.
    enum class FilterRead {
        Blocks,       // writes the document into the block file
        ModeMismatch, // reports that not every colour channel is selected
        DamagedFile,  // writes a block file cut short
        FullFolder,   // reports a file failure with the system's "no space left"
        HostError     // the host fails to play the event
    };
    // How it answers a write command (the result handed back).
    enum class FilterWrite {
        Accept,     // takes the block file
        FileFailure, // reports a missing or damaged block file
        HostError   // the host fails to play the event
    };
    static constexpr OSErr playError = -30042;

    explicit FakeHost(Vemra::Host::Document document);
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    Vemra::Host::Document& document() { return doc; }
    void setFilterRead(FilterRead answer) { readAnswer = answer; }
    void setFilterWrite(FilterWrite answer) { writeAnswer = answer; }
    int filterPlays() const { return plays; }
    // Write commands accepted.
    int filterWrites() const { return writes; }

private:
    OSErr playBlockFilter(const Vemra::Host::ActionDescriptor& parameters, Vemra::Host::ActionDescriptor& result);

    Vemra::Host::Document doc;
    std::unique_ptr<Vemra::Host::HostSession> session;
    FilterRead readAnswer = FilterRead::Blocks;
    FilterWrite writeAnswer = FilterWrite::Accept;
    int plays = 0;
    int writes = 0;
};

// An RGB document of the size and resolution, 8 bits, with a gradient in every plane.
Vemra::Host::Document rgbDocument(int width, int height, double resolution);

} // namespace WindowTest
