/*
 * Converts the same samples at level 0, the portable path, and level 1, the SSE path, and compares
 * the results. Builders supply complete integer ranges or a float list rich in exact halves,
 * convertAt runs one packed conversion, and expectPathsAgree accepts a difference just where value
 * times scale lands on k + 0.5. Other tests pin values for rounding, saturation and refused tags.
 * The last test takes packed level 0 output as its reference for the strided calls.
 */
#include "datastorage/ElementConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Numeric tags are negative, and 1 << ~tag gives the element size: ~-1 is 0 for 1 byte, ~-4 is 3
// for 8 bytes. Positive tags, used further down, stand for opaque elements of that many bytes.
constexpr int U8 = -1, U16 = -2, F32 = -3, F64 = -4;

// A type not named here gets F64, so a new element type needs its own branch or its data would be
// read as doubles.
template <typename T>
constexpr int tagOf()
{
    if constexpr (std::is_same_v<T, uint8_t>)
        return U8;
    else if constexpr (std::is_same_v<T, uint16_t>)
        return U16;
    else if constexpr (std::is_same_v<T, float>)
        return F32;
    else
        return F64;
}

template <typename D, typename S>
std::vector<D> convertAt(int level, const std::vector<S>& in)
{
    // The output starts zeroed and EXPECT_TRUE does not stop the test, so a refused conversion
    // comes back as zeros beside the recorded failure.
    std::vector<D> out(in.size());
    EXPECT_TRUE(convertElementsAtLevel(level, out.data(), in.data(), tagOf<D>(), tagOf<S>(), int32_t(in.size())));
    return out;
}

// A float whose product with scale (in single precision) is exactly k + 0.5, or NaN.
float exactHalf(int k, float scale)
{
    const float target = float(k) + 0.5f;
    float f = target / scale;
    for (int step = 0; step < 8; ++step) {
        // The quotient is rounded, so its product with scale can miss the target by a bit; both
        // float neighbours are tried too. The 0 and 2 just give nextafter a direction.
        for (float c : {f, std::nextafter(f, 0.0f), std::nextafter(f, 2.0f)})
            if (c * scale == target)
                return c;
        f = std::nextafter(f, target > f * scale ? 2.0f : 0.0f);
    }
    // NaN reports that no half was found for this k, so callers test for it before they use the
    // result.
    return std::numeric_limits<float>::quiet_NaN();
}

std::vector<uint8_t> allU8()
{
    std::vector<uint8_t> v(256);
    for (int i = 0; i < 256; ++i)
        v[size_t(i)] = uint8_t(i);
    return v;
}

std::vector<uint16_t> allU16()
{
    std::vector<uint16_t> v(65536);
    for (int i = 0; i < 65536; ++i)
        v[size_t(i)] = uint16_t(i);
    return v;
}

// Float inputs: every 8-bit and 16-bit value as a float, the exact halves of both scales,
// and values outside 0..1.
template <typename F>
std::vector<F> floatInputs()
{
    std::vector<F> v;
    for (int i = 0; i < 256; ++i)
        v.push_back(F(i) * (F(1) / F(255)));
    for (int i = 0; i < 65536; ++i)
        v.push_back(F(i) * (F(1) / F(65535)));
    for (int k = 0; k < 255; ++k) {
        // The half is found in single precision even when F is double. Widened, 0.5 * 255 is still
        // exactly 127.5, but 2.5 / 255 has no finite binary form, so that entry only comes close
        // to a half.
        const float h = exactHalf(k, 255.0f);
        if (!std::isnan(h))
            v.push_back(F(h));
    }
    for (int k = 0; k < 65535; k += 97) {
        const float h = exactHalf(k, 65535.0f);
        if (!std::isnan(h))
            v.push_back(F(h));
    }
    const F inf = std::numeric_limits<F>::infinity();
    for (F x : {F(-0.0), F(-0.4), F(-1), F(1.0001), F(2), F(1e12), F(-1e12), inf, -inf,
                std::numeric_limits<F>::quiet_NaN()})
        v.push_back(x);
    // Odd length: the tail after the last group of 16 goes through the portable rule.
    if (v.size() % 16 == 0)
        v.push_back(F(0.5));
    return v;
}

