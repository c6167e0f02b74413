#pragma once
// Colorimetric conversions, 16-bit encodings, colour differences and 3 x 3 matrices.
//
// Pure functions of their arguments, callable from any thread. Outputs are written through
// references; functions that can fail return false and say what they leave in the output.
// Degenerate inputs never divide by zero: they are absorbed as each function states.
//
// 16-bit encodings of the engine's pipeline:
//   XYZ16 : code / 32768 per component (0x8000 = 1.0, 0xFFFF = 1.99997).
//   LabV2 : L = code * 100 / 65280 (0xFF00 = L 100); a, b = code / 256 - 128 (0x8000 = 0).

#include "cmm/ColorTypes.h"

#include <cstdint>

namespace Vemra::CMM {

// X = x / y * Y, Z = (1 - x - y) / y * Y. A chromaticity with y = 0 has no XYZ: gives (0, 0, 0).
void xyY2XYZ(sCIEXYZ& out, const sCIExyY& in);
// x = X / s, y = Y / s with s = X + Y + Z. A zero sum gives x = y = 0 (Y is kept).
void XYZ2xyY(sCIExyY& out, const sCIEXYZ& in);

// Relative to D50. A negative L gives (0, 0, 0).
void Lab2XYZ(sCIEXYZ& out, const sCIELab& in);
// Relative to D50. An XYZ whose components are all within 1e-6 of zero gives (0, 0, 0).
void XYZ2Lab(sCIELab& out, const sCIEXYZ& in);

// Cube root without a library call, for the per-pixel connection-space stages.
// Accurate to float precision for t > 0; 0 for t = 0.
float FastCubeRoot(float t);

void XYZFromXYZ16(sCIEXYZ& out, const uint16_t in[3]);
// A negative Y gives all codes 0; components clamp to 0..1.99996 and round half away from zero.
void XYZToXYZ16(uint16_t out[3], const sCIEXYZ& in);

void LabFromLabV2(sCIELab& out, const uint16_t in[3]);
// L clamps to 0..100; a, b below -128 give code 0, above 127.9961 clamp there.
void LabToLabV2(uint16_t out[3], const sCIELab& in);

// CIE 1976 colour difference; 65536 when either L is negative or any |a|, |b| exceeds 200.
float DeltaE(const sCIELab& lab1, const sCIELab& lab2);

// Gauss-Jordan inversion in float with partial pivoting. False when a pivot's magnitude is
// at most 1e-6; `out` is then unspecified.
bool Matrix3Inverse(const sMatrix3& in, sMatrix3& out);

// The RGB-to-XYZ matrix of three primaries (their Y ignored) scaled so that RGB (1, 1, 1)
// gives the white with Y = 1. False when the primaries are degenerate or the white has y = 0.
bool BuildRGB2XYZMatrix(sMatrix3& out, const sCIExyY& white, const sCIExyY (&primaries)[3]);

// Von Kries adaptation from one white to another in the cone space of `cone` (Bradford when
// null): inverse(C) * diag(C*dst / C*src) * C. False when C cannot be inverted or a cone
// response of the source white is zero; `out` is then unspecified.
bool AdaptationMatrix(sMatrix3& out, const sCIEXYZ& sourceWhite, const sCIEXYZ& destWhite,
                      const sMatrix3* cone = nullptr);

// matrix <- Bradford(sourceWhite -> D50) * matrix; unchanged when the adaptation fails.
void AdaptMatrixToD50(sMatrix3& matrix, const sCIExyY& sourceWhite);

// out <- Bradford(sourceWhite -> illuminant) * value; unchanged when the adaptation fails.
void AdaptToIlluminant(sCIEXYZ& out, const sCIEXYZ& sourceWhite, const sCIEXYZ& illuminant,
                       const sCIEXYZ& value);

// The Bradford cone matrix.
const sMatrix3& BradfordMatrix();

} // namespace Vemra::CMM
