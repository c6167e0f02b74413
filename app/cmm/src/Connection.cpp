/*
 * Links two stages of a colour transform whose connection spaces, XYZ or Lab, may differ in space,
 * white or black point. ConnectSpaces derives a matrix and offset in float, chooses a routine and
 * stores the numbers in 16.16 fixed point. The routines later take one colour at a time through
 * 16-bit XYZ, apply the matrix with matrixSums and encode the result for the next stage. When both
 * sides share a space and nothing would change, the routine stays null.
 */
#include "cmm/Connection.h"

#include "cmm/ColorNumerics.h"
#include "cmm/Interpolation.h"
#include "cmm/Log.h"
#include "cmm/Saturate.h"

#include <algorithm>
#include <cmath>

namespace Vemra::CMM {

namespace {

// XYZ16 values through the matrix: the halved sums (before clamping) and the Z sum before halving.
struct Sums {
    int64_t halved[3];
    int64_t zSum;
};

Sums matrixSums(const sConnection& stage, const uint16_t xyz[3])
{
    // Doubling takes XYZ from 1.15 to 16.16 fixed point, the scale of the matrix and offset:
    // 0x8000, which is 1.0, becomes 65536. The shift below goes back.
    const int32_t doubled[3] = {int32_t(xyz[0]) * 2, int32_t(xyz[1]) * 2, int32_t(xyz[2]) * 2};
    int32_t product[3];
    MatrixProduct16(stage.matrix, doubled, product);
    Sums sums{};
    for (int k = 0; k < 3; ++k) {
        // Added in 64 bits, since a 32-bit product plus an offset could overflow.
        const int64_t sum = int64_t(product[k]) + stage.offset[k];
        sums.halved[k] = sum >> 1;
        if (k == 2)
            sums.zSum = sum;
    }
    return sums;
}

uint16_t clamp16(int64_t v) { return uint16_t(std::clamp<int64_t>(v, 0, 0xFFFF)); }

void labV2ToXYZ16(const uint16_t lab[3], uint16_t xyz[3])
{
    sCIELab value;
    LabFromLabV2(value, lab);
    sCIEXYZ x;
    Lab2XYZ(x, value);
    XYZToXYZ16(xyz, x);
}

void toLabWithBlackTest(const sConnection& stage, const uint16_t xyz[3], uint16_t out[3])
{
    const Sums sums = matrixSums(stage, xyz);
    // A result with no positive component becomes exact Lab black, without going through the float
    // conversion. Testing zSum < 2 equals testing the halved Z for <= 0, as 1 >> 1 is 0 and 2 >> 1
    // is 1.
    if (sums.halved[0] <= 0 && sums.halved[1] <= 0 && sums.zSum < 2) {
        out[0] = 0;
        out[1] = out[2] = 0x8000;
        return;
    }
    const uint16_t clamped[3] = {clamp16(sums.halved[0]), clamp16(sums.halved[1]), clamp16(sums.halved[2])};
    sCIEXYZ x;
    XYZFromXYZ16(x, clamped);
    sCIELab lab;
    XYZ2Lab(lab, x);
    LabToLabV2(out, lab);
}

sMatrix3 diagonal(const sCIEXYZ& d)
{
    sMatrix3 m;
    m.m[0][0] = d.X;
    m.m[1][1] = d.Y;
    m.m[2][2] = d.Z;
    return m;
}

float component(const sCIEXYZ& v, int k) { return k == 0 ? v.X : k == 1 ? v.Y : v.Z; }

// Scales by the ratio of the two media whites, each first taken through its side's adaptation
// matrix. All components of the target's white must be nonzero after that. Only a state of exactly
// 1 keeps the plain diagonal; other values are not blended in.
sMatrix3 absoluteMatrix(const sConnectionSide& from, float adaptationState, const sConnectionSide& to)
{
    const sCIEXYZ a = from.adaptation * from.mediaWhite;
    const sCIEXYZ b = to.adaptation * to.mediaWhite;
    const sMatrix3 scale = diagonal({a.X / b.X, a.Y / b.Y, a.Z / b.Z});
    if (adaptationState == 1.0f)
        return scale;
    sMatrix3 inverse;
    Matrix3Inverse(from.adaptation, inverse);
    return inverse * scale * to.adaptation;
}

// Finds a scale and offset per component that, when both illuminants are equal, keep the
// illuminant fixed and move the source black to the target black. With illuminant 1, source black
// 0.02 and target black 0, the scale is 1 / 0.98 = 1.0204 and the offset -0.0204, so 0.02 maps to
// 0 and 1 to 1. A source black equal to its illuminant would make t zero.
void compensation(const sConnectionSide& from, const sConnectionSide& to, sMatrix3& m, float offset[3])
{
    sCIEXYZ ri = from.blackPoint;
    sCIEXYZ ro = to.blackPoint;
    AdaptToIlluminant(ri, from.mediaWhite, from.illuminant, from.blackPoint);
    AdaptToIlluminant(ro, to.mediaWhite, to.illuminant, to.blackPoint);
    m = sMatrix3();
    for (int k = 0; k < 3; ++k) {
        const float io = component(to.illuminant, k);
        const float t = component(ri, k) - component(from.illuminant, k);
        m.m[k][k] = (component(ro, k) - io) / t;
        offset[k] = -io * (component(ro, k) - component(ri, k)) / t;
    }
}

bool isIdentity(const sMatrix3& m, const float offset[3])
{
    for (int r = 0; r < 3; ++r) {
        // The comparison is negated so that a NaN counts as a difference; with a plain > it would
        // pass as identity.
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(m.m[r][c] - (r == c ? 1.0f : 0.0f)) <= 1e-5f))
                return false;
        if (!(std::fabs(offset[r]) <= 1e-5f))
            return false;
    }
    return true;
}

