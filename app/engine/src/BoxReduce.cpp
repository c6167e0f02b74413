/*
 * Shrinks one channel by whole-number factors, each destination sample being the plain mean of its
 * box of source samples. reduceBoxed checks the arguments, then shares the destination tiles among
 * parallel chunks. For each tile a chunk's own reducer first gathers box sums band by band, then
 * divides them by the box sizes and writes the tile. Chunks share the read-only source, the
 * geometry and the progress counter, while sums and scratch stay private to one chunk, so the
 * reducer needs no lock.
 */
#include "engine/BoxReduce.h"

#include "datastorage/ChannelTransfer.h"
#include "SampleTraits.h"
#include "kernel/ParallelFor.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace Vemra::DataStorage {

namespace {

constexpr int kTile = 64;
// Source samples one chunk holds at a time. Large factors make a tile's source block
// arbitrarily large, so it is read in bands of at most this many samples instead.
constexpr int64_t kScratchSamples = int64_t(1) << 20;

// Integer boxes sum exactly in 64 bits; float boxes in double, so no box is too large.
template <typename T>
using BoxSum = std::conditional_t<std::is_floating_point_v<T>, double, uint64_t>;

// Integer means round to nearest with halves going up, because half the count is added before the
// truncating division: sum 10 over 4 samples gives (10 + 2) / 4 = 3. The count must not be zero;
// checkArguments sees to that.
template <typename T>
T boxMean(BoxSum<T> sum, uint64_t count)
{
    if constexpr (std::is_floating_point_v<T>)
        return T(sum / double(count));
    else
        return T((sum + count / 2) / count);
}

struct Geometry {
    int srcW, srcH, dstW, dstH, fx, fy, tilesAcross;
};

// One chunk's reusable buffers: the banded source block and the sums of one tile.
template <typename T>
class TileReducer {
public:
    explicit TileReducer(const Geometry& g) : g_(g), sums_(size_t(kTile) * kTile) {}

    // Fills sums_ for the destination rectangle [x0, x1) x [y0, y1).
    void sumTile(const DataChannel& src, int x0, int y0, int x1, int y1)
    {
        std::fill(sums_.begin(), sums_.end(), BoxSum<T>(0));
        // Widened to 64 bits before multiplying, since factor times position can exceed an int.
        // The upper ends are clipped to the source, so the last boxes may be partial.
        const int64_t sx0 = int64_t(g_.fx) * x0, sx1 = std::min<int64_t>(int64_t(g_.fx) * x1, g_.srcW);
        const int64_t sy0 = int64_t(g_.fy) * y0, sy1 = std::min<int64_t>(int64_t(g_.fy) * y1, g_.srcH);
        const int64_t bandW = std::min(sx1 - sx0, kScratchSamples);
        // With factor 100 a full tile's block is 6400 samples wide, so a band holds 1048576 / 6400
        // = 163 rows. The lower limit of one row matters only as a guard, as bandW never exceeds
        // the budget.
        const int64_t bandH = std::max<int64_t>(1, kScratchSamples / bandW);
        scratch_.resize(size_t(bandW * std::min(bandH, sy1 - sy0)));
        for (int64_t by = sy0; by < sy1; by += bandH) {
            const int64_t by1 = std::min(by + bandH, sy1);
            for (int64_t bx = sx0; bx < sx1; bx += bandW) {
                const int64_t bx1 = std::min(bx + bandW, sx1);
                getData(src, {int(bx), int(by), int(bx1), int(by1)}, scratch_.data(), unsigned(bandW * sizeof(T)), 1);
                addBand(bx, by, bx1, by1, bandW, x0, y0);
            }
        }
    }

