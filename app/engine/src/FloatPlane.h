#pragma once
// The engine's scratch plane: one float per pixel, row after row. Resizing keeps whatever the
// storage held and leaves new elements unset, so a worker reuses its planes from piece to piece
// without zeroing megabytes it is about to overwrite; every user writes a plane whole before
// reading it.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace Vemra::DataStorage::Detail {

// Storage whose resizing leaves new elements unset.
template <typename T>
struct Unset : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = Unset<U>;
    };
    Unset() = default;
    template <typename U>
    Unset(const Unset<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T>
using UnsetBuffer = std::vector<T, Unset<T>>;

struct FloatPlane {
    int w = 0, h = 0;
    UnsetBuffer<float> v;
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
