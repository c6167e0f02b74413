#include "host/ImageFile.h"

#include "PngChunks.h"
#include "RawFiles.h"
#include "SampleCodec.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Vemra::Host;
using namespace Vemra::Host::Testing;

namespace {

struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

std::uint32_t big32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The file's chunks in order; fails the test on a bad signature, length or checksum.
std::vector<Chunk> readChunks(const std::vector<std::uint8_t>& file)
{
    static const std::uint8_t signature[8] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
    std::vector<Chunk> chunks;
    if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) {
        ADD_FAILURE() << "no PNG signature";
        return chunks;
    }
    for (std::size_t at = 8; at < file.size();) {
        if (file.size() - at < 12) {
            ADD_FAILURE() << "chunk cut short at " << at;
            break;
        }
        const std::size_t length = big32(&file[at]);
        if (file.size() - at - 12 < length) {
            ADD_FAILURE() << "chunk longer than the file at " << at;
            break;
        }
        const auto crc = crc32(0, &file[at + 4], static_cast<uInt>(length + 4));
        EXPECT_EQ(crc, big32(&file[at + 8 + length])) << "checksum of the chunk at " << at;
        chunks.push_back({std::string(file.begin() + at + 4, file.begin() + at + 8),
                          std::vector<std::uint8_t>(file.begin() + at + 8, file.begin() + at + 8 + length)});
        at += 12 + length;
    }
    return chunks;
}

struct PngCase {
    ColorMode mode;
    SampleDepth depth;
    bool alpha;
    int width;
    int height;
};

std::string caseName(const testing::TestParamInfo<PngCase>& info)
{
    const PngCase& c = info.param;
    return std::string(colorModeName(c.mode)) + std::to_string(static_cast<int>(c.depth)) + (c.alpha ? "_alpha_" : "_")
           + std::to_string(c.width) + "x" + std::to_string(c.height);
}

std::vector<PngCase> pngCases()
{
    // One pixel, one column, one row, smaller than one band, and many bands of odd width.
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 700}, {3001, 1}, {37, 23}, {2049, 600}};
    std::vector<PngCase> cases;
    for (const auto& [width, height] : sizes)
        for (const ColorMode mode : {ColorMode::Grayscale, ColorMode::RGB})
            for (const SampleDepth depth : {SampleDepth::Bits8, SampleDepth::Bits16})
                for (const bool alpha : {false, true})
                    cases.push_back({mode, depth, alpha, width, height});
    return cases;
}

class PngFile : public testing::TestWithParam<PngCase> {};

} // namespace

// Whatever its size and layout, the file gives libpng every sample back, holds the same chunks
// as always in their order (header, profile, resolution, image data, end) and one zlib stream
// of image data whose checksum holds.
TEST_P(PngFile, IsOneStandardStreamThatReadsBackTheSamePixels)
{
    const PngCase& c = GetParam();
    TempDir dir;
    Document original(c.width, c.height, c.mode, c.depth, c.alpha);
    fillPattern(original, 3);
    original.setIccProfile(makeIccProfile(c.mode));
    writeImageFile(original, dir.file("image.png"));

    std::string where;
    EXPECT_TRUE(sameSamples(original, readImageFile(dir.file("image.png")), 0.0, &where)) << where;

    const auto chunks = readChunks(readBytes(dir.file("image.png")));
    std::vector<std::string> types;
    std::vector<std::uint8_t> stream;
    for (const Chunk& chunk : chunks) {
        if (types.empty() || types.back() != chunk.type)
            types.push_back(chunk.type);
        if (chunk.type == "IDAT")
            stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "iCCP", "pHYs", "IDAT", "IEND"}));

    const std::size_t rowBytes = std::size_t(c.width) * original.planeCount() * original.bytesPerSample();
    std::vector<std::uint8_t> filtered(std::size_t(c.height) * (rowBytes + 1));
    uLongf size = filtered.size();
    EXPECT_EQ(uncompress(filtered.data(), &size, stream.data(), stream.size()), Z_OK);
    EXPECT_EQ(size, filtered.size());
}

INSTANTIATE_TEST_SUITE_P(Layouts, PngFile, testing::ValuesIn(pngCases()), caseName);

namespace {

struct FilteredCase {
    const char* name;
    int filters;
};

// Samples of an odd-sized picture with texture and flat runs, as a file holds them.
RawPng texturedPng(int channels, int bitDepth, int filters)
{
    RawPng png{67, 41, channels, bitDepth, filters, {}};
    const std::size_t count = std::size_t{png.width} * png.height * channels * (bitDepth / 8);
    std::uint32_t noise = 5;
    for (std::size_t i = 0; i < count; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const std::size_t row = i / (std::size_t{png.width} * channels * (bitDepth / 8));
        png.samples.push_back(static_cast<std::uint8_t>(row % 3 == 0 ? 200 : i / 7 + (noise >> 29)));
    }
    return png;
}

} // namespace

