/*
 * Shrinks an image by a factor between 0 and 1, filtering luma and chroma with different taps.
 * DeScale checks the input, takes output size and blocks from gridFor, fills a new plane and swaps
 * it into dst. Alpha goes through rescaleBSpline; colour goes through reduceBlocks, whose threads
 * each turn one strip of output at a time into finished samples in a buffer, which the calling
 * thread then writes. Taps are computed for the whole image, so the way the output is cut does not
 * change the samples. The size and source-region queries at the end use the same grid and taps.
 */
#include "engine/DeScale.h"

#include "FloatPlane.h"
#include "Lanes.h"
#include "ReductionTaps.h"
#include "RowProgress.h"
#include "SampleTraits.h"
#include "datastorage/ChannelTransfer.h"
#include "datastorage/ElementConvert.h"
#include "datastorage/Logging.h"
#include "datastorage/PixelFormat.h"
#include "engine/CubicResample.h"
#include "kernel/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vemra::DataStorage {

namespace {

using Rect = Vemra::Detail::RectT<int>;
using Detail::AxisTaps;
using Detail::rowDone;

template <typename T>
using Buffer = Detail::UnsetBuffer<T>;
using Plane = Detail::FloatPlane;

int roundHalfAway(float v) { return int(v >= 0.0f ? v + 0.5f : v - 0.5f); }

// Output size and block size, both in output samples, with n, the scale as a rounded number of
// halvings, which goes to the luma taps.
struct BlockGrid {
    int outW, outH;
    int n;
    int blockW, blockH;
};

// Needs f > 0, as its logarithm is taken. A positive blockEdge fixes the block size; otherwise it
// follows from the source size. For a non-empty source, output and block sides are at least 1,
// which the loops in areasOf need in order to advance.
BlockGrid gridFor(ISize size, float f, int blockEdge)
{
    BlockGrid g{};
    g.outW = std::max(roundHalfAway(f * float(size.width)), 1);
    g.outH = std::max(roundHalfAway(f * float(size.height)), 1);
    // The divisor is minus the natural logarithm of 2, so this is -log2(f), rounded: 0.25 gives 2,
    // 0.3 gives 1.74 and so 2, 0.8 gives 0.32 and so 0.
    g.n = std::max(roundHalfAway(std::log(f) / -0.6931472f), 0);
    if (blockEdge > 0) {
        g.blockW = std::min(blockEdge, g.outW);
        g.blockH = std::min(blockEdge, g.outH);
        return g;
    }
    int b = int(1024.0f * f);
    // Keeps the divisor below from being 0 at very small scales.
    if (b < 2)
        b = 1;
    // A width of 4000 at scale 0.25 has b = 256, which fits 15 times, so the 1000 output columns
    // are cut into blocks of 67, rounded up so that 15 blocks cover them all. An axis that holds
    // fewer than two is not split.
    const int across = size.width / b, down = size.height / b;
    g.blockW = across >= 2 ? (g.outW + across - 1) / across : g.outW;
    g.blockH = down >= 2 ? (g.outH + down - 1) / down : g.outH;
    return g;
}

// Output rows computed together: a strip's buffers stay in a core's cache, and the strips of
// a block share its columns.
constexpr int kStripRows = 32;

// The output areas to compute, in reading order: the blocks of the grid, each cut to `part`
// (all of them for an empty part) and into strips of kStripRows rows.
std::vector<Rect> areasOf(const BlockGrid& g, const Rect& part)
{
    std::vector<Rect> areas;
    for (int D = 0; D < g.outH; D += g.blockH)
        for (int F = 0; F < g.outW; F += g.blockW) {
            Rect block{F, D, std::min(F + g.blockW, g.outW), std::min(D + g.blockH, g.outH)};
            if (!part.isEmpty())
                block = block.intersected(part);
            if (block.isEmpty())
                continue;
            // Strips are counted from the top of the cut block, not from multiples of 32, so a
            // part moves their borders: a block cut to rows [10, 77) gives strips starting at 10,
            // 42 and 74.
            for (int y = block.y0; y < block.y1; y += kStripRows)
                areas.push_back({block.x0, y, block.x1, std::min(y + kStripRows, block.y1)});
        }
    return areas;
}

// Both roads' taps of the whole image on each axis.
struct Taps {
    // Indexed by output position in the whole image. The luma taps depend on n and the sharpness,
    // the chroma taps on the two sizes alone.
    AxisTaps lumaX, lumaY, chromaX, chromaY;

