/*
 * Gives a buffer its own block of bytes, zeroed when made by size and copied when made from
 * another, with null standing for size 0 and std::bad_alloc for failure.
 */
#include "host/SampleBuffer.h"

#include <cstring>
#include <new>

namespace Vemra::Host {

namespace {

std::uint8_t* allocate(std::size_t size, bool zeroed)
{
    if (size == 0)
        return nullptr;
    // calloc of a large block maps fresh zero pages without writing them.
    void* p = zeroed ? std::calloc(size, 1) : std::malloc(size);
    if (!p)
        throw std::bad_alloc();
    return static_cast<std::uint8_t*>(p);
}

} // namespace

SampleBuffer::SampleBuffer(std::size_t size)
    : bytes(allocate(size, true)),
      length(size)
{
}

SampleBuffer::SampleBuffer(const SampleBuffer& other)
    : bytes(allocate(other.length, false)),
      length(other.length)
{
    if (length > 0)
        std::memcpy(bytes.get(), other.bytes.get(), length);
}

SampleBuffer& SampleBuffer::operator=(const SampleBuffer& other)
{
    // The copy is complete before this buffer changes, so a failed allocation leaves its contents
    // alone.
    if (this != &other)
        *this = SampleBuffer(other);
    return *this;
}

} // namespace Vemra::Host
