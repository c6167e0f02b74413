// What a user sees of a viewport on the Xvfb display: a fitted image with its outline and
// background, the bands beside a small image, the paint order and the repaint delays.

#include "GLTestSupport.h"
#include "ManagerSandbox.h"
#include "TestSupport.h"

#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"

#include "datastorage/DataPyramid.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Vemra::GPU;
using namespace Vemra::DataStorage;

namespace {

const auto* managerSetup = ::testing::AddGlobalTestEnvironment(new ManagerSandbox);

const PixelFormat kRgba(0x201cu, TypeUInt8);
const QColor kQuadrants[4] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(40, 60, 230), QColor(240, 220, 20)};

// Four coloured quadrants; `mark` paints a white square of that rectangle over them.
PixelPlane quadrantPlane(ISize size, Vemra::Detail::RectT<int> mark = {})
{
    std::vector<uint8_t> pixels(size_t(size.width) * size_t(size.height) * 4);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const bool marked = x >= mark.x0 && x < mark.x1 && y >= mark.y0 && y < mark.y1;
            const QColor c = marked ? QColor(Qt::white)
                                    : kQuadrants[(y < size.height / 2 ? 0 : 2) + (x < size.width / 2 ? 0 : 1)];
            uint8_t* p = &pixels[(size_t(y) * size_t(size.width) + size_t(x)) * 4];
            p[0] = uint8_t(c.red()), p[1] = uint8_t(c.green()), p[2] = uint8_t(c.blue()), p[3] = 255;
        }
    PixelPlane plane(kRgba, size, ProfileRef{});
    tSetData(plane, plane.rect(), pixels.data(), 0, kRgba);
    return plane;
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

// A 400 x 300 widget with one viewport filling it, showing `image` fitted.
struct Screen : ::testing::Test {
    std::unique_ptr<GPUWidget> owned;
    std::unique_ptr<FastViewport> viewport;
    // Sources outlive the viewport's connections: the teardown disconnects first.
    std::vector<std::unique_ptr<DataPyramid>> sources;
    int frames = 0;

    DataPyramid& pyramid(ISize size, Vemra::Detail::RectT<int> mark = {})
    {
        sources.push_back(std::make_unique<DataPyramid>(quadrantPlane(size, mark)));
        return *sources.back();
    }

    void SetUp() override
    {
        GpuTest::app();
        owned = std::make_unique<GPUWidget>();
        viewport = std::make_unique<FastViewport>();
    }

    void showFitted(DataPyramid& image)
    {
        GPUWidget& widget = *owned;
        widget.setGeometry(0, 0, 400, 300);
        QObject::connect(&widget, &GPUWidget::PaintGPU, [this] { ++frames; });
        viewport->SetGPUWidget(&widget);
        viewport->show();
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        // No window manager activates it: the throttle's timers serve active applications.
        QApplication::setActiveWindow(&widget);
        viewport->SetGeometry({0, 0, 400, 300});
        viewport->ConnectSource(&image, {}, 0, 1, nullptr, 1.0f);
        viewport->View().fitToViewport(true);
    }

    QImage shotWhen(int x, int y, const QColor& colour)
    {
        QImage shot;
        GpuTest::spinUntil([&] {
            shot = GpuTest::screenshot(*owned);
            return near(GpuTest::pixel(shot, x, y), colour);
        });
        return shot;
    }

    void TearDown() override
    {
        viewport->DisconnectAll();
        viewport.reset();
        owned.reset();
        sources.clear();
    }
};

TEST_F(Screen, AFittedImageShowsOutlinedOnTheBackground)
{
    DataPyramid& image = pyramid({800, 400});
    showFitted(image);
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
    viewport->View().setImagePivotScale({5, 5}, {1, 1}, false);
    QImage shot = shotWhen(195, 145, kQuadrants[0]);
    for (int round = 0; round < 3; ++round) {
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
    viewport->ConnectSource(&overlay, {}, 5, 1, nullptr, 1.0f);
    viewport->ConnectSource(&alpha, {}, 3, 1, nullptr, 1.0f);
    const DPoint scale = viewport->ImageScale();
    viewport->ConnectSource(&second, {}, 0, 1, nullptr, 1.0f);
    using Order = std::vector<std::pair<DataPyramid*, bool>>;
    EXPECT_EQ(viewport->Sources(), (Order{{&base, true}, {&second, false}, {&overlay, true}, {&alpha, true}}));
    EXPECT_EQ(viewport->ImageScale(), scale); // a hidden second base image does not reset the view

    shotWhen(300, 200, kQuadrants[3]);
    base = DataPyramid(quadrantPlane({800, 400}, {0, 0, 4, 4}));
    EXPECT_EQ(viewport->Throttle().interval(), 1);
    viewport->DisconnectAll();
    viewport->setObjectName("NavigatorViewport");
    viewport->ConnectSource(&base, {}, 0, 1, nullptr, 1.0f);
    GpuTest::spinUntil([&] { return viewport->Throttle().timerId() == 0; });
    base = DataPyramid(quadrantPlane({800, 400}));
    EXPECT_EQ(viewport->Throttle().interval(), 500);
}

TEST_F(Screen, DrawModeTenPaintsNothing)
{
    DataPyramid& base = pyramid({800, 400});
    showFitted(base);
    viewport->DisconnectAll();
    viewport->ConnectSource(&base, {}, 10, 1, nullptr, 1.0f);
    viewport->Repaint(1);
    const QImage shot = shotWhen(200, 150, QColor(136, 136, 136));
    EXPECT_EQ(GpuTest::pixel(shot, 200, 150), QColor(136, 136, 136));
    EXPECT_EQ(GpuTest::pixel(shot, 50, 60), QColor(136, 136, 136));
}

} // namespace
