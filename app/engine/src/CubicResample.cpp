/*
 * Resizes channels and planes of 8-bit, 16-bit or float samples with a separable cubic filter.
 * Each output index of an axis gets an entry of five weights; a band of output rows is summed
 * vertically into float lines, then each line is summed horizontally and stored in the sample
 * type. Workers share out the bands, keep private scratch and write just their own bands. When an
 * axis shrinks to half or less, a box or summing reduction runs instead of the cubic or before it,
 * since the cubic's reach does not widen with the reduction.
 */
#include "engine/CubicResample.h"

#include "Lanes.h"
#include "RowProgress.h"
#include "SampleTraits.h"
#include "datastorage/ChannelTransfer.h"
#include "engine/AreaResample.h"
#include "engine/BoxReduce.h"
#include "kernel/ParallelFor.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <stdexcept>

namespace Vemra::DataStorage {

using Rect = Vemra::Detail::RectT<int>;

namespace {

using Detail::kLanes;
using Detail::rowDone;
using Detail::loadLanes;
using Detail::storeLanes;

constexpr int kBand = 64;

// Weight of a sample at distance x, which must not be negative. The two cubics meet at 0 for x = 1
// and the outer one returns to 0 at x = 2, so there is no jump at either seam. The weight is
// 0.59375 at 0.5 and -0.09375 at 1.5; negative weights are why a sum can leave the range of its
// samples.
float cubicKernel(float x)
{
    if (x < 1.0f)
        return 1.25f * x * x * x - 2.25f * x * x + 1.0f;
    if (x < 2.0f)
        return -0.75f * x * x * x + 3.75f * x * x - 6.0f * x + 3.0f;
    return 0.0f;
}

// Source index of tap k of an entry, repeated at the edges where the entry needs it.
int tapIndex(const CubicTaps& t, int k, int n)
{
    // Tap 2 is the base sample itself. With n = 10 and base = 1, a border entry reads samples 0,
    // 0, 1, 2, 3; without the flag the index is not checked, so border must be set wherever base -
    // 2 or base + 2 leaves the row.
    const int i = t.base - 2 + k;
    return t.border ? std::clamp(i, 0, n - 1) : i;
}

// line[x] = the five source rows, widened to float and weighted by w, summed in tap order
// from 0, lane by lane as the scalar sum would.
template <typename T>
[[gnu::always_inline]] inline void verticalRowBody(const T* s0, const T* s1, const T* s2, const T* s3, const T* s4,
                                                   const float* w, float* __restrict line, int n)
{
    using Detail::widenLanes;
    int x = 0;
    // The nesting fixes the order of additions. Float addition is not associative, so regrouping
    // here and not in the loop below would make a sample depend on whether it falls in a full
    // group of lanes or in the tail.
    for (; x + kLanes <= n; x += kLanes)
        storeLanes(line + x, ((((0.0f + widenLanes(s0 + x) * w[0]) + widenLanes(s1 + x) * w[1]) +
                               widenLanes(s2 + x) * w[2]) +
                              widenLanes(s3 + x) * w[3]) +
                                 widenLanes(s4 + x) * w[4]);
    for (; x < n; ++x)
        line[x] = ((((0.0f + float(s0[x]) * w[0]) + float(s1[x]) * w[1]) + float(s2[x]) * w[2]) +
                   float(s3[x]) * w[3]) +
                  float(s4[x]) * w[4];
}

GRANDISOR_ROW_KERNEL(verticalRow,
                     (const unsigned char* s0, const unsigned char* s1, const unsigned char* s2,
                      const unsigned char* s3, const unsigned char* s4, const float* w, float* line, int n),
                     (s0, s1, s2, s3, s4, w, line, n), verticalRowBody(s0, s1, s2, s3, s4, w, line, n))
GRANDISOR_ROW_KERNEL(verticalRow,
                     (const unsigned short* s0, const unsigned short* s1, const unsigned short* s2,
                      const unsigned short* s3, const unsigned short* s4, const float* w, float* line, int n),
                     (s0, s1, s2, s3, s4, w, line, n), verticalRowBody(s0, s1, s2, s3, s4, w, line, n))
GRANDISOR_ROW_KERNEL(verticalRow,
                     (const float* s0, const float* s1, const float* s2, const float* s3, const float* s4,
                      const float* w, float* line, int n),
                     (s0, s1, s2, s3, s4, w, line, n), verticalRowBody(s0, s1, s2, s3, s4, w, line, n))

// The column entries whose taps all lie inside the row, as columns of bases and weights.
struct InnerColumns {
    // Half-open range of column indices; both equal the column count when every column touches an
    // edge.
    int first = 0, last = 0;
    std::vector<int> start;        // base - 2
    // One array per tap rather than per column, so the weights of eight neighbouring columns for
    // one tap load as one vector.
    std::vector<float> weights[5]; // weights[i][k - first]
};

// Inner column first + k, its taps summed in order from 0.
inline float innerSum(const float* line, const InnerColumns& in, int k)
{
    // k counts from in.first, while start holds positions in the whole line.
    const float* p = line + in.start[size_t(k)];
    return ((((0.0f + p[0] * in.weights[0][size_t(k)]) + p[1] * in.weights[1][size_t(k)]) +
             p[2] * in.weights[2][size_t(k)]) +
            p[3] * in.weights[3][size_t(k)]) +
           p[4] * in.weights[4][size_t(k)];
}

// sums[k] for the inner columns first + k.
void innerSums(const float* line, const InnerColumns& in, float* __restrict sums)
{
    const int n = in.last - in.first;
    for (int k = 0; k < n; ++k)
        sums[k] = innerSum(line, in, k);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same eight columns at a time, each tap gathered from its own position; lane by lane
// the same sums in the same order.
__attribute__((target("avx2"))) void innerSumsAvx2(const float* line, const InnerColumns& in, float* __restrict sums)
{
    const int n = in.last - in.first;
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i start = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.start.data() + k));
        __m256 sum = _mm256_setzero_ps();
        for (int i = 0; i < 5; ++i) {
            // Scale 4 is the size of a float, so lane m reads line[start[k + m] + i]. Enlarging
            // repeats starts: for 3, 3, 4 tap 1 fetches line[4], line[4], line[5], which a
            // contiguous load could not serve.
            const __m256 v = _mm256_i32gather_ps(line + i, start, 4);
            // Multiplied and added in two rounded steps, as innerSum is written; a fused
            // multiply-add would round once and could change the last bit.
            sum = _mm256_add_ps(sum, _mm256_mul_ps(v, _mm256_loadu_ps(in.weights[i].data() + k)));
        }
        _mm256_storeu_ps(sums + k, sum);
    }
    for (; k < n; ++k)
        sums[k] = innerSum(line, in, k);
}
#endif

