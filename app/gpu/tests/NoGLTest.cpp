// The GPU widget where Qt has no OpenGL on the display: it paints the capability report.

#include "GLTestSupport.h"
#include "TestSupport.h"
#include "gpu/GPUCaps.h"
#include "gpu/GPUWidget.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Vemra::GPU;
using GpuTest::pixel;
using GpuTest::screenshot;

TEST(GPUWidgetWithoutGL, PaintsTheReportInsteadOfFrames)
{
    GpuTest::app();
    // Qt's xcb plugin takes this setting from the environment at startup, so whoever launches the
    // test has to set it; here it is only checked.
    ASSERT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), "none");
    GPUWidget widget;
    widget.setGeometry(0, 0, 640, 200);
    int tests = 0;
    std::vector<bool> visibility;
    QObject::connect(&widget, &GPUWidget::TestPaintGPU, [&](bool, int*, int*) { ++tests; });
    QObject::connect(&widget, &GPUWidget::VisibleChanged, [&](bool show) { visibility.push_back(show); });

    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    EXPECT_FALSE(widget.HasContext());
    EXPECT_EQ(visibility, std::vector<bool>{true});
    EXPECT_TRUE(widget.Caps()->Report().startsWith("No graphic 3d accelerator has been found.\n"));

    const QColor blue(0, 0, 255);
    // The point is near the lower right corner, away from the text, so blue there shows that the
    // report's background has been painted.
    ASSERT_TRUE(GpuTest::spinUntil([&] { return pixel(screenshot(widget), 630, 190) == blue; }));
    const QImage shot = screenshot(widget);
    // Counts bright pixels instead of comparing glyphs, so the check does not depend on one font.
    // The blue background has no red or green and is not counted.
    int white = 0;
    for (int y = 1; y < 16; ++y)
        for (int x = 1; x < 300; ++x) {
            const QColor c = pixel(shot, x, y);
            white += c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    EXPECT_GT(white, 20) << "text in the first line";
    EXPECT_EQ(pixel(shot, 630, 5), blue) << "the first line ends before the right edge";

    // Requests a frame, repaints and handles pending events, so a frame test would have had its
    // chance to be raised before the count is checked.
    widget.RequestUpdate();
    widget.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(tests, 0);
}

} // namespace
