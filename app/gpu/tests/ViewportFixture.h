/*
 * Fills test images with four solid quadrants and shows them through a real widget, so that the
 * colour of a pixel tells which part of the image landed there. A test makes a source with
 * pyramid(), passes it to showFitted(), which exposes the widget before it connects the source,
 * and then reads the display through shotWhen(). The fixture owns the widget, the viewport and the
 * sources until TearDown().
 */
#pragma once
// A GPU widget with one viewport showing images of four coloured quadrants, on the Xvfb
// display; the sources outlive the viewport's connections.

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

namespace ViewportTest {

using namespace Vemra::GPU;
using namespace Vemra::DataStorage;

inline const PixelFormat kRgba(0x201cu, TypeUInt8);
inline const QColor kQuadrants[4] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(40, 60, 230), QColor(240, 220, 20)};

// Four coloured quadrants.
inline PixelPlane quadrantPlane(ISize size)
{
    std::vector<uint8_t> pixels(size_t(size.width) * size_t(size.height) * 4);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            // The lower half adds 2 and the right half adds 1: in an 800 x 400 image, pixel (600,
            // 300) gives index 3. With an odd size the middle row and column go to the lower and
            // right quadrants.
            const QColor c = kQuadrants[(y < size.height / 2 ? 0 : 2) + (x < size.width / 2 ? 0 : 1)];
            uint8_t* p = &pixels[(size_t(y) * size_t(size.width) + size_t(x)) * 4];
            p[0] = uint8_t(c.red()), p[1] = uint8_t(c.green()), p[2] = uint8_t(c.blue()), p[3] = 255;
        }
    PixelPlane plane(kRgba, size, ProfileRef{});
    tSetData(plane, plane.rect(), pixels.data(), 0, kRgba);
    return plane;
}

// Allows a difference of 2 in each of red, green and blue; alpha is not compared.
inline bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

// A widget with one viewport showing `image` fitted; by default both 400 x 300 at the origin.
struct Screen : ::testing::Test {
    std::unique_ptr<GPUWidget> owned;
    std::unique_ptr<FastViewport> viewport;
    // Sources outlive the viewport's connections: the teardown disconnects first.
    std::vector<std::unique_ptr<DataPyramid>> sources;
    int frames = 0;

    DataPyramid& pyramid(ISize size)
    {
        sources.push_back(std::make_unique<DataPyramid>(quadrantPlane(size)));
        return *sources.back();
    }

    void SetUp() override
    {
        GpuTest::app();
        owned = std::make_unique<GPUWidget>();
        viewport = std::make_unique<FastViewport>();
    }

    // `place` holds the left, top, right and bottom edges, not a width and height: {400, 0, 800,
    // 300} is the right half of a widget 800 wide.
    void showFitted(DataPyramid& image, QSize widgetSize = {400, 300}, IRect place = {0, 0, 400, 300})
    {
        GPUWidget& widget = *owned;
        widget.setGeometry(0, 0, widgetSize.width(), widgetSize.height());
        QObject::connect(&widget, &GPUWidget::PaintGPU, [this] { ++frames; });
        viewport->SetGPUWidget(&widget);
        viewport->show();
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        // No window manager activates it: the throttle's timers serve active applications.
        QApplication::setActiveWindow(&widget);
        viewport->SetGeometry(place);
        viewport->ConnectSource(&image, {}, ImageDrawMode::BaseImage, 1, nullptr, 1.0f);
        viewport->View().fitToViewport(true);
    }

    // The result of the wait is dropped: if the colour does not appear, the last screenshot comes
    // back all the same, so callers must still check the pixels they rely on.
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

} // namespace ViewportTest