using InnerSums = void (*)(const float*, const InnerColumns&, float*);

// The AVX2 routine is compiled for that instruction set whatever the rest of the build targets, so
// it must be reached only through this test.
InnerSums pickInnerSums()
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (Vemra::cpuLevel() == Vemra::CpuLevel::Avx2)
        return innerSumsAvx2;
#endif
    return innerSums;
}

// One destination row from one row of vertical sums: the inner columns through `sums`
// (W floats of scratch), the others repeating the row's edge samples.
template <typename T>
void horizontalRow(const float* line, int w, const std::vector<CubicTaps>& cols, const InnerColumns& inner,
                   InnerSums sumInner, float* sums, T* __restrict target, bool clamp)
{
    const int W = int(cols.size());
    // The slow way, for columns near the ends, where each tap index is clamped. When inner is
    // empty, the first loop below handles all W columns.
    auto edge = [&](int k) {
        const CubicTaps& t = cols[size_t(k)];
        float sum = 0.0f;
        for (int i = 0; i < 5; ++i)
            sum += line[tapIndex(t, i, w)] * t.weights[i];
        target[k] = Detail::storeSample<T>(sum, clamp);
    };
    for (int k = 0; k < inner.first; ++k)
        edge(k);
    // Sums are written from index 0, not from inner.first, hence the shift when they are stored.
    sumInner(line, inner, sums);
    for (int k = inner.first; k < inner.last; ++k)
        target[k] = Detail::storeSample<T>(sums[k - inner.first], clamp);
    for (int k = inner.last; k < W; ++k)
        edge(k);
}

