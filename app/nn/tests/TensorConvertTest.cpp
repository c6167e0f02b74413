/*
 * Checks the 16-bit float codecs and the tensor conversion call against slow reference versions
 * worked out in double, long double and 128-bit integer arithmetic. The codec tests feed all 65536
 * codes to the decoders and a set of boundary floats to the encoders. The conversion test builds a
 * source buffer for each element type, converts it to each type in the table and compares the
 * bytes with writeExpected, which reads and scales one element at a time. The remaining tests pin
 * hand-worked values, error texts and the choice between view and copy in the converting
 * constructor. The reference encoders round with std::nearbyint, so expected values hold only in
 * round-to-nearest-even mode.
 */
#include "nn/FloatCodecs.h"
#include "nn/TensorConvert.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace Vemra::NN;

namespace {

// Returns the message of the exception thrown by f, or a fixed text when nothing is thrown, so
// that a missing throw shows up as a readable string mismatch.
template <class F> std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

// ---- Independent reference routines, written from the number formats, not from the codecs.

std::uint32_t bitsOf(float f) { return std::bit_cast<std::uint32_t>(f); }

// Reference decoder for half precision. Finite codes are built with ldexp in double, which holds
// them exactly, so the final cast to float rounds nothing.
float refHalfDecode(std::uint16_t h)
{
    const bool negative = h & 0x8000u;
    const int exponent = (h >> 10) & 31;
    const int fraction = h & 1023;
    if (exponent == 31) {
        if (fraction == 0)
            return negative ? -INFINITY : INFINITY;
        // A NaN is assembled from bits because arithmetic would not keep its payload: the ten
        // fraction bits move to the top of the 23-bit float fraction. 0x7E00 becomes 0x7FC00000,
        // and the sign is kept.
        return std::bit_cast<float>((negative ? 0x80000000u : 0u) | 0x7F800000u | (static_cast<std::uint32_t>(fraction) << 13));
    }
    // Exponent 0 means a subnormal, counted in steps of 2^-24 with no implicit leading bit.
    // Otherwise 1024 is that leading bit: 0x3C00 has exponent 15 and fraction 0, giving 1024 *
    // 2^-10 = 1.
    const double magnitude = exponent == 0 ? std::ldexp(fraction, -24) : std::ldexp(1024 + fraction, exponent - 25);
    // Negating the magnitude turns zero into -0.0, which the bitwise comparison in the tests tells
    // apart from +0.0.
    return static_cast<float>(negative ? -magnitude : magnitude);
}

// Reference encoder for half precision: counts how many representable steps fit the magnitude,
// rounding ties to even, then turns that count into a code.
std::uint16_t refHalfEncode(float f)
{
    const std::uint16_t sign = std::signbit(f) ? 0x8000u : 0u;
    // Every NaN collapses to one quiet payload. Only the sign survives.
    if (std::isnan(f))
        return sign | 0x7E00u;
    const double a = std::fabs(static_cast<double>(f));
    if (a >= 65520.0) // halfway between the largest half (65504) and 65536 rounds to even: infinity
        return sign | 0x7C00u;
    // Below the smallest normal, the code is simply the number of 2^-24 steps. If rounding reaches
    // 1024, the result 0x0400 is already the code of the smallest normal, so no special case is
    // needed.
    if (a < 0x1p-14)
        return sign | static_cast<std::uint16_t>(std::nearbyint(a / 0x1p-24));
    int e = 0;
    // frexp returns a fraction in [0.5, 1), which makes its exponent one larger than that of the
    // leading bit.
    std::frexp(a, &e);
    const int exponent = e - 1; // a in [2^exponent, 2^(exponent+1))
    const double steps = std::nearbyint(a / std::ldexp(1.0, exponent - 10));
    // The fraction is added, not or-ed, so that a count of 2048 carries into the exponent. For 2 -
    // 2^-12 the steps round to 2048, giving 0x3C00 + 0x0400 = 0x4000, the code of 2.0.
    return sign | static_cast<std::uint16_t>(((exponent + 15) << 10) + (static_cast<int>(steps) - 1024));
}

// Reference decoder for bfloat16, which has the exponent range of float but only seven fraction
// bits.
float refBFloat16Decode(std::uint16_t b)
{
    const bool negative = b & 0x8000u;
    const int exponent = (b >> 7) & 255;
    const int fraction = b & 127;
    if (exponent == 255) {
        // Unlike the half decoder, this one drops both sign and payload: all NaN codes give the
        // same quiet NaN.
        if (fraction != 0)
            return std::bit_cast<float>(0x7FC00000u);
        return negative ? -INFINITY : INFINITY;
    }
    // Subnormals count steps of 2^-133. For normals 128 is the implicit leading bit, so 0x3F80
    // (exponent 127) gives 128 * 2^-7 = 1.
    const double magnitude = exponent == 0 ? std::ldexp(fraction, -133) : std::ldexp(128 + fraction, exponent - 134);
    return static_cast<float>(negative ? -magnitude : magnitude);
}

// Reference encoder for bfloat16: rounds the value to a multiple of the local step size, then
// takes the upper half of the float's bits.
std::uint16_t refBFloat16Encode(float f)
{
    // Tested before the sign is read, so positive and negative NaNs share one code.
    if (std::isnan(f))
        return 0x7FC1u;
    const std::uint16_t sign = std::signbit(f) ? 0x8000u : 0u;
    const double a = std::fabs(static_cast<double>(f));
    // Infinity has to leave before frexp, whose exponent output is unspecified for it.
    if (std::isinf(a))
        return sign | 0x7F80u;
    if (a == 0)
        return sign;
    int e = 0;
    std::frexp(a, &e);
    // The floor of -126 gives all subnormals the same quantum, 2^-133, instead of one that keeps
    // shrinking with the value.
    const int exponent = std::max(e - 1, -126);
    const double quantum = std::ldexp(1.0, exponent - 7);
    // A multiple of the quantum needs at most eight significant bits, so the float made from it is
    // exact and its lower 16 bits are zero. The shift at the end therefore discards nothing.
    const double rounded = std::nearbyint(a / quantum) * quantum;
    // Rounding can step past the largest finite value. 3.4e38 is about 255.8 quanta of 2^120,
    // rounds to 256 of them and so reaches 2^128, which is infinity.
    if (rounded >= 0x1p128)
        return sign | 0x7F80u;
    return sign | static_cast<std::uint16_t>(bitsOf(static_cast<float>(rounded)) >> 16);
}

// The floats worth encoding for a 16-bit format: every value of the format, every midpoint
// between neighbours (the rounding boundaries) and the floats right beside each midpoint,
// plus a sweep across all float bit patterns.
template <class Decode> std::vector<float> encodingProbes(Decode decode)
{
    std::vector<float> probes;
    // Walks the non-negative codes only, since each probe is also pushed negated. Stopping at
    // 0x7FFE keeps code + 1 out of the negative half.
    for (std::uint32_t code = 0; code < 0x7FFFu; ++code) {
        const float value = decode(static_cast<std::uint16_t>(code));
        const float next = decode(static_cast<std::uint16_t>(code + 1));
        // A pair starting at infinity or NaN has no midpoint. The pair from the largest finite
        // value to infinity is kept: for half it gives 65504 + 32 / 2 = 65520.
        if (std::isnan(value) || std::isnan(next) || std::isinf(value))
            continue;
        // Past the largest finite value the boundary lies half a step above it.
        const float middle = std::isinf(next)
                                 ? static_cast<float>(value + (double(value) - decode(static_cast<std::uint16_t>(code - 1))) / 2)
                                 : static_cast<float>((double(value) + double(next)) / 2);
        // The midpoint tests the tie rule and its two float neighbours test that rounding goes the
        // right way on either side. A midpoint needs just one bit more than the format, so it is
        // exact as a float.
        for (const float f : {value, middle, std::nextafter(middle, -INFINITY), std::nextafter(middle, INFINITY)}) {
            probes.push_back(f);
            probes.push_back(-f);
        }
    }
    // The counter is 64 bits wide because a 32-bit one would wrap and never exceed the limit. The
    // odd stride changes the low bits from probe to probe, and the sweep of about a million
    // patterns also brings in NaNs.
    for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4099)
        probes.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    probes.push_back(INFINITY);
    probes.push_back(-INFINITY);
    probes.push_back(std::numeric_limits<float>::max());
    return probes;
}

} // namespace

