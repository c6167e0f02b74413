/*
 * Checks rescalePlaneWithAlpha by predicting individual destination samples and comparing them
 * exactly. The tests fill source planes with seeded random or constant samples, rescale them into
 * a second plane, and read single samples back through sampleAt. The helper nearest() supplies the
 * source position each destination pixel must show, so the expected colour and alpha come from the
 * test's own arithmetic. Further tests cover which arguments are refused, which count as nothing
 * to do, and how clipping, cancellation and progress behave.
 */
#include "datastorage/PlaneTransfer.h"
#include "datastorage/RescaleAlpha.h"

#include "StoreTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using namespace Vemra::DataStorage;
using StoreTest::sampleAt;
using Rect = Vemra::Detail::RectT<int>;

namespace {

// Maps the centre of destination pixel i into the source span and rounds to the nearest sample.
// Going from 10 samples to 5, i = 1 gives 1.5 * 2 - 0.5 = 2.5, which rounds up to 3. Halves round
// away from zero.
int nearest(int i, int d0, int dw, int s0, int sw)
{
    const float t = (float(i - d0) + 0.5f) * (float(sw) / float(dw)) - 0.5f;
    // The int cast truncates toward zero, so negative positions need their own half subtracted.
    // Enlarging 2 samples to 4, i = 0 gives t = -0.25, then int(-0.75) = 0, which stays on the
    // first sample.
    return s0 + (t >= 0 ? int(t + 0.5f) : int(t - 0.5f));
}

PixelPlane randomRgba(ISize size, unsigned seed, int type = TypeUInt8)
{
    PixelPlane plane(MaskRGB | MaskAlpha, type, size);
    std::mt19937 rng(seed);
    // All four channels draw from one generator, so the order of the ids is part of the pattern a
    // seed stands for.
    for (int id : {int(IdRed), int(IdGreen), int(IdBlue), int(IdAlpha)})
        StoreTest::fillWith(*plane.writableChannel(id), [&](int x, int) {
            const unsigned v = rng() % 256;
            // Every fifth column gets alpha 0 to exercise the case where colour can't be
            // recovered. The factor 257 spreads 8-bit values over the full 16-bit range, since 255
            // * 257 = 65535.
            return id == IdAlpha && x % 5 == 0 ? 0.0 : double(type == TypeUInt16 ? v * 257 : v);
        });
    return plane;
}

TEST(RescaleAlpha, PremultipliedMatchesDirectComputation)
{
    for (const int type : {TypeUInt8, TypeUInt16}) {
        PixelPlane src = randomRgba({100, 80}, 3, type);
        PixelPlane dst(MaskRGB | MaskAlpha, type, {140, 90});
        // A known colour in the destination beforehand shows which pixels the call leaves alone.
        const double old = 77;
        for (int id : {int(IdRed), int(IdGreen), int(IdBlue)})
            StoreTest::fillWith(*dst.writableChannel(id), [&](int, int) { return old; });
        const Rect d{5, 3, 135, 88}, s{0, 0, 100, 80};
        ASSERT_TRUE(rescalePlaneWithAlpha(&dst, d, &src, s, true, nullptr));
        const float unit = type == TypeUInt8 ? 255.0f : 65535.0f;
        // 65537 * 65535 is 2^32 - 1, so the 16-bit factor is 1/65535 to within one part in 2^32.
        // Samples are compared for exact equality, so the form of this constant matters.
        const float toUnit = type == TypeUInt8 ? 1.0f / 255.0f : float(65537.0 / 4294967296.0);
        for (int y = d.y0; y < d.y1; y += 3) {
            for (int x = d.x0; x < d.x1; ++x) {
                const int sx = nearest(x, d.x0, d.width(), s.x0, s.width());
                const int sy = nearest(y, d.y0, d.height(), s.y0, s.height());
                const float a = float(sampleAt(*src.channel(IdAlpha), sx, sy)) * toUnit;
                ASSERT_EQ(sampleAt(*dst.channel(IdAlpha), x, y), sampleAt(*src.channel(IdAlpha), sx, sy));
                for (int id : {int(IdRed), int(IdGreen), int(IdBlue)}) {
                    // Multiplying by alpha and dividing again is done in float and in this order,
                    // because another order could round differently and fail the exact comparison.
                    const float premultiplied = (float(sampleAt(*src.channel(id), sx, sy)) / unit) * a;
                    // With alpha at zero there is nothing to divide by, so the earlier destination
                    // colour is expected to survive while alpha itself is still written.
                    const double expected = a <= 1e-6f
                        ? old
                        : double(uint32_t(std::clamp(premultiplied / a, 0.0f, 1.0f) * unit + 0.5f));
                    ASSERT_EQ(sampleAt(*dst.channel(id), x, y), expected) << type << " " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(sampleAt(*dst.channel(IdRed), 2, 2), old); // outside the destination rectangle
    }
}

TEST(RescaleAlpha, TwoHundredUnderHalfAlphaComesBack)
{
    PixelPlane src(MaskRGB | MaskAlpha, TypeUInt8, {2, 2});
    StoreTest::fillWith(*src.writableChannel(IdRed), [](int, int) { return 200; });
    // Column 0 is half transparent and column 1 fully transparent. After doubling the size,
    // destination columns 0 and 1 show the first and columns 2 and 3 the second.
    StoreTest::fillWith(*src.writableChannel(IdAlpha), [](int x, int) { return x == 0 ? 128 : 0; });
    PixelPlane dst(MaskRGB | MaskAlpha, TypeUInt8, {4, 4});
    ASSERT_TRUE(rescalePlaneWithAlpha(&dst, dst.rect(), &src, src.rect(), true, nullptr));
    EXPECT_EQ(sampleAt(*dst.channel(IdRed), 0, 0), 200);
    EXPECT_EQ(sampleAt(*dst.channel(IdAlpha), 1, 1), 128);
    // The source red here is 200, so reading 0 shows that the destination's own colour remained.
    EXPECT_EQ(sampleAt(*dst.channel(IdRed), 3, 3), 0); // alpha 0: colour kept
}

TEST(RescaleAlpha, RefusalsAndNothingToDo)
{
    PixelPlane rgb(MaskRGB, TypeUInt8, {50, 50});
    PixelPlane lab(MaskLab, TypeUInt8, {50, 50});
    PixelPlane rgb16(MaskRGB, TypeUInt16, {50, 50});
    PixelPlane alphaOnly(MaskAlpha, TypeUInt8, {50, 50});
    struct Case {
        const char* name;
        PixelPlane* dst;
        Rect d;
        PixelPlane* src;
        Rect s;
        bool result;
    };
    // Rectangles are half-open, so two that touch at (20, 20) are disjoint and may share a plane.
    // The last two cases pair RGB with Lab, which is refused for a real area, yet expect true: an
    // empty area counts as success before the layouts matter.
    const Case cases[] = {
        {"same plane, overlapping", &rgb, {0, 0, 20, 20}, &rgb, {10, 10, 30, 30}, false},
        {"same plane, disjoint", &rgb, {0, 0, 20, 20}, &rgb, {20, 20, 40, 40}, true},
        {"RGB against Lab", &rgb, rgb.rect(), &lab, lab.rect(), false},
        {"8 against 16 bit", &rgb, rgb.rect(), &rgb16, rgb16.rect(), false},
        {"empty source rectangle", &rgb, rgb.rect(), &lab, {5, 5, 5, 9}, true},
        {"source outside its plane", &rgb, rgb.rect(), &lab, {60, 60, 90, 90}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rescalePlaneWithAlpha(c.dst, c.d, c.src, c.s, true, nullptr), c.result) << c.name;
    PixelPlane gray(MaskGray, TypeUInt8, {50, 50});
    EXPECT_FALSE(rescalePlaneWithAlpha(&gray, gray.rect(), &alphaOnly, alphaOnly.rect(), true, nullptr));
}

TEST(RescaleAlpha, PlainPathAndUniformAlpha)
{
    PixelPlane src = randomRgba({40, 40}, 9);
    struct Case {
        bool premultiply;
        bool opaque;
    };
    // Without premultiplying, colour must be copied even where alpha is 0. With premultiplying,
    // alpha 255 makes the multiplication and division cancel out. Both cases therefore expect
    // plain nearest samples.
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        PixelPlane s(src);
        if (c.opaque) {
            const uint8_t full = 255;
            s.writableChannel(IdAlpha)->fillRect(s.rect(), &full);
        }
        PixelPlane dst(MaskRGB | MaskAlpha, TypeUInt8, {70, 70});
        ASSERT_TRUE(rescalePlaneWithAlpha(&dst, dst.rect(), &s, s.rect(), c.premultiply, nullptr));
        for (int y = 0; y < 70; y += 4)
            for (int x = 0; x < 70; ++x) {
                const int sx = nearest(x, 0, 70, 0, 40), sy = nearest(y, 0, 70, 0, 40);
                ASSERT_EQ(sampleAt(*dst.channel(IdGreen), x, y), sampleAt(*s.channel(IdGreen), sx, sy));
                ASSERT_EQ(sampleAt(*dst.channel(IdAlpha), x, y), sampleAt(*s.channel(IdAlpha), sx, sy));
            }
    }
    PixelPlane alphaOnly(MaskAlpha, TypeUInt8, {10, 10});
    StoreTest::fillWith(*alphaOnly.writableChannel(IdAlpha), [](int x, int) { return x * 20; });
    PixelPlane alphaOut(MaskAlpha, TypeUInt8, {5, 5});
    ASSERT_TRUE(rescalePlaneWithAlpha(&alphaOut, alphaOut.rect(), &alphaOnly, alphaOnly.rect(), true, nullptr));
    // Destination x = 1 reads source x = 3, whose alpha is 3 * 20 = 60.
    EXPECT_EQ(sampleAt(*alphaOut.channel(IdAlpha), 1, 0), 60);
}

TEST(RescaleAlpha, RectanglesReachingOutsideArePartlyDoneAndCancellationStops)
{
    PixelPlane src = randomRgba({64, 64}, 5);
    PixelPlane dst(MaskRGB | MaskAlpha, TypeUInt8, {64, 64});
    // The scale must come from the full rectangles, 128 wide from 90, and not from their clipped
    // parts. Destination (0, 0) then reads source (12, 16); clipping first would shift the whole
    // picture.
    EXPECT_TRUE(rescalePlaneWithAlpha(&dst, {-32, -32, 96, 96}, &src, {-10, 0, 80, 64}, true, nullptr));
    EXPECT_EQ(sampleAt(*dst.channel(IdAlpha), 0, 0),
              sampleAt(*src.channel(IdAlpha), nearest(0, -32, 128, -10, 90), nearest(0, -32, 128, 0, 64)));

    ProgressData progress;
    // Cancelling before the call makes the outcome independent of timing.
    progress.cancel();
    PixelPlane untouched(MaskRGB | MaskAlpha, TypeUInt8, {64, 64});
    EXPECT_FALSE(rescalePlaneWithAlpha(&untouched, untouched.rect(), &src, src.rect(), true, &progress));
    EXPECT_EQ(sampleAt(*untouched.channel(IdRed), 0, 0), 0);
}

TEST(RescaleAlpha, ProgressReachesTheEnd)
{
    PixelPlane src = randomRgba({100, 100}, 2);
    PixelPlane dst(MaskRGB | MaskAlpha, TypeUInt8, {50, 50});
    ProgressData progress;
    ASSERT_TRUE(rescalePlaneWithAlpha(&dst, dst.rect(), &src, src.rect(), true, &progress));
    EXPECT_NEAR(progress.value.load(), 1.0, 1e-6);
}

} // namespace
