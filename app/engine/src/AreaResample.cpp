#include "engine/AreaResample.h"

#include "Lanes.h"
#include "SampleTraits.h"
#include "datastorage/PixelPlane.h"
#include "kernel/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace Vemra::DataStorage {

namespace {

constexpr int kTile = 64;

// Where each source sample of one axis lands: source i covers [i s, (i + 1) s) in
// destination units, weight[i] of it in cell[i] and the rest in cell[i] + 1.
struct AxisTable {
    std::vector<int> cell;
    std::vector<double> weight, rest; // rest = 1 - weight
    double scale = 1.0;

    // Double precision keeps the positions exact enough for 16-bit data on long axes.
    AxisTable(int n, int m) : cell(size_t(n)), weight(size_t(n)), rest(size_t(n)), scale(double(m) / double(n))
    {
        for (int i = 0; i < n; ++i) {
            const double pos = double(i) * scale;
            // Rounding may put pos on m for huge n; such a sample belongs wholly to the last cell.
            const int c = std::min(int(pos), m - 1);
            cell[size_t(i)] = c;
            weight[size_t(i)] = std::min((double(c + 1) - pos) / scale, 1.0);
            rest[size_t(i)] = 1.0 - weight[size_t(i)];
        }
    }
};

// Each destination cell of one axis as `count` taps: source samples first[c] ..
// first[c] + count - 1 weighted by weights[c * count + k], the samples of the cell before
// with their rest, the cell's own with their weight, zeros where a cell has fewer. Every
// cell then runs the same loop without tests; the table holds about n + 2 m weights.
struct CellTaps {
    std::vector<int> first;
    std::vector<double> weights;
    int count = 0;

