/*
 * Writes a patterned image for each combination of size, colour mode, depth and alpha, then checks
 * the file in two independent ways. It is first read back through the host's own reader and
 * compared with the original. Then its bytes are split into chunks without libpng, the image data
 * is joined into one stream, and zlib must inflate that to exactly the expected size.
 */
#include "host/ImageFile.h"

#include "TestImages.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Vemra::Host;
using namespace Vemra::Host::Testing;

namespace {

struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

// PNG integers are big-endian: the bytes 0, 0, 1, 44 give 300. The first byte is widened before
// the shift because 24 places could otherwise run into the sign bit of an int.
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
        // A chunk with no data still takes 12 bytes: length, type and checksum, four each.
        if (file.size() - at < 12) {
            ADD_FAILURE() << "chunk cut short at " << at;
            break;
        }
        const std::size_t length = big32(&file[at]);
        // Comparing by subtraction cannot wrap, since the check above leaves at least 12 bytes.
        if (file.size() - at - 12 < length) {
            ADD_FAILURE() << "chunk longer than the file at " << at;
            break;
        }
        // The checksum covers type and data but not the length field, hence the start at 4 and the
        // extra 4 bytes.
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

// Every field goes into the name because googletest needs a distinct one for each case; a name
// ends, for example, in "_alpha_37x23".
std::string caseName(const testing::TestParamInfo<PngCase>& info)
{
    const PngCase& c = info.param;
    return std::string(colorModeName(c.mode)) + std::to_string(static_cast<int>(c.depth)) + (c.alpha ? "_alpha_" : "_")
           + std::to_string(c.width) + "x" + std::to_string(c.height);
}

// Five sizes, two modes, two depths and alpha on or off make 40 cases.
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
        // A run of equal types counts once, so the number of IDAT chunks is free, but an IDAT
        // after some other chunk would show up as a second entry.
        if (types.empty() || types.back() != chunk.type)
            types.push_back(chunk.type);
        if (chunk.type == "IDAT")
            stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "iCCP", "pHYs", "IDAT", "IEND"}));

    const std::size_t rowBytes = std::size_t(c.width) * original.planeCount() * original.bytesPerSample();
    // Each row carries one filter byte: 37 by 23 pixels with three 2-byte samples need 23 * (222 +
    // 1) = 5129 bytes.
    std::vector<std::uint8_t> filtered(std::size_t(c.height) * (rowBytes + 1));
    uLongf size = filtered.size();
    // zlib reports Z_OK only if the stream ends within the buffer and its Adler-32 matches; it
    // also sets size to the bytes produced, so a short stream fails the next check.
    EXPECT_EQ(uncompress(filtered.data(), &size, stream.data(), stream.size()), Z_OK);
    EXPECT_EQ(size, filtered.size());
}

INSTANTIATE_TEST_SUITE_P(Layouts, PngFile, testing::ValuesIn(pngCases()), caseName);
