/*
 * Checks rescaleBSpline against a slow cubic convolution in double precision, and against the box
 * and area reducers where it hands work over to them. Vectors of noise or hand-made samples are
 * loaded into channels or planes, rescaled, read back and compared, within a small tolerance for
 * the convolution and exactly for the handed-over reductions. Further tests cover the weight
 * table, overshoot, degenerate sizes, refused types, cancellation and planes with alpha.
 */
#include "engine/CubicResample.h"

#include "engine/AreaResample.h"
#include "engine/BoxReduce.h"

#include "ResampleTestUtil.h"

#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Vemra::DataStorage;
using namespace ResampleTest;

namespace {

// Piecewise cubic kernel, 1 at distance 0 and 0 at distances 1 and 2, so a position that falls on
// a sample returns that sample. Between 1 and 2 it is negative, which causes overshoot at edges.
// Halfway between samples the weights are -0.09375, 0.59375, 0.59375 and -0.09375, which sum to 1.
double keys(double x)
{
    x = std::fabs(x);
    if (x < 1)
        return (1.25 * x - 2.25) * x * x + 1;
    if (x < 2)
        return ((-0.75 * x + 3.75) * x - 6) * x + 3;
    return 0;
}

// Separable cubic convolution straight from its definition, in double: centre-aligned
// positions clamped at 0, edge samples repeated.
std::vector<double> directCubic(const std::vector<double>& src, int w, int h, int dw, int dh)
{
    // Returns the base sample and the fraction beyond it. From 40 to 80, output 3 lies at 3.5 / 2
    // - 0.5 = 1.25, so base 1 and fraction 0.25; output 0 would lie at -0.25 and is held at 0.
    // With no negative positions, int() rounds down as needed.
    auto taps = [](int i, int n, int m) {
        const double pos = std::max((i + 0.5) * n / m - 0.5, 0.0);
        return std::pair<int, double>(int(pos), pos - int(pos));
    };
    // Columns are filtered first into a buffer of source width and target height, then rows.
    // Nothing is rounded or clamped between the passes, so overshoot from the first reaches the
    // second.
    std::vector<double> vertical(size_t(w) * dh), out(size_t(dw) * dh);
    for (int j = 0; j < dh; ++j) {
        const auto [b, f] = taps(j, h, dh);
        for (int x = 0; x < w; ++x) {
            double s = 0;
            // Four samples from base - 1 to base + 2 contribute, each weighted by its distance f -
            // k. Clamping the index repeats the edge sample where the kernel reaches outside.
            for (int k = -1; k <= 2; ++k)
                s += src[size_t(std::clamp(b + k, 0, h - 1)) * w + x] * keys(f - k);
            vertical[size_t(j) * w + x] = s;
        }
    }
    for (int j = 0; j < dh; ++j)
        for (int i = 0; i < dw; ++i) {
            const auto [b, f] = taps(i, w, dw);
            double s = 0;
            for (int k = -1; k <= 2; ++k)
                s += vertical[size_t(j) * w + std::clamp(b + k, 0, w - 1)] * keys(f - k);
            out[size_t(j) * dw + i] = s;
        }
    return out;
}

// Limits a reference value to what type T can store: integers stop at 0 and full scale, float
// keeps its overshoot. The value is not rounded; the tolerance of the comparison covers that.
template <typename T>
double stored(double v)
{
    if constexpr (std::is_floating_point_v<T>)
        return v;
    else
        return std::clamp(v, 0.0, fullScale<T>());
}

template <typename T>
class CubicTyped : public ::testing::Test {};
using SampleTypes = ::testing::Types<unsigned char, unsigned short, float>;
TYPED_TEST_SUITE(CubicTyped, SampleTypes);

struct SizeCase {
    int w, h, dw, dh;
};

TYPED_TEST(CubicTyped, MatchesDirectCubicConvolution)
{
    using T = TypeParam;
    // These cases stay on the cubic path: even 130 to 67 keeps slightly more than half the width.
    // 1 x 5 has a single column, so each horizontal tap falls on the same sample.
    const SizeCase cases[] = {{40, 30, 80, 60}, {70, 90, 91, 130}, {100, 80, 77, 61}, {1, 5, 6, 9}, {130, 66, 67, 200}};
    for (const SizeCase& c : cases) {
        const auto src = pattern<T>(c.w, c.h);
        const DataChannel in = channelOf<T>(c.w, c.h, src);
        DataChannel out({c.dw, c.dh}, tagOf<T>());
        ProgressData progress;
        rescaleBSpline<T>(&in, &out, &progress, false);
        const auto got = samplesOf<T>(out);
        const auto expected = directCubic(std::vector<double>(src.begin(), src.end()), c.w, c.h, c.dw, c.dh);
        // Float may differ by 1e-5. Integers get one level at 8 bits and two at 16, because the
        // expected value is an unrounded double.
        const double tolerance = std::is_floating_point_v<T> ? 1e-5 : std::is_same_v<T, unsigned char> ? 1.0 : 2.0;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(double(got[i]), stored<T>(expected[i]), tolerance)
                << c.w << "x" << c.h << " to " << c.dw << "x" << c.dh << " at " << i;
        EXPECT_NEAR(progress.value.load(), 1.0, 1e-9);
    }
}

TYPED_TEST(CubicTyped, EqualSizeCopiesAndConstantStaysConstant)
{
    using T = TypeParam;
    // Equal sizes must give back the source exactly, with no filtering error.
    const auto src = pattern<T>(150, 70);
    const DataChannel in = channelOf<T>(150, 70, src);
    DataChannel same({150, 70}, tagOf<T>());
    rescaleBSpline<T>(&in, &same, nullptr, false);
    EXPECT_EQ(samplesOf<T>(same), src);

    const T value = T(std::is_floating_point_v<T> ? 0.4 : 0.4 * fullScale<T>());
    std::vector<T> flat(size_t(50) * 40, value);
    flat.back() = T(value / 2); // not uniform, so the passes run
    const DataChannel cin = channelOf<T>(50, 40, flat);
    DataChannel big({123, 77}, tagOf<T>());
    rescaleBSpline<T>(&cin, &big, nullptr, false);
    const auto got = samplesOf<T>(big);
    // Only the region out of reach of the odd corner sample is checked. Output column 99 lies near
    // source 39.95 and its taps end at 41, well short of column 49; row 59 reaches row 32 of 39.
    // Integers must match exactly there.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_NEAR(double(got[size_t(y) * 123 + x]), double(value), std::is_floating_point_v<T> ? 1e-6 : 0.0);
}

TEST(CubicResample, TapsFollowTheKernel)
{
    std::vector<CubicTaps> taps;
    // At equal sizes each position falls on its own sample, so weights[2] belongs to the base
    // sample and is 1.
    computeCubicTaps(taps, 10, 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(taps[size_t(i)].base, i);
        EXPECT_EQ(taps[size_t(i)].weights[2], 1.0f);
        // A position counts as border when base - 2 or base + 2 falls outside the axis: with 10
        // samples, 7 still reaches only 9, while 8 would reach 10.
        EXPECT_EQ(taps[size_t(i)].border, i < 2 || i >= 8);
    }
    computeCubicTaps(taps, 5, 13);
    for (const CubicTaps& t : taps) {
        // The kernel uses four taps, in weights[1] to weights[4], so the first slot stays 0. The
        // four must sum to 1, or flat areas would change in brightness.
        EXPECT_EQ(t.weights[0], 0.0f);
        EXPECT_NEAR(t.weights[1] + t.weights[2] + t.weights[3] + t.weights[4], 1.0f, 1e-6f);
    }
}

TEST(CubicResample, OvershootIsClampedForIntegersAndKeptForFloat)
{
    // A hard step from 0 to 255 between columns 7 and 8. Doubling the width puts output 14 at
    // 6.75, where only sample 8 is nonzero, with weight -0.105; the result is about -27, below
    // what an 8-bit sample can hold.
    std::vector<unsigned char> edge(16 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 8; x < 16; ++x)
            edge[size_t(y) * 16 + x] = 255;
    const DataChannel in8 = channelOf<unsigned char>(16, 4, edge);
    DataChannel out8({32, 8}, TypeUInt8);
    rescaleBSpline<unsigned char>(&in8, &out8, nullptr, false);
    const auto got8 = samplesOf<unsigned char>(out8);
    EXPECT_EQ(*std::min_element(got8.begin(), got8.end()), 0);
    EXPECT_EQ(*std::max_element(got8.begin(), got8.end()), 255);

    std::vector<float> fedge(edge.begin(), edge.end());
    for (float& v : fedge)
        v /= 255.0f;
    const DataChannel inF = channelOf<float>(16, 4, fedge);
    DataChannel outF({32, 8}, TypeFloat);
    // With the last argument false, the float result keeps values below 0 and above 1 near the
    // step.
    rescaleBSpline<float>(&inF, &outF, nullptr, false);
    const auto gotF = samplesOf<float>(outF);
    EXPECT_LT(*std::min_element(gotF.begin(), gotF.end()), 0.0f);
    EXPECT_GT(*std::max_element(gotF.begin(), gotF.end()), 1.0f);
    // The same call with true limits the result to 0 and 1; the output channel is reused and fully
    // overwritten.
    rescaleBSpline<float>(&inF, &outF, nullptr, true);
    const auto clamped = samplesOf<float>(outF);
    EXPECT_EQ(*std::min_element(clamped.begin(), clamped.end()), 0.0f);
    EXPECT_EQ(*std::max_element(clamped.begin(), clamped.end()), 1.0f);
}

TEST(CubicResample, StrongReductionsGoThroughBoxOrArea)
{
    const auto src = pattern<unsigned char>(1000, 100);
    const DataChannel in = channelOf<unsigned char>(1000, 100, src);

    // 1000 to 500 is a whole factor of 2, so the result must equal reduceBoxed bit for bit.
    DataChannel half({500, 100}, TypeUInt8), boxed({500, 100}, TypeUInt8);
    rescaleBSpline<unsigned char>(&in, &half, nullptr, false);
    reduceBoxed<unsigned char>(&in, &boxed, 2, 1, nullptr);
    EXPECT_EQ(samplesOf<unsigned char>(half), samplesOf<unsigned char>(boxed));

    // 1000 to 400 is a factor of 2.5, which whole boxes cannot cover, so here the area reducer
    // must be the one at work.
    DataChannel narrow({400, 100}, TypeUInt8), summed({400, 100}, TypeUInt8);
    rescaleBSpline<unsigned char>(&in, &narrow, nullptr, false);
    rescaleSumming<unsigned char>(in, summed, nullptr, false);
    EXPECT_EQ(samplesOf<unsigned char>(narrow), samplesOf<unsigned char>(summed));

    // One axis shrinks, the other grows: area to 500 x 100 first, then cubic to 400 x 200.
    DataChannel mixed({400, 200}, TypeUInt8), pre({500, 100}, TypeUInt8), expected({400, 200}, TypeUInt8);
    ProgressData progress;
    rescaleBSpline<unsigned char>(&in, &mixed, &progress, false);
    // Repeats the two steps by hand. The intermediate channel is 8-bit, so the expected bytes
    // include the rounding between the steps.
    rescaleSumming<unsigned char>(in, pre, nullptr, false);
    rescaleBSpline<unsigned char>(&pre, &expected, nullptr, false);
    EXPECT_EQ(samplesOf<unsigned char>(mixed), samplesOf<unsigned char>(expected));
    // Progress must reach 1 once for both steps together.
    EXPECT_NEAR(progress.value.load(), 1.0, 1e-9);
}

TEST(CubicResample, ZeroSizesSameChannelAndBadTypes)
{
    auto src = pattern<float>(70, 70);
    DataChannel ch = channelOf<float>(70, 70, src);
    // Source and destination may be the same channel; its samples must survive.
    rescaleBSpline<float>(&ch, &ch, nullptr, false);
    EXPECT_EQ(samplesOf<float>(ch), src);

    DataChannel empty({0, 5}, TypeFloat), some({3, 3}, TypeFloat), wrong({3, 3}, TypeUInt8);
    // An empty destination is accepted as nothing to do, but an empty source with pixels to fill
    // is refused, as is a destination of another sample type.
    EXPECT_NO_THROW(rescaleBSpline<float>(&ch, &empty, nullptr, false));
    EXPECT_THROW(rescaleBSpline<float>(&empty, &some, nullptr, false), std::invalid_argument);
    EXPECT_THROW(rescaleBSpline<float>(&ch, &wrong, nullptr, false), std::invalid_argument);

    // One-pixel axes in either direction.
    const DataChannel column = channelOf<float>(1, 3, {0.2f, 0.4f, 0.9f});
    // Three rows shrink to one, so the result is their mean, (0.2 + 0.4 + 0.9) / 3 = 0.5. Cubic
    // sampling at the centre would give 0.4 instead. The single column is repeated across all five
    // outputs.
    DataChannel wide({5, 1}, TypeFloat), dot({1, 1}, TypeFloat);
    rescaleBSpline<float>(&column, &wide, nullptr, false);
    rescaleBSpline<float>(&column, &dot, nullptr, false);
    for (float v : samplesOf<float>(wide))
        EXPECT_NEAR(v, 0.5f, 1e-6f);
    EXPECT_NEAR(samplesOf<float>(dot)[0], 0.5f, 1e-6f);
}

TEST(CubicResample, CancelledRunStopsEarly)
{
    const auto src = pattern<unsigned char>(300, 300);
    const DataChannel in = channelOf<unsigned char>(300, 300, src);
    DataChannel out({600, 600}, TypeUInt8);
    ProgressData progress;
    // The cancellation is in place before the call, and no sample of the output may be written:
    // all must still read 0.
    progress.cancel();
    rescaleBSpline<unsigned char>(&in, &out, &progress, false);
    const auto got = samplesOf<unsigned char>(out);
    EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](unsigned char v) { return v == 0; }));
}

