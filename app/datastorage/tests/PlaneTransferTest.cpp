/*
 * Moves pixels between interleaved buffers and planes with tSetData and tGetData, and between
 * buffers and single tiles with packPixels and unpackPixels. The round trips write random pixels
 * and expect the same bytes back; the other tests pin conversion, clipping, absent channels and
 * the detaching of shared ones. The cursor tests work below the plane level: a cursor stays on one
 * tile and a start position counts samples along its rows of 64. The last test covers the scratch
 * buffers.
 */
#include "datastorage/PlaneTransfer.h"

#include "StoreTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

using namespace Vemra::DataStorage;
using StoreTest::sampleAt;
using Rect = Vemra::Detail::RectT<int>;

namespace {

// Random samples of the format's entry types (floats on the 1/255 grid mixed with free
// values, integers over their full range).
std::vector<unsigned char> randomPixels(const PixelFormat& f, int count, unsigned seed)
{
    std::vector<unsigned char> buf(size_t(count) * f.pixelSize);
    std::mt19937 rng(seed);
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < f.count; ++k) {
            // memcpy below stores the wider samples because a packed offset need not be aligned
            // for its type.
            unsigned char* p = &buf[size_t(i) * f.pixelSize + f.offsets[k]];
            switch (f.entries[k].type) {
            case TypeUInt8: *p = uint8_t(rng()); break;
            case TypeUInt16: { const uint16_t v = uint16_t(rng()); std::memcpy(p, &v, 2); break; }
            // Every type other than the two integers is written as a 4-byte float from 0 to 1, so
            // this helper does not suit layouts with doubles.
            default: { const float v = float(rng() % 100001) / 100000.0f; std::memcpy(p, &v, 4); }
            }
        }
    }
    return buf;
}

// The buffer and the plane may use different sample types, so that a trip can include a conversion
// there and back.
struct RoundTrip {
    unsigned mask;
    int bufferType;
    int planeType;
};

class PlaneRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(PlaneRoundTrip, WriteThenReadGivesTheSameBytes)
{
    const RoundTrip c = GetParam();
    const PixelFormat format(c.mask, c.bufferType);
    PixelPlane plane(c.mask, c.planeType, {200, 130});
    const Rect rect{10, 20, 160, 110}; // crosses tile edges in both directions
    const auto in = randomPixels(format, rect.width() * rect.height(), c.mask);
    // A row stride of 0 means tightly packed rows; the buffer holds exactly width times height
    // pixels.
    tSetData(plane, rect, in.data(), 0, format);
    // The fill value makes bytes that the read left out differ from the input, apart from a chance
    // match.
    std::vector<unsigned char> out(in.size(), 0xcd);
    tGetData(plane, rect, out.data(), 0, format);
    EXPECT_EQ(in, out);
}

// The plane type is at least as wide as the buffer type in these cases. A narrower plane would
// lose values, and equal bytes could not be expected.
INSTANTIATE_TEST_SUITE_P(Formats, PlaneRoundTrip,
                         ::testing::Values(RoundTrip{MaskGray, -1, -1}, RoundTrip{MaskRGB, -1, -1},
                                           RoundTrip{MaskRGB | MaskAlpha, -1, -1}, RoundTrip{MaskCMYK, -1, -1},
                                           RoundTrip{MaskCMYK | MaskAlpha, -1, -1}, RoundTrip{MaskRGB, -2, -2},
                                           RoundTrip{MaskRGB | MaskAlpha, -2, -2}, RoundTrip{MaskCMYK, -2, -2},
                                           RoundTrip{MaskRGB, -3, -3}, RoundTrip{MaskRGB | MaskAlpha, -3, -3},
                                           RoundTrip{MaskCMYK | MaskAlpha, -3, -3}, RoundTrip{MaskLab, -2, -2},
                                           RoundTrip{MaskRGB | MaskAlpha, -1, -2},
                                           RoundTrip{MaskRGB | MaskAlpha, -1, -3}, RoundTrip{MaskCMYK, -2, -3},
                                           RoundTrip{MaskRGB | MaskAlpha, -2, -3}));

