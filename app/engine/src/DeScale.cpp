#include "engine/DeScale.h"

#include "FloatPlane.h"
#include "Lanes.h"
#include "ReductionTaps.h"
#include "RowProgress.h"
#include "SampleTraits.h"
#include "datastorage/Logging.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/PlaneTransfer.h"
#include "engine/CubicResample.h"
#include "kernel/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Vemra::DataStorage {

namespace {

using Rect = Vemra::Detail::RectT<int>;
using Plane = Detail::FloatPlane;
using Detail::AxisTaps;
using Detail::rowDone;

int roundHalfAway(float v) { return int(v >= 0.0f ? v + 0.5f : v - 0.5f); }

struct BlockGrid {
    int outW, outH;
    int n;
    int blockW, blockH;
};

BlockGrid gridFor(ISize size, float f, int blockEdge)
{
    BlockGrid g{};
    g.outW = std::max(roundHalfAway(f * float(size.width)), 1);
    g.outH = std::max(roundHalfAway(f * float(size.height)), 1);
    g.n = std::max(roundHalfAway(std::log(f) / -0.6931472f), 0);
    if (blockEdge > 0) {
        g.blockW = std::min(blockEdge, g.outW);
        g.blockH = std::min(blockEdge, g.outH);
        return g;
    }
    int b = int(1024.0f * f);
    if (b < 2)
        b = 1;
    const int across = size.width / b, down = size.height / b;
    g.blockW = across >= 2 ? (g.outW + across - 1) / across : g.outW;
    g.blockH = down >= 2 ? (g.outH + down - 1) / down : g.outH;
    return g;
}

// The output areas to compute, in reading order: the blocks of the grid, each cut to `part`
// (all of them for an empty part).
std::vector<Rect> areasOf(const BlockGrid& g, const Rect& part)
{
    std::vector<Rect> areas;
    for (int D = 0; D < g.outH; D += g.blockH)
        for (int F = 0; F < g.outW; F += g.blockW) {
            Rect area{F, D, std::min(F + g.blockW, g.outW), std::min(D + g.blockH, g.outH)};
            if (!part.isEmpty())
                area = area.intersected(part);
            if (!area.isEmpty())
                areas.push_back(area);
        }
    return areas;
}

// Both roads' taps of the whole image on each axis.
struct Taps {
    AxisTaps lumaX, lumaY, chromaX, chromaY;

    Taps(ISize size, const BlockGrid& g, float s)
        : lumaX(Detail::lumaTaps(size.width, g.outW, g.n, s)), lumaY(Detail::lumaTaps(size.height, g.outH, g.n, s)),
          chromaX(Detail::cubicTaps(size.width, g.outW)), chromaY(Detail::cubicTaps(size.height, g.outH))
    {
    }

