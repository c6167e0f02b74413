// From the screen's colour layout to the surface format a context is asked for, and back
// from what it delivered.

#include "TestSupport.h"
#include "testsupport/LogCapture.h"
#include "gpu/OGLPixelFormat.h"

#include <QRect>

#include <gtest/gtest.h>

namespace {

using namespace Vemra::GPU::OGL;
using Vemra::Testing::LogCapture;

// One request with the depth and stencil bits it should end with, and the warnings expected in
// this order; a missing or extra warning fails the case.
struct DepthStencilCase {
    int colorBpp, depth, stencil;
    int wantDepth, wantStencil;
    std::vector<QString> warnings;
};

class AdjustDepthStencilTable : public ::testing::TestWithParam<DepthStencilCase> {};

// The format is adjusted in place, so the results are read from the object that held the request.
TEST_P(AdjustDepthStencilTable, ResolvesAndCapsWithAWarningPerCap)
{
    const DepthStencilCase& c = GetParam();
    PixelFormat format;
    format.colorBpp = c.colorBpp;
    format.depthBits = c.depth;
    format.stencilBits = c.stencil;
    LogCapture log;
    AdjustDepthStencil(format);
    EXPECT_EQ(format.depthBits, c.wantDepth);
    EXPECT_EQ(format.stencilBits, c.wantStencil);
    std::vector<QString> warnings;
    for (const auto& line : log.of(QtWarningMsg)) {
        EXPECT_EQ(line.category, "lib.dv");
        warnings.push_back(line.text);
    }
    EXPECT_EQ(warnings, c.warnings);
}

// A depth of -1 takes the colour depth and a stencil of -1 becomes 0, while an explicit 0 stays 0.
// Below 24 colour bits the depth is capped at 16, so 23 bits turn 32 into 16 but 24 bits leave 32
// alone. The stencil is capped at 8 whatever the colour depth.
INSTANTIATE_TEST_SUITE_P(
    Requests, AdjustDepthStencilTable,
    ::testing::Values(DepthStencilCase{16, -1, -1, 16, 0, {}}, DepthStencilCase{24, -1, -1, 24, 0, {}},
                      DepthStencilCase{16, 24, 0, 16, 0, {"Change Z-Buffer from 24 to 16 depth\n"}},
                      DepthStencilCase{23, 32, 0, 16, 0, {"Change Z-Buffer from 32 to 16 depth\n"}},
                      DepthStencilCase{24, 32, 0, 32, 0, {}}, DepthStencilCase{32, 24, 8, 24, 8, {}},
                      DepthStencilCase{32, 24, 16, 24, 8, {"Change S-Buffer from 16 to 8 depth\n"}},
                      DepthStencilCase{16, 24, 9, 16, 8,
                                       {"Change Z-Buffer from 24 to 16 depth\n", "Change S-Buffer from 9 to 8 depth\n"}},
                      DepthStencilCase{16, 0, 0, 0, 0, {}}));

// The surface format the widget's default request asks for on a screen of some depth.
struct SurfaceCase {
    // The screen's depth goes in; the channel sizes and depth bits are those expected in the
    // surface format.
    int screenDepth;
    int red, green, blue, alpha, depth;
    int colorBpp; // what the request holds afterwards
};

class WidgetDefaultsOnScreens : public ::testing::TestWithParam<SurfaceCase> {};

// Follows the whole path: a screen layout gives the size and colour depth, the other request
// fields keep their defaults, and ChoosePixelFormat turns the request into a surface format.
TEST_P(WidgetDefaultsOnScreens, BecomeACompatibilitySurface)
{
    const SurfaceCase& c = GetParam();
    LogCapture log;
    const PixelFormat screen = ScreenLayout(QRect(0, 0, 2560, 1440), c.screenDepth, 0);
    PixelFormat request; // the GPU widget's defaults
    request.width = screen.width;
    request.height = screen.height;
    request.colorBpp = screen.colorBpp;

    const QSurfaceFormat surface = ChoosePixelFormat(request);
    // ChoosePixelFormat may change the request it is given: a screen of depth 8 ends with 16
    // colour bits in it.
    EXPECT_EQ(request.colorBpp, c.colorBpp);
    EXPECT_EQ(surface.redBufferSize(), c.red);
    EXPECT_EQ(surface.greenBufferSize(), c.green);
    EXPECT_EQ(surface.blueBufferSize(), c.blue);
    EXPECT_EQ(surface.alphaBufferSize(), c.alpha);
    EXPECT_EQ(surface.depthBufferSize(), c.depth);
    EXPECT_EQ(surface.stencilBufferSize(), 0);
    EXPECT_EQ(surface.swapBehavior(), QSurfaceFormat::DoubleBuffer);
    EXPECT_EQ(surface.swapInterval(), 0) << "the drawable follows the widget";
    EXPECT_EQ(surface.profile(), QSurfaceFormat::CompatibilityProfile);
    EXPECT_EQ(surface.version(), qMakePair(2, 1));
    EXPECT_EQ(surface.renderableType(), QSurfaceFormat::OpenGL);
}

// Only the 32-bit screen gets alpha bits. The 8-bit screen ends up with the same 5/6/5 surface as
// the 16-bit one, and on both the default depth of 24 drops to 16.
INSTANTIATE_TEST_SUITE_P(Screens, WidgetDefaultsOnScreens,
                         ::testing::Values(SurfaceCase{32, 8, 8, 8, 8, 24, 32}, SurfaceCase{24, 8, 8, 8, 0, 24, 24},
                                           SurfaceCase{16, 5, 6, 5, 0, 16, 16}, SurfaceCase{8, 5, 6, 5, 0, 16, 16}));

// The default request wants 24 depth bits, more than 16 colour bits allow, so choosing a format
// must log the cap exactly once.
TEST(PixelFormatTest, SixteenBitScreenWarnsAboutTheDepthBuffer)
{
    LogCapture log;
    PixelFormat request;
    request.colorBpp = 16;
    ChoosePixelFormat(request);
    ASSERT_EQ(log.of(QtWarningMsg).size(), 1u);
    EXPECT_EQ(log.of(QtWarningMsg)[0].text, "Change Z-Buffer from 24 to 16 depth\n");
}

// The counterpart of the widget defaults above: with followWidget off, the requested interval of 2
// survives instead of becoming 0, and single buffering is passed on.
TEST(PixelFormatTest, FixedSizeDrawableKeepsItsSwapInterval)
{
    PixelFormat request;
    request.colorBpp = 24;
    request.followWidget = false;
    request.swapInterval = 2;
    request.doubleBuffer = false;
    const QSurfaceFormat surface = ChoosePixelFormat(request);
    EXPECT_EQ(surface.swapInterval(), 2);
    EXPECT_EQ(surface.swapBehavior(), QSurfaceFormat::SingleBuffer);
}

// Known depths give their channel sizes silently; an unknown one gives zeros and an error.
TEST(PixelFormatTest, ScreenLayoutsByDepth)
{
    LogCapture log;
    // The geometry has an offset, so a layout that took the right and bottom edges instead of the
    // width and height would fail.
    const QRect geometry(100, 50, 1920, 1080);
    const PixelFormat deep = ScreenLayout(geometry, 32, 0);
    EXPECT_EQ((std::array{deep.width, deep.height, deep.colorBpp}), (std::array{1920, 1080, 32}));
    EXPECT_EQ((std::array{deep.redBits, deep.greenBits, deep.blueBits, deep.alphaBits}), (std::array{8, 8, 8, 8}));
    const PixelFormat high = ScreenLayout(geometry, 16, 0);
    EXPECT_EQ((std::array{high.redBits, high.greenBits, high.blueBits, high.alphaBits}), (std::array{5, 6, 5, 0}));
    // The log is checked before the bad depth is tried, which proves that depths 32 and 16 logged
    // nothing and that the single error below comes from 30.
    EXPECT_TRUE(log.all().empty());

    const PixelFormat odd = ScreenLayout(geometry, 30, 1);
    EXPECT_EQ((std::array{odd.redBits, odd.greenBits, odd.blueBits, odd.alphaBits}), (std::array{0, 0, 0, 0}));
    ASSERT_EQ(log.of(QtCriticalMsg).size(), 1u);
    EXPECT_EQ(log.of(QtCriticalMsg)[0].text, "Invalid ColorBpp:30 for screenNum: 1\n");
}

TEST(PixelFormatTest, DeliveredColourBitsAreSharedOutWithoutAlpha)
{
    PixelFormat format;
    // Alpha is taken off before the split: (32 - 8) / 3 = 8 bits for each colour, where 32 / 3
    // would give 10.
    AdoptDelivered(format, {.doubleBuffer = false, .colorBpp = 32, .alphaBits = 8, .depthBits = 16, .stencilBits = 8});
    EXPECT_EQ((std::array{format.redBits, format.greenBits, format.blueBits, format.alphaBits}),
              (std::array{8, 8, 8, 8}));
    EXPECT_EQ(format.colorBpp, 32);
    EXPECT_EQ(format.depthBits, 16);
    EXPECT_EQ(format.stencilBits, 8);
    EXPECT_FALSE(format.doubleBuffer);

    // Adopts into the same object again, so values from the first call must be overwritten: 16 / 3
    // gives 5.
    AdoptDelivered(format, {.doubleBuffer = true, .colorBpp = 16, .alphaBits = 0, .depthBits = 16, .stencilBits = 0});
    EXPECT_EQ(format.redBits, 5) << "5/6/5 reads back as a third each, truncated";
}

// A screen number of -1 quietly means the primary screen, while 7 gives the same result with an
// error. This needs a display with fewer than eight screens.
TEST(PixelFormatTest, InvalidScreenNumberTakesThePrimaryScreen)
{
    GpuTest::app();
    LogCapture log;
    const int primary = ResolveScreen(-1);
    EXPECT_TRUE(log.all().empty());
    EXPECT_EQ(ResolveScreen(7), primary);
    ASSERT_EQ(log.of(QtCriticalMsg).size(), 1u);
    EXPECT_EQ(log.of(QtCriticalMsg)[0].text, "Invalid screenNum: 7, switch to parimary screenNum\n");
}

} // namespace
