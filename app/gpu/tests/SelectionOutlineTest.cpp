// Outlines of masks: which channel is traced, the polylines on pixel edges, the line lists per
// view and the tiles they are spread over.

#include "gpu/SelectionOutline.h"

#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using namespace Vemra::GPU;
using namespace Vemra::DataStorage;

// A plane of the channels in mask, each sample given by value(id, x, y).
PixelPlane maskPlane(unsigned mask, int type, ISize size, const std::function<int(int, int, int)>& value)
{
    const PixelFormat format(mask, type);
    PixelPlane plane(format, size);
    const int bytes = type == TypeUInt16 ? 2 : 1;
    // Samples are packed pixel by pixel in the order of format.entries, with no gap between rows.
    // The callback gets the channel's id, not its position k.
    std::vector<uint8_t> pixels(size_t(size.width) * size_t(size.height) * size_t(format.count) * size_t(bytes));
    size_t at = 0;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            for (int k = 0; k < format.count; ++k) {
                const int v = value(format.entries[k].id, x, y);
                if (bytes == 2) {
                    const uint16_t s = uint16_t(v);
                    std::memcpy(&pixels[at], &s, 2);
                } else {
                    pixels[at] = uint8_t(v);
                }
                at += size_t(bytes);
            }
    tSetData(plane, plane.rect(), pixels.data(), 0, format);
    return plane;
}

// A gray mask that is 255 inside the rectangle.
PixelPlane square(ISize size, IRect inside)
{
    return maskPlane(1u << 1, TypeUInt8, size, [&](int, int x, int y) {
        return x >= inside.x0 && x < inside.x1 && y >= inside.y0 && y < inside.y1 ? 255 : 0;
    });
}

// Bounds have exclusive right and bottom sides, so the box can be compared directly with the
// rectangle that was filled.
IRect tracedBox(cSelectionOutline& outline, const PixelPlane& plane)
{
    EXPECT_TRUE(outline.BuildFromPlane(plane));
    const DRect b = outline.Bounds();
    return {int(b.x0), int(b.y0), int(b.x1), int(b.y1)};
}

// The point list of one square under a pure zoom. If there is no tile, an empty list is returned,
// so the caller's comparison fails and Tiles()[0] is not read out of range.
std::vector<QPointF> stripAt(double zoom, IRect inside, ISize size)
{
    cSelectionOutline outline;
    outline.BuildFromPlane(square(size, inside));
    outline.UpdateView({0, 0, size.width, size.height}, DAffineTransform::scaleAndShift(zoom, zoom, 0, 0));
    EXPECT_EQ(outline.Tiles().size(), 1u);
    return outline.Tiles().empty() ? std::vector<QPointF>{} : outline.Tiles()[0].strip;
}

TEST(SelectionOutline, AMaskWithNothingAboveHalfHasNoPolylines)
{
    cSelectionOutline outline;
    // 127 lies just under half of 255, so no pixel counts as inside: the build returns false, and
    // there is nothing to add to a repaint region.
    EXPECT_FALSE(outline.BuildFromPlane(maskPlane(1u << 1, TypeUInt8, {20, 20}, [](int, int, int) { return 127; })));
    EXPECT_TRUE(outline.Polylines().empty());
    EXPECT_EQ(outline.Bounds(), DRect{});
    RectList region;
    EXPECT_FALSE(outline.AddRepaint(region, {0, 0, 100, 100}));
}

// Sides 2 to 6 cover pixels 2 to 5, so the strip stops at 5 and repeats its first point to close.
// The full mask has no outside pixels around it, yet closes the same way.
TEST(SelectionOutline, TheOutlineRunsOnTheInsidePixelsAndClosesAlongTheBorder)
{
    // Zoom 1: nothing displaced.
    EXPECT_EQ(stripAt(1, {2, 2, 6, 6}, {10, 10}), (std::vector<QPointF>{{2, 2}, {5, 2}, {5, 5}, {2, 5}, {2, 2}}));
    // A mask full to its border.
    EXPECT_EQ(stripAt(1, {0, 0, 4, 4}, {4, 4}), (std::vector<QPointF>{{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}}));
}

// A far edge lands at (edge - 1 / zoom) * zoom. Edge 6 at zoom 2 gives (6 - 0.5) * 2 = 11, and
// edge 24 at 0.25 gives (24 - 4) * 0.25 = 5. Near edges are just scaled.
TEST(SelectionOutline, FarEdgesMoveWithTheZoomOntoTheLastDisplayedPixel)
{
    // At 2 the right and bottom edges move by +0.5 before scaling.
    EXPECT_EQ(stripAt(2, {2, 2, 6, 6}, {10, 10}), (std::vector<QPointF>{{4, 4}, {11, 4}, {11, 11}, {4, 11}, {4, 4}}));
    // At 0.25 by -3, from the simplified polylines.
    cSelectionOutline outline;
    outline.BuildFromPlane(square({32, 32}, {8, 8, 24, 24}));
    outline.UpdateView({0, 0, 32, 32}, DAffineTransform::scaleAndShift(0.25, 0.25, 0, 0));
    EXPECT_TRUE(outline.UsesSimplified());
    ASSERT_EQ(outline.Tiles().size(), 1u);
    EXPECT_EQ(outline.Tiles()[0].strip, (std::vector<QPointF>{{2, 2}, {5, 2}, {5, 5}, {2, 5}, {2, 2}}));
}

