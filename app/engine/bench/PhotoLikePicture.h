#pragma once
// The engine benchmarks' input: a smooth RGB picture with some texture, more like a photograph
// than like noise, the same for every run.

#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

inline Vemra::DataStorage::PixelPlane photoLikePicture(int width, int height)
{
    using namespace Vemra::DataStorage;
    PixelPlane plane(MaskRGB, TypeUInt8, {width, height});
    std::vector<uint8_t> pixels(size_t(width) * height * 3);
    uint32_t s = 7;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                s = s * 1664525u + 1013904223u;
                const double v = 128 + 90 * std::sin(0.013 * x + 0.7 * c) * std::cos(0.017 * y) + double(s >> 28);
                pixels[(size_t(y) * width + x) * 3 + c] = uint8_t(std::clamp(v, 0.0, 255.0));
            }
    tSetData(plane, plane.rect(), pixels.data(), 0, PixelFormat(MaskRGB, TypeUInt8));
    return plane;
}
