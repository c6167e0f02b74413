/*
 * Creates, inverts, joins and reshapes tone curves held as 16-bit samples at evenly spaced inputs.
 * A curve can also carry the formula it came from, with a checksum over type, parameters and
 * table. ReverseCurve inverts through the formula only while that checksum matches, and otherwise
 * works from the table. Changing a table therefore makes its formula stale without further
 * bookkeeping, and an empty table is a valid state that most operations treat specially.
 */
#include "cmm/Curve.h"

#include "cmm/ColorNumerics.h"
#include "cmm/Crc32.h"
#include "cmm/Interpolation.h"
#include "cmm/Log.h"
#include "cmm/Saturate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace Vemra::CMM {

// The sign is ignored because a negative type is the inverse of the same formula and takes the
// same parameters. Unknown types give 0.
int ParametricParamCount(int type)
{
    switch (std::abs(type)) {
    case 1: return 1;
    case 2: return 3;
    case 3: return 4;
    case 4: return 5;
    case 5: return 7;
    default: return 0;
    }
}

namespace {

// (base)^g for a positive base, 0 otherwise: the formulas only define the power above zero.
float PowPositive(float base, float g)
{
    return base > 0.0f ? std::pow(base, g) : 0.0f;
}

// x^(1/g); a zero g has no inverse power and gives 0.
float RootPositive(float x, float g)
{
    return g != 0.0f ? PowPositive(x, 1.0f / g) : 0.0f;
}

float Divide(float num, float den)
{
    return den != 0.0f ? num / den : 0.0f;
}

// Indices into the parameter array.
enum { G, A, B, C, D, E, F };

} // namespace

// Types 1 to 5 are the ICC parametric functions 0 to 4, and a negative type is the inverse of its
// positive twin. Results are not limited to 0..1.
float EvalParametric(int type, const float* p, float x)
{
    switch (type) {
    case 1:
        return std::pow(x, p[G]);
    case 2: {
        const float e = p[A] * x + p[B];
        // With a = 0 the threshold -b/a does not exist; the power alone decides.
        const bool above = p[A] != 0.0f ? x >= -p[B] / p[A] : true;
        return above && e > 0.0f ? std::pow(e, p[G]) : 0.0f;
    }
    case 3: {
        // With a = 0 the formula is constant, so the sign of b picks the branch.
        const bool above = p[A] != 0.0f ? x >= -p[B] / p[A] : p[B] >= 0.0f;
        return above ? PowPositive(p[A] * x + p[B], p[G]) + p[C] : p[C];
    }
    case 4:
        return x >= p[D] ? PowPositive(p[A] * x + p[B], p[G]) : p[C] * x;
    case 5:
        return x >= p[D] ? PowPositive(p[A] * x + p[B], p[G]) + p[E] : p[C] * x + p[F];
    case -1:
        return RootPositive(x, p[G]);
    case -2:
        return std::max(0.0f, Divide(RootPositive(x, p[G]) - p[B], p[A]));
    case -3:
        // The forward curve is flat at c below its threshold, so no single input belongs to such a
        // value; the threshold -b/a is returned.
        if (x < p[C])
            return Divide(-p[B], p[A]);
        return std::max(0.0f, Divide(RootPositive(x - p[C], p[G]) - p[B], p[A]));
    case -4:
        // The split is the power segment's value at x = d, so that a value goes back through the
        // segment that produced it. For the sRGB curve, d = 0.04045 gives about 0.00313.
        if (x < PowPositive(p[A] * p[D] + p[B], p[G]))
            return Divide(x, p[C]);
        return Divide(RootPositive(x, p[G]) - p[B], p[A]);
    case -5:
        if (x < PowPositive(p[A] * p[D] + p[B], p[G]) + p[E])
            return Divide(x - p[F], p[C]);
        return Divide(RootPositive(x - p[E], p[G]) - p[B], p[A]);
    default:
        return 0.0f;
    }
}

sCurve& BuildParametricCurve(sCurve& out, int entries, int type, const float* params)
{
    if (type < -5 || type > 5 || type == 0)
        CMM_FATAL("Unsupported parametric curve type=%d\n", std::abs(type) - 1);
    // With 0 entries the table is empty, but the formula and checksum are still set.
    const int n = std::clamp(entries, 0, kMaxParametricEntries);
    const int count = ParametricParamCount(type);
    out.type = type;
    // Unused parameters are zeroed because the checksum covers the whole array. params must not
    // point into out, whose array is cleared before the copy.
    std::fill(std::begin(out.params), std::end(out.params), 0.0f);
    std::copy_n(params, count, out.params);
    out.table.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const float x = n > 1 ? float(i) / float(n - 1) : 0.0f;
        out.table[size_t(i)] = RoundToU16(EvalParametric(type, out.params, x) * 65535.0f);
    }
    out.checksum = CurveChecksum(out);
    return out;
}

uint32_t CurveChecksum(const sCurve& curve)
{
    uint32_t reg = 0xFFFFFFFFu;
    auto feed32 = [&reg](uint32_t v) {
        // Bytes are put in a fixed order, lowest first, so the checksum does not depend on the
        // machine.
        const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        reg = Crc32(reg, bytes, 4);
    };
    feed32(uint32_t(curve.type));
    for (float p : curve.params)
        feed32(std::bit_cast<uint32_t>(p));
    feed32(uint32_t(curve.table.size()));
    for (uint16_t v : curve.table) {
        const uint8_t bytes[2] = {uint8_t(v), uint8_t(v >> 8)};
        reg = Crc32(reg, bytes, 2);
    }
    return ~reg;
}