TEST(SelectionOutline, TheMaskChannelIsChosenByTheChannelsPresent)
{
    // The expected channel holds square a and the others hold b, so tracing a wrong channel
    // reports {10, 10, 14, 12}.
    const IRect a{2, 2, 5, 5}, b{10, 10, 14, 12};
    const auto in = [](const IRect& r, int x, int y) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; };
    struct Case {
        const char* name;
        unsigned mask;
        int traced; // the id whose square the outline follows
    };
    // One extra channel beside RGB leaves red in charge, but a second one, bit 14 in 0x601c, makes
    // channel 13 the mask.
    const Case cases[] = {
        {"gray first", (1u << 1) | (1u << 13), 1},
        {"red of RGB with alpha", 0x201cu, 2},
        {"the first of two extra channels", 0x601cu, 13},
        {"a lone channel", 1u << 14, 14},
    };
    for (const Case& c : cases) {
        const PixelPlane plane = maskPlane(c.mask, TypeUInt8, {20, 20}, [&](int id, int x, int y) {
            return in(id == c.traced ? a : b, x, y) ? 255 : 0;
        });
        cSelectionOutline outline;
        EXPECT_EQ(tracedBox(outline, plane), (IRect{2, 2, 5, 5})) << c.name;
    }
}

// Both values exceed 127 as raw 16-bit numbers, so without the conversion the whole plane would
// count as inside.
TEST(SelectionOutline, ASixteenBitMaskIsConvertedFirst)
{
    // 40000 is 156 in 8 bits, 30000 is 117.
    const PixelPlane plane = maskPlane(1u << 1, TypeUInt16, {20, 20},
                                       [](int, int x, int y) { return x >= 4 && x < 8 && y >= 3 && y < 9 ? 40000 : 30000; });
    cSelectionOutline outline;
    EXPECT_EQ(tracedBox(outline, plane), (IRect{4, 3, 8, 9}));
}

TEST(SelectionOutline, ManyPolylinesAreSpreadOverFiftyTiles)
{
    struct Case {
        int dots;
        size_t tiles;
        int perTile; // polylines in the first tile
        bool strips;
    };
    // With 49 polylines each gets its own tile and a closed strip. With 50 or 120 there are 50
    // tiles holding segments, the count per tile being rounded up: 120 / 50 gives 3.
    for (const Case c : {Case{49, 49, 1, true}, Case{50, 50, 1, false}, Case{120, 50, 3, false}}) {
        // Separate 2 x 2 squares, four pixels apart.
        const ISize size{4 * 20, 4 * 8};
        const PixelPlane plane = maskPlane(1u << 1, TypeUInt8, size, [&](int, int x, int y) {
            // n numbers the 4 x 4 cells row by row, 20 to a row. The two empty pixels after each
            // square keep the outlines separate.
            const int n = (y / 4) * 20 + x / 4;
            return n < c.dots && x % 4 < 2 && y % 4 < 2 ? 255 : 0;
        });
        cSelectionOutline outline;
        ASSERT_TRUE(outline.BuildFromPlane(plane));
        ASSERT_EQ(outline.Polylines().size(), size_t(c.dots));
        outline.UpdateView({0, 0, size.width, size.height}, DAffineTransform{});
        ASSERT_EQ(outline.Tiles().size(), c.tiles) << c.dots;
        const auto& first = outline.Tiles()[0];
        EXPECT_EQ(first.strip.size(), c.strips ? 5u : 0u) << c.dots;
        // A closed square is 5 points as a strip but 8 as segments, since its four edges each
        // store both ends.
        EXPECT_EQ(first.segments.size(), c.strips ? 0u : size_t(c.perTile) * 8) << c.dots;
        if (c.dots == 120) {
            EXPECT_EQ(outline.Tiles()[40].flags, 0) << "120 polylines fill 40 tiles of three";
        }
    }
}

TEST(SelectionOutline, TheSameViewTwiceReusesTheTiles)
{
    cSelectionOutline outline;
    outline.BuildFromPlane(square({10, 10}, {2, 2, 6, 6}));
    const DAffineTransform view = DAffineTransform::scaleAndShift(2, 2, 10, 0);
    outline.UpdateView({0, 0, 10, 10}, view);
    // Painted serves as a marker here: it survives if the tiles are kept and is gone once they are
    // built anew.
    outline.Tiles()[0].flags |= cSelectionOutline::Tile::Painted;
    outline.UpdateView({0, 0, 10, 10}, view);
    EXPECT_TRUE(outline.Tiles()[0].flags & cSelectionOutline::Tile::Painted);
    outline.UpdateView({0, 0, 10, 10}, DAffineTransform::scaleAndShift(2, 2, 12, 0));
    EXPECT_FALSE(outline.Tiles()[0].flags & cSelectionOutline::Tile::Painted);
    // The dropped tile's area is repainted with the new one.
    RectList region;
    EXPECT_TRUE(outline.AddRepaint(region, {0, 0, 100, 100}));
    // The old tile spans 2 * 2 + 10 = 14 to 6 * 2 + 10 = 22, the new one, shifted by 12, 16 to 24.
    // Their union is 14 to 24.
    EXPECT_EQ(region.bounds(), (IRect{14, 4, 24, 12}));
}

} // namespace
