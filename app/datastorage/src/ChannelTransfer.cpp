/*
 * Copies a rectangle of elements between a flat caller buffer and a tiled channel, in either
 * direction. setData and getData clip the rectangle to the channel, number the touched tiles
 * through TileSpan and spread those numbers over parallel_for, where each range owns one cursor
 * and moves it from tile to tile. forTileRows cuts a tile into row runs and hands them to a memcpy
 * whose direction the caller picks.
 */
#include "datastorage/ChannelTransfer.h"

#include "kernel/ParallelFor.h"

#include <algorithm>
#include <cstring>

using Vemra::DataStorage::DataChannel;
using Rect = Vemra::Detail::RectT<int>;

namespace {

constexpr int Edge = DataTile::Edge;

// The tiles a clipped rectangle touches, numbered row by row from its top-left tile.
struct TileSpan {
    // The far edges are exclusive and round up to whole tiles: x0 = 60 and x1 = 130 give tx0 = 0
    // and across = 193 >> 6 = 3. The shift by 6 fits only an Edge of 64.
    int tx0, ty0, across, count;

    TileSpan(const Rect& c)
        : tx0(c.x0 >> 6)
        , ty0(c.y0 >> 6)
        , across(((c.x1 + Edge - 1) >> 6) - tx0)
        , count(across * (((c.y1 + Edge - 1) >> 6) - ty0))
    {
    }
};

// Calls copy(tileElements, bufferBytes, bytes) for each row run of one tile of the
// clipped rectangle c; the buffer is addressed through the unclipped rectangle r.
template <typename Tile, typename Buffer, typename Copy>
void forTileRows(Tile* tileData, Buffer* buffer, const Rect& r, const Rect& c, int tx, int ty, unsigned es,
                 unsigned stride, Copy&& copy)
{
    const int xs = std::max(c.x0, tx * Edge);
    const int xe = std::min(c.x1, tx * Edge + Edge);
    const int ys = std::max(c.y0, ty * Edge);
    const int ye = std::min(c.y1, ty * Edge + Edge);
    const size_t bytes = size_t(xe - xs) * es;
    // Measured from the unclipped rectangle, so elements cut off by the channel border are skipped
    // in the buffer too. The 64-bit subtraction cannot overflow for a far negative r.x0.
    const size_t column = size_t(int64_t(xs) - r.x0) * es;
    for (int y = ys; y < ye; ++y) {
        const size_t inTile = (size_t(y & (Edge - 1)) * Edge + size_t(xs & (Edge - 1))) * es;
        const size_t inBuffer = size_t(int64_t(y) - r.y0) * stride + column;
        copy(tileData + inTile, buffer + inBuffer, bytes);
    }
}

} // namespace

void setData(DataChannel& channel, const Rect& rect, const void* buffer, unsigned stride, unsigned maxChunks)
{
    const Rect c = rect.intersected(channel.rect());
    if (c.isEmpty())
        return;
    const TileSpan span(c);
    const unsigned es = channel.elemSize();
    const int across = channel.sizeInTiles().width;
    const auto* src = static_cast<const unsigned char*>(buffer);
    parallel_for(0, unsigned(span.count), [&](unsigned first, unsigned last) {
        // Check mode 1 scans a tile in full when the cursor leaves it, so imported constant areas
        // go back to shared tiles at once.
        DataChannel::TileReadWrite cursor(&channel, -1, 1);
        for (unsigned i = first; i < last; ++i) {
            // With across = 3, i = 4 lands in the second column and second row of the span.
            const int tx = span.tx0 + int(i) % span.across;
            const int ty = span.ty0 + int(i) / span.across;
            cursor.switchTo(ty * across + tx);
            forTileRows(static_cast<unsigned char*>(cursor.data()), src, rect, c, tx, ty, es, stride,
                        [](unsigned char* t, const unsigned char* b, size_t n) { std::memcpy(t, b, n); });
        }
    }, 1, maxChunks);
}

void getData(const DataChannel& channel, const Rect& rect, void* buffer, unsigned stride, unsigned maxChunks)
{
    const Rect c = rect.intersected(channel.rect());
    if (c.isEmpty())
        return;
    const TileSpan span(c);
    const unsigned es = channel.elemSize();
    const int across = channel.sizeInTiles().width;
    auto* dst = static_cast<unsigned char*>(buffer);
    parallel_for(0, unsigned(span.count), [&](unsigned first, unsigned last) {
        DataChannel::TileReadOnly cursor(&channel, -1);
        for (unsigned i = first; i < last; ++i) {
            const int tx = span.tx0 + int(i) % span.across;
            const int ty = span.ty0 + int(i) / span.across;
            cursor.switchTo(ty * across + tx);
            forTileRows(static_cast<const unsigned char*>(cursor.data()), dst, rect, c, tx, ty, es, stride,
                        [](const unsigned char* t, unsigned char* b, size_t n) { std::memcpy(b, t, n); });
        }
    }, 1, maxChunks);
}
