/*
 * Fills small buffers whose earlier contents are known, then checks both the filled elements and
 * the bytes around them. Widths are counted in elements, while row strides and the spacing between
 * elements are in bytes, so a gap must keep its old value.
 */
#include "datastorage/BlockFill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(BlockFill, RowOfEachSize)
{
    for (int es : {1, 2, 3, 4, 5, 8, 16}) {
        for (int count : {0, 1, 7, 16, 33}) {
            std::vector<unsigned char> value(static_cast<size_t>(es));
            for (int b = 0; b < es; ++b)
                value[size_t(b)] = static_cast<unsigned char>(0x10 + b);
            // One guard byte precedes the row and another follows it. The longest row, 33
            // elements, ends at 1 + 33 * es, still inside the 40 * es + 1 bytes: index 34 of 41
            // when es is 1.
            std::vector<unsigned char> buf(size_t(es) * 40 + 1, 0xee);
            fill_pixel_row(buf.data() + 1, value.data(), es, count); // unaligned on purpose
            EXPECT_EQ(buf[0], 0xee);
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(std::memcmp(buf.data() + 1 + i * es, value.data(), size_t(es)), 0) << es << " " << i;
            EXPECT_EQ(buf[size_t(1 + count * es)], 0xee) << es << " " << count;
        }
    }
}

TEST(BlockFill, BlockWithContiguousAndSpacedRows)
{
    const uint16_t v = 0xbeef;
    std::vector<uint16_t> packed(64 * 3, 0);
    fillPixelBlock(packed.data(), &v, 2, 64, 3, 128);
    for (uint16_t x : packed)
        EXPECT_EQ(x, v);

    // 256 bytes are 128 two-byte elements, so each row fills 64 and must leave the next 64 at
    // zero.
    std::vector<uint16_t> spaced(128 * 3, 0);
    fillPixelBlock(spaced.data(), &v, 2, 64, 3, 256);
    for (size_t i = 0; i < spaced.size(); ++i)
        EXPECT_EQ(spaced[i], (i % 128) < 64 ? v : 0) << i;
}

TEST(BlockFill, StridedWritesOnlyItsElements)
{
    const unsigned char v = 0x7f;
    std::vector<unsigned char> buf(16 * 2, 0);
    fillPixelBlockStrided(buf.data(), &v, 1, 3, 2, 4, 16);
    for (size_t i = 0; i < buf.size(); ++i) {
        const size_t col = i % 16;
        EXPECT_EQ(buf[i], (col == 0 || col == 4 || col == 8) ? v : 0) << i;
    }
    const unsigned char three[3] = {1, 2, 3};
    std::vector<unsigned char> wide(12, 0);
    // Three-byte elements placed 5 bytes apart start at 0 and 5. Bytes 3 and 4 are the gap, and 8
    // to 11 are the unused end of the row.
    fillPixelBlockStrided(wide.data(), three, 3, 2, 1, 5, 12);
    EXPECT_EQ(wide, (std::vector<unsigned char>{1, 2, 3, 0, 0, 1, 2, 3, 0, 0, 0, 0}));
}

} // namespace
