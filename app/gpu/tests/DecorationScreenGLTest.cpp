// Decorations over a grey image as a user sees them on the Xvfb display.

#include "ViewportFixture.h"

#include "gpu/Decoration.h"
#include "gpu/TileTexture.h"

namespace {

using namespace ViewportTest;

const auto* managerSetup = ::testing::AddGlobalTestEnvironment(new ManagerSandbox);

const QColor kGrey(102, 102, 102); // 0.4

PixelPlane greyPlane(ISize size)
{
    // All four channels start at 102, and the loop then sets every fourth byte, the alpha, to
    // opaque.
    std::vector<uint8_t> pixels(size_t(size.width) * size_t(size.height) * 4, 102);
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    PixelPlane plane(kRgba, size, ProfileRef{});
    tSetData(plane, plane.rect(), pixels.data(), 0, kRgba);
    return plane;
}

struct DecorationScreen : Screen {
    DataPyramid& greyImage()
    {
        // The fixture's list owns the pyramid on the heap, so the returned reference stays valid
        // when more sources are added.
        sources.push_back(std::make_unique<DataPyramid>(greyPlane({400, 300})));
        return *sources.back();
    }
    Decoration outline, fill, invert;
};

TEST_F(DecorationScreen, OutlinesAreasAndInvertingLinesDrawWhereTheySay)
{
    showFitted(greyImage());
    // At scale 1 image coordinates are also widget pixels, and every pixel position checked below
    // depends on that.
    ASSERT_EQ(viewport->ImageScale(), (DPoint{1, 1}));
    outline.SetColor(Qt::red);
    outline.AddArea(false, true, 1, 20, 20, 59, 49);
    fill.Reset(2, true, 0, 0.5f);
    fill.SetColor(Qt::white);
    fill.AddArea(true, true, 1, 100, 100, 149, 149);
    invert.Reset(9, true, 1, 1.0f);
    invert.AddLine(true, 1, 200, 200, 300, 200);
    for (Decoration* d : {&outline, &fill, &invert}) {
        d->UpdateBounds();
        viewport->ConnectDecoration(d, 1, nullptr);
    }
    // The wait is for the inverting line to show; the other two decorations are then checked in
    // that same frame.
    const QImage shot = shotWhen(250, 200, Qt::white);
    for (const auto& [x, y] : {std::pair{20, 30}, std::pair{59, 30}, std::pair{40, 20}, std::pair{40, 49},
                               std::pair{20, 20}, std::pair{59, 49}})
        EXPECT_EQ(GpuTest::pixel(shot, x, y), QColor(Qt::red)) << x << "," << y;
    // These points lie directly on either side of the outline, inside and outside, so they prove
    // that it is exactly one pixel wide at the places tested.
    for (const auto& [x, y] : {std::pair{19, 30}, std::pair{21, 30}, std::pair{58, 30}, std::pair{60, 30},
                               std::pair{40, 19}, std::pair{40, 21}, std::pair{40, 48}, std::pair{40, 50}})
        EXPECT_EQ(GpuTest::pixel(shot, x, y), kGrey) << x << "," << y;
    // Halfway from 0.4 to white.
    EXPECT_TRUE(near(GpuTest::pixel(shot, 125, 125), QColor(178, 178, 178))) << qPrintable(GpuTest::pixel(shot, 125, 125).name());
    EXPECT_EQ(GpuTest::pixel(shot, 99, 125), kGrey);
    EXPECT_EQ(GpuTest::pixel(shot, 150, 125), kGrey);
    // Inverted over 0.4 with squaring blends: white.
    EXPECT_EQ(GpuTest::pixel(shot, 250, 200), QColor(Qt::white));
    EXPECT_EQ(GpuTest::pixel(shot, 250, 201), kGrey);
}

TEST_F(DecorationScreen, ANewLookRepaintsAVisibleViewportAndRebuildsItsPattern)
{
    showFitted(pyramid({800, 400}));
    // A frame with the old background has to be on screen first: the pattern's texture is read
    // right after, and its name must already exist to be compared.
    shotWhen(200, 10, QColor(136, 136, 136));
    const auto stripes = viewport->LinePattern().GLName();
    ASSERT_NE(stripes, 0);
    viewport->SetLinePattern({Qt::white, Qt::black, 8});
    viewport->SetBackgroundColor(QColor(20, 40, 60));
    shotWhen(200, 10, QColor(20, 40, 60));
    // A different name shows that a new texture was built for the new pattern instead of the old
    // one being kept.
    EXPECT_NE(viewport->LinePattern().GLName(), stripes);
}

TEST_F(DecorationScreen, TheCaptionSitsCentredBelowTheTopEdgeWithADarkHalo)
{
    showFitted(greyImage());
    viewport->SetCaption("After");
    const Decoration& caption = viewport->CaptionDecoration();
    const DRect bounds = caption.Transform().mapRect(caption.Bounds());
    // The viewport's middle is at 200. The width is cut to a whole number before it is halved, so
    // the expected value has to round in the same way.
    ASSERT_EQ(bounds.x0, 200 - int(bounds.width()) / 2);
    ASSERT_EQ(bounds.y0, 2);
    // Wait for a frame with caption pixels in it.
    QImage shot;
    // The image's green value is 102, so pixels above 160 can only be text and pixels below 90
    // only halo. Blended values in between count as neither.
    int text = 0, halo = 0;
    // The frame and both counts are reset on every attempt and kept after the last one, so the
    // checks that follow look at the very frame that ended the wait.
    GpuTest::spinUntil([&] {
        shot = GpuTest::screenshot(*owned);
        text = halo = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const int v = GpuTest::pixel(shot, x, y).green();
                text += v > 160 ? 1 : 0;
                halo += v < 90 ? 1 : 0;
            }
        return text > 20 && halo > 20;
    });
    EXPECT_GT(text, 20);
    EXPECT_GT(halo, 20);
    // Everything changed lies inside the caption's bitmap.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            // The bounds are half open, so a changed pixel at x1 or y1 already counts as outside
            // the caption.
            if (GpuTest::pixel(shot, x, y) != kGrey) {
                ASSERT_TRUE(x >= bounds.x0 && x < bounds.x1 && y >= bounds.y0 && y < bounds.y1) << x << "," << y;
            }
        }
}

