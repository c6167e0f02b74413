#include "engine/AreaResample.h"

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

// Destination columns a source row may reach beyond a tile's on either side: the source
// span starts and ends one sample outside the footprints, which is less than two cells.
constexpr int kSpill = 2;
constexpr int kRowSums = kTile + 2 * kSpill + 1;

// Sums the source samples reaching destination area a into acc (64 x 64, tile layout),
// each weighted by its overlap; with an alpha channel, colour is first multiplied by
// alpha / alphaFull. Separable: each source row is first summed into destination columns
// (rowSums, one row of kRowSums per source row of one tile row, kSpill columns before a.x0),
// then every row sum is spread over the one or two destination rows it covers.
template <typename T>
void accumulate(const DataChannel& src, const DataChannel* alpha, double alphaFull, const AxisTable& cols,
                const AxisTable& rows, const TileArea& a, int dstW, int dstH, std::vector<double>& acc,
                std::vector<double>& rowSums)
{
    const ISize s = src.size();
    const int srcAcross = src.sizeInTiles().width;
    const auto [sx0, sx1] = sourceSpan(a.x0, a.x1, s.width, dstW);
    const auto [sy0, sy1] = sourceSpan(a.y0, a.y1, s.height, dstH);
    const int tileW = a.x1 - a.x0;
    std::fill(acc.begin(), acc.end(), 0.0);
    DataChannel::TileReadOnly reader(&src);
    std::optional<DataChannel::TileReadOnly> alphaReader;
    if (alpha)
        alphaReader.emplace(alpha);
    for (int ty = sy0 / kTile; ty * kTile < sy1; ++ty) {
        const int rowBegin = std::max(sy0, ty * kTile), rowEnd = std::min(sy1, ty * kTile + kTile);
        std::fill(rowSums.begin(), rowSums.begin() + size_t(rowEnd - rowBegin) * kRowSums, 0.0);
        for (int tx = sx0 / kTile; tx * kTile < sx1; ++tx) {
            reader.switchTo(ty * srcAcross + tx);
            const T* tile = static_cast<const T*>(reader.data());
            const T* alphaTile = nullptr;
            if (alpha) {
                alphaReader->switchTo(ty * srcAcross + tx);
                alphaTile = static_cast<const T*>(alphaReader->data());
            }
            const int left = tx * kTile, colBegin = std::max(sx0, left), colEnd = std::min(sx1, left + kTile);
            for (int j = rowBegin; j < rowEnd; ++j) {
                double* sums = rowSums.data() + size_t(j - rowBegin) * kRowSums + kSpill - a.x0;
                const size_t rowStart = size_t(j - ty * kTile) * kTile - size_t(left);
                // Cells ascend by at most one per source sample, so the two running sums
                // (the current cell and the share spilling into the next) stay in registers.
                int cell = cols.cell[size_t(colBegin)];
                double here = 0.0, next = 0.0;
                for (int i = colBegin; i < colEnd; ++i) {
                    double v = double(tile[rowStart + size_t(i)]);
                    if (alphaTile)
                        v *= double(alphaTile[rowStart + size_t(i)]) / alphaFull;
                    if (cols.cell[size_t(i)] != cell) {
                        sums[cell] += here;
                        here = next;
                        next = 0.0;
                        ++cell;
                    }
                    here += v * cols.weight[size_t(i)];
                    next += v * cols.rest[size_t(i)];
                }
                sums[cell] += here;
                sums[cell + 1] += next;
            }
        }
        for (int j = rowBegin; j < rowEnd; ++j) {
            const double* sums = rowSums.data() + size_t(j - rowBegin) * kRowSums + kSpill;
            const int cy = rows.cell[size_t(j)];
            const double wy = rows.weight[size_t(j)], rest = rows.rest[size_t(j)];
            if (cy >= a.y0 && cy < a.y1) {
                double* out = acc.data() + size_t(cy - a.y0) * kTile;
                for (int c = 0; c < tileW; ++c)
                    out[c] += sums[c] * wy;
            }
            if (cy + 1 >= a.y0 && cy + 1 < a.y1) {
                double* out = acc.data() + size_t(cy + 1 - a.y0) * kTile;
                for (int c = 0; c < tileW; ++c)
                    out[c] += sums[c] * rest;
            }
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
void sumTiles(const DataChannel& src, DataChannel& dst, const AxisTable& cols, const AxisTable& rows, double k,
              unsigned first, unsigned last, ProgressData* progress, bool clamp)
{
    std::vector<double> acc(size_t(kTile) * kTile), rowSums(size_t(kTile) * kRowSums);
    for (unsigned t = first; t < last; ++t) {
        const TileArea a = tileArea(t, dst);
        if (a.x0 >= a.x1 || a.y0 >= a.y1)
            continue;
        accumulate<T>(src, nullptr, 1.0, cols, rows, a, dst.size().width, dst.size().height, acc, rowSums);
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
void sumPlaneTiles(const PlaneWork& work, const AxisTable& cols, const AxisTable& rows, double k, unsigned first,
                   unsigned last, ProgressData* progress, bool clamp)
{
    constexpr double full = alphaFullScale<T>();
    const DataChannel& shape = *work.dst.front();
    const int dw = shape.size().width, dh = shape.size().height;
    std::vector<double> acc(size_t(kTile) * kTile), coverage(size_t(kTile) * kTile), rowSums(size_t(kTile) * kRowSums);
    const DataChannel* alpha = work.hasAlpha ? work.src.front() : nullptr;
    for (unsigned t = first; t < last; ++t) {
        const TileArea a = tileArea(t, shape);
        if (a.x0 >= a.x1 || a.y0 >= a.y1)
            continue;
        for (size_t c = 0; c < work.src.size(); ++c) {
            const bool isAlpha = work.hasAlpha && c == 0;
            const bool weighted = work.hasAlpha && !isAlpha;
            accumulate<T>(*work.src[c], weighted ? alpha : nullptr, full, cols, rows, a, dw, dh, acc, rowSums);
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
    const double k = cols.scale * rows.scale;
    const int tiles = dst.tileCount();
    if (progress)
        progress->setTotal(tiles);
    parallel_for(
        0, unsigned(tiles),
        [&](unsigned first, unsigned last) {
            sumTiles<T>(src, dst, cols, rows, k, first, last, progress, clamp);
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
    const double k = cols.scale * rows.scale;
    const int tiles = work.dst.front()->tileCount();
    if (progress)
        progress->setTotal(int32_t(tiles * int(work.src.size())));
    parallel_for(
        0, unsigned(tiles),
        [&](unsigned first, unsigned last) {
            sumPlaneTiles<T>(work, cols, rows, k, first, last, progress, clamp);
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