TEST(PlaneTransfer, InterleavedBgraRoundTrip)
{
    const PixelFormat bgra = PixelFormat::bgra8();
    PixelPlane plane(MaskRGB | MaskAlpha, TypeUInt8, {70, 70});
    const auto in = randomPixels(bgra, 70 * 70, 7);
    tSetData(plane, plane.rect(), in.data(), 0, bgra);
    // Byte 0 of a pixel is blue and byte 2 is red. Without these checks, swapping the two on both
    // write and read would still pass the round trip.
    EXPECT_EQ(sampleAt(*plane.channel(IdBlue), 0, 0), in[0]);
    EXPECT_EQ(sampleAt(*plane.channel(IdRed), 0, 0), in[2]);
    std::vector<unsigned char> out(in.size());
    tGetData(plane, plane.rect(), out.data(), 0, bgra);
    EXPECT_EQ(in, out);
}

TEST(PlaneTransfer, EightBitIntoSixteenBitStoresTimes257)
{
    PixelPlane plane(MaskGray, TypeUInt16, {3, 1});
    // Multiplying by 257 maps the full range onto the full range: 255 * 257 = 65535.
    const uint8_t in[3] = {0, 1, 255};
    tSetData(plane, plane.rect(), in, 0, PixelFormat(MaskGray, TypeUInt8));
    EXPECT_EQ(sampleAt(*plane.channel(IdGray), 1, 0), 257);
    EXPECT_EQ(sampleAt(*plane.channel(IdGray), 2, 0), 65535);
}

TEST(PlaneTransfer, ReadClipsToThePlaneAndKeepsTheBufferMapping)
{
    PixelPlane plane(MaskGray, TypeUInt8, {64, 64});
    const uint8_t seven = 7;
    plane.writableChannel(IdGray)->fillRect(plane.rect(), &seven);
    std::vector<uint8_t> buf(100 * 100, 0xee);
    // The rectangle starts 50 samples outside the plane, so plane sample (0, 0) lands at row 50,
    // column 50 of the 100-wide buffer. Clipping must not shift it to the start, and the bytes
    // outside keep 0xee.
    tGetData(plane, {-50, -50, 50, 50}, buf.data(), 0, PixelFormat(MaskGray, TypeUInt8));
    EXPECT_EQ(buf[49 * 100 + 49], 0xee);
    EXPECT_EQ(buf[50 * 100 + 49], 0xee);
    EXPECT_EQ(buf[50 * 100 + 50], 7);
    EXPECT_EQ(buf[99 * 100 + 99], 7);
    std::vector<uint8_t> untouched(100, 0xee);
    // This rectangle begins at column 64, just past the last one, so nothing is written.
    tGetData(plane, {64, 0, 164, 1}, untouched.data(), 0, PixelFormat(MaskGray, TypeUInt8));
    EXPECT_EQ(untouched, std::vector<uint8_t>(100, 0xee));
}

TEST(PlaneTransfer, MissingAlphaReadsOpaqueAndOtherMissingIdsKeepTheirBytes)
{
    PixelPlane plane(MaskRGB, TypeUInt8, {4, 4});
    struct Case {
        int type;
        double opaque;
    };
    for (const Case c : {Case{-1, 255}, Case{-2, 65535}, Case{-3, 1.0}}) {
        const PixelFormat f(MaskRGB | MaskAlpha, c.type);
        std::vector<unsigned char> buf(size_t(16) * f.pixelSize, 0);
        tGetData(plane, plane.rect(), buf.data(), 0, f);
        // Pixel 5 is an arbitrary inner one. Alpha is entry 3, after the three colours, and the
        // buffer began as zeros, so the opaque value must have been written.
        const unsigned char* alpha = &buf[size_t(5) * f.pixelSize + f.offsets[3]];
        double v = 0;
        switch (c.type) {
        case -1: v = *alpha; break;
        case -2: { uint16_t s; std::memcpy(&s, alpha, 2); v = s; break; }
        default: { float s; std::memcpy(&s, alpha, 4); v = s; }
        }
        EXPECT_EQ(v, c.opaque) << c.type;
    }
    const PixelFormat withCyan(MaskGray | (1u << IdCyan), TypeUInt8);
    PixelPlane gray(MaskGray, TypeUInt8, {2, 1});
    // Two pixels of gray and cyan. The plane has no cyan, so bytes 1 and 3 stay as they were while
    // the gray bytes become 0.
    uint8_t buf[4] = {0x11, 0x22, 0x33, 0x44};
    tGetData(gray, gray.rect(), buf, 0, withCyan);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 0x22);
    EXPECT_EQ(buf[3], 0x44);
    // Writing ignores the entry the plane lacks.
    tSetData(gray, gray.rect(), buf, 0, withCyan);
    EXPECT_FALSE(gray.hasChannel(IdCyan));
}

