/*
 * Drives BlockWriter and BlockReader against real files in a temporary folder. A writer collects
 * small pieces and needs a flush before its descriptor is closed; a reader is given the file's
 * size up front and takes header, profile and blocks in file order. Calls answer false on failure
 * and leave the cause in problem(), and for a writer also in systemError(). The tests cover the
 * round trip, files cut short, count limits, strided rows and a full device.
 */
#include "blockfile/BlockFileIO.h"

#include "blockfilterharness/TestBlockFiles.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace Vemra::BlockFile {
namespace Testing = BlockFilter::Testing;
namespace {

using Testing::TempFolder;

// Holds a descriptor for one scope, so that it is closed even when an ASSERT leaves the test
// early. A failed open leaves -1 in fd.
class Fd {
public:
    Fd(const std::string& path, int flags) : fd(::open(path.c_str(), flags | O_CLOEXEC, 0600)) {}
    ~Fd() { ::close(fd); }
    int fd;
};

// The read form of a 1030 x 2 gray 16-bit image with transparency and a small profile.
std::vector<std::uint8_t> writeReadForm(const std::string& path, const Header& header,
                                        const std::vector<std::uint8_t>& profile, std::uint8_t fill)
{
    {
        // The inner scope closes the file before it is read back. The writer is declared after the
        // descriptor it uses, so it is destroyed first.
        Fd file(path, O_WRONLY | O_CREAT | O_TRUNC);
        BlockWriter writer(file.fd);
        EXPECT_TRUE(writer.writeHeader(header));
        EXPECT_TRUE(writer.writeProfile(profile));
        // One gray plane and one transparency plane of 2 bytes each, so 4 bytes for a pixel. This
        // fits mode 10 with transparency, which both callers pass; another mode needs other
        // numbers here.
        const PixelLayout layout{header.width, header.height, 2, 2};
        for (std::int64_t i = 0; i < blockCountFor(header.width, header.height); ++i) {
            const Rect r = blockRect(i, header.width, header.height);
            EXPECT_TRUE(writer.beginBlock(r));
            // Each block gets its own byte value, fill + i, so that swapped blocks would show.
            // With fill 40 the first block holds 40 and the second 41.
            const std::vector<std::uint8_t> row(std::size_t(layout.rowBytes(r)), std::uint8_t(fill + i));
            for (std::int64_t y = 0; y < r.height(); ++y)
                EXPECT_TRUE(writer.writeRow(row.data(), row.size()));
        }
        EXPECT_TRUE(writer.flush());
    }
    return Testing::readFileBytes(path);
}

void readFormRoundTrip(const std::vector<std::uint8_t>& profile)
{
    TempFolder folder;
    const std::string path = folder.path() + "/form";
    // A width of 1030 splits into blocks 1024 and 6 wide. With a profile of 3 bytes the file has
    // 36 + 3 + 2 * 24 + 1030 * 2 * 4 = 8327 bytes.
    const Header header{1030, 2, 10, 1, std::int32_t(profile.size()), 72 << 16, 96 << 16, 2};
    const auto bytes = writeReadForm(path, header, profile, 40);
    ASSERT_EQ(std::int64_t(bytes.size()), readFormSize(header));

    Fd file(path, O_RDONLY);
    BlockReader reader(file.fd, std::int64_t(bytes.size()));
    Header read;
    ASSERT_TRUE(reader.readHeader(read)) << reader.problem();
    EXPECT_EQ(read, header);
    std::vector<std::uint8_t> readProfile;
    ASSERT_TRUE(reader.readProfile(read.profileSize, readProfile));
    EXPECT_EQ(readProfile, profile);
    std::vector<std::uint8_t> pixels;
    // The same pixels vector serves both blocks, so readBlock must also shrink it: 1024 * 2 * 4 =
    // 8192 bytes for the first block, then 6 * 2 * 4 = 48.
    for (int i = 0; i < 2; ++i) {
        Rect r;
        ASSERT_TRUE(reader.readBlock({1030, 2, 2, 2}, r, pixels)) << reader.problem();
        EXPECT_EQ(r, blockRect(i, 1030, 2));
        EXPECT_EQ(pixels, std::vector<std::uint8_t>(std::size_t(r.width() * 2 * 4), std::uint8_t(40 + i)));
    }
    // Ending exactly at the file's size shows that the reader neither skipped nor left over a
    // byte.
    EXPECT_EQ(reader.position(), std::int64_t(bytes.size()));
}

// With a small profile, and without one (a document that has none: nothing to write or read).
TEST(BlockFileIO, ReadFormRoundTrip)
{
    for (const std::vector<std::uint8_t>& profile : {std::vector<std::uint8_t>{9, 8, 7}, std::vector<std::uint8_t>{}}) {
        SCOPED_TRACE(profile.size());
        readFormRoundTrip(profile);
    }
}

TEST(BlockFileIO, EveryTruncationOfTheReadFormFailsCleanly)
{
    TempFolder folder;
    const std::string path = folder.path() + "/form";
    const Header header{1030, 2, 10, 1, 3, 0, 0, 2};
    // The whole file has 8327 bytes and the loop stops below that, so no length tried is a
    // complete file. The first block's prefix ends at 36 + 3 + 24 = 63, within the part that is
    // walked byte by byte.
    const auto bytes = writeReadForm(path, header, {1, 2, 3}, 0);
    // Every length up to the end of the first block's prefix, then a stride through the pixels.
    for (std::size_t length = 0; length < bytes.size(); length += (length < 80 ? 1 : 509)) {
        Testing::writeFileBytes(path, std::span(bytes).first(length));
        Fd file(path, O_RDONLY);
        BlockReader reader(file.fd, std::int64_t(length));
        Header read;
        std::vector<std::uint8_t> profile;
        std::vector<std::uint8_t> pixels;
        Rect r;
        // The chain stops at the first failure, so profileSize is used only after readHeader has
        // filled it, and problem() then tells of the step that failed.
        const bool ok = reader.readHeader(read) && reader.readProfile(read.profileSize, profile)
                        && reader.readBlock({1030, 2, 2, 2}, r, pixels) && reader.readBlock({1030, 2, 2, 2}, r, pixels);
        EXPECT_FALSE(ok) << length;
        EXPECT_NE(reader.problem(), nullptr) << length;
    }
}

TEST(BlockFileIO, WriteFormCountChecks)
{
    TempFolder folder;
    const std::string path = folder.path() + "/form";
    struct Case {
        std::int32_t count;
        std::size_t extraBytes;
        bool sound;
    };
    // Each counted block needs at least the 24 bytes of its prefix, so 1 block with 24 bytes
    // passes and 2 blocks with 47 bytes fail. For 2^30 blocks the product is 6 * 2^32, which would
    // wrap to 0 in 32 bits and seem to fit.
    const Case cases[] = {{0, 0, true}, {1, 24, true}, {2, 47, false}, {-1, 0, false}, {1 << 30, 100, false}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes;
        Testing::appendInt32(bytes, c.count);
        bytes.resize(bytes.size() + c.extraBytes);
        Testing::writeFileBytes(path, bytes);
        Fd file(path, O_RDONLY);
        BlockReader reader(file.fd, std::int64_t(bytes.size()));
        std::int32_t count = 0;
        EXPECT_EQ(reader.readCount(count), c.sound) << c.count;
    }
}

TEST(BlockFileIO, StridedRowsArriveInOrderBufferedOrGathered)
{
    TempFolder folder;
    const std::string path = folder.path() + "/rows";
    struct Case {
        std::int64_t rows;
        std::size_t rowBytes;
        std::ptrdiff_t stride;
    };
    // Below the buffer, just above it, and more than one gathered write of 1024 rows.
    for (const Case c : {Case{3, 10, 13}, Case{300, 4000, 4001}, Case{2100, 1000, 1003}}) {
        // The stride is 1 or 3 bytes longer than the row, so the source has padding between rows
        // that must not reach the file.
        std::vector<std::uint8_t> source(std::size_t(c.rows) * std::size_t(c.stride));
        // The i / 251 term keeps the pattern from repeating every 256 bytes, so a shifted or
        // repeated row does not match by chance.
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = std::uint8_t(i * 7 + i / 251);
        {
            Fd file(path, O_WRONLY | O_CREAT | O_TRUNC);
            BlockWriter writer(file.fd);
            // These four bytes go ahead of the rows, so a gathered write that overtook bytes still
            // in the buffer would be caught by the comparison.
            ASSERT_TRUE(writer.writeCount(5));
            ASSERT_TRUE(writer.writeRows(source.data(), c.rows, c.rowBytes, c.stride));
            ASSERT_TRUE(writer.flush());
        }
        std::vector<std::uint8_t> expected;
        Testing::appendInt32(expected, 5);
        for (std::int64_t y = 0; y < c.rows; ++y)
            expected.insert(expected.end(), source.begin() + y * c.stride, source.begin() + y * c.stride + std::ptrdiff_t(c.rowBytes));
        EXPECT_TRUE(Testing::readFileBytes(path) == expected) << c.rows << " rows";
    }
}

TEST(BlockFileIO, WriterReportsAFailedWrite)
{
    // On Linux this device opens normally but fails every write with ENOSPC, which gives a real
    // write error without filling a disk.
    Fd file("/dev/full", O_WRONLY);
    ASSERT_GE(file.fd, 0);
    BlockWriter writer(file.fd);
    std::vector<std::uint8_t> row(4096, 1);
    EXPECT_TRUE(writer.writeRow(row.data(), row.size())) << "buffered";
    EXPECT_EQ(writer.systemError(), 0) << "nothing failed yet";
    EXPECT_FALSE(writer.flush());
    EXPECT_NE(writer.problem(), nullptr);
    EXPECT_EQ(writer.systemError(), ENOSPC) << "the device is full";
    EXPECT_FALSE(writer.writeRow(row.data(), row.size())) << "failures are sticky";

    // A new writer on the same descriptor, because the failure of the first one sticks to it.
    BlockWriter gathered(file.fd);
    // 4 MiB, which is 1024 rows of 4096 bytes without padding: enough that writeRows must go to
    // the device itself and fail there, with no flush needed.
    std::vector<std::uint8_t> rows(std::size_t{4} << 20, 1);
    EXPECT_FALSE(gathered.writeRows(rows.data(), 1024, 4096, 4096));
    EXPECT_NE(gathered.problem(), nullptr);
    EXPECT_EQ(gathered.systemError(), ENOSPC);
}

} // namespace
} // namespace Vemra::BlockFile
