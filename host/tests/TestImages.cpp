/*
 * Builds the documents, profile bytes, folders and process conditions that the host tests run on.
 * Patterned or smooth samples go into a Document, and sameSamples compares two documents plane by
 * plane, dispatching on depth as the fill functions do. Sample values follow from position, plane
 * and, for the pattern, a seed, so a test can rebuild the same input. TempDir and FileSizeLimit
 * undo their effect when destroyed, the latter acting on the whole process, while exitStatusAsUser
 * confines a change of user to a forked child.
 */
#include "TestImages.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Vemra::Host::Testing {

namespace {

// Stores the number big-endian, as ICC profiles require, whatever the machine's own order. The
// caller must leave room for four bytes from `at`; nothing is checked here.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<std::uint8_t>(v >> 24);
    b[at + 1] = static_cast<std::uint8_t>(v >> 16);
    b[at + 2] = static_cast<std::uint8_t>(v >> 8);
    b[at + 3] = static_cast<std::uint8_t>(v);
}

// The parameter type admits only literals of four characters plus the terminating null. Going
// through uint8_t keeps a negative char from spreading sign bits over the other bytes.
std::uint32_t tag(const char (&s)[5])
{
    return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16
           | std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

template <class T> T sampleAt(const Document& d, int plane, std::size_t i)
{
    return d.plane<T>(plane)[i];
}

} // namespace

std::vector<std::uint8_t> makeIccProfile(ColorMode mode, std::size_t payloadSize)
{
    // Rounds up to a multiple of four, the alignment of ICC tag data: 5 becomes 8, while 256 stays
    // 256.
    payloadSize = (payloadSize + 3) / 4 * 4;
    // Header, tag count and one table entry of 12 bytes come to 144, the offset at which the
    // payload starts. The default payload gives a profile of 400 bytes.
    const std::size_t size = 128 + 4 + 12 + payloadSize;
    std::vector<std::uint8_t> p(size, 0);
    put32(p, 0, static_cast<std::uint32_t>(size));
    put32(p, 8, 0x02100000); // version 2.1
    put32(p, 12, tag("mntr"));
    const char* space = mode == ColorMode::Grayscale ? "GRAY" : mode == ColorMode::RGB ? "RGB " : mode == ColorMode::CMYK ? "CMYK" : "Lab ";
    put32(p, 16, std::uint32_t(std::uint8_t(space[0])) << 24 | std::uint32_t(std::uint8_t(space[1])) << 16
                     | std::uint32_t(std::uint8_t(space[2])) << 8 | std::uint32_t(std::uint8_t(space[3])));
    put32(p, 20, tag("XYZ "));
    put32(p, 36, tag("acsp"));
    // The three coordinates are fixed-point numbers with 16 fraction bits: about 0.9642, 1.0 and
    // 0.8249.
    put32(p, 68, 0x0000F6D6); // D50 illuminant
    put32(p, 72, 0x00010000);
    put32(p, 76, 0x0000D32D);
    put32(p, 128, 1); // one tag
    put32(p, 132, tag("wtpt"));
    put32(p, 136, 144);
    put32(p, 140, static_cast<std::uint32_t>(payloadSize));
    for (std::size_t i = 0; i < payloadSize; ++i)
        p[144 + i] = static_cast<std::uint8_t>(i * 31 + 7);
    return p;
}

void fillPattern(Document& document, unsigned seed)
{
    const std::size_t w = static_cast<std::size_t>(document.width());
    for (int p = 0; p < document.planeCount(); ++p) {
        for (std::size_t y = 0; y < static_cast<std::size_t>(document.height()); ++y) {
            for (std::size_t x = 0; x < w; ++x) {
                const std::size_t i = y * w + x;
                // The product x * y keeps rows from being mere shifted copies of each other.
                // Unsigned arithmetic may wrap without harm.
                const std::uint64_t v = x * 7919u + y * 104729u + static_cast<unsigned>(p) * 15485863u + seed * 32452843u + x * y;
                switch (document.depth()) {
                // The first two samples of each plane are pinned to the ends of the range, so even
                // a tiny image holds both when it has at least two pixels.
                case SampleDepth::Bits8: document.plane<std::uint8_t>(p)[i] = static_cast<std::uint8_t>(i == 0 ? 0 : i == 1 ? 255 : v % 256); break;
                case SampleDepth::Bits16: document.plane<std::uint16_t>(p)[i] = static_cast<std::uint16_t>(i == 0 ? 0 : i == 1 ? hostMax16 : v % (hostMax16 + 1)); break;
                // The remainder runs from 0 to 10006, which gives values from -0.1 to about 1.15.
                case SampleDepth::Float32: document.plane<float>(p)[i] = static_cast<float>(v % 10007) / 8000.0f - 0.1f; break;
                }
            }
        }
    }
}

