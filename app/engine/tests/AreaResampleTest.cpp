/*
 * Tests rescaleSumming, the reduction by area means, on single channels of three sample types and
 * on RGBA planes. The typed tests compare it with a slow direct sum in double or check that levels
 * are kept. The others use a few samples whose results can be worked out by hand, and fix the
 * rounding, clamping, alpha weighting and refusals.
 */
#include "engine/AreaResample.h"

#include "ResampleTestUtil.h"

#include "datastorage/PlaneTransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Vemra::DataStorage;
using namespace ResampleTest;

namespace {

// Overlap of source sample i, covering [i s, (i + 1) s), with destination cell [c, c + 1).
double overlap(int i, int c, double s)
{
    // Lengths are in destination cells with s = destination / source, so the weights in one cell
    // sum to 1 and the mean needs no division. For 3 samples to 2, s = 2/3: the middle sample
    // covers 2/3 to 4/3 and gives 1/3 to each cell.
    return std::max(0.0, std::min((i + 1) * s, c + 1.0) - std::max(i * s, double(c)));
}

// The area mean computed cell by cell from the overlaps, in double.
std::vector<double> directAreaMean(const std::vector<double>& src, int w, int h, int dw, int dh)
{
    const double sx = double(dw) / w, sy = double(dh) / h;
    std::vector<double> out(size_t(dw) * dh);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            double sum = 0;
            // The ranges reach a little beyond the cell in case the division rounds; samples
            // outside it have overlap 0 and add nothing.
            for (int j = std::max(0, int(y / sy) - 1); j < std::min(h, int((y + 1) / sy) + 2); ++j)
                for (int i = std::max(0, int(x / sx) - 1); i < std::min(w, int((x + 1) / sx) + 2); ++i)
                    sum += src[size_t(j) * w + i] * overlap(i, x, sx) * overlap(j, y, sy);
            out[size_t(y) * dw + x] = sum;
        }
    return out;
}

// An empty fixture, there only so that each typed test runs once per sample type.
template <typename T>
class AreaTyped : public ::testing::Test {};
using SampleTypes = ::testing::Types<unsigned char, unsigned short, float>;
TYPED_TEST_SUITE(AreaTyped, SampleTypes);

struct SizeCase {
    int w, h, dw, dh;
};

TYPED_TEST(AreaTyped, MatchesDirectAreaMeanWithoutSeams)
{
    using T = TypeParam;
    // Covers an unchanged size, both axes reduced, the width alone reduced and a result one sample
    // wide.
    const SizeCase cases[] = {{7, 5, 7, 5}, {200, 150, 130, 97}, {300, 70, 111, 70}, {129, 129, 1, 65}, {97, 140, 64, 65}};
    for (const SizeCase& c : cases) {
        const auto src = pattern<T>(c.w, c.h);
        const DataChannel in = channelOf<T>(c.w, c.h, src);
        DataChannel out({c.dw, c.dh}, tagOf<T>());
        ProgressData progress;
        rescaleSumming<T>(in, out, &progress, false);
        const auto got = samplesOf<T>(out);
        const auto expected = directAreaMean(std::vector<double>(src.begin(), src.end()), c.w, c.h, c.dw, c.dh);
        // Rounding to an integer alone moves a value by up to 0.5, so one whole step is allowed.
        const double tolerance = std::is_floating_point_v<T> ? 1e-5 : 1.0;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(double(got[i]), expected[i], tolerance)
                << c.w << "x" << c.h << " to " << c.dw << "x" << c.dh << " at " << i;
        EXPECT_NEAR(progress.value.load(), 1.0, 1e-9);
    }
}

