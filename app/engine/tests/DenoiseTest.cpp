/*
 * Checks the denoise filter on synthetic planes whose clean signal is known, so the remaining
 * error can be measured directly. The noise is a pure function of the coordinates, which makes
 * each run repeatable and lets two runs be compared sample by sample. Besides noise removal and
 * edge retention, the tests hold the filter to results that do not depend on its block size, to an
 * untouched alpha channel, and to a destination that stays as it was when the call returns false.
 */
#include "engine/Denoise.h"

#include "datastorage/PixelFormat.h"
#include "datastorage/PlaneTransfer.h"

#include "ResampleTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

using namespace Vemra::DataStorage;
using namespace ResampleTest;

namespace {

// Hashes the coordinates to a value from -0.5 up to, but not including, 0.5. The arithmetic relies
// on unsigned 32-bit wrap-around, and no state is kept, so the order in which pixels are filled
// does not matter.
double noiseAt(int x, int y, int c)
{
    uint32_t s = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(c) * 83492791u;
    s = s * 1664525u + 1013904223u;
    s ^= s >> 13;
    s *= 2654435761u;
    // Dropping the low 8 bits leaves 24, so dividing by 2^24 gives 0 up to just below 1 before
    // centring.
    return double(s >> 8) / double(1u << 24) - 0.5;
}

// A vertical step edge at x = 40 with noise of amplitude 0.1 on both sides.
double noisyStep(int x, int y, int c) { return (x < 40 ? 0.3 : 0.7) + 0.1 * noiseAt(x, y, c); }

template <typename T>
class DenoiseTyped : public ::testing::Test {};
using SampleTypes = ::testing::Types<unsigned char, unsigned short, float>;
TYPED_TEST_SUITE(DenoiseTyped, SampleTypes);

TYPED_TEST(DenoiseTyped, ReducesNoiseAndKeepsTheEdge)
{
    using T = TypeParam;
    const int w = 80, h = 60;
    for (unsigned mask : {unsigned(MaskGray), unsigned(MaskRGB)}) {
        // The noise adds at most 0.05 either way, so samples stay within 0.25..0.75 and clipping
        // at the ends of the range cannot bias the measured error.
        const PixelPlane src = planeOf<T>(mask, w, h, noisyStep);
        PixelPlane dst;
        DenoiseParams params;
        params.level = 6.0f; // amount 40 before an enlargement
        ASSERT_TRUE(FilterDenoiseGrade(src, dst, params, nullptr));
        const auto in = samples<T>(src, mask), out = samples<T>(dst, mask);
        const int channels = mask == MaskGray ? 1 : 3;
        double noiseIn = 0, noiseOut = 0;
        int count = 0;
        for (int y = 5; y < h - 5; ++y)
            for (int x = 5; x < w - 5; ++x) {
                // Columns 35 to 45 are left out: there the filter may blend the two sides, which
                // would count as noise although it is edge softening. The edge gets its own check
                // below.
                if (std::abs(x - 40) < 6)
                    continue;
                const double clean = (x < 40 ? 0.3 : 0.7) * fullScale<T>();
                for (int c = 0; c < channels; ++c) {
                    const size_t i = (size_t(y) * w + x) * channels + c;
                    noiseIn += (in[i] - clean) * (in[i] - clean);
                    noiseOut += (out[i] - clean) * (out[i] - clean);
                    ++count;
                }
            }
        // Both sums cover the same samples, so this compares root mean square errors: at least
        // half of the noise has to go.
        EXPECT_LT(std::sqrt(noiseOut / count), 0.5 * std::sqrt(noiseIn / count)) << "mask " << mask;
        // The step stays a step: the columns beside it keep well over half of the 0.4 contrast,
        // where a plain 9 x 9 mean would leave 0.13.
        double left = 0, right = 0;
        // Column 40 is the first bright one, so 38 and 41 are each the second column from the
        // step. At either, a 9-wide mean takes 3 of its 9 columns from the other side, leaving 0.4
        // * 3 / 9 = 0.13. Averaging over 50 rows keeps noise from deciding the outcome, and only
        // the first channel is read.
        for (int y = 5; y < h - 5; ++y) {
            left += out[(size_t(y) * w + 38) * channels] / (h - 10);
            right += out[(size_t(y) * w + 41) * channels] / (h - 10);
        }
        EXPECT_GT(right - left, 0.25 * fullScale<T>()) << "mask " << mask;
    }
}

TEST(Denoise, SameResultInOneBlockOrSeveral)
{
    const int w = 150, h = 110;
    for (unsigned mask : {unsigned(MaskGray), unsigned(MaskRGB)}) {
        // The 17 x 13 cells have no edge on a multiple of 32, so seams of the small blocks run
        // through cell interiors. Float samples keep small differences from being rounded away.
        const PixelPlane src = planeOf<float>(mask, w, h, [](int x, int y, int c) {
            return ((x / 17 + y / 13) % 2 ? 0.35 : 0.65) + 0.1 * noiseAt(x, y, c);
        });
        PixelPlane one, many;
        DenoiseParams params;
        params.level = 1.5f;
        // 1024 exceeds both sides of the plane, so it is done in one block, while 32 cuts it into
        // several. A block that ignored its neighbours would differ along the seams.
        ASSERT_TRUE(FilterDenoiseGrade(src, one, params, nullptr, 1024));
        ASSERT_TRUE(FilterDenoiseGrade(src, many, params, nullptr, 32));
        const auto a = samples<float>(one, mask), b = samples<float>(many, mask);
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], b[i], 1e-5) << "mask " << mask << " at " << i;
    }
}

