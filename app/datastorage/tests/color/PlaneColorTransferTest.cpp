/*
 * Checks colour-converting copies between planes, and from raw buffers into planes, against the
 * colour engine run directly on the same pixels. Planes are filled with repeatable patterns, read
 * out before and after the operation, and compared byte for byte. Pixels inside the clipped area
 * must equal the engine's output with alpha carried over separately, and the others must keep
 * their earlier contents. Other tests cover the cases where no conversion takes place, uniform
 * tiles, and inverted CMYK input.
 */
#include "WideGamutProfile.h"

#include "datastorage/ChannelProcessing.h"
#include "datastorage/ColorProcessing.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"

#include "cmm/BuiltinProfiles.h"
#include "cmm/ProcessorFactory.h"
#include "pixelformat/ColorFormatCode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace Vemra::DataStorage;
using Vemra::CMM::cProfile;
using Rect = Vemra::Detail::RectT<int>;
using Bytes = std::vector<unsigned char>;

namespace {

// Deterministic samples spread over the whole range of the type; the tile at (1, 1) is one
// colour, so the copy meets uniform and mixed source tiles.
void fillPattern(PixelPlane& plane, unsigned seed)
{
    // MaskAllSlots includes alpha, so the pattern covers that channel as well as the colours.
    const PixelFormat format = plane.pixelFormat(MaskAllSlots);
    const ISize size = plane.size();
    Bytes buffer(size_t(size.width) * size.height * format.pixelSize);
    // The same seed gives the same samples on each run. Source and target use different seeds so
    // that a copied pixel can be told from a kept one.
    uint32_t state = seed * 2654435761u + 1u;
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            // Tiles are 64 samples wide and high. In a plane of 128 by 128 this block is tile
            // index 3, which the uniform tile test relies on.
            const bool flat = x >= 64 && x < 128 && y >= 64 && y < 128;
            unsigned char* pixel = &buffer[(size_t(y) * size.width + x) * format.pixelSize];
            for (int e = 0; e < format.count; ++e) {
                state = state * 1664525u + 1013904223u;
                // The upper 24 bits are used because the low bits of such a generator repeat after
                // short periods. Dividing by 2^24 keeps u below 1, so the rounding below can't
                // exceed 255 or 65535. Each channel of the flat tile gets its own constant: 0.3,
                // 0.4, 0.5 and so on.
                const double u = flat ? 0.3 + 0.1 * e : double(state >> 8) / double(1u << 24);
                unsigned char* p = pixel + format.offsets[e];
                switch (format.entries[e].type) {
                case TypeUInt8: *p = uint8_t(u * 255.0 + 0.5); break;
                case TypeUInt16: { const uint16_t v = uint16_t(u * 65535.0 + 0.5); std::memcpy(p, &v, 2); break; }
                // Types other than 8 and 16 bits are written as 4-byte floats, so this helper must
                // not be given a plane of doubles.
                default: { const float v = float(u); std::memcpy(p, &v, 4); break; }
                }
            }
        }
    }
    tSetData(plane, plane.rect(), buffer.data(), 0, format);
}

// Returns the plane as tightly packed pixels in the requested format. Sample types are converted
// on the way, which lets planes of different types be compared in one common layout.
Bytes readAll(const PixelPlane& plane, const PixelFormat& format)
{
    Bytes out(size_t(plane.size().width) * plane.size().height * format.pixelSize);
    tGetData(plane, plane.rect(), out.data(), 0, format);
    return out;
}

// The source's colours converted by the engine itself, pixel for pixel, with the program's
// default transform (perceptual, black-point compensation).
Bytes engineConverted(const PixelPlane& source, const cProfile* from, const PixelFormat& to, const cProfile* toProfile)
{
    // Alpha is left out here: the copy must carry it over without sending it through the colour
    // transform, and it is compared on its own.
    const PixelFormat colors = source.pixelFormat(MaskColor);
    const Bytes in = readAll(source, colors);
    const size_t count = size_t(source.size().width) * source.size().height;
    Bytes out(count * to.pixelSize);
    Vemra::CMM::sXFormOptions options;
    options.flags = Vemra::CMM::kBlackPointCompensation;
    // The processor is created straight from the profiles instead of through makeColorProcessing,
    // so the expectation doesn't rest on the code that chooses profiles for the copy.
    const auto processing =
        create_cmm_processing(from, code_from_pixel_format(colors), toProfile, code_from_pixel_format(to), 0, options);
    // ASSERT_TRUE can't be used in a function that returns a value. On failure the test is marked
    // and the zero-filled buffer is returned, so the null processor is never called.
    EXPECT_TRUE(processing);
    if (processing)
        processing->process(in.data(), out.data(), int(count));
    return out;
}