    // The source samples [lo, hi) that outputs [a, b) of an axis read on either road.
    static std::pair<int, int> reach(const AxisTaps& luma, const AxisTaps& chroma, int a, int b)
    {
        int lo = luma.first[size_t(a)], hi = lo;
        for (int i = a; i < b; ++i) {
            lo = std::min({lo, luma.first[size_t(i)], chroma.first[size_t(i)]});
            hi = std::max({hi, luma.end(i), chroma.end(i)});
        }
        return {lo, hi};
    }
    Rect source(const Rect& area) const
    {
        const auto [x0, x1] = reach(lumaX, chromaX, area.x0, area.x1);
        const auto [y0, y1] = reach(lumaY, chromaY, area.y0, area.y1);
        return {x0, y0, x1, y1};
    }
};

// out[x] = sum over t of w[t] rows[t][x], summed in order of t.
inline void weightedRowsBody(const float* const* rows, const float* w, int taps, float* __restrict out, int n)
{
    using namespace Detail;
    int x = 0;
    for (; x + kLanes <= n; x += kLanes) {
        Lanes acc = splat(w[0]) * loadLanes(rows[0] + x);
        for (int t = 1; t < taps; ++t)
            acc = acc + splat(w[t]) * loadLanes(rows[t] + x);
        storeLanes(out + x, acc);
    }
    for (; x < n; ++x) {
        float acc = w[0] * rows[0][x];
        for (int t = 1; t < taps; ++t)
            acc = acc + w[t] * rows[t][x];
        out[x] = acc;
    }
}

GRANDISOR_ROW_KERNEL(weightedRows, (const float* const* rows, const float* w, int taps, float* __restrict out, int n),
                     (rows, w, taps, out, n), weightedRowsBody(rows, w, taps, out, n))

struct Scratch {
    Plane Y, Cb, Cr, across, luma, cb, cr;
    std::vector<const float*> rows;
};

// Output `area` of one plane whose samples cover source `from`: the y taps over its rows,
// then the x taps along each row. One progress step per output row.
bool filterArea(const Plane& src, const Rect& from, const AxisTaps& tx, const AxisTaps& ty, const Rect& area,
                Scratch& s, Plane& out, ProgressData* progress)
{
    const int cols = area.width(), rows = area.height();
    s.across.resize(src.w, rows);
    for (int i = 0; i < rows; ++i) {
        const int y = area.y0 + i, taps = ty.count(y);
        s.rows.resize(size_t(taps));
        for (int t = 0; t < taps; ++t)
            s.rows[size_t(t)] = src.row(ty.first[size_t(y)] + t - from.y0);
        weightedRows(s.rows.data(), ty.of(y), taps, s.across.row(i), src.w);
        if (!rowDone(progress))
            return false;
    }
    out.resize(cols, rows);
    for (int i = 0; i < rows; ++i) {
        const float* line = s.across.row(i) - from.x0;
        float* o = out.row(i);
        for (int j = 0; j < cols; ++j) {
            const int x = area.x0 + j, taps = tx.count(x);
            const float* w = tx.of(x);
            const float* v = line + tx.first[size_t(x)];
            float acc = w[0] * v[0];
            for (int t = 1; t < taps; ++t)
                acc = acc + w[t] * v[t];
            o[j] = acc;
        }
    }
    return true;
}

// The pixels of one area in the work format: float gray, or RGB in the source's type.
template <typename T>
struct AreaResult {
    std::vector<float> gray;
    std::vector<T> rgb;
};

// One output area: its source read, its planes filtered, its pixels left in `result`. False
// when cancelled.
template <typename T>
bool reduceArea(const PixelPlane& src, const PixelFormat& format, const Taps& taps, bool rgb, const Rect& area,
                Scratch& s, AreaResult<T>& r, ProgressData* progress)
{
    const Rect from = taps.source(area);
    const int sw = from.width(), sh = from.height();
    const size_t pixels = size_t(sw) * size_t(sh), out = size_t(area.width()) * size_t(area.height());
    if (!rgb) {
        s.Y.resize(sw, sh);
        tGetData(src, from, s.Y.v.data(), unsigned(size_t(sw) * sizeof(float)), format);
        if (!filterArea(s.Y, from, taps.lumaX, taps.lumaY, area, s, s.luma, progress))
            return false;
        r.gray.resize(out);
        for (size_t i = 0; i < out; ++i)
            r.gray[i] = std::clamp(s.luma.v[i], 0.0f, 1.0f);
        return true;
    }
    std::vector<T>& result = r.rgb;
    result.resize(std::max(pixels, out) * 3);
    tGetData(src, from, result.data(), unsigned(size_t(sw) * 3 * sizeof(T)), format);
    s.Y.resize(sw, sh);
    s.Cb.resize(sw, sh);
    s.Cr.resize(sw, sh);
    for (size_t i = 0; i < pixels; ++i) {
        const float r = float(result[3 * i]), g = float(result[3 * i + 1]), b = float(result[3 * i + 2]);
        s.Y.v[i] = 0.299f * r + 0.587f * g + 0.114f * b;
        s.Cb.v[i] = -0.16874f * r - 0.33126f * g + 0.5f * b;
        s.Cr.v[i] = 0.5f * r - 0.41869f * g - 0.08131f * b;
    }
    if (!filterArea(s.Cb, from, taps.chromaX, taps.chromaY, area, s, s.cb, progress)
        || !filterArea(s.Cr, from, taps.chromaX, taps.chromaY, area, s, s.cr, progress)
        || !filterArea(s.Y, from, taps.lumaX, taps.lumaY, area, s, s.luma, progress))
        return false;
    for (size_t i = 0; i < out; ++i) {
        const float l = s.luma.v[i], cb = s.cb.v[i], cr = s.cr.v[i];
        T* p = &result[3 * i];
        p[0] = Detail::storeSample<T>(l + 1.402f * cr, true);
        p[1] = Detail::storeSample<T>(l - 0.34414f * cb - 0.71414f * cr, true);
        p[2] = Detail::storeSample<T>(l + 1.772f * cb, true);
    }
    return true;
}

// The areas run on the worker pool in waves of a few per thread; each wave's results are then
// written in reading order on this thread (areas share tiles of the destination). Areas do not
// depend on each other, so neither the waves nor the thread count change a byte.
template <typename T>
void reduceBlocks(const PixelPlane& src, PixelPlane& dst, ProgressData* progress, const BlockGrid& g, float s, bool rgb,
                  const Rect& part)
{
    const int ids[] = {IdRed, IdGreen, IdBlue};
    const PixelFormat format = rgb ? PixelFormat(ids, size_t(3), Detail::typeTagOf<T>()) : PixelFormat(MaskGray, TypeFloat);
    const Taps taps(src.size(), g, s);
    const std::vector<Rect> areas = areasOf(g, part);
    if (progress) {
        int64_t rows = 0;
        for (const Rect& a : areas)
            rows += int64_t(a.height()) * (rgb ? 3 : 1);
        progress->setTotal(int32_t(std::min<int64_t>(rows, INT32_MAX)));
    }
    const size_t wave = size_t(2 * hardware_threads);
    std::vector<AreaResult<T>> results(std::min(wave, areas.size()));
    for (size_t first = 0; first < areas.size(); first += wave) {
        const size_t count = std::min(wave, areas.size() - first);
        parallel_for(
            0, unsigned(count),
            [&](unsigned a, unsigned b) {
                Scratch scratch;
                for (unsigned k = a; k < b; ++k)
                    if (!reduceArea<T>(src, format, taps, rgb, areas[first + k], scratch, results[k], progress))
                        return;
            },
            1, unsigned(hardware_threads));
        if (progress && progress->canceled.load())
            return;
        for (size_t k = 0; k < count; ++k) {
            const Rect& area = areas[first + k];
            if (rgb)
                tSetData(dst, area, results[k].rgb.data(), unsigned(size_t(area.width()) * 3 * sizeof(T)), format);
            else
                tSetData(dst, area, results[k].gray.data(), unsigned(size_t(area.width()) * sizeof(float)), format);
        }
    }
}

template <typename T>
void resampleAlpha(const PixelPlane& src, PixelPlane& dst, ProgressData* progress)
{
    rescaleBSpline<T>(src.channel(IdAlpha), dst.channelForOverwrite(IdAlpha), progress, std::is_floating_point_v<T>);
}

template <typename T>
void reduceTyped(const PixelPlane& src, PixelPlane& dst, ProgressData* progress, const BlockGrid& g, float s, bool rgb,
                 const Rect& part)
{
    if (src.hasChannel(IdAlpha)) {
        const double alphaShare = 1.0 / double(src.channelCount());
        if (progress)
            progress->nextStage(alphaShare);
        resampleAlpha<T>(src, dst, progress);
        if (progress && progress->canceled.load())
            return;
        if (progress)
            progress->nextStage(1.0 - alphaShare);
    }
    ProgressStage blocks(progress);
    reduceBlocks<T>(src, dst, progress, g, s, rgb, part);
}

} // namespace

