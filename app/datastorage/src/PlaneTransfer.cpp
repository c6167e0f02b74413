/*
 * Moves pixels between the separate tiled channels of a plane and interleaved buffers. tGetData
 * and tSetData transfer a rectangle: they clip it to the plane, resolve the channels once and then
 * work through the tile rows in parallel, converting element types on the way. packPixels and
 * unpackPixels handle a run of samples at cursors that the caller has positioned, without
 * conversion and only for formats with a single supported type. The scratch buffers give each
 * thread reusable memory.
 */
#include "datastorage/PlaneTransfer.h"

#include "PixelBlocks.h"

#include "datastorage/BlockFill.h"
#include "datastorage/ElementConvert.h"
#include "kernel/ParallelFor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace Vemra::DataStorage;
using Rect = Vemra::Detail::RectT<int>;

namespace {

constexpr int Edge = DataTile::Edge;

// Expects a rectangle clipped to the plane, since the division rounds down only for coordinates
// that are not negative. Covers at least one tile in each direction.
struct TileRange {
    int tx0, ty0, tx1, ty1; // tx1, ty1 exclusive
    explicit TileRange(const Rect& c)
        : tx0(c.x0 / Edge)
        , ty0(c.y0 / Edge)
        , tx1(std::max((c.x1 + Edge - 1) / Edge, c.x0 / Edge + 1))
        , ty1(std::max((c.y1 + Edge - 1) / Edge, c.y0 / Edge + 1))
    {
    }
};

// Where one format entry goes: the channel to read (null for an opaque alpha fill).
struct ReadItem {
    int offset;
    int type;
    // Holds a reference, so the samples stay alive during the transfer even if the plane replaces
    // the channel meanwhile.
    Vemra::RefPtr<DataChannel> channel;
    unsigned char fill[8];
};

// A stride of 0 means rows without gaps, measured on the requested rectangle and not the clipped
// one: 10 pixels of 4 bytes give 40.
size_t effectiveStride(unsigned stride, const Rect& rect, const PixelFormat& format)
{
    return stride ? size_t(stride) : size_t((int64_t(rect.x1) - rect.x0) * format.pixelSize);
}

// Counts from the corner of the requested rectangle, which may lie outside the plane. With x0 = -2
// and 4-byte pixels, plane column 0 starts at byte 8 of its row. The differences are taken in 64
// bits to avoid overflow.
size_t pixelOffset(const Rect& rect, int x, int y, size_t stride, int pixelSize)
{
    return size_t(int64_t(y) - rect.y0) * stride + size_t(int64_t(x) - rect.x0) * size_t(pixelSize);
}


Rect tileBlock(int tx, int ty, const Rect& clip)
{
    return Rect{tx * Edge, ty * Edge, tx * Edge + Edge, ty * Edge + Edge}.intersected(clip);
}

} // namespace

// Buffer bytes are left as they were for pixels outside the plane and for entries without a
// channel, except alpha. Callers that need defined values there must fill the buffer first.
void tGetData(const PixelPlane& plane, const Rect& rect, void* buffer, unsigned stride, const PixelFormat& format)
{
    if (rect.isEmpty() || format.pixelSize <= 0)
        return;
    const Rect c = rect.intersected(plane.rect());
    if (c.isEmpty())
        return;
    const size_t rowBytes = effectiveStride(stride, rect, format);

    std::vector<ReadItem> items;
    for (int k = 0; k < format.count; ++k) {
        const int id = format.entries[k].id;
        // A repeated id is delivered only at its first entry, the one that indexOf reports.
        if (id == IdNone || format.indexOf(id) != k)
            continue;
        ReadItem item{format.offsets[k], format.entries[k].type, plane.channelRef(id), {}};
        if (!item.channel) {
            // A missing alpha channel reads as opaque; another missing channel is skipped.
            if (id != IdAlpha)
                continue;
            if (!Blocks::opaqueAlpha(item.fill, item.type))
                continue;
        }
        items.push_back(std::move(item));
    }
    if (items.empty())
        return;

    const TileRange range(c);
    const int across = plane.sizeInTiles().width;
    auto* out = static_cast<unsigned char*>(buffer);
    // Work is divided by tile rows, so each worker writes its own range of buffer rows.
    parallel_for(unsigned(range.ty0), unsigned(range.ty1), [&](unsigned first, unsigned last) {
        // A cursor remembers its current tile, so each worker needs its own set. Opaque alpha
        // items get one for a null channel, which is never read but keeps the indices of cursors
        // and items equal.
        std::vector<DataChannel::TileReadOnly> cursors;
        cursors.reserve(items.size());
        for (const ReadItem& item : items)
            cursors.emplace_back(item.channel.get());
        for (int ty = int(first); ty < int(last); ++ty) {
            for (int tx = range.tx0; tx < range.tx1; ++tx) {
                const Rect b = tileBlock(tx, ty, c);
                if (b.isEmpty())
                    continue;
                const int tileNum = ty * across + tx;
                unsigned char* blockStart = out + pixelOffset(rect, b.x0, b.y0, rowBytes, format.pixelSize);
                for (size_t i = 0; i < items.size(); ++i) {
                    const ReadItem& item = items[i];
                    unsigned char* dst = blockStart + item.offset;
                    const int entrySize = int(elementSize(item.type));
                    if (!item.channel) {
                        fillPixelBlockStrided(dst, item.fill, entrySize, b.width(), b.height(), format.pixelSize,
                                              int(rowBytes));
                        continue;
                    }
                    Blocks::readTileBlock(*item.channel, cursors[i], tileNum, b, dst, item.type, format.pixelSize,
                                          int(rowBytes));
                }
            }
        }
    }, 1, 0);
}

