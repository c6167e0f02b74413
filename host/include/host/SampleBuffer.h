#pragma once
// Zero-filled bytes for pixels. Large buffers come straight from the system's fresh pages, so
// memory is only committed where samples are actually written: a document sized from a
// hostile file header costs nothing until the decoder produces its pixels, and fails there.
//
// Copying copies the bytes. Allocation failure throws std::bad_alloc. Not thread-safe.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace Vemra::Host {

class SampleBuffer {
public:
    SampleBuffer() = default;
    explicit SampleBuffer(std::size_t size);
    SampleBuffer(const SampleBuffer& other);
    SampleBuffer& operator=(const SampleBuffer& other);
    SampleBuffer(SampleBuffer&&) noexcept = default;
    SampleBuffer& operator=(SampleBuffer&&) noexcept = default;

    std::uint8_t* data() { return bytes.get(); }
    const std::uint8_t* data() const { return bytes.get(); }
    std::size_t size() const { return length; }

private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t[], Free> bytes;
    std::size_t length = 0;
};

} // namespace Vemra::Host
