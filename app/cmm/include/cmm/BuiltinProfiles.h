#pragma once
// The engine's standard profiles, built in code: RGB from primaries, white and tone curves,
// sRGB, gray, the XYZ and Lab identities, and the CMYK press profile of the Qt resources
// (":/profiles/cmyk.icc", compiled into this library).
//
// Every builder returns a new profile holding one reference, or null when it fails; nothing is
// cached here. The builders touch no shared state and may run on any thread.

#include "cmm/Profile.h"

namespace Vemra::CMM {

// Any argument may be null (absent). `primaries` and `curves` point at three values (red,
// green, blue). Null when the primaries cannot form a matrix (e.g. collinear).
cProfile::ptr_t BuildRGBProfile(const sCIExyY* white, const sCIExyY* primaries,
                                const sCurve* curves);
// sRGB: Rec. 709 primaries, the 6504 K daylight white and the IEC 61966-2.1 curve.
cProfile::ptr_t BuildSRGBProfile();
cProfile::ptr_t BuildGrayProfile(const sCIExyY* white, const sCurve* curve);
cProfile::ptr_t BuildXYZIdentityProfile();
cProfile::ptr_t BuildLabIdentityProfile(const sCIExyY* white);
// The resource profile; 'desc' and 'dmdd' are supplied when the file lacks them. Null (with
// the loader's message) when the resource cannot be read or parsed.
cProfile::ptr_t BuildCMYKProfile();
// The same from another CMYK profile file.
cProfile::ptr_t BuildCMYKProfileFrom(const QString& path);

} // namespace Vemra::CMM