// One end of a copy: channel mask, sample type and profile. Working means that the plane is
// created without any profile.
struct Side {
    unsigned mask;
    int type;
    enum Profile { Working, SRGB, Wide, Press } profile;
};

// The profiles are built once on first use and kept, so two planes asking for the same one hold
// the same object. Working falls through to the default and gives an empty pointer.
cProfile::ptr_t profileOf(Side::Profile p)
{
    static const cProfile::ptr_t srgb = Vemra::CMM::BuildSRGBProfile();
    static const cProfile::ptr_t wide = wideGamutProfile();
    static const cProfile::ptr_t press = Vemra::CMM::BuildCMYKProfile();
    switch (p) {
    case Side::SRGB: return srgb;
    case Side::Wide: return wide;
    case Side::Press: return press;
    default: return {};
    }
}

struct CopyCase {
    const char* name;
    Side from;
    Side to;
};

// Every pixel of the target after convertFrom: converted colour and copied alpha where the
// clipped source rectangle lands, the earlier contents elsewhere.
void expectConvertedCopy(const CopyCase& c, const Rect& srcRect, IPoint dst, bool throughPyramid)
{
    SCOPED_TRACE(c.name);
    // Neither size is a multiple of 64, so partial tiles occur at the right and bottom. The target
    // is also smaller than the source, so even a copy of the whole plane gets clipped.
    PixelPlane source(c.from.mask, c.from.type, {150, 130}, profileOf(c.from.profile));
    PixelPlane target(c.to.mask, c.to.type, {140, 120}, profileOf(c.to.profile));
    fillPattern(source, 1);
    fillPattern(target, 2);

    const PixelFormat targetColors = target.pixelFormat(MaskColor);
    // Alpha is read in the target's sample type on both sides, so an 8-bit source can be compared
    // with a 16-bit target.
    const PixelFormat alpha(MaskAlpha, c.to.type);
    // Alpha is copied when both planes have it. Otherwise the target's alpha must read the same as
    // before.
    const bool withAlpha = source.hasChannel(IdAlpha) && target.hasChannel(IdAlpha);
    // These snapshots have to be taken before convertFrom, which changes the target in place.
    const Bytes before = readAll(target, targetColors);
    const Bytes beforeAlpha = readAll(target, alpha);
    // A plane without a profile must behave as if it carried the working profile of its model, so
    // the engine is given that profile by name.
    const cProfile::ptr_t from = c.from.profile == Side::Working ? workingProfile(colorModelOfMask(c.from.mask))
                                                                  : profileOf(c.from.profile);
    const cProfile::ptr_t to = c.to.profile == Side::Working ? workingProfile(colorModelOfMask(c.to.mask))
                                                              : profileOf(c.to.profile);
    const Bytes converted = engineConverted(source, from.get(), targetColors, to.get());
    const Bytes sourceAlpha = readAll(source, alpha);

    if (throughPyramid)
        target.convertFrom(DataPyramid(source), srcRect, dst);
    else
        target.convertFrom(source, srcRect, dst);

    const Bytes after = readAll(target, targetColors);
    const Bytes afterAlpha = readAll(target, alpha);
    const Rect inside = srcRect.intersected(source.rect());
    const size_t px = size_t(targetColors.pixelSize), ax = size_t(alpha.pixelSize);
    int mismatches = 0;
    for (int y = 0; y < target.size().height && mismatches < 5; ++y) {
        for (int x = 0; x < target.size().width && mismatches < 5; ++x) {
            // dst is where the corner of the unclipped source rectangle lands. With srcRect.x0 =
            // -20 and dst.x = 5, target column 25 receives source column 0, and columns 5 to 24
            // stay as they were. Placing the clipped rectangle at dst instead would shift the
            // picture by 20.
            const int sx = x - dst.x + srcRect.x0, sy = y - dst.y + srcRect.y0;
            const bool copied = sx >= inside.x0 && sx < inside.x1 && sy >= inside.y0 && sy < inside.y1;
            const size_t t = size_t(y) * target.size().width + x;
            // Outside the copied area sx or sy can be negative and this index is then meaningless,
            // so it may be used only when copied is true.
            const size_t s = size_t(sy) * source.size().width + sx;
            const unsigned char* want = copied ? &converted[s * px] : &before[t * px];
            const unsigned char* wantAlpha = copied && withAlpha ? &sourceAlpha[s * ax] : &beforeAlpha[t * ax];
            // Bytes are compared, floats included, so the copy has to match the engine exactly and
            // not just closely.
            if (std::memcmp(&after[t * px], want, px) != 0 || std::memcmp(&afterAlpha[t * ax], wantAlpha, ax) != 0) {
                // Reporting stops after five pixels, because one wrong offset would otherwise
                // produce thousands of messages.
                ADD_FAILURE() << "pixel (" << x << ", " << y << ")" << (copied ? " copied" : " kept");
                ++mismatches;
            }
        }
    }
}

