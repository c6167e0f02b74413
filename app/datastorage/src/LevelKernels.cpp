/*
 * Fills a rectangle of one channel from a rectangle of another with the same element type, either
 * by halving 2x2 blocks or by nearest-neighbour scaling at a free ratio. The public functions pick
 * a template instance by element type; the templates then walk the tiles, take a shortcut for
 * uniform source areas and report progress. A false result means that the types or rectangles were
 * refused or that the work was canceled, and tiles finished before a cancel stay written.
 */
#include "datastorage/LevelKernels.h"

#include "datastorage/BlockFill.h"
#include "datastorage/PixelFormat.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <type_traits>

using namespace Vemra::DataStorage;
using Rect = Vemra::Detail::RectT<int>;

namespace {

constexpr int Edge = DataTile::Edge;
// Stands in for a modulo by Edge, which requires Edge to be a power of two.
constexpr int Mask = Edge - 1;

// Takes channel coordinates and drops the tile part, so callers need not subtract the tile origin
// first.
size_t localIndex(int x, int y)
{
    return size_t(y & Mask) * Edge + size_t(x & Mask);
}

template <typename T>
struct Averaged {
    static T block(T tl, T tr, T bl, T br)
    {
        // Adding 2 before the division rounds to nearest with halves going up: 1, 2, 2, 1 sum to
        // 6, and (6 + 2) / 4 gives 2. The 32-bit sum keeps four 16-bit samples from overflowing.
        if constexpr (std::is_integral_v<T>)
            return T((uint32_t(tl) + tr + bl + br + 2) / 4);
        else
            return T((((tl + tr) + bl) + br) * T(0.25));
    }
    static T vertical(T top, T bottom) { return pair(top, bottom); }
    static T horizontal(T left, T right) { return pair(left, right); }

private:
    static T pair(T a, T b)
    {
        if constexpr (std::is_integral_v<T>)
            return T((uint32_t(a) + b + 1) / 2);
        else
            return T((a + b) * T(0.5));
    }
};

// Keeps one sample of each block instead of mixing them, so only values present in the source
// appear in the result. The two-sample forms serve the leftover column and row of an odd-sized
// area.
template <typename T>
struct Sampled {
    static T block(T, T tr, T, T) { return tr; }
    static T vertical(T, T bottom) { return bottom; }
    static T horizontal(T, T right) { return right; }
};

// The source must lie inside its channel and start on even coordinates, so that 2x2 blocks never
// straddle two destination pixels. The destination must be exactly the half, with odd ends rounded
// up: a source span of 2 to 7 requires 1 to 4.
bool followsHalvingRule(const DataChannel& dst, const DataChannel& src, const Rect& d, const Rect& s)
{
    if (s.x0 < 0 || s.y0 < 0 || (s.x0 & 1) || (s.y0 & 1) || !src.rect().contains(s))
        return false;
    const Rect expected{s.x0 / 2, s.y0 / 2, (s.x1 + 1) / 2, (s.y1 + 1) / 2};
    return d == expected && dst.rect().contains(d);
}

// One source tile's part (sx0..sx1 x sy0..sy1, even left and top) into the destination tile.
template <typename T, template <typename> class Op>
void reduceTilePart(T* out, const T* in, int sx0, int sy0, int sx1, int sy1)
{
    // End of the columns that form complete pairs. For sx0 = 2 and sx1 = 7 this is 6, which leaves
    // column 6 to be handled without a right neighbour.
    const int fullX = sx0 + ((sx1 - sx0) & ~1);
    const int fullY = sy0 + ((sy1 - sy0) & ~1);
    for (int sy = sy0; sy < fullY; sy += 2) {
        const T* r0 = in + localIndex(0, sy);
        // The row below is in the same tile because sy is even and a tile has an even number of
        // rows.
        const T* r1 = r0 + Edge;
        T* o = out + localIndex(0, sy / 2);
        for (int sx = sx0; sx < fullX; sx += 2) {
            const int c = sx & Mask;
            // Masking after the halving puts source tiles with an odd tile column into the right
            // half of their destination tile.
            o[(sx / 2) & Mask] = Op<T>::block(r0[c], r0[c + 1], r1[c], r1[c + 1]);
        }
        if (fullX < sx1)
            o[(fullX / 2) & Mask] = Op<T>::vertical(r0[fullX & Mask], r1[fullX & Mask]);
    }
    // A last row without a partner below is reduced from horizontal pairs only; in the corner a
    // single sample is left and is copied as it is.
    if (fullY < sy1) {
        const T* r0 = in + localIndex(0, fullY);
        T* o = out + localIndex(0, fullY / 2);
        for (int sx = sx0; sx < fullX; sx += 2) {
            const int c = sx & Mask;
            o[(sx / 2) & Mask] = Op<T>::horizontal(r0[c], r0[c + 1]);
        }
        if (fullX < sx1)
            o[(fullX / 2) & Mask] = r0[fullX & Mask];
    }
}

template <typename T, template <typename> class Op>
bool reduceHalf(DataChannel& dst, const DataChannel& src, const Rect& s, ProgressData* progress)
{
    const int tx0 = s.x0 / Edge;
    const int ty0 = s.y0 / Edge;
    // At least one tile is visited per direction even for an empty rectangle; the size check in
    // the loop then keeps it from writing anything.
    const int tx1 = std::max((s.x1 + Edge - 1) / Edge, tx0 + 1);
    const int ty1 = std::max((s.y1 + Edge - 1) / Edge, ty0 + 1);
    ProgressStage stage(progress);
    if (progress)
        progress->setTotal((tx1 - tx0) * (ty1 - ty0));
    DataChannel::TileReadWrite out(&dst);
    DataChannel::TileReadOnly in(&src);
    const int srcAcross = src.sizeInTiles().width;
    for (int ty = ty0; ty < ty1; ++ty) {
        for (int tx = tx0; tx < tx1; ++tx) {
            // Up to four source tiles share one destination tile, hence the halved tile
            // coordinates.
            out.switchTo(tx / 2, ty / 2);
            const int sx0 = std::max(s.x0, tx * Edge);
            const int sx1 = std::min(s.x1, tx * Edge + Edge);
            const int sy0 = std::max(s.y0, ty * Edge);
            const int sy1 = std::min(s.y1, ty * Edge + Edge);
            auto* o = static_cast<T*>(out.data());
            const int tileNum = ty * srcAcross + tx;
            if (o && sx0 < sx1 && sy0 < sy1) {
                // Equal integer samples reduce to themselves under both rules, as (4v + 2) / 4 is
                // v, so a uniform tile needs one fill and no sample reads.
                if (src.isTileUniform(tileNum)) {
                    T value{};
                    src.tileValue(tileNum, &value);
                    // Width and height round up like the sample path: columns 2 to 7 give 4 - 1 =
                    // 3 pixels, two from pairs and one from the leftover column.
                    fillPixelBlock(o + localIndex(sx0 / 2, sy0 / 2), &value, sizeof(T), (sx1 + 1) / 2 - sx0 / 2,
                                   (sy1 + 1) / 2 - sy0 / 2, Edge * int(sizeof(T)));
                } else {
                    in.switchTo(tileNum);
                    reduceTilePart<T, Op>(o, static_cast<const T*>(in.data()), sx0, sy0, sx1, sy1);
                }
            }
            if (progress) {
                if (progress->isCanceled())
                    return false;
                progress->step();
            }
        }
    }
    return true;
}

template <template <typename> class Op>
bool reduceHalfOf(DataChannel& dst, const DataChannel& src, const Rect& d, const Rect& s, ProgressData* progress)
{
    // Both channels must hold the same type because the kernels read and write through one T and
    // never convert.
    if (dst.type() != src.type() || !followsHalvingRule(dst, src, d, s))
        return false;
    switch (src.type()) {
    case TypeUInt8: return reduceHalf<uint8_t, Op>(dst, src, s, progress);
    case TypeUInt16: return reduceHalf<uint16_t, Op>(dst, src, s, progress);
    case TypeFloat: return reduceHalf<float, Op>(dst, src, s, progress);
    case TypeDouble: return reduceHalf<double, Op>(dst, src, s, progress);
    default: return false;
    }
}

int roundAway(float t)
{
    return t >= 0.0f ? int(t + 0.5f) : int(t - 0.5f);
}

// Walks the destination tiles and fetches, for each pixel centre, the nearest source sample.
// Destination pixels whose sample would fall outside the clipped source keep their old value.
template <typename T>
bool rescale(DataChannel& dst, const DataChannel& src, const Rect& d, const Rect& s, ProgressData* progress)
{
    const Rect dc = d.intersected(dst.rect());
    const Rect sc = s.intersected(src.rect());
    DataChannel::TileReadWrite out(&dst, -1, 1);
    DataChannel::TileReadOnly in(&src);
    ProgressStage stage(progress);
    // Progress counts destination pixels, capped at INT32_MAX because the product of the sides may
    // exceed 32 bits.
    if (progress)
        progress->setTotal(dc.isEmpty() ? 0 : int32_t(std::min<int64_t>(int64_t(dc.width()) * dc.height(), INT32_MAX)));
    if (dc.isEmpty() || sc.isEmpty())
        return true;

    // The ratio comes from the unclipped rectangles, so clipping does not shift or stretch the
    // picture. The 64-bit type keeps the offset times size products below from overflowing.
    const int64_t W = d.width(), H = d.height(), w = s.width(), h = s.height();
    const float scaleX = float(w) / float(W);
    const float scaleY = float(h) / float(H);
    const int srcAcross = src.sizeInTiles().width;
    const int dstAcross = dst.sizeInTiles().width;
    int cols[Edge];

    for (int ty = dc.y0 / Edge; ty * Edge < dc.y1; ++ty) {
        for (int tx = dc.x0 / Edge; tx * Edge < dc.x1; ++tx) {
            const Rect part = Rect{tx * Edge, ty * Edge, tx * Edge + Edge, ty * Edge + Edge}.intersected(dc);
            if (part.isEmpty())
                continue;
            // Source area behind this tile part, with the start rounded down and the end rounded
            // up. Scaling 25 columns to 10, destination columns 3 to 6 give 75 / 10 = 7 and (150 +
            // 9) / 10 = 15.
            const Rect cover{int((int64_t(part.x0) - d.x0) * w / W + s.x0),
                             int((int64_t(part.y0) - d.y0) * h / H + s.y0),
                             int(((int64_t(part.x1) - d.x0) * w + W - 1) / W + s.x0),
                             int(((int64_t(part.y1) - d.y0) * h + H - 1) / H + s.y0)};
            if (!cover.intersected(src.rect()).isEmpty()) {
                T value{};
                // The whole cover must lie in the source; otherwise the fill would also reach
                // pixels that have no source sample.
                if (src.rect().contains(cover) && src.isUniform(cover, &value)) {
                    dst.fillRect(part, &value);
                } else {
                    // Column positions are worked out once per tile part and reused for its rows.
                    // At scale 2.5 the first column maps to 0.5 * 2.5 - 0.5 = 0.75, rounded to 1.
                    // A part never spans more than one tile, so it fits in cols.
                    for (int x = part.x0; x < part.x1; ++x)
                        cols[x - part.x0] = s.x0 + roundAway((float(x - d.x0) + 0.5f) * scaleX - 0.5f);
                    const int n = part.width();
                    // The positions never decrease from left to right, so testing the first and
                    // last is enough to know that the whole row reads from one source tile.
                    const bool oneTileColumn = cols[0] >= sc.x0 && cols[n - 1] < sc.x1
                        && cols[0] / Edge == cols[n - 1] / Edge;
                    out.switchTo(ty * dstAcross + tx);
                    T* o = static_cast<T*>(out.data());
                    for (int y = part.y0; y < part.y1 && o; ++y) {
                        const int sy = s.y0 + roundAway((float(y - d.y0) + 0.5f) * scaleY - 0.5f);
                        if (sy < sc.y0 || sy >= sc.y1)
                            continue;
                        T* row = o + localIndex(part.x0, y);
                        if (oneTileColumn) {
                            // One tile switch serves the entire row here, while the general path
                            // below has to select a tile for each pixel.
                            in.switchTo((sy / Edge) * srcAcross + cols[0] / Edge);
                            const T* r = static_cast<const T*>(in.data()) + localIndex(0, sy);
                            for (int i = 0; i < n; ++i)
                                row[i] = r[cols[i] & Mask];
                            continue;
                        }
                        for (int i = 0; i < n; ++i) {
                            const int sx = cols[i];
                            if (sx < sc.x0 || sx >= sc.x1)
                                continue;
                            in.switchTo((sy / Edge) * srcAcross + sx / Edge);
                            row[i] = static_cast<const T*>(in.data())[localIndex(sx, sy)];
                        }
                    }
                }
            }
            if (progress) {
                if (progress->isCanceled())
                    return false;
                progress->step(part.width() * part.height());
            }
        }
    }
    return true;
}

} // namespace

bool reduceHalfAveraged(DataChannel& dst, const DataChannel& src, const Rect& dstRect, const Rect& srcRect,
                        ProgressData* progress)
{
    return reduceHalfOf<Averaged>(dst, src, dstRect, srcRect, progress);
}

bool reduceHalfSampled(DataChannel& dst, const DataChannel& src, const Rect& dstRect, const Rect& srcRect,
                       ProgressData* progress)
{
    return reduceHalfOf<Sampled>(dst, src, dstRect, srcRect, progress);
}

// Places no halving condition on the rectangles, and returns true when they do not overlap their
// channels, as there is nothing to do then.
bool rescaleNearest(DataChannel& dst, const DataChannel& src, const Rect& dstRect, const Rect& srcRect,
                    ProgressData* progress)
{
    if (dst.type() != src.type())
        return false;
    switch (src.type()) {
    case TypeUInt8: return rescale<uint8_t>(dst, src, dstRect, srcRect, progress);
    case TypeUInt16: return rescale<uint16_t>(dst, src, dstRect, srcRect, progress);
    case TypeFloat: return rescale<float>(dst, src, dstRect, srcRect, progress);
    case TypeDouble: return rescale<double>(dst, src, dstRect, srcRect, progress);
    default: return false;
    }
}
