// What a user sees: a pyramid drawn through a texture grid in draw mode 0, on the Xvfb
// display, compared with the pyramid's own pixels at chosen points.

#include "GLTestSupport.h"
#include "ManagerSandbox.h"
#include "TestSupport.h"
#include "WideGamutProfile.h"

#include "gpu/DrawModes.h"
#include "gpu/GPUWidget.h"
#include "gpu/PatternTextures.h"
#include "gpu/TextureGrid.h"

#include "datastorage/ColorProcessing.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"

#include <QtGui/qopengl.h>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Vemra::GPU;
using namespace Vemra::DataStorage;
using Vemra::CMM::cProfile;

namespace {

// Registered during static initialisation, so the sandbox is in place before a test runs;
// GoogleTest takes ownership of the environment.
const auto* managerSetup = ::testing::AddGlobalTestEnvironment(new ManagerSandbox);

constexpr ISize kImage{1000, 700};
const PixelFormat kRgba(0x201cu, TypeUInt8);

// Smooth ramps, so that a level-1 pixel is close to the level-0 pixels it averages.
uint8_t sample(int channel, int x, int y)
{
    // Integer division lets the ramps reach both ends exactly: x = 999 gives 255 and x = 500 gives
    // 127. Channel 2 runs the other way, from 255 at the origin to 0 at the far corner, so swapped
    // channels or a mirrored picture would change the colours.
    switch (channel) {
    case 0: return uint8_t(x * 255 / (kImage.width - 1));
    case 1: return uint8_t(y * 255 / (kImage.height - 1));
    case 2: return uint8_t(255 - (x + y) * 255 / (kImage.width + kImage.height - 2));
    default: return 255;
    }
}

std::unique_ptr<DataPyramid> rampPyramid(const cProfile::ptr_t& profile)
{
    // Rows are packed without padding, four bytes to a pixel; the index in the loop relies on this
    // layout.
    std::vector<uint8_t> pixels(size_t(kImage.width) * size_t(kImage.height) * 4);
    for (int y = 0; y < kImage.height; ++y)
        for (int x = 0; x < kImage.width; ++x)
            for (int c = 0; c < 4; ++c)
                pixels[(size_t(y) * size_t(kImage.width) + size_t(x)) * 4 + size_t(c)] = sample(c, x, y);
    PixelPlane plane(kRgba, kImage, ProfileRef(profile));
    tSetData(plane, plane.rect(), pixels.data(), 0, kRgba);
    return std::make_unique<DataPyramid>(plane);
}

// A viewport stand-in: draws the pyramid's level through its grid, scaled to the widget.
class GridListener {
public:
    GridListener(GPUWidget& widget, DataPyramid& source, cProfile::ptr_t monitor)
        : widget(widget), source(source), monitor(std::move(monitor))
    {
        // Adds one to both counters the widget passes in, which is how this listener asks for a
        // frame. The count of frames rises here, not in Paint(), so it tells that the widget
        // asked, not that the pyramid was drawn.
        QObject::connect(&widget, &GPUWidget::TestPaintGPU, [this](bool, int* paints, int* present) {
            ++frames;
            *paints += 1;
            *present += 1;
        });
        QObject::connect(&widget, &GPUWidget::PaintGPU, [this] { Paint(); });
        // The grid and the pattern own GL textures, so they are dropped when the widget announces
        // its cleanup. Paint() makes new ones if it runs again.
        QObject::connect(&widget, &GPUWidget::CleanupGPU, [this] { grid.reset(); pattern.reset(); });
    }