// Channels of one size, resampled to one size.
using ChannelPairs = std::vector<std::pair<const DataChannel*, DataChannel*>>;

// What the workers share. The references name objects owned by cubicPasses or its caller, so a Job
// must not outlive that call.
struct Job {
    const ChannelPairs& channels;
    ISize from, to;
    const std::vector<CubicTaps>& cols;
    const std::vector<CubicTaps>& rows;
    const InnerColumns& inner;
    InnerSums sumInner;
    ProgressData* progress;
    bool clamp;
};

// Bands first .. last - 1 of every channel; false when cancelled.
template <typename T>
bool runBands(const Job& job, unsigned first, unsigned last)
{
    const int w = job.from.width, h = job.from.height;
    const int W = job.to.width, H = job.to.height;
    // The source rows one band reaches, read in one rectangle: rows have ascending bases, so
    // the first row's first tap and the last row's last one bound it.
    auto reach = [&](int j0, int j1) {
        // The upper end is exclusive, hence the + 1. When 100 rows become 200, band 1 holds rows
        // 64 to 127 with bases 31 to 63, so it reads source rows [29, 66).
        return std::pair(tapIndex(job.rows[size_t(j0)], 0, h), tapIndex(job.rows[size_t(j1 - 1)], 4, h) + 1);
    };
    // Scratch for the tallest band, left uninitialised: every band writes what it reads.
    size_t tallest = 0;
    for (unsigned v = first; v < last; ++v) {
        const auto [r0, r1] = reach(int(v) * kBand, std::min(int(v) * kBand + kBand, H));
        tallest = std::max(tallest, size_t(r1 - r0));
    }
    const auto source = std::make_unique_for_overwrite<T[]>(size_t(w) * tallest);
    const auto vertical = std::make_unique_for_overwrite<float[]>(size_t(w) * kBand);
    const auto out = std::make_unique_for_overwrite<T[]>(size_t(W) * kBand);
    const auto sums = std::make_unique_for_overwrite<float[]>(size_t(W));
    for (const auto& [src, dst] : job.channels) {
        for (unsigned v = first; v < last; ++v) {
            const int j0 = int(v) * kBand, j1 = std::min(j0 + kBand, H);
            const auto [r0, r1] = reach(j0, j1);
            getData(*src, {0, r0, w, r1}, source.get(), unsigned(size_t(w) * sizeof(T)), 1);
            auto rowPtr = [&, top = r0](int r) { return source.get() + size_t(r - top) * size_t(w); };
            // All w source columns are summed, because the horizontal pass may read any of them.
            for (int j = j0; j < j1; ++j) {
                const CubicTaps& t = job.rows[size_t(j)];
                verticalRow(rowPtr(tapIndex(t, 0, h)), rowPtr(tapIndex(t, 1, h)), rowPtr(tapIndex(t, 2, h)),
                            rowPtr(tapIndex(t, 3, h)), rowPtr(tapIndex(t, 4, h)), t.weights,
                            vertical.get() + size_t(j - j0) * size_t(w), w);
                // A destination row counts once in each pass, which the totals set in
                // rescaleBSpline allow for with their factor 2.
                if (!rowDone(job.progress))
                    return false;
            }
            for (int j = j0; j < j1; ++j) {
                horizontalRow(vertical.get() + size_t(j - j0) * size_t(w), w, job.cols, job.inner, job.sumInner,
                              sums.get(), out.get() + size_t(j - j0) * size_t(W), job.clamp);
                if (!rowDone(job.progress))
                    return false;
            }
            // Written when the whole band is ready, so a cancelled run leaves a band of a channel
            // either written or untouched.
            setData(*dst, {0, j0, W, j1}, out.get(), unsigned(size_t(W) * sizeof(T)), 1);
        }
    }
    return true;
}