TEST(CubicResamplePlane, EveryChannelLikeTheChannelForm)
{
    const unsigned mask = MaskGray | (1u << IdAlpha);
    PixelPlane src(mask, TypeUInt16, {90, 70});
    // Different seeds keep the two channels apart, so reading or writing the wrong one shows.
    const auto gray = pattern<unsigned short>(90, 70, 1), alpha = pattern<unsigned short>(90, 70, 2);
    setData(*src.writableChannel(IdGray), {0, 0, 90, 70}, gray.data(), 90 * 2);
    setData(*src.writableChannel(IdAlpha), {0, 0, 90, 70}, alpha.data(), 90 * 2);
    // Covers an enlargement, an exact half that takes the box path, and a mild reduction that
    // stays cubic.
    for (const auto& size : {ISize{150, 100}, ISize{45, 35},
                             ISize{60, 50}}) {
        PixelPlane dst(mask, TypeUInt16, size);
        ProgressData progress;
        rescaleBSpline<unsigned short, PixelPlane, PixelPlane>(&src, &dst, &progress, false);
        EXPECT_NEAR(progress.value.load(), 1.0, 1e-9);
        for (int id : {int(IdGray), int(IdAlpha)}) {
            DataChannel expected(size, TypeUInt16);
            // Exact equality with the single-channel call means that alpha does not weight the
            // gray channel at these sizes.
            rescaleBSpline<unsigned short>(src.channel(id), &expected, nullptr, false);
            EXPECT_EQ(samplesOf<unsigned short>(*dst.channel(id)), samplesOf<unsigned short>(expected))
                << size.width << "x" << size.height << " id " << id;
        }
    }
}

