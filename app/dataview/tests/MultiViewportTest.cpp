// The viewport group: fits and the zoom-range test, divided-mode geometry, which signals reach
// the window, and how a follower takes the view.

#include "ViewTestSupport.h"

#include "dataview/MultiViewport.h"

#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"

#include <QtTest/QTest>

namespace {

using namespace Vemra::DataView;
using Vemra::GPU::ImageDrawMode;
using Vemra::GPU::FastViewport;
using Vemra::GPU::GPUWidget;

// Builds a group of two viewports on one GPU widget and records the signals the group sends out.
// No viewport has an image until a test calls show(), so a test can also leave one empty on
// purpose.
struct MultiViewportTest : ::testing::Test {
    void SetUp() override
    {
        ViewTest::application();
        ViewTest::installSkin("ModernDarkShadow");
        widget = std::make_unique<GPUWidget>();
        widget->setGeometry(0, 0, 1200, 1100);
        widget->show();
        views = std::make_unique<MultiViewport>();
        views->SetGPUWidget(widget.get());
        for (int index : {0, 1}) {
            auto* viewport = new FastViewport;
            viewport->show();
            views->SetViewport(index, viewport);
        }
        // These connections stay for the life of the group, so images shown and zooms set while a
        // test prepares its scene may be recorded too. Tests that check the signals therefore
        // clear the records just before the step they examine.
        QObject::connect(views.get(), &MultiViewport::ImageZoomed, [this](double z) { zooms.push_back(z); });
        QObject::connect(views.get(), &MultiViewport::ViewportMoved, [this](DPoint) { ++moves; });
    }

    // Disconnects the viewports while the pyramids still exist: pyramids is declared after views,
    // so without this step it would be destroyed first. Some tests also call TearDown() and
    // SetUp() between their cases. The recorded zooms and moves are not reset by that.
    void TearDown() override
    {
        for (int index : {0, 1})
            views->Viewport(index)->DisconnectAll();
        views.reset();
    }

    FastViewport& viewport(int index) { return *views->Viewport(index); }

    // Shows an image of the size in the viewport, laid out at the rectangle.
    void show(int index, ISize image, IRect place)
    {
        // The geometry is set before the source is connected, so the viewport already has its size
        // when the image arrives.
        viewport(index).SetGeometry(place);
        viewport(index).ConnectSource(&pyramids.make(image), {}, ImageDrawMode::BaseImage, 1, nullptr, 0);
    }

    std::unique_ptr<GPUWidget> widget;
    std::unique_ptr<MultiViewport> views;
    ViewTest::Pyramids pyramids;
    std::vector<double> zooms;
    int moves = 0;
};

// The scale is the viewport side divided by the longer image side, 1000 / 4000 = 0.25, with the
// image's middle as pivot. For 3000 pixels the result is 0.3333..., which is kept to three
// decimals with the range test and to six without it.
TEST_F(MultiViewportTest, FitsTheWholeImageWithAndWithoutTheZoomRangeTest)
{
    struct Case {
        ISize image;
        bool test;
        double scale;
        DPoint pivot;
    };
    const Case cases[] = {
        {{4000, 3000}, true, 0.25, {2000, 1500}},
        {{3000, 3000}, true, 0.333, {}},
        {{3000, 3000}, false, 0.333333, {}},
    };
    for (const Case& c : cases) {
        // Each case gets a new widget and group, so no zoom or source is left from the case
        // before.
        TearDown();
        SetUp();
        show(0, c.image, {0, 0, 1000, 1000});
        views->Fit2Viewport(c.test);
        EXPECT_DOUBLE_EQ(views->ImageZoom(), c.scale) << c.image.width << (c.test ? " tested" : "");
        // A default point in the table means that the pivot is not checked for this case.
        if (c.pivot == DPoint{})
            continue;
        EXPECT_NEAR(views->ImagePivot().x, c.pivot.x, 1e-6);
        EXPECT_NEAR(views->ImagePivot().y, c.pivot.y, 1e-6);
    }
}

// A 10 pixel rectangle in a 1000 pixel viewport asks for 1000 / 10 = 100, which the range test
// limits to 64. A 250000 pixel rectangle asks for 0.004, which it raises to 0.01. The rectangle
// may reach far beyond the 300 pixel image.
TEST_F(MultiViewportTest, TheZoomRangeTestKeepsFitsInsideTheLadder)
{
    struct Case {
        IRect rect;
        bool test;
        double scale;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, true, 64},      {{0, 0, 10, 10}, false, 100},
        {{0, 0, 250000, 250000}, true, 0.01}, {{0, 0, 250000, 250000}, false, 0.004},
    };
    show(0, {300, 300}, {0, 0, 1000, 1000});
    for (const Case& c : cases) {
        views->FitRect2Viewport(c.rect, c.test);
        EXPECT_DOUBLE_EQ(viewport(0).View().requestedScale().x, c.scale) << c.rect.x1 << (c.test ? " tested" : "");
    }
}

