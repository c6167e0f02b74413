#pragma once
// The two 16-bit floating element types and single precision, bit pattern to bit pattern.
//
// Float16: IEEE 754 half precision, encoded rounding to nearest with ties to even, subnormal
// results included; out-of-range values become infinity, NaN becomes the quiet NaN 0x7E00 with
// the value's sign. Decoding is exact and keeps a NaN's fraction bits.
// BFloat16: the upper half of a single-precision value, encoded rounding to nearest with ties
// to even (too large values become infinity); every NaN encodes as 0x7FC1 and decodes as the
// positive quiet NaN 0x7FC00000.
// Pure functions, safe anywhere; cheap enough for inner loops.

#include <bit>
#include <cstdint>

namespace Vemra::NN {

constexpr float halfToFloat(std::uint16_t h)
{
    std::uint32_t magnitude = static_cast<std::uint32_t>(h & 0x7FFFu) << 13;
    const std::uint32_t exponent = h & 0x7C00u;
    if (exponent == 0x7C00u) {
        magnitude += 0x70000000u; // exponent 31 -> 255
    } else if (exponent != 0) {
        magnitude += 0x38000000u; // rebias 15 -> 127
    } else {
        // Zero or subnormal: 2^-14 x (1 + f / 1024) minus 2^-14 is exactly f x 2^-24.
        magnitude = std::bit_cast<std::uint32_t>(std::bit_cast<float>(magnitude | 0x38800000u) - 0x1p-14f);
    }
    return std::bit_cast<float>(magnitude | (static_cast<std::uint32_t>(h & 0x8000u) << 16));
}

constexpr std::uint16_t floatToHalf(float value)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t sign = bits & 0x80000000u;
    const std::uint32_t magnitude = bits ^ sign;
    std::uint32_t half = 0;
    if (magnitude >= 0x47800000u) { // 65536 and above, infinity, NaN
        half = magnitude > 0x7F800000u ? 0x7E00u : 0x7C00u;
    } else if (magnitude < 0x38800000u) {
        // Below the smallest normal half: adding 0.5 aligns the value's bits with the half's
        // subnormal quantum 2^-24, and the float addition rounds to nearest even for us.
        const float aligned = std::bit_cast<float>(magnitude) + 0.5f;
        half = std::bit_cast<std::uint32_t>(aligned) & 0xFFFFu;
    } else {
        // Rebias (the high bits drop out in the shift) and round to nearest even at bit 13.
        half = ((magnitude + 0x08000FFFu + ((magnitude >> 13) & 1u)) >> 13) & 0xFFFFu;
    }
    return static_cast<std::uint16_t>(half | (sign >> 16));
}

constexpr float bfloat16ToFloat(std::uint16_t b)
{
    if ((b & 0x7FFFu) > 0x7F80u)
        return std::bit_cast<float>(0x7FC00000u);
    return std::bit_cast<float>(static_cast<std::uint32_t>(b) << 16);
}

constexpr std::uint16_t floatToBFloat16(float value)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    if ((bits & 0x7FFFFFFFu) > 0x7F800000u)
        return 0x7FC1u;
    return static_cast<std::uint16_t>((bits + 0x7FFFu + ((bits >> 16) & 1u)) >> 16);
}

} // namespace Vemra::NN
