#pragma once
// The colour engine's colorimetric value types.
//
// All values are single precision. XYZ is relative to a white whose Y is 1.0 (not 100);
// L*a*b* has L in 0..100 and a, b nominally -128..+127.996. `sMatrix3` is row-major and
// applies to column vectors. Plain values: copy freely, use from any thread.

#include <QMetaType>

#include <cstdint>

namespace Vemra::CMM {

struct sCIEXYZ {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
};

struct sCIExyY {
    float x = 0.0f;
    float y = 0.0f;
    float Y = 0.0f;
};

struct sCIELab {
    float L = 0.0f;
    float a = 0.0f;
    float b = 0.0f;
};

struct sMatrix3 {
    float m[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

    static sMatrix3 Identity() { return {}; }
    sMatrix3 operator*(const sMatrix3& rhs) const;
    sCIEXYZ operator*(const sCIEXYZ& v) const;
};

// The profile connection space white.
inline constexpr sCIEXYZ D50{0.9642f, 1.0f, 0.8249f};

// Greatest channel count anywhere in the engine (working vectors, tables, curve sets).
inline constexpr int kMaxChannels = 16;

} // namespace Vemra::CMM

Q_DECLARE_METATYPE(Vemra::CMM::sCIELab)
