#pragma once
// Reading files through a read-only memory map, and the GPU's memory size.
//
// MappedFile owns one read-only mapping of a range of a file (and the file descriptor when it
// opened the file itself) and releases both when destroyed or remapped. Movable, not
// copyable; one thread at a time per object. Failures come back as std::error_code, or as
// std::system_error from the throwing constructor.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace Vemra::NN {

class MappedFile {
public:
    MappedFile() = default;
    // Maps [offset, offset + length) of the file; length 0 means to the end of the file.
    // Throws std::system_error with the failure's code.
    MappedFile(const std::string& path, std::uint64_t offset, std::uint64_t length);
    ~MappedFile();

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Opens the file read-only and maps the range; the mapping then owns the descriptor.
    // Errors: EINVAL for an empty path or a range beyond the end of the file, EISDIR for a
    // folder, EINVAL for other files that are not regular, else the system's error number.
    // An empty range maps nothing and succeeds (data() is null, length() 0).
    bool map(const std::string& path, std::uint64_t offset, std::uint64_t length, std::error_code& error);
    // Maps a range of a file the caller keeps open; the mapping does not own the descriptor.
    // EBADF for descriptor -1.
    bool map(int descriptor, std::uint64_t offset, std::uint64_t length, std::error_code& error);
    // Releases the mapping (and the descriptor when owned) and returns to the empty state.
    void unmap() noexcept;

    const std::byte* data() const { return begin; }
    std::uint64_t length() const { return rangeLength; }
    std::uint64_t mappedLength() const { return mapLength; }
    int descriptor() const { return fd; }

private:
    bool mapDescriptor(int descriptor, bool takeOwnership, std::uint64_t offset, std::uint64_t length,
                       std::error_code& error);
    void swap(MappedFile& other) noexcept;

    const std::byte* begin = nullptr;
    std::uint64_t rangeLength = 0;
    std::uint64_t mapLength = 0;
    void* mapStart = nullptr;
    int fd = -1;
    bool ownsDescriptor = false;
};

// The whole file, copied out of a temporary mapping; nothing of the mapping survives the call.
// On failure writes the critical line "Failed to load \"<path>\": <reason>" through the layer's
// log function and gives no value. An empty file gives an empty vector.
std::optional<std::vector<std::uint8_t>> loadFileBytes(const std::string& path);

// The GPU's memory in bytes. No portable query exists here: a fixed 3 GiB.
std::uint64_t gpuMemoryBytes();

// Whole GiB, rounded half up; 0 for negative counts, limited to the int32 range.
std::int32_t bytesToGiB(std::int64_t bytes);

} // namespace Vemra::NN
