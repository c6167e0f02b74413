#pragma once
// Buffered reading and writing of the block file's two forms over an open file descriptor.
//
// BlockWriter writes the read form (header, profile, blocks) or the write form (count,
// blocks); BlockReader reads them back and checks everything it reads against the image and
// the real file size before any byte lands in the caller's memory. Failures are sticky: after
// the first one every call fails and problem() names it. Neither class owns the descriptor.
//
// Threading: one object per thread.

#include "blockfile/BlockFileFormat.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct iovec;

namespace Vemra::BlockFile {

class BlockWriter {
public:
    explicit BlockWriter(int fd);

    bool writeHeader(const Header& header);
    bool writeProfile(std::span<const std::uint8_t> profile);
    bool writeCount(std::int32_t blockCount);
    // The tag, the rectangle size and the rectangle; the block's rows follow with writeRow.
    bool beginBlock(const Rect& rect);
    bool writeRow(const void* bytes, std::size_t size);
    // `rows` rows of `rowBytes` bytes, `stride` bytes apart. A run larger than the buffer goes
    // to the system straight from the caller's memory, one gathered write per 1024 rows.
    bool writeRows(const std::uint8_t* first, std::int64_t rows, std::size_t rowBytes, std::ptrdiff_t stride);
    // Hands every buffered byte to the system.
    bool flush();

    Problem problem() const { return failure; }
    // The system's error number of the write that failed (ENOSPC for a full disk); 0 when no
    // write failed or the system named no error.
    int systemError() const { return error; }

private:
    bool write(const void* bytes, std::size_t size);
    bool writeThrough(const std::uint8_t* bytes, std::size_t size);
    bool writeGathered(::iovec* parts, int count);

    int fd;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::size_t capacity;
    std::size_t used = 0;
    Problem failure = nullptr;
    int error = 0;
};

class BlockReader {
public:
    // fileSize: the file's real size, against which every promise of the file is checked.
    BlockReader(int fd, std::int64_t fileSize);

    // The read form's header, checked by headerProblem.
    bool readHeader(Header& header);
    bool readProfile(std::int32_t size, std::vector<std::uint8_t>& profile);
    // The write form's block count: at least 0, and no more blocks than the file can hold.
    bool readCount(std::int32_t& blockCount);
    // One block: its prefix, its rectangle checked against the layout's image, then its pixels
    // packed row after row into `pixels` (resized to the block's bytes).
    bool readBlock(const PixelLayout& layout, Rect& rect, std::vector<std::uint8_t>& pixels);

    Problem problem() const { return failure; }
    std::int64_t position() const { return consumed; }

private:
    bool read(void* bytes, std::size_t size);
    bool fail(Problem problem);

    int fd;
    std::int64_t fileSize;
    std::int64_t consumed = 0;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::size_t capacity;
    std::size_t begin = 0;
    std::size_t end = 0;
    Problem failure = nullptr;
};

} // namespace Vemra::BlockFile