    CellTaps(const AxisTable& t, int m) : first(size_t(m))
    {
        const int n = int(t.cell.size());
        std::vector<int> lo(size_t(m), n), hi(size_t(m), 0);
        auto reach = [&](int c, int i) {
            lo[size_t(c)] = std::min(lo[size_t(c)], i);
            hi[size_t(c)] = std::max(hi[size_t(c)], i + 1);
        };
        for (int i = 0; i < n; ++i) {
            reach(t.cell[size_t(i)], i);
            if (t.cell[size_t(i)] + 1 < m)
                reach(t.cell[size_t(i)] + 1, i);
        }
        for (int c = 0; c < m; ++c)
            count = std::max(count, hi[size_t(c)] - lo[size_t(c)]);
        // Cells near the end start early enough that their taps stay inside the axis.
        for (int c = 0; c < m; ++c)
            first[size_t(c)] = std::min(lo[size_t(c)], n - count);
        weights.assign(size_t(m) * size_t(count), 0.0);
        for (int i = 0; i < n; ++i) {
            const int c = t.cell[size_t(i)];
            weights[size_t(c) * size_t(count) + size_t(i - first[size_t(c)])] = t.weight[size_t(i)];
            if (c + 1 < m)
                weights[size_t(c + 1) * size_t(count) + size_t(i - first[size_t(c + 1)])] = t.rest[size_t(i)];
        }
    }
};

// Source index range [first, last) whose footprints can reach destination cells [d0, d1).
std::pair<int, int> sourceSpan(int d0, int d1, int srcLen, int dstLen)
{
    const int64_t first = std::max<int64_t>(int64_t(d0) * srcLen / dstLen - 1, 0);
    const int64_t last = std::min<int64_t>((int64_t(d1) * srcLen + dstLen - 1) / dstLen + 1, srcLen);
    return {int(first), int(last)};
}

struct TileArea {
    int x0, y0, x1, y1;
};

TileArea tileArea(unsigned t, const DataChannel& dst)
{
    const ISize d = dst.size();
    const int across = dst.sizeInTiles().width;
    const int x0 = int(t % unsigned(across)) * kTile, y0 = int(t / unsigned(across)) * kTile;
    return {x0, y0, std::min(x0 + kTile, d.width), std::min(y0 + kTile, d.height)};
}

// out[c] += k in[c].
[[gnu::always_inline]] inline void addScaledRowBody(double* __restrict out, const double* __restrict in, double k,
                                                    int n)
{
    for (int c = 0; c < n; ++c)
        out[c] += in[c] * k;
}

GRANDISOR_ROW_KERNEL(addScaledRow, (double* __restrict out, const double* __restrict in, double k, int n),
                     (out, in, k, n), addScaledRowBody(out, in, k, n))

// sums[c - c0] = the taps of cells c0 .. c1 - 1 over one source row (line indexed by source
// position); Taps > 0 fixes the tap count so the sum unrolls.
template <int Taps>
void cellSumsOf(const double* line, const CellTaps& cols, int c0, int c1, double* __restrict sums)
{
    const int taps = Taps > 0 ? Taps : cols.count;
    for (int c = c0; c < c1; ++c) {
        const double* v = line + cols.first[size_t(c)];
        const double* w = cols.weights.data() + size_t(c) * size_t(taps);
        double sum = 0.0;
        for (int k = 0; k < taps; ++k)
            sum += v[k] * w[k];
        sums[c - c0] = sum;
    }
}

void cellSums(const double* line, const CellTaps& cols, int c0, int c1, double* sums)
{
    switch (cols.count) {
    case 2: return cellSumsOf<2>(line, cols, c0, c1, sums);
    case 3: return cellSumsOf<3>(line, cols, c0, c1, sums);
    case 4: return cellSumsOf<4>(line, cols, c0, c1, sums);
    case 5: return cellSumsOf<5>(line, cols, c0, c1, sums);
    case 6: return cellSumsOf<6>(line, cols, c0, c1, sums);
    default: return cellSumsOf<0>(line, cols, c0, c1, sums);
    }
}

// Scratch of one worker: one source row as double and its sums per destination column.
struct RowScratch {
    std::vector<double> line, sums;
    std::vector<DataChannel::TileReadOnly> readers, alphaReaders;
};

// Sums the source samples reaching destination area a into acc (64 x 64, tile layout),
// each weighted by its overlap; with an alpha channel, colour is first multiplied by
// alpha / alphaFull. Separable: each source row is gathered from the tiles of its tile row
// (held for all its rows), summed into the destination columns by the cell taps, and the
// row sums are spread over the one or two destination rows the source row covers.
template <typename T>
void accumulate(const DataChannel& src, const DataChannel* alpha, double alphaFull, const CellTaps& cols,
                const AxisTable& rows, const TileArea& a, int dstH, std::vector<double>& acc, RowScratch& s)
{
    const int srcAcross = src.sizeInTiles().width;
    const auto [sy0, sy1] = sourceSpan(a.y0, a.y1, src.size().height, dstH);
    const int tileW = a.x1 - a.x0, taps = cols.count;
    const int lo = cols.first[size_t(a.x0)], hi = cols.first[size_t(a.x1 - 1)] + taps;
    const int tx0 = lo / kTile, tx1 = (hi + kTile - 1) / kTile;
    s.line.resize(size_t(hi - lo));
    s.sums.resize(size_t(tileW));
    s.readers.clear();
    s.alphaReaders.clear();
    for (int tx = tx0; tx < tx1; ++tx) {
        s.readers.emplace_back(&src);
        if (alpha)
            s.alphaReaders.emplace_back(alpha);
    }
    std::fill(acc.begin(), acc.end(), 0.0);
    for (int ty = sy0 / kTile; ty * kTile < sy1; ++ty) {
        for (int tx = tx0; tx < tx1; ++tx) {
            s.readers[size_t(tx - tx0)].switchTo(ty * srcAcross + tx);
            if (alpha)
                s.alphaReaders[size_t(tx - tx0)].switchTo(ty * srcAcross + tx);
        }
        const int rowEnd = std::min(sy1, ty * kTile + kTile);
        for (int j = std::max(sy0, ty * kTile); j < rowEnd; ++j) {
            const size_t rowStart = size_t(j - ty * kTile) * kTile;
            for (int tx = tx0; tx < tx1; ++tx) {
                const T* tile = static_cast<const T*>(s.readers[size_t(tx - tx0)].data()) + rowStart;
                const int i0 = std::max(lo, tx * kTile), i1 = std::min(hi, tx * kTile + kTile);
                double* line = s.line.data() - lo;
                if (alpha) {
                    const T* alphaTile = static_cast<const T*>(s.alphaReaders[size_t(tx - tx0)].data()) + rowStart;
                    for (int i = i0; i < i1; ++i)
                        line[i] = double(tile[i - tx * kTile]) * (double(alphaTile[i - tx * kTile]) / alphaFull);
                } else {
                    for (int i = i0; i < i1; ++i)
                        line[i] = double(tile[i - tx * kTile]);
                }
            }
            cellSums(s.line.data() - lo, cols, a.x0, a.x1, s.sums.data());
            const int cy = rows.cell[size_t(j)];
            if (cy >= a.y0 && cy < a.y1)
                addScaledRow(acc.data() + size_t(cy - a.y0) * kTile, s.sums.data(), rows.weight[size_t(j)], tileW);
            if (cy + 1 >= a.y0 && cy + 1 < a.y1)
                addScaledRow(acc.data() + size_t(cy + 1 - a.y0) * kTile, s.sums.data(), rows.rest[size_t(j)], tileW);
        }
    }
}

// Counts one unit; false when the run has been cancelled.
bool unitDone(ProgressData* progress)
{
    if (!progress)
        return true;
    progress->step();
    return !progress->canceled.load();
}

template <typename T>
void sumTiles(const DataChannel& src, DataChannel& dst, const CellTaps& colTaps, const AxisTable& rows, double k,
              unsigned first, unsigned last, ProgressData* progress, bool clamp)
{
    std::vector<double> acc(size_t(kTile) * kTile);
    RowScratch scratch;
    for (unsigned t = first; t < last; ++t) {
        const TileArea a = tileArea(t, dst);
        if (a.x0 >= a.x1 || a.y0 >= a.y1)
            continue;
        accumulate<T>(src, nullptr, 1.0, colTaps, rows, a, dst.size().height, acc, scratch);
        {
            DataChannel::TileReadWrite writer(&dst, int(t), 0);
            T* out = static_cast<T*>(writer.data());
            for (int y = a.y0; y < a.y1; ++y)
                for (int x = a.x0; x < a.x1; ++x) {
                    const size_t i = size_t(x - a.x0) + size_t(y - a.y0) * kTile;
                    out[i] = Detail::storeSample<T>(acc[i] * k, clamp);
                }
        }
        if (!unitDone(progress))
            return;
    }
}

template <typename T>
constexpr double alphaFullScale()
{
    if constexpr (std::is_floating_point_v<T>)
        return 1.0;
    else
        return double(std::numeric_limits<T>::max());
}

struct PlaneWork {
    std::vector<const DataChannel*> src; // alpha first when present
    std::vector<DataChannel*> dst;
    bool hasAlpha = false;
};

template <typename T>
void sumPlaneTiles(const PlaneWork& work, const CellTaps& colTaps, const AxisTable& rows, double k, unsigned first,
                   unsigned last, ProgressData* progress, bool clamp)
{
    constexpr double full = alphaFullScale<T>();
    const DataChannel& shape = *work.dst.front();
    const int dh = shape.size().height;
    std::vector<double> acc(size_t(kTile) * kTile), coverage(size_t(kTile) * kTile);
    RowScratch scratch;
    const DataChannel* alpha = work.hasAlpha ? work.src.front() : nullptr;
    for (unsigned t = first; t < last; ++t) {
        const TileArea a = tileArea(t, shape);
        if (a.x0 >= a.x1 || a.y0 >= a.y1)
            continue;
        for (size_t c = 0; c < work.src.size(); ++c) {
            const bool isAlpha = work.hasAlpha && c == 0;
            const bool weighted = work.hasAlpha && !isAlpha;
            accumulate<T>(*work.src[c], weighted ? alpha : nullptr, full, colTaps, rows, a, dh, acc, scratch);
            {
                DataChannel::TileReadWrite writer(work.dst[c], int(t), 0);
                T* out = static_cast<T*>(writer.data());
                for (int y = a.y0; y < a.y1; ++y)
                    for (int x = a.x0; x < a.x1; ++x) {
                        const size_t i = size_t(x - a.x0) + size_t(y - a.y0) * kTile;
                        if (weighted) {
                            // The alpha-weighted mean: sum of v a area over sum of a area.
                            out[i] = coverage[i] < 0.000001 ? T(0)
                                                            : Detail::storeSample<T>(acc[i] * k / coverage[i], clamp);
                        } else {
                            out[i] = Detail::storeSample<T>(acc[i] * k, clamp);
                            if (isAlpha)
                                coverage[i] = acc[i] * k / full;
                        }
                    }
            }
            if (!unitDone(progress))
                return;
        }
    }
}

} // namespace