TEST(FloatCodecs, HalfDecodesEveryCodeExactly)
{
    // Compares bits, not floats, because NaN never equals itself and -0.0 equals 0.0. A 16-bit
    // counter would wrap at 0xFFFF and loop forever.
    for (std::uint32_t code = 0; code <= 0xFFFFu; ++code)
        ASSERT_EQ(bitsOf(halfToFloat(static_cast<std::uint16_t>(code))), bitsOf(refHalfDecode(static_cast<std::uint16_t>(code))))
            << std::hex << code;
}

TEST(FloatCodecs, HalfEncodesEveryRoundingBoundary)
{
    // std::nearbyint follows the current rounding mode. Checking it first separates a wrong mode
    // from a wrong codec.
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    for (const float f : encodingProbes(&refHalfDecode))
        ASSERT_EQ(floatToHalf(f), refHalfEncode(f)) << std::hex << bitsOf(f);
}

TEST(FloatCodecs, BFloat16DecodesEveryCodeExactly)
{
    for (std::uint32_t code = 0; code <= 0xFFFFu; ++code)
        ASSERT_EQ(bitsOf(bfloat16ToFloat(static_cast<std::uint16_t>(code))),
                  bitsOf(refBFloat16Decode(static_cast<std::uint16_t>(code))))
            << std::hex << code;
}

