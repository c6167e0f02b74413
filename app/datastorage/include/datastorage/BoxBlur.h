#pragma once
// Gaussian-like blur of float data by n passes of an extended box filter per axis.
//
// One pass over an axis of length L at position p is
//   out(p) = A * sum(x[c(k)], k = p-e+1 .. p+e-1) + B * sum(x[c(k)], k = p-e .. p+e)
// with c(k) clamping k into [0, L-1] (edge samples repeat outward); the weights sum to 1,
// so constants stay constant. It runs as a running sum, so the cost per sample does not
// depend on the radius.
//
// Buffers: the source holds L rows (positions) of at least W floats (lanes), rows
// `srcStride` floats apart. The destination holds L rows of W floats `dstStride` apart, or
// in transposed mode W rows of L floats, position p of lane j at j * dstStride + p. The
// running sums hold one float per lane.
//
// A driver calls a pass band by band (64 positions each, ascending) with the same running
// sums: on entry they hold out(64 * band - 1), on return out of the band's last position.
// For band 0 it fills them with initialRunningSum. Each pass starts from the output of the
// previous one; the last pass of an axis is usually transposed.
//
// The kernels keep no state; calls on disjoint buffers may run on any threads. The SSE
// pass touches exactly the same lanes and positions as the portable one (no rounding up of
// buffers is needed) and agrees with it to within single-precision rounding.

namespace Vemra::DataStorage {

class BoxBlurKernel {
public:
    // One axis of the filter.
    struct Axis {
        int halfWidth = 1;        // e = w / 2, w the even filter width
        int passes = 1;           // n
        float innerWeight = 1.0f; // A, weight of the inner box (width w - 1)
        float outerWeight = 0.0f; // B, weight of the outer box (width w + 1)
        float weightSum = 1.0f;   // A + B
        int reachOnePass = 1;     // w / 128 + 1, in 64-sample blocks
        int reachAllPasses = 1;   // e * n / 64 + 1, in 64-sample blocks
        bool identity = true;     // |sigma| <= 1e-6: the axis is not blurred
    };

    // passes >= 1; sigmas in samples (their sign is ignored). A pass count below 1 counts as 1.
    BoxBlurKernel(int passes, float sigmaX, float sigmaY);

    Axis x, y;

    static Axis axisFor(int passes, float sigma);
};

// out(-1) of one lane, the running sum a driver starts band 0 with; `lane` points at
// position 0 of the lane, positions `stride` floats apart.
float initialRunningSum(const float* lane, int stride, const BoxBlurKernel::Axis& axis, int length);

void boxBlurPass(const float* src, float* dst, float* running, const BoxBlurKernel::Axis& axis, int band,
                 int length, int lanes, int srcStride, int dstStride, bool transposed);

void boxBlurPassSse(const float* src, float* dst, float* running, const BoxBlurKernel::Axis& axis, int band,
                    int length, int lanes, int srcStride, int dstStride, bool transposed);

// Copies band `band` of the positions transposed: dst[p + j * dstStride] = src[p * srcStride + j].
void transposeFloatBlock(const float* src, float* dst, int band, int length, int lanes, int srcStride, int dstStride);

} // namespace Vemra::DataStorage
