/*
 * Checks the reducing resampler through its public call on small synthetic planes, and its cubic
 * taps directly. Each test fills a plane from a formula over x, y and channel, reduces it and
 * reads the result back as interleaved samples. Two kinds of refusal are told apart: an
 * unsupported layout returns false, a scale that is no reduction throws, and both must leave the
 * destination as it was. The rest covers properties that hold whatever the kernel weights are,
 * such as constancy, order, range and centring.
 */
#include "engine/DeScale.h"

#include "datastorage/PixelFormat.h"
#include "datastorage/PlaneTransfer.h"

#include "ReductionTaps.h"
#include "ResampleTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <utility>

using namespace Vemra::DataStorage;
using namespace ResampleTest;

namespace {

template <typename T>
class DeScaleTyped : public ::testing::Test {};
using SampleTypes = ::testing::Types<unsigned char, unsigned short, float>;
TYPED_TEST_SUITE(DeScaleTyped, SampleTypes);

TYPED_TEST(DeScaleTyped, ConstantStaysConstantForGrayAndRgb)
{
    using T = TypeParam;
    for (unsigned mask : {unsigned(MaskGray), unsigned(MaskRGB)}) {
        // The channels get 0.2, 0.45 and 0.7, so a mix-up or bleed between them fails as clearly
        // as a drift in brightness.
        const PixelPlane src = planeOf<T>(mask, 700, 500, [](int, int, int c) { return 0.2 + 0.25 * c; });
        const auto first = samples<T>(src, mask);
        for (float scale : {0.3f, 0.5f, 0.8f}) {
            for (float sharp : {1.9f, 6.0f}) {
                PixelPlane dst;
                DeScale(src, dst, nullptr, scale, sharp);
                EXPECT_EQ(dst.size().width, int(std::lround(700 * scale)));
                const auto got = samples<T>(dst, mask);
                const int channels = mask == MaskGray ? 1 : 3;
                // Samples are interleaved, so i % channels picks the same channel of the first
                // source pixel. Integer types may be off by one code value plus a ten-thousandth
                // of full scale; float has no rounding step to excuse.
                for (size_t i = 0; i < got.size(); ++i)
                    ASSERT_NEAR(got[i], first[i % channels], std::is_floating_point_v<T> ? 1e-4 : fullScale<T>() * 1e-4 + 1)
                        << "mask " << mask << " scale " << scale << " sharp " << sharp << " at " << i;
            }
        }
    }
}

TEST(DeScale, RampStaysMonotoneAcrossBlockBorders)
{
    // Scale 0.5 gives blocks of 256 output columns: 1400 columns make three of them.
    const PixelPlane src = planeOf<unsigned short>(MaskGray, 1400, 40, [](int x, int, int) { return x / 1400.0; });
    PixelPlane dst;
    ProgressData progress;
    DeScale(src, dst, &progress, 0.5f, 3.0f);
    const auto got = samples<unsigned short>(dst, MaskGray);
    const int w = dst.size().width;
    ASSERT_EQ(w, 700);
    // Rows and columns near the border are left out, as the ramp ends there. The comparison is
    // strict, so a column repeated at a seam, such as 256 or 512, fails just as a step backwards
    // does.
    for (int y = 2; y < dst.size().height - 2; ++y)
        for (int x = 3; x < w - 3; ++x)
            ASSERT_LT(got[size_t(y) * w + x - 1], got[size_t(y) * w + x]) << x << "," << y;
    EXPECT_NEAR(progress.value.load(), 1.0, 1e-6);
}

TEST(DeScale, NativeCmykAndLabPlanesAreRefusedAndLeaveTheDestination)
{
    // Nine distinct values from 0 to 1, so that any write to the destination shows in the
    // comparison below.
    const PixelPlane kept = planeOf<unsigned char>(MaskGray, 3, 3, [](int x, int y, int) { return (x + 3 * y) / 8.0; });
    for (unsigned mask : {unsigned(MaskCMYK), unsigned(MaskLab), unsigned(MaskCMYK) | (1u << IdAlpha)})
        for (int type : {int(TypeUInt8), int(TypeUInt16), int(TypeFloat)}) {
            const PixelPlane native(mask, type, {20, 20});
            PixelPlane dst = kept;
            EXPECT_FALSE(DeScale(native, dst, nullptr, 0.5f, 3.0f)) << "mask " << mask << " type " << type;
            EXPECT_EQ(dst.size().width, 3);
            EXPECT_EQ(samples<unsigned char>(dst, MaskGray), samples<unsigned char>(kept, MaskGray));
        }
}

TEST(DeScale, RefusesScalesOutsideAReductionAndLeavesTheDestination)
{
    PixelPlane dst(MaskGray, TypeUInt8, {3, 3});
    const PixelPlane gray(MaskGray, TypeUInt8, {20, 20});
    // 1.5 would enlarge and 0 would leave no pixels. The exception has to come before the
    // destination is resized, which the width check below confirms.
    EXPECT_THROW(DeScale(gray, dst, nullptr, 1.5f, 3.0f), std::invalid_argument);
    EXPECT_THROW(DeScale(gray, dst, nullptr, 0.0f, 3.0f), std::invalid_argument);
    EXPECT_EQ(dst.size().width, 3);
}

TEST(DeScale, TinyTargetsAndExtremeSharpnessStayFinite)
{
    const PixelPlane src = planeOf<float>(MaskRGB, 5, 3, [](int x, int y, int c) { return ((x + y + c) % 3) / 2.0; });
    for (float sharp : {1.0f, 0.0f, 1.9f, 6.0f, 100.0f}) {
        for (float scale : {0.01f, 0.2f, 0.5f}) {
            PixelPlane dst;
            // Scale 0.01 of 5 x 3 pixels rounds to 0 x 0, yet the result must keep at least one
            // pixel on each axis.
            DeScale(src, dst, nullptr, scale, sharp);
            EXPECT_GE(dst.size().width, 1);
            EXPECT_GE(dst.size().height, 1);
            // Sharpening overshoots at steps, so float results need limiting to 0..1 as well. A
            // NaN fails too, because both comparisons are false for it.
            for (double v : samples<float>(dst, MaskRGB))
                ASSERT_TRUE(v >= 0.0 && v <= 1.0) << "sharp " << sharp << " scale " << scale;
        }
    }
}

TEST(DeScale, AlphaIsResampledBesideTheColour)
{
    const unsigned mask = MaskGray | (1u << IdAlpha);
    // Gray is flat while alpha drops from 1 to 0 at column 100, so an alpha step leaking into the
    // colour would be visible.
    const PixelPlane src = planeOf<unsigned char>(mask, 200, 100, [](int x, int, int c) { return c == 0 ? 0.5 : (x < 100 ? 1.0 : 0.0); });
    PixelPlane dst;
    DeScale(src, dst, nullptr, 0.5f, 4.0f);
    ASSERT_TRUE(dst.hasChannel(IdAlpha));
    const auto got = samples<unsigned char>(dst, mask);
    // Two samples per pixel, gray then alpha, hence 2 * column + 1. The alpha step lands at output
    // column 50, so columns 10 and 90 are far enough away to hold pure values.
    EXPECT_EQ(got[2 * 10 + 1], 255);  // row 0, column 10
    EXPECT_EQ(got[2 * 90 + 1], 0);
    EXPECT_NEAR(got[2 * 90], 128, 1);
}

// Chroma's cubic taps: taps outside the source are dropped and the rest renormalised, so a
// constant stays constant up to the edges, and pixel centres are aligned.
TEST(DeScale, ChromaIsCentreAlignedWithoutBorderTint)
{
    // Weighs the source samples for output sample i. first[i] is the source index of its first
    // tap, and the index is not checked here, so the taps must already lie inside the line.
    const auto apply = [](const Detail::AxisTaps& taps, const std::vector<float>& line, int i) {
        float sum = 0;
        for (int t = 0; t < taps.count(i); ++t)
            sum += taps.of(i)[t] * line[size_t(taps.first[size_t(i)] + t)];
        return sum;
    };
    // Two ratios that are not whole numbers (2.25 and about 2.33) and the exact half, so the taps
    // fall at differing phases.
    for (const auto& [from, to] : {std::pair(9, 4), std::pair(7, 3), std::pair(8, 4)}) {
        const Detail::AxisTaps taps = Detail::cubicTaps(from, to);
        const std::vector<float> flat(size_t(from), 0.25f);
        for (int i = 0; i < to; ++i)
            EXPECT_NEAR(apply(taps, flat, i), 0.25f, 1e-6f) << from << " to " << to << ", sample " << i;
    }

    // A symmetric ramp reduced by 2 stays symmetric: no half-pixel shift.
    std::vector<float> ramp(8);
    for (int i = 0; i < 8; ++i)
        ramp[size_t(i)] = float(i);
    const Detail::AxisTaps taps = Detail::cubicTaps(8, 4);
    // Samples 0 and 3 mirror each other, so their sum is 0 + 7 whatever the edge renormalisation
    // does to each; a shift would move both the same way and add up.
    EXPECT_NEAR(apply(taps, ramp, 0) + apply(taps, ramp, 3), 7.0f, 1e-5f);
    EXPECT_NEAR(apply(taps, ramp, 1) + apply(taps, ramp, 2), 7.0f, 1e-5f);
    // The centre of output sample 1 is (1 + 0.5) * 2 - 0.5 = 2.5 in source positions, and on this
    // ramp the value equals the position.
    EXPECT_NEAR(apply(taps, ramp, 1), 2.5f, 1e-5f);
}

} // namespace
