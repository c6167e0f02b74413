#pragma once
// One channel of an image: one sample per pixel, of one type, in 64 x 64-element tiles.
//
// Tiles are shared copy on write: copying a channel copies its table of tile references,
// and a write cursor replaces a tile held more than once by a private copy first.
// Uniform tiles are the shared tiles of the constant-tile cache, so flat areas cost one
// tile per value. Tiles of the last column and row reach beyond the channel; their
// elements outside it carry no meaning.
//
// Type: a channel type tag (-1 uint8, -2 uint16, -3 float, -4 double) or a positive
// opaque element size of 1, 2, 4 or 8 bytes; type 0 throws std::runtime_error
// "DataChannel with element size = 0".
//
// Threads: one shared mutex per tile row guards that row's references (exclusive only to
// replace one; two rows, of one channel or of two, in the order of their mutexes' addresses).
// Cursors on different tiles may be used on different threads at once; readers and a writer
// of one tile see each other's elements unsynchronised, so callers do not read and write one
// tile concurrently.
// Structural changes (swap, resize, destruction) need the channel to be otherwise unused.
// Reference counted (shared between planes) and tagged.

#include "datastorage/DataTile.h"
#include "datastorage/Geometry.h"
#include "datastorage/RefCounted.h"

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

class RectList;

namespace Vemra::DataStorage {

class DataChannel : public RefCounted<MultiThreadedLocks>, public Tagged {
public:
    using Rect = Vemra::Detail::RectT<int>;
    using ptr_t = RefPtr<DataChannel>;

    // Size 0 x 0, type -1, no tiles.
    DataChannel();
    // Every tile the cached zero tile.
    DataChannel(const ISize& size, int type);
    // Shares every tile of other.
    DataChannel(const DataChannel& other);
    // other converted to type (shared when the type is the same); uniform tiles map to
    // the cached tile of the converted value.
    DataChannel(const DataChannel& other, int type);
    ~DataChannel() override;
    DataChannel& operator=(const DataChannel&) = delete;

    // Exchanges contents; tags, counts and the channel lock stay with each object.
    static void swap(DataChannel& a, DataChannel& b) noexcept;
    // New size, same type; keep shares the tiles of the common tile grid (top-left).
    void resize(const ISize& size, bool keep);

    int type() const { return type_; }
    unsigned elemSize() const { return elemSize_; }
    ISize size() const { return size_; }
    ISize sizeInTiles() const { return sizeInTiles_; }
    int tileCount() const { return int(tiles_.size()); }
    Rect rect() const { return {0, 0, size_.width, size_.height}; }
    Rect tileRect(int tileNum) const;
    std::shared_mutex& channelLock() const { return channelLock_; }

    // Tile queries; tileNum must lie inside the table. A tile found uniform is replaced
    // by the cached tile of its value.
    bool isTileUniform(int tileNum) const;
    // The constant of a tile that isTileUniform reported uniform.
    void tileValue(int tileNum, void* dst) const;
    // The reference in a slot (for comparisons of identity).
    TileRef tileRef(int tileNum) const;
    // Whether every element of the (clipped) rectangle is bit-equal; the value goes to
    // valueOut (may be null). An empty rectangle is uniform and leaves valueOut alone.
    // A tile in state NotUniform wholly inside the rectangle answers false unread.
    bool isUniform(void* valueOut) const;
    bool isUniform(const Rect& rect, void* valueOut) const;

    // The slot becomes the cached tile of the value (null = zero).
    void fillTile(int tileNum, const void* value);
    // Fills the clipped rectangle; fully covered tiles become the cached tile.
    void fillRect(const Rect& rect, const void* value);
    // Copies srcRect of src to dstPos in dst, both clipped; aligned whole tiles of equal
    // element size are shared, everything else converted element by element.
    static void copyRect(DataChannel& dst, const DataChannel& src, const Rect& srcRect, IPoint dstPos);
    static void shareTile(DataChannel& dst, int dstTile, const DataChannel& src, int srcTile);
    // Adds the tiles whose references differ between a and b (the whole of a when the
    // sizes differ) to list, clipped to a.
    static void collectChangedTiles(const DataChannel& a, const DataChannel& b, RectList& list);

