/*
 * Checks the blur's parameters first, then its passes against a slow reference that sums both
 * boxes anew at each position. A pass works on bands of 64 positions, with several independent
 * lanes side by side, and carries one running sum per lane from band to band. The driver here
 * therefore seeds the sums once, runs the bands in ascending order and turns transposed output
 * back, so that one comparison serves both layouts.
 */
#include "datastorage/BoxBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace Vemra::DataStorage;
using Axis = BoxBlurKernel::Axis;

namespace {

struct ParamCase {
    int passes;
    float sigma;
    int halfWidth;
    float a, b;
};

TEST(BoxBlurKernel, ParametersFollowTheSigma)
{
    // Each pass carries a variance of sigma * sigma / passes. For sigma 3 and three passes that is
    // 3: half width 3 gives 0.1 * 10 from the inner box of 5 positions and 28 / 14 from the outer
    // box of 7, together 1 + 2.
    const ParamCase cases[] = {
        {3, 1.0f, 1, 0.5f, 1.0f / 6.0f},
        {3, 1.2f, 1, 0.28f, 0.24f},
        {3, 3.0f, 3, 0.1f, 1.0f / 14.0f},
        {1, 1.0f, 2, 0.25f, 0.05f},
    };
    for (const ParamCase& c : cases) {
        const Axis a = BoxBlurKernel::axisFor(c.passes, c.sigma);
        EXPECT_FALSE(a.identity);
        EXPECT_EQ(a.halfWidth, c.halfWidth) << c.sigma;
        EXPECT_NEAR(a.innerWeight, c.a, 1e-6f) << c.sigma;
        EXPECT_NEAR(a.outerWeight, c.b, 1e-6f) << c.sigma;
        EXPECT_FLOAT_EQ(a.weightSum, c.a + c.b);
        // Every pass keeps the mean: (2e - 1) A + (2e + 1) B = 1.
        EXPECT_NEAR(float(2 * a.halfWidth - 1) * a.innerWeight + float(2 * a.halfWidth + 1) * a.outerWeight, 1.0f,
                    1e-6f);
    }
    // The variance per pass is 2500 / 3 = 833.3. It lies between that of a box of 99 positions
    // (816.7) and one of 101 (850), hence half width 50.
    const Axis wide = BoxBlurKernel::axisFor(3, 50.0f);
    EXPECT_EQ(wide.halfWidth, 50);
    EXPECT_EQ(wide.reachOnePass, 1);
    EXPECT_EQ(wide.reachAllPasses, 3);

    // At half width 1 the inner box is the position itself, so weights 1 and 0 hand the input
    // through unchanged. A tiny negative sigma must end in the same state as zero.
    const BoxBlurKernel none(3, 0.0f, -0.0000005f);
    for (const Axis& a : {none.x, none.y}) {
        EXPECT_TRUE(a.identity);
        EXPECT_EQ(a.halfWidth, 1);
        EXPECT_EQ(a.innerWeight, 1.0f);
        EXPECT_EQ(a.outerWeight, 0.0f);
    }
}

// One pass straight from its definition, position by position.
std::vector<float> directPass(const std::vector<float>& x, int length, int lanes, const Axis& axis)
{
    std::vector<float> out(x.size());
    const int e = axis.halfWidth;
    // Positions beyond either end repeat the edge sample. The sums are kept in double so that the
    // reference adds little rounding of its own.
    auto at = [&](int k, int j) { return double(x[size_t(std::clamp(k, 0, length - 1)) * lanes + j]); };
    for (int p = 0; p < length; ++p)
        for (int j = 0; j < lanes; ++j) {
            double inner = 0, outer = 0;
            for (int k = p - e + 1; k <= p + e - 1; ++k)
                inner += at(k, j);
            for (int k = p - e; k <= p + e; ++k)
                outer += at(k, j);
            out[size_t(p) * lanes + j] = float(axis.innerWeight * inner + axis.outerWeight * outer);
        }
    return out;
}

using PassFn = void (*)(const float*, float*, float*, const Axis&, int, int, int, int, int, bool);

// Runs one pass band by band as a driver does; the result is always position-major.
std::vector<float> drivenPass(PassFn pass, const std::vector<float>& x, int length, int lanes, const Axis& axis,
                              bool transposed)
{
    // Seeded once for each lane, before the first band. The same array goes to every band, so the
    // bands can't be reordered or the sums reset between them.
    std::vector<float> running(static_cast<size_t>(lanes));
    for (int j = 0; j < lanes; ++j)
        running[size_t(j)] = initialRunningSum(x.data() + j, lanes, axis, length);
    std::vector<float> out(x.size());
    // Transposed output stores position p of lane j at j * length + p, so its rows are length
    // floats apart instead of lanes.
    const int dstStride = transposed ? length : lanes;
    for (int band = 0; band * 64 < length; ++band)
        pass(x.data(), out.data(), running.data(), axis, band, length, lanes, lanes, dstStride, transposed);
    if (!transposed)
        return out;
    std::vector<float> back(x.size());
    for (int p = 0; p < length; ++p)
        for (int j = 0; j < lanes; ++j)
            back[size_t(p) * lanes + j] = out[size_t(j) * length + p];
    return back;
}

// A fixed seed makes each run see the same values. The upper 24 bits divided by 2^24 fit a float
// exactly and stay in [0, 1).
std::vector<float> noise(size_t n)
{
    std::vector<float> v(n);
    uint32_t s = 99;
    for (auto& f : v) {
        s = s * 1664525u + 1013904223u;
        f = float(s >> 8) / float(1u << 24);
    }
    return v;
}

TEST(BoxBlurPass, PortableAndSseMatchTheDefinition)
{
    // The lengths lie on both sides of the 64-position band, and 130 needs three bands, the last
    // with two positions. Sigma 20 gives an outer box of 41, longer than the shortest inputs, so
    // clamping acts at both ends at once. The lane counts include multiples of four and others.
    const int lengths[] = {1, 2, 5, 63, 64, 130, 257};
    const int laneCounts[] = {1, 3, 4, 9};
    const float sigmas[] = {1.0f, 3.0f, 20.0f};
    for (int length : lengths)
        for (int lanes : laneCounts)
            for (float sigma : sigmas) {
                const Axis axis = BoxBlurKernel::axisFor(3, sigma);
                const auto x = noise(size_t(length) * lanes);
                const auto expected = directPass(x, length, lanes, axis);
                for (PassFn pass : {&boxBlurPass, &boxBlurPassSse})
                    for (bool transposed : {false, true}) {
                        const auto got = drivenPass(pass, x, length, lanes, axis, transposed);
                        for (size_t i = 0; i < got.size(); ++i)
                            ASSERT_NEAR(got[i], expected[i], 2e-5f)
                                << "length " << length << " lanes " << lanes << " sigma " << sigma << " at " << i
                                << (pass == &boxBlurPass ? " portable" : " sse") << (transposed ? " transposed" : "");
                    }
            }
}

TEST(BoxBlurPass, ConstantStaysConstantThroughPasses)
{
    const int length = 150, lanes = 7;
    const Axis axis = BoxBlurKernel::axisFor(3, 7.5f);
    std::vector<float> x(size_t(length) * lanes, 0.625f);
    for (int pass = 0; pass < 3; ++pass)
        x = drivenPass(&boxBlurPassSse, x, length, lanes, axis, false);
    for (float v : x)
        ASSERT_NEAR(v, 0.625f, 1e-5f);
}

TEST(BoxBlurPass, TransposeCopiesOneBand)
{
    const int length = 70, lanes = 5;
    const auto x = noise(size_t(length) * lanes);
    // The noise is never negative, so -1 marks what was not written. Band 1 starts at position 64
    // and is cut off at length 70, which leaves six positions in each lane.
    std::vector<float> out(size_t(length) * lanes, -1.0f);
    transposeFloatBlock(x.data(), out.data(), 1, length, lanes, lanes, length);
    for (int j = 0; j < lanes; ++j)
        for (int p = 0; p < length; ++p)
            EXPECT_EQ(out[size_t(j) * length + p], p >= 64 ? x[size_t(p) * lanes + j] : -1.0f);
}

} // namespace
