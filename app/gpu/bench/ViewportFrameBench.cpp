// A viewport showing an 8000 x 6000 RGBA8 image at zoom 1 in 1920 x 1080: the time to the
// first complete frame (every visible tile uploaded and drawn), then frames while the view
// scrolls by one image column per frame; against QPainter::drawImage of the same visible part
// onto a 1920 x 1080 QImage, in the same run.
// Needs an X display with GL (xvfb-run -a -s "-screen 0 2560x1440x24" on a machine without).

#include "gpu/FastViewport.h"
#include "gpu/GPUCaps.h"
#include "gpu/GPUWidget.h"

#include "datastorage/DataPyramid.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace Vemra::GPU;
using namespace Vemra::DataStorage;

// Times whole frames of a viewport driven by the real event loop, with a QPainter copy of the same
// pixels as the yardstick. main joins widget and viewport, waits for the GL context and publishes
// the scene through a global pointer. The viewport benchmarks then connect the image, move the
// view with showAt and call settle, which returns once no repaint is pending. Frames are counted
// from the widget's PaintGPU signal, while the QPainter case leaves the scene alone.
constexpr ISize kImage{8000, 6000};
constexpr ISize kView{1920, 1080};
const PixelFormat kRgba(0x201cu, TypeUInt8);

// Red sits in the lowest byte, so on a little-endian machine the bytes lie in memory as R, G, B,
// A. For x = 70, y = 2 they are 212, 20, 68 and 255, the word 0xff4414d4.
uint32_t texel(int x, int y)
{
    return 0xff000000u | uint32_t((x * 3 + y) & 255) | uint32_t((y * 5 + x / 7) & 255) << 8 |
           uint32_t((x ^ y) & 255) << 16;
}

std::unique_ptr<DataPyramid> imagePyramid()
{
    PixelPlane plane(kRgba, kImage, ProfileRef{});
    std::vector<uint32_t> row(size_t(kImage.width));
    for (int y = 0; y < kImage.height; ++y) {
        for (int x = 0; x < kImage.width; ++x)
            row[size_t(x)] = texel(x, y);
        tSetData(plane, {0, y, kImage.width, y + 1}, row.data(), 0, kRgba);
    }
    return std::make_unique<DataPyramid>(plane);
}

// The members are destroyed in reverse order: the image goes before the viewport that shows it,
// and the viewport before its widget.
struct Scene {
    GPUWidget widget;
    FastViewport viewport;
    std::unique_ptr<DataPyramid> image = imagePyramid();
    int frames = 0;
};
Scene* scene = nullptr;

// Runs the event loop until the viewport has nothing left to repaint.
void settle()
{
    // Events are handled at least once before the timer is tested; a timer id of 0 means that it
    // is not running.
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (scene->viewport.Throttle().timerId() != 0);
}

void showAt(double x)
{
    // The pivot is the middle of the view, so x is the left edge of the visible part: x = 100
    // gives a pivot of 1060. Vertically the view stays centred, on rows 2460 to 3539.
    scene->viewport.View().setImagePivot({x + kView.width / 2.0, kImage.height / 2.0}, false);
}

void BM_Viewport_FirstCompleteFrame(benchmark::State& state)
{
    for (auto _ : state) {
        // Dropping the source and connecting it again makes each pass start over; both calls are
        // inside the timing.
        scene->viewport.DisconnectAll();
        scene->viewport.ConnectSource(scene->image.get(), {}, ImageDrawMode::BaseImage, 1, nullptr, 1.0f);
        scene->viewport.View().setImagePivotScale({kView.width / 2.0, kImage.height / 2.0}, {1, 1}, false);
        showAt(0);
        settle();
    }
}

void BM_Viewport_ScrollOneColumnPerFrame(benchmark::State& state)
{
    scene->viewport.DisconnectAll();
    scene->viewport.ConnectSource(scene->image.get(), {}, ImageDrawMode::BaseImage, 1, nullptr, 1.0f);
    scene->viewport.View().setImagePivotScale({kView.width / 2.0, kImage.height / 2.0}, {1, 1}, false);
    showAt(0);
    settle();
    int column = 0;
    const int framesBefore = scene->frames;
    for (auto _ : state) {
        // Runs from 1 to 6079 and then back to 1, since 8000 - 1920 = 6080. That one step is a
        // jump across the image, not a scroll by a column.
        column = column + 1 == kImage.width - kView.width ? 1 : column + 1;
        showAt(column);
        settle();
    }
    // A rate is divided by the elapsed time, giving frames per second. One settle may paint more
    // than one frame, so the signal count is used, not the iterations.
    state.counters["frames"] = benchmark::Counter(double(scene->frames - framesBefore), benchmark::Counter::kIsRate);
}

// The reference: the visible part drawn by QPainter onto a window-sized image.
void BM_QPainter_DrawImage_ScrollOneColumn(benchmark::State& state)
{
    QImage image(kImage.width, kImage.height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kImage.height; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < kImage.width; ++x) {
            const uint32_t t = texel(x, y); // RGBA bytes to ARGB words
            // Swaps red and blue and keeps green: 0xff4414d4 becomes 0xffd41444. Alpha is 255, so
            // the premultiplied format needs no scaling.
            line[x] = 0xff000000u | (t & 0xff) << 16 | (t & 0xff00) | (t >> 16 & 0xff);
        }
    }
    QImage target(kView.width, kView.height, QImage::Format_ARGB32_Premultiplied);
    int column = 0;
    for (auto _ : state) {
        column = column + 1 == kImage.width - kView.width ? 1 : column + 1;
        QPainter painter(&target);
        painter.drawImage(QPoint(0, 0), image,
                          QRect(column, (kImage.height - kView.height) / 2, kView.width, kView.height));
        painter.end();
        // Keeps the compiler from treating the drawn image as unused.
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["frames"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Wall-clock time, because a frame can spend time waiting that the CPU time of this thread would
// not show.
BENCHMARK(BM_Viewport_FirstCompleteFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Viewport_ScrollOneColumnPerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QPainter_DrawImage_ScrollOneColumn)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    QApplication application(argc, argv);
    Scene built;
    built.widget.setGeometry(0, 0, kView.width, kView.height);
    // Connected before the widget is shown, so the count includes the first paint.
    QObject::connect(&built.widget, &GPUWidget::PaintGPU, [&built] { ++built.frames; });
    built.viewport.SetGPUWidget(&built.widget);
    built.viewport.show();
    built.widget.show();
    QElapsedTimer clock;
    clock.start();
    // The context comes up while events are handled, so they are pumped for up to five seconds.
    while (!built.widget.HasContext() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!built.widget.HasContext()) {
        std::fprintf(stderr, "No GL context: %s\n", qPrintable(built.widget.Caps()->Report()));
        return 1;
    }
    QApplication::setActiveWindow(&built.widget);
    built.viewport.SetGeometry({0, 0, kView.width, kView.height});
    scene = &built;
    std::printf("Renderer: %s\n", qPrintable(built.widget.Caps()->renderer));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The image is destroyed before the viewport when main returns, so the viewport has to let go
    // of it here.
    built.viewport.DisconnectAll();
    scene = nullptr;
    return 0;
}