    class TileReadOnly;
    class TileReadWrite;

private:
    friend class TileReadOnly;
    friend class TileReadWrite;

    bool positionOk(int tileNum) const { return unsigned(tileNum) < unsigned(tiles_.size()); }
    int rowOf(int tileNum) const { return tileNum / sizeInTiles_.width; }
    std::shared_mutex& rowLock(int tileNum) const { return mtxs_[size_t(rowOf(tileNum))]; }
    bool isEdgeTile(int tileNum) const;
    void init(const ISize& size, int type);
    // With the row lock held shared through lock; may upgrade it for the replacement.
    void settleTile(int tileNum, std::shared_lock<std::shared_mutex>& lock) const;
    DataTile* acquireForWrite(int tileNum);
    void releaseWrite(int tileNum, DataTile* tile, int checkMode);

    int32_t type_ = -1;
    unsigned elemSize_ = 1;
    ISize size_{};
    ISize sizeInTiles_{};
    mutable std::vector<TileRef> tiles_;
    mutable std::shared_mutex channelLock_;
    mutable std::unique_ptr<std::shared_mutex[]> mtxs_;
};

// Read cursor: holds a reader count on one tile while positioned. Movable, one thread.
class DataChannel::TileReadOnly {
public:
    TileReadOnly(const DataChannel* channel, int tileNum);
    // Not positioned yet.
    explicit TileReadOnly(const DataChannel* channel) : TileReadOnly(channel, -1) {}
    TileReadOnly(TileReadOnly&& other) noexcept;
    TileReadOnly& operator=(TileReadOnly&& other) noexcept;
    ~TileReadOnly();

    // Moves to another tile; a number outside the table logs (critical) and unpositions.
    void switchTo(int tileNum);
    // Moves to the tile at (column, row) of the channel's tile grid.
    void switchTo(int column, int row) { switchTo(row * channel_->sizeInTiles().width + column); }
    // The constant of the current tile (only for a tile known uniform).
    void value(void* dst) const;
    void swap(TileReadOnly& other) noexcept;

    // 64 x 64 elements, row stride 64 elements; null when not positioned.
    const void* data() const { return data_; }
    int tileNumber() const { return tNum_; }
    bool positioned() const { return channel_ && channel_->positionOk(tNum_); }

private:
    void acquire();
    void releaseTile();

    const DataChannel* channel_ = nullptr;
    int tNum_ = -1;
    const void* data_ = nullptr;
    DataTile* tile_ = nullptr;
};

// Write cursor: detaches a shared tile before writing and, when released, tests whether
// the tile became uniform (checkMode 1: full scan; otherwise a quick sample that marks it
// for a later scan). Movable, one thread.
class DataChannel::TileReadWrite {
public:
    TileReadWrite(DataChannel* channel, int tileNum, int checkMode);
    // Not positioned yet, quick uniformity check.
    explicit TileReadWrite(DataChannel* channel) : TileReadWrite(channel, -1, 0) {}
    TileReadWrite(TileReadWrite&& other) noexcept;
    TileReadWrite& operator=(TileReadWrite&& other) noexcept;
    ~TileReadWrite();

    // Moves to another tile; a number outside the table logs (debug) and unpositions.
    void switchTo(int tileNum);
    // Moves to the tile at (column, row) of the channel's tile grid.
    void switchTo(int column, int row) { switchTo(row * channel_->sizeInTiles().width + column); }
    void swap(TileReadWrite& other) noexcept;

    void* data() const { return data_; }
    int tileNumber() const { return tNum_; }
    bool positioned() const { return channel_ && channel_->positionOk(tNum_); }

private:
    void releaseTile();

    DataChannel* channel_ = nullptr;
    int tNum_ = -1;
    void* data_ = nullptr;
    DataTile* tile_ = nullptr;
    int checkMode_ = 0;
};

} // namespace Vemra::DataStorage
