#include "cmm/MatrixShaper.h"

#include "cmm/ColorNumerics.h"
#include "cmm/Interpolation.h"
#include "cmm/Log.h"
#include "cmm/Saturate.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vemra::CMM {

// One kernel per flag word; every test is resolved at compile time.
struct ShaperKernels {
    static int32_t Widen(int32_t v) { return v + (v >> 15); }
    static uint16_t Narrow(int64_t x)
    {
        return uint16_t(std::clamp<int64_t>(x - ((x + 0x7FFF) >> 16), 0, 0xFFFF));
    }
    static uint16_t Half(int64_t x) { return uint16_t(std::clamp<int64_t>(x >> 1, 0, 0xFFFF)); }
    static uint16_t Curve(const cMatrixShaper::sCurveSet& set, int c, uint16_t v)
    {
        return EvalCurve16(set.domain, v, set.tables[c].data());
    }

    template <uint32_t F>
    static void Run(const cMatrixShaper& s, const uint16_t in[3], uint16_t out[3])
    {
        constexpr uint32_t direction = F & cMatrixShaper::kDeviceToDevice;
        constexpr bool toPcs = direction == cMatrixShaper::kDeviceToPcs;
        constexpr bool fromPcs = direction == 0 || direction == cMatrixShaper::kPcsToDevice;
        constexpr bool hasA = F & cMatrixShaper::kCurvesA;
        constexpr bool hasB = F & cMatrixShaper::kCurvesB;
        constexpr bool hasM = F & cMatrixShaper::kMatrix;

        // Every value enters the matrix on the widened scale (0x10000 = 1.0), curve outputs
        // included: a curve's 0xFFFF taken as 0xFFFF / 0x10000 would lose one code at white.
        int32_t v[3];
        for (int c = 0; c < 3; ++c) {
            if constexpr (fromPcs)
                v[c] = 2 * int32_t(in[c]);
            else if constexpr (toPcs && hasA)
                v[c] = Widen(Curve(s.setA, c, in[c]));
            else if constexpr (!toPcs && hasB)
                v[c] = Widen(Curve(s.setB, c, in[c]));
            else
                v[c] = Widen(in[c]);
        }
        if constexpr (hasM) {
            int32_t product[3];
            MatrixProduct16(s.matrix, v, product);
            std::copy_n(product, 3, v);
        }
        for (int c = 0; c < 3; ++c) {
            if constexpr (toPcs) {
                out[c] = Half(v[c]);
            } else {
                const uint16_t n = Narrow(v[c]);
                if constexpr (hasA)
                    out[c] = Curve(s.setA, c, n);
                else
                    out[c] = n;
            }
        }
    }

    static cMatrixShaper::Kernel For(uint32_t flags)
    {
        switch (flags) {
#define SHAPER_KERNEL(f) \
    case f: return &Run<f>;
            SHAPER_KERNEL(0x00) SHAPER_KERNEL(0x01) SHAPER_KERNEL(0x02) SHAPER_KERNEL(0x03)
            SHAPER_KERNEL(0x08) SHAPER_KERNEL(0x09) SHAPER_KERNEL(0x0A) SHAPER_KERNEL(0x0B)
            SHAPER_KERNEL(0x10) SHAPER_KERNEL(0x11) SHAPER_KERNEL(0x12) SHAPER_KERNEL(0x13)
            SHAPER_KERNEL(0x18) SHAPER_KERNEL(0x19) SHAPER_KERNEL(0x1A) SHAPER_KERNEL(0x1B)
            SHAPER_KERNEL(0x1C) SHAPER_KERNEL(0x1D) SHAPER_KERNEL(0x1E) SHAPER_KERNEL(0x1F)
#undef SHAPER_KERNEL
        default: return nullptr;
        }
    }
};

namespace {

// Within 3 of the ramp i * 65535 / (n - 1), computed in single precision as the engine always
// has, so that the same curves are dropped everywhere.
bool IsIdentityCurve(const std::vector<uint16_t>& table)
{
    const size_t n = table.size();
    if (n < 2)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const int ideal = int(float(i) * 65535.0f / float(n - 1) + 0.5f);
        if (std::abs(int(table[i]) - ideal) > 3)
            return false;
    }
    return true;
}