TEST(FloatCodecs, BFloat16EncodesEveryRoundingBoundary)
{
    for (const float f : encodingProbes(&refBFloat16Decode))
        ASSERT_EQ(floatToBFloat16(f), refBFloat16Encode(f)) << std::hex << bitsOf(f);
}

// These codes are written out by hand and do not pass through the reference routines, so a mistake
// shared by codec and reference would still be caught.
TEST(FloatCodecs, KnownValues)
{
    EXPECT_EQ(floatToHalf(1.0f), 0x3C00u);
    EXPECT_EQ(floatToHalf(65504.0f), 0x7BFFu);
    EXPECT_EQ(floatToHalf(65520.0f), 0x7C00u);
    EXPECT_EQ(floatToHalf(0x1p-24f), 0x0001u);
    // Exactly half the smallest subnormal: a tie between codes 0 and 1, which goes to the even
    // one.
    EXPECT_EQ(floatToHalf(0x1p-25f), 0x0000u);
    EXPECT_EQ(floatToHalf(NAN), 0x7E00u);
    EXPECT_EQ(floatToHalf(-NAN), 0xFE00u);
    EXPECT_EQ(halfToFloat(0x0001), 0x1p-24f);
    EXPECT_EQ(halfToFloat(0x7C00), INFINITY);
    EXPECT_EQ(floatToBFloat16(1.0f), 0x3F80u);
    // Halfway between 0x3F80 and 0x3F81, so the even code below wins. The next line is halfway
    // between 0x3F81 and 0x3F82, where the even code lies above.
    EXPECT_EQ(floatToBFloat16(1.0f + 0x1p-8f), 0x3F80u);
    EXPECT_EQ(floatToBFloat16(1.0f + 3 * 0x1p-8f), 0x3F82u);
    EXPECT_EQ(floatToBFloat16(NAN), 0x7FC1u);
    EXPECT_EQ(floatToBFloat16(3.4e38f), 0x7F80u);
    EXPECT_EQ(bitsOf(bfloat16ToFloat(0x7F81)), 0x7FC00000u);
    EXPECT_EQ(bfloat16ToFloat(0x7F80), INFINITY);
}