// Both passes for channels of the same size; each worker takes the same bands of every
// channel, so its scratch serves them all.
template <typename T>
void cubicPasses(const ChannelPairs& channels, ProgressData* progress, bool clamp, int firstRow, int lastRow)
{
    // The list must not be empty, and all pairs must have the sizes of the first, since one set of
    // taps serves them all.
    const ISize from = channels.front().first->size(), to = channels.front().second->size();
    std::vector<CubicTaps> cols, rows;
    computeCubicTaps(cols, from.width, to.width);
    computeCubicTaps(rows, from.height, to.height);
    // Bases ascend, so the entries whose taps all lie inside form one run.
    InnerColumns inner;
    inner.last = int(cols.size());
    while (inner.first < inner.last && cols[size_t(inner.first)].border)
        ++inner.first;
    while (inner.last > inner.first && cols[size_t(inner.last - 1)].border)
        --inner.last;
    for (int k = inner.first; k < inner.last; ++k) {
        inner.start.push_back(cols[size_t(k)].base - 2);
        for (int i = 0; i < 5; ++i)
            inner.weights[i].push_back(cols[size_t(k)].weights[i]);
    }
    const Job job{channels, from, to, cols, rows, inner, pickInnerSums(), progress, clamp};
    // A row's sums do not depend on its band: the bands of a part of the rows give that part's
    // rows exactly as the whole run does.
    const unsigned firstBand = unsigned(firstRow / kBand), bands = unsigned((lastRow + kBand - 1) / kBand);
    parallel_for(firstBand, bands, [&](unsigned first, unsigned last) { runBands<T>(job, first, last); }, 1,
                 unsigned(hardware_threads));
}

} // namespace

// Fills one entry per output index; a negative destSize gives none. Output centres are mapped onto
// source centres: with 4 samples going to 8, output 4 sits at 4.5 * 4 / 8 - 0.5 = 1.75, which is
// base 1 and fraction 0.75. sourceSize is expected to be at least 1.
void computeCubicTaps(std::vector<CubicTaps>& taps, int32_t sourceSize, int32_t destSize)
{
    taps.resize(size_t(std::max(destSize, 0)));
    for (int32_t i = 0; i < destSize; ++i) {
        // Held at 0 because the first outputs of an enlargement fall left of the first centre;
        // they then take the first sample unchanged. It also makes the cast below round down.
        const float pos = std::max(((float(i) + 0.5f) * float(sourceSize)) / float(destSize) - 0.5f, 0.0f);
        const int32_t base = int32_t(pos);
        const float frac = pos - float(base);
        CubicTaps& t = taps[size_t(i)];
        // Tap k lies |frac + 2 - k| from the position. For frac = 0.5 the weights are 0, -0.09375,
        // 0.59375, 0.59375, -0.09375, which add up to 1. Tap 0 is at distance 2 or more, so its
        // weight is 0, though its sample is still read.
        for (int k = 0; k < 5; ++k)
            t.weights[k] = cubicKernel(std::fabs(frac + 2.0f - float(k)));
        t.base = base;
        // With 10 source samples, bases 2 to 7 have all their taps inside the row.
        t.border = base < 2 || base >= sourceSize - 2;
    }
}

