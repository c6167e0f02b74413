// What the window adds to a full run: a 4000 x 3000 RGB 8-bit photograph-like image enlarged
// to 200 % once through the product window (size typed, Run; the run's set-up, busy state,
// progress bar over the view, idle-priority worker, waiting loop and the result handed to the
// view) and once as the silent run does it (the enlargement job thread on the loaded image with
// the same request, polled as the silent run polls it). Both load the image from an in-memory
// host through the host link's real loading; only the run is timed.
//
// Which enlargement both sides run depends on whether the neural runtime loads: from build/bench
// it is not found and both take the cubic fallback (about a third of a second); with
// LD_LIBRARY_PATH=build/bin both run the network, as the product does by default (seconds per
// run). The silent side's label names the one that ran. Run under xvfb-run (the window's view
// draws with OpenGL); interleave repetitions, the machine's load moves both sides.
#include "mainwindow/PluginUI.h"

#include "application/VemraApplication.h"
#include "engine/DataUtils.h"
#include "engine/ResizerFilterThread.h"
#include "gui/news/Notifications.h"
#include "hostlink/WindowDocument.h"
#include "kernel/SettingsMap.h"
#include "style/StyleCatalogue.h"
#include "style/StyleEnvironment.h"
#include "style/StyleResources.h"
#include "style/UiScale.h"

#include "FakeHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>

namespace {

constexpr int width = 4000;
constexpr int height = 3000;
constexpr int percent = 200;

// Smooth shapes with some grain, more like a photograph than like noise.
Vemra::Host::Document photo()
{
    Vemra::Host::Document document(width, height, Vemra::Host::ColorMode::RGB, Vemra::Host::SampleDepth::Bits8, false);
    document.setResolution({300, 300});
    uint32_t s = 7;
    for (int c = 0; c < document.planeCount(); ++c) {
        std::span<std::uint8_t> bytes = document.planeBytes(c);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                s = s * 1664525u + 1013904223u;
                const double v = 128 + 90 * std::sin(0.013 * x + 0.7 * c) * std::cos(0.017 * y) + double(s >> 28);
                bytes[std::size_t(y) * width + x] = uint8_t(std::clamp(v, 0.0, 255.0));
            }
    }
    return document;
}

// The program's application object, its settings kept in a temporary folder, with a skin.
struct Environment {
    static std::unique_ptr<VemraApplication> makeApplication(const QTemporaryDir& dir, Vemra::SettingsMap& styleSettings)
    {
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        auto application = std::make_unique<VemraApplication>();
        Vemra::Style::setStyleSettings(&styleSettings);
        Vemra::Style::registerStyleResources();
        Vemra::Style::applyStyle(Vemra::Style::createStyleByName(QStringLiteral("ModernDarkShadow")), 1.0);
        return application;
    }

    std::unique_ptr<PluginUI> openWindow(Vemra::SettingsMap& settings, int& result)
    {
        return std::make_unique<PluginUI>(document, Vemra::SettingsGroupRW(&settings, QString()), &result,
                                          Vemra::GUI::NewsSource{[] { return QString(); }, 1000});
    }

    // What a window on default settings runs at 200 %: the silent run gets the same.
    Vemra::ResizeRequest windowsRequest()
    {
        Vemra::SettingsMap settings;
        int result = 0;
        auto window = openWindow(settings, result);
        Vemra::ResizeRequest request;
        request.outputWidth = width * percent / 100;
        request.outputHeight = height * percent / 100;
        request.scale = percent;
        request.denoise = window->resizeDenoise->value();
        request.model = window->runParameters().model;
        request.sharpness = float(window->descaleSharp->doubleValue());
        return request;
    }

    QTemporaryDir dir;
    Vemra::SettingsMap styleSettings;
    std::unique_ptr<VemraApplication> application = makeApplication(dir, styleSettings);
    WindowTest::FakeHost host{photo()};
    WindowDocument document;
    Vemra::ResizeRequest request = windowsRequest();
};

Environment& environment()
{
    static Environment instance;
    return instance;
}

template <class Size>
bool hasEnlargedSize(const Size& size)
{
    return size.width == width * percent / 100 && size.height == height * percent / 100;
}

// A fresh window per iteration (a second run of the same size would reuse the first's result).
void BM_WindowFullRun(benchmark::State& state)
{
    Environment& env = environment();
    for (auto _ : state) {
        Vemra::SettingsMap settings;
        int result = 0;
        auto window = env.openWindow(settings, result);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) {
            state.SkipWithError("the window was never shown");
            return;
        }
        window->scaleWidth->setValue(percent);
        emit window->scaleWidth->editingFinished();
        // With the before/after tabs a size entry computes nothing: the quick rescale that
        // a run starts with is not what is measured.
        window->updateScaledImage();
        QCoreApplication::processEvents();
        // A failed run says why in a message box, which would wait for a click: it is closed,
        // and the run's result below reports the failure.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (QWidget* message = QApplication::activeModalWidget())
                message->close();
        });
        answer.start(250);

        QElapsedTimer clock;
        clock.start();
        const bool complete = window->runFilter();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (window->runParameters() != env.request) {
            state.SkipWithError("the window ran other parameters than the silent run");
            return;
        }
        if (!complete || !hasEnlargedSize(window->job().resultPyramid.level(0).size())) {
            state.SkipWithError("the window's run did not give the enlarged image");
            return;
        }
    }
}

// The silent run's engine part: the loaded image, the same request, the job thread at the
// caller's priority, polled every 50 ms while events are processed.
void BM_SilentRun(benchmark::State& state)
{
    Environment& env = environment();
    for (auto _ : state) {
        auto job = std::make_unique<Vemra::DataUtils>();
        if (env.document.load(*job) != 0) {
            state.SkipWithError("the image did not load");
            return;
        }
        job->sourcePlane = Vemra::DataStorage::PixelPlane(job->sourcePyramid);
        Vemra::ResizerFilterThread worker;
        worker.setParameters(job.get(), env.request);
        worker.progress().reset();

        QElapsedTimer clock;
        clock.start();
        worker.start(QThread::InheritPriority);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        while (!worker.wait(50))
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        job->resultPyramid.assign(job->outputPlane);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!worker.errorText().isEmpty() || !hasEnlargedSize(job->outputPlane.size())) {
            state.SkipWithError("the silent run did not give the enlarged image");
            return;
        }
        state.SetLabel(worker.noticeText().isEmpty() ? "network" : "cubic");
    }
}

} // namespace

BENCHMARK(BM_WindowFullRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_SilentRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK_MAIN();