// Rounds one matrix row to 15.16 so that its fixed-point sum is the rounded sum of the exact
// elements: a row that sums to 1.0 (white to white) must give exactly 0x10000, which three
// elements rounded apart miss by up to one and a half units, one output code at white. The
// units that rounding lost or gained go to the elements that rounding moved furthest, so no
// element ends more than one unit from its exact value.
void RoundRow(const float* m, int32_t* fixed)
{
    double exact[3];
    double sum = 0.0;
    int64_t fixedSum = 0;
    for (int c = 0; c < 3; ++c) {
        exact[c] = double(m[c]) * 65536.0;
        fixed[c] = SaturatingRound<int32_t>(exact[c]);
        sum += exact[c];
        fixedSum += fixed[c];
    }
    if (!(std::fabs(sum) < 2147483647.0))
        return;
    const int64_t target = std::llround(sum);
    while (fixedSum != target) {
        const int step = target > fixedSum ? 1 : -1;
        int pick = 0;
        for (int c = 1; c < 3; ++c)
            if (step * (exact[c] - fixed[c]) > step * (exact[pick] - fixed[pick]))
                pick = c;
        fixed[pick] += step;
        fixedSum += step;
    }
}

bool IsIdentityMatrix(const float* m)
{
    for (int i = 0; i < 9; ++i)
        if (std::fabs(m[i] - (i % 4 == 0 ? 1.0f : 0.0f)) > 1e-5f)
            return false;
    return true;
}

const sCurve* Trc(const cProfile& profile, const char (&sig)[5])
{
    return profile.TagAs<sCurve>(IccSignature(sig));
}

// The three TRCs and the colorant matrix (columns rXYZ, gXYZ, bXYZ); false when a tag misses.
bool ReadRGBTags(const cProfile& profile, sCurve (&curves)[3], sMatrix3& colorants)
{
    const sCurve* trc[3] = {Trc(profile, "rTRC"), Trc(profile, "gTRC"), Trc(profile, "bTRC")};
    const sCIEXYZ* xyz[3] = {profile.TagAs<sCIEXYZ>(IccSignature("rXYZ")),
                             profile.TagAs<sCIEXYZ>(IccSignature("gXYZ")),
                             profile.TagAs<sCIEXYZ>(IccSignature("bXYZ"))};
    for (int c = 0; c < 3; ++c) {
        if (!trc[c] || !xyz[c])
            return false;
        curves[c] = *trc[c];
        colorants.m[0][c] = xyz[c]->X;
        colorants.m[1][c] = xyz[c]->Y;
        colorants.m[2][c] = xyz[c]->Z;
    }
    return true;
}

void ReverseAll(const sCurve (&in)[3], sCurve (&out)[3])
{
    for (int c = 0; c < 3; ++c)
        ReverseCurve(in[c], 0, out[c]);
}

bool IsGray(const cProfile& profile)
{
    return profile.colorSpace == IccSignature("GRAY");
}

// The gray curve in all three channels, or for a Lab connection space the curves that turn it
// into X / 0.9642, Y and Z / 0.8249.
bool GrayCurves(const cProfile& profile, sCurve (&out)[3])
{
    const sCurve* gray = Trc(profile, "kTRC");
    if (!gray)
        return false;
    if (profile.pcs == IccSignature("Lab "))
        GrayLabToXYZCurves(*gray, out);
    else
        out[0] = out[1] = out[2] = *gray;
    return true;
}

} // namespace

void cMatrixShaper::Swap(cMatrixShaper& other) noexcept
{
    std::swap(*this, other);
}

bool cMatrixShaper::FillSet(sCurveSet& set, const sCurve* curves)
{
    set = sCurveSet();
    if (!curves)
        return false;
    if (std::all_of(curves, curves + 3, [](const sCurve& c) { return IsIdentityCurve(c.table); }))
        return false;
    // The kernels index all three tables with one domain: curves of different lengths (or
    // empty ones, the identity) are brought to the longest.
    size_t longest = 2;
    for (int c = 0; c < 3; ++c)
        longest = std::max(longest, curves[c].table.size());
    for (int c = 0; c < 3; ++c) {
        if (curves[c].table.size() == longest) {
            set.tables[c] = curves[c].table;
        } else {
            sCurve resampled = curves[c];
            ResampleCurve(resampled, int(longest));
            set.tables[c] = std::move(resampled.table);
        }
    }
    set.count = int32_t(longest);
    set.domain = set.count - 1;
    return true;
}

