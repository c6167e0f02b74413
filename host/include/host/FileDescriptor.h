#pragma once
// An open file descriptor, closed with its owner; -1 for none.

namespace Vemra::Host {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;

    int get() const { return fd; }

private:
    int fd;
};

} // namespace Vemra::Host
