#pragma once
// The compact evaluator of matrix-shaper profiles: three 16-bit tone curves and a 3 x 3
// fixed-point matrix, in one of three directions — device to PCS XYZ, PCS XYZ to device, or
// device to device through XYZ (an RGB input profile joined with an RGB output profile).
//
// PCS XYZ travels in the ICC 16-bit XYZ encoding (0x8000 = 1.0). Device to PCS: curve set A,
// then the matrix. PCS to device: the matrix, then set A. Device to device: set B (the input
// profile's curves), the matrix, then set A (the output profile's reversed curves).
// Values enter the matrix on the widened scale (0x10000 = 1.0), curve outputs included, and
// each matrix row is rounded to 15.16 so that its sum stays the rounded sum of the exact row:
// white (0xFFFF) leaves a device-to-device pair of equal white points as 0xFFFF.
//
// Lifecycle and threading: built once (a builder or Build), then only evaluated, copied
// (deep) or swapped; any number of threads may evaluate one object at once. Eval performs no
// test, allocation or virtual call: the kernel for the object's shape is chosen when it is
// built.
//
// Failure: a builder that misses a tag or cannot invert a matrix returns an object without
// kernel (IsUsable() false), which callers must not evaluate. Nothing is logged.

#include "cmm/Curve.h"
#include "cmm/Profile.h"

#include <cstdint>
#include <vector>

namespace Vemra::CMM {

class cMatrixShaper {
public:
    using Kernel = void (*)(const cMatrixShaper& shaper, const uint16_t in[3], uint16_t out[3]);

    enum Flag : uint32_t {
        kMatrix = 0x1,        // matrix present (not the identity)
        kCurvesA = 0x2,
        kCurvesB = 0x4,
        kDeviceToPcs = 0x8,
        kPcsToDevice = 0x10,
        kDeviceToDevice = 0x18,
    };

    cMatrixShaper() = default;
    void Swap(cMatrixShaper& other) noexcept;

    // `matrix`: 9 values, row-major. `curves`: three curves or null. `direction`: kDeviceToPcs
    // or kPcsToDevice. Curves within 3 codes of the identity ramp are dropped; curves of
    // different lengths are resampled to the longest.
    void Build(const float* matrix, const sCurve* curves, uint32_t direction);
    // Device to device: `first` go to set B, `last` to set A; `direction` is kDeviceToDevice.
    void Build(const float* matrix, const sCurve* first, const sCurve* last, uint32_t direction);
    // Binds the kernel of the current flags. A combination the builders never produce is a
    // programming error: fatal line "Unexpected flag combination: %x".
    void ChooseKernel();

    bool IsUsable() const { return kernel != nullptr; }
    void Eval(const uint16_t in[3], uint16_t out[3]) const { kernel(*this, in, out); }

    uint32_t Flags() const { return flags; }
    // Row-major signed 15.16 (0x10000 = 1.0).
    const int32_t* Matrix() const { return matrix; }
    Kernel BoundKernel() const { return kernel; }

private:
    friend struct ShaperKernels;

    struct sCurveSet {
        int32_t count = 0;
        int32_t domain = 0;
        std::vector<uint16_t> tables[3];
    };

    // False (set left empty) when all three curves are identities.
    static bool FillSet(sCurveSet& set, const sCurve* curves);

    uint32_t flags = 0;
    int32_t matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
    sCurveSet setA;
    sCurveSet setB;
    Kernel kernel = nullptr;
};

// Gray profile ('kTRC' and the illuminant) to PCS XYZ.
cMatrixShaper BuildGrayInputShaper(const cProfile& profile);
// PCS XYZ to gray (read channel 0): the luminance relative to the illuminant through the
// reversed 'kTRC'.
cMatrixShaper BuildGrayOutputShaper(const cProfile& profile);
// RGB matrix-shaper to PCS XYZ; gray profiles go to BuildGrayInputShaper.
cMatrixShaper BuildRGBInputShaper(const cProfile& profile);
// PCS XYZ to RGB; gray profiles go to BuildGrayOutputShaper.
cMatrixShaper BuildRGBOutputShaper(const cProfile& profile);
// RGB to RGB through XYZ, in one matrix.
cMatrixShaper BuildRGBToRGBShaper(const cProfile& input, const cProfile& output);

} // namespace Vemra::CMM
