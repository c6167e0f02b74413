// Repainting a hovered text-only tool button, whose halo is cached after the first paint,
// against the same button not hovered, and the glowing button of the default shadow skin
// against the same hovered button in Qt's Fusion style: the hovered repaint should stay under
// twice the time.

#include "style/StyleCatalogue.h"
#include "style/UiScale.h"
#include "testsupport/OffscreenApplication.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QToolButton>

#include <benchmark/benchmark.h>

namespace {

void repaintButton(benchmark::State& state, const char* style, double scale, bool hovered)
{
    Vemra::Testing::offscreenSkinApplication("bench_style");
    if (QByteArray(style) == "Fusion")
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    else
        Vemra::Style::applyStyle(Vemra::Style::createStyleByName(QString::fromLatin1(style)), scale);
    QToolButton button;
    button.setProperty("vemraShape", QStringLiteral("None"));
    button.setToolButtonStyle(Qt::ToolButtonTextOnly);
    button.setText(QStringLiteral("Enlarge the image"));
    button.resize(200, 60);
    button.setAttribute(Qt::WA_UnderMouse, hovered);
    QImage target(button.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        button.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_ToolButtonRepaintPlain(benchmark::State& state) { repaintButton(state, "VemraStyle", 3.0, false); }
void BM_ToolButtonRepaintHovered(benchmark::State& state) { repaintButton(state, "VemraStyle", 3.0, true); }
void BM_GlowingButtonHoverRepaint(benchmark::State& state, const char* style) { repaintButton(state, style, 1.0, true); }

} // namespace

BENCHMARK(BM_ToolButtonRepaintPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolButtonRepaintHovered)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GlowingButtonHoverRepaint, Fusion, "Fusion")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GlowingButtonHoverRepaint, ModernDarkShadow, "ModernDarkShadow")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