// Later tests pick cases 0, 5, 7 and 8 by position. New cases belong at the end, or those indices
// must be adjusted.
const CopyCase copyCases[] = {
    {"sRGB 8 with alpha to wide gamut 8 with alpha", {MaskRGB | MaskAlpha, TypeUInt8, Side::SRGB},
     {MaskRGB | MaskAlpha, TypeUInt8, Side::Wide}},
    {"sRGB 16 to wide gamut 16", {MaskRGB, TypeUInt16, Side::SRGB}, {MaskRGB, TypeUInt16, Side::Wide}},
    {"sRGB float with alpha to wide gamut float with alpha", {MaskRGB | MaskAlpha, TypeFloat, Side::SRGB},
     {MaskRGB | MaskAlpha, TypeFloat, Side::Wide}},
    {"wide gamut 8 to 16-bit sRGB with alpha the source lacks", {MaskRGB, TypeUInt8, Side::Wide},
     {MaskRGB | MaskAlpha, TypeUInt16, Side::SRGB}},
    {"working RGB 8 to working CMYK 8", {MaskRGB, TypeUInt8, Side::Working}, {MaskCMYK, TypeUInt8, Side::Working}},
    {"RGB 16 with alpha to the press CMYK 16 with alpha", {MaskRGB | MaskAlpha, TypeUInt16, Side::SRGB},
     {MaskCMYK | MaskAlpha, TypeUInt16, Side::Press}},
    {"RGB float to the press CMYK 8 with alpha", {MaskRGB | MaskAlpha, TypeFloat, Side::Wide},
     {MaskCMYK | MaskAlpha, TypeUInt8, Side::Press}},
    {"press CMYK 8 with alpha to sRGB 8 with alpha", {MaskCMYK | MaskAlpha, TypeUInt8, Side::Press},
     {MaskRGB | MaskAlpha, TypeUInt8, Side::SRGB}},
    {"press CMYK 16 to RGB float", {MaskCMYK, TypeUInt16, Side::Press}, {MaskRGB, TypeFloat, Side::Wide}},
    {"working gray 8 to sRGB 16", {MaskGray, TypeUInt8, Side::Working}, {MaskRGB, TypeUInt16, Side::SRGB}},
    {"working Lab 16 to sRGB 8", {MaskLab, TypeUInt16, Side::Working}, {MaskRGB, TypeUInt8, Side::SRGB}},
};

TEST(PlaneColorTransfer, WholePlaneEqualsTheEngine)
{
    for (const CopyCase& c : copyCases)
        expectConvertedCopy(c, {0, 0, 150, 130}, {0, 0}, false);
}

TEST(PlaneColorTransfer, ClippedRectanglesEqualTheEngine)
{
    struct Placement {
        Rect srcRect;
        IPoint dst;
    };
    // The last position lies 47 below the largest int, so adding the width of 150 to it in int
    // arithmetic would overflow. Clipping has to avoid that sum.
    const Placement placements[] = {
        {{-20, 10, 140, 200}, {5, -7}},   // source rectangle beyond three edges, target beyond the top
        {{30, 20, 95, 84}, {70, 60}},     // unaligned blocks across target tiles, cut at the far edges
        {{64, 64, 128, 128}, {0, 0}},     // the uniform tile onto a whole target tile
        {{0, 0, 150, 130}, {-1000, 0}},   // lands wholly outside: nothing changes
        {{10, 10, 10, 50}, {0, 0}},       // empty
        {{0, 0, 150, 130}, {2147483600, 2147483600}}, // far positions do not wrap
    };
    // These three cover RGB to RGB, RGB to CMYK and CMYK to RGB, each with alpha on both sides.
    for (const CopyCase& c : {copyCases[0], copyCases[5], copyCases[7]})
        for (const Placement& p : placements)
            expectConvertedCopy(c, p.srcRect, p.dst, false);
}