    void store(T* tile, int x0, int y0, int x1, int y1) const
    {
        for (int y = y0; y < y1; ++y) {
            // Counts only the rows that exist, so an edge box is not darkened by missing ones: 10
            // source rows at factor 4 give the third box 10 - 8 = 2 rows.
            const uint64_t rows = uint64_t(std::min<int64_t>(int64_t(g_.fy) * (y + 1), g_.srcH) - int64_t(g_.fy) * y);
            const BoxSum<T>* sum = &sums_[size_t(y - y0) * kTile];
            T* out = tile + size_t(y % kTile) * kTile;
            for (int x = x0; x < x1; ++x) {
                const uint64_t cols =
                    uint64_t(std::min<int64_t>(int64_t(g_.fx) * (x + 1), g_.srcW) - int64_t(g_.fx) * x);
                out[x % kTile] = boxMean<T>(sum[x - x0], rows * cols);
            }
        }
    }

private:
    // Adds one band to the sums. A box may straddle bands, so its part is added to what earlier
    // bands left: at factor 100, a band of rows 0 to 162 completes box row 0 and starts row 1,
    // which the next band continues. The stride stays the full band width even when the last band
    // is narrower.
    void addBand(int64_t bx, int64_t by, int64_t bx1, int64_t by1, int64_t stride, int x0, int y0)
    {
        const int64_t firstCol = bx / g_.fx, lastCol = (bx1 - 1) / g_.fx;
        for (int64_t sy = by; sy < by1; ++sy) {
            const T* row = scratch_.data() + (sy - by) * stride;
            BoxSum<T>* sum = &sums_[size_t(sy / g_.fy - y0) * kTile];
            for (int64_t x = firstCol; x <= lastCol; ++x) {
                const int64_t c0 = std::max(x * g_.fx, bx), c1 = std::min(x * g_.fx + g_.fx, bx1);
                BoxSum<T> acc = 0;
                for (int64_t c = c0; c < c1; ++c)
                    acc += row[c - bx];
                sum[x - x0] += acc;
            }
        }
    }

    const Geometry g_;
    std::vector<BoxSum<T>> sums_;
    std::vector<T> scratch_;
};

void checkArguments(const DataChannel* src, const DataChannel* dst, int fx, int fy, int tag)
{
    if (!src || !dst)
        throw std::invalid_argument("reduceBoxed: missing channel");
    if (src->type() != tag || dst->type() != tag)
        throw std::invalid_argument("reduceBoxed: channel type does not match the sample type");
    if (fx < 1 || fy < 1)
        throw std::invalid_argument("reduceBoxed: factors must be at least 1");
    const ISize s = src->size(), d = dst->size();
    // Rounded up, so a partial last box counts: width 10 at factor 4 allows 3 columns. Within this
    // limit every box holds at least one source sample, which keeps the band width and the divisor
    // above zero. A smaller destination is accepted and leaves the source's far edge unread.
    const int64_t maxW = (int64_t(s.width) + fx - 1) / fx, maxH = (int64_t(s.height) + fy - 1) / fy;
    if (d.width > 0 && d.height > 0 && (d.width > maxW || d.height > maxH))
        throw std::invalid_argument("reduceBoxed: destination larger than the reduced source");
}

} // namespace

template <typename T>
void reduceBoxed(const DataChannel* src, DataChannel* dst, int factorX, int factorY, ProgressData* progress)
{
    checkArguments(src, dst, factorX, factorY, Detail::typeTagOf<T>());
    ProgressStage stage(progress);
    const ISize d = dst->size();
    if (d.width <= 0 || d.height <= 0)
        return;
    const Geometry g{src->size().width, src->size().height, d.width, d.height, factorX, factorY,
                     dst->sizeInTiles().width};
    const int tiles = dst->tileCount();
    if (progress)
        progress->setTotal(tiles);

    parallel_for(
        0, unsigned(tiles),
        [&](unsigned first, unsigned last) {
            TileReducer<T> reducer(g);
            for (unsigned t = first; t < last; ++t) {
                const int x0 = int(t % unsigned(g.tilesAcross)) * kTile, y0 = int(t / unsigned(g.tilesAcross)) * kTile;
                const int x1 = std::min(x0 + kTile, g.dstW), y1 = std::min(y0 + kTile, g.dstH);
                if (x0 >= x1 || y0 >= y1)
                    continue;
                reducer.sumTile(*src, x0, y0, x1, y1);
                {
                    DataChannel::TileReadWrite cursor(dst, int(t), 0);
                    reducer.store(static_cast<T*>(cursor.data()), x0, y0, x1, y1);
                }
                if (progress) {
                    // Checked after the tile is written, so a cancelled run leaves the destination
                    // partly filled. The return ends this chunk only; the others stop at their own
                    // next check.
                    if (progress->canceled.load())
                        return;
                    progress->step();
                }
            }
        },
        1, unsigned(hardware_threads));
}

template void reduceBoxed<unsigned char>(const DataChannel*, DataChannel*, int, int, ProgressData*);
template void reduceBoxed<unsigned short>(const DataChannel*, DataChannel*, int, int, ProgressData*);
template void reduceBoxed<float>(const DataChannel*, DataChannel*, int, int, ProgressData*);

} // namespace Vemra::DataStorage
