/*
 * Supplies what the end-to-end tests share: synthetic pictures, a simple reference resize with
 * psnr to compare against, a private workspace, and ways to run grandisor-host as a process or a
 * plug-in session in this one. A Workspace changes environment variables of the test process,
 * which children inherit, so it must exist before a run starts. HostProcess owns its child and
 * kills it if nobody has waited for its end. OpenGate holds up file opens in a folder, so that a
 * test can act at exactly that moment.
 */
#include "EndToEndSupport.h"

#include "hostprogram/CommandLine.h"
#include "hostprogram/HostProgram.h"
#include "hostprogram/PluginModule.h"
#include "hostprogram/ScriptParameters.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Vemra::Host::EndToEnd {

namespace fs = std::filesystem;

fs::path binFolder()
{
    return GRANDISOR_BIN_DIR;
}

namespace {

// A smooth wave with a slight slope, shifted in phase by the plane number so that the planes
// differ. The result stays within 0.05 to 0.95.
double pattern(int x, int y, int plane, int width, int height)
{
    const double u = double(x) / width;
    const double v = double(y) / height;
    double value = 0.45 + 0.25 * std::sin(6.0 * u + 1.3 * plane) * std::cos(4.0 * v + 0.7 * plane) + 0.15 * (u - v);
    // A soft-edged disc gives the picture an edge worth enlarging.
    const double d = std::hypot(u - 0.55, v - 0.45);
    // Adds nearly 0.2 well inside the disc, 0.1 on its edge at d = 0.22 and almost nothing
    // outside.
    value += 0.2 / (1.0 + std::exp((d - 0.22) * 60.0));
    return std::clamp(value, 0.05, 0.95);
}

// Integer samples are scaled to 0 to 1, so different depths can be compared; float samples are
// returned as stored.
double sampleAt(const Document& doc, int plane, size_t index)
{
    switch (doc.depth()) {
    case SampleDepth::Bits8: return doc.plane<std::uint8_t>(plane)[index] / 255.0;
    case SampleDepth::Bits16: return doc.plane<std::uint16_t>(plane)[index] / double(hostMax16);
    case SampleDepth::Float32: return doc.plane<float>(plane)[index];
    }
    return 0;
}

// Returns a copy of the old value, because setenv may invalidate the pointer from getenv. No value
// means the variable was unset, which restoreEnv tells apart from an empty one.
std::optional<std::string> swapEnv(const char* name, const std::string& value)
{
    std::optional<std::string> old;
    if (const char* v = std::getenv(name))
        old = v;
    setenv(name, value.c_str(), 1);
    return old;
}

void restoreEnv(const char* name, const std::optional<std::string>& old)
{
    if (old)
        setenv(name, old->c_str(), 1);
    else
        unsetenv(name);
}

// Makes one shell word of any text. A single quote cannot stand inside single quotes, so it closes
// them, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

} // namespace

Document makePicture(int width, int height, ColorMode mode, SampleDepth depth)
{
    Document doc(width, height, mode, depth, false);
    doc.setResolution({150.0, 150.0});
    for (int p = 0; p < doc.colourPlanes(); ++p) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // From 0.05 to 0.95, Lab's planes 1 and 2 are narrowed to 0.365 to 0.635. CMYK is
                // raised to at least 0.525, and plane 3 to at least 0.8575.
                double v = pattern(x, y, p, width, height);
                // Lab: a and b stay near neutral, so every colour lies inside the other spaces.
                if (mode == ColorMode::Lab && p > 0)
                    v = 0.5 + (v - 0.5) * 0.3;
                // CMYK: light inks (stored inverted: high values).
                if (mode == ColorMode::CMYK)
                    v = 1.0 - 0.5 * (1.0 - v) * (p == 3 ? 0.3 : 1.0);
                const size_t i = size_t(y) * width + x;
                switch (depth) {
                case SampleDepth::Bits8: doc.plane<std::uint8_t>(p)[i] = std::uint8_t(std::lround(v * 255)); break;
                case SampleDepth::Bits16:
                    doc.plane<std::uint16_t>(p)[i] = std::uint16_t(std::lround(v * hostMax16));
                    break;
                case SampleDepth::Float32: doc.plane<float>(p)[i] = float(v); break;
                }
            }
        }
    }
    return doc;
}

