#pragma once
// What the resamplers need to know of their sample types: the channel type tag and how a
// computed value is stored.

#include "datastorage/PixelFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace Vemra::DataStorage::Detail {

template <typename T>
constexpr int typeTagOf()
{
    if constexpr (std::is_same_v<T, unsigned char>)
        return TypeUInt8;
    else if constexpr (std::is_same_v<T, unsigned short>)
        return TypeUInt16;
    else
        return TypeFloat;
}

// Integers: rounded half away from zero and clamped to the type's range. Float: as
// computed, or clamped to [0, 1] when `clamp` is set.
template <typename T, typename V>
T storeSample(V r, bool clamp)
{
    if constexpr (std::is_floating_point_v<T>) {
        return T(clamp ? std::clamp(r, V(0), V(1)) : r);
    } else {
        // Half away from zero, then clamped: for r >= 0 that is r + 1/2 cut at the top and
        // truncated, and every r below 0 (NaN too) gives 0; written without branches so
        // that row loops vectorise.
        constexpr V top = V(std::numeric_limits<T>::max());
        const V up = (r > V(0) ? r : V(0)) + V(0.5);
        return T(int(up < top ? up : top));
    }
}

} // namespace Vemra::DataStorage::Detail
