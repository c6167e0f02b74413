#pragma once
// The parameters of one run as the user chose them: the new size in a unit with a
// resolution, the denoise amount, the enlargement model and the reduction sharpness. The
// host link reads them from a recorded action and writes them back after an interactive run
// (hostlink/ScriptDescriptor.h); the main window puts them into its form and reads them out.

#include "engine/SizeUnits.h"

#include <cstdint>

struct ScriptParams {
    double widthValue = 0;  // new width in the unit (the percentage in percent mode)
    double heightValue = 0; // new height in the unit
    int32_t unit = sizeUnitNone;
    int32_t resolution = 0;  // dots per inch
    int32_t resolution2 = 0; // copy of the resolution made when read from a script
    int32_t outputWidth = 0; // pixels, computed by the run; never in a script
    int32_t outputHeight = 0;
    double scale = 100; // percent, computed by the run
    int32_t denoise = 0; // 0..25
    int32_t model = 0;   // 0 photo, 1 hard, 2 universal
    float sharpness = 6.0f; // reduction sharpness, 1.9..6.0
};

inline constexpr int32_t maxDenoiseAmount = 25;
inline constexpr int32_t maxModelIndex = 2;
// The largest resolution whose size factors stay within 32-bit integers (x 1000).
inline constexpr int32_t maxScriptResolution = 2147483;

// The user's sharpening amount 0..100 and the reduction's sharpness factor 6.0..1.9: a
// higher amount sharpens more (a smaller factor is a stronger filter), as on the window's
// slider. 'kVDS' holds the amount; a script without it means the default amount.
inline constexpr int32_t defaultSharpnessAmount = 60;

// 6 - 4.1 x amount / 100 in single precision, for the amounts 0..100 (others are clamped
// first): 0 -> 6.0, 60 -> 3.54, 100 -> 1.9.
float amountToSharpness(int32_t amount);
// The inverse, as stored under 'kVDS': (6.0 - sharpness) x 100 / (6.0 - 1.9) in single
// precision, plus 0.5, truncated toward zero (6.0 -> 0, 1.9 -> 100, 3.95 -> 50, 5.0 -> 24;
// not clamped: 7.0 -> -23, 1.0 -> 122). It gives back every amount 0..100, so a recorded
// amount replays the same reduction. A sharpness that is not finite counts as 6.0.
int32_t sharpnessToAmount(float sharpness);