void resampleCatmullRom(std::vector<float>& scratch, const float* src, int sw, int sh, float* dst, int dw, int dh,
                        ProgressData* progress)
{
    const AxisTaps tx = Detail::cubicTaps(sw, dw), ty = Detail::cubicTaps(sh, dh);
    scratch.resize(size_t(sw) * size_t(dh));
    if (progress)
        progress->setTotal(dh);
    std::vector<const float*> rows;
    for (int i = 0; i < dh; ++i) {
        const int taps = ty.count(i);
        rows.resize(size_t(taps));
        for (int t = 0; t < taps; ++t)
            rows[size_t(t)] = src + size_t(ty.first[size_t(i)] + t) * size_t(sw);
        weightedRows(rows.data(), ty.of(i), taps, scratch.data() + size_t(i) * size_t(sw), sw);
        if (!rowDone(progress))
            return;
    }
    for (int y = 0; y < dh; ++y)
        for (int j = 0; j < dw; ++j) {
            const float* w = tx.of(j);
            const float* v = scratch.data() + size_t(y) * size_t(sw) + size_t(tx.first[size_t(j)]);
            float acc = w[0] * v[0];
            for (int t = 1; t < tx.count(j); ++t)
                acc = acc + w[t] * v[t];
            dst[size_t(y) * size_t(dw) + size_t(j)] = acc;
        }
}