template <typename T>
void rescaleSumming(const DataChannel& source, DataChannel& dst, ProgressData* progress, bool clamp)
{
    const ISize s = source.size(), d = dst.size();
    if (source.type() != Detail::typeTagOf<T>() || dst.type() != Detail::typeTagOf<T>())
        throw std::invalid_argument("rescaleSumming: channel type does not match the sample type");
    ProgressStage stage(progress);
    if (d.width <= 0 || d.height <= 0)
        return;
    if (d.width > s.width || d.height > s.height)
        throw std::invalid_argument("rescaleSumming: the destination is larger than the source");
    // A channel summed into itself reads from a shared snapshot of its tiles.
    const DataChannel snapshot = &source == &dst ? DataChannel(source) : DataChannel();
    const DataChannel& src = &source == &dst ? snapshot : source;

    T value{};
    if (src.isUniform(&value)) {
        dst.fillRect(dst.rect(), &value);
        return;
    }
    const AxisTable cols(s.width, d.width), rows(s.height, d.height);
    const CellTaps colTaps(cols, d.width);
    const double k = cols.scale * rows.scale;
    const int tiles = dst.tileCount();
    if (progress)
        progress->setTotal(tiles);
    parallel_for(
        0, unsigned(tiles),
        [&](unsigned first, unsigned last) {
            sumTiles<T>(src, dst, colTaps, rows, k, first, last, progress, clamp);
        },
        1, unsigned(hardware_threads));
}