    void Paint()
    {
        ResetGLState(widget);
        glViewport(0, 0, widget.width(), widget.height());
        // glOrtho multiplies the current matrix, so the projection has to be the identity here.
        // Passing the height as the bottom edge puts the origin at the top left, with y growing
        // downwards as in the image.
        glMatrixMode(GL_PROJECTION);
        glOrtho(0, widget.width(), widget.height(), 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        // Both GL objects are made on the first painting, because creating textures needs a
        // current context and there may be none when the listener is constructed.
        if (!pattern) {
            pattern = std::make_unique<cTileTexture>();
            makeCheckerTexture(*pattern, 8, Qt::white, Qt::lightGray);
        }
        if (!grid)
            grid = std::make_unique<cTextureGrid>();
        // Without an entry nothing is drawn in this painting, although the frame has already been
        // counted.
        if (!grid->AcquireEntry(&source, 0x1c, monitor))
            return;
        const ISize size = source.level(level).size();
        const double zoom = double(1 << level);
        const double scale[2] = {zoom, zoom};
        // The window counts tiles of 128 pixels, rounded up so that a partly filled last tile is
        // included: 1000 x 700 at level 0 gives 8 columns and 6 rows.
        const cTextureGrid::Rect window{0, 0, (size.width + 127) / 128, (size.height + 127) / 128};
        // Repeats until Update() returns 0, so one painting has its tiles ready instead of
        // spreading the work over several frames. Level 1 is drawn at zoom 2 to cover the same
        // widget area as level 0.
        while (grid->Update(window, level, scale, DAffineTransform::scaleAndShift(zoom, zoom, 0, 0), 3, 0, false) != 0) {
        }
        // Tiles have to be drawn between the begin and end calls; each node is marked only after
        // its texture has been used.
        BeginMode0(widget, *pattern);
        for (int r = 0; r < grid->Rows(); ++r)
            for (int c = 0; c < grid->Columns(); ++c) {
                cTextureGrid::sNodeInfo& node = grid->Node(c, r);
                TileMode0(widget, node.quad, QPointF(0, 0), node.size, *node.texture);
                grid->MarkDrawn(node);
            }
        EndMode0(widget);
    }

    // The widget and the pyramid are held by reference, so both must outlive the listener.
    GPUWidget& widget;
    DataPyramid& source;
    cProfile::ptr_t monitor;
    int level = 0;
    int frames = 0;
    std::unique_ptr<cTextureGrid> grid;
    std::unique_ptr<cTileTexture> pattern;
};

struct Case {
    const char* name;
    int level;
    bool convert;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class GridScreenshot : public ::testing::TestWithParam<Case> {};

// Shows the widget, waits for a usable screenshot and compares five points with values read
// straight from the pyramid, converted on the CPU when the case has a monitor profile.
TEST_P(GridScreenshot, ShowsThePyramidsPixels)
{
    GpuTest::app();
    const Case c = GetParam();
    const cProfile::ptr_t own = wideGamutProfile();
    // A null profile is how the cases without conversion reach the grid.
    const cProfile::ptr_t monitor = c.convert ? workingProfile(2) : cProfile::ptr_t();
    auto source = rampPyramid(own);

    GPUWidget widget;
    widget.setGeometry(0, 0, kImage.width, kImage.height);
    GridListener listener(widget, *source, monitor);
    // Set before show(), because paintings can start as soon as the widget is visible.
    listener.level = c.level;
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    ASSERT_TRUE(widget.HasContext());
    ASSERT_TRUE(GpuTest::spinUntil([&] { return listener.frames > 0; }));
    // Asks for one more frame after the first, so the test also sees that RequestUpdate() leads to
    // another round.
    widget.RequestUpdate();
    const int before = listener.frames;
    ASSERT_TRUE(GpuTest::spinUntil([&] { return listener.frames > before; }));
    QImage shot;
    // Frames are counted before their pixels reach the display, so the screenshot is retried. The
    // ramp is about 127, 127, 128 at the centre, so white or blue there means the picture has not
    // arrived.
    ASSERT_TRUE(GpuTest::spinUntil([&] {
        shot = GpuTest::screenshot(widget);
        return GpuTest::pixel(shot, 500, 350) != QColor(Qt::white) && GpuTest::pixel(shot, 500, 350) != QColor(Qt::blue);
    }));

    cProfile::ptr_t from = own, to = monitor;
    const auto processing = c.convert ? makeColorProcessing(kRgba, from, kRgba, to) : Vemra::CMM::cProcessing::ptr_t();
    // Guards against a missing conversion, which would turn the converted cases into plain ones.
    ASSERT_EQ(bool(processing), c.convert);
    const int f = 1 << c.level;
    int largestShift = 0; // how far the conversion moves the samples: it must show
    // The points lie near corners and edges and around tile borders: 640 is 5 * 128, where a
    // column starts at level 0, and 130 and 258 lie just past 128 and 256.
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{500, 350}, std::pair{998, 20}, std::pair{130, 690},
                               std::pair{640, 258}}) {
        uint8_t expected[4] = {};
        // Reads the single level pixel that covers the screen point: at level 1, f is 2 and (998,
        // 20) maps to (499, 10).
        source->level(c.level).getData({x / f, y / f, x / f + 1, y / f + 1}, expected, 0, kRgba);
        if (processing) {
            // Keeps the unconverted samples, since process() writes its result over its input.
            const uint8_t raw[3] = {expected[0], expected[1], expected[2]};
            processing->process(expected, expected, 1);
            for (int k = 0; k < 3; ++k)
                largestShift = std::max(largestShift, std::abs(int(expected[k]) - int(raw[k])));
        }
        const QColor seen = GpuTest::pixel(shot, x, y);
        EXPECT_NEAR(seen.red(), expected[0], 1) << x << "," << y;
        EXPECT_NEAR(seen.green(), expected[1], 1) << x << "," << y;
        EXPECT_NEAR(seen.blue(), expected[2], 1) << x << "," << y;
    }
    // The comparison above allows a difference of 1, so a conversion that hardly moved the samples
    // would not reveal a drawing that ignored the profile.
    if (c.convert) {
        EXPECT_GT(largestShift, 10);
    }
    // Textures must be released while their context is current, hence before DoneCurrent() and
    // before the widget is destroyed.
    ASSERT_TRUE(widget.MakeCurrent());
    listener.grid.reset();
    listener.pattern.reset();
    widget.DoneCurrent();
}

INSTANTIATE_TEST_SUITE_P(LevelsAndMonitors, GridScreenshot,
                         ::testing::Values(Case{"Level0", 0, false}, Case{"Level1", 1, false},
                                           Case{"Level0Converted", 0, true}, Case{"Level1Converted", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
