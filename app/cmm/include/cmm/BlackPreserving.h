#pragma once
// Black-preserving CMYK-to-CMYK tables, the precalculated form of a transform created with
// kPreserveBlack (pure black stays pure black: K only) or kPreserveBlackPlane (the black
// channel of every colour is kept and the other inks rebuilt around it: K plane). With both
// flags K only wins.
//
// Ingredients: the output profile's own device-to-PCS table for the intent ('A2B0', 'A2B1',
// 'A2B2', 'A2B1' for absolute; no fallback), a K-to-K curve that maps input black to output
// black of equal lightness, and three unprecalculated transforms (plain input to output, input
// to Lab, output round trip). Any missing ingredient leaves the target empty and nothing is
// logged: the caller then precalculates the ordinary transform.
//
// Built on the creating thread with private transforms; the result is a plain table that any
// number of threads may evaluate.

#include "cmm/Curve.h"
#include "cmm/LUT.h"
#include "cmm/Profile.h"
#include "cmm/XForm.h"

#include <cstdint>

namespace Vemra::CMM {

// Fills `target` with the black-preserving table of a CMYK-to-CMYK transform (grid of 17
// points per input, 23 with kHighResolution), or leaves it empty. `lab` is the Lab identity
// profile with the D50 white; `flags` are the transform's.
void BuildBlackPreserving(cLUT& target, const cProfile& input, const cProfile& output, const cProfile& lab,
                          int intent, int32_t flags);

// The K-to-K curve of 256 entries between two CMYK profiles; empty when either profile cannot
// be converted to Lab, when a profile is not CMYK, or when the joined curve is not monotonic.
void BuildKToKCurve(sCurve& out, const cProfile& input, const cProfile& output, const cProfile& lab, int intent,
                    int32_t flags, int points = 256);

// 65535 - L (LabV2) of pure black K = 0..65535 at `points` steps; empty when the profile
// cannot be converted to Lab.
void SampleKToL(sCurve& out, const cProfile& profile, int points, int intent, int32_t flags, const cProfile& lab);

} // namespace Vemra::CMM