template <typename T, typename SrcPlane, typename DstPlane>
    requires(!std::is_same_v<SrcPlane, DataChannel>)
void rescaleSumming(const SrcPlane& source, DstPlane& dst, ProgressData* progress, bool clamp)
{
    const ISize s = source.size(), d = dst.size();
    ProgressStage stage(progress);
    if (d.width <= 0 || d.height <= 0)
        return;
    if (d.width > s.width || d.height > s.height)
        throw std::invalid_argument("rescaleSumming: the destination is larger than the source");
    const unsigned ids = source.channelMask(MaskAllSlots);
    for (int id = 1; id <= IdLast; ++id)
        if ((ids >> id & 1u) &&
            (source.channelType(id) != Detail::typeTagOf<T>() || dst.channelType(id) != Detail::typeTagOf<T>()))
            throw std::invalid_argument("rescaleSumming: plane channels do not match the sample type");
    // A plane summed into itself reads from a snapshot sharing its channels.
    const SrcPlane snapshot = &source == &dst ? SrcPlane(source) : SrcPlane();
    const SrcPlane& src = &source == &dst ? snapshot : source;

    PlaneWork work;
    for (int id = 1; id <= IdLast; ++id) {
        if (!(ids >> id & 1u))
            continue;
        T value{};
        if (src.channel(id)->isUniform(&value)) {
            DataChannel* out = dst.channelForOverwrite(id);
            out->fillRect(out->rect(), &value);
            continue;
        }
        work.src.push_back(src.channel(id));
        work.dst.push_back(dst.writableChannel(id));
        if (id == IdAlpha) {
            // Alpha goes first, so its coverage is known when the colour is divided by it.
            std::swap(work.src.front(), work.src.back());
            std::swap(work.dst.front(), work.dst.back());
            work.hasAlpha = true;
        }
    }
    if (work.src.empty())
        return;
    const AxisTable cols(s.width, d.width), rows(s.height, d.height);
    const CellTaps colTaps(cols, d.width);
    const double k = cols.scale * rows.scale;
    const int tiles = work.dst.front()->tileCount();
    if (progress)
        progress->setTotal(int32_t(tiles * int(work.src.size())));
    parallel_for(
        0, unsigned(tiles),
        [&](unsigned first, unsigned last) {
            sumPlaneTiles<T>(work, colTaps, rows, k, first, last, progress, clamp);
        },
        1, unsigned(hardware_threads));
}

template void rescaleSumming<unsigned char, PixelPlane, PixelPlane>(const PixelPlane&, PixelPlane&, ProgressData*,
                                                                     bool);
template void rescaleSumming<unsigned short, PixelPlane, PixelPlane>(const PixelPlane&, PixelPlane&, ProgressData*,
                                                                      bool);
template void rescaleSumming<float, PixelPlane, PixelPlane>(const PixelPlane&, PixelPlane&, ProgressData*, bool);
template void rescaleSumming<unsigned char>(const DataChannel&, DataChannel&, ProgressData*, bool);
template void rescaleSumming<unsigned short>(const DataChannel&, DataChannel&, ProgressData*, bool);
template void rescaleSumming<float>(const DataChannel&, DataChannel&, ProgressData*, bool);

} // namespace Vemra::DataStorage