TEST_F(MultiViewportTest, EmptyRectanglesAndViewportsChangeNothing)
{
    show(0, {300, 300}, {0, 0, 1000, 1000});
    views->SetImagePivotZoom({100, 120}, 2, true);
    // Cleared after the zoom to 2, so the final check covers both fits: one to a rectangle without
    // area and one in a viewport without size. Neither may change the zoom or send a signal.
    zooms.clear();
    views->FitRect2Viewport({40, 40, 40, 40}, true);
    viewport(0).SetGeometry({0, 0, 0, 0});
    views->Fit2Viewport(true);
    EXPECT_DOUBLE_EQ(views->ImageZoom(), 2);
    EXPECT_TRUE(zooms.empty());
}

// Filling takes the larger of the two side ratios: 1000 / 400 = 2.5 wins over 500 / 400 = 1.25,
// whichever side is the long one.
TEST_F(MultiViewportTest, FitFilledCoversTheWholeViewport)
{
    for (IRect place : {IRect{0, 0, 1000, 500}, IRect{0, 0, 500, 1000}}) {
        TearDown();
        SetUp();
        show(0, {400, 400}, place);
        views->FitFilled2Viewport();
        EXPECT_DOUBLE_EQ(views->ImageZoom(), 2.5) << place.x1 << " x " << place.y1;
    }
}

TEST_F(MultiViewportTest, DividedViewportsShareOneCombinedView)
{
    // In this mode viewport 1 lies on the left and viewport 0 on the right, with a gap of 3 pixels
    // between them. The total width is 500 + 497 = 997, without the gap.
    views->SetSplitMode(2);
    show(1, {2000, 1000}, {0, 0, 500, 400});
    show(0, {2000, 1000}, {503, 0, 1000, 400});
    const ISize total = views->TotalViewportSize();
    EXPECT_EQ(total.width, 997);
    EXPECT_EQ(total.height, 400);
    // The combined view in viewport 0's own pixels: it starts 503 to the left and is 997 wide, so
    // it ends at 494. For viewport 1 it starts at 0, because that viewport holds the left edge.
    const DRect rect = views->CombinedRect(0, {497, 400}, total);
    EXPECT_DOUBLE_EQ(rect.x0, -503);
    EXPECT_DOUBLE_EQ(rect.x1, 494);
    EXPECT_DOUBLE_EQ(views->CombinedRect(1, {500, 400}, total).x0, 0);

    // At zoom 1, image point 1000 in the middle of the combined view lies 498.5 pixels from
    // its left edge, in viewport 1; viewport 0 starts 503 pixels further right.
    views->SetImagePivotScale({1000, 500}, {1, 1}, false);
    EXPECT_DOUBLE_EQ(views->ImagePivot().x, 1000);
    EXPECT_NEAR(views->ImageToViewportPoint({1000, 500}, false).x, 498.5, 0.5);
    EXPECT_NEAR(viewport(0).ImageToViewportPoint({1000, 500}, nullptr).x, 498.5 - 503, 0.5);
    EXPECT_NEAR(viewport(1).ImageToViewportPoint({1000, 500}, nullptr).x, 498.5, 0.5);
    // Local mapping with viewport 0 active stays in its own pixels; the inverse maps back.
    views->SetActiveIndex(0);
    EXPECT_NEAR(views->ImageToViewportPoint({1000, 500}, true).x, 498.5 - 503, 0.5);
    EXPECT_NEAR(views->ViewportToImagePoint({498.5 - 503, 200}, true).x, 1000, 0.5);
    views->SetActiveIndex(1);
    EXPECT_NEAR(views->ViewportToImagePoint({498.5, 200}, true).x, 1000, 0.5);
    // At zoom 1 the view spans 997 image pixels around the pivot 1000, which gives 501.5 to
    // 1498.5.
    const DRect visible = views->VisibleImageRect(true);
    EXPECT_NEAR(visible.x0, 1000 - 498.5, 0.5) << "the whole combined view, in viewport 0's image";
    EXPECT_NEAR(visible.x1, 1000 + 498.5, 0.5);

    // The viewport under a point of the screen; the divider only when asked.
    views->DividerViewport()->SetGeometry({500, 0, 503, 400});
    views->DividerViewport()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    const auto at = [this](int x, int y, bool divider) { return views->ViewportAt(widget->mapToGlobal(QPoint(x, y)), divider); };
    EXPECT_EQ(at(10, 10, false), views->Viewport(1));
    EXPECT_EQ(at(600, 10, false), views->Viewport(0));
    EXPECT_EQ(at(501, 10, false), nullptr);
    EXPECT_EQ(at(501, 10, true), views->DividerViewport());
    EXPECT_EQ(at(10, 500, true), nullptr) << "below the viewports";
    viewport(1).hide();
    EXPECT_EQ(at(10, 10, false), nullptr) << "a hidden viewport is not hit";
}