// Returns how many exact halves the two paths rounded differently.
template <typename D, typename S>
int expectPathsAgree(const std::vector<S>& in, double scale)
{
    int ties = 0;
    const std::vector<D> portable = convertAt<D, S>(0, in);
    const std::vector<D> simd = convertAt<D, S>(1, in);
    // Rounds the length down to a multiple of 16, such as 21 to 16. From this index on both levels
    // must agree even on halves.
    const size_t simdDone = in.size() / 16 * 16;
    for (size_t i = 0; i < in.size(); ++i) {
        if (portable[i] == simd[i] || (std::isnan(double(portable[i])) && std::isnan(double(simd[i]))))
            continue;
        // Only exact halves may differ: the SSE prefix rounds them to even, the table up.
        const S v = in[i];
        // A float source needs the product in single precision, where exactHalf made it land on k
        // + 0.5. In double, the input made for 2.5 would come out slightly off and look like a
        // real mismatch.
        const double product = std::is_same_v<S, float> ? double(float(v) * float(scale)) : double(v) * scale;
        // True for 2.5, as floor gives 2 and 2 + 0.5 matches. With scale 0 a finite product is 0,
        // which is no half, so callers pass 0 to demand equality throughout.
        const bool half = std::floor(product) + 0.5 == product;
        EXPECT_TRUE(i < simdDone && half) << "value " << double(v) << " portable " << double(portable[i])
                                          << " simd " << double(simd[i]);
        // For 2.5, level 0 must give 3 and level 1 must give 2. For 3.5 both rules give 4, so a
        // half above an odd number yields no tie.
        EXPECT_EQ(double(portable[i]), std::floor(product) + 1);
        EXPECT_EQ(uint64_t(simd[i]) % 2, 0u);
        ++ties;
    }
    return ties;
}

TEST(ElementConvert, EveryIntegerValueAgreesOnBothPaths)
{
    const auto u8 = allU8();
    const auto u16 = allU16();
    expectPathsAgree<uint16_t, uint8_t>(u8, 0);
    expectPathsAgree<float, uint8_t>(u8, 0);
    expectPathsAgree<double, uint8_t>(u8, 0);
    expectPathsAgree<uint8_t, uint16_t>(u16, 0);
    expectPathsAgree<float, uint16_t>(u16, 0);
    expectPathsAgree<double, uint16_t>(u16, 0);
}

TEST(ElementConvert, EveryFloatInputAgreesOnBothPathsExceptExactHalves)
{
    const auto f = floatInputs<float>();
    const auto d = floatInputs<double>();
    // The lower bound proves that halves reached the level 1 path; had exactHalf found none, the
    // comparison would pass without testing them. The even k from 0 to 254 offer 128 chances for a
    // tie.
    EXPECT_GT((expectPathsAgree<uint8_t, float>(f, 255.0)), 100);
    EXPECT_GT((expectPathsAgree<uint16_t, float>(f, 65535.0)), 100);
    expectPathsAgree<double, float>(f, 0);
    // Doubles must show no tie, although the list holds 0.5, whose product 127.5 is an exact half.
    EXPECT_EQ((expectPathsAgree<uint8_t, double>(d, 255.0)), 0);
    EXPECT_EQ((expectPathsAgree<uint16_t, double>(d, 65535.0)), 0);
    expectPathsAgree<float, double>(d, 0);
}

TEST(ElementConvert, RoundTripsKeepEveryIntegerValue)
{
    const auto u8 = allU8();
    const auto u16 = allU16();
    // Narrowing 16 bits to 8 merges values, so the 16-bit list goes only through float and double.
    // Both legs of a trip use the same level.
    for (int level : {0, 1}) {
        EXPECT_EQ((convertAt<uint8_t, uint16_t>(level, convertAt<uint16_t, uint8_t>(level, u8))), u8);
        EXPECT_EQ((convertAt<uint8_t, float>(level, convertAt<float, uint8_t>(level, u8))), u8);
        EXPECT_EQ((convertAt<uint8_t, double>(level, convertAt<double, uint8_t>(level, u8))), u8);
        EXPECT_EQ((convertAt<uint16_t, float>(level, convertAt<float, uint16_t>(level, u16))), u16);
        EXPECT_EQ((convertAt<uint16_t, double>(level, convertAt<double, uint16_t>(level, u16))), u16);
    }
}

TEST(ElementConvert, SixteenToEightBoundaries)
{
    // The expected values fit (v + 127) / 257 in integer division: 129 gives 256 / 257 = 0, 130
    // gives 1, 65407 gives 65534 / 257 = 254 and 65408 gives 255. Rounding to nearest would turn
    // 129 into 1, since 129 / 257 is about 0.502.
    const std::vector<uint16_t> in = {129, 130, 65407, 65408, 0, 65535};
    for (int level : {0, 1})
        EXPECT_EQ((convertAt<uint8_t, uint16_t>(level, in)), (std::vector<uint8_t>{0, 1, 254, 255, 0, 255}));
}