// Entries without a channel in the plane are ignored, as are buffer pixels outside it. If an id is
// repeated, the values of the later entry remain, because items are written in format order.
void tSetData(PixelPlane& plane, const Rect& rect, const void* buffer, unsigned stride, const PixelFormat& format)
{
    if (rect.isEmpty() || format.pixelSize <= 0)
        return;
    const Rect c = rect.intersected(plane.rect());
    if (c.isEmpty())
        return;
    const size_t rowBytes = effectiveStride(stride, rect, format);

    struct WriteItem {
        int offset;
        int type;
        DataChannel* channel;
    };
    // Detached once here rather than per tile: every worker then writes the same object.
    std::vector<WriteItem> items;
    for (int k = 0; k < format.count; ++k) {
        const int id = format.entries[k].id;
        if (id == IdNone || !plane.hasChannel(id))
            continue;
        items.push_back({format.offsets[k], format.entries[k].type, plane.writableChannel(id)});
    }
    if (items.empty())
        return;

    const TileRange range(c);
    const int across = plane.sizeInTiles().width;
    const auto* in = static_cast<const unsigned char*>(buffer);
    parallel_for(unsigned(range.ty0), unsigned(range.ty1), [&](unsigned first, unsigned last) {
        for (int ty = int(first); ty < int(last); ++ty) {
            for (int tx = range.tx0; tx < range.tx1; ++tx) {
                const Rect b = tileBlock(tx, ty, c);
                if (b.isEmpty())
                    continue;
                const int tileNum = ty * across + tx;
                const unsigned char* blockStart = in + pixelOffset(rect, b.x0, b.y0, rowBytes, format.pixelSize);
                for (const WriteItem& item : items) {
                    DataChannel& ch = *item.channel;
                    DataChannel::TileReadWrite cursor(&ch, tileNum, 1);
                    auto* dst = static_cast<unsigned char*>(cursor.data());
                    if (!dst)
                        continue;
                    // The roles are reversed compared with reading: the step between samples is
                    // one element in the tile and one whole pixel in the buffer.
                    convertElementsStrided(dst + Blocks::elementOffset(b.x0, b.y0, ch.elemSize()), blockStart + item.offset,
                                           ch.type(), item.type, b.width(), b.height(), int(ch.elemSize()),
                                           format.pixelSize, Edge * int(ch.elemSize()), int(rowBytes));
                }
            }
        }
    }, 1, 0);
}

