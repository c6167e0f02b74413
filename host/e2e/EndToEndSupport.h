#pragma once
// Shared by the end-to-end tests: test images, an independent enlargement to compare with,
// PSNR, a private temporary folder, and runs of grandisor-host in this process (through its
// session, to see its history) or as its own process (through its command line).

#include "host/Document.h"
#include "hostprogram/HostSession.h"
#include "hostsuites/ActionValues.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <string>
#include <vector>

namespace Vemra::Host::EndToEnd {

std::filesystem::path binFolder();

// A smooth test picture with a few edges, within each mode's range.
Document makePicture(int width, int height, ColorMode mode, SampleDepth depth);

// Every sample of the colour planes as 0..1 (16-bit over 32768; CMYK as ink).
std::vector<double> normalisedSamples(const Document& document);

// The document's colour planes resampled to width x height by centre-aligned bilinear
// interpolation (enlargement) or box averaging (reduction): the independent reference.
std::vector<double> referenceResize(const Document& document, int width, int height);

double psnr(const std::vector<double>& a, const std::vector<double>& b);

// A fresh folder that is TMPDIR, XDG_DATA_HOME and XDG_CONFIG_HOME for the object's life.
class Workspace {
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const std::filesystem::path& path() const { return folder; }
    // Block files and channel files left in the temporary part, recursively.
    std::vector<std::string> leftovers() const;

private:
    std::filesystem::path folder;
    std::optional<std::string> oldTmp;
    std::optional<std::string> oldData;
    std::optional<std::string> oldConfig;
};

// The build folder (programs, plug-ins, shipped data), held open so that a test's child can bring
// it back into view after it mounts a folder of its own over one that holds the checkout
// (a clone under /tmp or /var/tmp). Made in the child's own mount namespace, before its mounts:
// a folder held from another namespace cannot be bound.
class BuildFolderInSight {
public:
    BuildFolderInSight();
    ~BuildFolderInSight();
    BuildFolderInSight(const BuildFolderInSight&) = delete;
    BuildFolderInSight& operator=(const BuildFolderInSight&) = delete;

    static std::filesystem::path path();
    // Binds the held folder over its own path again where a mount hid it; false when that fails.
    bool restore() const;

private:
    int held = -1;
};

// The semaphores of the channel of the host process `pid` that still exist.
std::vector<std::string> channelSemaphores(long pid);

// The channel file of the host process `pid` in `folder` ("vemra-%08X..."), if there is one.
std::optional<std::filesystem::path> channelFileIn(const std::filesystem::path& folder, long pid);

// grandisor-host as a process of its own, its standard output and error in a file.
// `beforeStart`, when given, runs in the new process before the program starts (false ends
// the process with 126).
class HostProcess {
public:
    HostProcess(const std::vector<std::string>& args, const std::filesystem::path& errors,
                const std::function<bool()>& beforeStart = {});
    ~HostProcess(); // kills and reaps a process that still runs
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // The exit status; -signal when a signal ended it.
    int wait();
    // The same, or nothing when the process still runs after `limit`.
    std::optional<int> waitFor(std::chrono::milliseconds limit);

    pid_t pid = 0;

private:
    bool waited = false;
};

// Holds the opening of files directly in one folder, by any process, until the test lets it
// go on: a deterministic way to stop a run at one step. Uses fanotify's permission events
// (needs root). An open that is not held goes through at once while the gate is watched.
class OpenGate {
public:
    explicit OpenGate(const std::filesystem::path& folder); // throws std::runtime_error
    ~OpenGate();                                            // lets everything through
    OpenGate(const OpenGate&) = delete;
    OpenGate& operator=(const OpenGate&) = delete;

    // Lets opens through until `hold` says yes for the file of one, which then waits; false
    // when none came within `limit`.
    bool holdOne(const std::function<bool(const std::filesystem::path&)>& hold, std::chrono::milliseconds limit);
    // Lets each open through once `look` has seen its file, until the process `pid` has ended;
    // false when it still runs after `limit`. Throws std::runtime_error.
    bool lookAtEachUntilEnd(pid_t pid, const std::function<void(const std::filesystem::path&)>& look,
                            std::chrono::milliseconds limit);
    // Lets the held open and every later one through.
    void release();

private:
    enum class Came { opens, end, nothing };
    // Waits until the deadline for opens, or for `end` to be readable where it is a descriptor,
    // and holds the first open that `hold` says yes for while none is held.
    Came take(std::chrono::steady_clock::time_point deadline, int end,
              const std::function<bool(const std::filesystem::path&)>& hold);

    int group = -1;
    int held = -1;
};

// Whether `signal` is pending for the whole process `pid` (sent, not yet taken).
bool signalPending(pid_t pid, int signal);

struct SessionRun {
    HostSession::Outcome outcome;
    int historySteps = 0;
    int undoneSteps = 0;
};

// "Reload", "Do It" with the parameters and play option, "Unload" on the document, with the
// built plug-ins; the filter entry may be replaced (to tamper with the block file), and the
// session changed before the run (to make the host answer otherwise).
SessionRun runSession(Document& document, const std::optional<ActionDescriptor>& parameters,
                      PIDialogPlayOptions play = plugInDialogDontDisplay, PIFilterEntryProc filter = nullptr,
                      const std::function<void(HostSession&)>& prepare = {});

// The script parameters of a silent run.
ActionDescriptor sizeParameters(double percent, int model);

// grandisor-host as its own process; its exit status.
int runHostCommand(const std::vector<std::string>& args, std::string* errors = nullptr);

} // namespace Vemra::Host::EndToEnd