int32_t toFixed(float v) { return SaturatingRound<int32_t>(double(v) * 65536.0); }

} // namespace

void XYZ2XYZ(const sConnection& stage, const uint16_t in[3], uint16_t out[3])
{
    const Sums sums = matrixSums(stage, in);
    for (int k = 0; k < 3; ++k)
        out[k] = clamp16(sums.halved[k]);
}

void XYZ2LabStage(const sConnection& stage, const uint16_t in[3], uint16_t out[3])
{
    toLabWithBlackTest(stage, in, out);
}

void Lab2XYZStage(const sConnection& stage, const uint16_t in[3], uint16_t out[3])
{
    uint16_t xyz[3];
    labV2ToXYZ16(in, xyz);
    XYZ2XYZ(stage, xyz, out);
}

void Lab2XYZ2Lab(const sConnection& stage, const uint16_t in[3], uint16_t out[3])
{
    uint16_t xyz[3];
    labV2ToXYZ16(in, xyz);
    toLabWithBlackTest(stage, xyz, out);
}

void ConnectSpaces(sConnection& out, bool absolute, const sConnectionSide& from, float adaptationState,
                   const sConnectionSide& to, bool compensate)
{
    out = sConnection();
    if (from.pcs != PCSXYZ && from.pcs != PCSLab)
        CMM_FATAL("(internal) phase error\n");

    sMatrix3 m;
    float offset[3] = {0.0f, 0.0f, 0.0f};
    // Absolute takes precedence: compensation is ignored when both are requested.
    if (absolute)
        m = absoluteMatrix(from, adaptationState, to);
    else if (compensate)
        compensation(from, to, m, offset);
    const bool changes = absolute || compensate;

    if (from.pcs == PCSXYZ) {
        if (to.pcs == PCSLab)
            out.routine = XYZ2LabStage;
        else if (to.pcs == PCSXYZ && changes)
            out.routine = XYZ2XYZ;
    } else {
        if (to.pcs == PCSXYZ)
            out.routine = Lab2XYZStage;
        else if (to.pcs == PCSLab && changes)
            out.routine = Lab2XYZ2Lab;
    }
    // Only routines that stay in one space can be dropped. Conversions between XYZ and Lab are
    // needed even with an identity matrix.
    if ((out.routine == XYZ2XYZ || out.routine == Lab2XYZ2Lab) && isIdentity(m, offset))
        out.routine = nullptr;

    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out.matrix[3 * r + c] = toFixed(m.m[r][c]);
        out.offset[r] = toFixed(offset[r]);
    }
}

} // namespace Vemra::CMM
