#pragma once
// Channels of known content for the resampling tests, and pseudo-random patterns.

#include "datastorage/ChannelTransfer.h"
#include "datastorage/DataChannel.h"
#include "datastorage/PixelFormat.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace ResampleTest {

using Vemra::DataStorage::DataChannel;

template <typename T>
constexpr int tagOf()
{
    if constexpr (std::is_same_v<T, unsigned char>)
        return Vemra::DataStorage::TypeUInt8;
    else if constexpr (std::is_same_v<T, unsigned short>)
        return Vemra::DataStorage::TypeUInt16;
    else
        return Vemra::DataStorage::TypeFloat;
}

template <typename T>
constexpr double fullScale()
{
    if constexpr (std::is_floating_point_v<T>)
        return 1.0;
    else
        return double(std::numeric_limits<T>::max());
}

template <typename T>
DataChannel channelOf(int w, int h, const std::vector<T>& values)
{
    DataChannel ch({w, h}, tagOf<T>());
    setData(ch, ch.rect(), values.data(), unsigned(w * sizeof(T)));
    return ch;
}

template <typename T>
std::vector<T> samplesOf(const DataChannel& ch)
{
    const auto s = ch.size();
    std::vector<T> out(size_t(s.width) * s.height);
    getData(ch, ch.rect(), out.data(), unsigned(s.width * sizeof(T)));
    return out;
}

// Values spread over the whole range of T (0..1 for float), from a fixed seed.
template <typename T>
std::vector<T> pattern(int w, int h, uint32_t seed = 12345)
{
    std::vector<T> v(size_t(w) * h);
    for (auto& s : v) {
        seed = seed * 1664525u + 1013904223u;
        const double r = double(seed >> 8) / double(1u << 24);
        s = T(std::is_floating_point_v<T> ? r : r * fullScale<T>());
    }
    return v;
}

} // namespace ResampleTest