// Takes the first road that fits: a fill for a uniform source, the direct cubic when both axes
// stay above half size, an exact box reduction, a summing reduction, or a reduction followed by
// the cubic. The order matters, as each later test relies on the earlier ones having failed.
template <typename T>
void rescaleBSpline(const DataChannel* source, DataChannel* dst, ProgressData* progress, bool clamp)
{
    if (!source || !dst || source->type() != Detail::typeTagOf<T>() || dst->type() != Detail::typeTagOf<T>())
        throw std::invalid_argument("rescaleBSpline: channel type does not match the sample type");
    ProgressStage stage(progress);
    const int W = dst->size().width, H = dst->size().height;
    if (W <= 0 || H <= 0)
        return;
    int w = source->size().width, h = source->size().height;
    if (w <= 0 || h <= 0)
        throw std::invalid_argument("rescaleBSpline: empty source for a non-empty destination");
    // Share of the progress given to the reducing pass when the cubic follows it.
    const double preShare = (W < w / 2 || H < h / 2) ? 0.25 : 0.0;

    T value{};
    if (source->isUniform(&value)) {
        dst->fillRect(dst->rect(), &value);
        return;
    }
    // A channel resampled into itself reads from a shared snapshot of its tiles.
    const DataChannel snapshot = source == dst ? DataChannel(*source) : DataChannel();
    const DataChannel* src = source == dst ? &snapshot : source;

    std::optional<DataChannel> reduced;
    // Halves are integers: a width of 100 going to 51 stays with the direct cubic, while 50 enters
    // here. One such axis is enough, whatever the other does.
    if (!(w / 2 < W && h / 2 < H)) {
        // Whole factors of at least 1, and the sizes they lead to, rounded up. 1000 x 100 going to
        // 300 x 200 has factors 3 and 1 and an intermediate size of 334 x 100.
        const int fx = std::max(w / W, 1), fy = std::max(h / H, 1);
        const int rw = (w + fx - 1) / fx, rh = (h + fy - 1) / fy;
        // Whole boxes give the destination exactly, as 100 to 50 does with factor 2. 101 to 50
        // does not, since factor 2 gives 51, and goes on to the summing test.
        if (rw == W && rh == H) {
            reduceBoxed<T>(src, dst, fx, fy, progress);
            return;
        }
        if (W <= w && H <= h) {
            rescaleSumming<T>(*src, *dst, progress, clamp);
            return;
        }
        // Here one axis shrinks and the other grows. The intermediate starts as a copy to get the
        // source's sample type, then takes the source's place for the cubic.
        reduced.emplace(*src);
        reduced->resize({rw, rh}, false);
        if (progress)
            progress->nextStage(preShare);
        rescaleSumming<T>(*src, *reduced, progress, clamp);
        // The cubic must not read an intermediate that a cancelled reduction left unfinished.
        if (progress && progress->canceled.load())
            return;
        src = &*reduced;
        w = rw;
        h = rh;
    }
    if (progress) {
        if (!progress->isFlat())
            progress->nextStage(1.0 - preShare);
        progress->setTotal(2 * H);
    }
    cubicPasses<T>({{src, dst}}, progress, clamp, 0, H);
}

// The same roads for all channels of a plane, so one set of taps and of worker buffers serves them
// together. The constraint keeps DataChannel sources out of this overload.
template <typename T, typename SrcPlane, typename DstPlane>
    requires(!std::is_same_v<SrcPlane, DataChannel>)