    Taps(ISize size, const BlockGrid& g, float s)
        : lumaX(Detail::lumaTaps(size.width, g.outW, g.n, s)), lumaY(Detail::lumaTaps(size.height, g.outH, g.n, s)),
          chromaX(Detail::cubicTaps(size.width, g.outW)), chromaY(Detail::cubicTaps(size.height, g.outH))
    {
    }

    // The source samples [lo, hi) that outputs [a, b) of an axis read on either road.
    static std::pair<int, int> reach(const AxisTaps& luma, const AxisTaps& chroma, int a, int b)
    {
        // One read serves Y, Cb and Cr, so the range covers both roads. It must hold at least one
        // output, since a is looked up before the loop.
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
        // Tap 0 starts the sum, so there must be at least one tap. The tail below adds in the same
        // order, which lets a column get its value from either loop.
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

// BT.601 luma and chroma of planar samples, in the samples' own units, without offsets.
template <typename T>
inline void lumaChromaBody(const T* r, const T* g, const T* b, float* __restrict y, float* __restrict cb,
                           float* __restrict cr, int n)
{
    using namespace Detail;
    // Each set of chroma weights adds up to 0, so gray samples give practically no chroma, and
    // chroma can be negative. For R, G, B = 200, 100, 50 the results are Y = 124.2, Cb = -41.874
    // and Cr = 54.0655.
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const Lanes R = widenLanes(r + i), G = widenLanes(g + i), B = widenLanes(b + i);
        storeLanes(y + i, splat(0.299f) * R + splat(0.587f) * G + splat(0.114f) * B);
        storeLanes(cb + i, splat(-0.16874f) * R - splat(0.33126f) * G + splat(0.5f) * B);
        storeLanes(cr + i, splat(0.5f) * R - splat(0.41869f) * G - splat(0.08131f) * B);
    }
    for (; i < n; ++i) {
        const float R = float(r[i]), G = float(g[i]), B = float(b[i]);
        y[i] = 0.299f * R + 0.587f * G + 0.114f * B;
        cb[i] = -0.16874f * R - 0.33126f * G + 0.5f * B;
        cr[i] = 0.5f * R - 0.41869f * G - 0.08131f * B;
    }
}

GRANDISOR_ROW_KERNEL(lumaChroma,
                     (const unsigned char* r, const unsigned char* g, const unsigned char* b, float* __restrict y,
                      float* __restrict cb, float* __restrict cr, int n),
                     (r, g, b, y, cb, cr, n), lumaChromaBody(r, g, b, y, cb, cr, n))
GRANDISOR_ROW_KERNEL(lumaChroma,
                     (const unsigned short* r, const unsigned short* g, const unsigned short* b, float* __restrict y,
                      float* __restrict cb, float* __restrict cr, int n),
                     (r, g, b, y, cb, cr, n), lumaChromaBody(r, g, b, y, cb, cr, n))
GRANDISOR_ROW_KERNEL(lumaChroma,
                     (const float* r, const float* g, const float* b, float* __restrict y, float* __restrict cb,
                      float* __restrict cr, int n),
                     (r, g, b, y, cb, cr, n), lumaChromaBody(r, g, b, y, cb, cr, n))

// Eight computed samples stored as storeSample<T>(v, true) stores each of them.
template <typename T>
[[gnu::always_inline]] inline void storeLanesAs(T* p, Detail::Lanes v)
{
    using namespace Detail;
    using Ints = int __attribute__((vector_size(32)));
    if constexpr (std::is_floating_point_v<T>) {
        // A NaN fails both comparisons and stays NaN, whereas the integer branch below turns it
        // into 0.
        v = v < splat(0.0f) ? splat(0.0f) : (splat(1.0f) < v ? splat(1.0f) : v);
        storeLanes(p, v);
    } else {
        const Lanes top = splat(float(std::numeric_limits<T>::max()));
        // Half is added first because the conversion truncates, so 199.6 becomes 200. The upper
        // limit comes before the narrowing cast, so for 8-bit samples 300 ends as 255 instead of
        // wrapping.
        Lanes up = (v > splat(0.0f) ? v : splat(0.0f)) + splat(0.5f);
        up = up < top ? up : top;
        const Ints whole = __builtin_convertvector(up, Ints);
        for (int k = 0; k < kLanes; ++k)
            p[k] = T(whole[k]);
    }
}

// RGB from BT.601 luma and chroma, stored as storeSample<T>(v, true) stores them.
template <typename T>
inline void rgbBody(const float* l, const float* cb, const float* cr, T* __restrict r, T* __restrict g,
                    T* __restrict b, int n)
{
    using namespace Detail;
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const Lanes L = loadLanes(l + i), B = loadLanes(cb + i), R = loadLanes(cr + i);
        // Undoes the matrix of lumaChroma: Y = 124.2, Cb = -41.874, Cr = 54.0655 give back 200,
        // 100 and 50 once rounded. Luma and chroma are filtered apart and may combine to a colour
        // outside the range, which is why the store has to limit.
        storeLanesAs(r + i, L + splat(1.402f) * R);
        storeLanesAs(g + i, L - splat(0.34414f) * B - splat(0.71414f) * R);
        storeLanesAs(b + i, L + splat(1.772f) * B);
    }
    for (; i < n; ++i) {
        r[i] = storeSample<T>(l[i] + 1.402f * cr[i], true);
        g[i] = storeSample<T>(l[i] - 0.34414f * cb[i] - 0.71414f * cr[i], true);
        b[i] = storeSample<T>(l[i] + 1.772f * cb[i], true);
    }
}

GRANDISOR_ROW_KERNEL(rgbOf,
                     (const float* l, const float* cb, const float* cr, unsigned char* __restrict r,
                      unsigned char* __restrict g, unsigned char* __restrict b, int n),
                     (l, cb, cr, r, g, b, n), rgbBody(l, cb, cr, r, g, b, n))
GRANDISOR_ROW_KERNEL(rgbOf,
                     (const float* l, const float* cb, const float* cr, unsigned short* __restrict r,
                      unsigned short* __restrict g, unsigned short* __restrict b, int n),
                     (l, cb, cr, r, g, b, n), rgbBody(l, cb, cr, r, g, b, n))
GRANDISOR_ROW_KERNEL(rgbOf,
                     (const float* l, const float* cb, const float* cr, float* __restrict r, float* __restrict g,
                      float* __restrict b, int n),
                     (l, cb, cr, r, g, b, n), rgbBody(l, cb, cr, r, g, b, n))

// What one thread reuses from block to block.
template <typename T>
struct Scratch {
    Buffer<T> samples;
    // Y, Cb and Cr hold the source as float, across the output of the vertical pass, and luma, cb
    // and cr the filtered area. Each filterArea call overwrites across, so nothing may be kept
    // there between calls.
    Plane Y, Cb, Cr, across, luma, cb, cr;
    std::vector<const float*> rows;
};

// Output `area` of one plane whose samples cover source `from`: the y taps over its rows,
// then the x taps along each row. One progress step per output row.
template <typename T>
bool filterArea(const Plane& src, const Rect& from, const AxisTaps& tx, const AxisTaps& ty, const Rect& area,
                Scratch<T>& s, Plane& out, ProgressData* progress)
{
    const int cols = area.width(), rows = area.height();
    // All source columns are kept, because the x taps of the area reach beyond its own columns.
    // Progress is counted in this pass alone.
    s.across.resize(src.w, rows);
    for (int i = 0; i < rows; ++i) {
        const int y = area.y0 + i, taps = ty.count(y);
        s.rows.resize(size_t(taps));
        // ty.first names a row of the whole image; taking off from.y0 makes it a row of src.
        for (int t = 0; t < taps; ++t)
            s.rows[size_t(t)] = src.row(ty.first[size_t(y)] + t - from.y0);
        weightedRows(s.rows.data(), ty.of(y), taps, s.across.row(i), src.w);
        if (!rowDone(progress))
            return false;
    }
    out.resize(cols, rows);
    // Four rows at a time: four sums in flight instead of one chain of additions.
    const size_t stride = size_t(src.w);
    // Rows of across lie src.w samples apart, so v[stride + t] is the sample below v[t]. Each of
    // the four sums adds its taps in the order of the single-row loop further down, so a row's
    // values do not depend on which loop handles it.
    int i = 0;
    for (; i + 4 <= rows; i += 4) {
        // Moved back by from.x0 so that whole-image columns index the line: with from.x0 = 29, a
        // first tap of 31 reads the third stored sample.
        const float* line = s.across.row(i) - from.x0;
        for (int j = 0; j < cols; ++j) {
            const int x = area.x0 + j, taps = tx.count(x);
            const float* w = tx.of(x);
            const float* v = line + tx.first[size_t(x)];
            float a0 = w[0] * v[0], a1 = w[0] * v[stride], a2 = w[0] * v[2 * stride], a3 = w[0] * v[3 * stride];
            for (int t = 1; t < taps; ++t) {
                a0 = a0 + w[t] * v[t];
                a1 = a1 + w[t] * v[stride + size_t(t)];
                a2 = a2 + w[t] * v[2 * stride + size_t(t)];
                a3 = a3 + w[t] * v[3 * stride + size_t(t)];
            }
            out.row(i)[j] = a0;
            out.row(i + 1)[j] = a1;
            out.row(i + 2)[j] = a2;
            out.row(i + 3)[j] = a3;
        }
    }
    for (; i < rows; ++i) {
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

// One output area: its source read, its planes filtered, its samples left planar in
// `result` in the source's type (gray converted as the image store converts float samples,
// on its portable path, which rounds alike wherever a sample falls in a run). False when
// cancelled.
template <typename T>
bool reduceArea(const PixelPlane& src, const Taps& taps, bool rgb, const Rect& area, Scratch<T>& s,
                Buffer<T>& result, ProgressData* progress)
{
    constexpr int tag = Detail::typeTagOf<T>();
    const Rect from = taps.source(area);
    const int sw = from.width(), sh = from.height();
    const size_t pixels = size_t(sw) * size_t(sh), out = size_t(area.width()) * size_t(area.height());
    const unsigned stride = unsigned(size_t(sw) * sizeof(T));
    s.Y.resize(sw, sh);
    s.samples.resize(pixels * (rgb ? 3 : 1));
    // Gray is converted to float, filtered with the luma taps and cut to 0..1 before it is
    // converted back. RGB instead stays in its own units and is limited when it is stored.
    if (!rgb) {
        getData(*src.channel(IdGray), from, s.samples.data(), stride, 1);
        convertElements(s.Y.v.data(), s.samples.data(), TypeFloat, tag, int32_t(pixels));
        if (!filterArea(s.Y, from, taps.lumaX, taps.lumaY, area, s, s.luma, progress))
            return false;
        for (size_t i = 0; i < out; ++i)
            s.luma.v[i] = std::clamp(s.luma.v[i], 0.0f, 1.0f);
        result.resize(out);
        convertElementsAtLevel(0, result.data(), s.luma.v.data(), tag, TypeFloat, int32_t(out));
        return true;
    }
    // The three planes lie one after another in samples, with no gaps between rows, so lumaChroma
    // can take all pixels as a single run. IdRed + c needs the red, green and blue ids to be
    // consecutive.
    T* planes[3];
    for (int c = 0; c < 3; ++c) {
        planes[c] = s.samples.data() + size_t(c) * pixels;
        getData(*src.channel(IdRed + c), from, planes[c], stride, 1);
    }
    s.Cb.resize(sw, sh);
    s.Cr.resize(sw, sh);
    lumaChroma(planes[0], planes[1], planes[2], s.Y.v.data(), s.Cb.v.data(), s.Cr.v.data(), int(pixels));
    // Three planes are filtered, so each output row makes three progress steps, as the total in
    // reduceBlocks expects.
    if (!filterArea(s.Cb, from, taps.chromaX, taps.chromaY, area, s, s.cb, progress)
        || !filterArea(s.Cr, from, taps.chromaX, taps.chromaY, area, s, s.cr, progress)
        || !filterArea(s.Y, from, taps.lumaX, taps.lumaY, area, s, s.luma, progress))
        return false;
    // Stored plane by plane; reduceBlocks relies on plane c starting at c * out.
    result.resize(out * 3);
    T* red = result.data();
    rgbOf(s.luma.v.data(), s.cb.v.data(), s.cr.v.data(), red, red + out, red + 2 * out, int(out));
    return true;
}

// The areas run on the worker pool in waves of a few per thread, each thread taking the next
// area of the wave until none is left, its reads on its own thread; each wave's results are
// then written in reading order on this thread (areas share tiles of the destination, and
// threads that took turns writing would wait on each other); strips are small, so a read or
// a write of one stays on its thread instead of waking others. Areas do not depend on each
// other, so neither the waves nor the thread count change a byte.
template <typename T>
void reduceBlocks(const PixelPlane& src, PixelPlane& dst, ProgressData* progress, const BlockGrid& g, float s, bool rgb,
                  const Rect& part)
{
    const Taps taps(src.size(), g, s);
    const std::vector<Rect> areas = areasOf(g, part);
    if (areas.empty())
        return;
    if (progress) {
        // Summed in 64 bits and capped, so the total cannot overflow on a very large image.
        int64_t rows = 0;
        for (const Rect& a : areas)
            rows += int64_t(a.height()) * (rgb ? 3 : 1);
        progress->setTotal(int32_t(std::min<int64_t>(rows, INT32_MAX)));
    }
    const int planes = rgb ? 3 : 1;
    DataChannel* channels[3] = {};
    for (int c = 0; c < planes; ++c)
        channels[c] = dst.writableChannel(rgb ? IdRed + c : IdGray);
    // With 8 threads and 300 areas the waves hold 128, 128 and 44 areas. The finished samples
    // waiting to be written never exceed one wave.
    const size_t wave = std::min(size_t(16 * hardware_threads), areas.size());
    const unsigned lanes = unsigned(std::min<size_t>(size_t(hardware_threads), wave));
    // One result buffer per place in the wave, reused by the next wave, and one scratch per lane,
    // so no two lanes write to the same memory.
    std::vector<Buffer<T>> results(wave);
    std::vector<Scratch<T>> scratch(lanes);
    for (size_t first = 0; first < areas.size(); first += wave) {
        const size_t count = std::min(wave, areas.size() - first);
        // Starts again for each wave. Each increment hands out an index once, and a lane that gets
        // count or more stops, which also covers a last wave with fewer areas than lanes.
        std::atomic<size_t> next{0};
        parallel_for(
            0, lanes,
            [&](unsigned a, unsigned b) {
                for (unsigned lane = a; lane < b; ++lane)
                    for (size_t k = next++; k < count; k = next++)
                        if (!reduceArea<T>(src, taps, rgb, areas[first + k], scratch[lane], results[k], progress))
                            return;
            },
            1, lanes);
        // After a cancel some results of this wave may be missing or stale, so none of them is
        // written; earlier waves are already in the channels.
        if (progress && progress->canceled.load())
            return;
        for (size_t k = 0; k < count; ++k) {
            const Rect& area = areas[first + k];
            const size_t out = size_t(area.width()) * size_t(area.height());
            for (int c = 0; c < planes; ++c)
                setData(*channels[c], area, results[k].data() + size_t(c) * out,
                        unsigned(size_t(area.width()) * sizeof(T)), 1);
        }
    }
}

// Alpha uses neither the grid nor the part: the whole channel is resampled to the size of dst.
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
        // Alpha gets one channel's share of the progress: 0.25 for RGB with alpha, which leaves
        // 0.75 for the colour channels.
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

// Returns false with dst untouched when the colour channels are neither gray nor RGB; a wrong
// sample type, scale or empty image throws. The part limits which colour areas are computed, while
// the result keeps the full output size; an empty part means all of it. A cancelled run still
// returns true and leaves an unfinished result in dst, so callers have to look at the progress
// object.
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
    // Written as a negation so that a NaN scale is refused too.
    if (!(scale > 0.0f && scale < 1.0f))
        throw std::invalid_argument("Reduction needs a scale between 0 and 1");
    const ISize size = src.size();
    if (size.width <= 0 || size.height <= 0)
        throw std::invalid_argument("Reduction of an empty image");
    const float s = std::clamp(sharpness, 1.9f, 6.0f);

    ProgressStage stage(progress);
    const BlockGrid g = gridFor(size, scale, blockEdge);
    // Built apart from dst, so src and dst may be the same plane and an exception before the swap
    // leaves dst as it was.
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

// The block edge does not enter the output size, so 0 gives the size DeScale produces with any
// edge. At scale 0.5, 1001 x 667 gives 501 x 334.
ISize deScaleSize(ISize size, float scale)
{
    const BlockGrid g = gridFor(size, scale, 0);
    return {g.outW, g.outH};
}

// Bounds the source samples that the colour taps read for part; alpha is not considered. An empty
// part gives an empty rectangle here, whereas DeScale takes it as the whole output.
Rect deScaleSourcePart(ISize size, float scale, Rect part)
{
    if (part.isEmpty() || size.width <= 0 || size.height <= 0)
        return {};
    const BlockGrid g = gridFor(size, scale, 0);
    // Which samples the taps name does not depend on the sharpness.
    const Taps taps(size, g, 6.0f);
    Rect reach;
    // The union depends on the outputs covered and not on how the grid cuts them, so it also holds
    // for a DeScale call with another block edge.
    for (const Rect& area : areasOf(g, part)) {
        const Rect from = taps.source(area);
        // The first area replaces the empty rectangle instead of being joined with it, so the
        // corners of the empty one do not widen the result.
        reach = reach.isEmpty() ? from
                                : Rect{std::min(reach.x0, from.x0), std::min(reach.y0, from.y0), std::max(reach.x1, from.x1),
                                       std::max(reach.y1, from.y1)};
    }
    return reach;
}

} // namespace Vemra::DataStorage