TEST(PlaneColorTransfer, PyramidLevelZeroEqualsTheEngine)
{
    expectConvertedCopy(copyCases[0], {-5, 3, 120, 100}, {9, 0}, true);
    expectConvertedCopy(copyCases[8], {0, 0, 150, 130}, {0, 0}, true);
}

TEST(PlaneColorTransfer, SameProfileCopiesSamplesUnchanged)
{
    const cProfile::ptr_t srgb = profileOf(Side::SRGB);
    PixelPlane source(MaskRGB | MaskAlpha, TypeUInt8, {100, 70}, srgb);
    PixelPlane target(MaskRGB | MaskAlpha, TypeUInt8, {100, 70}, srgb);
    fillPattern(source, 3);
    target.convertFrom(source, {0, 0, 100, 70}, {0, 0});
    EXPECT_EQ(readAll(target, target.pixelFormat(MaskAllSlots)), readAll(source, source.pixelFormat(MaskAllSlots)));
    // Equal channel pointers show that no samples were duplicated when the whole plane is taken
    // over at the same position, size and format.
    EXPECT_EQ(target.channel(IdRed), source.channel(IdRed)) << "a whole equal plane is shared";
}

TEST(PlaneColorTransfer, MissingProfilesStandForTheWorkingProfile)
{
    // sRGB is the RGB working profile: a plane without profile and an sRGB plane need no
    // conversion between them.
    PixelPlane source(MaskRGB, TypeUInt16, {70, 70});
    PixelPlane target(MaskRGB, TypeUInt16, {70, 70}, workingProfile(ColorModelRGB));
    fillPattern(source, 4);
    // The offset of (3, 3) makes this a partial copy: 67 by 67 pixels land and the last three
    // source rows and columns are cut off.
    target.convertFrom(source, {0, 0, 70, 70}, {3, 3});
    PixelPlane shifted(MaskRGB, TypeUInt16, {70, 70});
    // copyRect does no colour conversion, so equal contents show that convertFrom did none either.
    // Both targets start out alike, which makes the uncovered border comparable too.
    shifted.copyRect(source, MaskRGB, {0, 0, 70, 70}, {3, 3});
    EXPECT_EQ(readAll(target, target.pixelFormat(MaskRGB)), readAll(shifted, shifted.pixelFormat(MaskRGB)));
}

TEST(PlaneColorTransfer, UniformSourceTileGivesAConstantTargetTile)
{
    PixelPlane source(MaskRGB, TypeUInt8, {128, 128}, profileOf(Side::SRGB));
    PixelPlane target(MaskCMYK, TypeUInt8, {128, 128}, profileOf(Side::Press));
    fillPattern(source, 5);
    // Guards the premise: if the source tile weren't stored as uniform, the checks below would say
    // nothing about how uniform tiles are handled.
    ASSERT_TRUE(source.channel(IdRed)->isTileUniform(3));
    // Source tile 3 is moved exactly onto target tile 0, so the result can stay a single value per
    // channel.
    target.convertFrom(source, {64, 64, 128, 128}, {0, 0});

    const PixelFormat cmyk(MaskCMYK, TypeUInt8);
    const Bytes converted = engineConverted(source, profileOf(Side::SRGB).get(), cmyk, profileOf(Side::Press).get());
    // Any pixel of the flat tile would do. This is its first, at (64, 64), with four bytes per
    // CMYK pixel.
    const unsigned char* flat = &converted[(size_t(64) * 128 + 64) * 4];
    for (int id = IdCyan; id <= IdBlack; ++id) {
        SCOPED_TRACE(id);
        const DataChannel& ch = *target.channel(id);
        // Uniformity is established before tileValue reads the tile's single value.
        ASSERT_TRUE(ch.isTileUniform(0));
        uint8_t v = 0;
        ch.tileValue(0, &v);
        EXPECT_EQ(v, flat[id - IdCyan]);
        ASSERT_TRUE(ch.isTileUniform(1));
        ch.tileValue(1, &v);
        EXPECT_EQ(v, 0) << "outside the copy";
    }
}