TYPED_TEST(AreaTyped, ConstantStaysConstantAndMeanIsKept)
{
    using T = TypeParam;
    const T value = T(std::is_floating_point_v<T> ? 0.3 : 0.7 * fullScale<T>());
    std::vector<T> src(size_t(150) * 90, value);
    // At 150 to 61 and 90 to 37 each output cell is more than two samples wide and high, so this
    // odd sample reaches output 0 only. The loop below therefore starts at 1, and integers must
    // match exactly there.
    src[0] = T(value / 2); // not uniform, so the tiles are summed
    const DataChannel in = channelOf<T>(150, 90, src);
    DataChannel out({61, 37}, tagOf<T>());
    rescaleSumming<T>(in, out, nullptr, false);
    const auto got = samplesOf<T>(out);
    for (size_t i = 1; i < got.size(); ++i)
        ASSERT_NEAR(double(got[i]), double(value), std::is_floating_point_v<T> ? 1e-6 : 0.0) << i;

    // The mean over a whole-ratio reduction equals the source mean.
    const auto varied = pattern<T>(120, 80, 7);
    // The ratios are 3 and 4, so each output is the plain mean of 12 samples and all samples weigh
    // the same. For integers each output is rounded by at most 0.5, and so the mean of the outputs
    // is off by no more than that.
    const DataChannel vin = channelOf<T>(120, 80, varied);
    DataChannel vout({40, 20}, tagOf<T>());
    rescaleSumming<T>(vin, vout, nullptr, false);
    double srcMean = 0, dstMean = 0;
    for (T v : varied)
        srcMean += double(v) / double(varied.size());
    for (T v : samplesOf<T>(vout))
        dstMean += double(v) / (40.0 * 20.0);
    EXPECT_NEAR(dstMean, srcMean, std::is_floating_point_v<T> ? 1e-5 : 0.5);
}

TEST(AreaResample, SplitsSamplesAndRoundsAwayFromZero)
{
    const DataChannel row = channelOf<unsigned char>(4, 1, {10, 20, 30, 40});
    DataChannel half({2, 1}, TypeUInt8);
    rescaleSumming<unsigned char>(row, half, nullptr, false);
    EXPECT_EQ(samplesOf<unsigned char>(half), (std::vector<unsigned char>{15, 35}));

    // The middle sample is shared half and half: (0 + 15) / 1.5 = 10 and (15 + 60) / 1.5 = 50.
    const DataChannel three = channelOf<unsigned char>(3, 1, {0, 30, 60});
    DataChannel two({2, 1}, TypeUInt8);
    rescaleSumming<unsigned char>(three, two, nullptr, false);
    EXPECT_EQ(samplesOf<unsigned char>(two), (std::vector<unsigned char>{10, 50}));

    // The mean is 127.5, a tie that must go up to 128.
    const DataChannel tie = channelOf<unsigned char>(2, 1, {0, 255});
    DataChannel one({1, 1}, TypeUInt8);
    rescaleSumming<unsigned char>(tie, one, nullptr, false);
    EXPECT_EQ(samplesOf<unsigned char>(one)[0], 128);
}

TEST(AreaResample, FloatClampsOnlyWhenAsked)
{
    // The mean 1.5 lies above the nominal range: it stays without the clamp and becomes 1 with it.
    const DataChannel row = channelOf<float>(2, 1, {2.0f, 1.0f});
    DataChannel out({1, 1}, TypeFloat);
    rescaleSumming<float>(row, out, nullptr, false);
    EXPECT_FLOAT_EQ(samplesOf<float>(out)[0], 1.5f);
    rescaleSumming<float>(row, out, nullptr, true);
    EXPECT_FLOAT_EQ(samplesOf<float>(out)[0], 1.0f);

    // A uniform source is passed on as it is: 1.25 survives although the clamp is on, and the
    // progress does not move. Tests that need real summing must therefore vary at least one
    // sample.
    const DataChannel uniform = channelOf<float>(8, 8, std::vector<float>(64, 1.25f));
    DataChannel small({3, 3}, TypeFloat);
    ProgressData progress;
    rescaleSumming<float>(uniform, small, &progress, true);
    for (float v : samplesOf<float>(small))
        EXPECT_EQ(v, 1.25f);
    EXPECT_EQ(progress.value.load(), 0.0);
}

TEST(AreaResample, SameChannelAndZeroSizesAreSafe)
{
    // Source and destination are one channel of the same size. The clamp must still reach the
    // sample of 1.75, while its neighbour comes back bit for bit.
    auto src = pattern<float>(70, 70);
    src[5] = 1.75f;
    DataChannel ch = channelOf<float>(70, 70, src);
    rescaleSumming<float>(ch, ch, nullptr, true);
    const auto got = samplesOf<float>(ch);
    EXPECT_EQ(got[5], 1.0f);
    EXPECT_EQ(got[6], src[6]);

    // A destination without samples is a quiet no-op whatever the source, but an empty source
    // cannot fill a real destination and throws.
    DataChannel empty({0, 0}, TypeFloat);
    EXPECT_NO_THROW(rescaleSumming<float>(ch, empty, nullptr, false));
    EXPECT_NO_THROW(rescaleSumming<float>(empty, empty, nullptr, false));
    DataChannel some({2, 2}, TypeFloat);
    EXPECT_THROW(rescaleSumming<float>(empty, some, nullptr, false), std::invalid_argument);
}

