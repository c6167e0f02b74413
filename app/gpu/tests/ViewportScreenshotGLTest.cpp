// What a user sees of a viewport on the Xvfb display: a fitted image with its outline and
// background, the bands beside a small image, the paint order and the repaint delays.

#include "ViewportFixture.h"

namespace {

using namespace ViewportTest;

// The initialiser registers the environment before the tests run; GoogleTest owns the object from
// then on.
const auto* managerSetup = ::testing::AddGlobalTestEnvironment(new ManagerSandbox);

TEST_F(Screen, AFittedImageShowsOutlinedOnTheBackground)
{
    DataPyramid& image = pyramid({800, 400});
    showFitted(image);
    // The width limits the fit: 400 / 800 is 0.5, while 300 / 400 would be 0.75. The image is then
    // 200 rows high, which leaves 50 rows above and below it: it covers rows 50 to 249, with the
    // outline on rows 49 and 250.
    ASSERT_EQ(viewport->ImageScale(), (DPoint{0.5, 0.5}));
    const QImage shot = shotWhen(300, 200, kQuadrants[3]);
    EXPECT_EQ(GpuTest::pixel(shot, 200, 10), QColor(136, 136, 136));
    EXPECT_EQ(GpuTest::pixel(shot, 200, 49), QColor(Qt::black));
    for (int y : {50, 100, 149})
        for (int q : {0, 1})
            EXPECT_TRUE(near(GpuTest::pixel(shot, 100 + 200 * q, y), kQuadrants[q])) << y;
    for (int y : {150, 200, 249})
        for (int q : {2, 3})
            EXPECT_TRUE(near(GpuTest::pixel(shot, 100 + 200 * (q - 2), y), kQuadrants[q])) << y;
    EXPECT_EQ(GpuTest::pixel(shot, 200, 250), QColor(Qt::black));
    EXPECT_EQ(GpuTest::pixel(shot, 200, 290), QColor(136, 136, 136));
}

TEST_F(Screen, ASmallImageHasItsBandsClearedInEveryFrame)
{
    DataPyramid& image = pyramid({10, 10});
    showFitted(image);
    // Puts image point (5, 5) at the viewport's centre (200, 150) at scale 1, so the image covers
    // columns 195 to 204 and rows 145 to 154. The pixels tested at (195, 145) and (204, 154) are
    // its opposite corners.
    viewport->View().setImagePivotScale({5, 5}, {1, 1}, false);
    QImage shot = shotWhen(195, 145, kQuadrants[0]);
    for (int round = 0; round < 3; ++round) {
        // The count is taken before the request, so the wait ends only after a further paint and
        // the plan read below is not left over from an earlier round.
        const int before = frames;
        owned->forceRepaint = true;
        owned->RequestUpdate();
        ASSERT_TRUE(GpuTest::spinUntil([&] { return frames > before; }));
        EXPECT_FALSE(viewport->Plan().clearAll);
        EXPECT_TRUE(viewport->Plan().needClear);
        shot = GpuTest::screenshot(*owned);
        for (const auto& [x, y] : {std::pair{10, 10}, std::pair{390, 290}, std::pair{200, 100}, std::pair{100, 150}})
            EXPECT_EQ(GpuTest::pixel(shot, x, y), QColor(136, 136, 136)) << x << "," << y;
        EXPECT_TRUE(near(GpuTest::pixel(shot, 204, 154), kQuadrants[3]));
    }
}

TEST_F(Screen, ConnectingKeepsTheOrderAndUpdatesRepaintByName)
{
    DataPyramid& base = pyramid({800, 400});
    DataPyramid& second = pyramid({100, 100});
    DataPyramid& overlay = pyramid({50, 50});
    DataPyramid& alpha = pyramid({50, 50});
    showFitted(base);
    // Modes 5 and 3 share a layer: in connection order after the base image.
    viewport->ConnectSource(&overlay, {}, ImageDrawMode::MaskColourWhereTransparent, 1, nullptr, 1.0f);
    viewport->ConnectSource(&alpha, {}, ImageDrawMode::AlphaAsGrey, 1, nullptr, 1.0f);
    const DPoint scale = viewport->ImageScale();
    viewport->ConnectSource(&second, {}, ImageDrawMode::BaseImage, 1, nullptr, 1.0f);
    using Order = std::vector<std::pair<DataPyramid*, bool>>;
    // `second` was connected last but is expected right behind the first base image, ahead of both
    // overlays; its flag is false because it is hidden.
    EXPECT_EQ(viewport->Sources(), (Order{{&base, true}, {&second, false}, {&overlay, true}, {&alpha, true}}));
    EXPECT_EQ(viewport->ImageScale(), scale); // a hidden second base image does not reset the view

    shotWhen(300, 200, kQuadrants[3]);
    // Assigns to the object the viewport is already connected to, so the new content arrives as a
    // change of a connected source, without a new connection.
    base = DataPyramid(quadrantPlane({800, 400}));
    EXPECT_EQ(viewport->Throttle().interval(), 1);
    viewport->DisconnectAll();
    viewport->setObjectName("NavigatorViewport");
    viewport->ConnectSource(&base, {}, ImageDrawMode::BaseImage, 1, nullptr, 1.0f);
    // Waits until no throttle timer is pending from the reconnection, so that the interval read
    // below belongs to the next change.
    GpuTest::spinUntil([&] { return viewport->Throttle().timerId() == 0; });
    base = DataPyramid(quadrantPlane({800, 400}));
    EXPECT_EQ(viewport->Throttle().interval(), 500);
}

// A pyramid's first notification reports its whole base level (nobody has been told of its
// content yet); later ones report the tiles that changed, and only the texture tiles meeting
// them are repainted.
TEST_F(Screen, ChangingTenPixelsRepaintsOnlyTheTilesTheyMeet)
{
    DataPyramid& image = pyramid({400, 300});
    showFitted(image);
    // At scale 1 with equal sizes, image and viewport coordinates agree, so the dirty rectangles
    // below can be written in image pixels.
    ASSERT_EQ(viewport->ImageScale(), (DPoint{1, 1}));
    shotWhen(300, 200, kQuadrants[3]);
    std::vector<std::vector<IRect>> painted;
    QObject::connect(owned.get(), &GPUWidget::PaintGPU, [&] { painted.push_back(viewport->DirtyRegion().rects()); });
    // Edits a copy and assigns it back, so that the viewport's source changes in one assignment.
    // The patch covers 10 x 10 pixels from `at`.
    const auto paintWhite = [&](IPoint at) {
        PixelPlane patch(kRgba, {10, 10}, ProfileRef{});
        const std::vector<uint8_t> white(10 * 10 * 4, 255);
        tSetData(patch, patch.rect(), white.data(), 0, kRgba);
        DataPyramid changed(image);
        changed.setRect(patch, kRgba.channelMask(), patch.rect(), at);
        image = changed;
    };
    const auto settle = [&] {
        ASSERT_TRUE(GpuTest::spinUntil([&] { return !painted.empty() && viewport->Throttle().timerId() == 0; }));
    };

    paintWhite({20, 20});
    settle();
    EXPECT_EQ(painted.front(), (std::vector<IRect>{{0, 0, 400, 300}}));
    shotWhen(25, 25, Qt::white);

    // Drops the frames of the first change, so that front() is the first frame painted after the
    // second.
    painted.clear();
    paintWhite({240, 170});
    settle();
    // The patch covers columns 240 to 249 and rows 170 to 179, which lie wholly within this one
    // rectangle.
    EXPECT_EQ(painted.front(), (std::vector<IRect>{{128, 128, 256, 256}}));
    const QImage shot = shotWhen(245, 175, Qt::white);
    // Columns 239 and 250 lie just outside the patch on either side and must keep the image's
    // colour. The first patch, outside the repainted rectangle, must still be there too.
    EXPECT_TRUE(near(GpuTest::pixel(shot, 239, 175), kQuadrants[3]));
    EXPECT_TRUE(near(GpuTest::pixel(shot, 250, 175), kQuadrants[3]));
    EXPECT_EQ(GpuTest::pixel(shot, 25, 25), QColor(Qt::white));
}

TEST_F(Screen, DrawModeTenPaintsNothing)
{
    DataPyramid& base = pyramid({800, 400});
    showFitted(base);
    viewport->DisconnectAll();
    viewport->ConnectSource(&base, {}, ImageDrawMode(10), 1, nullptr, 1.0f);
    viewport->Repaint(1);
    const QImage shot = shotWhen(200, 150, QColor(136, 136, 136));
    // Checked again because shotWhen() accepts a near colour and also returns when its wait fails.
    // Both points lie where the fitted image would be, in rows 50 to 249.
    EXPECT_EQ(GpuTest::pixel(shot, 200, 150), QColor(136, 136, 136));
    EXPECT_EQ(GpuTest::pixel(shot, 50, 60), QColor(136, 136, 136));
}

} // namespace
