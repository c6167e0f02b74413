/*
 * Maps a byte range of a regular file read-only into memory, with helpers that copy a whole file
 * into a vector and work with memory sizes. The path overload opens the file and hands its
 * descriptor over, the descriptor overload lends one, and both meet in mapDescriptor(), which
 * checks, maps and then replaces the old state. The fields describing the mapping change together
 * there, in swap() and in unmap(), so a new field needs a place in all three.
 */
#include "nn/MappedFile.h"

#include "nn/Log.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

namespace Vemra::NN {

namespace {

std::uint64_t pageSize()
{
    static const std::uint64_t size = [] {
        const long value = sysconf(_SC_PAGESIZE);
        return value > 0 ? static_cast<std::uint64_t>(value) : 4096u;
    }();
    return size;
}

std::error_code systemError(int number)
{
    return {number, std::system_category()};
}

} // namespace

MappedFile::MappedFile(const std::string& path, std::uint64_t offset, std::uint64_t length)
{
    std::error_code error;
    if (!map(path, offset, length, error))
        throw std::system_error(error);
}

MappedFile::~MappedFile()
{
    unmap();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
{
    swap(other);
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    // Moving into a temporary first keeps self-assignment intact: taken holds the range and the
    // swap brings it back. Otherwise the old mapping ends up in taken and is released on return.
    MappedFile taken(std::move(other));
    swap(taken);
    return *this;
}

void MappedFile::swap(MappedFile& other) noexcept
{
    std::swap(begin, other.begin);
    std::swap(rangeLength, other.rangeLength);
    std::swap(mapLength, other.mapLength);
    std::swap(mapStart, other.mapStart);
    std::swap(fd, other.fd);
    std::swap(ownsDescriptor, other.ownsDescriptor);
}

bool MappedFile::map(const std::string& path, std::uint64_t offset, std::uint64_t length, std::error_code& error)
{
    if (path.empty()) {
        error = systemError(EINVAL);
        return false;
    }
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        error = systemError(errno);
        return false;
    }
    // mapDescriptor() takes ownership only when it succeeds, so after a failure the descriptor is
    // closed here; after success that falls to unmap().
    if (!mapDescriptor(descriptor, true, offset, length, error)) {
        ::close(descriptor);
        return false;
    }
    return true;
}

bool MappedFile::map(int descriptor, std::uint64_t offset, std::uint64_t length, std::error_code& error)
{
    return mapDescriptor(descriptor, false, offset, length, error);
}

bool MappedFile::mapDescriptor(int descriptor, bool takeOwnership, std::uint64_t offset, std::uint64_t length,
                               std::error_code& error)
{
    if (descriptor == -1) {
        error = systemError(EBADF);
        return false;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        error = systemError(errno);
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        error = systemError(EISDIR);
        return false;
    }
    if (!S_ISREG(status.st_mode) || status.st_size < 0) {
        error = systemError(EINVAL);
        return false;
    }
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);
    // The subtraction is reached only when offset <= fileSize, so it cannot wrap, whereas offset +
    // length could for huge values.
    if (offset > fileSize || length > fileSize - offset) {
        error = systemError(EINVAL);
        return false;
    }
    // Zero asks for everything up to the end of the file. If offset equals the file size, length
    // stays 0 and nothing is mapped, since mmap rejects a zero length.
    if (length == 0)
        length = fileSize - offset;

    void* start = nullptr;
    // mmap needs a page-aligned file offset, so the map starts earlier and begin skips the lead.
    // With 4096-byte pages, offset 5000 and length 100 give alignedOffset 4096, lead 904 and a map
    // of 1004 bytes.
    const std::uint64_t alignedOffset = offset - offset % pageSize();
    const std::uint64_t lead = offset - alignedOffset;
    if (length != 0) {
        start = ::mmap(nullptr, length + lead, PROT_READ, MAP_SHARED, descriptor, static_cast<off_t>(alignedOffset));
        if (start == MAP_FAILED) {
            error = systemError(errno);
            return false;
        }
    }

    // The old mapping goes only after the checks and the new mmap have succeeded, so a failed call
    // leaves the object as it was.
    unmap();
    mapStart = start;
    begin = start ? static_cast<const std::byte*>(start) + lead : nullptr;
    rangeLength = length;
    mapLength = start ? length + lead : 0;
    fd = descriptor;
    ownsDescriptor = takeOwnership;
    error.clear();
    return true;
}

void MappedFile::unmap() noexcept
{
    // The descriptor, not mapStart, marks a held file: an empty range has a null mapStart but may
    // still own a descriptor to close.
    if (fd == -1)
        return;
    if (mapStart)
        ::munmap(mapStart, mapLength);
    if (ownsDescriptor)
        ::close(fd);
    begin = nullptr;
    rangeLength = 0;
    mapLength = 0;
    mapStart = nullptr;
    fd = -1;
    ownsDescriptor = false;
}

std::optional<std::vector<std::uint8_t>> loadFileBytes(const std::string& path)
{
    try {
        const MappedFile file(path, 0, 0);
        const auto* first = reinterpret_cast<const std::uint8_t*>(file.data());
        return std::vector<std::uint8_t>(first, first + file.length());
    } catch (const std::exception& e) {
        log(LogLevel::Critical, "Failed to load \"{:s}\": {:s}\n", path, e.what());
    } catch (...) {
        log(LogLevel::Critical, "Failed to load \"{:s}\"\n", path);
    }
    return std::nullopt;
}

std::uint64_t gpuMemoryBytes()
{
    return 3221225472u;
}

std::int32_t bytesToGiB(std::int64_t bytes)
{
    if (bytes < 0)
        return 0;
    constexpr std::int64_t GiB = std::int64_t{1} << 30;
    // Rounds to the nearest whole unit, halves upward: 1610612736 bytes (1.5 GiB) give 2, one byte
    // less gives 1. Testing the remainder avoids an addition to bytes that could overflow.
    const std::int64_t whole = bytes / GiB + (bytes % GiB >= GiB / 2 ? 1 : 0);
    // The largest int64 is nearly 2^33 GiB, more than an int32 holds, hence the cap before the
    // cast.
    return static_cast<std::int32_t>(std::min<std::int64_t>(whole, std::numeric_limits<std::int32_t>::max()));
}

} // namespace Vemra::NN
