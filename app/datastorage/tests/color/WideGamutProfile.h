#pragma once
// A wide-gamut RGB for colour-copy tests and benchmarks: D65 white, primaries well outside
// sRGB, gamma 2.2.

#include "cmm/BuiltinProfiles.h"
#include "cmm/WhitePoint.h"

inline Vemra::CMM::cProfile::ptr_t wideGamutProfile()
{
    Vemra::CMM::sCIExyY white;
    Vemra::CMM::WhitePointFromTemp(white, 6504);
    const Vemra::CMM::sCIExyY primaries[3] = {{0.7347f, 0.2653f, 1.0f}, {0.1152f, 0.8264f, 1.0f},
                                               {0.1566f, 0.0177f, 1.0f}};
    Vemra::CMM::sCurve curve;
    const float gamma[10] = {2.2f};
    Vemra::CMM::BuildParametricCurve(curve, 256, 1, gamma);
    const Vemra::CMM::sCurve curves[3] = {curve, curve, curve};
    return Vemra::CMM::BuildRGBProfile(&white, primaries, curves);
}
