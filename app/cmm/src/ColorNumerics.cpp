/*
 * Does the basic colour arithmetic: conversions between xyY, XYZ, Lab and their 16-bit codes,
 * colour difference, 3x3 matrices and chromatic adaptation. Lab and the adaptation to the
 * connection space are relative to D50, with Y = 1 for white. The adaptation functions build on
 * one another: the matrix inverse feeds AdaptationMatrix, which AdaptMatrixToD50 and
 * AdaptToIlluminant apply. Nothing here keeps state except the constant Bradford matrix, and
 * degenerate input is answered with zeros, a false result or an untouched target, depending on the
 * function.
 */
#include "cmm/ColorNumerics.h"

#include "cmm/Saturate.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vemra::CMM {

sMatrix3 sMatrix3::operator*(const sMatrix3& rhs) const
{
    // The product goes into a separate matrix, so `matrix = adapt * matrix` is fine. Applied to a
    // vector, the right-hand factor acts first.
    sMatrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[i][0] * rhs.m[0][j] + m[i][1] * rhs.m[1][j] + m[i][2] * rhs.m[2][j];
    return r;
}

sCIEXYZ sMatrix3::operator*(const sCIEXYZ& v) const
{
    return {m[0][0] * v.X + m[0][1] * v.Y + m[0][2] * v.Z,
            m[1][0] * v.X + m[1][1] * v.Y + m[1][2] * v.Z,
            m[2][0] * v.X + m[2][1] * v.Y + m[2][2] * v.Z};
}

void xyY2XYZ(sCIEXYZ& out, const sCIExyY& in)
{
    if (in.y == 0.0f) {
        out = {};
        return;
    }
    // White x 0.3127, y 0.3290, Y 1 gives X 0.9505 and Z 1.089. A y of 0 would divide by zero and
    // gives black above.
    out.X = in.x / in.y * in.Y;
    out.Y = in.Y;
    out.Z = (1.0f - in.x - in.y) / in.y * in.Y;
}

void XYZ2xyY(sCIExyY& out, const sCIEXYZ& in)
{
    const float s = in.X + in.Y + in.Z;
    if (s == 0.0f) {
        // Black has no chromaticity, so x and y become 0; a later xyY2XYZ turns that back into
        // black.
        out = {0.0f, 0.0f, in.Y};
        return;
    }
    out.x = in.X / s;
    out.y = in.Y / s;
    out.Y = in.Y;
}

namespace {

// Inverse of the Lab companding: the cube above (6/29), the linear segment below it.
float LabFInverse(float f)
{
    if (f > 0.20689656f)
        return f * f * f;
    // The constants are 16/116 and 108/841. An f below 16/116 would give a negative value and is
    // cut to 0.
    const float t = (f - 0.13793103f) * 0.12841855f;
    return t < 0.0f ? 0.0f : t;
}

float LabF(float t)
{
    // The branches meet at the threshold (6/29)^3: 7.787037 * 0.008856452 + 0.13793103 is 0.2069,
    // its cube root.
    return t > 0.008856452f ? FastCubeRoot(t) : 7.787037f * t + 0.13793103f;
}

} // namespace

void Lab2XYZ(sCIEXYZ& out, const sCIELab& in)
{
    if (in.L < 0.0f) {
        out = {};
        return;
    }
    // L 50 gives fy = 66 / 116 = 0.569, whose cube is Y = 0.184. The factors 0.002 and 0.005 undo
    // the 500 and 200 of XYZ2Lab.
    const float fy = (in.L + 16.0f) / 116.0f;
    const float fx = fy + in.a * 0.002f;
    const float fz = fy - in.b * 0.005f;
    out.X = LabFInverse(fx) * D50.X;
    out.Y = LabFInverse(fy);
    out.Z = LabFInverse(fz) * D50.Z;
}

void XYZ2Lab(sCIELab& out, const sCIEXYZ& in)
{
    // Returns exact zeros for black, free of the rounding residue that 116 * f - 16 could leave.
    if (std::fabs(in.X) <= 1e-6f && std::fabs(in.Y) <= 1e-6f && std::fabs(in.Z) <= 1e-6f) {
        out = {};
        return;
    }
    const float fx = LabF(in.X / D50.X);
    const float fy = LabF(in.Y);
    const float fz = LabF(in.Z / D50.Z);
    out.L = 116.0f * fy - 16.0f;
    out.a = 500.0f * (fx - fy);
    out.b = 200.0f * (fy - fz);
}