TEST(AreaResample, RefusesEnlargementAndWrongTypes)
{
    // One extra column is enough to be refused, and so is a destination whose type differs from
    // the template's sample type.
    const DataChannel in = channelOf<unsigned char>(4, 4, std::vector<unsigned char>(16, 3));
    DataChannel wider({5, 4}, TypeUInt8);
    DataChannel wrong({2, 2}, TypeUInt16);
    EXPECT_THROW(rescaleSumming<unsigned char>(in, wider, nullptr, false), std::invalid_argument);
    EXPECT_THROW(rescaleSumming<unsigned char>(in, wrong, nullptr, false), std::invalid_argument);
}

// RGBA pixels of 8 bits, row by row.
PixelPlane rgbaPlane(int w, int h, const std::vector<unsigned char>& rgba)
{
    // The same mask describes the plane and the buffer, so the bytes run as R, G, B, A for each
    // pixel.
    const unsigned mask = MaskRGB | (1u << IdAlpha);
    PixelPlane plane(mask, TypeUInt8, {w, h});
    tSetData(plane, plane.rect(), rgba.data(), 0, PixelFormat(mask, TypeUInt8));
    return plane;
}

std::vector<unsigned char> rgbaOf(const PixelPlane& plane)
{
    const unsigned mask = MaskRGB | (1u << IdAlpha);
    std::vector<unsigned char> out(size_t(plane.size().width) * plane.size().height * 4);
    tGetData(plane, plane.rect(), out.data(), 0, PixelFormat(mask, TypeUInt8));
    return out;
}

// In the first pair only the opaque red counts, so the colour stays 255, 0, 0 where a plain mean
// would mix in half the blue; alpha itself is the plain mean, 127.5 rounded to 128. In the second
// pair the alpha sum is 0, and the colour must come out as 0 instead of a division by zero.
TEST(AreaResamplePlane, ColourIsWeightedByAlpha)
{
    // Red opaque beside blue transparent, then a pair that is wholly transparent.
    const PixelPlane src = rgbaPlane(4, 1, {255, 0, 0, 255, 0, 0, 255, 0, 90, 90, 90, 0, 10, 20, 30, 0});
    PixelPlane dst(MaskRGB | (1u << IdAlpha), TypeUInt8, {2, 1});
    ProgressData progress;
    rescaleSumming<unsigned char, PixelPlane, PixelPlane>(src, dst, &progress, false);
    EXPECT_EQ(rgbaOf(dst), (std::vector<unsigned char>{255, 0, 0, 128, 0, 0, 0, 0}));
    EXPECT_NEAR(progress.value.load(), 1.0, 1e-9);
}

// Equal alpha cancels out of the weighting, so red 0, 30, 60 gives 10 and 50 just as a single
// channel does, and alpha stays 200.
TEST(AreaResamplePlane, UniformAlphaGivesThePlainMean)
{
    const PixelPlane src = rgbaPlane(3, 1, {0, 30, 60, 200, 30, 60, 90, 200, 60, 90, 120, 200});
    PixelPlane dst(MaskRGB | (1u << IdAlpha), TypeUInt8, {2, 1});
    rescaleSumming<unsigned char, PixelPlane, PixelPlane>(src, dst, nullptr, false);
    EXPECT_EQ(rgbaOf(dst), (std::vector<unsigned char>{10, 40, 70, 200, 50, 80, 110, 200}));

    PixelPlane wrong(MaskRGB, TypeUInt16, {2, 1});
    // The extra parentheses keep the commas of the template arguments from splitting the macro's
    // arguments.
    EXPECT_THROW((rescaleSumming<unsigned char, PixelPlane, PixelPlane>(src, wrong, nullptr, false)),
                 std::invalid_argument);
}

} // namespace
