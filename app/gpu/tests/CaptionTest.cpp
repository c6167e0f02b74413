// A viewport's caption without a widget: when it renders, where it sits, what its bitmap holds.

#include "ManagerSandbox.h"
#include "TestSupport.h"

#include "gpu/FastViewport.h"
#include "gpu/ShapeImage.h"

#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace Vemra::GPU;
using namespace Vemra::DataStorage;

// Runs during static initialisation, ahead of the tests. GoogleTest takes ownership of the
// environment, and the variable exists only to make the call.
const auto* managerSetup = ::testing::AddGlobalTestEnvironment(new ManagerSandbox);

struct Caption : ::testing::Test {
    // The odd width brings integer halving into play: 301 / 2 is 150.
    Caption() { viewport.SetGeometry({0, 0, 301, 200}); }

    const cShapeImage& bitmap() const
    {
        // The caption decoration holds the one shape added by SetUpCaption, an image, which is why
        // the cast fits.
        return static_cast<const cShapeImage&>(*viewport.CaptionDecoration().Shapes()[0]);
    }
    // Counts the renderings: each gives the bitmap new pixels, which its pyramid announces.
    std::shared_ptr<int> renderings()
    {
        // Each connection holds its own share of the counter, so it stays valid after the test
        // drops its copy. One rendering may raise several of the signals, so the tests ask for
        // none or at least one.
        auto count = std::make_shared<int>(0);
        auto* pyramid = const_cast<DataPyramid*>(&bitmap().Pyramid());
        for (auto signal : {&DataPyramid::Updated, &DataPyramid::Recreated, &DataPyramid::ProfileChanged})
            QObject::connect(pyramid, signal, [count] { ++*count; });
        return count;
    }
    // For the plain shift that UpdateCaptionPosition sets, m31 and m32 are the left and top
    // position in viewport pixels.
    double captionX() const { return viewport.CaptionDecoration().Transform().m31; }
    double captionY() const { return viewport.CaptionDecoration().Transform().m32; }
    int captionWidth() const { return int(viewport.CaptionDecoration().Bounds().width()); }

    // Declared before the viewport because members are built in this order, and the application
    // object has to exist first.
    QApplication& app = GpuTest::app();
    FastViewport viewport;
};

TEST_F(Caption, TheSameTextRendersOnceAndAnEmptyTextAfterNoneNothing)
{
    // The stored text is still null and compares equal to "", so SetCaption returns before
    // rendering or connecting.
    viewport.SetCaption(QString(""));
    EXPECT_FALSE(viewport.CaptionDecoration().IsConnected());
    EXPECT_FALSE(viewport.CaptionDecoration().IsShown());

    viewport.SetCaption("Before");
    EXPECT_TRUE(viewport.IsConnected(const_cast<Decoration*>(&viewport.CaptionDecoration())));
    EXPECT_TRUE(viewport.CaptionDecoration().IsShown());
    // Attached after the first rendering, so the count begins with the repeated text.
    const auto rendered = renderings();
    viewport.SetCaption("Before");
    EXPECT_EQ(*rendered, 0);
    viewport.SetCaption("After");
    EXPECT_GE(*rendered, 1);
    viewport.SetCaption(QString());
    EXPECT_FALSE(viewport.CaptionDecoration().IsShown());
}

TEST_F(Caption, ItIsCentredTwoPixelsBelowTheTopAndFollowsItsAlignment)
{
    viewport.SetCaption("After");
    const int width = captionWidth();
    ASSERT_GT(width, 0);
    EXPECT_EQ(captionX(), 150 - width / 2); // 100 for a 100-pixel caption
    EXPECT_EQ(captionY(), 2);

    const auto rendered = renderings();
    CaptionStyle style = viewport.GetCaptionStyle();
    style.alignment = Qt::AlignRight | Qt::AlignTop;
    viewport.SetCaptionStyle(style);
    EXPECT_EQ(*rendered, 0) << "moved, not rendered";
    // 10 is the default horizontal margin, measured from the right edge to the caption's right
    // side.
    EXPECT_EQ(captionX(), 301 - 10 - width);

    // The pixels would come out the same, but only a pure change of alignment avoids a new
    // rendering.
    style.yMargin = 7;
    viewport.SetCaptionStyle(style);
    EXPECT_GE(*rendered, 1);
    EXPECT_EQ(captionY(), 7);

    style.alignment = Qt::AlignLeft | Qt::AlignBottom;
    viewport.SetCaptionStyle(style);
    EXPECT_EQ(captionX(), 10);
    EXPECT_EQ(captionY(), 200 - 7 - int(viewport.CaptionDecoration().Bounds().height()));
    // No caption call follows: the new geometry alone must move the caption to the new bottom
    // edge.
    viewport.SetGeometry({0, 0, 301, 100});
    EXPECT_EQ(captionY(), 100 - 7 - int(viewport.CaptionDecoration().Bounds().height()));
}