namespace {

// ---- The conversion table against a reference computation of each rule.

constexpr DataType allTypes[] = {DataType::Int8,   DataType::UInt8,  DataType::Int16,   DataType::UInt16,
                                 DataType::Int32,  DataType::UInt32, DataType::Int64,   DataType::UInt64,
                                 DataType::Float32, DataType::Float64, DataType::Float16, DataType::BFloat16};

// Relies on the numbering of DataType: integers are 1 to 8, with the two 64-bit types last, so
// that 1 to 6 are the narrow ones.
bool isIntegerType(DataType t) { return toNumber(t) <= 8; }
bool isNarrowIntegerType(DataType t) { return toNumber(t) <= 6; }

// The value that stands for 1.0 in each type. Signed types use their positive maximum, so Int8
// -127 is -1.0 and -128 lies slightly below it.
long double fullScaleOf(DataType t)
{
    switch (t) {
    case DataType::Int8: return 127;
    case DataType::UInt8: return 255;
    case DataType::Int16: return 32767;
    case DataType::UInt16: return 65535;
    case DataType::Int32: return 2147483647;
    case DataType::UInt32: return 4294967295.0L;
    // The 64-bit scales are the powers of two because double cannot hold 2^63 - 1 or 2^64 - 1 and
    // would round them to these values.
    case DataType::Int64: return 0x1p63L;
    case DataType::UInt64: return 0x1p64L;
    default: return 1;
    }
}

std::pair<long double, long double> rangeOf(DataType t)
{
    switch (t) {
    case DataType::Int8: return {-128, 127};
    case DataType::UInt8: return {0, 255};
    case DataType::Int16: return {-32768, 32767};
    case DataType::UInt16: return {0, 65535};
    case DataType::Int32: return {-2147483648.0L, 2147483647};
    case DataType::UInt32: return {0, 4294967295.0L};
    // These limits are exact only where long double has at least 64 significant bits. Rounded up
    // to 2^63 or 2^64, they would let the clamp pass values that do not fit the integer cast.
    case DataType::Int64: return {-0x1p63L, 0x1p63L - 1};
    default: return {0, 0x1p64L - 1};
    }
}

// An element as an exact number (integers) or its double value (floating types).
long double readElement(DataType t, const std::uint8_t* p)
{
    switch (t) {
    case DataType::Int8: return *reinterpret_cast<const std::int8_t*>(p);
    case DataType::UInt8: return *p;
    case DataType::Int16: return *reinterpret_cast<const std::int16_t*>(p);
    case DataType::UInt16: return *reinterpret_cast<const std::uint16_t*>(p);
    case DataType::Int32: return *reinterpret_cast<const std::int32_t*>(p);
    case DataType::UInt32: return *reinterpret_cast<const std::uint32_t*>(p);
    case DataType::Int64: return *reinterpret_cast<const std::int64_t*>(p);
    case DataType::UInt64: return *reinterpret_cast<const std::uint64_t*>(p);
    case DataType::Float32: return *reinterpret_cast<const float*>(p);
    case DataType::Float64: return *reinterpret_cast<const double*>(p);
    case DataType::Float16: return refHalfDecode(*reinterpret_cast<const std::uint16_t*>(p));
    default: return refBFloat16Decode(*reinterpret_cast<const std::uint16_t*>(p));
    }
}

// The normalised value in double precision, as the rules define it.
double normalisedOf(DataType t, const std::uint8_t* p)
{
    const long double x = readElement(t, p);
    // The 64-bit types are rounded to double first and then multiplied by the reciprocal, which is
    // exact for a power of two. UInt64 2^63 gives 2^63 * 2^-64 = 0.5.
    if (t == DataType::Int64 || t == DataType::UInt64)
        return static_cast<double>(static_cast<double>(x) * static_cast<double>(1 / fullScaleOf(t)));
    // Divides instead of multiplying by a reciprocal: 1/255 is not exact in binary, and the extra
    // rounding could change the last bit of a result that is compared byte for byte.
    if (isIntegerType(t))
        return static_cast<double>(x) / static_cast<double>(fullScaleOf(t));
    return static_cast<double>(x);
}

// Writes the one element that a conversion from src to dst must produce. Each branch fixes where
// rounding happens, so merging branches can change expected bytes.
void writeExpected(DataType dst, DataType src, const std::uint8_t* in, std::uint8_t* out)
{
    // Equal types copy raw bytes. A trip through the normalised value would lose NaN payloads and
    // the low bits of large 64-bit integers.
    if (dst == src) {
        std::memcpy(out, in, elementSize(dst));
        return;
    }
    if (!isIntegerType(dst)) {
        const double v = normalisedOf(src, in);
        if (dst == DataType::Float64) {
            const double d = src == DataType::Float32 || src == DataType::Float16 || src == DataType::BFloat16
                                 ? static_cast<double>(static_cast<float>(readElement(src, in)))
                                 : v;
            std::memcpy(out, &d, 8);
            return;
        }
        float f = static_cast<float>(v);
        // The float is decoded again straight from the code because the route through long double
        // and double sets the quiet bit of a signalling NaN. Code 0x7C01 has to give 0x7F802000
        // unchanged.
        if (src == DataType::Float16)
            f = refHalfDecode(*reinterpret_cast<const std::uint16_t*>(in));
        if (src == DataType::BFloat16)
            f = refBFloat16Decode(*reinterpret_cast<const std::uint16_t*>(in));
        if (dst == DataType::Float32) {
            std::memcpy(out, &f, 4);
        } else {
            // The 16-bit result is rounded from the float, not from the double, so wider sources
            // are rounded twice, first to float and then to 16 bits.
            const std::uint16_t h = dst == DataType::Float16 ? refHalfEncode(f) : refBFloat16Encode(f);
            std::memcpy(out, &h, 2);
        }
        return;
    }
    long double result = 0;
    // Integers of up to 32 bits are scaled exactly and truncated toward zero. UInt16 257 to UInt8
    // is 257 * 255 / 65535 = 1, while 256 gives 65280 / 65535 = 0. In double, a quotient that
    // should be exactly 1 could land just below it and truncate to 0.
    if (isNarrowIntegerType(dst) && isNarrowIntegerType(src)) {
        const __int128 q = static_cast<__int128>(readElement(src, in)) * static_cast<__int128>(fullScaleOf(dst))
                           / static_cast<__int128>(fullScaleOf(src));
        result = static_cast<long double>(q);
    } else {
        // Pairs with a floating or 64-bit side go through double and truncate: 0.5 * 255 = 127.5
        // becomes 127. NaN is replaced by 0 here because clamp would let it through to the integer
        // cast.
        const double scaled = normalisedOf(src, in) * static_cast<double>(fullScaleOf(dst));
        result = std::isnan(scaled) ? 0 : std::trunc(static_cast<long double>(scaled));
    }
    const auto [low, high] = rangeOf(dst);
    // Has to come before the casts below, since converting an out-of-range floating value to an
    // integer is undefined. 1.0 scaled for Int64 is 2^63, one above the maximum, and is brought
    // down to it.
    result = std::clamp(result, low, high);
    switch (dst) {
    case DataType::Int8: *reinterpret_cast<std::int8_t*>(out) = static_cast<std::int8_t>(result); break;
    case DataType::UInt8: *out = static_cast<std::uint8_t>(result); break;
    case DataType::Int16: *reinterpret_cast<std::int16_t*>(out) = static_cast<std::int16_t>(result); break;
    case DataType::UInt16: *reinterpret_cast<std::uint16_t*>(out) = static_cast<std::uint16_t>(result); break;
    case DataType::Int32: *reinterpret_cast<std::int32_t*>(out) = static_cast<std::int32_t>(result); break;
    case DataType::UInt32: *reinterpret_cast<std::uint32_t*>(out) = static_cast<std::uint32_t>(result); break;
    case DataType::Int64: *reinterpret_cast<std::int64_t*>(out) = static_cast<std::int64_t>(result); break;
    default: *reinterpret_cast<std::uint64_t*>(out) = static_cast<std::uint64_t>(result); break;
    }
}

// Appends the object's bytes as they lie in memory. T must be exactly the element type, because a
// literal of another size would shift all elements after it.
template <class T> void appendRaw(std::vector<std::uint8_t>& bytes, T value)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
}

