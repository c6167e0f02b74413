#include "engine/AreaResample.h"

#include "SampleTraits.h"
#include "kernel/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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
    std::vector<double> weight;
    double scale = 1.0;

    // Double precision keeps the positions exact enough for 16-bit data on long axes.
    AxisTable(int n, int m) : cell(size_t(n)), weight(size_t(n)), scale(double(m) / double(n))
    {
        for (int i = 0; i < n; ++i) {
            const double pos = double(i) * scale;
            // Rounding may put pos on m for huge n; such a sample belongs wholly to the last cell.
            const int c = std::min(int(pos), m - 1);
            cell[size_t(i)] = c;
            weight[size_t(i)] = std::min((double(c + 1) - pos) / scale, 1.0);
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

template <typename T>
void sumTiles(const DataChannel& src, DataChannel& dst, const AxisTable& cols, const AxisTable& rows, double k,
              unsigned first, unsigned last, ProgressData* progress, bool clamp)
{
    const ISize s = src.size(), d = dst.size();
    const int across = dst.sizeInTiles().width, srcAcross = src.sizeInTiles().width;
    // Sums in double: single precision loses a level on 16-bit data over large footprints.
    std::vector<double> acc(size_t(kTile) * kTile);
    DataChannel::TileReadOnly reader(&src);
    for (unsigned t = first; t < last; ++t) {
        const int x0 = int(t % unsigned(across)) * kTile, y0 = int(t / unsigned(across)) * kTile;
        const int x1 = std::min(x0 + kTile, d.width), y1 = std::min(y0 + kTile, d.height);
        if (x0 >= x1 || y0 >= y1)
            continue;
        const auto [sx0, sx1] = sourceSpan(x0, x1, s.width, d.width);
        const auto [sy0, sy1] = sourceSpan(y0, y1, s.height, d.height);
        std::fill(acc.begin(), acc.end(), 0.0);
        auto add = [&](int cx, int cy, double v) {
            if (cx >= x0 && cx < x1 && cy >= y0 && cy < y1)
                acc[size_t(cx - x0) + size_t(cy - y0) * kTile] += v;
        };
        for (int ty = sy0 / kTile; ty * kTile < sy1; ++ty) {
            for (int tx = sx0 / kTile; tx * kTile < sx1; ++tx) {
                reader.switchTo(ty * srcAcross + tx);
                const T* tile = static_cast<const T*>(reader.data());
                const int rowEnd = std::min(sy1, ty * kTile + kTile), colEnd = std::min(sx1, tx * kTile + kTile);
                for (int j = std::max(sy0, ty * kTile); j < rowEnd; ++j) {
                    const int cy = rows.cell[size_t(j)];
                    const double wy = rows.weight[size_t(j)];
                    const T* line = tile + size_t(j - ty * kTile) * kTile;
                    const int left = tx * kTile;
                    for (int i = std::max(sx0, tx * kTile); i < colEnd; ++i) {
                        const double v = double(line[i - left]);
                        const int cx = cols.cell[size_t(i)];
                        const double wx = cols.weight[size_t(i)];
                        add(cx, cy, v * wx * wy);
                        add(cx + 1, cy, v * (1.0 - wx) * wy);
                        add(cx, cy + 1, v * wx * (1.0 - wy));
                        add(cx + 1, cy + 1, v * (1.0 - wx) * (1.0 - wy));
                    }
                }
            }
        }
        {
            DataChannel::TileReadWrite writer(&dst, int(t), 0);
            T* out = static_cast<T*>(writer.data());
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    out[size_t(x - x0) + size_t(y - y0) * kTile] =
                        Detail::storeSample<T>(acc[size_t(x - x0) + size_t(y - y0) * kTile] * k, clamp);
        }
        if (progress) {
            progress->step();
            if (progress->canceled.load())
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

template void rescaleSumming<unsigned char>(const DataChannel&, DataChannel&, ProgressData*, bool);
template void rescaleSumming<unsigned short>(const DataChannel&, DataChannel&, ProgressData*, bool);
template void rescaleSumming<float>(const DataChannel&, DataChannel&, ProgressData*, bool);

} // namespace Vemra::DataStorage