float FastCubeRoot(float t)
{
    if (t == 0.0f || !std::isfinite(t))
        return t;
    // With t = m * 2^e, m in [0.5, 1): fold e's remainder modulo 3 into the mantissa so
    // that the exponent divides exactly; the rational fit then covers m in [1/8, 1).
    int e = 0;
    double m = std::frexp(static_cast<double>(t), &e);
    // For t = 8, frexp gives m = 0.5 and e = 4. The remainder 1 becomes -2, so m turns into 0.125
    // and q into 2; the root 0.5 times 2^2 is 2.
    int r = e - 3 * (e / 3);
    if (r > 0)
        r -= 3;
    m = std::ldexp(m, r);
    const int q = (e - r) / 3;
    const double p = (((45.2548339756803 * m + 192.2798368355061) * m + 119.16548242855816) * m
                      + 13.432501390862399) * m + 0.16361612265857542;
    const double d = (((14.808840932191346 * m + 151.97140510444356) * m + 168.52544141015682) * m
                      + 33.99059413502156) * m + 1.0;
    return std::ldexp(static_cast<float>(p / d), q);
}

void XYZFromXYZ16(sCIEXYZ& out, const uint16_t in[3])
{
    // Code 32768 stands for 1.0, so the range ends just below 2.
    out.X = in[0] / 32768.0f;
    out.Y = in[1] / 32768.0f;
    out.Z = in[2] / 32768.0f;
}

void XYZToXYZ16(uint16_t out[3], const sCIEXYZ& in)
{
    if (in.Y < 0.0f) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    // The upper bound times 32768 is 65534.7, which rounds to 65535, the largest code.
    auto code = [](float v) { return RoundToU16(std::clamp(v, 0.0f, 1.99996f) * 32768.0f); };
    out[0] = code(in.X);
    out[1] = code(in.Y);
    out[2] = code(in.Z);
}

void LabFromLabV2(sCIELab& out, const uint16_t in[3])
{
    // 65280 (0xFF00) is L 100, so higher codes decode to slightly more than 100. For a and b, code
    // 32768 is neutral.
    out.L = in[0] * 100.0f / 65280.0f;
    out.a = in[1] / 256.0f - 128.0f;
    out.b = in[2] / 256.0f - 128.0f;
}

void LabToLabV2(uint16_t out[3], const sCIELab& in)
{
    // NaN would pass both clamps untouched; the saturating rounding turns it into code 0.
    const float L = std::clamp(in.L, 0.0f, 100.0f);
    out[0] = RoundToU16(L * 652.8f);
    auto ab = [](float v) -> uint16_t {
        if (v < -128.0f)
            return 0;
        // The cap maps to code 65535: (127.9961 + 128) * 256.
        return RoundToU16((std::min(v, 127.99610137939453f) + 128.0f) * 256.0f);
    };
    out[1] = ab(in.a);
    out[2] = ab(in.b);
}

// The Euclidean distance in Lab: (50, 0, 0) and (53, 4, 0) differ by 5. A colour with negative L
// or with a or b beyond 200 gives 65536, so that it counts as very far from everything.
float DeltaE(const sCIELab& lab1, const sCIELab& lab2)
{
    auto outOfRange = [](const sCIELab& c) {
        return c.L < 0.0f || std::fabs(c.a) > 200.0f || std::fabs(c.b) > 200.0f;
    };
    if (outOfRange(lab1) || outOfRange(lab2))
        return 65536.0f;
    const float dL = lab1.L - lab2.L;
    const float da = lab1.a - lab2.a;
    const float db = lab1.b - lab2.b;
    return std::sqrt(dL * dL + da * da + db * db);
}

