#pragma once
// Small helpers for the image store tests: filling channels with known patterns and
// reading samples back through the channel transfer.

#include "datastorage/ChannelTransfer.h"
#include "datastorage/DataChannel.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace StoreTest {

using Vemra::DataStorage::DataChannel;
using Rect = Vemra::Detail::RectT<int>;

// A sample of any type as double, for comparisons.
inline double sampleAt(const DataChannel& ch, int x, int y)
{
    unsigned char raw[8] = {};
    getData(ch, {x, y, x + 1, y + 1}, raw, 8);
    switch (ch.type()) {
    case -1: return raw[0];
    case -2: { uint16_t v; std::memcpy(&v, raw, 2); return v; }
    case -3: { float v; std::memcpy(&v, raw, 4); return v; }
    default: { double v; std::memcpy(&v, raw, 8); return v; }
    }
}

// Writes f(x, y) into every sample, converted to the channel's type by a plain cast.
template <typename F>
void fillWith(DataChannel& ch, F&& f)
{
    const int w = ch.size().width, h = ch.size().height;
    const unsigned es = ch.elemSize();
    std::vector<unsigned char> buf(size_t(w) * h * es);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &buf[(size_t(y) * w + x) * es];
            const double v = f(x, y);
            switch (ch.type()) {
            case -1: *p = uint8_t(v); break;
            case -2: { const uint16_t s = uint16_t(v); std::memcpy(p, &s, 2); break; }
            case -3: { const float s = float(v); std::memcpy(p, &s, 4); break; }
            default: std::memcpy(p, &v, 8);
            }
        }
    }
    setData(ch, ch.rect(), buf.data(), unsigned(w * es));
}

} // namespace StoreTest
