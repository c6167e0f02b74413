/*
 * Drives a ViewTransform through changes of viewport, image, pivot and scale, and checks the
 * offset it derives and the calls it makes on its listener. The offset is in viewport pixels:
 * pivot * scale minus half the viewport, unless an axis is clamped or centred. The requested pivot
 * and scale are kept beside those in effect, and a new geometry is worked out from the requested
 * ones. In show() the geometry and the image size come first and resetView(true) makes them take
 * effect; the recorder is then emptied, so that the set-up does not appear among a test's events.
 */
#include "gpu/ViewTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Vemra::GPU;

namespace {

// Turns the listener calls into strings, so that a test can compare which calls came and in what
// order.
struct Recorder : ViewTransform::Listener {
    std::vector<std::string> events;
    void baseImageSet() override { events.push_back("base"); }
    void imageZoomed(double zoom) override { events.push_back("zoom " + std::to_string(zoom)); }
    void viewportMoved(DPoint) override { events.push_back("moved"); }
    void viewportSized(ISize s) override
    {
        events.push_back("sized " + std::to_string(s.width) + "x" + std::to_string(s.height));
    }
    void repaint(int deferMs) override { events.push_back("repaint " + std::to_string(deferMs)); }
};

// A live view of an image in a 400 x 300 viewport.
struct LiveView : ::testing::Test {
    // Declared before the view, which is handed the recorder when it is built; in this order the
    // recorder also outlives it.
    Recorder recorder;
    ViewTransform view{recorder};

    void show(ISize image, IRect viewport = {0, 0, 400, 300})
    {
        view.setGeometry(viewport);
        view.setBaseImageSize(image);
        view.resetView(true);
        recorder.events.clear();
    }
};

} // namespace

TEST_F(LiveView, PivotsAreClampedOrCentredPerAxis)
{
    struct Case {
        ISize image;
        // 0 clamps both axes, -1 the horizontal one alone and 1 the vertical one alone.
        int clamp;
        DPoint pivot;
        DPoint offset;
        DPoint effectivePivot;
    };
    // For the 100 x 50 image the offset is (100 - 400) / 2 = -150 and (50 - 300) / 2 = -125. At
    // 1000 x 1000 the largest offsets are 600 and 700, which moves the pivot to 800, 850. An
    // unclamped axis follows the pivot instead: 990 - 150 = 840.
    for (const Case c : {
             // Smaller than the viewport: centred whatever the pivot.
             Case{{100, 50}, 0, {0, 0}, {-150, -125}, {50, 25}},
             Case{{100, 50}, 0, {90, 45}, {-150, -125}, {50, 25}},
             // Larger: never scrolled beyond an edge.
             Case{{1000, 1000}, 0, {0, 0}, {0, 0}, {200, 150}},
             Case{{1000, 1000}, 0, {990, 990}, {600, 700}, {800, 850}},
             // Only the horizontal axis clamped; the pivot is kept as given.
             Case{{1000, 1000}, -1, {990, 990}, {600, 840}, {990, 990}},
             Case{{1000, 1000}, 1, {990, 990}, {790, 700}, {990, 990}},
         }) {
        show(c.image);
        view.setPivotClamp(c.clamp);
        view.setImagePivot(c.pivot, false);
        EXPECT_EQ(view.offset(), c.offset) << c.pivot.x << " clamp " << c.clamp;
        EXPECT_EQ(view.pivot(), c.effectivePivot) << c.pivot.x << " clamp " << c.clamp;
        EXPECT_EQ(view.requestedPivot(), c.effectivePivot);
    }
}

TEST_F(LiveView, AMovedPivotIsReportedOnceAndRepaints)
{
    show({1000, 1000});
    view.setImagePivot({700, 700}, true);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"moved", "repaint 1"}));
    recorder.events.clear();
    // This pivot lies within the clamped range and is already in effect, so there is nothing to
    // report.
    view.setImagePivot({700, 700}, true);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(LiveView, ScalesAreLimitedByTheZoomRangeOrTruncated)
{
    struct Case {
        // The scale to start from. It must differ from the resulting one, or no zoom would be
        // announced; hence 2 where the result is 1.
        double from;
        double asked;
        bool test;
        double scale;
        double requested;
    };
    // With test set, the scale is held between 0.01 and 64 and rounded to three decimals. Without
    // it, six decimals are kept and the rest is cut off: 0.9999995 is requested as 0.999999 but
    // takes effect as exactly 1, and 1e-9 is requested as 0 while the effective scale stops at
    // 1e-6f.
    for (const Case c : {
             Case{1, 0.0049, true, 0.01, 0.01},
             Case{1, 100, true, 64, 64},
             Case{1, 1.23456, true, 1.235, 1.235},
             Case{1, 1.2345678, false, 1.234567, 1.234567},
             Case{2, 0.9999995, false, 1, 0.999999},
             Case{1, 1e-9, false, static_cast<double>(1e-6f), 0},
         }) {
        show({1000, 1000});
        view.setImagePivotScale({500, 500}, {c.from, c.from}, false);
        recorder.events.clear();
        view.setImagePivotScale({500, 500}, {c.asked, c.asked}, c.test);
        EXPECT_EQ(view.scale(), (DPoint{c.scale, c.scale})) << c.asked;
        EXPECT_EQ(view.requestedScale(), (DPoint{c.requested, c.requested})) << c.asked;
        // A zoom is announced, the pivot change it brings is not.
        ASSERT_EQ(recorder.events.size(), 2u) << c.asked;
        // Searching backwards from position 0 can only match at the start, so this tests the
        // prefix and leaves the number open.
        EXPECT_EQ(recorder.events[0].rfind("zoom ", 0), 0u);
        EXPECT_EQ(recorder.events[1], "repaint 1");
    }
}