// Gauss-Jordan elimination: the steps that turn the copy into the identity turn `inv` into the
// inverse. Taking the largest remaining pivot limits rounding errors. `out` is written only on
// success and may be the same matrix as `in`.
bool Matrix3Inverse(const sMatrix3& in, sMatrix3& out)
{
    sMatrix3 a = in;
    sMatrix3 inv = sMatrix3::Identity();
    for (int col = 0; col < 3; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 3; ++row)
            if (std::fabs(a.m[row][col]) > std::fabs(a.m[pivot][col]))
                pivot = row;
        // Also refuses NaN pivots: the comparison fails for them.
        if (!(std::fabs(a.m[pivot][col]) > 1e-6f))
            return false;
        if (pivot != col) {
            std::swap(a.m[pivot], a.m[col]);
            std::swap(inv.m[pivot], inv.m[col]);
        }
        // The pivot is saved because the loop overwrites its cell; the later columns would
        // otherwise be divided by 1. The factor f below is saved for the same reason.
        const float p = a.m[col][col];
        for (int j = 0; j < 3; ++j) {
            a.m[col][j] /= p;
            inv.m[col][j] /= p;
        }
        for (int row = 0; row < 3; ++row) {
            if (row == col)
                continue;
            const float f = a.m[row][col];
            for (int j = 0; j < 3; ++j) {
                a.m[row][j] -= f * a.m[col][j];
                inv.m[row][j] -= f * inv.m[col][j];
            }
        }
    }
    out = inv;
    return true;
}

// Only the chromaticities count; the Y of the white and of the primaries is ignored. The primaries
// form the columns, and each is scaled so that RGB (1, 1, 1) lands on the white with Y = 1. `out`
// stays unchanged on failure.
bool BuildRGB2XYZMatrix(sMatrix3& out, const sCIExyY& white, const sCIExyY (&primaries)[3])
{
    if (white.y == 0.0f)
        return false;
    sMatrix3 p;
    for (int j = 0; j < 3; ++j) {
        p.m[0][j] = primaries[j].x;
        p.m[1][j] = primaries[j].y;
        p.m[2][j] = 1.0f - primaries[j].x - primaries[j].y;
    }
    sMatrix3 inv;
    if (!Matrix3Inverse(p, inv))
        return false;
    const sCIEXYZ w{white.x / white.y, 1.0f, (1.0f - white.x - white.y) / white.y};
    const sCIEXYZ s = inv * w;
    const float scale[3] = {s.X, s.Y, s.Z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p.m[i][j] *= scale[j];
    out = p;
    return true;
}

const sMatrix3& BradfordMatrix()
{
    static const sMatrix3 bradford{{{0.8951f, 0.2664f, -0.1614f},
                                    {-0.7502f, 1.7135f, 0.0367f},
                                    {0.0389f, -0.0685f, 1.0296f}}};
    return bradford;
}

// The result takes `sourceWhite` to `destWhite`. Colours go into cone space, are scaled there
// channel by channel by the ratio of the whites and come back through the inverse. A zero cone
// response of the source would divide by zero, so it is refused and `out` is left alone.
bool AdaptationMatrix(sMatrix3& out, const sCIEXYZ& sourceWhite, const sCIEXYZ& destWhite,
                      const sMatrix3* cone)
{
    const sMatrix3& c = cone ? *cone : BradfordMatrix();
    sMatrix3 cInv;
    if (!Matrix3Inverse(c, cInv))
        return false;
    const sCIEXYZ s = c * sourceWhite;
    const sCIEXYZ d = c * destWhite;
    if (s.X == 0.0f || s.Y == 0.0f || s.Z == 0.0f)
        return false;
    sMatrix3 diag;
    diag.m[0][0] = d.X / s.X;
    diag.m[1][1] = d.Y / s.Y;
    diag.m[2][2] = d.Z / s.Z;
    out = cInv * (diag * c);
    return true;
}

void AdaptMatrixToD50(sMatrix3& matrix, const sCIExyY& sourceWhite)
{
    sCIEXYZ white;
    xyY2XYZ(white, sourceWhite);
    sMatrix3 adapt;
    // The adaptation stands on the left because it acts on the XYZ that the matrix produces. A
    // white with y = 0 becomes zero XYZ, is refused, and leaves the matrix as it was.
    if (AdaptationMatrix(adapt, white, D50))
        matrix = adapt * matrix;
}

void AdaptToIlluminant(sCIEXYZ& out, const sCIEXYZ& sourceWhite, const sCIEXYZ& illuminant,
                       const sCIEXYZ& value)
{
    sMatrix3 adapt;
    // When the adaptation fails, `out` keeps its old content and the caller is not told, so it
    // should hold a usable value beforehand.
    if (AdaptationMatrix(adapt, sourceWhite, illuminant))
        out = adapt * value;
}

} // namespace Vemra::CMM