// Inverse curves have negative types and fail this test, so reversing one again works from its
// table.
bool IsIntactParametric(const sCurve& curve)
{
    return curve.type >= 1 && curve.type <= 5 && curve.checksum == CurveChecksum(curve);
}

namespace {

// round(i * 65535 / (n - 1)): the input of entry i of an n-entry table.
uint16_t SamplePosition(int i, int n)
{
    // With 256 entries the step is 257, so entry 255 lies at 65535. A single entry lies at 0.
    return n > 1 ? RoundToU16(double(i) * 65535.0 / double(n - 1)) : 0;
}

// Index of the last entry, as the evaluators expect; it is -1 for an empty table, so callers check
// for that first.
int32_t DomainOf(const sCurve& curve)
{
    return int32_t(curve.table.size()) - 1;
}

} // namespace

void ReverseCurve(const sCurve& in, int entries, sCurve& out)
{
    const int n = entries > 0 ? entries : int(in.table.size());
    if (IsIntactParametric(in)) {
        BuildParametricCurve(out, n, -in.type, in.params);
        return;
    }
    sCurve result;
    if (!in.table.empty()) {
        result.table.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            result.table[size_t(i)] =
                ReverseEvalCurve16(DomainOf(in), SamplePosition(i, n), in.table.data());
    }
    out = std::move(result);
}

// Computes the inverse of second applied to first(x), at 256 points. If either table is empty, the
// result is empty too. It is built aside, so out may be one of the inputs.
void JoinCurves(sCurve& out, const sCurve& first, const sCurve& second)
{
    sCurve result;
    if (!first.table.empty() && !second.table.empty()) {
        result.table.resize(256);
        for (int i = 0; i < 256; ++i) {
            const uint16_t v = EvalCurve16(DomainOf(first), uint16_t(i * 257), first.table.data());
            result.table[size_t(i)] = ReverseEvalCurve16(DomainOf(second), v, second.table.data());
        }
    }
    out = std::move(result);
}

void ResampleCurve(sCurve& curve, int entries)
{
    const int n = std::max(entries, 0);
    if (size_t(n) == curve.table.size())
        return;
    // An empty curve is resampled as the straight line from 0 to 0xFFFF.
    static const uint16_t identity[2] = {0, 0xFFFF};
    const uint16_t* source = curve.table.empty() ? identity : curve.table.data();
    const int32_t domain = curve.table.empty() ? 1 : DomainOf(curve);
    std::vector<uint16_t> table(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        table[size_t(i)] = EvalCurve16(domain, SamplePosition(i, n), source);
    curve.table = std::move(table);
    // The new table no longer matches the formula, so the curve becomes a plain table. The early
    // return above keeps the formula when the size does not change.
    curve.type = 0;
    curve.checksum = 0;
}

bool IsMonotonic(const sCurve& curve)
{
    return std::is_sorted(curve.table.begin(), curve.table.end());
}

bool HasProperEndpoints(const sCurve& curve)
{
    return !curve.table.empty() && curve.table.front() == 0 && curve.table.back() == 0xFFFF;
}

// Replaces the first 2% of the table with a straight line from 0 to entry k, which stays as it is.
// For 256 entries k is 5, so entries 0 to 4 change. Below 50 entries k would be 0 and the slope a
// division by zero.
void SlopeLimiting(sCurve& curve)
{
    const size_t n = curve.table.size();
    if (n < 50)
        return;
    const size_t k = n / 50;
    const float slope = float(curve.table[k]) / float(k);
    for (size_t i = 0; i < k; ++i)
        curve.table[i] = RoundToU16(float(i) * slope);
}

void LabPrelinearizationCurves(sCurve (&out)[3])
{
    sCurve L;
    // The 257 entries put Lab version 2 white, 0xFF00, almost exactly on entry 255, which already
    // holds 0xFFFF. White thus reaches the end of the range, and entry 256 repeats the value.
    L.table.resize(257);
    for (int i = 0; i < 256; ++i)
        L.table[size_t(i)] = uint16_t(i * 257);
    L.table[256] = 0xFFFF;
    out[0] = std::move(L);
    const float linear[1] = {1.0f};
    BuildParametricCurve(out[1], 257, 1, linear);
    out[2] = out[1];
}

// Reads the gray curve's output as L from 0 to 100 with a = b = 0. Dividing X and Z by the D50
// white lets all three tables span the full 16-bit range.
void GrayLabToXYZCurves(const sCurve& gray, sCurve (&out)[3])
{
    constexpr int n = 4096;
    for (sCurve& c : out) {
        c = sCurve();
        c.table.resize(n);
    }
    for (int i = 0; i < n; ++i) {
        const uint16_t g = gray.table.empty()
                             ? SamplePosition(i, n)
                             : EvalCurve16(DomainOf(gray), SamplePosition(i, n), gray.table.data());
        sCIEXYZ xyz;
        Lab2XYZ(xyz, {g * 100.0f / 65535.0f, 0.0f, 0.0f});
        out[0].table[size_t(i)] = RoundToU16(xyz.X / D50.X * 65535.0f);
        out[1].table[size_t(i)] = RoundToU16(xyz.Y * 65535.0f);
        out[2].table[size_t(i)] = RoundToU16(xyz.Z / D50.Z * 65535.0f);
    }
}

} // namespace Vemra::CMM
