// An INPUT that shrinks while grandisor-host reads it (its owner truncates it, or a program
// rewrites it in place) ends the run with a file error and the reason, as a truncated file
// does, never with a crash. libtiff's tag extender, which it calls for every directory it
// reads, does the truncating at one exact step of the read.

#include "hostprogram/HostProgram.h"

#include "host/ImageFile.h"

#include "ProgramFixture.h"
#include "TestImages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tiffio.h>
#include <unistd.h>

#include <functional>
#include <sstream>

namespace Vemra::Host::Testing {
namespace {

using ::testing::HasSubstr;

// Cuts `file` down to `keep` bytes when libtiff next reads a directory: after it has opened
// the file and read the directory's entries, before it reads their values and the image.
class ShrinkWhenTiffReadingStarts {
public:
    ShrinkWhenTiffReadingStarts(const std::string& file, off_t keep)
    {
        target = file;
        kept = keep;
        shrunk = false;
        previous = TIFFSetTagExtender(&shrink);
    }
    ~ShrinkWhenTiffReadingStarts() { TIFFSetTagExtender(previous); }
    ShrinkWhenTiffReadingStarts(const ShrinkWhenTiffReadingStarts&) = delete;
    ShrinkWhenTiffReadingStarts& operator=(const ShrinkWhenTiffReadingStarts&) = delete;

    static bool done() { return shrunk; }

private:
    static void shrink(TIFF* tiff)
    {
        if (!shrunk)
            shrunk = ::truncate(target.c_str(), kept) == 0;
        if (previous)
            previous(tiff);
    }

    static inline std::string target;
    static inline off_t kept = 0;
    static inline bool shrunk = false;
    static inline TIFFExtendProc previous = nullptr;
};

// The TIFF the host writes: its directory comes after the image data.
void writeHostTiff(const std::string& path)
{
    writeImageFile(makeDocument(300, 200, ColorMode::RGB, SampleDepth::Bits16), path);
}

// An uncompressed 8-bit gray TIFF of 1024 x 16 pixels, one row per strip, with its directory
// and strip tables in the first 256 bytes and its rows from byte 512 on.
void writeDirectoryFirstTiff(const std::string& path)
{
    constexpr std::uint32_t width = 1024;
    constexpr std::uint32_t height = 16;
    constexpr std::uint32_t offsetsAt = 128;
    constexpr std::uint32_t countsAt = offsetsAt + 4 * height;
    constexpr std::uint32_t dataAt = 512;
    std::vector<std::uint8_t> bytes(dataAt + width * height);
    const auto put = [&](std::size_t at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + std::size_t(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(0, 0x002A4949, 4); // "II", 42
    put(4, 8, 4);
    struct Entry {
        std::uint16_t tag;
        std::uint16_t type; // 3 SHORT, 4 LONG
        std::uint32_t count;
        std::uint32_t value;
    };
    const Entry entries[] = {
        {TIFFTAG_IMAGEWIDTH, 4, 1, width},
        {TIFFTAG_IMAGELENGTH, 4, 1, height},
        {TIFFTAG_BITSPERSAMPLE, 3, 1, 8},
        {TIFFTAG_COMPRESSION, 3, 1, COMPRESSION_NONE},
        {TIFFTAG_PHOTOMETRIC, 3, 1, PHOTOMETRIC_MINISBLACK},
        {TIFFTAG_STRIPOFFSETS, 4, height, offsetsAt},
        {TIFFTAG_SAMPLESPERPIXEL, 3, 1, 1},
        {TIFFTAG_ROWSPERSTRIP, 4, 1, 1},
        {TIFFTAG_STRIPBYTECOUNTS, 4, height, countsAt},
    };
    put(8, std::size(entries), 2);
    std::size_t at = 10;
    for (const Entry& e : entries) {
        put(at, e.tag, 2);
        put(at + 2, e.type, 2);
        put(at + 4, e.count, 4);
        put(at + 8, e.value, 4);
        at += 12;
    }
    for (std::uint32_t row = 0; row < height; ++row) {
        put(offsetsAt + 4 * row, dataAt + row * width, 4);
        put(countsAt + 4 * row, width, 4);
    }
    for (std::size_t i = dataAt; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    writeBytes(path, bytes);
}

struct ShrinkCase {
    const char* name;
    std::function<void(const std::string&)> write;
    off_t keep;
    const char* reason;
};

void PrintTo(const ShrinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShrinkingInput : public ::testing::TestWithParam<ShrinkCase> {
protected:
    TempDir dir;
    std::string input = dir.file("in.tif");
    std::ostringstream out;
    std::ostringstream err;
};

TEST_P(ShrinkingInput, EndsTheRunWithAFileErrorAndTheReason)
{
    GetParam().write(input);
    ASSERT_NO_THROW(readImageFile(input)) << "the file is sound before it shrinks";

    int status = 0;
    {
        const ShrinkWhenTiffReadingStarts shrink(input, GetParam().keep);
        // The thunk cannot load: a run that got past reading would end with exitPluginLoadError.
        status = runHostProgram(std::vector<std::string>{"--thunk", dir.file("no-thunk.so"), "--width", "200", input,
                                                         dir.file("out.png")},
                                dir.path, out, err);
        ASSERT_TRUE(ShrinkWhenTiffReadingStarts::done());
    }
    EXPECT_EQ(status, exitFileError) << err.str();
    EXPECT_THAT(err.str(), HasSubstr("grandisor-host: " + input + ": " + GetParam().reason));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.tif"});
}

// Emptied, as a program that rewrites the file does first; cut after its first page, which
// keeps the directory and the first rows.
INSTANTIATE_TEST_SUITE_P(
    Tiff, ShrinkingInput,
    ::testing::Values(ShrinkCase{"emptied_as_its_directory_is_read", writeHostTiff, 0, "cannot open as TIFF: "},
                      ShrinkCase{"cut_short_before_its_rows_are_read", writeDirectoryFirstTiff, 4096,
                                 "corrupt or truncated TIFF: "}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Vemra::Host::Testing