TEST(CubicResamplePlane, PreReductionWeightsColourByAlpha)
{
    // Shrinks x to a quarter while y grows: the area step runs on the whole plane.
    const unsigned mask = MaskGray | (1u << IdAlpha);
    PixelPlane src(mask, TypeUInt8, {8, 2});
    // In both rows the left four pixels are opaque 200 and the right four transparent 0. At four
    // to one, each half becomes one output column.
    const std::vector<unsigned char> gray{200, 200, 200, 200, 0, 0, 0, 0, 200, 200, 200, 200, 0, 0, 0, 0};
    const std::vector<unsigned char> alpha{255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0};
    setData(*src.writableChannel(IdGray), {0, 0, 8, 2}, gray.data(), 8);
    setData(*src.writableChannel(IdAlpha), {0, 0, 8, 2}, alpha.data(), 8);
    PixelPlane dst(mask, TypeUInt8, {2, 4});
    rescaleBSpline<unsigned char, PixelPlane, PixelPlane>(&src, &dst, nullptr, false);
    const auto g = samplesOf<unsigned char>(*dst.channel(IdGray));
    EXPECT_EQ(g[0], 200); // transparent pixels do not darken the opaque ones
    // Index 1 is the right-hand column of the first row, which covers only transparent pixels.
    EXPECT_EQ(samplesOf<unsigned char>(*dst.channel(IdAlpha))[1], 0);
}

} // namespace