TEST_F(DecorationScreen, ABitmapShowsInItsStyleAndOpacity)
{
    showFitted(greyImage());
    std::vector<uint8_t> white(40 * 30 * 4, 255);
    const PixelFormat layout = PixelFormat::bgra8();
    PixelPlane plane(layout, {40, 30});
    tSetData(plane, plane.rect(), white.data(), 0, layout);
    Decoration& halfway = fill;
    halfway.Reset(2, true, 0, 0.5f);
    // The offset is subtracted: -20 puts the 40 by 30 bitmap on columns 20 to 59 and rows 20 to
    // 49. That is why columns 19 and 60 must still be grey.
    halfway.AddImage(plane, {0, 0, 40, 30}, {-20, -20}, true, 1);
    Decoration& none = invert;
    none.Reset(0, true, 0, 1.0f);
    // This one would cover columns 100 to 139, so the grey pixel at (110, 30) lies where the
    // bitmap would appear if its style drew anything.
    none.AddImage(plane, {0, 0, 40, 30}, {-100, -20}, true, 1);
    for (Decoration* d : {&halfway, &none}) {
        d->UpdateBounds();
        viewport->ConnectDecoration(d, 1, nullptr);
    }
    // Opacity 0.5 over 102 gives 102 + 153 / 2 = 178.5, seen on screen as 178.
    const QImage shot = shotWhen(30, 30, QColor(178, 178, 178));
    EXPECT_EQ(GpuTest::pixel(shot, 19, 30), kGrey);
    EXPECT_EQ(GpuTest::pixel(shot, 60, 30), kGrey);
    EXPECT_EQ(GpuTest::pixel(shot, 110, 30), kGrey) << "style 0 shows nothing";
}

TEST_F(DecorationScreen, AMaskInDrawModeEightMarchesAlongItsEdges)
{
    showFitted(greyImage());
    std::vector<uint8_t> samples(400 * 300, 0);
    for (int y = 100; y < 180; ++y)
        for (int x = 100; x < 200; ++x)
            samples[size_t(y) * 400 + size_t(x)] = 255;
    const PixelFormat gray(1u << 1, TypeUInt8);
    PixelPlane plane(gray, {400, 300});
    tSetData(plane, plane.rect(), samples.data(), 0, gray);
    sources.push_back(std::make_unique<DataPyramid>(plane));
    viewport->ConnectSource(sources.back().get(), {}, ImageDrawMode::Selection, 1, nullptr, 1.0f);

    // Collects the selected pixels along the top row and the right column. The last selected
    // column is 199, because the mask is filled up to but not including 200.
    const auto edges = [](const QImage& shot) {
        std::vector<QColor> pixels;
        for (int x = 100; x < 200; ++x)
            pixels.push_back(GpuTest::pixel(shot, x, 100));
        for (int y = 100; y < 180; ++y)
            pixels.push_back(GpuTest::pixel(shot, 199, y));
        return pixels;
    };
    QImage first;
    // Both conditions are needed: grey at (50, 50) means that the image is drawn, and another
    // colour at (150, 100) means that the outline is drawn over it.
    ASSERT_TRUE(GpuTest::spinUntil([&] {
        first = GpuTest::screenshot(*owned);
        return GpuTest::pixel(first, 50, 50) == kGrey && GpuTest::pixel(first, 150, 100) != kGrey;
    }));
    for (const QColor& c : edges(first))
        EXPECT_TRUE(c == QColor(Qt::black) || c == QColor(Qt::white)) << qPrintable(c.name());
    // One pixel inside and one outside the top and right edges must be untouched, so the outline
    // is a single pixel thick there and the selection is not filled.
    for (const auto& [x, y] : {std::pair{150, 101}, std::pair{150, 99}, std::pair{198, 140}, std::pair{200, 140}})
        EXPECT_EQ(GpuTest::pixel(first, x, y), kGrey) << x << "," << y;
    // The last selected samples are 199 and 179; the bounds name the positions just after them.
    EXPECT_EQ(viewport->SelectionBounds(), (DRect{100, 100, 200, 180}));
    // The stripes come back to where they were after a whole period of ticks, so a fixed pause
    // can land on the same phase: watch for any later frame that differs.
    EXPECT_TRUE(GpuTest::spinUntil([&] { return edges(GpuTest::screenshot(*owned)) != edges(first); }))
        << "the outline marches";
}

} // namespace