TEST_F(LiveView, FittingTakesTheTighterSide)
{
    show({800, 400});
    view.fitRectToViewport({0, 0, 800, 400}, true);
    // The width allows 400 / 800 = 0.5 and the height 300 / 400 = 0.75, so the smaller wins. The
    // image is then 200 high and centred in 300, hence the offset -50.
    EXPECT_EQ(view.scale(), (DPoint{0.5, 0.5}));
    EXPECT_EQ(view.offset(), (DPoint{0, -50}));
    EXPECT_EQ(view.pivot(), (DPoint{400, 200}));

    // A zero side leaves the other to decide; an empty rectangle changes nothing.
    view.fitRectToViewport({0, 0, 0, 100}, false);
    // Only the height counts here: 300 / 100 = 3.
    EXPECT_EQ(view.scale(), (DPoint{3, 3}));
    view.fitRectToViewport({5, 5, 5, 5}, false);
    EXPECT_EQ(view.scale(), (DPoint{3, 3}));
}

TEST_F(LiveView, FittingAnEmptyViewportFallsBackToScaleOne)
{
    view.setBaseImageSize({800, 400});
    view.resetView(true);
    // No geometry has been set, so the viewport is empty. Starting from 2 makes the fall back to 1
    // visible.
    view.setImagePivotScale({0, 0}, {2, 2}, false);
    view.fitToViewport(true);
    EXPECT_EQ(view.scale(), (DPoint{1, 1}));
    EXPECT_EQ(view.requestedPivot(), (DPoint{400, 200}));
}

TEST_F(LiveView, AReplacedImageOfAnotherSizeKeepsTheRelativePivot)
{
    show({1000, 800}, {0, 0, 100, 100});
    view.setImagePivot({300, 200}, false);
    view.setBaseImageSize({2000, 1600});
    view.resetView(true);
    // 300 of 1000 and 200 of 800 are 0.3 and 0.25, which is 600 and 400 in the new image. The
    // small viewport keeps clamping out of the result.
    EXPECT_EQ(view.pivot(), (DPoint{600, 400}));
    EXPECT_EQ(recorder.events.back(), "base");

    // A pivot requested for the next image is taken as it stands.
    view.setRequestedPivot({100, 100});
    view.setBaseImageSize({500, 500});
    view.resetView(true);
    // Keeping the relative position would have given 150, 125.
    EXPECT_EQ(view.pivot(), (DPoint{100, 100}));
}

TEST_F(LiveView, ResetWaitsForTheViewportToShowAndFallsBackWithoutAnImage)
{
    view.setBaseImageSize({1000, 1000});
    view.resetView(false);
    // The reset is only noted down until the viewport shows, and the listener hears nothing yet.
    EXPECT_EQ(view.state(), ViewTransform::State::ResetWhenShown);
    EXPECT_TRUE(recorder.events.empty());

    show({1000, 1000});
    view.setImagePivotScale({700, 700}, {2, 2}, false);
    view.setBaseImageSize({0, 0});
    view.resetView(true);
    EXPECT_EQ(view.scale(), (DPoint{1, 1}));
    EXPECT_EQ(view.offset(), (DPoint{0, 0}));
    // Only the effective view falls back; the requested scale outlasts the time without an image.
    EXPECT_EQ(view.requestedScale(), (DPoint{2, 2}));
    EXPECT_EQ(recorder.events.back(), "base");
}

TEST_F(LiveView, ANewGeometryReappliesTheRequestedViewSilently)
{
    show({1000, 1000});
    view.setImagePivot({500, 500}, false);
    recorder.events.clear();
    EXPECT_TRUE(view.setGeometry({10, 20, 210, 220}));
    // The rectangle is given by its edges, so the viewport is now 200 x 200 and the offset 500 -
    // 100 = 400 on both axes. The listener gets the new size, but no move and no repaint.
    EXPECT_EQ(view.offset(), (DPoint{400, 400}));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"sized 200x200"}));
    EXPECT_FALSE(view.setGeometry({10, 20, 210, 220}));
}

TEST_F(LiveView, MappingRoundTripsAndNeverGivesEmptyBounds)
{
    show({1000, 1000});
    view.setImagePivotScale({500, 500}, {2, 2}, false);
    const DPoint p = view.imageToViewport({10, 20}, {5, 5});
    // The second argument is added before scaling. The offset is 500 * 2 - 200 = 800 across and
    // 850 down, so the point lands at -770, -800.
    EXPECT_EQ(p, (DPoint{15 * 2 - view.offset().x, 25 * 2 - view.offset().y}));
    EXPECT_EQ(view.viewportToImage(p, {5, 5}), (DPoint{10, 20}));

    const DRect bounds = view.imageToViewportBounds({3, 4, 3, 9});
    // A rectangle of no width is widened by the smallest step a double allows, so that it does not
    // count as empty.
    EXPECT_EQ(bounds.x1, std::nextafter(bounds.x0, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(bounds.isEmpty());

    const IRect tiles = view.imageToViewportIRect({0, 0, 256, 256});
    EXPECT_EQ(tiles, (IRect{-800, -850, -288, -338}));
    // The viewport's edges mapped back: 800 / 2 = 400 to (800 + 400) / 2 = 600 across, and 425 to
    // 575 down.
    EXPECT_EQ(view.visibleImageRect({1000, 1000}, true), (DRect{400, 425, 600, 575}));
}
