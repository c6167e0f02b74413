#pragma once
// The skins' own pixel metrics, which the program's widgets ask the application style for.
// Every skin answers them; a style of Qt's own answers 0.

#include <QStyle>

namespace Vemra::Style {

// The largest width of the navigator's zoom slider.
inline constexpr QStyle::PixelMetric PM_NavigatorSliderWidth =
    static_cast<QStyle::PixelMetric>(QStyle::PM_CustomBase + 16);
// The height of the plug-in window's top bar.
inline constexpr QStyle::PixelMetric PM_TopBarHeight =
    static_cast<QStyle::PixelMetric>(QStyle::PM_CustomBase + 19);
// The minimum width of a parameter's spin box.
inline constexpr QStyle::PixelMetric PM_ParameterSpinBoxWidth =
    static_cast<QStyle::PixelMetric>(QStyle::PM_CustomBase + 24);
// The length of the chunk that runs along a busy progress bar.
inline constexpr QStyle::PixelMetric PM_ProgressBarBusyChunk =
    static_cast<QStyle::PixelMetric>(QStyle::PM_CustomBase + 27);
// The thickness of a slider's groove bar, at scale 1.
inline constexpr QStyle::PixelMetric PM_SliderGrooveBar =
    static_cast<QStyle::PixelMetric>(QStyle::PM_CustomBase + 28);

} // namespace Vemra::Style