TEST(PlaneColorTransfer, MixedSampleTypesCopyUnchanged)
{
    // The engine has no pixel format for red in 8 bits beside green and blue in 16: every
    // channel is copied as it is (converted to the target's sample type).
    const PixelFormat::Entry entries[] = {{IdRed, TypeUInt8}, {IdGreen, TypeUInt16}, {IdBlue, TypeUInt16}, {-1, 0}};
    // The two profiles differ on purpose. A conversion would change the samples, so equality below
    // shows that the copy fell back to plain channel copying.
    PixelPlane source(PixelFormat(entries), {40, 40}, profileOf(Side::SRGB));
    PixelPlane target(MaskRGB, TypeUInt16, {40, 40}, profileOf(Side::Wide));
    fillPattern(source, 6);
    target.convertFrom(source, {0, 0, 40, 40}, {0, 0});
    const PixelFormat rgb16(MaskRGB, TypeUInt16);
    // Reading the source as 16-bit RGB widens its 8-bit red, the same sample type conversion the
    // target channel went through.
    EXPECT_EQ(readAll(target, rgb16), readAll(source, rgb16));
}

TEST(PlaneColorTransfer, InvertedHostCmykConvertsAfterInversionInPlace)
{
    // CMYK arrives from the host as complements (0 = full ink); inverting in place first
    // makes the copy see ink amounts, as the engine expects them.
    PixelPlane host(MaskCMYK, TypeUInt8, {90, 70}, profileOf(Side::Press));
    fillPattern(host, 7);
    // The copy is inverted while host has to keep its complements. writableChannel must therefore
    // give inks samples of its own before they are changed.
    PixelPlane inks(host);
    for (int id = IdCyan; id <= IdBlack; ++id) {
        DataChannel* ch = inks.writableChannel(id);
        const auto invert = createInvertProcessing(ch->type(), ch->type());
        ASSERT_TRUE(invert);
        // The same channel is source and target, so the inversion runs in place over the whole
        // channel rectangle.
        applyToChannels(invert.get(), ChannelTarget{ch, RectList(ch->rect())}, ChannelSource{ch}, nullptr);
    }
    const PixelFormat cmyk(MaskCMYK, TypeUInt8);
    const Bytes complements = readAll(host, cmyk);
    // The expectation is computed from host after the inversion. Had the change reached host as
    // well, complementing it again would give the original samples and the comparison would fail.
    Bytes expectedInks = complements;
    for (unsigned char& v : expectedInks)
        v = uint8_t(255 - v);
    ASSERT_EQ(readAll(inks, cmyk), expectedInks) << "the host's plane keeps its samples";

    PixelPlane target(MaskRGB, TypeUInt8, {90, 70}, profileOf(Side::SRGB));
    target.convertFrom(inks, inks.rect(), {0, 0});
    const PixelFormat rgb(MaskRGB, TypeUInt8);
    EXPECT_EQ(readAll(target, rgb), engineConverted(inks, profileOf(Side::Press).get(), rgb, profileOf(Side::SRGB).get()));
}

// Describes a raw input buffer by mask and sample type, and the plane it is written into.
struct SetCase {
    const char* name;
    unsigned inMask;
    int inType;
    unsigned planeMask;
    int planeType;
};