TEST_F(Caption, TextPixelsKeepTheColourOverABlackHaloOfTheBlurredCoverage)
{
    viewport.SetCaption("After");
    const CaptionStyle style = viewport.GetCaptionStyle();
    ASSERT_EQ(style.color, QColor(255, 255, 255, 160));
    // The colour's transparency sits in the shape's opacity, so the bitmap read below can hold
    // full alpha.
    EXPECT_FLOAT_EQ(bitmap().look.opacity, 160.0f / 255.0f);

    // The text's own coverage, drawn as the caption draws it.
    const QFontMetrics metrics(style.font);
    const QSize size = metrics.size(0, "After");
    // The 4 is the margin of 2 on both sides. Size, hints, font and baseline must match
    // RenderCaption, or the pixels cannot be compared one to one.
    QImage coverage(size.width() + 4, size.height() + 4, QImage::Format_ARGB32);
    coverage.fill(0);
    {
        QPainter painter(&coverage);
        painter.setRenderHints(QPainter::TextAntialiasing | QPainter::Antialiasing);
        // Opaque white makes each pixel's alpha the bare coverage.
        painter.setPen(Qt::white);
        painter.setFont(style.font);
        painter.drawText(QPointF(2, metrics.ascent() + 2), "After");
    }
    const PixelPlane plane(bitmap().Pyramid());
    ASSERT_EQ(plane.size(), (ISize{coverage.width(), coverage.height()}));
    QImage shown(coverage.size(), QImage::Format_ARGB32);
    tGetData(plane, plane.rect(), shown.bits(), unsigned(shown.bytesPerLine()), PixelFormat::bgra8());

    int covered = 0, halo = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const int c = qAlpha(coverage.pixel(x, y));
            const QRgb p = shown.pixel(x, y);
            // At full coverage the combined alpha is 1 whatever the blur gives, so the text colour
            // comes through unchanged. Partly covered edge pixels mix text and halo and are passed
            // over.
            if (c == 255) {
                ++covered;
                EXPECT_EQ(p, qRgba(255, 255, 255, 255)) << x << "," << y;
            } else if (c == 0 && qAlpha(p) != 0) {
                // Without text coverage the colour share is zero, so only black with the blurred
                // alpha may remain.
                ++halo;
                EXPECT_EQ(p & 0xFFFFFF, 0u) << x << "," << y;
            }
        }
    // Without these minimums an empty bitmap would pass, as the loop would have compared nothing.
    EXPECT_GT(covered, 20);
    EXPECT_GT(halo, 20);
}

TEST_F(Caption, DisconnectAllKeepsAShownCaptionAndLeavesAnUnusedOneAlone)
{
    // This viewport never had a caption, and disconnecting must not connect its decoration.
    FastViewport unused;
    unused.DisconnectAll();
    EXPECT_TRUE(unused.Decorations().empty());

    viewport.SetCaption("After");
    Decoration other;
    viewport.ConnectDecoration(&other, 1, nullptr);
    // Removes the foreign decoration while the caption stays both connected and visible.
    viewport.DisconnectAll();
    ASSERT_EQ(viewport.Decorations().size(), 1u);
    EXPECT_EQ(viewport.Decorations()[0], &viewport.CaptionDecoration());
    EXPECT_TRUE(viewport.CaptionDecoration().IsConnected());
    EXPECT_TRUE(viewport.CaptionDecoration().IsShown());
    EXPECT_FALSE(other.IsConnected());
}

} // namespace
