// Tiles per second through a texture grid for an 8000 x 6000 RGBA8 pyramid at zoom 1 in a
// 1920 x 1080 window: the first full window and one-column scrolls, read directly and
// converted into another monitor profile, and a flat image (one shared texture); against
// glTexSubImage2D of the same 128 x 128 blocks straight from a QImage, in the same run.
// Needs an X display with GL (xvfb-run -a -s "-screen 0 2560x1440x24" on a machine without).

#include "WideGamutProfile.h"

#include "BenchContext.h"

#include "gpu/GPUCaps.h"
#include "gpu/GPUWidget.h"
#include "gpu/TextureGrid.h"

#include "datastorage/ColorProcessing.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"

#include <QApplication>
#include <QImage>
#include <QtGui/qopengl.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace Vemra::GPU;
using namespace Vemra::DataStorage;
using Vemra::CMM::cProfile;

// Times how fast tiles reach GL through a cTextureGrid, with raw texture uploads as the yardstick.
// The registered functions receive just a benchmark state, so main builds the pyramids and
// publishes them through one global pointer before the run. The grid cases go through FullUpdate,
// which repeats Update until nothing is left and then waits for GL. The context made current in
// main must stay so throughout. Both sides count 128 x 128 blocks as items, so their rates compare
// directly.
constexpr ISize kImage{8000, 6000};
// Rounded up to whole tiles: 2047 / 128 = 15 columns and 1207 / 128 = 9 rows, 135 tiles in a
// window. The ninth row shows just 56 of its 128 pixels.
constexpr int kColumns = (1920 + 127) / 128, kRows = (1080 + 127) / 128;
const PixelFormat kRgba(0x201cu, TypeUInt8);

// Fills the plane one row at a time from a single reused buffer, then builds the pyramid from it.
// A flat image has the same colour everywhere, so each of its tiles is uniform.
std::unique_ptr<DataPyramid> imagePyramid(bool flat, const cProfile::ptr_t& profile)
{
    PixelPlane plane(kRgba, kImage, ProfileRef(profile));
    std::vector<uint8_t> row(size_t(kImage.width) * 4);
    for (int y = 0; y < kImage.height; ++y) {
        for (int x = 0; x < kImage.width; ++x) {
            uint8_t* p = &row[size_t(x) * 4];
            // The casts keep the low 8 bits, so the pattern wraps: x = 100, y = 10 gives red 310 -
            // 256 = 54, green 50 + 14 = 64 and blue 100 ^ 10 = 110.
            p[0] = flat ? 90 : uint8_t(x * 3 + y);
            p[1] = flat ? 140 : uint8_t(y * 5 + x / 7);
            p[2] = flat ? 200 : uint8_t(x ^ y);
            p[3] = 255;
        }
        tSetData(plane, {0, y, kImage.width, y + 1}, row.data(), 0, kRgba);
    }
    return std::make_unique<DataPyramid>(plane);
}

// The varied and flat pyramids are built on construction, with an empty profile; wide and monitor
// stay empty until main sets them, and the converted benchmarks need both.
struct Images {
    std::unique_ptr<DataPyramid> varied = imagePyramid(false, {});
    std::unique_ptr<DataPyramid> flat = imagePyramid(true, {});
    std::unique_ptr<DataPyramid> wide;
    cProfile::ptr_t monitor;
};
// Points at a local of main and is set just for the run, so the benchmark bodies can dereference
// it without a test.
Images* images = nullptr;

// Returns the number of Update calls, counting the last one that returned 0: three calls with work
// left and one without give 4.
int FullUpdate(cTextureGrid& grid, DataPyramid& source, const cProfile::ptr_t& monitor, int firstColumn,
               bool uniformTest)
{
    grid.AcquireEntry(&source, 0x1c, monitor);
    const double scale[2] = {1, 1};
    // Puts the first column at the left edge of the screen: column 3 starts at image x 384, hence
    // a shift of -384.
    const DAffineTransform toScreen = DAffineTransform::scaleAndShift(1, 1, -128.0 * firstColumn, 0);
    int updates = 0;
    while (grid.Update({firstColumn, 0, firstColumn + kColumns, kRows}, 0, scale, toScreen, 3, 0, uniformTest) != 0)
        ++updates;
    // GL calls may return before their work is done; without this wait the timing would miss part
    // of the uploads.
    glFinish();
    return updates + 1;
}

void FirstWindow(benchmark::State& state, DataPyramid& source, const cProfile::ptr_t& monitor, bool uniformTest)
{
    for (auto _ : state) {
        // A new grid each time, so no pass finds tiles left in it by the one before; making and
        // destroying it is timed too.
        cTextureGrid grid;
        FullUpdate(grid, source, monitor, 0, uniformTest);
    }
    state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}

