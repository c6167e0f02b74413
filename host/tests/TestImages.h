#pragma once
// Documents, profiles and folders for the host tests, all made here from numbers.

#include "host/Document.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>

namespace Vemra::Host::Testing {

// A minimal ICC profile that libpng accepts: a valid header for the colour space, D50
// illuminant and one tag holding `payloadSize` bytes of a pattern, so byte-for-byte
// comparisons mean something.
std::vector<std::uint8_t> makeIccProfile(ColorMode mode, std::size_t payloadSize = 256);

// Fills every plane with a pattern that reaches the ends of the depth's range (float
// samples also go beyond 0..1), different per plane and seed.
void fillPattern(Document& document, unsigned seed = 0);

// Fills with smooth gradients, for lossy formats.
void fillSmooth(Document& document);

// Whether two documents hold the same samples; `tolerance` applies to samples in the
// document's range. On a difference, `where` says which sample.
bool sameSamples(const Document& a, const Document& b, double tolerance = 0.0, std::string* where = nullptr);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return (path / name).string(); }
    // File names in the folder, sorted.
    std::vector<std::string> entries() const;

    std::filesystem::path path;
};

std::vector<std::uint8_t> readBytes(const std::string& file);
void writeBytes(const std::string& file, const std::vector<std::uint8_t>& bytes);

// The exit status of `body` run in a child process of user `uid` and group `gid` without
// root's rights, started in `folder` (so that it needs no way through the folders above).
int exitStatusAsUser(uid_t uid, gid_t gid, const std::filesystem::path& folder, const std::function<int()>& body);

// For the object's life no file this process writes grows beyond `bytes`: a write past that
// fails (File too large) instead of ending the process, the way a full disk makes a write
// fail half-way.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old{};
    struct sigaction oldAction {};
};

} // namespace Vemra::Host::Testing
