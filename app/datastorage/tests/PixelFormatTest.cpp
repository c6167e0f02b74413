/*
 * Builds pixel layouts from masks, id lists and entry lists, then checks the derived data: byte
 * offsets, pixel size, common type and the table from id to entry. The editing tests change one
 * layout step by step, as removing and appending must keep these derived values in line with the
 * entries.
 */
#include "datastorage/PixelFormat.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vemra::DataStorage;

namespace {

std::vector<int> ids(const PixelFormat& f)
{
    std::vector<int> out;
    for (int k = 0; k < f.count; ++k)
        out.push_back(f.entries[k].id);
    return out;
}

std::vector<int> offsets(const PixelFormat& f)
{
    return std::vector<int>(f.offsets, f.offsets + f.count);
}

TEST(PixelFormat, ElementSizesOfTags)
{
    // Negative tags have fixed sizes of 1, 2, 4 and 8 bytes; a positive tag is its own size.
    EXPECT_EQ(elementSize(-1), 1u);
    EXPECT_EQ(elementSize(-2), 2u);
    EXPECT_EQ(elementSize(-3), 4u);
    EXPECT_EQ(elementSize(-4), 8u);
    EXPECT_EQ(elementSize(3), 3u);
    EXPECT_EQ(elementSize(0), 0u);
}

TEST(PixelFormat, FromMask)
{
    // Bits 2, 3, 4 and 13 are set, and entries follow in ascending bit order. The index table
    // gives the position of an id, or -1 when it is absent.
    const PixelFormat rgba(0x201c, -1);
    EXPECT_EQ(ids(rgba), (std::vector<int>{2, 3, 4, 13}));
    EXPECT_EQ(offsets(rgba), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(rgba.pixelSize, 4);
    EXPECT_EQ(rgba.commonType, -1);
    EXPECT_EQ(rgba.index[13], 3);
    EXPECT_EQ(rgba.index[1], -1);

    const PixelFormat cmyk(0x1e0, -3);
    EXPECT_EQ(ids(cmyk), (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(offsets(cmyk), (std::vector<int>{0, 4, 8, 12}));
    EXPECT_EQ(cmyk.pixelSize, 16);
}

TEST(PixelFormat, FromEntryListWithMixedTypes)
{
    // The entry with id -1 ends the list. Offsets are packed without alignment, so 2 + 1 bytes
    // make a pixel of 3, and differing types give common type 0.
    const PixelFormat::Entry list[] = {{2, -2}, {13, -1}, {-1, 0}};
    const PixelFormat f(list);
    EXPECT_EQ(offsets(f), (std::vector<int>{0, 2}));
    EXPECT_EQ(f.pixelSize, 3);
    EXPECT_EQ(f.commonType, 0);
}

TEST(PixelFormat, IdListsStopAtSixteen)
{
    std::vector<int> list;
    for (int i = 1; i <= 20; ++i)
        list.push_back(i);
    list.push_back(-1);
    // Both the list ended by -1 and the counted list are cut at 16 entries; 16 of 2 bytes make 32.
    const PixelFormat f(list.data(), -2);
    EXPECT_EQ(f.count, 16);
    EXPECT_EQ(f.pixelSize, 32);
    const PixelFormat g(list.data(), size_t(20), -1);
    EXPECT_EQ(g.count, 16);
}

TEST(PixelFormat, SkipCopyAndCompaction)
{
    const PixelFormat rgba(0x201c, -1);
    // Skipping id 13 leaves a placeholder with id 0 that keeps its type and its byte, so the other
    // offsets and the pixel size hold. compactFrom then drops it and the pixel shrinks to 3 bytes.
    const PixelFormat skipped(rgba, 0x2000);
    EXPECT_EQ(ids(skipped), (std::vector<int>{2, 3, 4, 0}));
    EXPECT_EQ(skipped.entries[3].type, -1);
    EXPECT_EQ(skipped.pixelSize, 4);
    EXPECT_EQ(skipped.index[13], -1);
    PixelFormat compact;
    compact.compactFrom(skipped);
    EXPECT_EQ(ids(compact), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(compact.pixelSize, 3);
}

TEST(PixelFormat, RemoveAndAppend)
{
    PixelFormat f(0x201c, -1);
    f.remove(3);
    EXPECT_EQ(ids(f), (std::vector<int>{2, 4, 13}));
    EXPECT_EQ(offsets(f), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(f.index[13], 2);
    // Removing an id that is not present changes nothing.
    f.remove(7);
    EXPECT_EQ(f.count, 3);

    PixelFormat one(0x2, -2);
    // An emptied layout resets its common type to 0, which lets the next append set it afresh.
    one.remove(1);
    EXPECT_EQ(one.count, 0);
    EXPECT_EQ(one.commonType, 0);
    EXPECT_EQ(one.pixelSize, 0);

    one.append(13, -3);
    EXPECT_EQ(one.commonType, -3);
    one.append(2, -3);
    EXPECT_EQ(one.commonType, -3);
    // A repeated id is accepted. The 1-byte entry makes the types mixed, and the size becomes 4 +
    // 4 + 1 = 9.
    one.append(2, -1);
    EXPECT_EQ(one.commonType, 0);
    EXPECT_EQ(one.index[2], 2); // append points the id at the new entry
    EXPECT_EQ(offsets(one), (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(one.pixelSize, 9);
}

TEST(PixelFormat, EmptyFormatsAndEquality)
{
    const PixelFormat none(0u, -1);
    const PixelFormat def;
    for (const PixelFormat* f : {&none, &def}) {
        EXPECT_EQ(f->count, 0);
        EXPECT_EQ(f->commonType, 0);
        EXPECT_EQ(f->pixelSize, 0);
    }
    EXPECT_EQ(PixelFormat(0x1c, -1), PixelFormat(0x1c, -1));
    // The same ids in another order form a different layout, and so do the same ids with another
    // type.
    const int bgr[] = {4, 3, 2};
    EXPECT_FALSE(PixelFormat(bgr, size_t(3), -1) == PixelFormat(0x1c, -1));
    EXPECT_FALSE(PixelFormat(0x1c, -1) == PixelFormat(0x1c, -2));
}

TEST(PixelFormat, DisplayFormat)
{
    const PixelFormat f = PixelFormat::bgra8();
    EXPECT_EQ(ids(f), (std::vector<int>{4, 3, 2, 13}));
    EXPECT_EQ(offsets(f), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(f.pixelSize, 4);
    // The mask forgets the order, so it equals that of the layout listed as 2, 3, 4, 13.
    EXPECT_EQ(f.channelMask(), 0x201cu);
}

} // namespace