// Every value of the 8- and 16-bit types; extremes, small values and random values of the
// wider ones.
std::vector<std::uint8_t> sourceElements(DataType t)
{
    std::vector<std::uint8_t> bytes;
    // A fixed seed per type repeats the same values on each run, so a reported element index can
    // be looked up again.
    std::mt19937_64 random(toNumber(t));
    const auto size = elementSize(t);
    if (size <= 2) {
        // Takes the low bytes of a wider counter, which come first in memory only on a
        // little-endian machine. addInteger below depends on the same order.
        for (std::uint32_t v = 0; v < (1u << (8 * size)); ++v)
            bytes.insert(bytes.end(), reinterpret_cast<const std::uint8_t*>(&v), reinterpret_cast<const std::uint8_t*>(&v) + size);
        return bytes;
    }
    auto addInteger = [&](std::uint64_t v) { bytes.insert(bytes.end(), reinterpret_cast<const std::uint8_t*>(&v), reinterpret_cast<const std::uint8_t*>(&v) + size); };
    switch (t) {
    case DataType::Float32:
        // 0.99999994f and 1.0000001f are the floats next to 1, where scaling turns from truncation
        // to clamping.
        for (const float f : {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.1f, 2.0f, -2.0f, 1e-30f, 1e30f, -1e30f, INFINITY,
                              -INFINITY, NAN, 0.99999994f, 1.0000001f, -1.0000001f})
            appendRaw(bytes, f);
        // The range reaches past -1 and 1 so that both ordinary scaling and clamping get many
        // samples.
        for (int i = 0; i < 20000; ++i)
            appendRaw(bytes, std::uniform_real_distribution<float>(-1.5f, 1.5f)(random));
        break;
    case DataType::Float64:
        for (const double d : {0.0, 1.0, -1.0, 0.5, 2.0, -2.0, 1e300, -1e300, double(INFINITY), double(-INFINITY), double(NAN),
                               1.0 - 0x1p-53, 1.0 + 0x1p-52})
            appendRaw(bytes, d);
        for (int i = 0; i < 20000; ++i)
            appendRaw(bytes, std::uniform_real_distribution<double>(-1.5, 1.5)(random));
        break;
    default:
        // For 32-bit types only the low half of each constant is kept, so 0xFFFFFFFFFFFFFF00
        // becomes -256 in Int32. As UInt64 the last three round up to 2^64 in double and normalise
        // to exactly 1.0.
        for (std::uint64_t v : {0ull, 1ull, 2ull, 0x7Full, 0x80ull, 0xFFull, 0x7FFFull, 0x8000ull, 0xFFFFull, 0x7FFFFFFFull,
                                0x80000000ull, 0xFFFFFFFFull, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull,
                                0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFF00ull, 0xFFFFFFFFFFFFFFFEull})
            addInteger(v);
        for (int i = 0; i < 20000; ++i)
            addInteger(random());
    }
    return bytes;
}

} // namespace

