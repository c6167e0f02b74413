/*
 * Closes an owned POSIX descriptor on destruction; move assignment swaps, leaving the old one to
 * the other object.
 */
#include "host/FileDescriptor.h"

#include <utility>

#include <unistd.h>

namespace Vemra::Host {

FileDescriptor::~FileDescriptor()
{
    if (fd >= 0)
        ::close(fd);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    std::swap(fd, other.fd);
    return *this;
}

} // namespace Vemra::Host