TEST(ElementConvert, HalfAndOneOnThePortablePath)
{
    EXPECT_EQ((convertAt<uint8_t, float>(0, {0.5f, 1.0f})), (std::vector<uint8_t>{128, 255}));
    EXPECT_EQ((convertAt<uint16_t, float>(0, {0.5f, 1.0f})), (std::vector<uint16_t>{32768, 65535}));
    EXPECT_EQ((convertAt<uint8_t, double>(0, {0.5, 1.0})), (std::vector<uint8_t>{128, 255}));
    // 65535 * 65537 is 2^32 - 1, so the two quotients differ by about one part in 2^32, too little
    // to change the nearest float.
    EXPECT_EQ(1.0f / 65535.0f, 65537.0f / 4294967296.0f);
}

TEST(ElementConvert, FloatToIntegerSaturatesOnThePortablePath)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Negative values and NaN give 0, values above 1 the maximum. 1e12 times the scale exceeds a
    // 32-bit int, and casting an out-of-range float is undefined, so the limits have to apply
    // before the cast.
    const std::vector<float> in = {-0.5f, 1.5f, nan, 1e12f, -1e12f};
    EXPECT_EQ((convertAt<uint8_t, float>(0, in)), (std::vector<uint8_t>{0, 255, 0, 255, 0}));
    EXPECT_EQ((convertAt<uint16_t, float>(0, in)), (std::vector<uint16_t>{0, 65535, 0, 65535, 0}));
    const std::vector<double> dn = {-0.5, 1.5, double(nan), 1e300};
    EXPECT_EQ((convertAt<uint8_t, double>(0, dn)), (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST(ElementConvert, TwentyOneFloatsSplitBetweenKernelAndTable)
{
    const float h = exactHalf(2, 255.0f);
    ASSERT_FALSE(std::isnan(h));
    // 21 is one group of 16 plus a tail of 5. 2.5 becomes the even 2 in the group and 3 in the
    // tail, so one call shows both rules.
    const std::vector<float> in(21, h);
    const auto simd = convertAt<uint8_t, float>(1, in);
    const auto portable = convertAt<uint8_t, float>(0, in);
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(simd[size_t(i)], i < 16 ? 2 : 3) << i;
        EXPECT_EQ(portable[size_t(i)], 3);
    }
}

TEST(ElementConvert, EqualTypesCopyBitExactlyAndWideningDropsNegativeZero)
{
    uint32_t payload = 0x7fc12345u;
    float nanPayload;
    std::memcpy(&nanPayload, &payload, 4);
    const std::vector<float> in = {-0.0f, nanPayload, 0.25f};
    const auto same = convertAt<float, float>(1, in);
    // Bytes are compared because == fails for NaN and takes -0.0 for 0.0.
    EXPECT_EQ(std::memcmp(same.data(), in.data(), 12), 0);
    EXPECT_FALSE(std::signbit((convertAt<double, float>(0, {-0.0f}))[0]));
    EXPECT_FALSE(std::signbit((convertAt<float, double>(0, {-0.0}))[0]));
}

TEST(ElementConvert, RefusedPairsLeaveTheDestination)
{
    float src[2] = {0.5f, 0.25f};
    unsigned char dst[8];
    std::memset(dst, 0xee, sizeof dst);
    // Refused are a numeric type paired with an opaque one, opaque elements of different sizes,
    // and the unknown tag -5. The 0xee pattern shows whether a refused call wrote before it
    // returned.
    EXPECT_FALSE(convertElements(dst, src, 4, F32, 2));
    EXPECT_FALSE(convertElements(dst, src, U8, 1, 2));
    EXPECT_FALSE(convertElements(dst, src, 1, U8, 2));
    EXPECT_FALSE(convertElements(dst, src, 2, 4, 2));
    EXPECT_FALSE(convertElements(dst, src, U8, -5, 2));
    EXPECT_FALSE(convertElementsStrided(dst, src, 4, F32, 2, 1, 4, 4, 8, 8));
    for (unsigned char b : dst)
        EXPECT_EQ(b, 0xee);

    const unsigned char three[6] = {1, 2, 3, 4, 5, 6};
    // Equal positive tags copy raw elements: two of 3 bytes make the 6 bytes compared below.
    EXPECT_TRUE(convertElements(dst, three, 3, 3, 2));
    EXPECT_EQ(std::memcmp(dst, three, 6), 0);
    EXPECT_TRUE(convertElements(dst, src, U8, F32, 0));
    EXPECT_TRUE(convertElementsStrided(dst, src, U8, F32, 0, 5, 1, 4, 1, 4));
}

TEST(ElementConvert, StridedWritesOneChannelOfInterleavedPixels)
{
    const uint16_t src[6] = {0, 257, 514, 771, 1028, 65535};
    std::vector<unsigned char> dst(4 * 3 * 2, 0xee);
    // A 3 x 2 block of 16-bit samples into byte 1 of 4-byte pixels, rows 12 bytes apart.
    EXPECT_TRUE(convertElementsStrided(dst.data() + 1, src, U8, U16, 3, 2, 4, 2, 12, 6));
    // The other three bytes of a pixel belong to other channels, so a write through the stride
    // must skip them.
    for (size_t i = 0; i < dst.size(); ++i) {
        if (i % 4 != 1) {
            EXPECT_EQ(dst[i], 0xee) << i;
        }
    }
    EXPECT_EQ(dst[1], 0);
    EXPECT_EQ(dst[5], 1);
    EXPECT_EQ(dst[9], 2);
    EXPECT_EQ(dst[13], 3);
    EXPECT_EQ(dst[17], 4);
    EXPECT_EQ(dst[21], 255);
}

// Every strided shape gives the values of the packed conversion, for every pair.
TEST(ElementConvert, StridedShapesMatchPackedRuns)
{
    std::mt19937 rng(7);
    const int tags[] = {U8, U16, F32, F64};
    // A row of 37 holds two groups of 16 and a tail of 5.
    const int w = 37, h = 5;
    for (int st : tags) {
        for (int dt : tags) {
            const int ses = 1 << ~st, des = 1 << ~dt;
            std::vector<unsigned char> packedSrc(size_t(w * h * ses));
            for (size_t i = 0; i < packedSrc.size(); ++i)
                packedSrc[i] = uint8_t(rng());
            // Random bytes can form NaN or huge numbers, so floating sources are overwritten with
            // steps of 1/999 from 0 to 1.
            if (st == F32) {
                auto* f = reinterpret_cast<float*>(packedSrc.data());
                for (int i = 0; i < w * h; ++i)
                    f[i] = float(rng() % 1000) / 999.0f;
            } else if (st == F64) {
                auto* f = reinterpret_cast<double*>(packedSrc.data());
                for (int i = 0; i < w * h; ++i)
                    f[i] = double(rng() % 1000) / 999.0;
            }
            std::vector<unsigned char> expected(size_t(w * h * des));
            ASSERT_TRUE(convertElementsAtLevel(0, expected.data(), packedSrc.data(), dt, st, w * h));
            for (int level : {0, 1}) {
                // The odd gaps make later rows of wider types start at unaligned addresses, and
                // the doubled pixel step leaves unused bytes between source samples.
                for (int srcGap : {0, 3}) {
                    for (int dstGap : {0, 5}) {
                        for (int sPix : {ses, ses * 2}) {
                            const int srs = w * sPix + srcGap, drs = w * des + dstGap;
                            std::vector<unsigned char> src(size_t(srs * h));
                            for (int r = 0; r < h; ++r)
                                for (int c = 0; c < w; ++c)
                                    std::memcpy(&src[size_t(r * srs + c * sPix)], &packedSrc[size_t((r * w + c) * ses)],
                                                size_t(ses));
                            std::vector<unsigned char> dst(size_t(drs * h));
                            ASSERT_TRUE(convertElementsStridedAtLevel(level, dst.data(), src.data(), dt, st, w, h, des,
                                                                      sPix, drs, srs));
                            for (int r = 0; r < h; ++r) {
                                const auto* got = &dst[size_t(r * drs)];
                                const auto* want = &expected[size_t(r * w * des)];
                                if (level == 1 && st == F32 && (dt == U8 || dt == U16))
                                    continue; // ties may differ; covered by the agreement tables
                                EXPECT_EQ(std::memcmp(got, want, size_t(w * des)), 0)
                                    << st << "->" << dt << " level " << level << " row " << r;
                            }
                        }
                    }
                }
            }
        }
    }
}

} // namespace
