/*
 * Builds channels and planes from arrays or a formula and reads them back as plain vectors that a
 * test can compare. The sample type T picks the storage tag through tagOf and the value range
 * through fullScale. channelOf and samplesOf carry samples as they are, while planeOf takes values
 * on a 0..1 scale and samples returns them on T's own scale: 1.0 written as unsigned char reads
 * back as 255.
 */
#pragma once
// Channels of known content for the resampling tests, and pseudo-random patterns.

#include "datastorage/ChannelTransfer.h"
#include "datastorage/DataChannel.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

namespace ResampleTest {

using Vemra::DataStorage::DataChannel;

// T has to be unsigned char, unsigned short or float: whatever is neither of the first two gets
// the float tag.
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

// values must hold at least w * h samples, row after row: setData gets a bare pointer and a row
// step in bytes, 10 for five unsigned shorts.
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
        // The upper 24 bits make r, which a float holds exactly. r stays below 1, so the cast of r
        // * 255 gives 254 at most.
        const double r = double(seed >> 8) / double(1u << 24);
        s = T(std::is_floating_point_v<T> ? r : r * fullScale<T>());
    }
    return v;
}


// A plane of the mask's channels filled from f(x, y, channel index), clamped to 0..1.
template <typename T>
Vemra::DataStorage::PixelPlane planeOf(unsigned mask, int w, int h, const std::function<double(int, int, int)>& f)
{
    using namespace Vemra::DataStorage;
    PixelPlane plane(mask, tagOf<T>(), {w, h});
    const PixelFormat format(mask, tagOf<T>());
    std::vector<T> buf(size_t(w) * h * format.count);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < format.count; ++c) {
                const double v = std::clamp(f(x, y, c), 0.0, 1.0) * fullScale<T>();
                // The cast cuts off the fraction, so integers get half a level first: 0.5 becomes
                // 127.5 and is stored as 128.
                buf[(size_t(y) * w + x) * format.count + c] = T(std::is_floating_point_v<T> ? v : v + 0.5);
            }
    tSetData(plane, plane.rect(), buf.data(), 0, format);
    return plane;
}

// The plane's samples of the mask's channels, interleaved, as doubles.
template <typename T>
std::vector<double> samples(const Vemra::DataStorage::PixelPlane& plane, unsigned mask)
{
    using namespace Vemra::DataStorage;
    const PixelFormat format(mask, tagOf<T>());
    const auto s = plane.size();
    std::vector<T> buf(size_t(s.width) * s.height * format.count);
    tGetData(plane, plane.rect(), buf.data(), 0, format);
    return std::vector<double>(buf.begin(), buf.end());
}

} // namespace ResampleTest
