/*
 * Moves block files through a descriptor, with one buffer per object. On the writing side small
 * pieces collect in the buffer and large ones bypass it, after a flush that keeps the file in
 * order. On the reading side all input passes through read(), whose running count is compared with
 * the file size before memory is reserved for a profile or a block. Nothing seeks, so calls must
 * follow the order of the file's parts. A writer must end with flush(), since destroying it sends
 * nothing.
 */
#include "blockfile/BlockFileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/uio.h>
#include <unistd.h>

namespace Vemra::BlockFile {

namespace {

// Large enough that the system calls cost little next to the copying; small enough to stay
// in the cache. A reader never needs more than its file holds.
constexpr std::size_t bufferSize = std::size_t{1} << 20;
constexpr std::size_t smallestReadBuffer = 64;

std::size_t readBufferSize(std::int64_t fileSize)
{
    // A 300-byte file gets a 300-byte buffer, a 10 MiB file gets 1 MiB, and a size of 0 or -1 gets
    // 64. Without the lower bound, -1 would become a gigantic allocation.
    return std::size_t(std::clamp<std::int64_t>(fileSize, smallestReadBuffer, bufferSize));
}

} // namespace

BlockWriter::BlockWriter(int fd) : fd(fd), buffer(new std::uint8_t[bufferSize]), capacity(bufferSize) {}

bool BlockWriter::writeThrough(const std::uint8_t* bytes, std::size_t size)
{
    // The system may take only part of the bytes, so the loop goes on with the rest; a call
    // interrupted by a signal is simply repeated.
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failure = "writing the block file failed";
            // A result of 0 sets no errno, so an old value must not be reported as the cause.
            error = n < 0 ? errno : 0;
            return false;
        }
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
}

bool BlockWriter::write(const void* bytes, std::size_t size)
{
    if (failure)
        return false;
    // Nothing to write (a document without a profile) may come as a null pointer.
    if (size == 0)
        return true;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    // Earlier bytes leave first, so the file keeps the order of the calls. With 1,000,000 bytes
    // buffered, another 100,000 exceed 1,048,576: the buffer is flushed and the new bytes start it
    // afresh.
    if (used + size > capacity) {
        if (!flush())
            return false;
        if (size >= capacity)
            return writeThrough(p, size);
    }
    std::memcpy(buffer.get() + used, p, size);
    used += size;
    return true;
}

bool BlockWriter::flush()
{
    if (failure)
        return false;
    // The buffer counts as empty even if the write then fails; the sticky failure keeps the lost
    // bytes from being followed by others.
    const std::size_t n = std::exchange(used, 0);
    return writeThrough(buffer.get(), n);
}

bool BlockWriter::writeHeader(const Header& header)
{
    const auto bytes = encodeHeader(header);
    return write(bytes.data(), bytes.size());
}

bool BlockWriter::writeProfile(std::span<const std::uint8_t> profile)
{
    return write(profile.data(), profile.size());
}

bool BlockWriter::writeCount(std::int32_t blockCount)
{
    std::uint8_t bytes[4];
    storeInt32(bytes, blockCount);
    return write(bytes, sizeof bytes);
}

bool BlockWriter::beginBlock(const Rect& rect)
{
    // Neither the rectangle nor the amount of data after it is checked here: the caller must send
    // exactly the rows and row bytes the rectangle stands for.
    const auto bytes = encodeBlockPrefix(rect);
    return write(bytes.data(), bytes.size());
}

bool BlockWriter::writeRow(const void* bytes, std::size_t size) { return write(bytes, size); }

bool BlockWriter::writeGathered(iovec* parts, int count)
{
    while (count > 0) {
        const ssize_t n = ::writev(fd, parts, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failure = "writing the block file failed";
            error = n < 0 ? errno : 0;
            return false;
        }
        // A short write: skip what went out and continue inside the first part not yet done.
        std::size_t written = std::size_t(n);
        // With parts of 100 bytes and 250 written, two parts are dropped and the third continues
        // 50 bytes in with 50 left. The caller's array is changed by this.
        while (count > 0 && written >= parts->iov_len) {
            written -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<std::uint8_t*>(parts->iov_base) + written;
            parts->iov_len -= written;
        }
    }
    return true;
}

bool BlockWriter::writeRows(const std::uint8_t* first, std::int64_t rows, std::size_t rowBytes,
                            std::ptrdiff_t stride)
{
    if (failure)
        return false;
    // Small runs are packed row by row into the buffer. A full block of 3 one-byte planes is 1024
    // x 3072 = 3,145,728 bytes and takes the gathered path below.
    if (std::uint64_t(rows) * rowBytes < capacity) {
        for (std::int64_t y = 0; y < rows; ++y)
            if (!write(first + y * stride, rowBytes))
                return false;
        return true;
    }
    // The block's prefix may still be in the buffer and has to reach the file before its pixels.
    if (!flush())
        return false;
    constexpr int maxParts = 1024; // IOV_MAX on Linux
    iovec parts[maxParts];
    for (std::int64_t row = 0; row < rows;) {
        const int count = int(std::min<std::int64_t>(maxParts, rows - row));
        // iovec has no const pointer, but writev only reads the memory. The entries are filled
        // anew each round because writeGathered alters them.
        for (int i = 0; i < count; ++i)
            parts[i] = {const_cast<std::uint8_t*>(first + (row + i) * stride), rowBytes};
        if (!writeGathered(parts, count))
            return false;
        row += count;
    }
    return true;
}