void fillSmooth(Document& document)
{
    const int w = document.width();
    const int h = document.height();
    const double max = document.depth() == SampleDepth::Bits8 ? 255.0 : document.depth() == SampleDepth::Bits16 ? hostMax16 : 1.0;
    for (int p = 0; p < document.planeCount(); ++p) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The sine keeps t between 0.1 and 0.9, so scaling and rounding cannot leave the
                // range and need no clamping. Slope and phase depend on the plane: plane 0
                // advances by x + 3y, plane 1 by 2x + 2y.
                const double t = 0.5 + 0.4 * std::sin((x * (p + 1) + y * (3 - p % 3)) * 0.03 + p);
                const std::size_t i = std::size_t(y) * w + x;
                switch (document.depth()) {
                case SampleDepth::Bits8: document.plane<std::uint8_t>(p)[i] = static_cast<std::uint8_t>(std::lround(t * max)); break;
                case SampleDepth::Bits16: document.plane<std::uint16_t>(p)[i] = static_cast<std::uint16_t>(std::lround(t * max)); break;
                case SampleDepth::Float32: document.plane<float>(p)[i] = static_cast<float>(t); break;
                }
            }
        }
    }
}

bool sameSamples(const Document& a, const Document& b, double tolerance, std::string* where)
{
    auto fail = [&](std::string why) {
        if (where)
            *where = std::move(why);
        return false;
    };
    // Must come before the loops, which index both documents with the size, planes and depth of
    // `a`.
    if (a.width() != b.width() || a.height() != b.height() || a.mode() != b.mode() || a.depth() != b.depth()
        || a.planeCount() != b.planeCount())
        return fail("different size, mode, depth or planes");
    const std::size_t n = std::size_t(a.width()) * a.height();
    for (int p = 0; p < a.planeCount(); ++p) {
        for (std::size_t i = 0; i < n; ++i) {
            double va = 0;
            double vb = 0;
            switch (a.depth()) {
            case SampleDepth::Bits8: va = sampleAt<std::uint8_t>(a, p, i); vb = sampleAt<std::uint8_t>(b, p, i); break;
            case SampleDepth::Bits16: va = sampleAt<std::uint16_t>(a, p, i); vb = sampleAt<std::uint16_t>(b, p, i); break;
            case SampleDepth::Float32: va = sampleAt<float>(a, p, i); vb = sampleAt<float>(b, p, i); break;
            }
            // The tolerance is in stored units: 1 accepts 100 against 101 at 8 bits, but would
            // span the whole nominal range of float samples.
            if (std::abs(va - vb) > tolerance)
                return fail("plane " + std::to_string(p) + " sample " + std::to_string(i) + ": " + std::to_string(va)
                            + " vs " + std::to_string(vb));
        }
    }
    return true;
}

TempDir::TempDir()
{
    std::random_device random;
    path = std::filesystem::temp_directory_path() / ("host-tests-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path);
}

TempDir::~TempDir()
{
    // The error_code form keeps a failed removal from throwing out of the destructor; the folder
    // then stays behind.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> TempDir::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, and tests compare the result with literal lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> readBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file);
    // Stream buffer iterators take the bytes unformatted, so whitespace survives; an empty file
    // gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& file, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file);
}

// Returns the low eight bits of the body's result, 126 if the child could not be set up, or 128
// plus the signal number if it was killed, such as 137 for SIGKILL. The body should catch its
// exceptions, since one that escaped would carry the child past _exit into its copy of the caller.
int exitStatusAsUser(uid_t uid, gid_t gid, const std::filesystem::path& folder, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The order matters: the folder is entered and the groups are changed while the process
        // still has root's rights, which setuid gives up for good.
        if (::chdir(folder.c_str()) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(126);
        ::_exit(body());
    }
    int status = 0;
    // A signal handled by the parent can interrupt the wait, which is then simply repeated.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes)
{
    // The signal is ignored before the limit drops, because its default action would end the
    // process at the first write past the limit.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &oldAction);
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit changes. The hard limit stays as it was, so the destructor can raise the
    // soft one again without special rights.
    rlimit limit = old;
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("cannot limit the size of files");
}

// Lifts the limit before restoring the signal's action, so no write meets the limit with the
// default action in force. Nested objects must end in reverse order, as each restores what it
// found.
FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &oldAction, nullptr);
}

} // namespace Vemra::Host::Testing