// Lists the colour planes one after another, each row by row. referenceResize uses the same order,
// so psnr compares matching samples; further planes are left out.
std::vector<double> normalisedSamples(const Document& document)
{
    std::vector<double> out;
    const size_t n = size_t(document.width()) * document.height();
    out.reserve(n * document.colourPlanes());
    for (int p = 0; p < document.colourPlanes(); ++p)
        for (size_t i = 0; i < n; ++i)
            out.push_back(sampleAt(document, p, i));
    return out;
}

std::vector<double> referenceResize(const Document& document, int width, int height)
{
    const int sw = document.width();
    const int sh = document.height();
    std::vector<double> out;
    out.reserve(size_t(width) * height * document.colourPlanes());
    for (int p = 0; p < document.colourPlanes(); ++p) {
        const auto at = [&](int x, int y) {
            x = std::clamp(x, 0, sw - 1);
            y = std::clamp(y, 0, sh - 1);
            return sampleAt(document, p, size_t(y) * sw + x);
        };
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The width alone selects the method for both directions, so the height is
                // expected to shrink or grow along with it.
                if (width < sw) {
                    // Box average over the source area of the output pixel.
                    const int x0 = x * sw / width, x1 = std::max(x0 + 1, (x + 1) * sw / width);
                    // Neighbouring boxes meet without a gap: from 80 rows to 30, y = 1 covers rows
                    // 2 to 4 and y = 2 covers rows 5 to 7. The max keeps at least one row, so the
                    // division below is never by zero.
                    const int y0 = y * sh / height, y1 = std::max(y0 + 1, (y + 1) * sh / height);
                    double sum = 0;
                    for (int yy = y0; yy < y1; ++yy)
                        for (int xx = x0; xx < x1; ++xx)
                            sum += at(xx, yy);
                    out.push_back(sum / ((x1 - x0) * (y1 - y0)));
                    continue;
                }
                const double sx = (x + 0.5) * sw / width - 0.5;
                const double sy = (y + 0.5) * sh / height - 0.5;
                // floor is needed for negative positions. When doubling, x = 0 maps to -0.25, so
                // ix is -1 and fx 0.75, and at() repeats the edge pixel; plain truncation would
                // give ix 0 and a negative weight.
                const int ix = int(std::floor(sx));
                const int iy = int(std::floor(sy));
                const double fx = sx - ix;
                const double fy = sy - iy;
                out.push_back((1 - fy) * ((1 - fx) * at(ix, iy) + fx * at(ix + 1, iy))
                              + fy * ((1 - fx) * at(ix, iy + 1) + fx * at(ix + 1, iy + 1)));
            }
        }
    }
    return out;
}

// Takes 1.0 as the peak: an error of 0.01 in every sample gives 40 dB. Equal pictures give 99
// instead of infinity, and empty or differently sized ones give 0, so a minimum check fails on
// them.
double psnr(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    const double mse = sum / double(a.size());
    return mse <= 0 ? 99.0 : 10.0 * std::log10(1.0 / mse);
}

Workspace::Workspace()
{
    char name[] = "/tmp/grandisor-e2e-XXXXXX";
    if (!::mkdtemp(name))
        throw std::runtime_error("no temporary folder");
    folder = name;
    // The folders are made before the variables name them, so a program started later finds them
    // in place.
    fs::create_directories(folder / "tmp");
    fs::create_directories(folder / "data");
    fs::create_directories(folder / "config");
    oldTmp = swapEnv("TMPDIR", (folder / "tmp").string());
    oldData = swapEnv("XDG_DATA_HOME", (folder / "data").string());
    // The user's own settings (a language, a skin) must not reach a run the test reads.
    oldConfig = swapEnv("XDG_CONFIG_HOME", (folder / "config").string());
}

Workspace::~Workspace()
{
    restoreEnv("TMPDIR", oldTmp);
    restoreEnv("XDG_DATA_HOME", oldData);
    restoreEnv("XDG_CONFIG_HOME", oldConfig);
    // A file that cannot be removed must not make the destructor throw.
    std::error_code ec;
    fs::remove_all(folder, ec);
}

std::vector<std::string> Workspace::leftovers() const
{
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder / "tmp"))
        if (!entry.is_directory()) {
            // Only the product's own files count: other libraries keep their logs here.
            const std::string name = entry.path().filename().string();
            if (name.rfind("grandisor-blocks-", 0) == 0 || name.rfind("vemra-", 0) == 0)
                out.push_back(entry.path().string());
        }
    return out;
}

// The descriptor keeps the folder reachable after something is mounted over its path. It closes on
// exec, so restore must be called before another program is started.
BuildFolderInSight::BuildFolderInSight()
    : held(::open(path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))
{
}