// The size is computed twice because buffer is declared before capacity and so is initialised
// while capacity is still unset.
BlockReader::BlockReader(int fd, std::int64_t fileSize)
    : fd(fd), fileSize(fileSize), buffer(new std::uint8_t[readBufferSize(fileSize)]),
      capacity(readBufferSize(fileSize))
{
}

bool BlockReader::fail(Problem problem)
{
    if (!failure)
        failure = problem;
    return false;
}

bool BlockReader::read(void* bytes, std::size_t size)
{
    if (failure)
        return false;
    // Nothing to read (a document without a profile) may go to a null pointer.
    if (size == 0)
        return true;
    // Counts bytes asked for by callers, not the descriptor's offset, which may be ahead by what
    // is buffered. It is not wound back when the read fails.
    consumed += std::int64_t(size);
    auto* out = static_cast<std::uint8_t*>(bytes);
    // What is buffered goes out first, so the loop below runs only with a drained buffer and may
    // overwrite it. With 10 bytes left and 24 wanted, 10 are copied, the buffer is refilled and
    // begin becomes 14.
    const std::size_t buffered = std::min(size, end - begin);
    std::memcpy(out, buffer.get() + begin, buffered);
    begin += buffered;
    out += buffered;
    size -= buffered;
    while (size > 0) {
        // Large requests go straight into the caller's memory; small ones refill the buffer.
        const bool direct = size >= capacity;
        std::uint8_t* target = direct ? out : buffer.get();
        const ssize_t n = ::read(fd, target, direct ? size : capacity);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail("reading the block file failed");
        if (n == 0)
            return fail("block file ends early");
        if (direct) {
            out += n;
            size -= std::size_t(n);
            continue;
        }
        begin = 0;
        end = std::size_t(n);
        const std::size_t take = std::min(size, end);
        std::memcpy(out, buffer.get(), take);
        begin = take;
        out += take;
        size -= take;
    }
    return true;
}

bool BlockReader::readHeader(Header& header)
{
    std::uint8_t bytes[headerSize];
    if (!read(bytes, sizeof bytes))
        return false;
    std::int32_t sizeField = 0;
    // The header is filled in before it is judged, so after a false result its fields must not be
    // used.
    header = decodeHeader(std::span<const std::uint8_t, headerSize>(bytes), sizeField);
    if (Problem p = headerProblem(sizeField, header, fileSize))
        return fail(p);
    return true;
}

bool BlockReader::readProfile(std::int32_t size, std::vector<std::uint8_t>& profile)
{
    // Checked before the resize, so a false size cannot cause a large allocation.
    if (size < 0 || consumed + size > fileSize)
        return fail("profile is longer than the file");
    profile.resize(std::size_t(size));
    if (!read(profile.data(), profile.size()))
        return false;
    return true;
}

bool BlockReader::readCount(std::int32_t& blockCount)
{
    std::uint8_t bytes[4];
    if (!read(bytes, sizeof bytes))
        return false;
    blockCount = loadInt32(bytes);
    if (blockCount < 0)
        return fail("negative block count");
    // Counts only the 24-byte prefixes, as the pixel sizes are not known yet: 10 blocks need at
    // least 4 + 240 = 244 bytes. readBlock checks the pixels of each block.
    if (consumed + std::int64_t{blockCount} * std::int64_t(blockPrefixSize) > fileSize)
        return fail("file is shorter than its block count promises");
    return true;
}

bool BlockReader::readBlock(const PixelLayout& layout, Rect& rect, std::vector<std::uint8_t>& pixels)
{
    std::uint8_t prefix[blockPrefixSize];
    if (!read(prefix, sizeof prefix))
        return false;
    if (Problem p = decodeBlockPrefix(std::span<const std::uint8_t, blockPrefixSize>(prefix), rect))
        return fail(p);
    // Must come before blockBytes: it limits the sides to 1..1024, which keeps the product small
    // and positive.
    if (Problem p = rectProblem(rect, layout.width, layout.height))
        return fail(p);
    const std::int64_t bytes = layout.blockBytes(rect);
    if (consumed + bytes > fileSize)
        return fail("block file ends early");
    pixels.resize(std::size_t(bytes));
    if (!read(pixels.data(), pixels.size()))
        return false;
    return true;
}

} // namespace Vemra::BlockFile
