/*
 * Builds small synthetic images, wraps them in sCacheEntry objects and checks that the bytes
 * delivered match the image, or the same pixels put through the colour engine. The channel set and
 * the two profiles decide the texture format and the mode: 0 reads the source directly, 1 goes
 * through converted planes with lists of stale parts, 2 converts the palette. ReadRect freshens
 * what it reads, and ApplyUpdate marks changed parts stale again. An entry is given a raw pointer
 * to its pyramid, so the pyramids are declared before their entries. The last two tests drive
 * PlanePyramid alone.
 */
#include "ManagerSandbox.h"
#include "WideGamutProfile.h"

#include "gpu/TextureCacheEntry.h"
#include "testsupport/LogCapture.h"

#include "datastorage/ColorProcessing.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace Vemra::GPU;
using namespace Vemra::DataStorage;
using Vemra::CMM::cProfile;
using Rect = sCacheEntry::Rect;

namespace {

// The variable exists so that the registration runs during static initialization, before the tests
// start. GoogleTest takes ownership of the environment, so nothing here deletes it.
const auto* managerSetup = ::testing::AddGlobalTestEnvironment(new ManagerSandbox);

// The ids keep the order given: {4, 3, 2, 13} describes texels as B, G, R, A, while a format made
// from the mask 0x201c runs red, green, blue, alpha.
PixelFormat formatOf(std::initializer_list<int> ids, int type = TypeUInt8)
{
    return PixelFormat(std::data(ids), ids.size(), type);
}

// An 8-bit pyramid whose sample of channel k at (x, y) is value(k, x, y).
std::unique_ptr<DataPyramid> pyramidOf(const PixelFormat& format, ISize size, const cProfile::ptr_t& profile,
                                       const std::function<int(int, int, int)>& value)
{
    // k is the position in the format, not a channel id. For 0x201c, k = 0 is red (id 2) and k = 3
    // is alpha (id 13).
    std::vector<uint8_t> pixels(size_t(size.width) * size_t(size.height) * size_t(format.count));
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            for (int k = 0; k < format.count; ++k)
                pixels[(size_t(y) * size_t(size.width) + size_t(x)) * size_t(format.count) + size_t(k)] =
                    uint8_t(value(k, x, y));
    // The profile travels with the plane into the pyramid, which is where an entry finds the
    // colour space to convert from.
    PixelPlane plane(format, size, ProfileRef(profile));
    tSetData(plane, plane.rect(), pixels.data(), 0, format);
    return std::make_unique<DataPyramid>(plane);
}

// The step of 50 per channel makes swapped channels show up. At (10, 20) channels 0 to 3 give 130,
// 180, 230 and, wrapped past 255, 24.
int pattern(int k, int x, int y) { return (x * 7 + y * 3 + k * 50) & 255; }

// Reads with tightly packed rows. The buffer starts as 0xAB, so a byte that ReadRect leaves alone
// cannot pass for the zeros some tests expect.
std::vector<uint8_t> read(sCacheEntry& entry, int level, const Rect& r, int bytesPerTexel)
{
    std::vector<uint8_t> texels(size_t(r.width() * r.height() * bytesPerTexel), 0xAB);
    EXPECT_TRUE(entry.ReadRect(level, r, texels.data(), r.width() * bytesPerTexel));
    return texels;
}

TEST(CacheEntries, ChannelSetModels)
{
    // One channel is enough to settle the model: 0x8 alone gives 2 just as 0x1c does, and adding
    // 0x2000 changes nothing. A set that mixes models, such as 0x6 with bits 1 and 2, gives 0, as
    // does a set without colour channels.
    const struct {
        unsigned mask;
        int model;
    } cases[] = {{0, 0}, {0x2000, 0}, {0x1c, 2}, {0x8, 2}, {0x201c, 2}, {0xe00, 4}, {0x1e0, 3},
                 {0x20, 3}, {0x2, 1}, {0x1000, 5}, {0x6, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(channelSetModel(c.mask), c.model) << std::hex << c.mask;
}

TEST(CacheEntries, RgbWithAlphaIsConvertedForAnotherMonitor)
{
    const PixelFormat rgba = PixelFormat(0x201cu, TypeUInt8);
    auto source = pyramidOf(rgba, {300, 200}, wideGamutProfile(), pattern);
    const cProfile::ptr_t monitor = workingProfile(2);
    // The request names just the colour channels, but the image's alpha comes along: the format is
    // 7 and channel 13 is last in the display order.
    sCacheEntry entry(source.get(), 0x1c, monitor);
    EXPECT_EQ(entry.TextureFormat(), 7);
    EXPECT_EQ(entry.Mode(), 1);
    EXPECT_EQ(entry.DisplayFormat(), formatOf({4, 3, 2, 13}));
    ASSERT_EQ(entry.Planes().levelCount(), source->levelCount());
    EXPECT_EQ(entry.Planes().level(0).plane->pixelFormat(MaskAllInUse), PixelFormat(0x201cu, TypeUInt8));

    // The expected texels: the same pixels through the engine, written as B, G, R, A.
    cProfile::ptr_t from = wideGamutProfile(), to = monitor;
    const auto processing = makeColorProcessing(rgba, from, formatOf({4, 3, 2, 13}), to);
    ASSERT_TRUE(processing);
    // The rectangle crosses the cell border at x = 128 but stays clear of the cell at the origin,
    // which the staleness check below relies on.
    const Rect r{100, 64, 140, 80};
    const std::vector<uint8_t> texels = read(entry, 0, r, 4);
    for (const auto& [x, y] : {std::pair{100, 64}, std::pair{139, 79}, std::pair{120, 70}}) {
        const uint8_t in[4] = {uint8_t(pattern(0, x, y)), uint8_t(pattern(1, x, y)), uint8_t(pattern(2, x, y)),
                               uint8_t(pattern(3, x, y))};
        uint8_t expected[4] = {};
        processing->process(in, expected, 1);
        // Rows are 40 texels wide, so (120, 70) is texel 6 * 40 + 20 = 260 and starts at byte
        // 1040.
        const uint8_t* got = &texels[size_t(((y - r.y0) * r.width() + (x - r.x0)) * 4)];
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(got[c], expected[c]) << x << "," << y << " byte " << c;
    }
    // Only what was read is fresh.
    const RectList& stale = entry.Planes().level(0).dirty.list(IdRed);
    EXPECT_FALSE(stale.intersects(r));
    EXPECT_TRUE(stale.intersects({0, 0, 10, 10}));

    // A change of the source makes its cells stale again, and the next read shows it.
    PixelPlane changed(*source);
    const uint8_t white[4] = {255, 255, 255, 255};
    changed.fillRect({110, 66, 112, 68}, white, rgba);
    source->assign(changed);
    entry.ApplyUpdate(7);
    EXPECT_EQ(entry.Transaction(), 7);
    EXPECT_TRUE(entry.Planes().level(0).dirty.list(IdRed).intersects({110, 66, 112, 68}));
    uint8_t expectedWhite[4] = {};
    processing->process(white, expectedWhite, 1);
    const std::vector<uint8_t> again = read(entry, 0, r, 4);
    // Pixel (111, 67) lies inside the white patch: (3 * 40 + 11) * 4 = byte 524 of the rectangle.
    const uint8_t* got = &again[size_t(((67 - r.y0) * r.width() + (111 - r.x0)) * 4)];
    EXPECT_EQ(got[0], expectedWhite[0]);
    EXPECT_EQ(got[2], expectedWhite[2]);
    // Level 1 was marked too: its pixel covering (111, 67) is stale.
    EXPECT_TRUE(entry.Planes().level(1).dirty.list(IdRed).intersects({55, 33, 56, 34}));
}

TEST(CacheEntries, RgbWithoutAlphaKeepsItsConvertedPlanesAcrossARebuild)
{
    const PixelFormat rgb = PixelFormat(0x1cu, TypeUInt8);
    auto source = pyramidOf(rgb, {200, 100}, wideGamutProfile(), pattern);
    const cProfile::ptr_t monitor = workingProfile(2);
    sCacheEntry entry(source.get(), 0x1c, monitor);
    EXPECT_EQ(entry.TextureFormat(), 6);
    EXPECT_EQ(entry.Mode(), 1);
    EXPECT_EQ(entry.ConvertedFormat(), formatOf({4, 3, 2}));
    ASSERT_GT(entry.Planes().levelCount(), 0);
    EXPECT_EQ(entry.Planes().level(0).plane->channelMask(MaskAllInUse), 0x1cu);

    cProfile::ptr_t from = wideGamutProfile(), to = monitor;
    const auto processing = makeColorProcessing(rgb, from, formatOf({4, 3, 2}), to);
    ASSERT_TRUE(processing);
    const uint8_t in[3] = {uint8_t(pattern(0, 7, 9)), uint8_t(pattern(1, 7, 9)), uint8_t(pattern(2, 7, 9))};
    uint8_t expected[3] = {};
    processing->process(in, expected, 1);
    // Format 6 also takes four bytes a texel although it has three channels. The fourth byte is
    // left out of the comparison.
    const std::vector<uint8_t> texels = read(entry, 0, {7, 9, 8, 10}, 4);
    EXPECT_EQ((std::vector<int>(texels.begin(), texels.begin() + 3)),
              (std::vector<int>{expected[0], expected[1], expected[2]}));

    // A new transaction keeps the planes and makes them wholly stale.
    const PixelPlane* kept = entry.Planes().level(0).plane.get();
    entry.Rebuild(3, 0x1c, monitor);
    EXPECT_EQ(entry.Planes().level(0).plane.get(), kept);
    EXPECT_EQ(entry.Planes().level(0).dirty.list(IdRed).bounds(), (Rect{0, 0, 200, 100}));
}

TEST(CacheEntries, WithoutAnotherMonitorProfilePixelsAreReadDirectly)
{
    const cProfile::ptr_t own = wideGamutProfile();
    auto source = pyramidOf(PixelFormat(0x201cu, TypeUInt8), {100, 70}, own, pattern);
    // No monitor profile and a monitor with the image's own profile must behave alike: no planes
    // are made, and the read just reorders the source's samples into B, G, R, A.
    for (const cProfile::ptr_t& monitor : {cProfile::ptr_t(), own}) {
        sCacheEntry entry(source.get(), 0x1c, monitor);
        EXPECT_EQ(entry.TextureFormat(), 7);
        EXPECT_EQ(entry.Mode(), 0);
        EXPECT_EQ(entry.Planes().levelCount(), 0);
        const std::vector<uint8_t> texels = read(entry, 0, {10, 20, 12, 21}, 4);
        EXPECT_EQ((std::vector<int>(texels.begin(), texels.begin() + 4)),
                  (std::vector<int>{pattern(2, 10, 20), pattern(1, 10, 20), pattern(0, 10, 20), pattern(3, 10, 20)}));
    }
}

TEST(CacheEntries, SingleChannelsAreLuminance)
{
    auto rgb = pyramidOf(PixelFormat(0x1cu, TypeUInt8), {80, 80}, wideGamutProfile(), pattern);
    // A single channel is shown as its raw values, so the mode stays 0 even though the monitor's
    // profile differs from the image's.
    sCacheEntry red(rgb.get(), 0x4, workingProfile(2));
    EXPECT_EQ(red.TextureFormat(), 1);
    EXPECT_EQ(red.DisplayFormat(), formatOf({2}));
    EXPECT_EQ(red.Mode(), 0);
    EXPECT_EQ(read(red, 0, {5, 6, 6, 7}, 1)[0], pattern(0, 5, 6));

    auto rgba = pyramidOf(PixelFormat(0x201cu, TypeUInt8), {80, 80}, {}, pattern);
    // With alpha in the image, the single channel becomes a two-byte texel, value first and alpha
    // second.
    sCacheEntry redAlpha(rgba.get(), 0x4, {});
    EXPECT_EQ(redAlpha.TextureFormat(), 2);
    EXPECT_EQ(redAlpha.DisplayFormat(), formatOf({2, 13}));
    const std::vector<uint8_t> la = read(redAlpha, 0, {5, 6, 6, 7}, 2);
    EXPECT_EQ(la[0], pattern(0, 5, 6));
    EXPECT_EQ(la[1], pattern(3, 5, 6));

    // Ink reads as coverage: 255 - v.
    auto cmyk = pyramidOf(PixelFormat(0x1e0u, TypeUInt8), {80, 80}, {}, pattern);
    sCacheEntry cyan(cmyk.get(), 0x20, {});
    EXPECT_EQ(cyan.TextureFormat(), 1);
    // The pattern's first channel is 0, 7, 14 along row 0, so the texels are 255, 248, 241.
    const std::vector<uint8_t> c = read(cyan, 0, {0, 0, 3, 1}, 1);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(c[size_t(x)], 255 - pattern(0, x, 0)) << x;

    // A 16-bit cyan narrows, then inverts.
    auto cmyk16 = std::make_unique<DataPyramid>(PixelFormat(0x1e0u, TypeUInt16), ISize{64, 64}, ProfileRef());
    PixelPlane plane(*cmyk16);
    // Full ink narrows from 65535 to 255, and 255 - 255 gives 0.
    const uint16_t ink[4] = {65535, 0, 0, 0};
    plane.fillRect(plane.rect(), ink, PixelFormat(0x1e0u, TypeUInt16));
    cmyk16->assign(plane);
    sCacheEntry cyan16(cmyk16.get(), 0x20, {});
    EXPECT_EQ(read(cyan16, 0, {0, 0, 1, 1}, 1)[0], 0);
}

TEST(CacheEntries, ChannelsNotShownOrMissingReadZero)
{
    auto rgb = pyramidOf(PixelFormat(0x1cu, TypeUInt8), {64, 64}, {}, pattern);
    // Blue is in the image but not in the set 0xc. Its byte keeps its place in the texel and is
    // cleared, so the other channels do not move: at (3, 4) the texel starts 0, 83, 33.
    sCacheEntry redGreen(rgb.get(), 0xc, {});
    EXPECT_EQ(redGreen.TextureFormat(), 6);
    EXPECT_TRUE(redGreen.ZeroExcluded());
    const std::vector<uint8_t> bgrx = read(redGreen, 0, {3, 4, 4, 5}, 4);
    EXPECT_EQ(bgrx[0], 0); // blue
    EXPECT_EQ(bgrx[1], pattern(1, 3, 4));
    EXPECT_EQ(bgrx[2], pattern(0, 3, 4));

    // A CMYK image shown whole without conversion has no red, green or blue to read.
    auto cmyk = pyramidOf(PixelFormat(0x1e0u, TypeUInt8), {64, 64}, {}, pattern);
    sCacheEntry whole(cmyk.get(), 0x1e0, {});
    EXPECT_EQ(whole.Mode(), 0);
    // Two texels of four bytes. All eight must be written as 0, the last byte of each texel
    // included.
    const std::vector<uint8_t> texels = read(whole, 0, {0, 0, 2, 1}, 4);
    EXPECT_EQ(texels, std::vector<uint8_t>(8, 0));
}

TEST(CacheEntries, ExtraChannelsAndUnsupportedSets)
{
    auto extras = pyramidOf(formatOf({13, 14}), {64, 64}, {}, pattern);
    // An empty channel set falls back on the first extra channel, 13, as a one-byte texel.
    sCacheEntry alpha(extras.get(), 0, {});
    EXPECT_EQ(alpha.TextureFormat(), 0);
    EXPECT_EQ(alpha.DisplayFormat(), formatOf({13}));
    EXPECT_EQ(read(alpha, 0, {9, 9, 10, 10}, 1)[0], pattern(0, 9, 9));

    // The capture has to be in place before the entry is built, or a message logged during
    // construction would be missed. The count of one at the end also covers the failed read.
    Vemra::Testing::LogCapture log;
    auto mixed = pyramidOf(formatOf({1, 2}), {64, 64}, {}, pattern);
    sCacheEntry unusable(mixed.get(), 0x6, {});
    EXPECT_EQ(unusable.TextureFormat(), 8);
    EXPECT_FALSE(unusable.IsUsable());
    EXPECT_EQ(unusable.DisplayFormat().count, 0);
    // A marker value: a refused read must return false and leave the caller's buffer as it was.
    uint8_t untouched = 7;
    EXPECT_FALSE(unusable.ReadRect(0, {0, 0, 1, 1}, &untouched, 1));
    EXPECT_EQ(untouched, 7);
    ASSERT_EQ(log.of(QtCriticalMsg).size(), 1u);
    EXPECT_EQ(log.of(QtCriticalMsg)[0].text, QStringLiteral("Unsupported channel set format\n"));
    EXPECT_EQ(log.of(QtCriticalMsg)[0].category, QStringLiteral("lib.dv"));
}

TEST(CacheEntries, PaletteImagesExpandOrConvertTheirPalette)
{
    uint32_t colours[3] = {0xff102030u, 0xff405060u, 0x80ffffffu};
    auto source = std::make_unique<DataPyramid>(DataPalette::ptr_t(new DataPalette(3, 0, colours)), ISize{64, 64},
                                                ProfileRef(wideGamutProfile()));
    PixelPlane plane(*source);
    const uint8_t two = 2, one = 1;
    // The order matters: the whole plane gets index 2 first, then the corner pixel is overwritten
    // with index 1, so one two-texel read covers both entries.
    plane.fillRect(plane.rect(), &two, formatOf({12}));
    plane.fillRect({0, 0, 1, 1}, &one, formatOf({12}));
    source->assign(plane);

    sCacheEntry direct(source.get(), 0x1000, {});
    EXPECT_EQ(direct.TextureFormat(), 7);
    EXPECT_EQ(direct.Mode(), 0);
    uint32_t texels[2] = {};
    ASSERT_TRUE(direct.ReadRect(0, {0, 0, 2, 1}, texels, 8));
    EXPECT_EQ(texels[0], colours[1]);
    EXPECT_EQ(texels[1], colours[2]);

    // Mode 2 converts the palette's colours and not the pixels, so the expected values come from
    // running the three colours through the engine once, in place.
    sCacheEntry converted(source.get(), 0x1000, workingProfile(2));
    EXPECT_EQ(converted.Mode(), 2);
    cProfile::ptr_t from = wideGamutProfile(), to = workingProfile(2);
    const auto processing = makeColorProcessing(PixelFormat::bgra8(), from, PixelFormat::bgra8(), to);
    ASSERT_TRUE(processing);
    uint32_t expected[3] = {colours[0], colours[1], colours[2]};
    processing->process(expected, expected, 3);
    ASSERT_TRUE(converted.ReadRect(0, {0, 0, 2, 1}, texels, 8));
    EXPECT_EQ(texels[0], expected[1]);
    EXPECT_EQ(texels[1], expected[2]);
    // Guards against an empty success: if the two profiles gave equal colours, the comparisons
    // above would prove nothing.
    EXPECT_NE(texels[0], colours[1]);
}

TEST(PlanePyramids, LevelsFollowTheImageSize)
{
    PlanePyramid planes;
    planes.create({1000, 700}, PixelFormat(0x201cu, TypeUInt8), {}, -1);
    ASSERT_EQ(planes.levelCount(), DataPyramid::levelCountFor({1000, 700}));
    EXPECT_EQ(planes.level(1).plane->size(), (ISize{500, 350}));
    EXPECT_EQ(planes.level(0).dirty.list(IdRed).bounds(), (Rect{0, 0, 1000, 700}));
    EXPECT_EQ(planes.level(0).dirty.list(IdAlpha).bounds(), (Rect{0, 0, 1000, 700}));
    EXPECT_EQ(planes.level(0).dirty.mask(), unsigned(MaskColor | MaskAlpha));

    planes.create({1000, 700}, PixelFormat(0x1cu, TypeUInt8), {}, 256);
    // A last argument of 256 cuts the pyramid short: of the levels a 256 x 256 image would have,
    // just the first is kept.
    EXPECT_EQ(planes.levelCount(), DataPyramid::levelCountFor({1000, 700}) - DataPyramid::levelCountFor({256, 256}) + 1);
    // An empty size still yields one level, of 64 x 64, so level(0) can be used without a check.
    planes.create({0, 0}, PixelFormat(0x1cu, TypeUInt8), {}, -1);
    ASSERT_EQ(planes.levelCount(), 1);
    EXPECT_EQ(planes.level(0).plane->size(), (ISize{64, 64}));
}

TEST(PlanePyramids, ManySeparateCellsCoarsenTheListAndShortListsRefineItAgain)
{
    PlanePyramid planes;
    planes.create({2048, 2048}, PixelFormat(0x1cu, TypeUInt8), {}, -1);
    // New planes start wholly stale. Clearing them leaves the lists to hold just what is
    // invalidated below.
    for (int i = 0; i < planes.levelCount(); ++i)
        planes.level(i).dirty.clear(MaskAllInUse);

    RectList cells; // 150 cells of 64, none touching another
    for (int i = 0; i < 150; ++i)
        cells.add(Rect{(i % 15) * 128 + 1, (i / 15) * 128 + 2, (i % 15) * 128 + 60, (i / 15) * 128 + 40});
    planes.invalidate(cells, 1u << IdRed);
    const PlanePyramid::DirtyRecord& d = planes.level(0).dirty;
    // On a grid of 128 neighbouring cells touch and can merge, which brings the list below 100.
    // The last column ends at 14 * 128 + 60 = 1852 and snaps to 1856 by 64; a 128 grid alone would
    // reach 1920.
    EXPECT_EQ(d.granularity(IdRed), 128);
    EXPECT_LT(d.list(IdRed).size(), 100u);
    EXPECT_EQ(d.list(IdRed).bounds(), (Rect{0, 0, 1856, 1216})); // snapped, within the old bounds
    EXPECT_EQ(d.granularity(IdAlpha), 64); // other groups untouched

    // One rectangle makes a short list, so the grid returns to 64: 1990 lies in the cell from 31 *
    // 64 = 1984 to 2048. Level 1 gets the halved area.
    planes.invalidate(RectList(Rect{1990, 1990, 2000, 2000}), 1u << IdRed);
    EXPECT_EQ(d.granularity(IdRed), 64);
    EXPECT_TRUE(d.list(IdRed).intersects({1984, 1984, 2048, 2048}));
    EXPECT_TRUE(planes.level(1).dirty.list(IdRed).intersects({992, 992, 1024, 1024}));

    // Reading parts back removes them from the groups of the plane's channels only.
    PlanePyramid::DirtyRecord r;
    r.reset(MaskColor | MaskAlpha, {0, 0, 64, 64});
    // The result tells whether anything was removed. Red stands for the colour group, which
    // empties and drops out of the mask, so the same call then returns false.
    EXPECT_TRUE(r.subtract(1u << IdRed, {0, 0, 64, 64}));
    EXPECT_EQ(r.mask(), unsigned(MaskAlpha));
    EXPECT_FALSE(r.subtract(1u << IdRed, {0, 0, 64, 64}));
    // An empty rectangle leaves nothing stale, so no group is reported, whatever mask was passed.
    r.reset(MaskAlpha, {});
    EXPECT_EQ(r.mask(), 0u);
}

} // namespace