void cMatrixShaper::Build(const float* m, const sCurve* curves, uint32_t direction)
{
    flags = direction;
    if (IsIdentityMatrix(m)) {
        static constexpr int32_t kIdentity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
        std::copy_n(kIdentity, 9, matrix);
    } else {
        for (int row = 0; row < 3; ++row)
            RoundRow(m + 3 * row, matrix + 3 * row);
        flags |= kMatrix;
    }
    setB = sCurveSet();
    if (FillSet(setA, curves))
        flags |= kCurvesA;
    ChooseKernel();
}

void cMatrixShaper::Build(const float* m, const sCurve* first, const sCurve* last,
                          uint32_t direction)
{
    Build(m, last, direction);
    if (FillSet(setB, first))
        flags |= kCurvesB;
    ChooseKernel();
}

void cMatrixShaper::ChooseKernel()
{
    kernel = ShaperKernels::For(flags);
    if (!kernel)
        CMM_FATAL("Unexpected flag combination: %x\n", flags);
}

cMatrixShaper BuildGrayInputShaper(const cProfile& profile)
{
    cMatrixShaper shaper;
    sCurve curves[3];
    if (!GrayCurves(profile, curves))
        return shaper;
    const sCIEXYZ& w = profile.illuminant;
    const float m[9] = {w.X / 3, w.X / 3, w.X / 3, w.Y / 3, w.Y / 3, w.Y / 3, w.Z / 3, w.Z / 3, w.Z / 3};
    shaper.Build(m, curves, cMatrixShaper::kDeviceToPcs);
    return shaper;
}

cMatrixShaper BuildGrayOutputShaper(const cProfile& profile)
{
    cMatrixShaper shaper;
    sCurve curves[3];
    const float wY = profile.illuminant.Y;
    if (!GrayCurves(profile, curves) || !(wY > 0.0f))
        return shaper;
    sCurve reversed[3];
    ReverseAll(curves, reversed);
    // Every channel carries Y / wY: a neutral colour gives the gray value in all three.
    const float m[9] = {0, 1 / wY, 0, 0, 1 / wY, 0, 0, 1 / wY, 0};
    shaper.Build(m, reversed, cMatrixShaper::kPcsToDevice);
    return shaper;
}

cMatrixShaper BuildRGBInputShaper(const cProfile& profile)
{
    if (IsGray(profile))
        return BuildGrayInputShaper(profile);
    cMatrixShaper shaper;
    sCurve curves[3];
    sMatrix3 colorants;
    if (!ReadRGBTags(profile, curves, colorants))
        return shaper;
    shaper.Build(&colorants.m[0][0], curves, cMatrixShaper::kDeviceToPcs);
    return shaper;
}

cMatrixShaper BuildRGBOutputShaper(const cProfile& profile)
{
    if (IsGray(profile))
        return BuildGrayOutputShaper(profile);
    cMatrixShaper shaper;
    sCurve curves[3];
    sMatrix3 colorants;
    sMatrix3 inverse;
    if (!ReadRGBTags(profile, curves, colorants) || !Matrix3Inverse(colorants, inverse))
        return shaper;
    sCurve reversed[3];
    ReverseAll(curves, reversed);
    shaper.Build(&inverse.m[0][0], reversed, cMatrixShaper::kPcsToDevice);
    return shaper;
}

cMatrixShaper BuildRGBToRGBShaper(const cProfile& input, const cProfile& output)
{
    cMatrixShaper shaper;
    sCurve first[3];
    sCurve last[3];
    sMatrix3 inColorants;
    sMatrix3 outColorants;
    sMatrix3 outInverse;
    if (!ReadRGBTags(input, first, inColorants) || !ReadRGBTags(output, last, outColorants)
        || !Matrix3Inverse(outColorants, outInverse))
        return shaper;
    sCurve reversed[3];
    ReverseAll(last, reversed);
    const sMatrix3 joined = outInverse * inColorants;
    shaper.Build(&joined.m[0][0], first, reversed, cMatrixShaper::kDeviceToDevice);
    return shaper;
}

} // namespace Vemra::CMM