namespace {

// Mixed formats have common type 0 and are refused together with double, so packing and unpacking
// leave their target unchanged for them.
bool packable(const PixelFormat& format)
{
    return format.commonType == TypeUInt8 || format.commonType == TypeUInt16 || format.commonType == TypeFloat;
}

// Writes one entry of each pixel, advancing by pixelSize. The size is a compile-time constant, and
// memcpy accepts entries that are not aligned, which a packed pixel can contain.
template <size_t Size>
void gather(unsigned char* pixels, int pixelSize, const unsigned char* src, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        std::memcpy(pixels + size_t(i) * size_t(pixelSize), src + size_t(i) * Size, Size);
}

// The inverse of gather: reads one entry per pixel and stores the values side by side.
template <size_t Size>
void scatter(unsigned char* dst, const unsigned char* pixels, int pixelSize, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        std::memcpy(dst + size_t(i) * Size, pixels + size_t(i) * size_t(pixelSize), Size);
}

// Three or four channels of one element size filling the pixel without gaps: the usual RGB
// and RGBA layouts, packed and unpacked in one pass over all channels instead of one strided
// pass per channel.
template <typename T, int N>
void interleave(void* pixels, const unsigned char* const* channels, int start, unsigned count)
{
    // Separate restrict-qualified pointers: byte stores through an array of pointers would
    // make the compiler reload the array after every store.
    T* __restrict out = static_cast<T*>(pixels);
    // The start offset is added after the cast and therefore counts elements, not bytes.
    const T* __restrict c0 = reinterpret_cast<const T*>(channels[0]) + start;
    const T* __restrict c1 = reinterpret_cast<const T*>(channels[1]) + start;
    const T* __restrict c2 = reinterpret_cast<const T*>(channels[2]) + start;
    // With three channels the fourth slot of the array was never filled, so it must not be read.
    const T* __restrict c3 = N == 4 ? reinterpret_cast<const T*>(channels[3]) + start : nullptr;
    for (unsigned i = 0; i < count; ++i, out += N) {
        out[0] = c0[i];
        out[1] = c1[i];
        out[2] = c2[i];
        if constexpr (N == 4)
            out[3] = c3[i];
    }
}

template <typename T, int N>
void deinterleave(unsigned char* const* channels, const void* pixels, int start, unsigned count)
{
    const T* __restrict in = static_cast<const T*>(pixels);
    T* __restrict c0 = reinterpret_cast<T*>(channels[0]) + start;
    T* __restrict c1 = reinterpret_cast<T*>(channels[1]) + start;
    T* __restrict c2 = reinterpret_cast<T*>(channels[2]) + start;
    T* __restrict c3 = N == 4 ? reinterpret_cast<T*>(channels[3]) + start : nullptr;
    for (unsigned i = 0; i < count; ++i, in += N) {
        c0[i] = in[0];
        c1[i] = in[1];
        c2[i] = in[2];
        if constexpr (N == 4)
            c3[i] = in[3];
    }
}

// The channel count when every entry of the format is a channel with data, at offset
// entry × element size, and the pixel holds nothing else; 0 otherwise.
template <typename Cursor, typename Byte>
int denseChannels(const Cursor* cursors, const PixelFormat& format, unsigned es, Byte** data)
{
    // Four 16-bit entries at offsets 0, 2, 4 and 6 with a pixel size of 8 give 4. A gap, an IdNone
    // entry or a cursor without data gives 0, and data may then be only partly filled. As no entry
    // is skipped in a dense format, cursor e belongs to entry e.
    if (format.count != 3 && format.count != 4)
        return 0;
    if (format.pixelSize != int(es) * format.count)
        return 0;
    for (int e = 0; e < format.count; ++e) {
        if (format.entries[e].id == IdNone || format.offsets[e] != e * int(es))
            return 0;
        data[e] = static_cast<Byte*>(cursors[e].data());
        if (!data[e])
            return 0;
    }
    return format.count;
}

template <int N>
bool packDense(void* pixels, const unsigned char* const* channels, unsigned es, int start, unsigned count)
{
    switch (es) {
    case 1: interleave<uint8_t, N>(pixels, channels, start, count); return true;
    case 2: interleave<uint16_t, N>(pixels, channels, start, count); return true;
    case 4: interleave<float, N>(pixels, channels, start, count); return true;
    default: return false;
    }
}

template <int N>
bool unpackDense(unsigned char* const* channels, const void* pixels, unsigned es, int start, unsigned count)
{
    switch (es) {
    case 1: deinterleave<uint8_t, N>(channels, pixels, start, count); return true;
    case 2: deinterleave<uint16_t, N>(channels, pixels, start, count); return true;
    case 4: deinterleave<float, N>(channels, pixels, start, count); return true;
    default: return false;
    }
}

} // namespace

