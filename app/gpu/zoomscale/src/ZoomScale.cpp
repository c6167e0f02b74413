#include "zoomscale/ZoomScale.h"

#include <array>

namespace Vemra::DataView {
namespace {

constexpr std::array<double, 24> kSteps{0.01, 0.05, 0.1, 0.15, 0.2, 0.25, 0.33, 0.5,
                                        0.66, 1,    1.25, 1.5, 1.75, 2,   3,   4,
                                        5,    6,    8,    10,  12,   16,  32,  64};
constexpr int kOneIndex = 9;
// Slider travel per interval below and above 100 %. The boundaries are accumulated step by
// step rather than computed as fractions, so positions stored by the slider round-trip.
constexpr double kLowerStep = 1.0 / 18.0;
constexpr double kUpperStep = 1.0 / 28.0;

} // namespace

double min_zoom() { return kSteps.front(); }

double max_zoom() { return kSteps.back(); }

double next_zoom_step(double zoom)
{
    const double a = zoom + 0.001;
    for (int k = 0; k < 23; ++k)
        if (a < kSteps[k])
            return kSteps[k];
    return kSteps.back();
}

double prev_zoom_step(double zoom)
{
    const double a = zoom - 0.001;
    for (int k = 23; k >= 1; --k)
        if (a > kSteps[k])
            return kSteps[k];
    return kSteps.front();
}

double zoom_to_slider(double zoom)
{
    if (zoom <= kSteps.front())
        return 0;
    if (zoom >= kSteps.back())
        return 1;
    if (zoom == 1)
        return 0.5;
    if (zoom < 1) {
        // Ends at the latest on the lowest step, as zoom lies above it.
        double p = 0.5;
        int j = kOneIndex - 1;
        for (;; --j) {
            p -= kLowerStep;
            if (zoom >= kSteps[j])
                break;
        }
        return (zoom - kSteps[j]) / (kSteps[j + 1] - kSteps[j]) * kLowerStep + p;
    }
    int b = kOneIndex + 1;
    while (zoom > kSteps[b])
        ++b;
    double c = 0.5;
    for (int i = 0; i < b - kOneIndex; ++i)
        c += kUpperStep;
    return (zoom - kSteps[b - 1]) / (kSteps[b] - kSteps[b - 1]) * kUpperStep + (-kUpperStep) + c;
}

double slider_to_zoom(double position)
{
    if (position <= 0)
        return kSteps.front();
    if (position == 0.5)
        return 1;
    if (position >= 1)
        return kSteps.back();
    if (position < 0.5) {
        // The first boundary below 0.5 is that of the step under 1; the accumulated lowest
        // boundary is just below 0, so the walk ends on the lowest step at the latest.
        double p = 0.5;
        int u = kOneIndex - 1;
        for (;; --u) {
            p -= kLowerStep;
            if (position >= p)
                break;
        }
        return (position - p) * (kSteps[u + 1] - kSteps[u]) / kLowerStep + kSteps[u];
    }
    double p = 0.5;
    int i = kOneIndex - 1;
    do {
        p += kUpperStep;
        ++i;
    } while (p < position);
    if (i > 22)
        return kSteps.back();
    return (position + (kUpperStep - p)) * (kSteps[i + 1] - kSteps[i]) / kUpperStep + kSteps[i];
}

} // namespace Vemra::DataView