TEST(PlaneColorTransfer, SetDataConvertedEqualsTheEngine)
{
    const SetCase cases[] = {
        {"RGBA 8 into CMYK 16 with alpha", MaskRGB | MaskAlpha, TypeUInt8, MaskCMYK | MaskAlpha, TypeUInt16},
        {"RGB float into wide-gamut RGB 8", MaskRGB, TypeFloat, MaskRGB, TypeUInt8},
        {"RGBA 16 into a plane without alpha", MaskRGB | MaskAlpha, TypeUInt16, MaskRGB, TypeUInt16},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        PixelPlane plane(c.planeMask, c.planeType, {70, 60}, profileOf(c.planeMask & MaskCMYK ? Side::Press : Side::Wide));
        fillPattern(plane, 8);
        const PixelFormat in(c.inMask, c.inType);
        // The converted pixels carry alpha whenever the input has it, even if the plane doesn't.
        // In the third case the processor delivers four 16-bit samples per pixel to an RGB plane,
        // and setDataConverted must skip the fourth.
        const PixelFormat out(c.planeMask | (c.inMask & MaskAlpha), c.planeType);
        cProfile::ptr_t from = profileOf(Side::SRGB);
        cProfile::ptr_t to = plane.profile().ref();
        const auto processing = makeColorProcessing(in, from, out, to);
        ASSERT_TRUE(processing);

        // A rectangle beyond the top left, written with stride 0 (its own width).
        const Rect rect{-10, -5, 80, 50};
        // A temporary plane of the rectangle's size, 90 by 55, serves to generate the input pixels
        // in the buffer's layout.
        PixelPlane pattern(c.inMask, c.inType, {rect.width(), rect.height()});
        fillPattern(pattern, 9);
        const Bytes buffer = readAll(pattern, in);
        const size_t count = buffer.size() / size_t(in.pixelSize);
        Bytes converted(count * out.pixelSize);
        processing->process(buffer.data(), converted.data(), int(count));

        const PixelFormat planeFormat = plane.pixelFormat(MaskAllSlots);
        // Rows 50 to 59 lie below the rectangle and are later checked against this snapshot.
        const Bytes before = readAll(plane, planeFormat);
        plane.setDataConverted(rect, buffer.data(), 0, processing);
        const Bytes after = readAll(plane, planeFormat);

        // The converted pixels read back in the plane's own layout.
        PixelPlane expected(planeFormat, {rect.width(), rect.height()});
        // Passing the converted pixels through a plane of the target's layout drops channels it
        // lacks and orders the rest as it does, so both sides can be compared as raw bytes.
        tSetData(expected, expected.rect(), converted.data(), 0, out);
        const Bytes expectedPixels = readAll(expected, planeFormat);
        const size_t px = size_t(planeFormat.pixelSize);
        int mismatches = 0;
        for (int y = 0; y < 60 && mismatches < 5; ++y) {
            for (int x = 0; x < 70 && mismatches < 5; ++x) {
                // The rectangle starts at negative coordinates, so its left and top edges need no
                // test here.
                const bool written = x < rect.x1 && y < rect.y1;
                // Buffer positions count from the unclipped corner: plane pixel (0, 0) is buffer
                // pixel (10, 5), at index 5 * 90 + 10 = 460.
                const unsigned char* want = written
                    ? &expectedPixels[(size_t(y - rect.y0) * rect.width() + size_t(x - rect.x0)) * px]
                    : &before[(size_t(y) * 70 + x) * px];
                if (std::memcmp(&after[(size_t(y) * 70 + x) * px], want, px) != 0) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
                    ++mismatches;
                }
            }
        }
    }
}

TEST(PlaneColorTransfer, SetDataConvertedWithoutProcessingOrOutsideWritesNothing)
{
    PixelPlane plane(MaskRGB, TypeUInt8, {64, 64}, profileOf(Side::Wide));
    fillPattern(plane, 10);
    const PixelFormat rgb(MaskRGB, TypeUInt8);
    const Bytes before = readAll(plane, rgb);
    cProfile::ptr_t from = profileOf(Side::SRGB), to = plane.profile().ref();
    const auto processing = makeColorProcessing(rgb, from, rgb, to);
    ASSERT_TRUE(processing);
    // Packed 8-bit RGB for 64 by 64 pixels, the size of each rectangle passed below.
    const Bytes buffer(64 * 64 * 3, 200);
    // An empty processing pointer is accepted and writes nothing; the buffer isn't stored
    // unconverted instead.
    plane.setDataConverted({0, 0, 64, 64}, buffer.data(), 0, {});
    // Rectangles exclude their right and bottom edges. This one starts at the first column past
    // the plane and the next one ends just before pixel (0, 0), so an error of one in the clipping
    // would change samples.
    plane.setDataConverted({64, 0, 128, 64}, buffer.data(), 0, processing);
    plane.setDataConverted({-64, -64, 0, 0}, buffer.data(), 0, processing);
    EXPECT_EQ(readAll(plane, rgb), before);
}

} // namespace
