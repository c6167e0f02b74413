/*
 * Exercises the SIMD sample conversions between 8-bit, 16-bit and float, both as straight runs and
 * as inverting blocks. Straight kernels take a sample count and return how many they converted;
 * run16 calls them with aligned and unaligned buffers and requires equal results. Block kernels
 * take a width and height and step through rows 64 samples apart, which invert() sets up and
 * checks. The expected values concentrate on rounding limits, saturation and samples that must
 * stay untouched.
 */
#include "datastorage/SimdConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using Kernel = int (*)(int, void*, const void*);

// Runs a kernel over 16 samples from src (repeating the given values) into both an
// aligned and an unaligned destination and checks that both agree.
template <typename D, typename S>
std::vector<D> run16(Kernel k, const std::vector<S>& values)
{
    // The first 16 elements are the aligned input. The shifted copy occupies elements 17 to 32, so
    // at least 33 are needed, and the extra 16 bytes' worth provides them for each sample type.
    alignas(16) S src[32 + 16 / sizeof(S)] = {};
    alignas(16) D dstA[16] = {};
    // One spare byte leaves room for the destination that starts at offset 1.
    alignas(16) unsigned char dstU[16 * sizeof(D) + 1] = {};
    for (int i = 0; i < 16; ++i)
        src[i] = values[size_t(i) % values.size()];
    EXPECT_EQ(k(16, dstA, src), 16);
    // Unaligned on both sides: source shifted by one element, destination by one byte.
    S* srcU = src + 16;
    std::memcpy(srcU + 1, src, 16 * sizeof(S));
    EXPECT_EQ(k(16, dstU + 1, srcU + 1), 16);
    std::vector<D> out(dstA, dstA + 16);
    std::vector<D> outU(16);
    // The bytes are copied out because dstU + 1 isn't aligned for a wider D and can't be read
    // through a D pointer.
    std::memcpy(outU.data(), dstU + 1, 16 * sizeof(D));
    EXPECT_EQ(out, outU);
    // Repeats of the input were already compared above, so the caller sees one result per given
    // value.
    out.resize(values.size() < 16 ? values.size() : 16);
    return out;
}

TEST(SimdConvert, ProbeAgreesWithItself)
{
    EXPECT_EQ(simdLevel(), cpu_simd_level());
#if defined(__x86_64__)
    // SSE belongs to the x86-64 baseline, so the answer is fixed on this architecture.
    EXPECT_TRUE(cpuHasSse());
    EXPECT_EQ(simdLevel(), 1);
#endif
}

TEST(SimdConvert, RunsConvertWholeGroupsOfSixteen)
{
    std::vector<uint16_t> src(40, 1000);
    std::vector<uint8_t> dst(40, 0xee);
    // Fewer than 16 samples convert nothing and return 0. The caller has to handle whatever lies
    // beyond the returned count, such as the last sample of 17; the 0xee bytes prove it wasn't
    // written.
    EXPECT_EQ(convertU16ToU8Simd(15, dst.data(), src.data()), 0);
    EXPECT_EQ(dst[0], 0xee);
    EXPECT_EQ(convertU16ToU8Simd(16, dst.data(), src.data()), 16);
    EXPECT_EQ(convertU16ToU8Simd(17, dst.data(), src.data()), 16);
    EXPECT_EQ(dst[15], (1000 + 127) / 257);
    EXPECT_EQ(dst[16], 0xee);
    EXPECT_EQ(convertU16ToU8Simd(0, dst.data(), src.data()), 0);
}