// Expects one cursor per entry that is not IdNone, in format order and already on the wanted tile.
// The run from start must stay inside that tile, as no tile switch happens here.
void packPixels(void* pixels, const DataChannel::TileReadOnly* cursors, const PixelFormat& format, int start,
                unsigned count)
{
    if (!packable(format))
        return;
    const unsigned es = elementSize(format.commonType);
    const unsigned char* dense[4];
    switch (denseChannels(cursors, format, es, dense)) {
    case 3: if (packDense<3>(pixels, dense, es, start, count)) return; break;
    case 4: if (packDense<4>(pixels, dense, es, start, count)) return; break;
    default: break;
    }
    // Cursors are counted apart from entries because IdNone has none: in the list blue, none, red,
    // the red entry uses cursor 1.
    int k = 0;
    for (int e = 0; e < format.count; ++e) {
        if (format.entries[e].id == IdNone)
            continue;
        const auto* src = static_cast<const unsigned char*>(cursors[k++].data());
        // Without data the entry's bytes in the buffer stay as they were, though its cursor has
        // been counted.
        if (!src)
            continue;
        auto* dst = static_cast<unsigned char*>(pixels) + format.offsets[e];
        src += size_t(start) * es;
        switch (es) {
        case 1: gather<1>(dst, format.pixelSize, src, count); break;
        case 2: gather<2>(dst, format.pixelSize, src, count); break;
        default: gather<4>(dst, format.pixelSize, src, count); break;
        }
    }
}

// The reverse of packPixels with the same rules for cursors, start and count. Bytes of IdNone
// entries are ignored, and cursors without data are passed over.
void unpackPixels(DataChannel::TileReadWrite* cursors, const void* pixels, const PixelFormat& format, int start,
                  unsigned count)
{
    if (!packable(format))
        return;
    const unsigned es = elementSize(format.commonType);
    unsigned char* dense[4];
    switch (denseChannels(cursors, format, es, dense)) {
    case 3: if (unpackDense<3>(dense, pixels, es, start, count)) return; break;
    case 4: if (unpackDense<4>(dense, pixels, es, start, count)) return; break;
    default: break;
    }
    int k = 0;
    for (int e = 0; e < format.count; ++e) {
        if (format.entries[e].id == IdNone)
            continue;
        auto* dst = static_cast<unsigned char*>(cursors[k++].data());
        if (!dst)
            continue;
        const auto* src = static_cast<const unsigned char*>(pixels) + format.offsets[e];
        dst += size_t(start) * es;
        switch (es) {
        case 1: scatter<1>(dst, src, format.pixelSize, count); break;
        case 2: scatter<2>(dst, src, format.pixelSize, count); break;
        default: scatter<4>(dst, src, format.pixelSize, count); break;
        }
    }
}

namespace {

// Grows when a request exceeds the current size and never shrinks. Growing invalidates pointers
// handed out before and loses the content.
struct ScratchBuffer {
    static constexpr size_t Initial = 65536;
    size_t size = Initial;
    std::unique_ptr<unsigned char[]> data = std::make_unique_for_overwrite<unsigned char[]>(Initial);

    void* get(size_t bytes, bool zero)
    {
        if (size < bytes) {
            // Freed before the new allocation, so that the old and new blocks never exist at the
            // same time.
            data.reset();
            data = std::make_unique_for_overwrite<unsigned char[]>(bytes);
            size = bytes;
        }
        // Clears just the requested bytes; without zero the caller sees leftovers of earlier use
        // or uninitialised memory.
        if (zero)
            std::memset(data.get(), 0, bytes);
        return data.get();
    }
};

struct ScratchBuffers {
    ScratchBuffer a, b;
};

// One pair per thread, so no locking is needed, but the memory ends with its thread.
ScratchBuffers& scratch()
{
    thread_local ScratchBuffers buffers;
    return buffers;
}

} // namespace

// Each call on one thread hands out the same buffer, so a second request reuses memory that may
// still be in use. Code that needs two blocks at once takes the other from scratchBufferB.
void* scratchBufferA(size_t bytes, bool zero)
{
    return scratch().a.get(bytes, zero);
}

void* scratchBufferB(size_t bytes, bool zero)
{
    return scratch().b.get(bytes, zero);
}
