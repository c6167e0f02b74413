#pragma once
// The one road from floating point to integers in the colour engine.
//
// Every float-to-integer conversion of the engine goes through these helpers so that
// no conversion is undefined: NaN gives 0, values beyond the target's range clamp to
// its ends. `SaturatingRound` rounds half away from zero (the engine's rounding rule);
// `SaturatingTrunc` truncates toward zero.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace Vemra::CMM {

namespace Detail {

template <std::integral I>
constexpr I ClampToIntegral(double v)
{
    if (std::isnan(v))
        return 0;
    // Both limits are exact in double for every integral type up to 32 bits; for 64-bit
    // types the upper test is done against 2^63, which is exact.
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
    if (v <= lo)
        return std::numeric_limits<I>::min();
    if (v >= hi)
        return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

} // namespace Detail

template <std::integral I>
inline I SaturatingRound(double v)
{
    return Detail::ClampToIntegral<I>(std::round(v));
}

template <std::integral I>
inline I SaturatingTrunc(double v)
{
    return Detail::ClampToIntegral<I>(std::trunc(v));
}

// The common case: a 16-bit channel value.
inline uint16_t RoundToU16(double v)
{
    return SaturatingRound<uint16_t>(v);
}

} // namespace Vemra::CMM