void rescaleBSpline(const SrcPlane* source, DstPlane* dst, ProgressData* progress, bool clamp, Rect part)
{
    if (!source || !dst)
        throw std::invalid_argument("rescaleBSpline: missing plane");
    // Bit id of the mask stands for channel id; ids start at 1, so bit 0 is not looked at.
    const unsigned mask = source->channelMask(MaskAllSlots);
    for (int id = 1; id <= IdLast; ++id)
        if ((mask >> id & 1u) &&
            (source->channelType(id) != Detail::typeTagOf<T>() || dst->channelType(id) != Detail::typeTagOf<T>()))
            throw std::invalid_argument("rescaleBSpline: plane channels do not match the sample type");
    ProgressStage stage(progress);
    const int W = dst->size().width, H = dst->size().height;
    if (W <= 0 || H <= 0)
        return;
    int w = source->size().width, h = source->size().height;
    if (w <= 0 || h <= 0)
        throw std::invalid_argument("rescaleBSpline: empty source for a non-empty destination");
    const double preShare = (W < w / 2 || H < h / 2) ? 0.25 : 0.0;
    // A plane resampled into itself reads from a snapshot sharing its channels.
    const SrcPlane snapshot = source == dst ? SrcPlane(*source) : SrcPlane();
    const SrcPlane* src = source == dst ? &snapshot : source;

    std::vector<int> ids;
    // Uniform channels are settled here in full, whatever the part; the others go on to filtering.
    // In a self-resample the values come from the snapshot, as dst is already being written.
    for (int id = 1; id <= IdLast; ++id) {
        if (!(mask >> id & 1u))
            continue;
        T value{};
        if (src->channel(id)->isUniform(&value)) {
            DataChannel* out = dst->channelForOverwrite(id);
            out->fillRect(out->rect(), &value);
        } else {
            ids.push_back(id);
        }
    }
    if (ids.empty())
        return;
    const bool staged = progress && !progress->isFlat();

    std::optional<SrcPlane> reduced;
    if (!(w / 2 < W && h / 2 < H)) {
        const int fx = std::max(w / W, 1), fy = std::max(h / H, 1);
        const int rw = (w + fx - 1) / fx, rh = (h + fy - 1) / fy;
        if (rw == W && rh == H) {
            for (int id : ids) {
                if (staged)
                    progress->nextStage(1.0 / double(ids.size()));
                reduceBoxed<T>(src->channel(id), dst->writableChannel(id), fx, fy, progress);
                if (progress && progress->canceled.load())
                    return;
            }
            return;
        }
        if (W <= w && H <= h) {
            rescaleSumming<T, SrcPlane, DstPlane>(*src, *dst, progress, clamp);
            return;
        }
        reduced.emplace(*src);
        reduced->resize({rw, rh}, false);
        if (progress)
            progress->nextStage(preShare);
        rescaleSumming<T, SrcPlane, SrcPlane>(*src, *reduced, progress, clamp);
        if (progress && progress->canceled.load())
            return;
        src = &*reduced;
    }
    // The part matters only on this last road; the reductions that returned above work on the
    // whole destination. Its rows are cut to the destination, and its columns are not used, as
    // rows are computed at full width. An empty part stands for everything.
    const int firstRow = part.isEmpty() ? 0 : std::clamp(part.y0, 0, H);
    const int lastRow = part.isEmpty() ? H : std::clamp(part.y1, firstRow, H);
    if (progress) {
        if (staged)
            progress->nextStage(1.0 - preShare);
        progress->setTotal(int32_t(2 * int64_t(ids.size()) * (lastRow - firstRow)));
    }
    ChannelPairs channels;
    // A full run writes every sample. With a part, the rows outside its bands are not written
    // here, so the channel is taken as writable instead of for overwrite.
    for (int id : ids)
        channels.emplace_back(src->channel(id), part.isEmpty() ? dst->channelForOverwrite(id) : dst->writableChannel(id));
    cubicPasses<T>(channels, progress, clamp, firstRow, lastRow);
}

template void rescaleBSpline<unsigned char, PixelPlane, PixelPlane>(const PixelPlane*, PixelPlane*, ProgressData*,
                                                                     bool, Rect);
template void rescaleBSpline<unsigned short, PixelPlane, PixelPlane>(const PixelPlane*, PixelPlane*, ProgressData*,
                                                                      bool, Rect);
template void rescaleBSpline<float, PixelPlane, PixelPlane>(const PixelPlane*, PixelPlane*, ProgressData*, bool,
                                                             Rect);

// The source rectangle read by the taps of the outputs in part, for a direct cubic between the two
// sizes, which must be positive unless part is empty. Going from 10 to 20 columns, outputs 8 to 11
// have bases 3 to 5, so columns [1, 8) are returned.
Rect cubicSourcePart(ISize from, ISize to, Rect part)
{
    if (part.isEmpty())
        return {};
    std::vector<CubicTaps> cols, rows;
    computeCubicTaps(cols, from.width, to.width);
    computeCubicTaps(rows, from.height, to.height);
    const auto span = [](const std::vector<CubicTaps>& taps, int first, int last, int n) {
        // At least one entry is kept, so a part outside the destination gives the reach of the
        // nearest output instead of an index out of bounds.
        first = std::clamp(first, 0, int(taps.size()) - 1);
        last = std::clamp(last, first + 1, int(taps.size()));
        return std::pair(tapIndex(taps[size_t(first)], 0, n), tapIndex(taps[size_t(last - 1)], 4, n) + 1);
    };
    const auto [x0, x1] = span(cols, part.x0, part.x1, from.width);
    const auto [y0, y1] = span(rows, part.y0, part.y1, from.height);
    return {x0, y0, x1, y1};
}
template void rescaleBSpline<unsigned char>(const DataChannel*, DataChannel*, ProgressData*, bool);
template void rescaleBSpline<unsigned short>(const DataChannel*, DataChannel*, ProgressData*, bool);
template void rescaleBSpline<float>(const DataChannel*, DataChannel*, ProgressData*, bool);

} // namespace Vemra::DataStorage
