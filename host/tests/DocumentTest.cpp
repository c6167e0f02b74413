/*
 * Pins down what the in-memory picture promises its users: how planes are counted and sized, how
 * rectangles are copied in and out, how it is resized, and how it is saved and put back. Several
 * tests fill a document with a pattern, run one operation and work out by index arithmetic where a
 * sample must have come from. A plane holds its samples row by row, while the buffers of readRect
 * and writeRect hold the chosen planes interleaved. Refused calls are checked for the exception
 * type, and in places for leaving the document unchanged.
 */
#include "host/Document.h"

#include "TestImages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <numeric>

using namespace Vemra::Host;
using Vemra::Host::Testing::fillPattern;
using Vemra::Host::Testing::sameSamples;

// Transparency adds one plane after the colour planes and turns the background into an ordinary
// layer, so an opaque document reports 0 layers plus a background and a transparent one reports 1
// layer without it.
TEST(Document, PlanesFollowModeAndTransparency)
{
    struct Case {
        ColorMode mode;
        bool alpha;
        int planes;
    };
    for (const Case c : {Case{ColorMode::Grayscale, false, 1}, Case{ColorMode::Grayscale, true, 2},
                         Case{ColorMode::RGB, false, 3}, Case{ColorMode::RGB, true, 4}, Case{ColorMode::CMYK, false, 4},
                         Case{ColorMode::CMYK, true, 5}, Case{ColorMode::Lab, false, 3}, Case{ColorMode::Lab, true, 4}}) {
        Document d(3, 2, c.mode, SampleDepth::Bits16, c.alpha);
        EXPECT_EQ(d.planeCount(), c.planes) << colorModeName(c.mode);
        // The last valid index is planes - 1; its plane holds 3 x 2 samples of 2 bytes, 12 bytes
        // in all.
        EXPECT_EQ(d.planeBytes(c.planes - 1).size(), 3u * 2u * 2u);
        EXPECT_THROW(d.planeBytes(c.planes), std::out_of_range);
        EXPECT_EQ(d.layerCount(), c.alpha ? 1 : 0);
        EXPECT_EQ(d.hasBackgroundLayer(), !c.alpha);
    }
}

TEST(Document, RefusesUnsupportedModesAndSizes)
{
    // Two exception types are kept apart: invalid_argument for a mode and depth that do not go
    // together or a side below 1, length_error for a picture that is too large.
    EXPECT_THROW(Document(4, 4, ColorMode::CMYK, SampleDepth::Float32, false), std::invalid_argument);
    EXPECT_THROW(Document(4, 4, ColorMode::Lab, SampleDepth::Float32, false), std::invalid_argument);
    EXPECT_NO_THROW(Document(4, 4, ColorMode::Grayscale, SampleDepth::Float32, true));
    EXPECT_THROW(Document(0, 4, ColorMode::RGB, SampleDepth::Bits8, false), std::invalid_argument);
    EXPECT_THROW(Document(4, -1, ColorMode::RGB, SampleDepth::Bits8, false), std::invalid_argument);
    // One pixel over the side limit but one row high, so the side check has to catch it, not the
    // pixel count.
    EXPECT_THROW(Document(300001, 1, ColorMode::RGB, SampleDepth::Bits8, false), std::length_error);
    // Each side within the limit, the product (9e10 pixels) far beyond it: refused before allocating.
    EXPECT_THROW(Document(300000, 300000, ColorMode::RGB, SampleDepth::Bits8, false), std::length_error);
}

TEST(Document, TypedPlaneMustMatchDepth)
{
    Document d(2, 2, ColorMode::RGB, SampleDepth::Bits16, false);
    // A typed plane counts samples, not bytes: 4 here, although the plane takes 8 bytes.
    EXPECT_EQ(d.plane<std::uint16_t>(0).size(), 4u);
    EXPECT_THROW(d.plane<std::uint8_t>(0), std::invalid_argument);
    EXPECT_THROW(d.plane<float>(0), std::invalid_argument);
}

TEST(Document, ResolutionAndLayersAreChecked)
{
    Document d(2, 2, ColorMode::RGB, SampleDepth::Bits8, false);
    EXPECT_EQ(d.resolution(), (Resolution{72.0, 72.0}));
    d.setResolution({300.0, 150.0});
    EXPECT_EQ(d.resolution(), (Resolution{300.0, 150.0}));
    EXPECT_THROW(d.setResolution({0.0, 72.0}), std::invalid_argument);
    EXPECT_THROW(d.setResolution({72.0, std::numeric_limits<double>::infinity()}), std::invalid_argument);
    // NaN needs its own case because every ordered comparison with it is false: a check written as
    // "refuse if <= 0" would let it through.
    EXPECT_THROW(d.setResolution({std::numeric_limits<double>::quiet_NaN(), 72.0}), std::invalid_argument);
    // The three refused calls must not have stored even their valid half.
    EXPECT_EQ(d.resolution(), (Resolution{300.0, 150.0}));
    d.setLayers(2, true);
    EXPECT_EQ(d.layerCount(), 2);
    EXPECT_TRUE(d.hasBackgroundLayer());
    EXPECT_THROW(d.setLayers(-1, false), std::invalid_argument);
}

