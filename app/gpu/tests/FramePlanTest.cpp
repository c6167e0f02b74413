/*
 * Checks the arithmetic that turns a view into a frame plan and into GL pixel boxes, without a
 * window or a GL context. The first test builds a 400 x 300 ViewTransform for each case, zooms its
 * image about the centre and compares what planFrame() says must be cleared and repainted. The
 * second follows a viewport from widget coordinates through toDevicePixels() to glBoxOf(), which
 * flips the rows because GL counts them from the bottom.
 */
#include "gpu/FramePlan.h"

#include <gtest/gtest.h>

using namespace Vemra::GPU;

namespace {

struct Silent : ViewTransform::Listener {
    void baseImageSet() override {}
    void imageZoomed(double) override {}
    void viewportMoved(DPoint) override {}
    void viewportSized(ISize) override {}
    void repaint(int) override {}
};

} // namespace

TEST(FramePlan, ClearsBesideSmallImagesAndOnlyOnFullRepaintsUnderCoveringOnes)
{
    struct Case {
        const char* name;
        ISize image;
        double zoom;
        bool fullRepaint;
        bool navigator;
        IRect imageRect;
        // With a full repaint the image's size decides clearAll: 400 x 200 covers more than a
        // ninth of the viewport's 120000 pixels and 10 x 10 does not, so the latter leaves
        // clearAll false.
        bool needClear, clearAll, imageSmaller, repaintAll;
    };
    for (const Case& c : {
             // 800 x 400 fitted into 400 x 300: 400 x 200, more than a ninth of the viewport.
             Case{"fitted", {800, 400}, 0.5, false, false, {0, 50, 400, 250}, true, false, true, false},
             Case{"fitted, full", {800, 400}, 0.5, true, false, {0, 50, 400, 250}, true, true, true, true},
             // A small image: only the bands beside it, even on a full repaint.
             Case{"small", {10, 10}, 1, true, false, {195, 145, 205, 155}, true, false, true, true},
             Case{"covering", {1000, 1000}, 1, false, false, {0, 0, 400, 300}, false, false, false, false},
             Case{"covering, full", {1000, 1000}, 1, true, false, {0, 0, 400, 300}, true, true, false, true},
             Case{"navigator", {1000, 1000}, 1, false, true, {0, 0, 400, 300}, true, true, false, true},
             Case{"no image", {0, 0}, 1, false, false, {0, 0, 400, 300}, true, true, false, true},
         }) {
        Silent silent;
        ViewTransform view(silent);
        view.setGeometry({0, 0, 400, 300});
        view.setBaseImageSize(c.image);
        view.resetView(true);
        // Scaled about its own centre the image sits in the middle: 10 x 10 starts at (400 - 10) /
        // 2 = 195 and (300 - 10) / 2 = 145.
        view.setImagePivotScale({c.image.width / 2.0, c.image.height / 2.0}, {c.zoom, c.zoom}, false);
        const FramePlan plan = planFrame(view, c.fullRepaint, c.navigator);
        EXPECT_EQ(plan.imageRect, c.imageRect) << c.name;
        EXPECT_EQ(plan.needClear, c.needClear) << c.name;
        EXPECT_EQ(plan.clearAll, c.clearAll) << c.name;
        EXPECT_EQ(plan.imageSmaller, c.imageSmaller) << c.name;
        EXPECT_EQ(plan.imagePart, c.image.width > 0) << c.name;
        EXPECT_EQ(plan.repaintAll, c.repaintAll) << c.name;
    }
}

TEST(FramePlan, DevicePixelsFollowARealRatio)
{
    // A 400 x 300 viewport in the right half of an 800 x 300 widget.
    const IRect view{0, 0, 400, 300};
    struct Case {
        double ratio;
        IRect device;
        GLBox box;
    };
    for (const Case& c : {
             Case{1, {400, 0, 800, 300}, {400, 0, 400, 300}},
             Case{1.25, {500, 0, 1000, 375}, {500, 0, 500, 375}},
             Case{1.5, {600, 0, 1200, 450}, {600, 0, 600, 450}},
             Case{2, {800, 0, 1600, 600}, {800, 0, 800, 600}},
         }) {
        // The offset of 400 is added before scaling: at 1.25 the left edge is 400 * 1.25 = 500 and
        // the right 800 * 1.25 = 1000.
        const IRect device = toDevicePixels(view, {400, 0}, c.ratio);
        EXPECT_EQ(device, c.device) << c.ratio;
        EXPECT_EQ(glBoxOf(device, 300, c.ratio), c.box) << c.ratio;
    }
    // Rows count from the bottom: a viewport in the top half of a 600-pixel-high widget.
    EXPECT_EQ(glBoxOf(toDevicePixels({0, 0, 100, 100}, {0, 0}, 1.5), 600, 1.5), (GLBox{0, 750, 150, 150}));
}
