/*
 * Keeps a two-dimensional array of elements as a grid of square tiles that channels share and copy
 * only when written. The slots in tiles_ hold counted tiles, and one shared mutex per tile row
 * guards the slots of that row. Cursors give access to one tile at a time: a write cursor gets a
 * private tile from acquireForWrite, and releaseWrite then tests whether the result is constant,
 * at once or through a later scan. Constant tiles are exchanged for shared ones from
 * ConstantTileCache, so whole-tile fills and copies move only references, and channels can be
 * compared by tile address.
 */
#include "datastorage/DataChannel.h"

#include "datastorage/BlockFill.h"
#include "datastorage/ConstantTileCache.h"
#include "datastorage/ElementConvert.h"
#include "datastorage/Logging.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/RectList.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

namespace Vemra::DataStorage {

namespace {

constexpr int Edge = DataTile::Edge;
constexpr int Shift = 6;
constexpr size_t tileBytes(unsigned es) { return size_t(DataTile::Elements) * es; }

// Byte offset of channel element (x, y) inside its tile.
size_t offsetInTile(int x, int y, unsigned es)
{
    // For (70, 130) with 4-byte elements the position in the tile is (6, 2), which gives (2 * 64 +
    // 6) * 4 = 536.
    return (size_t(y & (Edge - 1)) * Edge + size_t(x & (Edge - 1))) * es;
}

unsigned checkedElementSize(int type)
{
    const unsigned es = elementSize(type);
    // The constant-tile cache serves these sizes only; any other would leave slots empty.
    if (es != 1 && es != 2 && es != 4 && es != 8)
        throw std::runtime_error("DataChannel with element size = " + std::to_string(es));
    return es;
}

// Two row locks, of one channel or of two, are always taken in the order of their addresses,
// whichever is held for writing: two threads that each need both (copies in opposite
// directions, a copy beside a comparison) then cannot each hold the one the other waits for.
template <typename FirstLock, typename SecondLock>
void lockInAddressOrder(FirstLock& first, SecondLock& second)
{
    // Both locks must arrive deferred and on different mutexes. std::less gives a total order even
    // for pointers into unrelated arrays, which a plain < does not promise.
    if (std::less<>()(second.mutex(), first.mutex())) {
        second.lock();
        first.lock();
    } else {
        first.lock();
        second.lock();
    }
}

} // namespace

DataChannel::DataChannel()
{
    init({0, 0}, TypeUInt8);
}

DataChannel::DataChannel(const ISize& size, int type)
{
    init(size, type);
}

void DataChannel::init(const ISize& size, int type)
{
    elemSize_ = checkedElementSize(type);
    type_ = type;
    // Negative sizes count as zero. The tile count rounds up in 64 bits, so a width of 100 gives
    // 163 / 64 = 2 tiles and a width near the int limit does not overflow.
    size_ = {std::max(size.width, 0), std::max(size.height, 0)};
    sizeInTiles_ = {int32_t((int64_t(size_.width) + Edge - 1) / Edge), int32_t((int64_t(size_.height) + Edge - 1) / Edge)};
    const size_t count = size_t(sizeInTiles_.width) * size_t(sizeInTiles_.height);
    tiles_.clear();
    mtxs_.reset();
    // An empty channel has neither tiles nor row locks, so code that locks a row must first know
    // that the row exists.
    if (count == 0)
        return;
    TileRef zero;
    ConstantTileCache::get(zero, elemSize_, nullptr);
    // All slots start on the same cached zero tile; a slot gets element memory of its own only
    // when it is first written.
    tiles_.assign(count, zero);
    mtxs_ = std::make_unique<std::shared_mutex[]>(size_t(sizeInTiles_.height));
}

DataChannel::DataChannel(const DataChannel& other)
    : RefCounted(other)
    , Tagged(other)
    , type_(other.type_)
    , elemSize_(other.elemSize_)
    , size_(other.size_)
    , sizeInTiles_(other.sizeInTiles_)
{
    if (other.tiles_.empty())
        return;
    mtxs_ = std::make_unique<std::shared_mutex[]>(size_t(sizeInTiles_.height));
    tiles_.reserve(other.tiles_.size());
    for (int ty = 0; ty < sizeInTiles_.height; ++ty) {
        // Only references are copied. Each row is read under its own lock, so a row is consistent
        // in itself, while rows may come from different moments if the source is being written.
        // The copy's own rows need no lock, since no other thread can reach it yet.
        std::shared_lock lock(other.mtxs_[size_t(ty)]);
        for (int tx = 0; tx < sizeInTiles_.width; ++tx)
            tiles_.push_back(other.tiles_[size_t(ty) * size_t(sizeInTiles_.width) + size_t(tx)]);
    }
}

DataChannel::DataChannel(const DataChannel& other, int type)
    : RefCounted(other)
    , Tagged(other)
{
    elemSize_ = checkedElementSize(type);
    type_ = type;
    size_ = other.size_;
    sizeInTiles_ = other.sizeInTiles_;
    if (other.tiles_.empty())
        return;
    mtxs_ = std::make_unique<std::shared_mutex[]>(size_t(sizeInTiles_.height));
    tiles_.reserve(other.tiles_.size());
    // With equal types the tiles are shared as they are; only a real type change needs new element
    // memory.
    if (type == other.type_) {
        for (int n = 0; n < other.tileCount(); ++n)
            tiles_.push_back(other.tileRef(n));
        return;
    }
    TileReadOnly cursor(&other, -1);
    for (int n = 0; n < other.tileCount(); ++n) {
        TileRef ref;
        // A constant tile converts a single element and takes the matching tile from the cache, so
        // constant areas stay shared in the new type.
        if (other.isTileUniform(n)) {
            unsigned char value[8] = {};
            unsigned char converted[8] = {};
            other.tileValue(n, value);
            // A refused pair leaves the zero value: the copy reads as zeros, not garbage.
            convertElements(converted, value, type_, other.type_, 1);
            ConstantTileCache::get(ref, elemSize_, converted);
        } else {
            ref = TileRef::create(elemSize_);
            cursor.switchTo(n);
            // A refused conversion drops the newly made tile in favour of the shared zero tile.
            if (!convertElements(ref->data, cursor.data(), type_, other.type_, DataTile::Elements))
                ConstantTileCache::get(ref, elemSize_, nullptr);
        }
        tiles_.push_back(std::move(ref));
    }
}

DataChannel::~DataChannel() = default;

// Takes no row locks, and the mutexes move together with the tiles they guard. The caller must
// make sure that no other thread uses either channel and that no row lock is held.
void DataChannel::swap(DataChannel& a, DataChannel& b) noexcept
{
    std::swap(a.type_, b.type_);
    std::swap(a.elemSize_, b.elemSize_);
    std::swap(a.size_, b.size_);
    std::swap(a.sizeInTiles_, b.sizeInTiles_);
    a.tiles_.swap(b.tiles_);
    a.mtxs_.swap(b.mtxs_);
}

void DataChannel::resize(const ISize& size, bool keep)
{
    // The new grid is built aside and then swapped in. Tiles lying in both grids are shared rather
    // than copied: going from 100 to 200 elements wide means 2 and 4 tiles, so the first two of
    // each row are carried over and the rest start as zero.
    DataChannel fresh(size, type_);
    if (keep) {
        const int across = std::min(sizeInTiles_.width, fresh.sizeInTiles_.width);
        const int down = std::min(sizeInTiles_.height, fresh.sizeInTiles_.height);
        for (int ty = 0; ty < down; ++ty) {
            // This lock must be gone before the swap below, because fresh then owns the old
            // mutexes and destroys them on return.
            std::shared_lock lock(mtxs_[size_t(ty)]);
            for (int tx = 0; tx < across; ++tx)
                fresh.tiles_[size_t(ty * fresh.sizeInTiles_.width + tx)] = tiles_[size_t(ty * sizeInTiles_.width + tx)];
        }
    }
    swap(*this, fresh);
}

DataChannel::Rect DataChannel::tileRect(int tileNum) const
{
    const int tx = tileNum % sizeInTiles_.width;
    const int ty = tileNum / sizeInTiles_.width;
    // This is the full tile square and may reach past the channel's right or bottom border;
    // callers that need only real elements intersect it with rect().
    return {tx * Edge, ty * Edge, tx * Edge + Edge, ty * Edge + Edge};
}

bool DataChannel::isEdgeTile(int tileNum) const
{
    const int tx = tileNum % sizeInTiles_.width;
    const int ty = tileNum / sizeInTiles_.width;
    // With a width of 100 the second column is an edge column, as its elements from 100 to 127 lie
    // outside the channel. With a width of 128 no column is.
    return (tx == sizeInTiles_.width - 1 && size_.width % Edge != 0)
        || (ty == sizeInTiles_.height - 1 && size_.height % Edge != 0);
}

// Exchanges a tile found constant for the cached tile of that value. The caller enters with the
// shared row lock and gets it back held, but it may have been dropped in between, so a tile
// pointer read from the slot before the call must be read again.
void DataChannel::settleTile(int n, std::shared_lock<std::shared_mutex>& lock) const
{
    DataTile* tile = tiles_[size_t(n)].get();
    if (tile->uniformState() != DataTile::FoundUniform)
        return;
    TileRef canonical(tile);
    ConstantTileCache::canonicalize(canonical, elemSize_);
    // The cache may have adopted this very tile, and then the slot is already right.
    if (canonical.get() == tile)
        return;
    // A shared_mutex cannot be upgraded from shared to exclusive; asking for the exclusive lock
    // while still holding the shared one would block forever.
    lock.unlock();
    {
        std::unique_lock exclusive(rowLock(n));
        // Replace only the tile that was scanned: a slot changed meanwhile holds newer data.
        if (tiles_[size_t(n)].get() == tile)
            tiles_[size_t(n)].swap(canonical);
    }
    lock.lock();
}

bool DataChannel::isTileUniform(int tileNum) const
{
    std::shared_lock lock(rowLock(tileNum));
    // Although the method is const, this can replace the tile in the slot; the elements it stands
    // for stay the same.
    settleTile(tileNum, lock);
    return tiles_[size_t(tileNum)]->uniformState() != DataTile::NotUniform;
}

void DataChannel::tileValue(int tileNum, void* dst) const
{
    std::shared_lock lock(rowLock(tileNum));
    settleTile(tileNum, lock);
    tiles_[size_t(tileNum)]->constantValue(dst);
}

TileRef DataChannel::tileRef(int tileNum) const
{
    std::shared_lock lock(rowLock(tileNum));
    // The returned reference counts as an owner, so as long as it lives a write to this slot goes
    // to a fresh copy and the caller's tile keeps its contents.
    return tiles_[size_t(tileNum)];
}

bool DataChannel::isUniform(void* valueOut) const
{
    return isUniform(rect(), valueOut);
}

bool DataChannel::isUniform(const Rect& area, void* valueOut) const
{
    const Rect r = area.intersected(rect());
    // An empty area counts as uniform, and valueOut stays untouched.
    if (r.isEmpty())
        return true;
    unsigned char ref[8] = {};
    bool haveRef = false;
    const unsigned es = elemSize_;
    // The end is exclusive, so the last tile is found from the last element: y1 = 128 ends at tile
    // row 1, not 2.
    for (int ty = r.y0 >> Shift; ty <= (r.y1 - 1) >> Shift; ++ty) {
        std::shared_lock lock(mtxs_[size_t(ty)]);
        for (int tx = r.x0 >> Shift; tx <= (r.x1 - 1) >> Shift; ++tx) {
            const int n = ty * sizeInTiles_.width + tx;
            settleTile(n, lock);
            DataTile* tile = tiles_[size_t(n)].get();
            if (tile->uniformState() != DataTile::NotUniform) {
                unsigned char value[8] = {};
                tile->constantValue(value);
                // The first tile visited supplies the reference value, and later tiles must match
                // it byte for byte.
                if (!haveRef) {
                    std::memcpy(ref, value, es);
                    haveRef = true;
                } else if (std::memcmp(ref, value, es) != 0) {
                    return false;
                }
                continue;
            }
            const Rect inside = tileRect(n).intersected(rect());
            const Rect part = inside.intersected(r);
            // When the area takes in all of the tile's visible elements, its NotUniform state
            // answers for them without a scan. Only a partly covered tile has to be examined,
            // since the covered part may still be constant.
            if (part == inside)
                return false;
            tile->acquire(DataTile::ReadMode);
            const unsigned char* corner = tile->data + offsetInTile(part.x0, part.y0, es);
            if (!haveRef) {
                std::memcpy(ref, corner, es);
                haveRef = true;
            }
            const bool same = std::memcmp(corner, ref, es) == 0 && tile->isUniformIn(es, part);
            tile->release(DataTile::ReadMode);
            if (!same)
                return false;
        }
    }
    if (valueOut)
        std::memcpy(valueOut, ref, es);
    return true;
}

void DataChannel::fillTile(int tileNum, const void* value)
{
    TileRef cached;
    // The lookup runs before the row lock is taken. After the swap, cached holds the former tile
    // and, being declared before the lock, lets go of it only once the row is unlocked.
    ConstantTileCache::get(cached, elemSize_, value);
    std::unique_lock lock(rowLock(tileNum));
    tiles_[size_t(tileNum)].swap(cached);
}

void DataChannel::fillRect(const Rect& area, const void* value)
{
    if (area.isEmpty())
        return;
    static const unsigned char zero[16] = {};
    if (!value)
        value = zero;
    const Rect r = area.intersected(rect());
    if (r.isEmpty())
        return;
    const unsigned es = elemSize_;
    TileRef cached;
    ConstantTileCache::get(cached, es, value);
    for (int ty = r.y0 >> Shift; ty < (r.y1 + Edge - 1) >> Shift; ++ty) {
        std::unique_lock lock(mtxs_[size_t(ty)]);
        for (int tx = r.x0 >> Shift; tx < (r.x1 + Edge - 1) >> Shift; ++tx) {
            const int n = ty * sizeInTiles_.width + tx;
            Rect extent = tileRect(n);
            // Where the area reaches the channel border, the border also closes the last tile: in
            // a channel 100 wide, an area ending at 100 shrinks the tile's extent from 64..128 to
            // 64..100. The tile then counts as covered and takes the shared tile instead of a
            // partial fill.
            if (tx == sizeInTiles_.width - 1 && area.x1 >= size_.width)
                extent.x1 = size_.width;
            if (ty == sizeInTiles_.height - 1 && area.y1 >= size_.height)
                extent.y1 = size_.height;
            TileRef& slot = tiles_[size_t(n)];
            if (area.contains(extent)) {
                slot = cached;
                continue;
            }
            DataTile* tile = slot.get();
            // With the slot as its only owner the tile can be changed in place, and the exclusive
            // row lock keeps anyone from taking a new reference through the slot. Otherwise the
            // other owners must keep the old contents, so the fill goes to a copy.
            if (tile->owners.load() == 1) {
                tile->acquire(DataTile::WriteMode);
            } else {
                TileRef fresh = TileRef::create(es);
                fresh->acquire(DataTile::WriteMode);
                tile->acquire(DataTile::ReadMode);
                std::memcpy(fresh->data, tile->data, tileBytes(es));
                tile->release(DataTile::ReadMode);
                slot.swap(fresh);
                tile = slot.get();
            }
            // The fill may break a constant tile, so its earlier state must not survive.
            tile->setUniformState(DataTile::NotUniform);
            const Rect part = tileRect(n).intersected(r);
            fillPixelBlock(tile->data + offsetInTile(part.x0, part.y0, es), value, int(es), part.width(),
                           part.height(), int(Edge * es));
            tile->release(DataTile::WriteMode);
        }
    }
}

void DataChannel::shareTile(DataChannel& dst, int dn, const DataChannel& src, int sn)
{
    std::unique_lock dstLock(dst.rowLock(dn), std::defer_lock);
    std::shared_lock srcLock(src.rowLock(sn), std::defer_lock);
    // Two tiles in the same row of one channel have a single mutex. Locking it both exclusively
    // and shared would deadlock, and the exclusive lock already covers the read.
    if (dstLock.mutex() == srcLock.mutex())
        dstLock.lock();
    else
        lockInAddressOrder(dstLock, srcLock);
    TileRef ref = src.tiles_[size_t(sn)];
    dst.tiles_[size_t(dn)].swap(ref);
}

void DataChannel::copyRect(DataChannel& dst, const DataChannel& src, const Rect& srcRect, IPoint dstPos)
{
    if (srcRect.isEmpty())
        return;
    Rect s = srcRect.intersected(src.rect());
    if (s.isEmpty())
        return;
    // The shift comes from the rectangle before clipping, so trimming moves no element. Copying x
    // 0..100 to position 50 in a channel 80 wide gives d = 50..80 and then s = 0..30.
    const int dx = dstPos.x - srcRect.x0;
    const int dy = dstPos.y - srcRect.y0;
    const Rect d = s.translated(dx, dy).intersected(dst.rect());
    if (d.isEmpty())
        return;
    s = d.translated(-dx, -dy);
    const unsigned des = dst.elemSize_;
    const unsigned ses = src.elemSize_;
    for (int sty = s.y0 >> Shift; sty <= (s.y1 - 1) >> Shift; ++sty) {
        for (int stx = s.x0 >> Shift; stx <= (s.x1 - 1) >> Shift; ++stx) {
            const int sn = sty * src.sizeInTiles_.width + stx;
            // This is the source tile's share of the copy in destination coordinates. If the shift
            // is not a multiple of Edge it can straddle up to four destination tiles, hence the
            // two inner loops.
            const Rect image = src.tileRect(sn).intersected(s).translated(dx, dy);
            for (int dty = image.y0 >> Shift; dty <= (image.y1 - 1) >> Shift; ++dty) {
                for (int dtx = image.x0 >> Shift; dtx <= (image.x1 - 1) >> Shift; ++dtx) {
                    const int dn = dty * dst.sizeInTiles_.width + dtx;
                    const Rect piece = dst.tileRect(dn).intersected(image);
                    const Rect from = piece.translated(-dx, -dy);
                    // A piece fills a whole destination tile only when both grids line up and the
                    // copy takes in the entire source tile, so one reference can replace all the
                    // elements.
                    if (piece.width() == Edge && piece.height() == Edge && des == ses) {
                        shareTile(dst, dn, src, sn);
                        continue;
                    }
                    TileReadWrite writer(&dst, dn, 0);
                    auto* out = static_cast<unsigned char*>(writer.data()) + offsetInTile(piece.x0, piece.y0, des);
                    // A constant source tile needs one element read and converted, after which the
                    // piece is simply filled.
                    if (src.isTileUniform(sn)) {
                        unsigned char value[8] = {};
                        unsigned char converted[8] = {};
                        src.tileValue(sn, value);
                        if (src.type_ == dst.type_)
                            std::memcpy(converted, value, des);
                        else
                            convertElements(converted, value, dst.type_, src.type_, 1);
                        fillPixelBlock(out, converted, int(des), piece.width(), piece.height(), int(Edge * des));
                        continue;
                    }
                    DataTile* tile;
                    {
                        // The row lock is needed only until the tile is held in read mode. After
                        // that the tile outlives any replacement of its slot, and the conversion
                        // runs without blocking the row.
                        std::shared_lock lock(src.rowLock(sn));
                        tile = src.tiles_[size_t(sn)].get();
                        tile->acquire(DataTile::ReadMode);
                    }
                    convertElementsStrided(out, tile->data + offsetInTile(from.x0, from.y0, ses), dst.type_,
                                           src.type_, piece.width(), piece.height(), int(des), int(ses),
                                           int(Edge * des), int(Edge * ses));
                    tile->release(DataTile::ReadMode);
                }
            }
        }
    }
}

void DataChannel::collectChangedTiles(const DataChannel& a, const DataChannel& b, RectList& list)
{
    if (&a == &b)
        return;
    // Grids of different sizes have no matching slots, so the whole of a is reported.
    if (a.size_ != b.size_) {
        list.add(a.rect());
        return;
    }
    // The list already covers the whole channel, so no tile could add to it.
    if (list.size() == 1 && list.bounds() == a.rect())
        return;
    for (int ty = 0; ty < a.sizeInTiles_.height; ++ty) {
        std::shared_lock rowA(a.mtxs_[size_t(ty)], std::defer_lock);
        std::shared_lock rowB(b.mtxs_[size_t(ty)], std::defer_lock);
        lockInAddressOrder(rowA, rowB);
        for (int tx = 0; tx < a.sizeInTiles_.width; ++tx) {
            const size_t n = size_t(ty) * size_t(a.sizeInTiles_.width) + size_t(tx);
            // Addresses are compared, not elements. Tiles still shared since a copy count as
            // unchanged, while two separate tiles with equal elements are reported as changed.
            if (a.tiles_[n].get() != b.tiles_[n].get())
                list.add(Rect{tx * Edge, ty * Edge, tx * Edge + Edge, ty * Edge + Edge});
        }
    }
    // Edge tiles were added as full squares; this trims them to the channel, along with rectangles
    // the list held before.
    list.intersect(a.rect());
}

// Returns a tile in write mode that belongs to this slot alone, copying it first if it has other
// owners. The state becomes NotUniform in both cases, and releaseWrite relies on that when its
// check finds differing elements.
DataTile* DataChannel::acquireForWrite(int n)
{
    std::shared_lock lock(rowLock(n));
    DataTile* tile = tiles_[size_t(n)].get();
    if (tile->owners.load() == 1) {
        tile->acquire(DataTile::WriteMode);
        tile->setUniformState(DataTile::NotUniform);
        return tile;
    }
    TileRef fresh = TileRef::create(elemSize_);
    DataTile* copy = fresh.get();
    copy->acquire(DataTile::WriteMode);
    tile->acquire(DataTile::ReadMode);
    std::memcpy(copy->data, tile->data, tileBytes(elemSize_));
    tile->release(DataTile::ReadMode);
    // The shared lock has to go before the exclusive one can be taken. The copy is complete by
    // now, so the exclusive lock covers just the swap.
    lock.unlock();
    {
        std::unique_lock exclusive(rowLock(n));
        tiles_[size_t(n)].swap(fresh);
    }
    // After the swap, fresh holds the former tile, and this gives up that reference. The copy
    // lives on through the slot.
    fresh.reset();
    copy->setUniformState(DataTile::NotUniform);
    return copy;
}

void DataChannel::releaseWrite(int n, DataTile* tile, int checkMode)
{
    const unsigned es = elemSize_;
    // Another writer still works on this tile, so a check now could be outdated at once; it is
    // left to the writer that finishes last.
    if (tile->writers.load() != 1) {
        tile->release(DataTile::WriteMode);
        return;
    }
    // Elements beyond the border may hold anything, so only the visible part decides. The first
    // element is always visible, which makes tile->data a valid source for the value.
    if (isEdgeTile(n)) {
        const Rect valid = tileRect(n).intersected(rect());
        if (!tile->isUniformIn(es, valid)) {
            tile->release(DataTile::WriteMode);
            return;
        }
        TileRef cached;
        ConstantTileCache::get(cached, es, tile->data);
        {
            std::unique_lock exclusive(rowLock(n));
            if (tiles_[size_t(n)].get() == tile)
                tiles_[size_t(n)].swap(cached);
            tile->release(DataTile::WriteMode);
        }
        return;
    }
    if (checkMode == 1) {
        tile->uniform.store(DataTile::ScanPending, std::memory_order_relaxed);
        if (!tile->scanUniform(es)) {
            tile->release(DataTile::WriteMode);
            return;
        }
        // Once write mode is released, this reference keeps the tile alive while the cache looks
        // at it, even if the slot has been given another tile.
        TileRef canonical(tile);
        tile->release(DataTile::WriteMode);
        ConstantTileCache::canonicalize(canonical, es);
        if (canonical.get() != tile) {
            std::unique_lock exclusive(rowLock(n));
            if (tiles_[size_t(n)].get() == tile)
                tiles_[size_t(n)].swap(canonical);
        }
        return;
    }
    // Quick sample: the first and the last k elements (64 bytes for the usual sizes) all
    // equal; a full scan waits until someone asks.
    const int k = std::max(64 / int(es), 3);
    const unsigned char* last = tile->data + tileBytes(es) - es;
    bool maybe = true;
    for (int i = 0; i < k && maybe; ++i) {
        maybe = std::memcmp(tile->data + size_t(i) * es, last, es) == 0
            && std::memcmp(last - size_t(i) * es, last, es) == 0;
    }
    // One differing element proves that the tile is not constant, so NotUniform stays and no scan
    // will follow. Passing the sample proves nothing yet, hence the pending scan.
    if (maybe)
        tile->uniform.store(DataTile::ScanPending, std::memory_order_relaxed);
    tile->release(DataTile::WriteMode);
}

// Cursors.

DataChannel::TileReadOnly::TileReadOnly(const DataChannel* channel, int tileNum)
    : channel_(channel)
    , tNum_(tileNum)
{
    if (positioned())
        acquire();
}

DataChannel::TileReadOnly::TileReadOnly(TileReadOnly&& other) noexcept
{
    swap(other);
}

DataChannel::TileReadOnly& DataChannel::TileReadOnly::operator=(TileReadOnly&& other) noexcept
{
    // The tile held so far ends up in taken, whose destructor releases it on return.
    TileReadOnly taken(std::move(other));
    swap(taken);
    return *this;
}

DataChannel::TileReadOnly::~TileReadOnly()
{
    releaseTile();
}

void DataChannel::TileReadOnly::acquire()
{
    // The lock covers reading the slot and entering read mode as one step; between the two, a
    // writer could otherwise replace the tile and free it. Later reads through data_ need no lock.
    std::shared_lock lock(channel_->rowLock(tNum_));
    tile_ = channel_->tiles_[size_t(tNum_)].get();
    tile_->acquire(DataTile::ReadMode);
    data_ = tile_->data;
}

void DataChannel::TileReadOnly::releaseTile()
{
    if (tile_)
        tile_->release(DataTile::ReadMode);
    // Clearing the pointer makes a second call harmless, as when the destructor runs on a cursor
    // already set to -1.
    tile_ = nullptr;
    data_ = nullptr;
}

void DataChannel::TileReadOnly::switchTo(int tileNum)
{
    // Staying on the same number does not fetch the slot again, so the cursor keeps the tile it
    // acquired even if the slot has since been given another.
    if (tileNum == tNum_)
        return;
    releaseTile();
    const size_t count = channel_ ? channel_->tiles_.size() : 0;
    // -1 means no tile and is accepted quietly. The cast turns other negative numbers into huge
    // ones, -2 into 4294967294, so one comparison catches both ends; such a number is logged and
    // leaves the cursor without a tile.
    if (tileNum != -1 && size_t(unsigned(tileNum)) >= count) {
        qCCritical(logCategoryDs, "DataChannel::TileReadOnly::switchTo() -- tNum_ = %d, tileNum = %d, size = %ld\n",
                   tNum_, tileNum, long(count));
        tileNum = -1;
    }
    tNum_ = tileNum;
    if (positioned())
        acquire();
}

void DataChannel::TileReadOnly::value(void* dst) const
{
    // Without a tile dst is left unchanged, so the caller has to preset it.
    if (tile_)
        tile_->constantValue(dst);
}

void DataChannel::TileReadOnly::swap(TileReadOnly& other) noexcept
{
    std::swap(channel_, other.channel_);
    std::swap(tNum_, other.tNum_);
    std::swap(data_, other.data_);
    std::swap(tile_, other.tile_);
}

DataChannel::TileReadWrite::TileReadWrite(DataChannel* channel, int tileNum, int checkMode)
    : channel_(channel)
    , tNum_(tileNum)
    , checkMode_(checkMode)
{
    if (positioned()) {
        tile_ = channel_->acquireForWrite(tNum_);
        data_ = tile_->data;
    }
}

DataChannel::TileReadWrite::TileReadWrite(TileReadWrite&& other) noexcept
{
    swap(other);
}

DataChannel::TileReadWrite& DataChannel::TileReadWrite::operator=(TileReadWrite&& other) noexcept
{
    // The former tile goes through releaseWrite when taken is destroyed. That needs its channel,
    // number and check mode together, so swap exchanges all the fields.
    TileReadWrite taken(std::move(other));
    swap(taken);
    return *this;
}

DataChannel::TileReadWrite::~TileReadWrite()
{
    releaseTile();
}

void DataChannel::TileReadWrite::releaseTile()
{
    // The uniformity check happens here, when the cursor leaves the tile, and may put a cached
    // tile into the slot. Pointers obtained from the cursor must not be used afterwards.
    if (tile_)
        channel_->releaseWrite(tNum_, tile_, checkMode_);
    tile_ = nullptr;
    data_ = nullptr;
}

void DataChannel::TileReadWrite::switchTo(int tileNum)
{
    if (tileNum == tNum_)
        return;
    // This must come before tNum_ changes, since releaseWrite uses the number to find the slot and
    // the tile's visible part.
    releaseTile();
    const size_t count = channel_ ? channel_->tiles_.size() : 0;
    if (tileNum != -1 && size_t(unsigned(tileNum)) >= count) {
        qCDebug(logCategoryDs, "DataChannel::TileReadWrite::switchTo() -- tNum_ = %d, tileNum = %d, size = %ld\n",
                tNum_, tileNum, long(count));
        tileNum = -1;
    }
    tNum_ = tileNum;
    if (positioned()) {
        tile_ = channel_->acquireForWrite(tNum_);
        data_ = tile_->data;
    }
}

void DataChannel::TileReadWrite::swap(TileReadWrite& other) noexcept
{
    std::swap(channel_, other.channel_);
    std::swap(tNum_, other.tNum_);
    std::swap(data_, other.data_);
    std::swap(tile_, other.tile_);
    std::swap(checkMode_, other.checkMode_);
}

} // namespace Vemra::DataStorage