// The block filter reads rectangles of chosen planes interleaved, with its own row pitch.
TEST(Document, ReadRectInterleavesChosenPlanes)
{
    for (const SampleDepth depth : {SampleDepth::Bits8, SampleDepth::Bits16, SampleDepth::Float32}) {
        Document d(5, 4, ColorMode::RGB, depth, true);
        fillPattern(d, 3);
        // The order is top, left, bottom, right, with the last two exclusive: 3 rows by 3 columns
        // that touch the document's bottom right corner.
        const PixelRect rect{1, 2, 4, 5};
        const int bps = d.bytesPerSample();
        const std::ptrdiff_t rowBytes = 3 * 2 * bps + 7; // padded and odd: no alignment assumed
        // The spare byte lets the copy start at offset 1, and the filler value shows whether bytes
        // outside the samples were written.
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(rowBytes * 3 + 1), 0xAB);
        d.readRect(rect, 1, 2, buffer.data() + 1, rowBytes);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                for (int p = 0; p < 2; ++p) {
                    // The document is 5 samples wide; with the rectangle at row 1, column 2, its
                    // first sample has index 1 * 5 + 2 = 7.
                    const std::size_t docIndex = std::size_t(rect.top + y) * 5 + std::size_t(rect.left + x);
                    const auto plane = d.planeBytes(1 + p);
                    EXPECT_EQ(0, std::memcmp(buffer.data() + 1 + y * rowBytes + (x * 2 + p) * bps,
                                             plane.data() + docIndex * bps, static_cast<std::size_t>(bps)))
                        << "depth " << static_cast<int>(depth) << " x " << x << " y " << y << " p " << p;
                }
        // The padding after each row is not touched.
        EXPECT_EQ(buffer[1 + 3 * 2 * bps], 0xAB);
    }
}

TEST(Document, WriteRectIsTheInverseOfReadRect)
{
    Document source(6, 5, ColorMode::CMYK, SampleDepth::Bits16, true);
    fillPattern(source, 1);
    Document target(6, 5, ColorMode::CMYK, SampleDepth::Bits16, true);
    // Room for 6 columns of 5 planes at 2 bytes, 60 bytes. The second block is 2 columns wide and
    // fills 20 of them, so the pitch must be honoured and not derived from the rectangle.
    const std::ptrdiff_t rowBytes = 6 * 5 * 2;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(rowBytes * 5));
    // Two blocks, as the block filter sends them, covering the document.
    for (const PixelRect rect : {PixelRect{0, 0, 5, 4}, PixelRect{0, 4, 5, 6}}) {
        source.readRect(rect, 0, 4, buffer.data(), rowBytes);
        target.writeRect(rect, 0, 4, buffer.data(), rowBytes);
    }
    std::string where;
    EXPECT_TRUE(sameSamples(source, target, 0.0, &where)) << where;
}

