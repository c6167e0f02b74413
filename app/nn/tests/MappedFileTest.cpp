/*
 * Checks mapping of files and the loader that copies whole files, using real files in a temporary
 * folder. Failures show in three ways: the loader logs and returns no value, map() returns false
 * with an error code, and the constructor throws. Leaks are looked for through /proc, so these
 * tests need Linux. The last test stands apart and covers the fixed GPU memory size and its
 * rounding.
 */
#include "nn/MappedFile.h"

#include "NnTestSupport.h"

#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

using namespace Vemra::NN;
using NnTest::LogRecorder;

namespace {

// Open descriptors of this process, so that a test can see that nothing stays open.
int openDescriptorCount()
{
    // The iterator's own descriptor is counted too, equally in every call, so only the difference
    // between two counts has meaning.
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

bool isMapped(const std::string& path)
{
    // The kernel lists the path of each mapped file here, so finding the path as text shows a live
    // mapping.
    const auto maps = NnTest::readFile("/proc/self/maps");
    return std::search(maps.begin(), maps.end(), path.begin(), path.end()) != maps.end();
}

class MappedFileTest : public ::testing::Test {
protected:
    std::string pathOf(const std::string& name) const { return folder.path().toStdString() + "/" + name; }
    QTemporaryDir folder;
};

} // namespace

TEST_F(MappedFileTest, LoadFileBytesCopiesTheWholeFileAndReleasesIt)
{
    const std::string path = pathOf("model.bin");
    // 12305 bytes: with 4096-byte pages, three full pages and 17 bytes of a fourth, so a copy cut
    // to whole pages would show.
    const auto bytes = NnTest::binaryBytes(3 * 4096 + 17, 7);
    NnTest::writeFile(path, bytes);
    const int before = openDescriptorCount();
    const auto loaded = loadFileBytes(path);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, bytes);
    EXPECT_EQ(openDescriptorCount(), before);
    EXPECT_FALSE(isMapped(path));
}

// mmap refuses a length of zero, yet an empty file is no error: the result must hold a value.
TEST_F(MappedFileTest, EmptyFileGivesEmptyVector)
{
    const std::string path = pathOf("empty.bin");
    NnTest::writeFile(path, {});
    const auto loaded = loadFileBytes(path);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->empty());
}

TEST_F(MappedFileTest, MissingFileIsLoggedAndGivesNoValue)
{
    const LogRecorder recorder;
    const std::string path = pathOf("missing.ox");
    EXPECT_FALSE(loadFileBytes(path).has_value());
    EXPECT_TRUE(recorder.contains(LogLevel::Critical, "Failed to load \"" + path + "\": " + std::strerror(ENOENT) + "\n"));
}

TEST_F(MappedFileTest, EmptyPathAndFolderAreRefused)
{
    const LogRecorder recorder;
    EXPECT_FALSE(loadFileBytes("").has_value());
    // EINVAL, not the ENOENT that open() gives for an empty path.
    EXPECT_TRUE(recorder.contains(LogLevel::Critical, std::string("Failed to load \"\": ") + std::strerror(EINVAL) + "\n"));
    EXPECT_FALSE(loadFileBytes(folder.path().toStdString()).has_value());
}

TEST_F(MappedFileTest, RangesMapFromUnalignedOffsets)
{
    const std::string path = pathOf("range.bin");
    const auto bytes = NnTest::binaryBytes(10000, 3);
    NnTest::writeFile(path, bytes);
    // mmap needs a page-aligned offset. With 4096-byte pages the mapping starts at 4096 and data()
    // lies 904 bytes into it, so the mapped length may exceed the 100 bytes asked for.
    const MappedFile file(path, 5000, 100);
    EXPECT_EQ(file.length(), 100u);
    EXPECT_EQ(std::memcmp(file.data(), bytes.data() + 5000, 100), 0);
    EXPECT_GE(file.mappedLength(), 100u);
    EXPECT_NE(file.descriptor(), -1);

    // Length 0 means up to the end: 10000 - 9000 = 1000.
    const MappedFile rest(path, 9000, 0);
    EXPECT_EQ(rest.length(), 1000u);
    EXPECT_EQ(std::memcmp(rest.data(), bytes.data() + 9000, 1000), 0);
}

TEST_F(MappedFileTest, RangeBeyondTheEndIsInvalid)
{
    const std::string path = pathOf("short.bin");
    NnTest::writeFile(path, NnTest::binaryBytes(100, 1));
    MappedFile file;
    std::error_code error;
    EXPECT_FALSE(file.map(path, 50, 51, error));
    EXPECT_EQ(error, std::errc::invalid_argument);
    // The sum wraps around to 16, which would pass a plain comparison with the 100-byte size.
    EXPECT_FALSE(file.map(path, 0xFFFFFFFFFFFFFFF0ull, 0x20, error));
    EXPECT_EQ(error, std::errc::invalid_argument);
    EXPECT_FALSE(file.map(-1, 0, 0, error));
    EXPECT_EQ(error, std::errc::bad_file_descriptor);
    EXPECT_THROW(MappedFile(path, 101, 0), std::system_error);
}

TEST_F(MappedFileTest, UnmapReturnsToTheEmptyState)
{
    const std::string path = pathOf("unmap.bin");
    NnTest::writeFile(path, NnTest::binaryBytes(64, 2));
    MappedFile file(path, 0, 0);
    file.unmap();
    EXPECT_EQ(file.data(), nullptr);
    EXPECT_EQ(file.length(), 0u);
    EXPECT_EQ(file.mappedLength(), 0u);
    EXPECT_EQ(file.descriptor(), -1);
    // Unmapping the empty state again must be harmless.
    file.unmap();
}

TEST(GpuMemory, FixedSizeAndRounding)
{
    EXPECT_EQ(gpuMemoryBytes(), 3221225472u);
    EXPECT_EQ(bytesToGiB(3221225472), 3);
    // 1.5 GiB rounds up to 2; one byte below half a GiB gives 0. Negative sizes give 0, and
    // results too large for 32 bits stop at the maximum.
    EXPECT_EQ(bytesToGiB(1610612736), 2);
    EXPECT_EQ(bytesToGiB(536870911), 0);
    EXPECT_EQ(bytesToGiB(536870912), 1);
    EXPECT_EQ(bytesToGiB(-5), 0);
    EXPECT_EQ(bytesToGiB(std::numeric_limits<std::int64_t>::max()), std::numeric_limits<std::int32_t>::max());
}
