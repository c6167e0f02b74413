/*
 * Checks which box a clipper joins to the bounds it is handed. An item that paints inside maps its
 * image rectangle to the view, widens it to an eight pixel grid and joins the result; an item
 * without that flag joins the caller's box instead. The last test fills a partial mask from a
 * region, reads its rectangle and region back, and expects the bounds to stay as they were.
 */
#include "gpu/PartialDrawMask.h"

#include <gtest/gtest.h>

using namespace Vemra::GPU;

namespace {

struct ClipCase {
    const char* name;
    int flags;
    DRect image;
    IRect start;
    IRect bounds;
};

} // namespace

TEST(ClipperItem, ClipBoundsAddTheMaskOrTheGivenBox)
{
    const IRect given{5, 5, 50, 40};
    // In the first case x runs from 8.5 to 30.2, with the margin 7.5 to 31.2, and on the grid 0 to
    // 32.
    const ClipCase cases[] = {
        {"inside: grown to the grid with a pixel of margin", ClipperItem::PaintInside, {8.5, 16, 30.2, 24}, {},
         {0, 8, 32, 32}},
        {"inside: negative edges round down", ClipperItem::PaintInside, {-3, -9, 1, 1}, {}, {-8, -16, 8, 8}},
        {"inside: joined with what is there", ClipperItem::PaintInside, {8.5, 16, 30.2, 24}, {100, 100, 120, 110},
         {0, 8, 120, 110}},
        {"outside: the given box", 0, {8.5, 16, 30.2, 24}, {}, given},
        {"an empty image rectangle adds nothing", ClipperItem::PaintInside, {}, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const ClipCase& c : cases) {
        ClipperItem clipper(c.flags);
        clipper.SetImageRect(c.image);
        IRect bounds = c.start;
        clipper.ClipBounds(bounds, given);
        EXPECT_EQ(bounds, c.bounds) << c.name;
    }
}

TEST(ClipperItem, TheViewRectangleFollowsTheTransform)
{
    ClipperItem clipper(ClipperItem::PaintInside);
    clipper.SetImageRect({0, 0, 10, 10});
    IRect before;
    clipper.ClipBounds(before, {});
    EXPECT_EQ(before, (IRect{-8, -8, 16, 16}));
    clipper.SetTransform(DAffineTransform::scaleAndShift(2, 2, 20, 0));
    IRect after;
    clipper.ClipBounds(after, {});
    // Scaled and shifted, the rectangle covers 20 to 40 by 0 to 20; the margin and the grid make
    // that 16 to 48 by -8 to 24.
    EXPECT_EQ(after, (IRect{16, -8, 48, 24}));
}

TEST(ClipperItem, ThePartialMaskIsTheRegionDrawnInsideAndKept)
{
    FastViewport::sPartialDrawMask mask;
    RectList region;
    region.add(IRect{10, 10, 20, 20});
    region.add(IRect{40, 0, 50, 5});
    mask.SetRegion(region);
    EXPECT_EQ(mask.Flags(), ClipperItem::PaintInside | ClipperItem::KeepMask);
    EXPECT_EQ(mask.ImageRect(), (DRect{10, 0, 50, 20}));
    EXPECT_EQ(mask.Region().rects(), region.rects());
    IRect bounds{1, 1, 2, 2};
    mask.ClipBounds(bounds, {0, 0, 100, 100});
    EXPECT_EQ(bounds, (IRect{1, 1, 2, 2}));
}