TEST(TensorConvert, EveryPairAgreesWithTheReferenceRules)
{
    for (const DataType src : allTypes) {
        const std::vector<std::uint8_t> input = sourceElements(src);
        const auto size = elementSize(src);
        const auto count = static_cast<std::int32_t>(input.size() / size);
        // The tensor wraps the vector's storage without copying, so input must stay alive and
        // unresized while source is used.
        const Tensor source = Tensor::wrapConst(TensorInfo{src, DataShape{count}}, input.data());
        for (const DataType dst : allTypes) {
            const TensorInfo destination{dst, DataShape{count}};
            std::vector<std::uint8_t> actual(count * elementSize(dst));
            std::vector<std::uint8_t> expected(actual.size());
            convert_n_to(source, actual.data(), destination);
            // The reference goes element by element, while the call above handles the whole buffer
            // at once. A result that depends on an element's position would therefore show.
            for (std::int32_t i = 0; i < count; ++i)
                writeExpected(dst, src, input.data() + i * size, expected.data() + i * elementSize(dst));
            // Comparing bytes makes NaN payloads and the sign of zero count. ASSERT ends the test
            // at the first mismatch, which keeps one wrong rule from printing thousands of
            // failures.
            for (std::int32_t i = 0; i < count; ++i)
                ASSERT_EQ(std::memcmp(actual.data() + i * elementSize(dst), expected.data() + i * elementSize(dst), elementSize(dst)), 0)
                    << typeName(src) << " -> " << typeName(dst) << " element " << i;
        }
    }
}

namespace {

// Converts a single value through one-element tensors. S must match the size of src, and D must be
// at least as large as an element of dst. A larger D keeps zeros in the bytes that are not
// written.
template <class D, class S> D convertOne(DataType dst, DataType src, S value)
{
    const Tensor source = Tensor::wrapConst(TensorInfo{src, DataShape{1}}, &value);
    D out{};
    convert_n_to(source, &out, TensorInfo{dst, DataShape{1}});
    return out;
}

} // namespace

TEST(TensorConvert, DocumentedValues)
{
    EXPECT_EQ(convertOne<float>(DataType::Float32, DataType::UInt8, std::uint8_t{255}), 1.0f);
    EXPECT_EQ(convertOne<float>(DataType::Float32, DataType::UInt8, std::uint8_t{200}), 0.78431374f);
    EXPECT_EQ(convertOne<std::uint8_t>(DataType::UInt8, DataType::Float32, 1.0f), 255);
    EXPECT_EQ(convertOne<std::uint8_t>(DataType::UInt8, DataType::Float32, 0.5f), 127);
    EXPECT_EQ(convertOne<std::uint8_t>(DataType::UInt8, DataType::Float32, -0.1f), 0);
    EXPECT_EQ(convertOne<std::uint8_t>(DataType::UInt8, DataType::Float32, 2.0f), 255);
    // The scale is 127, so -1.0 gives -127. The value -128 is reached only by clamping, as -2.0 *
    // 127 = -254 on the next line shows.
    EXPECT_EQ(convertOne<std::int8_t>(DataType::Int8, DataType::Float32, -1.0f), -127);
    EXPECT_EQ(convertOne<std::int8_t>(DataType::Int8, DataType::Float32, -2.0f), -128);
    EXPECT_EQ(convertOne<std::uint8_t>(DataType::UInt8, DataType::UInt16, std::uint16_t{65535}), 255);
    EXPECT_EQ(convertOne<std::uint8_t>(DataType::UInt8, DataType::UInt16, std::uint16_t{257}), 1);
    EXPECT_EQ(convertOne<std::uint8_t>(DataType::UInt8, DataType::UInt16, std::uint16_t{256}), 0);
    EXPECT_EQ(convertOne<std::uint16_t>(DataType::UInt16, DataType::UInt8, std::uint8_t{255}), 65535);
    // 4294967295 / 255 = 16843009 without remainder, so full scale maps to full scale.
    EXPECT_EQ(convertOne<std::uint32_t>(DataType::UInt32, DataType::UInt8, std::uint8_t{1}), 16843009u);
    // -32768 * 127 / 32767 is about -127.004 and truncates toward zero, so -128 is not produced.
    EXPECT_EQ(convertOne<std::int8_t>(DataType::Int8, DataType::Int16, std::int16_t{-32768}), -127);
    EXPECT_EQ(convertOne<std::uint16_t>(DataType::Float16, DataType::Float32, 1.0f), 0x3C00u);
    EXPECT_EQ(convertOne<std::uint16_t>(DataType::BFloat16, DataType::Float32, 1.0f), 0x3F80u);
    EXPECT_EQ(bitsOf(convertOne<float>(DataType::Float32, DataType::BFloat16, std::uint16_t{0x7F81})), 0x7FC00000u);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(convertOne<double>(DataType::Float64, DataType::BFloat16, std::uint16_t{0xFF81})),
              0x7FF8000000000000u);
}

