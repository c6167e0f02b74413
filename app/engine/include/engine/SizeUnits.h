#pragma once
// Sizes in physical units and the output's upper limits, shared by the silent run and the
// main window.
//
// Units: 1 percent, 2 pixels, 3 millimetres, 4 centimetres, 5 inches, 6 metres (metres
// have no script value). The resolution is in dots per inch.
//
//   unitToPixels:  pixels -> the value; millimetres -> value x resolution / 25.4;
//                  centimetres -> value x resolution x 10 / 25.4; inches -> value x
//                  resolution; metres -> value x resolution x 1000 / 25.4; any other unit
//                  (percent included) -> 0.
//   pixelsToUnit:  the inverse: pixels / factor for units 3..6, the pixels for unit 2, 0 for
//                  any other unit.
// All arithmetic is in double, so no resolution overflows. A resolution below 1 gives 0 for
// the physical units (there is no size in millimetres without one).

#include <cstdint>
#include <string>

enum ScriptUnit : int32_t {
    sizeUnitNone = 0,
    sizeUnitPercent = 1,
    sizeUnitPixels = 2,
    sizeUnitMillimetres = 3,
    sizeUnitCentimetres = 4,
    sizeUnitInches = 5,
    sizeUnitMetres = 6
};

double unitToPixels(double value, int32_t unit, int32_t resolution);
double pixelsToUnit(double pixels, int32_t unit, int32_t resolution);

// The largest output width or height in pixels.
constexpr int32_t maxOutputSide()
{
    return 300000;
}

// The largest scale in percent.
constexpr int32_t maxScalePercent()
{
    return 800;
}

// Why an output of width x height pixels, asked for as a width of `value` in `unit`, cannot
// be made: each side must be 1 to maxOutputSide() pixels. Empty when it can. The pixels are
// named only when both sides are at least 1 (0 stands for a side too large to count); else
// the text names the size asked for and the allowed range.
std::string outputSizeRefusal(double value, int32_t unit, int32_t width, int32_t height);
