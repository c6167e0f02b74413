#pragma once
// Integer geometry shared by the image store: half-open rectangles, sizes and points.
//
// A rectangle {x0, y0, x1, y1} covers x0 <= x < x1 and y0 <= y < y1; it is empty when
// x0 >= x1 or y0 >= y1. Plain values, no invariants enforced.

#include <algorithm>
#include <cstdint>

namespace Vemra::Detail {

template <typename T>
struct RectT {
    T x0 = 0;
    T y0 = 0;
    T x1 = 0;
    T y1 = 0;

    constexpr bool isEmpty() const { return x0 >= x1 || y0 >= y1; }
    constexpr T width() const { return x1 - x0; }
    constexpr T height() const { return y1 - y0; }

    // The common part; may come out empty (then with crossed edges).
    constexpr RectT intersected(const RectT& o) const
    {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    // Strict overlap: rectangles that only touch do not overlap.
    constexpr bool overlaps(const RectT& o) const { return !intersected(o).isEmpty(); }
    constexpr bool contains(const RectT& o) const
    {
        return x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1;
    }
    constexpr RectT translated(T dx, T dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }

    friend constexpr bool operator==(const RectT&, const RectT&) = default;
};

} // namespace Vemra::Detail

// Size in elements; both signed 32-bit so that differences of coordinates stay signed.
struct ISize {
    int32_t width = 0;
    int32_t height = 0;
    friend constexpr bool operator==(const ISize&, const ISize&) = default;
};

struct IPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend constexpr bool operator==(const IPoint&, const IPoint&) = default;
};
