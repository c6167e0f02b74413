#pragma once
// A region: a set of non-overlapping, non-empty integer rectangles (right and bottom
// edges exclusive) with a lazily recomputed bounding rectangle.
//
// Adding cuts the new rectangle against the stored ones, so no area is stored twice, and
// joins it with a stored rectangle that it continues exactly (same top and bottom and
// touching sides, or same left and right and touching ends). The stored order is the
// order of insertion except where removal and merging move rectangles; every operation
// gives exactly the rectangles, in the order, of a plain scan of the list from its first
// rectangle. Long lists keep a grid of 64 x 64 cells so that each operation looks only at
// rectangles near its own, which keeps a list of many thousands of rectangles linear to
// build.
//
// No lock, not even for const use (`rects` may compact storage): callers guard a list.

#include "datastorage/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class RectList {
public:
    using Rect = Vemra::Detail::RectT<int>;

    RectList() = default;
    explicit RectList(const Rect& r);
    RectList(const RectList& other);
    RectList(RectList&& other) noexcept = default;
    RectList& operator=(const RectList& other);
    RectList& operator=(RectList&& other) noexcept = default;

    // Adds r; true when the covered area grew.
    bool add(const Rect& r);
    bool add(const RectList& other);
    // Becomes the list of r alone (bounds r, even when r is empty).
    RectList& assign(const Rect& r);
    void clear();

    Rect bounds() const;
    // Strict overlap with any stored rectangle (touching does not count).
    bool intersects(const Rect& r) const;
    // Clips the region to r.
    void intersect(const Rect& r);
    // Removes r's area; true when anything changed.
    bool subtract(const Rect& r);
    void subtract(const RectList& other);
    // Moves the region's outer edges: inward moves clip the region as a whole, outward
    // moves grow every rectangle.
    void adjust(int dLeft, int dTop, int dRight, int dBottom);

    // The stored rectangles in order.
    const std::vector<Rect>& rects() const;
    size_t size() const { return live_; }
    bool isEmpty() const { return live_ == 0; }
    bool boundsStale() const { return stale_; }

private:
    static constexpr int CellShift = 6;
    static constexpr size_t IndexFrom = 48;  // slots before a grid pays off
    static constexpr int64_t MaxCells = 64;  // larger rectangles go to the wide list

    struct CellSpan {
        int cx0, cy0, cx1, cy1; // inclusive
        int64_t count() const { return int64_t(cx1 - cx0 + 1) * (cy1 - cy0 + 1); }
    };
    static CellSpan cellsTouching(const Rect& r);
    static uint64_t cellKey(int cx, int cy) { return (uint64_t(uint32_t(cx)) << 32) | uint32_t(cy); }

    bool addFrom(Rect c);
    size_t firstInteracting(const Rect& c, size_t from) const;
    void append(const Rect& r);
    void removeAt(size_t i);
    void registerSlot(size_t i);
    void rebuildIndex();
    void compact() const;
    template <typename Fn>
    void forCandidates(const Rect& r, Fn&& fn) const;
    void recomputeBounds() const;

    // Slots in order; an empty rectangle marks a removed slot until the next compaction.
    mutable std::vector<Rect> slots_;
    mutable size_t live_ = 0;
    mutable Rect bounds_{};
    mutable bool stale_ = false;
    mutable bool indexed_ = false;
    mutable std::unordered_map<uint64_t, std::vector<uint32_t>> cells_;
    mutable std::vector<uint32_t> wide_;
};

// The pieces of a that b does not cover (at most four, in the order top, left, right,
// bottom); returns their count. b must not be empty.
int subtractRect(const Vemra::Detail::RectT<int>& a, const Vemra::Detail::RectT<int>& b,
                 Vemra::Detail::RectT<int> out[4]);