TEST(PlaneTransfer, UniformWrittenTileBecomesTheConstantTile)
{
    PixelPlane plane(MaskGray, TypeUInt8, {128, 64});
    std::vector<uint8_t> buf(128 * 64, 42);
    // The buffer covers two 64 x 64 tiles side by side. This one sample keeps the first from being
    // uniform, while the second is 42 throughout.
    buf[10] = 1; // in tile 0
    tSetData(plane, plane.rect(), buf.data(), 0, PixelFormat(MaskGray, TypeUInt8));
    EXPECT_TRUE(plane.channel(IdGray)->isTileUniform(1));
    EXPECT_FALSE(plane.channel(IdGray)->isTileUniform(0));
}

TEST(PlaneTransfer, WriteDetachesSharedChannels)
{
    PixelPlane a(MaskGray, TypeUInt8, {8, 8});
    PixelPlane b(a);
    const uint8_t v[64] = {9};
    // The write goes to the copy, which must separate its channel first; the original still reads
    // 0.
    tSetData(b, b.rect(), v, 0, PixelFormat(MaskGray, TypeUInt8));
    EXPECT_EQ(sampleAt(*b.channel(IdGray), 0, 0), 9);
    EXPECT_EQ(sampleAt(*a.channel(IdGray), 0, 0), 0);
}

TEST(PlaneTransfer, PackAndUnpackThroughCursors)
{
    DataChannel r({64, 64}, TypeUInt16), g({64, 64}, TypeUInt16);
    StoreTest::fillWith(r, [](int x, int y) { return x + 64 * y; });
    StoreTest::fillWith(g, [](int x, int) { return 1000 + x; });
    PixelFormat f;
    f.append(IdRed, TypeUInt16);
    f.append(IdGreen, TypeUInt16);
    DataChannel::TileReadOnly readers[2] = {DataChannel::TileReadOnly(&r, 0), DataChannel::TileReadOnly(&g, 0)};
    uint16_t pixels[2 * 10];
    // Start 64 + 3 is column 3 of row 1 in the tile, so the first red sample is 3 + 64 = 67 and
    // the first green one 1003. Cursors are given in the order of the layout's entries.
    packPixels(pixels, readers, f, 64 + 3, 10);
    EXPECT_EQ(pixels[0], 67);
    EXPECT_EQ(pixels[1], 1003);
    // Index 18 is the red sample of the tenth pixel: 67 + 9 = 76.
    EXPECT_EQ(pixels[18], 76);

    DataChannel out1({64, 64}, TypeUInt16), out2({64, 64}, TypeUInt16);
    DataChannel::TileReadWrite writers[2] = {DataChannel::TileReadWrite(&out1, 0, 0),
                                             DataChannel::TileReadWrite(&out2, 0, 0)};
    unpackPixels(writers, pixels, f, 5, 10);
    // The write cursors leave their tiles before the samples are read back.
    writers[0].switchTo(-1);
    writers[1].switchTo(-1);
    EXPECT_EQ(sampleAt(out1, 5, 0), 67);
    EXPECT_EQ(sampleAt(out2, 14, 0), 1012);
    EXPECT_EQ(sampleAt(out2, 15, 0), 0);

    const PixelFormat doubles(MaskGray, TypeDouble);
    double untouched = 5.0;
    // A layout of doubles is not packed, and the destination keeps its value.
    packPixels(&untouched, readers, doubles, 0, 1);
    EXPECT_EQ(untouched, 5.0);
}

