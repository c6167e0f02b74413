#pragma once
// One 64 x 64-element tile of an image channel, and the reference that holds it.
//
// Lifetime: a tile counts its owners (tile references: channel slots, cache entries,
// temporaries), readers and writers (cursors positioned on it). Besides the three counts
// it keeps one combined lifetime count, raised before and lowered after each of them;
// only the decrement that takes the combined count to zero frees the tile, so two
// releases racing on different counts can never both free it. Whoever raises a count
// must already hold one (a slot reference under its row lock, a cursor, a `TileRef`),
// except the creator of a fresh tile.
//
// Contents: the counts guard lifetime only. A tile has no lock; readers and one writer
// may touch `data` at once, and callers that need consistent contents must not read and
// write one tile concurrently. Tiles held more than once are never written in place (the
// channel copies them first). `uniform` and `value` are relaxed atomics: concurrent
// scans of one tile store the same result.

#include "datastorage/Geometry.h"

#include <atomic>
#include <cstdint>
#include <utility>

struct DataTile {
    static constexpr int Edge = 64;
    static constexpr int Elements = Edge * Edge;

    enum UniformState : uint32_t {
        NotUniform = 0,  // treated as not uniform; no test is made
        Uniform = 1,     // every element equals the first, bit for bit
        ScanPending = 2, // may be uniform; the next query scans
        FoundUniform = 3 // answer of uniformState only: the scan just found it uniform
    };
    enum Mode { ReadMode = 0, WriteMode = 1 };

    // A fresh tile with all counts 0, state NotUniform and uninitialised elements.
    // Throws std::bad_alloc.
    explicit DataTile(unsigned elemSize);
    DataTile(const DataTile&) = delete;
    DataTile& operator=(const DataTile&) = delete;

    void acquire(int mode) noexcept;
    // Drops a writer count (mode 1) or a reader count (any other mode); may free the tile.
    void release(int mode) noexcept;
    void acquireOwner() noexcept;
    // Drops an owner count; may free the tile.
    void releaseOwner() noexcept;

    // Stores NotUniform or Uniform; a non-zero state also stores `value` from the first
    // element (element sizes up to 4).
    void setUniformState(uint32_t state) noexcept;
    // 0 or 1 as stored; for a ScanPending tile scans, stores the outcome and returns
    // FoundUniform or NotUniform.
    uint32_t uniformState() noexcept;
    // Without storing a failure: true when Uniform, or when a pending scan finds it so.
    bool scanUniform(unsigned elemSize) noexcept;
    // Whether every element of rect (channel coordinates, inside this tile) equals the
    // element at its top-left corner. Uniform tiles answer true without reading.
    bool isUniformIn(unsigned elemSize, const Vemra::Detail::RectT<int>& rect) const noexcept;
    // Copies the constant of a tile found uniform into elemSize bytes at dst.
    void constantValue(void* dst) noexcept;

    uint32_t state() const noexcept { return uniform.load(std::memory_order_relaxed); }
    uint32_t constant32() const noexcept { return value.load(std::memory_order_relaxed); }

    std::atomic<uint32_t> owners{0};
    std::atomic<uint32_t> readers{0};
    std::atomic<uint32_t> writers{0};
    std::atomic<uint32_t> value{0};
    uint8_t* data;
    std::atomic<uint32_t> uniform{NotUniform};
    uint8_t elemSize;

private:
    ~DataTile();
    void dropLifetime() noexcept;

    std::atomic<uint32_t> lifetime{0};
};

// Holder of one owner count of a tile (or of none). Copying adds an owner, destruction
// and overwriting release one. Not itself thread-safe: a slot is changed only under the
// lock that guards it.
class TileRef {
public:
    TileRef() = default;
    explicit TileRef(DataTile* tile) noexcept : tile_(tile)
    {
        if (tile_)
            tile_->acquireOwner();
    }
    TileRef(const TileRef& o) noexcept : TileRef(o.tile_) {}
    TileRef(TileRef&& o) noexcept : tile_(std::exchange(o.tile_, nullptr)) {}
    ~TileRef()
    {
        if (tile_)
            tile_->releaseOwner();
    }
    TileRef& operator=(TileRef o) noexcept
    {
        std::swap(tile_, o.tile_);
        return *this;
    }

    // A reference to a fresh tile of the element size (owners 1).
    static TileRef create(unsigned elemSize) { return TileRef(new DataTile(elemSize)); }

    DataTile* get() const noexcept { return tile_; }
    DataTile* operator->() const noexcept { return tile_; }
    explicit operator bool() const noexcept { return tile_ != nullptr; }
    void reset() noexcept { TileRef().swap(*this); }
    void swap(TileRef& o) noexcept { std::swap(tile_, o.tile_); }

private:
    DataTile* tile_ = nullptr;
};