void ColumnScrolls(benchmark::State& state, DataPyramid& source, const cProfile::ptr_t& monitor, bool uniformTest)
{
    cTextureGrid grid;
    FullUpdate(grid, source, monitor, 0, uniformTest);
    int column = 0, updates = 0;
    // 8000 / 128 is 62 whole columns, less 15 gives 47. The half column at the right edge is never
    // shown.
    const int lastStart = kImage.width / 128 - kColumns;
    for (auto _ : state) {
        // Timed steps run from column 1 to 47. After 47 the window is refilled at 0 off the clock
        // and the step to 1 is timed, so each timed pass uncovers exactly one new column.
        column = column == lastStart ? 0 : column + 1;
        if (column == 0) { // back to the start: a full window, not timed
            state.PauseTiming();
            FullUpdate(grid, source, monitor, 0, uniformTest);
            state.ResumeTiming();
            column = 1;
        }
        updates += FullUpdate(grid, source, monitor, column, uniformTest);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    // Leaves out the untimed refills; 1 means that the first Update already finished the column.
    state.counters["updates per scroll"] = double(updates) / double(state.iterations());
    state.counters["budget"] = grid.Budget();
}

// The reference: the same blocks of a QImage into existing textures.
void TexSubImageFromQImage(benchmark::State& state, int blocksPerIteration, int firstColumn)
{
    // One column wider than the window, 2048 pixels, so that the column benchmark can read column
    // 15.
    QImage image(kColumns * 128 + 128, kRows * 128, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000u | uint32_t((x * 3 + y) & 255) << 16 | uint32_t((y * 5 + x / 7) & 255) << 8
                      | uint32_t((x ^ y) & 255);
    }
    std::vector<GLuint> names(size_t(kColumns * kRows));
    glGenTextures(GLsizei(names.size()), names.data());
    for (GLuint name : names) {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 128, 128, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    }
    // The blocks are cut from a wider image; without the row length GL would take 128-pixel rows
    // as lying back to back.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, image.width());
    for (auto _ : state) {
        for (int b = 0; b < blocksPerIteration; ++b) {
            // A given column is walked downwards; with -1 the window is walked row by row, so
            // block 17 is column 2 of row 1.
            const int column = firstColumn >= 0 ? firstColumn : b % kColumns;
            const int row = firstColumn >= 0 ? b : b / kColumns;
            glBindTexture(GL_TEXTURE_2D, names[size_t(b)]);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 128, 128, GL_BGRA, GL_UNSIGNED_BYTE,
                            image.constScanLine(row * 128) + column * 128 * 4);
        }
        glFinish();
    }
    // This is context state, and the later benchmarks share the context, so it goes back to its
    // default.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glDeleteTextures(GLsizei(names.size()), names.data());
    state.SetItemsProcessed(state.iterations() * blocksPerIteration);
}

void BM_Grid_FirstWindow_Direct(benchmark::State& s) { FirstWindow(s, *images->varied, {}, false); }
void BM_Grid_FirstWindow_Converted(benchmark::State& s) { FirstWindow(s, *images->wide, images->monitor, false); }
void BM_Grid_FirstWindow_Flat(benchmark::State& s) { FirstWindow(s, *images->flat, {}, true); }
void BM_TexSubImage2D_QImage_FullWindow(benchmark::State& s) { TexSubImageFromQImage(s, kColumns * kRows, -1); }
void BM_Grid_ColumnScroll_Direct(benchmark::State& s) { ColumnScrolls(s, *images->varied, {}, false); }
void BM_Grid_ColumnScroll_Converted(benchmark::State& s) { ColumnScrolls(s, *images->wide, images->monitor, false); }
void BM_Grid_ColumnScroll_Flat(benchmark::State& s) { ColumnScrolls(s, *images->flat, {}, true); }
void BM_TexSubImage2D_QImage_Column(benchmark::State& s) { TexSubImageFromQImage(s, kRows, kColumns); }

BENCHMARK(BM_Grid_FirstWindow_Direct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grid_FirstWindow_Converted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grid_FirstWindow_Flat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TexSubImage2D_QImage_FullWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grid_ColumnScroll_Direct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grid_ColumnScroll_Converted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grid_ColumnScroll_Flat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TexSubImage2D_QImage_Column)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Takes the benchmark's own flags out of argv before Qt parses the rest.
    benchmark::Initialize(&argc, argv);
    QApplication application(argc, argv);
    Vemra::GPU::GPUWidget gpu;
    if (!makeBenchContext(gpu))
        return 1;
    Images built;
    // The converted case: a wide-gamut image shown on an sRGB monitor.
    built.monitor = workingProfile(2);
    built.wide = imagePyramid(false, wideGamutProfile());
    images = &built;
    std::printf("Renderer: %s\n", qPrintable(gpu.Caps()->renderer));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    images = nullptr;
    gpu.Cleanup(false);
    gpu.DoneCurrent();
    return 0;
}