// RGB and RGBA of every packable type take the one-pass path; a format with a placeholder
// takes the per-channel one. Both must land each sample at its pixel and channel.
TEST(PlaneTransfer, PackAndUnpackWholePixels)
{
    struct Case {
        int type;
        unsigned mask;
        bool placeholder;
    };
    const unsigned rgba = MaskRGB | (1u << IdAlpha);
    for (const Case c : {Case{TypeUInt8, MaskRGB, false}, Case{TypeUInt8, rgba, false}, Case{TypeUInt16, MaskRGB, false},
                         Case{TypeUInt16, rgba, false}, Case{TypeFloat, MaskRGB, false}, Case{TypeFloat, rgba, false},
                         Case{TypeUInt8, rgba, true}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " mask " << c.mask << " placeholder " << c.placeholder);
        // The placeholder layout keeps a gap of one sample where green would be.
        const PixelFormat format = c.placeholder ? PixelFormat(PixelFormat(c.mask, c.type), 1u << IdGreen)
                                                 : PixelFormat(c.mask, c.type);
        const int channels = PixelFormat(c.mask, c.type).count;
        // A deque grows without moving its elements, so the channels keep the addresses that the
        // cursors take below.
        std::deque<DataChannel> in, out;
        for (int k = 0; k < channels; ++k) {
            in.emplace_back(ISize{64, 64}, c.type);
            out.emplace_back(ISize{64, 64}, c.type);
            // Values stay below 200 so that they fit 8 bits and are exact in float; 50 * k tells
            // the channels apart.
            StoreTest::fillWith(in.back(), [k](int x, int y) { return (x + 3 * y + 50 * k) % 200; });
        }
        std::vector<DataChannel::TileReadOnly> readers;
        std::vector<DataChannel::TileReadWrite> writers;
        for (int k = 0; k < channels; ++k) {
            // A placeholder gets no cursor, so the cursor arrays are shorter than the entry list
            // and later entries move up by one.
            if (c.placeholder && k == 1)
                continue;
            readers.emplace_back(&in[k], 0);
            writers.emplace_back(&out[k], 0, 0);
        }
        std::vector<unsigned char> pixels(size_t(format.pixelSize) * 70, 0xee);
        // 70 samples cross the end of a tile row on both sides. Packing starts at row 2, column 5
        // and unpacking at row 9, column 1, so the two runs break at different pixels.
        packPixels(pixels.data(), readers.data(), format, 64 * 2 + 5, 70);
        unpackPixels(writers.data(), pixels.data(), format, 64 * 9 + 1, 70);
        for (DataChannel::TileReadWrite& w : writers)
            w.switchTo(-1);
        for (int k = 0; k < channels; ++k) {
            const bool skipped = c.placeholder && k == 1;
            // Pixel 58 is the last of source row 2, as 5 + 58 = 63. Pixel 69 is the last of the
            // run: source column 10 of row 3, target column 6 of row 10.
            for (int i : {0, 1, 58, 69}) {
                const int x = (5 + i) % 64, y = 2 + (5 + i) / 64;
                const int tx = (1 + i) % 64, ty = 9 + (1 + i) / 64;
                EXPECT_EQ(sampleAt(out[k], tx, ty), skipped ? 0 : (x + 3 * y + 50 * k) % 200) << "channel " << k << " pixel " << i;
            }
            // Row 11 lies past the end of the run and must stay 0.
            EXPECT_EQ(sampleAt(out[k], 7, 10 + 1), 0);
        }
        // Packing leaves the gap alone, so its byte still holds the fill value.
        if (c.placeholder)
            EXPECT_EQ(pixels[format.offsets[1]], 0xee);
    }
}

TEST(PlaneTransfer, ScratchBuffersGrowAndStay)
{
    void* small = scratchBufferA(10, true);
    ASSERT_NE(small, nullptr);
    void* big = scratchBufferA(100000, false);
    // Writing the last byte exercises the full size that was asked for.
    static_cast<unsigned char*>(big)[99999] = 1;
    // A smaller request returns the same memory, so two users of buffer A at one time would
    // overwrite each other. Buffer B is separate.
    EXPECT_EQ(scratchBufferA(10, false), big);
    EXPECT_NE(scratchBufferB(10, false), big);
    // The flag asks for zeroed memory, checked here at the last byte.
    const auto* zeroed = static_cast<unsigned char*>(scratchBufferB(70000, true));
    EXPECT_EQ(zeroed[69999], 0);
}

} // namespace
