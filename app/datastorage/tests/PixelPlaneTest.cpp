/*
 * Checks planes as sets of channels that copies share until one of them is written. Comparing
 * channel pointers shows whether data is shared, and sampleAt shows that a write through one plane
 * leaves the other alone. The remaining tests cover copying and filling of rectangles, resizing
 * and swapping, where sharing, clipping and type conversion have to work together.
 */
#include "cmm/Profile.h"
#include "datastorage/PixelPlane.h"

#include "StoreTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace Vemra::DataStorage;
using StoreTest::sampleAt;
using Rect = Vemra::Detail::RectT<int>;

namespace {

// Planes and pyramids hold profiles without reading them: the default profile serves.
using TestProfile = Vemra::CMM::cProfile;

TEST(PixelPlane, CopySharesChannelsUntilOneIsWritten)
{
    PixelPlane a(MaskRGB, TypeUInt8, {100, 70});
    StoreTest::fillWith(*a.writableChannel(IdRed), [](int x, int y) { return (x + y) & 255; });
    PixelPlane b(a);
    EXPECT_EQ(a.channel(IdRed), b.channel(IdRed));
    EXPECT_NE(a.tag(), b.tag());
    // Asking for a writable channel is what separates the copy, so the pointer must be taken
    // before writing and differs from the shared one.
    DataChannel* mine = b.writableChannel(IdRed);
    EXPECT_NE(mine, a.channel(IdRed));
    // A null value fills with zeros.
    mine->fillRect({0, 0, 10, 10}, nullptr);
    EXPECT_EQ(sampleAt(*a.channel(IdRed), 5, 5), 10);
    EXPECT_EQ(sampleAt(*b.channel(IdRed), 5, 5), 0);
}

TEST(PixelPlane, ChannelForOverwriteGivesZeroChannelOnlyWhenShared)
{
    PixelPlane a(MaskGray, TypeUInt16, {30, 30});
    const uint16_t v = 1234;
    a.writableChannel(IdGray)->fillRect(a.rect(), &v);
    const DataChannel* before = a.channel(IdGray);
    // An unshared channel is handed back as it is, without a new allocation.
    EXPECT_EQ(a.channelForOverwrite(IdGray), before);
    PixelPlane b(a);
    // A shared channel is replaced by a zeroed one instead of a copy, as the caller means to
    // overwrite it. Samples the caller leaves out therefore read 0, not the old 1234.
    DataChannel* fresh = b.channelForOverwrite(IdGray);
    EXPECT_NE(fresh, before);
    EXPECT_EQ(sampleAt(*fresh, 3, 3), 0);
    EXPECT_EQ(sampleAt(*a.channel(IdGray), 3, 3), 1234);
}

TEST(PixelPlane, TypesMasksAndFormats)
{
    // With no channels, id 0 still reports the type the plane was made with. In a mixed plane it
    // reports 0.
    PixelPlane empty(0u, TypeUInt16, {10, 10});
    EXPECT_EQ(empty.channelCount(), 0);
    EXPECT_EQ(empty.channelType(0), TypeUInt16);

    PixelFormat mixed;
    mixed.append(IdRed, TypeUInt8);
    mixed.append(IdAlpha, TypeFloat);
    PixelPlane m(mixed, {10, 10});
    EXPECT_EQ(m.channelType(0), 0);
    EXPECT_EQ(m.channelType(IdAlpha), TypeFloat);
    EXPECT_EQ(m.channelMask(MaskAllSlots), unsigned(MaskAlpha | (1u << IdRed)));
    // Alpha is not a colour, so the colour mask leaves just the red entry.
    EXPECT_EQ(m.pixelFormat(MaskColor).count, 1);
    EXPECT_FALSE(m.hasChannel(IdGreen));
    // An id beyond the channel slots gives null, as does no channel at all.
    EXPECT_EQ(m.channel(40), nullptr);
}

TEST(PixelPlane, CopyRectSharesWholeEqualPlanesAndCopiesOtherwise)
{
    PixelPlane src(MaskRGB, TypeUInt8, {80, 80});
    StoreTest::fillWith(*src.writableChannel(IdGreen), [](int x, int) { return x; });
    PixelPlane dst(MaskRGB, TypeUInt8, {80, 80});
    // Equal size, the whole rectangle, no offset and the full mask let the planes share channels
    // instead of copying samples.
    dst.copyRect(src, MaskRGB, src.rect(), {0, 0});
    EXPECT_EQ(dst.channel(IdGreen), src.channel(IdGreen));

    PixelPlane partial(MaskRGB, TypeUInt8, {80, 80});
    // With one channel out of three the samples are copied, so the pointers stay different
    // although the content matches.
    partial.copyRect(src, 1u << IdGreen, src.rect(), {0, 0});
    EXPECT_NE(partial.channel(IdGreen), src.channel(IdGreen));
    EXPECT_EQ(sampleAt(*partial.channel(IdGreen), 17, 3), 17);

    PixelPlane shifted(MaskRGB, TypeUInt8, {80, 80});
    // Target column x takes source column x + 10: 69 takes 79, the last one, while 75 would need
    // 85 and stays 0.
    shifted.copyRect(src, MaskRGB, src.rect(), {-10, -10});
    EXPECT_EQ(sampleAt(*shifted.channel(IdGreen), 0, 0), 10);
    EXPECT_EQ(sampleAt(*shifted.channel(IdGreen), 69, 0), 79);
    EXPECT_EQ(sampleAt(*shifted.channel(IdGreen), 75, 0), 0);
}

TEST(PixelPlane, CopyRectNearTheEndsOfTheIntRangeCopiesOnlyWhatLands)
{
    PixelPlane src(MaskGray, TypeUInt8, {80, 80});
    StoreTest::fillWith(*src.writableChannel(IdGray), [](int x, int y) { return x + y; });
    // These corners make plain int arithmetic overflow: 2147483600 + 80 is above the int maximum,
    // and the second rectangle is wider than an int can hold. In the third case the shift is
    // -2147483001 + 2147483000 = -1, so target column 0 takes source column 1.
    const struct {
        Rect srcRect;
        IPoint dst;
        double atOrigin; // the target's sample at (0, 0) afterwards
    } cases[] = {
        {{0, 0, 80, 80}, {2147483600, 2147483600}, 0},
        {{-2147483600, -2147483600, 2147483600, 2147483600}, {-2147483600, -2147483600}, 0},
        {{-2147483000, 0, 2147483600, 80}, {-2147483001, 0}, 1},
        {{0, 0, 80, 80}, {-2147483600, 0}, 0},
    };
    for (const auto& c : cases) {
        PixelPlane dst(MaskGray, TypeUInt8, {80, 80});
        dst.copyRect(src, MaskGray, c.srcRect, c.dst);
        EXPECT_EQ(sampleAt(*dst.channel(IdGray), 0, 0), c.atOrigin) << c.dst.x;
    }
}

TEST(PixelPlane, FillRectConvertsFromTheEntryType)
{
    PixelPlane p(MaskRGB, TypeUInt8, {70, 70});
    const PixelFormat f16(MaskRGB, TypeUInt16);
    // Samples are converted from 16 to 8 bits: 2570 gives 10, (1000 + 127) / 257 gives 4, and
    // 65535 gives 255.
    const uint16_t pixel[3] = {257 * 10, 1000, 65535};
    p.fillRect({0, 0, 70, 70}, pixel, f16);
    EXPECT_EQ(sampleAt(*p.channel(IdRed), 69, 69), 10);
    EXPECT_EQ(sampleAt(*p.channel(IdGreen), 0, 0), (1000 + 127) / 257);
    EXPECT_EQ(sampleAt(*p.channel(IdBlue), 0, 0), 255);
    p.fillRect({0, 0, 5, 5}, nullptr, f16);
    EXPECT_EQ(sampleAt(*p.channel(IdBlue), 4, 4), 0);
    // Column and row 5 are outside the cleared area because the right and bottom edges of a
    // rectangle are exclusive.
    EXPECT_EQ(sampleAt(*p.channel(IdBlue), 5, 5), 255);
}

TEST(PixelPlane, ResizeKeepsOrClears)
{
    PixelPlane p(MaskGray, TypeUInt8, {50, 50});
    const uint8_t v = 9;
    p.writableChannel(IdGray)->fillRect(p.rect(), &v);
    const int tag = p.tag();
    // This copy shares the channel, so the resize must not change the size or samples that it
    // sees.
    PixelPlane copy(p);
    p.resize({130, 20}, true);
    EXPECT_EQ(p.size(), (ISize{130, 20}));
    EXPECT_EQ(p.tag(), tag);
    // Old and new size overlap in 50 x 20 samples, and this is the last of them.
    EXPECT_EQ(sampleAt(*p.channel(IdGray), 49, 19), 9);
    EXPECT_EQ(sampleAt(*copy.channel(IdGray), 49, 49), 9);
    p.resize({10, 10}, false);
    EXPECT_EQ(sampleAt(*p.channel(IdGray), 1, 1), 0);
}

TEST(PixelPlane, SwapExchangesEverythingButTags)
{
    TestProfile* profile = new TestProfile;
    PixelPlane a(MaskRGB, TypeUInt8, {5, 5}, profile);
    PixelPlane b(MaskGray, TypeFloat, {7, 9});
    // Tags identify the plane object and not its content, so they stay behind when size, channels
    // and profile change places.
    const int ta = a.tag(), tb = b.tag();
    a.swap(b);
    EXPECT_EQ(a.size(), (ISize{7, 9}));
    EXPECT_EQ(b.profile().get(), profile);
    EXPECT_EQ(a.tag(), ta);
    EXPECT_EQ(b.tag(), tb);
    EXPECT_TRUE(a.hasChannel(IdGray));
}

} // namespace