TEST(SimdConvert, StraightKernelValues)
{
    // The inputs sit on both sides of each step of (v + 127) / 257: 129 gives 256 / 257 = 0 and
    // 130 gives 257 / 257 = 1. The same holds for 386 and 387, and for 65407 and 65408.
    EXPECT_EQ((run16<uint8_t, uint16_t>(convertU16ToU8Simd, {0, 129, 130, 386, 387, 65407, 65408, 65535})),
              (std::vector<uint8_t>{0, 0, 1, 1, 2, 254, 255, 255}));
    EXPECT_EQ((run16<uint16_t, uint8_t>(convertU8ToU16Simd, {0, 1, 255})), (std::vector<uint16_t>{0, 257, 65535}));

    const float halfOf5 = 2.5f / 255.0f; // its product with 255 is exactly 2.5
    ASSERT_EQ(halfOf5 * 255.0f, 2.5f);
    // Exact halves go to the even neighbour: 127.5 becomes 128, but 2.5 becomes 2. Adding 0.5 and
    // truncating would give 3 for the last value.
    EXPECT_EQ((run16<uint8_t, float>(convertFloatToU8Simd, {0.0f, 0.5f, 1.0f, halfOf5})),
              (std::vector<uint8_t>{0, 128, 255, 2}));
    EXPECT_EQ((run16<uint16_t, float>(convertFloatToU16Simd, {0.0f, 0.5f, 1.0f})),
              (std::vector<uint16_t>{0, 32768, 65535}));
    EXPECT_EQ((run16<float, uint8_t>(convertU8ToFloatSimd, {0, 255}))[1], 1.0f);
    EXPECT_EQ((run16<float, uint16_t>(convertU16ToFloatSimd, {0, 65535}))[1], 1.0f);
}

TEST(SimdConvert, FloatToIntegerSaturates)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN must become 0 and the rest clamp to the ends. 1e10 scaled by 255 doesn't fit a 32-bit
    // integer, so limiting after an integer conversion would be too late.
    const std::vector<float> in = {-0.5f, 1.5f, nan, inf, -inf, 1e10f, -1e10f, 200.0f};
    EXPECT_EQ((run16<uint8_t, float>(convertFloatToU8Simd, in)), (std::vector<uint8_t>{0, 255, 0, 255, 0, 255, 0, 255}));
    EXPECT_EQ((run16<uint16_t, float>(convertFloatToU16Simd, in)),
              (std::vector<uint16_t>{0, 65535, 0, 65535, 0, 65535, 0, 65535}));
}

template <typename D, typename S>
std::vector<D> invert(void (*k)(const int*, void*, const void*), const std::vector<S>& values)
{
    // Two rows of a tile layout (64 samples apart); width 16.
    alignas(16) S src[128] = {};
    alignas(16) D dst[128] = {};
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 16; ++i)
            src[r * 64 + i] = values[size_t(i) % values.size()];
    // Width comes first, then the number of rows.
    const int dims[2] = {16, 2};
    k(dims, dst, src);
    // Both rows got the same input, so a wrong row step shows up as a difference here.
    EXPECT_EQ(std::memcmp(dst, dst + 64, 16 * sizeof(D)), 0);
    EXPECT_EQ(dst[16], D(0)); // beyond the width: untouched
    return std::vector<D>(dst, dst + values.size());
}

TEST(SimdConvert, InvertKernelValues)
{
    EXPECT_EQ((invert<uint8_t, uint8_t>(invertU8ToU8BlockSimd, {0, 255, 1})), (std::vector<uint8_t>{255, 0, 254}));
    EXPECT_EQ((invert<uint8_t, uint16_t>(invertU16ToU8BlockSimd, {0, 65535})), (std::vector<uint8_t>{255, 0}));
    // 0.5 inverts to 0.5, and 127.5 rounds to 128. Rounding first and then subtracting from 255
    // would give 127.
    EXPECT_EQ((invert<uint8_t, float>(invertFloatToU8BlockSimd, {0.0f, 1.0f, 0.5f})), (std::vector<uint8_t>{255, 0, 128}));
    EXPECT_EQ((invert<uint16_t, uint8_t>(invertU8ToU16BlockSimd, {0, 255})), (std::vector<uint16_t>{65535, 0}));
    EXPECT_EQ((invert<uint16_t, uint16_t>(invertU16ToU16BlockSimd, {0, 1})), (std::vector<uint16_t>{65535, 65534}));
    EXPECT_EQ((invert<uint16_t, float>(invertFloatToU16BlockSimd, {0.0f, 1.0f})), (std::vector<uint16_t>{65535, 0}));
    EXPECT_EQ((invert<float, uint8_t>(invertU8ToFloatBlockSimd, {0, 255})), (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ((invert<float, uint16_t>(invertU16ToFloatBlockSimd, {0, 65535})), (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ((invert<float, float>(invertFloatToFloatBlockSimd, {0.25f})), (std::vector<float>{0.75f}));
}

} // namespace