BuildFolderInSight::~BuildFolderInSight()
{
    if (held >= 0)
        ::close(held);
}

fs::path BuildFolderInSight::path()
{
    return binFolder().parent_path();
}

bool BuildFolderInSight::restore() const
{
    struct stat original = {};
    struct stat seen = {};
    if (held < 0 || ::fstat(held, &original) != 0)
        return false;
    // Device and inode together identify the folder, so a different folder at the same path is not
    // mistaken for it.
    if (::stat(path().c_str(), &seen) == 0 && seen.st_dev == original.st_dev && seen.st_ino == original.st_ino)
        return true;
    std::error_code ec;
    fs::create_directories(path(), ec);
    // This link leads to the held folder itself, whatever its old path shows now. The bind mount
    // needs the right to mount.
    const std::string source = "/proc/self/fd/" + std::to_string(held);
    return ::mount(source.c_str(), path().c_str(), nullptr, MS_BIND, nullptr) == 0;
}

namespace {

// "vemra-%08X": what the names of a host's channel file and semaphores begin with.
std::string channelNameStart(long pid)
{
    char start[32];
    // Process 4660 gives vemra-00001234.
    std::snprintf(start, sizeof start, "vemra-%08X", static_cast<unsigned>(pid));
    return start;
}

} // namespace

std::vector<std::string> channelSemaphores(long pid)
{
    // On Linux a named semaphore appears in /dev/shm with "sem." before its name.
    const std::string start = "sem." + channelNameStart(pid);
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator("/dev/shm"))
        if (entry.path().filename().string().starts_with(start))
            out.push_back(entry.path().string());
    return out;
}

std::optional<fs::path> channelFileIn(const fs::path& folder, long pid)
{
    std::error_code ec;
    // With the error code, a missing or unreadable folder gives no result instead of an exception.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().filename().string().starts_with(channelNameStart(pid)))
            return it->path();
    return std::nullopt;
}

HostProcess::HostProcess(const std::vector<std::string>& args, const fs::path& errors,
                         const std::function<bool()>& beforeStart)
{
    std::vector<std::string> all = {(binFolder() / "grandisor-host").string()};
    all.insert(all.end(), args.begin(), args.end());
    pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::dup2(fd, STDOUT_FILENO);
        // Runs in the child after the redirections, so it can replace standard error once more.
        // Status 126 means that it failed, 127 that the program could not be started.
        if (beforeStart && !beforeStart())
            ::_exit(126);
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
}

HostProcess::~HostProcess()
{
    // Once the child has been waited for, its number may belong to another process, so it is no
    // longer signalled.
    if (pid > 0 && !waited) {
        ::kill(pid, SIGKILL);
        wait();
    }
}

// Repeats the wait when a signal interrupts it. An end by signal is returned as a negative number,
// SIGKILL as -9, so it cannot be confused with an exit status.
int HostProcess::wait()
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    waited = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Permission events make the kernel stop an opening process until this group answers. They need
// the content class and administrator rights.
OpenGate::OpenGate(const fs::path& folder)
    : group(::fanotify_init(FAN_CLOEXEC | FAN_CLASS_CONTENT | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC | O_LARGEFILE))
{
    if (group < 0)
        throw std::runtime_error(std::string("fanotify: ") + std::strerror(errno));
    // The mark covers files directly in the folder, not those in its subfolders.
    if (::fanotify_mark(group, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, folder.c_str()) != 0) {
        // Saved first, because close may change errno.
        const int error = errno;
        ::close(group);
        throw std::runtime_error("fanotify on " + folder.string() + ": " + std::strerror(error));
    }
}

OpenGate::~OpenGate()
{
    release();
}

// Lets opens through until hold accepts one, whose opener then stays stopped until release.
// Returns false if none came in time, and true at once if one is already held.
bool OpenGate::holdOne(const std::function<bool(const fs::path&)>& hold, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (held < 0)
        if (take(deadline, -1, hold) == Came::nothing)
            return false;
    return true;
}

// Shows each opened file to look while its opener is still stopped, then lets it continue. look
// must not open files in the watched folder itself: this thread would then wait for its own
// answer. True means the process ended within the limit.
bool OpenGate::lookAtEachUntilEnd(pid_t pid, const std::function<void(const fs::path&)>& look,
                                  std::chrono::milliseconds limit)
{
    const struct Ending {
        int fd;
        ~Ending()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } ending{static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))};
    if (ending.fd < 0)
        throw std::runtime_error("pidfd_open: " + std::string(std::strerror(errno)));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    Came came = Came::opens;
    while (came == Came::opens)
        came = take(deadline, ending.fd, [&](const fs::path& file) {
            look(file);
            return false;
        });
    return came == Came::end;
}

