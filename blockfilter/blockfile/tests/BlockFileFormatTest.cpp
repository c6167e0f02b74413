/*
 * Checks the block file's arithmetic and byte layout without touching a disk. The tests go from
 * tiling (blockCountFor, blockRect) and the mode tables to the header and the block prefix, each
 * encoded, decoded and then spoilt. The functions that judge a value answer nullptr when it is
 * sound and a pointer to a message otherwise, so a passing check here reads as equality with
 * nullptr.
 */
#include "blockfile/BlockFileFormat.h"

#include <gtest/gtest.h>

#include <limits>

namespace Vemra::BlockFile {
namespace {

TEST(BlockFileFormat, TilesAre1024SquaresInRowOrder)
{
    struct Case {
        std::int32_t width, height;
        std::int64_t count;
        std::vector<Rect> rects; // the first ones, in file order
    };
    // Rects are written top, left, bottom, right, with bottom and right exclusive. An image of
    // 3000 x 2000 takes 3 columns by 2 rows, so 6 tiles, and the list runs along the first row
    // before it drops to top 1024. An empty side gives no tiles at all.
    const Case cases[] = {
        {1024, 1024, 1, {{0, 0, 1024, 1024}}},
        {1025, 1, 2, {{0, 0, 1, 1024}, {0, 1024, 1, 1025}}},
        {3000, 2000, 6, {{0, 0, 1024, 1024}, {0, 1024, 1024, 2048}, {0, 2048, 1024, 3000}, {1024, 0, 2000, 1024}}},
        {1, 1, 1, {{0, 0, 1, 1}}},
        {0, 5, 0, {}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(blockCountFor(c.width, c.height), c.count) << c.width << "x" << c.height;
        for (std::size_t i = 0; i < c.rects.size(); ++i)
            EXPECT_EQ(blockRect(std::int64_t(i), c.width, c.height), c.rects[i]) << c.width << "x" << c.height << " #" << i;
    }
    // Tile 5 is row 1, column 2, so it starts at left 2048 and top 1024; the image edges cut it to
    // 3000 - 2048 = 952 wide and 2000 - 1024 = 976 high.
    const Rect last = blockRect(5, 3000, 2000);
    EXPECT_EQ(last.width(), 952);
    EXPECT_EQ(last.height(), 976);
}

TEST(BlockFileFormat, PlanesAndSampleSizesOfEveryHostMode)
{
    // The index is the host's mode number. Both tables must refuse the same modes: wherever planes
    // holds -1, bytes holds 0.
    const int planes[18] = {-1, 1, -1, 3, 4, -1, -1, -1, -1, 3, 1, 3, 3, 4, -1, -1, 3, 1};
    const int bytes[18] = {0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 2, 2, 2, 2, 0, 0, 4, 4};
    for (int mode = 0; mode < 18; ++mode) {
        EXPECT_EQ(colourPlanesForMode(mode), planes[mode]) << mode;
        EXPECT_EQ(bytesPerSampleForMode(mode), bytes[mode]) << mode;
    }
    EXPECT_EQ(colourPlanesForMode(-3), -1);
    EXPECT_EQ(colourPlanesForMode(99), -1);
}

TEST(BlockFileFormat, HeaderBytesAreLittleEndianFieldsInOrder)
{
    // Every field takes four bytes with the low byte first, after a leading size field of 36. The
    // -2 starts at byte 28 and checks the sign: it must be stored as FE FF FF FF.
    const Header h{0x01020304, 7, 11, 1, 5, 72 << 16, -2, 3};
    const auto bytes = encodeHeader(h);
    const std::uint8_t start[] = {36, 0, 0, 0, 4, 3, 2, 1, 7, 0, 0, 0, 11, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(start), std::end(start), bytes.begin()));
    EXPECT_EQ(bytes[28], 0xFE);
    EXPECT_EQ(bytes[31], 0xFF);
    std::int32_t sizeField = 0;
    EXPECT_EQ(decodeHeader(bytes, sizeField), h);
    EXPECT_EQ(sizeField, 36);
}

TEST(BlockFileFormat, HeaderChecks)
{
    const Header good{1025, 3, 11, 1, 10, 0, 0, 2};
    // Header, profile, two block prefixes of 24 bytes, then the pixels: mode 11 has 3 colour
    // planes of 2 bytes and transparency adds a fourth, so 1025 x 3 x 4 x 2 = 24600 and the whole
    // file is 24694 bytes.
    const std::int64_t exact = 36 + 10 + 2 * 24 + 1025 * 3 * 4 * 2;
    ASSERT_EQ(readFormSize(good), exact);
    EXPECT_EQ(headerProblem(36, good, exact), nullptr);

    struct Case {
        const char* name;
        std::int32_t sizeField;
        Header header;
        std::int64_t fileSize;
    };
    // Works on a copy, so good stays intact and a case differs from it only in what its change
    // sets.
    auto with = [&](auto change) {
        Header h = good;
        change(h);
        return h;
    };
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    // The two huge cases guard the size arithmetic. A side of 2^31 - 1 needs 2^21 tiles, so the
    // image has 2^42 and the cast to int32 leaves 0; its pixel bytes, 16 for each pixel, do not
    // fit in 64 bits either.
    const Case cases[] = {
        {"size field 35", 35, good, exact},
        {"zero width", 36, with([](Header& h) { h.width = 0; }), exact},
        {"negative height", 36, with([](Header& h) { h.height = -3; }), exact},
        {"indexed mode", 36, with([](Header& h) { h.mode = 2; }), exact},
        {"transparency 2", 36, with([](Header& h) { h.transparency = 2; }), exact},
        {"negative profile", 36, with([](Header& h) { h.profileSize = -1; }), exact},
        {"block count off by one", 36, with([](Header& h) { h.blockCount = 3; }), exact},
        {"one byte short", 36, good, exact - 1},
        {"huge image", 36, with([&](Header& h) { h.width = big; h.height = big; h.mode = 16; h.blockCount = int32_t(blockCountFor(big, big)); }), exact},
        {"huge profile", 36, with([&](Header& h) { h.profileSize = big; }), exact},
    };
    for (const Case& c : cases)
        EXPECT_NE(headerProblem(c.sizeField, c.header, c.fileSize), nullptr) << c.name;
}

TEST(BlockFileFormat, RectChecks)
{
    struct Case {
        Rect rect;
        bool sound;
    };
    // The image is 2000 wide and 1500 high. A rectangle need not lie on the tile grid, but it must
    // be inside the image, not empty, and at most 1024 on a side. The last case has a height of
    // 2^32 - 1, which would overflow if it were computed in 32 bits.
    const Case cases[] = {
        {{0, 0, 1024, 1024}, true},  {{1000, 1000, 1500, 2000}, true}, {{1499, 1999, 1500, 2000}, true},
        {{0, 0, 1025, 10}, false},   {{0, 0, 10, 1025}, false},         {{-1, 0, 10, 10}, false},
        {{0, -1, 10, 10}, false},    {{0, 0, 1501, 10}, false},         {{0, 0, 10, 2001}, false},
        {{5, 5, 5, 10}, false},      {{5, 10, 6, 9}, false},
        {{std::numeric_limits<std::int32_t>::min(), 0, std::numeric_limits<std::int32_t>::max(), 10}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rectProblem(c.rect, 2000, 1500) == nullptr, c.sound)
            << c.rect.top << "," << c.rect.left << "," << c.rect.bottom << "," << c.rect.right;
}

TEST(BlockFileFormat, BlockPrefixRoundTripAndChecks)
{
    const Rect r{1, 2, 3, 4};
    auto bytes = encodeBlockPrefix(r);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "BtxN");
    Rect decoded;
    EXPECT_EQ(decodeBlockPrefix(bytes, decoded), nullptr);
    EXPECT_EQ(decoded, r);
    bytes[3] = 'n';
    EXPECT_NE(decodeBlockPrefix(bytes, decoded), nullptr);
    // Encoded afresh, so that the next refusal comes from byte 4 alone and not from the tag spoilt
    // above.
    bytes = encodeBlockPrefix(r);
    bytes[4] = 17;
    EXPECT_NE(decodeBlockPrefix(bytes, decoded), nullptr);
}

} // namespace
} // namespace Vemra::BlockFile