// Files from other writers use every row filter, also mixed in one file, and may carry chunks
// after the image data: each gives back the samples it holds.
TEST(PngFileReading, UndoesEveryRowFilter)
{
    TempDir dir;
    const FilteredCase filters[] = {{"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
                                    {"average", PNG_FILTER_AVG}, {"Paeth", PNG_FILTER_PAETH}, {"all", PNG_ALL_FILTERS}};
    for (const FilteredCase& filter : filters) {
        for (const int channels : {1, 2, 3, 4}) {
            for (const int bitDepth : {8, 16}) {
                SCOPED_TRACE(std::string(filter.name) + ", " + std::to_string(channels) + " channels, "
                             + std::to_string(bitDepth) + " bits");
                const RawPng png = texturedPng(channels, bitDepth, filter.filters);
                writeRawPng(dir.file("f.png"), png);
                const Document document = readImageFile(dir.file("f.png"));
                ASSERT_EQ(document.planeCount(), channels);
                std::vector<std::uint8_t> read(png.samples.size());
                document.readRect(document.bounds(), 0, channels - 1, read.data(),
                                  std::ptrdiff_t(png.width) * channels * (bitDepth / 8));
                std::size_t wrong = 0;
                for (std::size_t i = 0; i < png.samples.size(); i += bitDepth / 8) {
                    if (bitDepth == 8) {
                        wrong += read[i] != png.samples[i];
                    } else {
                        std::uint16_t host;
                        std::memcpy(&host, &read[i], 2);
                        const auto file = static_cast<std::uint16_t>(png.samples[i] << 8 | png.samples[i + 1]);
                        wrong += host != detail::hostFromFile16(file);
                    }
                }
                EXPECT_EQ(wrong, 0u);
            }
        }
    }
}

// A damaged chunk after the image data is passed over with a warning, as one before it is.
TEST(PngFileReading, DamagedChunkAfterTheImageDataIsAWarning)
{
    TempDir dir;
    writeRawPng(dir.file("t.png"), texturedPng(3, 8, PNG_ALL_FILTERS));
    auto bytes = readBytes(dir.file("t.png"));
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t type = text.rfind("tEXt");
    ASSERT_NE(type, std::string::npos);
    ASSERT_GT(type, text.rfind("IDAT"));
    bytes[type + 4] ^= 0x20; // the keyword's first letter: the checksum no longer matches
    writeBytes(dir.file("t.png"), bytes);

    ImageWarnings warnings;
    const Document document = readImageFile(dir.file("t.png"), &warnings);
    EXPECT_EQ(document.width(), 67);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("damaged data was ignored (tEXt: CRC error)"), std::string::npos) << warnings[0];
}

namespace {

// The image data as the chunk reader finds it with the file just after the first IDAT's
// header, as libpng leaves it; false when it refuses the file.
bool gatherFromFile(const std::string& path, std::vector<std::uint8_t>& stream)
{
    const auto bytes = readBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw std::runtime_error("cannot open " + path);
    std::fseek(file, static_cast<long>(text.find("IDAT") + 4), SEEK_SET);
    const bool gathered = detail::gatherImageData(file, stream);
    std::fclose(file);
    return gathered;
}

std::vector<std::uint8_t> imageDataOf(const std::vector<std::uint8_t>& file)
{
    std::vector<std::uint8_t> stream;
    for (const Chunk& chunk : readChunks(file))
        if (chunk.type == "IDAT")
            stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
    return stream;
}

} // namespace

// The image data is read straight from the chunks of the host's own files (an IEND right after
// the image data) and of files with text after it; damaged or cut-off files are left to libpng.
TEST(PngFileReading, ImageDataComesStraightFromIntactChunks)
{
    TempDir dir;
    Document document(300, 200, ColorMode::RGB, SampleDepth::Bits16, true);
    fillPattern(document, 9);
    writeImageFile(document, dir.file("own.png"));
    writeRawPng(dir.file("text.png"), texturedPng(3, 8, PNG_ALL_FILTERS));
    for (const char* name : {"own.png", "text.png"}) {
        SCOPED_TRACE(name);
        std::vector<std::uint8_t> stream;
        EXPECT_TRUE(gatherFromFile(dir.file(name), stream));
        EXPECT_TRUE(stream == imageDataOf(readBytes(dir.file(name))));
    }

    const auto own = readBytes(dir.file("own.png"));
    writeBytes(dir.file("cut.png"), std::vector<std::uint8_t>(own.begin(), own.end() - 4));
    auto text = readBytes(dir.file("text.png"));
    text[std::string(text.begin(), text.end()).rfind("tEXt") + 4] ^= 0x20;
    writeBytes(dir.file("damaged-text.png"), text);
    for (const char* name : {"cut.png", "damaged-text.png"}) {
        SCOPED_TRACE(name);
        std::vector<std::uint8_t> stream;
        EXPECT_FALSE(gatherFromFile(dir.file(name), stream));
    }
}