OpenGate::Came OpenGate::take(std::chrono::steady_clock::time_point deadline, int end,
                              const std::function<bool(const fs::path&)>& hold)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready[2] = {{group, POLLIN, 0}, {end, POLLIN, 0}};
    // An expired deadline, a timeout and a failed poll all count as nothing.
    if (left.count() <= 0 || ::poll(ready, end >= 0 ? 2 : 1, int(left.count())) <= 0)
        return Came::nothing;
    // The end is reported only when no opens are queued, so those made just before it are still
    // looked at.
    if (end >= 0 && (ready[1].revents & POLLIN) && !(ready[0].revents & POLLIN))
        return Came::end;
    alignas(fanotify_event_metadata) char buffer[4096];
    const ssize_t got = ::read(group, buffer, sizeof buffer);
    auto* event = reinterpret_cast<const fanotify_event_metadata*>(buffer);
    for (ssize_t length = got; FAN_EVENT_OK(event, length); event = FAN_EVENT_NEXT(event, length)) {
        // An event without a descriptor, such as a queue overflow, has nothing to answer.
        if (event->fd < 0)
            continue;
        std::error_code ec;
        const fs::path file = fs::read_symlink("/proc/self/fd/" + std::to_string(event->fd), ec);
        // The accepted open gets no answer, which keeps its opener stopped. Later events in the
        // same buffer are let through, since only one can be held.
        if (held < 0 && !ec && hold(file)) {
            held = event->fd;
            continue;
        }
        // Without an answer the opening process would hang.
        const fanotify_response allow{event->fd, FAN_ALLOW};
        [[maybe_unused]] const ssize_t answered = ::write(group, &allow, sizeof allow);
        ::close(event->fd);
    }
    return Came::opens;
}

void OpenGate::release()
{
    // Closing the group lets every open it holds through.
    if (group >= 0)
        ::close(group);
    if (held >= 0)
        ::close(held);
    // Makes a second call, such as the destructor's, do nothing.
    group = held = -1;
}

bool signalPending(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("ShdPnd:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// Looks every 10 ms, and at least once even with a zero limit. After a timeout the child still
// counts as not waited for, so the caller may wait again or leave the killing to the destructor.
std::optional<int> HostProcess::waitFor(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            break;
        if (ended < 0 && errno != EINTR)
            return std::nullopt;
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        ::usleep(10'000);
    }
    waited = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

SessionRun runSession(Document& document, const std::optional<ActionDescriptor>& parameters,
                      PIDialogPlayOptions play, PIFilterEntryProc filter,
                      const std::function<void(HostSession&)>& prepare)
{
    // The modules are declared before the session, so they are unloaded only after it is
    // destroyed. The filter module is loaded even when the caller passes another filter.
    AutomationPlugin thunk(binFolder() / thunkFileName);
    FilterPlugin blockFilter(binFolder() / blockFilterFileName);
    HostSession session(document, filter ? filter : blockFilter.entry());
    if (prepare)
        prepare(session);
    SessionRun run;
    run.outcome = session.run(thunk.entry(), parameters, play);
    run.historySteps = session.history().committedSteps();
    run.undoneSteps = session.history().undoneSteps();
    return run;
}

ActionDescriptor sizeParameters(double percent, int model)
{
    HostOptions options;
    options.width = percent;
    options.unit = SizeUnit::Percent;
    options.model = Model(model);
    const Document any(1, 1, ColorMode::RGB, SampleDepth::Bits8, false);
    return scriptParameters(options, any, nullptr);
}

// Runs the host through the shell and waits for it. Standard error goes to a file in TMPDIR, which
// is read back if wanted and then removed; -1 means there was no normal exit.
int runHostCommand(const std::vector<std::string>& args, std::string* errors)
{
    const fs::path errorFile = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "host-errors.txt";
    std::string command = quote((binFolder() / "grandisor-host").string());
    for (const std::string& a : args)
        command += " " + quote(a);
    command += " 2>" + quote(errorFile.string());
    const int status = std::system(command.c_str());
    if (errors) {
        std::ifstream in(errorFile);
        std::ostringstream text;
        text << in.rdbuf();
        *errors = text.str();
    }
    std::error_code ec;
    fs::remove(errorFile, ec);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace Vemra::Host::EndToEnd