bool DeScale(const PixelPlane& src, PixelPlane& dst, ProgressData* progress, float scale, float sharpness, Rect part,
             int blockEdge)
{
    qCDebug(logCategoryDs, "*** DeScale with sharp=%f scale=%f ***", double(sharpness), double(scale));
    const unsigned colour = src.channelMask(MaskColor);
    const bool gray = colour == MaskGray, rgb = colour == MaskRGB;
    if (!gray && !rgb)
        return false;
    const int type = src.channelType(0);
    if (type != TypeUInt8 && type != TypeUInt16 && type != TypeFloat)
        throw std::invalid_argument("Reduction supports 8-bit, 16-bit and float samples only");
    if (!(scale > 0.0f && scale < 1.0f))
        throw std::invalid_argument("Reduction needs a scale between 0 and 1");
    const ISize size = src.size();
    if (size.width <= 0 || size.height <= 0)
        throw std::invalid_argument("Reduction of an empty image");
    const float s = std::clamp(sharpness, 1.9f, 6.0f);

    ProgressStage stage(progress);
    const BlockGrid g = gridFor(size, scale, blockEdge);
    PixelPlane result(src.pixelFormat(MaskAllSlots), {g.outW, g.outH}, src.profile());
    if (type == TypeUInt8)
        reduceTyped<unsigned char>(src, result, progress, g, s, rgb, part);
    else if (type == TypeUInt16)
        reduceTyped<unsigned short>(src, result, progress, g, s, rgb, part);
    else
        reduceTyped<float>(src, result, progress, g, s, rgb, part);
    dst.swap(result);
    return true;
}

ISize deScaleSize(ISize size, float scale)
{
    const BlockGrid g = gridFor(size, scale, 0);
    return {g.outW, g.outH};
}

Rect deScaleSourcePart(ISize size, float scale, Rect part)
{
    if (part.isEmpty() || size.width <= 0 || size.height <= 0)
        return {};
    const BlockGrid g = gridFor(size, scale, 0);
    // Which samples the taps name does not depend on the sharpness.
    const Taps taps(size, g, 6.0f);
    Rect reach;
    for (const Rect& area : areasOf(g, part)) {
        const Rect from = taps.source(area);
        reach = reach.isEmpty() ? from
                                : Rect{std::min(reach.x0, from.x0), std::min(reach.y0, from.y0), std::max(reach.x1, from.x1),
                                       std::max(reach.y1, from.y1)};
    }
    return reach;
}

} // namespace Vemra::DataStorage
