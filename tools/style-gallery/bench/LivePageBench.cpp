// Painting the gallery's live page in each shadow skin against Qt's Fusion style painting the
// same widgets, at scales 1 and 2 (Fusion at scale 2 paints into an image of device pixel ratio 2,
// about as many pixels). The goal is to stay within twice Fusion's time.

#include "WidgetPage.h"

#include "style/StyleCatalogue.h"
#include "style/StyleEnvironment.h"
#include "style/UiScale.h"
#include "testsupport/OffscreenApplication.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>

#include <benchmark/benchmark.h>

namespace {

// Installs a skin of the program at the scale, or Qt's Fusion style with its own palette.
// Returns the device pixel ratio to paint at: Fusion does not scale its widgets itself.
double install(const char* style, double scale)
{
    Vemra::Testing::offscreenSkinApplication("bench_style_gallery");
    // The offscreen screen is small; a 2560 x 1440 desktop allows scale 2.
    Vemra::Style::setScreenInfoOverride(Vemra::Style::ScreenInfo{QSize(2560, 1440), 96.0});
    if (QByteArray(style) == "Fusion") {
        QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        QApplication::setStyle(fusion);
        QApplication::setPalette(fusion->standardPalette());
        return scale;
    }
    Vemra::Style::applyStyle(Vemra::Style::createStyleByName(QString::fromLatin1(style)), scale);
    return 1.0;
}

void BM_LivePage(benchmark::State& state, const char* style, double scale)
{
    const double ratio = install(style, scale);
    const std::unique_ptr<QWidget> page = Gallery::showWidgetPage();
    QImage target(page->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    for (auto _ : state) {
        page->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["pixels"] = target.width() * target.height();
}

} // namespace

BENCHMARK_CAPTURE(BM_LivePage, Fusion_scale1, "Fusion", 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LivePage, ModernDarkShadow_scale1, "ModernDarkShadow", 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LivePage, ModernLightShadow_scale1, "ModernLightShadow", 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LivePage, ModernMidShadow_scale1, "ModernMidShadow", 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LivePage, Fusion_scale2, "Fusion", 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LivePage, ModernDarkShadow_scale2, "ModernDarkShadow", 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LivePage, ModernLightShadow_scale2, "ModernLightShadow", 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LivePage, ModernMidShadow_scale2, "ModernMidShadow", 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
