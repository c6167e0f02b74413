#pragma once
// The engine's scratch plane: one float per pixel, row after row. Resizing keeps whatever the
// storage held, so a worker reuses its planes from piece to piece; every user writes a plane
// whole before reading it.

#include <cstddef>
#include <vector>

namespace Vemra::DataStorage::Detail {

struct FloatPlane {
    int w = 0, h = 0;
    std::vector<float> v;
    void resize(int width, int height)
    {
        w = width;
        h = height;
        v.resize(size_t(width) * size_t(height));
    }
    const float* row(int y) const { return v.data() + size_t(y) * size_t(w); }
    float* row(int y) { return v.data() + size_t(y) * size_t(w); }
    float at(int x, int y) const { return v[size_t(y) * size_t(w) + size_t(x)]; }
    float& at(int x, int y) { return v[size_t(y) * size_t(w) + size_t(x)]; }
};

} // namespace Vemra::DataStorage::Detail
