// A viewport in the right half of its widget under a desktop scale (QT_SCALE_FACTOR, set per
// test process): it lands at that multiple of its position while its items draw in logical
// pixels.

#include "ViewportFixture.h"

#include <cmath>

namespace {

using namespace ViewportTest;

const auto* managerSetup = ::testing::AddGlobalTestEnvironment(new ManagerSandbox);

TEST_F(Screen, AViewportLandsAtTheScaledPositionOfItsWidget)
{
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
    ASSERT_GT(factor, 1.0);
    DataPyramid& image = pyramid({800, 400});
    showFitted(image, {800, 300}, {400, 0, 800, 300});
    ASSERT_DOUBLE_EQ(owned->devicePixelRatioF(), factor);

    // A logical pixel's centre in device pixels.
    const auto at = [&](double x, double y) { return QPoint(int((x + 0.5) * factor), int((y + 0.5) * factor)); };
    QImage shot;
    ASSERT_TRUE(GpuTest::spinUntil([&] {
        shot = GpuTest::screenshot(*owned);
        const QPoint p = at(700, 200);
        return shot.width() >= int(800 * factor) && near(GpuTest::pixel(shot, p.x(), p.y()), kQuadrants[3]);
    }));
    const auto seen = [&](double x, double y) {
        const QPoint p = at(x, y);
        return GpuTest::pixel(shot, p.x(), p.y());
    };
    EXPECT_EQ(seen(600, 10), QColor(136, 136, 136));
    // The outline is one device pixel wide on the image's logical edge.
    const auto outlined = [&](int logicalRow) {
        for (int y = int(logicalRow * factor) - 1; y <= int(std::ceil((logicalRow + 1) * factor)); ++y)
            if (GpuTest::pixel(shot, int(600 * factor), y) == QColor(Qt::black))
                return true;
        return false;
    };
    EXPECT_TRUE(outlined(49));
    EXPECT_TRUE(outlined(250));
    for (const auto& [x, y, q] : {std::tuple{500, 100, 0}, std::tuple{700, 100, 1}, std::tuple{500, 200, 2},
                                  std::tuple{700, 200, 3}, std::tuple{403, 52, 0}, std::tuple{796, 247, 3}})
        EXPECT_TRUE(near(seen(x, y), kQuadrants[q])) << x << "," << y;
}

} // namespace
