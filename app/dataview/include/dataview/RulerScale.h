#pragma once
// The arithmetic of the rulers and the measuring grid: which whole number of units lies
// between two labelled ticks at the present scale, where the ticks and grid lines fall, and
// the pixel grid's strength. Pure functions, so that the widgets only paint.

#include <functional>
#include <vector>

namespace Vemra::DataView {

// A usable number of viewport pixels per unit or grid spacing: finite and positive. Anything
// else (a zero resolution, a broken setting) draws nothing.
bool is_drawable_scale(double pixels);

struct TickStep {
    int step = 1;         // units between two labelled ticks
    int divisions = 1;    // middle intervals between them
    int subdivisions = 1; // small intervals in one middle interval
};

// The step for `unitPixels` viewport pixels per unit (drawable) at UI scale `uiScale`: about
// 70 logical pixels between labels.
TickStep choose_tick_step(int unit, double unitPixels, double uiScale);

struct RulerTick {
    double position; // viewport pixels along the ruler
    int label;       // distance from the origin in units, never negative
};

// The labelled ticks of a segment `extent` pixels long whose origin lies at `originPixel`.
std::vector<RulerTick> ruler_ticks(double originPixel, double unitPixels, int step, double extent);

struct GridSpacing {
    double major = 0; // viewport pixels between major lines; 0 draws no grid
    int parts = 1;    // parts of one major interval
};

// Major spacing `major` pixels split into at most `subdivisions` parts of more than 5 pixels;
// a spacing under 5 pixels is doubled until it is not.
GridSpacing choose_grid_spacing(double major, int subdivisions);

struct GridLines {
    std::vector<double> major;
    std::vector<double> minor;
};

// Grid lines along one axis of an image that spans [imageStart, imageEnd) in the viewport,
// counted from the origin `originPixels` (origin x zoom) and ending before visibleEnd.
GridLines grid_lines(double originPixels, double imageStart, double imageEnd, double visibleEnd,
                     const GridSpacing& spacing);

// Viewport positions of the pixel boundaries c in [first, last) (image pixels, 0 <= c < imageSize)
// that land in [0, viewportExtent). Mapped per strip of 128 image pixels; the boundaries in
// between are interpolated.
std::vector<int> pixel_grid_positions(int first, int last, int imageSize, int viewportExtent,
                                      const std::function<double(double)>& toViewport);

// The pixel grid fades in from its threshold zoom of 6: 0.125 there, 0.25 from zoom 12.
double pixel_grid_opacity(double zoom);

} // namespace Vemra::DataView