// Megabyte copies are split over threads by rows: every row lands in place, nothing outside
// the rectangle changes, and the resized planes hold the nearest samples to the last row.
TEST(Document, LargeCopiesAndResizesKeepEveryRowInPlace)
{
    Document source(1500, 1100, ColorMode::RGB, SampleDepth::Bits16, true);
    fillPattern(source, 5);
    // Leaves 7 rows free above and below, 5 columns on the left and 3 on the right, so that a copy
    // running over an edge hits samples that must stay 0.
    const PixelRect rect{7, 5, 1093, 1497};
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(rect.width()) * 4 * 2 + 6;
    std::vector<std::uint8_t> buffer(std::size_t(rowBytes) * std::size_t(rect.height()));
    source.readRect(rect, 0, 3, buffer.data(), rowBytes);

    Document target(1500, 1100, ColorMode::RGB, SampleDepth::Bits16, true);
    target.writeRect(rect, 0, 3, buffer.data(), rowBytes);
    // Mismatches are counted and checked once: an expectation per sample would run 6.6 million
    // times and flood the log on failure.
    std::size_t misplaced = 0;
    for (int p = 0; p < 4; ++p) {
        const auto from = source.plane<std::uint16_t>(p);
        const auto to = target.plane<std::uint16_t>(p);
        for (int y = 0; y < 1100; ++y)
            for (int x = 0; x < 1500; ++x) {
                const std::size_t i = std::size_t(y) * 1500 + std::size_t(x);
                const bool inside = y >= rect.top && y < rect.bottom && x >= rect.left && x < rect.right;
                misplaced += to[i] != (inside ? from[i] : 0);
            }
    }
    EXPECT_EQ(misplaced, 0u);

    Document resized = source;
    resized.resizeNearest(2999, 2201, {300.0, 300.0});
    std::size_t wrong = 0;
    for (int p = 0; p < 4; ++p) {
        const auto from = source.plane<std::uint16_t>(p);
        const auto to = resized.plane<std::uint16_t>(p);
        // Integer form of floor((y + 0.5) * 1100 / 2201), free of floating-point rounding. For the
        // last row, y = 2200, it gives 4401 * 1100 / 4402 = 1099, the last source row; x = 2998
        // likewise gives column 1499.
        for (std::size_t y = 0; y < 2201; ++y)
            for (std::size_t x = 0; x < 2999; ++x)
                wrong += to[y * 2999 + x] != from[((2 * y + 1) * 1100 / (2 * 2201)) * 1500 + (2 * x + 1) * 1500 / (2 * 2999)];
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(Document, RectanglesAndPlanesOutsideAreRefused)
{
    Document d(4, 3, ColorMode::Grayscale, SampleDepth::Bits8, false);
    std::array<std::uint8_t, 64> buffer{};
    struct Case {
        PixelRect rect;
        int lo;
        int hi;
        std::ptrdiff_t rowBytes;
    };
    // In order: bottom past the 3 rows, negative top, right past the 4 columns, no rows, a plane
    // that does not exist, a reversed plane range, and a pitch of 3 bytes for rows of 4.
    for (const Case c : {Case{{0, 0, 4, 4}, 0, 0, 4}, Case{{-1, 0, 2, 2}, 0, 0, 4}, Case{{0, 0, 3, 5}, 0, 0, 8},
                         Case{{1, 1, 1, 2}, 0, 0, 4}, Case{{0, 0, 3, 4}, 0, 1, 8}, Case{{0, 0, 3, 4}, 1, 0, 8},
                         Case{{0, 0, 3, 4}, 0, 0, 3}}) {
        EXPECT_THROW(d.readRect(c.rect, c.lo, c.hi, buffer.data(), c.rowBytes), std::out_of_range);
        EXPECT_THROW(d.writeRect(c.rect, c.lo, c.hi, buffer.data(), c.rowBytes), std::out_of_range);
    }
}

TEST(Document, ResizeNearestPicksTheNearestSamples)
{
    Document d(4, 2, ColorMode::Grayscale, SampleDepth::Bits8, false);
    auto p = d.plane<std::uint8_t>(0);
    std::iota(p.begin(), p.end(), std::uint8_t{10}); // rows 10 11 12 13 / 14 15 16 17
    // Width and height are scaled separately, and the resolution is stored as given, not worked
    // out from the new size.
    d.resizeNearest(2, 4, {144.0, 36.0});
    EXPECT_EQ(d.width(), 2);
    EXPECT_EQ(d.height(), 4);
    EXPECT_EQ(d.resolution(), (Resolution{144.0, 36.0}));
    const auto q = d.plane<std::uint8_t>(0);
    // Columns 1 and 3 (the centres of 0..1 and 2..3), each row twice.
    const std::vector<std::uint8_t> expected{11, 13, 11, 13, 15, 17, 15, 17};
    EXPECT_EQ(std::vector<std::uint8_t>(q.begin(), q.end()), expected);
}

TEST(Document, ResizeKeepsEveryPlaneAndMetadata)
{
    struct Case {
        ColorMode mode;
        SampleDepth depth;
        bool alpha;
        int w, h, newW, newH;
    };
    // A whole-number enlargement, a shrink by uneven factors, a collapse to one pixel and the
    // growth of a single pixel.
    for (const Case c : {Case{ColorMode::RGB, SampleDepth::Bits8, true, 7, 5, 21, 15},
                         Case{ColorMode::CMYK, SampleDepth::Bits16, false, 10, 10, 3, 4},
                         Case{ColorMode::Grayscale, SampleDepth::Float32, true, 9, 3, 1, 1},
                         Case{ColorMode::Lab, SampleDepth::Bits16, true, 1, 1, 5, 2}}) {
        Document d(c.w, c.h, c.mode, c.depth, c.alpha);
        fillPattern(d, 5);
        d.setIccProfile({1, 2, 3});
        d.setTitle("t");
        const Document before = d.snapshot();
        d.resizeNearest(c.newW, c.newH, {300.0, 300.0});
        ASSERT_EQ(d.width(), c.newW);
        ASSERT_EQ(d.height(), c.newH);
        EXPECT_EQ(d.planeCount(), before.planeCount());
        EXPECT_EQ(d.iccProfile(), before.iccProfile());
        EXPECT_EQ(d.title(), "t");
        // Every destination sample comes from the source sample under its centre.
        const int last = d.planeCount() - 1;
        // The last plane is compared, the transparency where there is one, as bytes so that one
        // loop serves all depths.
        const auto a = before.planeBytes(last);
        const auto b = d.planeBytes(last);
        const std::size_t bps = static_cast<std::size_t>(d.bytesPerSample());
        for (int y = 0; y < c.newH; ++y)
            for (int x = 0; x < c.newW; ++x) {
                // Multiplying before dividing keeps exact positions exact: from 10 columns to 3,
                // the centres fall at 1.67, 5 and 8.33, giving columns 1, 5 and 8.
                const std::size_t sx = static_cast<std::size_t>((x + 0.5) * c.w / c.newW);
                const std::size_t sy = static_cast<std::size_t>((y + 0.5) * c.h / c.newH);
                ASSERT_EQ(0, std::memcmp(b.data() + (std::size_t(y) * c.newW + x) * bps,
                                         a.data() + (sy * c.w + sx) * bps, bps))
                    << x << "," << y;
            }
    }
}

TEST(Document, ResizeToTheSameSizeChangesNoSample)
{
    Document d(13, 7, ColorMode::RGB, SampleDepth::Bits16, false);
    fillPattern(d);
    const Document before = d.snapshot();
    // With equal sizes the centre of column x maps to x + 0.5, which truncates to x; the new
    // resolution is all that may differ.
    d.resizeNearest(13, 7, {96.0, 96.0});
    EXPECT_TRUE(sameSamples(before, d));
}

TEST(Document, InvalidResizeChangesNothing)
{
    Document d(4, 4, ColorMode::RGB, SampleDepth::Bits8, false);
    fillPattern(d);
    const Document before = d.snapshot();
    EXPECT_THROW(d.resizeNearest(0, 4, {72.0, 72.0}), std::invalid_argument);
    EXPECT_THROW(d.resizeNearest(400000, 4, {72.0, 72.0}), std::length_error);
    // The size is valid and the resolution is not, so the resolution has to be checked before any
    // plane is replaced.
    EXPECT_THROW(d.resizeNearest(8, 8, {-1.0, 72.0}), std::invalid_argument);
    EXPECT_EQ(d.width(), 4);
    EXPECT_EQ(d.resolution(), (Resolution{72.0, 72.0}));
    EXPECT_TRUE(sameSamples(before, d));
}

// A failed history step puts back everything the step may have changed.
TEST(Document, RestoreUndoesEveryChange)
{
    Document d(6, 4, ColorMode::Lab, SampleDepth::Bits8, false);
    fillPattern(d, 2);
    d.setResolution({240.0, 240.0});
    d.setIccProfile({9, 8, 7});
    d.setTitle("before");
    const Document saved = d.snapshot();

    // Flipping all bits changes the sample whatever the pattern put there. The steps after it
    // touch size, resolution, profile, title and layers, so a field left out of restore shows up
    // below.
    d.plane<std::uint8_t>(1)[3] ^= 0xFF;
    d.resizeNearest(12, 8, {480.0, 480.0});
    d.setIccProfile({});
    d.setTitle("after");
    d.setLayers(3, false);
    d.restore(saved);

    EXPECT_EQ(d.width(), 6);
    EXPECT_EQ(d.height(), 4);
    EXPECT_EQ(d.resolution(), (Resolution{240.0, 240.0}));
    EXPECT_EQ(d.iccProfile(), (std::vector<std::uint8_t>{9, 8, 7}));
    EXPECT_EQ(d.title(), "before");
    // The snapshot was taken before setLayers, so the opaque document's own 0 layers and
    // background must return.
    EXPECT_EQ(d.layerCount(), 0);
    EXPECT_TRUE(d.hasBackgroundLayer());
    EXPECT_TRUE(sameSamples(saved, d));
}

TEST(Document, SnapshotIsIndependentOfTheDocument)
{
    Document d(2, 2, ColorMode::Grayscale, SampleDepth::Bits8, false);
    const Document saved = d.snapshot();
    // A new document is filled with zeros, so a snapshot sharing its samples would show 200 here.
    d.plane<std::uint8_t>(0)[0] = 200;
    EXPECT_EQ(saved.plane<std::uint8_t>(0)[0], 0);
}
