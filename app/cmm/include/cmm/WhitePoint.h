#pragma once
// White points from colour temperatures and names for white points.
//
// Pure functions, callable from any thread.

#include "cmm/ColorTypes.h"

#include <QString>

namespace Vemra::CMM {

// The CIE daylight locus at `temperature` kelvin (4000..25000), Y = 1. Outside that range
// logs "WhitePointFromTemp: invalid temperature", leaves `out` unchanged and returns false.
bool WhitePointFromTemp(sCIExyY& out, int temperature);

// Correlated colour temperature by Robertson's method on the CIE 1960 uv plane, in kelvin;
// 0 when the point lies outside the range of the isotemperature lines or on the 0-mired line.
double TemperatureFromWhitePoint(const sCIExyY& white);

// "D65 (daylight)", "CIE illuminant A", "CIE illuminant C" or "D40".."D149" for a white within
// sqrt(5e-6) of a known one (the first in that order wins); otherwise the correlated colour
// temperature as "<kelvin>K"; empty when no temperature can be found.
QString WhitePointName(const sCIExyY& white);

} // namespace Vemra::CMM