// At scale 2 the image takes 200 x 160 pixels of a 997 x 400 view. There is nothing to pan, so
// whichever pivot is asked for, even one outside the image, the result is the image's middle (50,
// 40).
TEST_F(MultiViewportTest, AnImageSmallerThanTheCombinedViewEndsCentred)
{
    views->SetSplitMode(2);
    show(1, {100, 80}, {0, 0, 500, 400});
    show(0, {100, 80}, {503, 0, 1000, 400});
    for (DPoint asked : {DPoint{0, 0}, DPoint{90, 10}, DPoint{-500, 900}}) {
        views->SetImagePivotScale(asked, {2, 2}, false);
        EXPECT_DOUBLE_EQ(views->ImagePivot().x, 50) << asked.x;
        EXPECT_DOUBLE_EQ(views->ImagePivot().y, 40) << asked.y;
    }
}

TEST_F(MultiViewportTest, OnlyTheDrivenViewportsSignalsReachTheWindow)
{
    views->SetSplitMode(3);
    show(0, {1000, 1000}, {0, 0, 500, 500});
    show(1, {500, 500}, {503, 0, 1003, 500});
    views->SetImageZoom(1, false);
    zooms.clear();
    moves = 0;
    // The follower changes its zoom as well, to 4, but only the driven viewport's 2 may be
    // recorded. The move count stays at 0 here, since the pivot change below has to bring it to
    // exactly 1 without adding a zoom.
    views->SetImagePivotZoom({400, 300}, 2, true);
    EXPECT_EQ(zooms, std::vector<double>{2});
    views->SetImagePivot({420, 310});
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(zooms.size(), 1u);
    // The follower shows the same part of its half-size image at the same size on screen.
    EXPECT_DOUBLE_EQ(viewport(1).ImageZoom(), 4);
    EXPECT_NEAR(viewport(1).View().pivot().x, 210, 1e-6);
    EXPECT_NEAR(viewport(1).View().pivot().y, 155, 1e-6);
}

TEST_F(MultiViewportTest, ViewportsFollowEachOtherOnlyWhenBothImagesShow)
{
    views->SetSplitMode(1);
    show(0, {1000, 1000}, {0, 0, 500, 500});
    zooms.clear();
    views->SetImagePivotZoom({400, 300}, 2, true);
    EXPECT_EQ(zooms, std::vector<double>{2}) << "tabbed mode relays at once";
    EXPECT_DOUBLE_EQ(viewport(1).View().requestedScale().x, 1) << "and leaves the other tab alone";
}

TEST_F(MultiViewportTest, AFollowerWithoutImageShowsTheRequestedViewWhenItArrives)
{
    views->SetSplitMode(1);
    show(0, {1000, 1000}, {0, 0, 500, 500});
    views->SetImagePivotZoom({400, 300}, 2, true);
    // Viewport 1 has no image yet, so its zoom still reads 1, but the view asked for is kept and
    // takes effect when show() connects a source below.
    views->SyncViewports(0, 1, false);
    EXPECT_DOUBLE_EQ(viewport(1).ImageZoom(), 1) << "nothing to show yet";

    show(1, {1000, 1000}, {0, 0, 500, 500});
    EXPECT_DOUBLE_EQ(viewport(1).ImageZoom(), 2);
    EXPECT_NEAR(viewport(1).View().pivot().x, 400, 1e-6);
    EXPECT_NEAR(viewport(1).View().pivot().y, 300, 1e-6);
}

// Only viewport 0 has an image. With mode 1 and the empty viewport active there is no image
// viewport, while modes 2 and 3 fall back to viewport 0. HasImage() has to agree with the index in
// each case.
TEST_F(MultiViewportTest, TheImageViewportIsTheActiveOneOrInSplitsTheOther)
{
    show(0, {100, 100}, {0, 0, 500, 500});
    struct Case {
        int mode;
        int active;
        int expected;
    };
    for (const Case c : {Case{1, 1, kNoViewport}, Case{1, 0, 0}, Case{3, 1, 0}, Case{2, 1, 0}, Case{0, 0, 0}}) {
        views->SetSplitMode(c.mode);
        views->SetActiveIndex(c.active);
        EXPECT_EQ(views->ImageViewportIndex(), c.expected) << "mode " << c.mode << " active " << c.active;
        EXPECT_EQ(views->HasImage(), c.expected != kNoViewport);
    }
}

// Once viewport 0 has been added it stays the source, even when viewport 1 is added again later.
// The flags of all additions are joined regardless of which viewport they came from, and clear()
// drops them.
TEST(PendingSyncTest, ViewportZeroTakesPrecedence)
{
    PendingSync pending;
    EXPECT_FALSE(pending.waiting());
    pending.add(1, PendingSync::Zoomed);
    EXPECT_EQ(pending.source(), 1);
    pending.add(0, PendingSync::Moved);
    pending.add(1, PendingSync::Sized);
    EXPECT_EQ(pending.source(), 0);
    EXPECT_EQ(pending.flags(), PendingSync::Zoomed | PendingSync::Moved | PendingSync::Sized);
    pending.clear();
    EXPECT_FALSE(pending.waiting());
}

} // namespace