TEST(TensorConvert, OutOfRangeAndNaNAreDefined)
{
    // Limited to the destination's range rather than wrapped or left undefined.
    EXPECT_EQ(convertOne<std::uint8_t>(DataType::UInt8, DataType::Int8, std::int8_t{-1}), 0);
    // -128 * 32767 / 127 is about -33025, below the Int16 minimum, because -128 lies just under
    // -1.0.
    EXPECT_EQ(convertOne<std::int16_t>(DataType::Int16, DataType::Int8, std::int8_t{-128}), -32768);
    EXPECT_EQ(convertOne<std::int64_t>(DataType::Int64, DataType::UInt8, std::uint8_t{255}), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(convertOne<std::uint64_t>(DataType::UInt64, DataType::Float32, 1.0f), std::numeric_limits<std::uint64_t>::max());
    // -1.0 * 2^63 is exactly the minimum, so here the limit is met without clamping.
    EXPECT_EQ(convertOne<std::int64_t>(DataType::Int64, DataType::Float32, -1.0f), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(convertOne<std::uint32_t>(DataType::UInt32, DataType::Int64, std::int64_t{-5}), 0u);
    // All results are read as 64 bits. The unwritten upper bytes stay zero from convertOne, so one
    // comparison serves each width.
    for (const DataType dst : {DataType::Int8, DataType::UInt8, DataType::Int32, DataType::Int64, DataType::UInt64})
        EXPECT_EQ(convertOne<std::uint64_t>(dst, DataType::Float32, NAN), 0u) << typeName(dst);
}

TEST(TensorConvert, ShapesMayDifferButCountsMustAgree)
{
    const float values[6] = {0, 0.2f, 0.4f, 0.6f, 0.8f, 1};
    const Tensor source = Tensor::wrapConst(TensorInfo{DataType::Float32, DataShape{2, 3}}, values);
    std::uint8_t flat[6] = {};
    convert_n_to(source, flat, TensorInfo{DataType::UInt8, DataShape{6}});
    EXPECT_EQ(flat[5], 255);

    // Filled with a marker so that any write before the count check would show. The buffer has
    // room for all seven requested elements.
    std::uint8_t untouched[7] = {9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(errorOf([&] { convert_n_to(source, untouched, TensorInfo{DataType::UInt8, DataShape{7}}); }),
              "Tensor Float32 [2, 3], attempt to save as UInt8 [7]");
    for (const std::uint8_t b : untouched)
        EXPECT_EQ(b, 9);
}

TEST(TensorConvert, UnknownTypesAreRefused)
{
    const std::uint8_t data[4] = {};
    // 13 is the first number after BFloat16, so this type has no name and an element size of 0.
    // The messages below show the empty name as two adjacent spaces.
    const Tensor bad = Tensor::wrapConst(TensorInfo{static_cast<DataType>(13), DataShape{2}}, data);
    const Tensor good = Tensor::wrapConst(TensorInfo{DataType::UInt8, DataShape{2}}, data);
    std::uint8_t out[16] = {};
    EXPECT_EQ(errorOf([&] { convert_n_to(good, out, TensorInfo{DataType::Error, DataShape{2}}); }),
              "convert_n() UInt8 [2] => Error [0]");
    EXPECT_EQ(errorOf([&] { convert_n_to(good, out, TensorInfo{static_cast<DataType>(13), DataShape{2}}); }),
              "convert_n() UInt8 [2] =>  [13]");
    // For a bad source the message depends on the destination: Float32 is refused by convert_n_to
    // itself, Float16 by the per-element read it uses.
    EXPECT_EQ(errorOf([&] { convert_n_to(bad, out, TensorInfo{DataType::Float32, DataShape{2}}); }),
              "convert_n_to(), source DataType  [13]");
    EXPECT_EQ(errorOf([&] { convert_n_to(bad, out, TensorInfo{DataType::Float16, DataShape{2}}); }),
              "convert_element_n_to_float(), DataType  [13]");
    EXPECT_EQ(errorOf([&] { convert_element_n_to_float(data, DataType::Error, 0); }),
              "convert_element_n_to_float(), DataType Error [0]");

    // Zero elements: only the 16-bit floating destinations read per element, so only they pass.
    const Tensor emptyBad = Tensor::wrapConst(TensorInfo{static_cast<DataType>(13), DataShape{0}}, nullptr);
    EXPECT_NO_THROW(convert_n_to(emptyBad, out, TensorInfo{DataType::BFloat16, DataShape{0}}));
    EXPECT_THROW(convert_n_to(emptyBad, out, TensorInfo{DataType::Int8, DataShape{0}}), std::runtime_error);
    const Tensor emptyGood = Tensor::wrapConst(TensorInfo{DataType::UInt8, DataShape{0}}, nullptr);
    // A bad destination type is refused even when there is nothing to convert.
    EXPECT_THROW(convert_n_to(emptyGood, out, TensorInfo{DataType::Error, DataShape{0}}), std::runtime_error);
}

TEST(TensorConvert, ElementReadsNormalise)
{
    const std::int16_t values[3] = {32767, -32767, 0};
    EXPECT_EQ(convert_element_n_to_float(values, DataType::Int16, 0), 1.0f);
    EXPECT_EQ(convert_element_n_to_float(values, DataType::Int16, 1), -1.0f);
    const std::uint64_t big = 0x8000000000000000ull;
    EXPECT_EQ(convert_element_n_to_float(&big, DataType::UInt64, 0), 0.5f);
}

TEST(TensorConvert, SameTypeConstructorGivesAView)
{
    float pixels[2] = {0.25f, 0.5f};
    Tensor writable(TensorInfo{DataType::Float32, DataShape{2}});
    std::memcpy(writable.data_rw(), pixels, sizeof pixels);
    Tensor view(writable, DataType::Float32);
    EXPECT_FALSE(view.owned());
    EXPECT_EQ(view.data(), writable.data());
    // Writing through the original and reading through the view proves that they share storage,
    // beyond having had equal pointers once.
    static_cast<float*>(writable.data_rw())[0] = 0.75f;
    EXPECT_EQ(static_cast<const float*>(view.data())[0], 0.75f);
    EXPECT_NO_THROW(view.data_rw());

    // Read-only access carries over: a view of a wrapped constant buffer must not become a way to
    // write to it.
    const Tensor readOnly = Tensor::wrapConst(TensorInfo{DataType::Float32, DataShape{2}}, pixels);
    Tensor readOnlyView(readOnly, DataType::Float32);
    EXPECT_THROW(readOnlyView.data_rw(), std::runtime_error);
}

TEST(TensorConvert, OtherTypeConstructorConverts)
{
    const float pixels[3] = {0.0f, 0.5f, 1.0f};
    const Tensor source = Tensor::wrapConst(TensorInfo{DataType::Float32, DataShape{1, 3}}, pixels);
    Tensor half(source, DataType::Float16);
    // A real conversion allocates its own storage, so the result is writable although its source
    // is read-only.
    EXPECT_TRUE(half.owned());
    EXPECT_FALSE(half.readOnly());
    EXPECT_EQ(half.describe(), "Float16 [1, 3]");
    const auto* codes = static_cast<const std::uint16_t*>(half.data());
    EXPECT_EQ(codes[0], 0x0000u);
    // 0.5 is 2^-1, stored with exponent -1 + 15 = 14 and fraction 0: 14 << 10 = 0x3800.
    EXPECT_EQ(codes[1], 0x3800u);
    EXPECT_EQ(codes[2], 0x3C00u);
    EXPECT_THROW(Tensor(source, static_cast<DataType>(13)), std::runtime_error);
}
