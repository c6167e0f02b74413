#pragma once
// Tone curves: the one-dimensional 16-bit tables that every profile curve, lookup-table curve
// set and matrix-shaper curve is made of.
//
// A curve's table holds n entries sampled at the inputs 0, 65535 / (n - 1), ..., 65535 and is
// evaluated by table interpolation only (EvalCurve16 in cmm/Interpolation.h). A curve built
// from a formula keeps its type and parameters and a checksum over its contents; while the
// checksum still matches, the curve is "parametric and intact" and can be reversed
// analytically. Plain values; the functions are pure and callable from any thread.

#include <cstdint>
#include <vector>

namespace Vemra::CMM {

struct sCurve {
    // CurveChecksum at the time the curve was built from parameters or read from a profile;
    // 0 for plain tables made by reversal, joining and resampling.
    uint32_t checksum = 0;
    // 0 plain table; 1..5 the ICC parametric function types 0..4 plus one; -1..-5 inverses.
    int32_t type = 0;
    // g, a, b, c, d, e, f and three spare ones; zero where the type uses fewer.
    float params[10] = {};
    std::vector<uint16_t> table;
};

// Greatest entry count of a curve built from a formula.
inline constexpr int kMaxParametricEntries = 65530;

// Number of parameters of parametric type +-1..+-5 (1, 3, 4, 5, 7); 0 for any other type.
int ParametricParamCount(int type);

// The parametric function of `type` (+-1..+-5) at x in 0..1, in single precision. Degenerate
// parameters (a, c or g of 0 where they divide) give 0 for the affected branch instead of a
// division by zero.
float EvalParametric(int type, const float* params, float x);

// Tabulates `type` at `entries` points (capped at 65530) and sets the checksum. A type outside
// -5..-1 and 1..5 is a programming error and ends the program with a fatal line.
sCurve& BuildParametricCurve(sCurve& out, int entries, int type, const float* params);

// CRC over the type, parameters, entry count and table (little-endian byte images), inverted.
uint32_t CurveChecksum(const sCurve& curve);

// True when the type is 1..5 and the stored checksum matches the current contents.
bool IsIntactParametric(const sCurve& curve);

// The inverse curve with `entries` entries (0: the source's count). Intact parametric curves are
// inverted analytically; others by reverse evaluation of their table. An empty source gives an
// empty plain table.
void ReverseCurve(const sCurve& in, int entries, sCurve& out);

// 256-entry plain table: `first`, then the inverse of `second`. Empty when either is empty.
void JoinCurves(sCurve& out, const sCurve& first, const sCurve& second);

// Re-tabulates the curve at `entries` points when that differs from its count; it becomes a plain
// table (type 0, checksum 0; parameters kept). An empty table resamples the identity, the ICC
// meaning of a curve without entries.
void ResampleCurve(sCurve& curve, int entries);

bool IsMonotonic(const sCurve& curve);
bool HasProperEndpoints(const sCurve& curve);

// Replaces the first two per cent of a table of 50 entries or more by a straight line from 0.
void SlopeLimiting(sCurve& curve);

// L, a, b input curves for a table that takes LabV2: L stretches 0..0xFF00 onto 0..0xFFFF.
void LabPrelinearizationCurves(sCurve (&out)[3]);

// X, Y, Z curves (4096 entries, XYZ relative to D50 scaled to 0..65535) for a gray profile whose
// connection space is Lab.
void GrayLabToXYZCurves(const sCurve& gray, sCurve (&out)[3]);

} // namespace Vemra::CMM
