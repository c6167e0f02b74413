/*
 * Computes positions and spacings for ruler ticks, grid lines and pixel grid lines, without any
 * drawing or stored state. Ruler calls choose_tick_step() and passes its step to ruler_ticks();
 * RulerAssistant likewise passes the result of choose_grid_spacing() to grid_lines(). Scales that
 * are zero, negative or not finite give empty results, except in choose_tick_step(), whose caller
 * must check first.
 */
#include "dataview/RulerScale.h"

#include "dataview/MeasureUnits.h"

#include "kernel/Rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace Vemra::DataView {

namespace {

// A labelled step with its mid and small divisions. Rows must ascend by value, because the search
// runs from the back and takes the first that fits.
struct StepRow {
    int value;
    int divisions;
    int subdivisions;
};

constexpr std::array<StepRow, 10> pointTickSteps{{{1, 1, 1}, {3, 3, 1}, {6, 2, 3}, {12, 2, 2}, {36, 3, 4},
                                                  {72, 2, 3}, {144, 2, 2}, {360, 5, 2}, {720, 2, 5}, {1440, 2, 5}}};
constexpr std::array<StepRow, 7> picaTickSteps{
    {{1, 4, 3}, {3, 3, 4}, {6, 2, 3}, {12, 2, 2}, {30, 5, 2}, {60, 2, 5}, {120, 2, 5}}};
constexpr std::array<StepRow, 6> decimalTickSteps{{{1, 1, 1}, {2, 2, 1}, {5, 5, 1}, {10, 2, 5}, {20, 2, 5}, {50, 5, 2}}};

std::span<const StepRow> stepTable(int unit)
{
    if (unit == UnitPoints)
        return pointTickSteps;
    if (unit == UnitPicas)
        return picaTickSteps;
    return decimalTickSteps;
}

// A step of exactly one unit is divided the way the unit is usually read.
void oneUnitDivisions(int unit, TickStep& step)
{
    switch (unit) {
    case UnitInches: step.divisions = 4, step.subdivisions = 4; break;
    case UnitMm:
    case UnitCm: step.divisions = 2, step.subdivisions = 5; break;
    case UnitPicas: step.divisions = 4, step.subdivisions = 3; break;
    default: break;
    }
}

} // namespace

bool is_drawable_scale(double pixels) { return std::isfinite(pixels) && pixels > 0; }

TickStep choose_tick_step(int unit, double unitPixels, double uiScale)
{
    const auto table = stepTable(unit);
    const int largest = table[table.size() - 3].value;
    // The number of units in 70 scaled pixels, rounded down. At 0.5 pixels per unit this is 140;
    // for decimal units the limit is 100, so it becomes 14 with decade 10. Row 10 then fits,
    // giving a step of 100, or 50 pixels.
    int m = static_cast<int>(70 / (unitPixels / uiScale));
    int decade = 1;
    while (m > 10 * largest) {
        m /= 10;
        decade *= 10;
    }
    TickStep result;
    int value = 1;
    for (auto row = table.rbegin(); row != table.rend(); ++row) {
        if (row->value <= m) {
            value = row->value;
            result.divisions = row->divisions;
            result.subdivisions = row->subdivisions;
            break;
        }
    }
    if (value == 1)
        oneUnitDivisions(unit, result);
    result.step = decade * value;
    return result;
}

// Starts one step early so the partial span at the edge gets its small ticks. With origin 130, 10
// pixels per unit and step 5, k is 2 and the first label is -15 at -19, followed by -10 at 31.
// Labels are returned without their sign.
std::vector<RulerTick> ruler_ticks(double originPixel, double unitPixels, int step, double extent)
{
    std::vector<RulerTick> ticks;
    const double spacing = unitPixels * step;
    if (!is_drawable_scale(spacing))
        return ticks;
    const auto k = static_cast<long long>(originPixel / unitPixels / step);
    long long label = (-k - 1) * step;
    for (double p = originPixel + label * unitPixels + 1; p < extent + 1; p += spacing, label += step)
        ticks.push_back({p, static_cast<int>(label < 0 ? -label : label)});
    return ticks;
}

GridSpacing choose_grid_spacing(double major, int subdivisions)
{
    if (!is_drawable_scale(major) || subdivisions < 1)
        return {};
    // Doubles until lines are at least 5 pixels apart, without minor lines: 2 becomes 8.
    if (major < 5) {
        while (major < 5)
            major *= 2;
        return {major, 1};
    }
    if (major / subdivisions > 5)
        return {major, subdivisions};
    if (subdivisions >= 4) {
        // Tries smaller counts that divide the original evenly, so remaining lines keep their
        // places. A major of 30 with 8 subdivisions ends with 4 parts of 7.5.
        for (int n = subdivisions / 2; n >= 2; --n)
            if (subdivisions % n == 0 && major / n > 5)
                return {major, n};
    }
    return {major, 1};
}

GridLines grid_lines(double originPixels, double imageStart, double imageEnd, double visibleEnd,
                     const GridSpacing& spacing)
{
    GridLines lines;
    const double t = spacing.major;
    if (!is_drawable_scale(t))
        return lines;
    const double start = originPixels + imageStart;
    // The smaller quotient skips the part of the image before the viewport. With image start
    // -1000, origin 0 and spacing 50, k is -20 and the walk starts at -51.
    const auto k = std::min(static_cast<long long>(start / t), static_cast<long long>(originPixels / t));
    const double end = std::min(visibleEnd, imageEnd);
    for (double p = start - (k + 1) * t - 1; p < end; p += t) {
        if (p > imageStart)
            lines.major.push_back(p);
        for (int s = 1; s < spacing.parts; ++s) {
            const double q = p + s * t / spacing.parts;
            // Minor lines need their own check, since those after the last major line can pass the
            // image's end.
            if (imageStart < q && q < imageEnd)
                lines.minor.push_back(q);
        }
    }
    return lines;
}

std::vector<int> pixel_grid_positions(int first, int last, int imageSize, int viewportExtent,
                                      const std::function<double(double)>& toViewport)
{
    constexpr int strip = 128;
    std::vector<int> positions;
    first = std::max(first, 0);
    last = std::min(last, imageSize);
    // Strips start at multiples of 128, so a first pixel of 300 starts at 256 and rounding does
    // not depend on the scroll position. Only strip ends are mapped; pixels between are
    // interpolated.
    for (int stripStart = first / strip * strip; stripStart < last; stripStart += strip) {
        const int stripEnd = std::min(stripStart + strip, imageSize);
        const int from = roundHalfAwayToInt(toViewport(stripStart));
        int to = roundHalfAwayToInt(toViewport(stripEnd));
        if (to == from)
            ++to;
        const double perPixel = double(to - from) / (stripEnd - stripStart);
        for (int c = std::max(stripStart, first); c < std::min(stripEnd, last); ++c) {
            const int position = roundHalfAwayToInt(from + (c - stripStart) * perPixel);
            if (position >= 0 && position < viewportExtent)
                positions.push_back(position);
        }
    }
    return positions;
}

// Rises from 0.125 at zoom 6 or below to 0.25 at 12 or above.
double pixel_grid_opacity(double zoom) { return std::min(std::max(zoom * 0.5 / 6.0, 0.5), 1.0) * 0.25; }

} // namespace Vemra::DataView
