#pragma once
// The script parameters of one run: read from the host's action descriptor when the host
// plays a recorded action, written back after an interactive run so that the recording
// holds what the user chose.
//
// Descriptor keys (four-character codes, first character in the most significant byte):
//   'kVSx' float    width value         read: required   written: always
//   'kVSy' float    height value        read: required   written: always
//   'kVSU' enum 'tVSU' unit             read: required   written: always
//   'kVSD' integer  resolution          read: required   written: always
//   'kVDS' integer  sharpness 0..100    read: optional   written: always
//   'tZDA' integer  denoise amount      read: optional   written: always
//   'kVNm' integer  model               read: optional   written: always
// Unit values: 'vUPr' percent, 'vUPi' pixels, 'vUMm' millimetres, 'vUCm' centimetres,
// 'vUIn' inches. Reading any other value gives percent; writing any unit outside 2..5
// writes 'vUPr'.
//
// Every descriptor call goes through the host-call wrappers (HostCalls.h) and so reaches
// the host's own descriptor. Main thread only.

#include "hostlink/SizeUnits.h"

#include "pluginapi/PIAutomation.h"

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

// Reads the record from the action parameters' descriptor. Returns 0; the host's error of
// the first required key that fails (fields already read keep their new values); or
// kSPBadParameterError ('Parm') when there are no action parameters or no descriptor, a
// width or height is not finite, or the resolution lies outside 1..maxScriptResolution
// (the bad value is not stored, the fields before it keep their new values).
// Optional keys: 'kVDS' missing -> the default amount, otherwise the amount clamped to
// 0..100, becomes the sharpness; 'tZDA' missing -> 0, else clamped to 0..25; 'kVNm' missing
// or outside 0..2 -> 0. The resolution is copied into resolution2.
int32_t ReadScriptParameters(PIActionParameters* parameters, ScriptParams& params);

// Writes the record into a new descriptor (the keys in the table's order). On success the
// action parameters' old descriptor is freed, the new one takes its place and the record
// option becomes 0; result 0. On the first host error the new descriptor is freed, the
// action parameters keep the old one, and the error is returned. No action parameters:
// kSPBadParameterError, nothing is made.
int32_t WriteScriptParameters(PIActionParameters* parameters, const ScriptParams& params);