TEST(Denoise, FlatAreaStaysAndAlphaPassesThrough)
{
    const unsigned mask = MaskRGB | (1u << IdAlpha);
    // Each colour channel is constant, so filtering must reproduce it exactly. Alpha is a ramp,
    // because a flat alpha would not reveal that it had been filtered.
    const PixelPlane src = planeOf<unsigned char>(mask, 40, 30, [](int x, int, int c) {
        return c == 3 ? x / 40.0 : 0.2 + 0.2 * c;
    });
    PixelPlane dst;
    ASSERT_TRUE(FilterDenoiseGrade(src, dst, DenoiseParams{}, nullptr));
    EXPECT_EQ(samples<unsigned char>(dst, mask), samples<unsigned char>(src, mask));
}

TEST(Denoise, RefusesOtherLayoutsAndKeepsPlaneWhenCancelled)
{
    const PixelPlane kept = planeOf<unsigned char>(MaskGray, 3, 3, [](int x, int y, int) { return (x + 3 * y) / 8.0; });
    const struct {
        unsigned mask;
        int type;
    } refused[] = {{MaskCMYK, TypeUInt8}, {MaskCMYK, TypeUInt16}, {MaskLab, TypeUInt8},
                   {MaskLab, TypeFloat},  {MaskGray, TypeDouble}, {MaskRGB, TypeDouble}};
    for (const auto& r : refused) {
        const PixelPlane native(r.mask, r.type, {20, 20});
        PixelPlane dst = kept;
        EXPECT_FALSE(FilterDenoiseGrade(native, dst, DenoiseParams{}, nullptr)) << "mask " << r.mask << " type " << r.type;
        EXPECT_EQ(samples<unsigned char>(dst, MaskGray), samples<unsigned char>(kept, MaskGray));
    }

    // Source and destination are the same plane and the cancel is set beforehand, so the filter
    // must not write partial results into the plane it was given.
    PixelPlane plane = planeOf<unsigned char>(MaskGray, 50, 50, noisyStep);
    const auto before = samples<unsigned char>(plane, MaskGray);
    ProgressData progress;
    progress.cancel();
    EXPECT_FALSE(FilterDenoiseGrade(plane, plane, DenoiseParams{}, &progress));
    EXPECT_EQ(samples<unsigned char>(plane, MaskGray), before);
}

} // namespace
