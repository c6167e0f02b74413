#include "engine/Denoise.h"

#include "FloatPlane.h"
#include "Lanes.h"
#include "SampleTraits.h"
#include "datastorage/GaussianBlur.h"
#include "datastorage/Logging.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/PlaneTransfer.h"
#include "datastorage/SimdConvert.h"
#include "kernel/ParallelFor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace Vemra::DataStorage {

namespace {

using Rect = Vemra::Detail::RectT<int>;
using Detail::kLanes;
using Detail::Lanes;
using Detail::loadLanes;
using Detail::splat;
using Detail::storeLanes;
constexpr int kWindow = 4; // the mean's window reaches 4 pixels each way
constexpr int kTile = 64;   // the image store's tile edge
constexpr int kPiece = 256; // largest piece one worker denoises at a time

using Plane = Detail::FloatPlane;

struct GaussTaps {
    std::vector<float> g, d;
};

GaussTaps gaussTaps(float s)
{
    GaussTaps t;
    auto e = [s](double x) { return std::exp(-x * x / (2.0 * double(s) * double(s))); };
    for (int j = 0; j < 13; ++j) {
        const double g = (e(j) + e(j + 0.5) + e(j - 0.5)) / 3.0;
        if (g < 0.00001)
            break;
        t.g.push_back(float(g));
        t.d.push_back(float(-j * e(j) / (double(s) * double(s))));
    }
    return t;
}

void gaussianBlur(const Plane& src, Plane& dst, float sigma, BlurScratch& s)
{
    dst.resize(src.w, src.h);
    gaussianBlur(src.v.data(), src.w, src.h, sigma, sigma, dst.v.data(), s);
}

// out[x] = k in[x], or out[x] += k in[x] when `add`; lane by lane as the scalar loop would.
[[gnu::always_inline]] inline void addScaledBody(float* __restrict out, const float* __restrict in, float k, int n,
                                                 bool add)
{
    int x = 0;
    if (add) {
        for (; x + kLanes <= n; x += kLanes)
            storeLanes(out + x, loadLanes(out + x) + k * loadLanes(in + x));
        for (; x < n; ++x)
            out[x] += k * in[x];
    } else {
        for (; x + kLanes <= n; x += kLanes)
            storeLanes(out + x, k * loadLanes(in + x));
        for (; x < n; ++x)
            out[x] = k * in[x];
    }
}

// out[x] = k (a[x] - b[x]), or out[x] += k (a[x] - b[x]) when `add`.
[[gnu::always_inline]] inline void addScaledDifferenceBody(float* __restrict out, const float* a, const float* b,
                                                           float k, int n, bool add)
{
    int x = 0;
    if (add) {
        for (; x + kLanes <= n; x += kLanes)
            storeLanes(out + x, loadLanes(out + x) + k * (loadLanes(a + x) - loadLanes(b + x)));
        for (; x < n; ++x)
            out[x] += k * (a[x] - b[x]);
    } else {
        for (; x + kLanes <= n; x += kLanes)
            storeLanes(out + x, k * (loadLanes(a + x) - loadLanes(b + x)));
        for (; x < n; ++x)
            out[x] = k * (a[x] - b[x]);
    }
}

GRANDISOR_ROW_KERNEL(addScaled, (float* __restrict out, const float* __restrict in, float k, int n, bool add),
                     (out, in, k, n, add), addScaledBody(out, in, k, n, add))
GRANDISOR_ROW_KERNEL(addScaledDifference,
                     (float* __restrict out, const float* a, const float* b, float k, int n, bool add),
                     (out, a, b, k, n, add), addScaledDifferenceBody(out, a, b, k, n, add))

// Row y of p extended by r repeated samples on each side.
void extendRow(const Plane& p, int y, int r, std::vector<float>& ext)
{
    const float* row = p.row(y);
    std::fill(ext.begin(), ext.begin() + r, row[0]);
    std::copy(row, row + p.w, ext.begin() + r);
    std::fill(ext.begin() + r + p.w, ext.end(), row[p.w - 1]);
}

// gx and gy of the pre-smoothed plane: Gaussian across, derivative along each axis; the
// plane's edge samples repeat outwards.
void gradients(const Plane& p, const GaussTaps& t, Plane& sv, Plane& sh, Plane& gx, Plane& gy)
{
    const int r = int(t.g.size()) - 1, w = p.w, h = p.h;
    sv.resize(w, h);
    sh.resize(w, h);
    gx.resize(w, h);
    gy.resize(w, h);
    std::vector<float> ext(size_t(w) + 2 * size_t(r));
    if (r == 0) { // a Gaussian too narrow to reach a neighbour sees no gradient
        std::fill(gx.v.begin(), gx.v.end(), 0.0f);
        std::fill(gy.v.begin(), gy.v.end(), 0.0f);
    }
    for (int y = 0; y < h; ++y) {
        for (int j = -r; j <= r; ++j)
            addScaled(sv.row(y), p.row(std::clamp(y + j, 0, h - 1)), t.g[size_t(std::abs(j))], w, j > -r);
        extendRow(p, y, r, ext);
        for (int j = -r; j <= r; ++j)
            addScaled(sh.row(y), ext.data() + r + j, t.g[size_t(std::abs(j))], w, j > -r);
    }
    for (int y = 0; y < h; ++y) {
        extendRow(sv, y, r, ext);
        for (int j = 1; j <= r; ++j)
            addScaledDifference(gx.row(y), ext.data() + r - j, ext.data() + r + j, t.d[size_t(j)], w, j > 1);
        for (int j = 1; j <= r; ++j)
            addScaledDifference(gy.row(y), sh.row(std::clamp(y - j, 0, h - 1)),
                                sh.row(std::clamp(y + j, 0, h - 1)), t.d[size_t(j)], w, j > 1);
    }
}

// A plane with zero columns on both sides, so a row of lanes may reach kWindow samples
// left and kWindow + kLanes right of the plane without a test.
constexpr int kPadLeft = kWindow, kPadRight = kWindow + kLanes;

struct PaddedPlane {
    int w = 0, h = 0, stride = 0;
    std::vector<float> v;
    void resize(int width, int height)
    {
        w = width;
        h = height;
        stride = width + kPadLeft + kPadRight;
        v.resize(size_t(stride) * size_t(height));
        for (int y = 0; y < height; ++y) {
            std::fill_n(row(y) - kPadLeft, kPadLeft, 0.0f);
            std::fill_n(row(y) + width, kPadRight, 0.0f);
        }
    }
    float* row(int y) { return v.data() + size_t(y) * size_t(stride) + kPadLeft; }
    const float* row(int y) const { return v.data() + size_t(y) * size_t(stride) + kPadLeft; }
};

[[gnu::always_inline]] inline Lanes weightOf(const Lanes& t)
{
    const Lanes nearWeight = 0.3536f * t * t + 0.9664f * t + 1.0f;
    const Lanes farWeight = 0.2592f * t + 0.6464f;
    return t > -1.0f ? nearWeight : (t > -2.4938f ? farWeight : Lanes{});
}

// Everything the weighted means of one piece read. `inside` is one padded row: 1 over the
// piece's columns, 0 in the pads, so neighbours beyond the left or right edge drop out of
// the sums of weights as the zero pads drop out of the weighted sums.
struct MeansInput {
    PaddedPlane L, Cb, Cr, gxx, gyy, gxy, inside;
    float kL = 0.0f, kC = 0.0f;
};

// The weighted means of pixels x0 .. x1 - 1 of row y into out*[x - x0]; the outputs hold x1 - x0
// rounded up to whole lanes. A neighbour's weight depends on the offset only through dx^2, dx dy
// and dy^2, so the offsets (dx, dy) and (-dx, -dy) share one.
// Clipped: some window reaches past the left or right edge of the plane, so the inside mask
// must weigh the sums of weights; elsewhere every neighbour counts.
template <bool Rgb, bool Clipped>
[[gnu::always_inline]] inline void meansRowBody(const MeansInput& in, int y, int x0, int x1, float* outL,
                                                float* outCb, float* outCr)
{
    const int h = in.L.h;
    const float* inside = in.inside.row(0);
    for (int x = x0; x < x1; x += kLanes) {
        Lanes sxx{}, syy{}, sxy{};
        for (int qy = std::max(y - 1, 0); qy <= std::min(y + 1, h - 1); ++qy) {
            const float *a = in.gxx.row(qy) + x, *b = in.gyy.row(qy) + x, *c = in.gxy.row(qy) + x;
            sxx += loadLanes(a - 1) + loadLanes(a) + loadLanes(a + 1);
            syy += loadLanes(b - 1) + loadLanes(b) + loadLanes(b + 1);
            sxy += loadLanes(c - 1) + loadLanes(c) + loadLanes(c + 1);
        }
        // The centre has q = 0 and weight 1, so no sum of weights is 0.
        Lanes sumL = loadLanes(in.L.row(y) + x), wL = splat(1.0f);
        Lanes sumCb{}, sumCr{}, wC{};
        if constexpr (Rgb) {
            sumCb = loadLanes(in.Cb.row(y) + x);
            sumCr = loadLanes(in.Cr.row(y) + x);
            wC = splat(1.0f);
        }
        for (int dy = 0; dy <= kWindow; ++dy) {
            const bool below = y + dy < h, above = y - dy >= 0;
            for (int dx = dy == 0 ? 1 : -kWindow; dx <= kWindow; ++dx) {
                const Lanes q = float(dx * dx) * sxx + float(2 * dx * dy) * sxy + float(dy * dy) * syy;
                const Lanes weightL = weightOf(q * -in.kL);
                Lanes weightC{};
                if constexpr (Rgb)
                    weightC = weightOf(q * -in.kC);
                for (const int side : {1, -1}) {
                    if (!(side > 0 ? below : above))
                        continue;
                    const int yy = y + side * dy, o = x + side * dx;
                    sumL += weightL * loadLanes(in.L.row(yy) + o);
                    if constexpr (Rgb) {
                        sumCb += weightC * loadLanes(in.Cb.row(yy) + o);
                        sumCr += weightC * loadLanes(in.Cr.row(yy) + o);
                    }
                    if constexpr (Clipped) {
                        const Lanes m = loadLanes(inside + o);
                        wL += weightL * m;
                        if constexpr (Rgb)
                            wC += weightC * m;
                    } else {
                        wL += weightL;
                        if constexpr (Rgb)
                            wC += weightC;
                    }
                }
            }
        }
        storeLanes(outL + (x - x0), sumL / wL);
        if constexpr (Rgb) {
            storeLanes(outCb + (x - x0), sumCb / wC);
            storeLanes(outCr + (x - x0), sumCr / wC);
        }
    }
}

GRANDISOR_ROW_KERNEL(meansRowGray, (const MeansInput& in, int y, int x0, int x1, float* outL),
                     (in, y, x0, x1, outL), meansRowBody<false, false>(in, y, x0, x1, outL, nullptr, nullptr))
GRANDISOR_ROW_KERNEL(meansRowGrayClipped, (const MeansInput& in, int y, int x0, int x1, float* outL),
                     (in, y, x0, x1, outL), meansRowBody<false, true>(in, y, x0, x1, outL, nullptr, nullptr))
GRANDISOR_ROW_KERNEL(meansRowRgb,
                     (const MeansInput& in, int y, int x0, int x1, float* outL, float* outCb, float* outCr),
                     (in, y, x0, x1, outL, outCb, outCr),
                     meansRowBody<true, false>(in, y, x0, x1, outL, outCb, outCr))
GRANDISOR_ROW_KERNEL(meansRowRgbClipped,
                     (const MeansInput& in, int y, int x0, int x1, float* outL, float* outCb, float* outCr),
                     (in, y, x0, x1, outL, outCb, outCr),
                     meansRowBody<true, true>(in, y, x0, x1, outL, outCb, outCr))

// What every piece of one run shares.
struct Run {
    const PixelPlane& src;
    PixelPlane& copy;
    GaussTaps taps;
    float preSigma;
    float kL, kC;
    int reach;
    bool rgb;
    PixelFormat format;
    ProgressData* progress;
};

// One worker's scratch, reused from piece to piece.
template <typename T>
struct PieceScratch {
    std::vector<T> buffer;
    Plane L, smooth, sv, sh, gx, gy;
    BlurScratch blur;
    MeansInput means;
    std::vector<float> outL, outCb, outCr;

    // Room for the largest piece with its margin up front, so that no plane moves when a
    // later piece is larger than the first.
    PieceScratch(int maxWidth, int maxHeight, int channels)
    {
        const size_t n = size_t(maxWidth) * size_t(maxHeight);
        const size_t padded = size_t(maxWidth + kPadLeft + kPadRight) * size_t(maxHeight);
        buffer.reserve(n * size_t(channels));
        for (Plane* p : {&L, &smooth, &sv, &sh, &gx, &gy})
            p->v.reserve(n);
        for (std::vector<float>* v : {&blur.a, &blur.b, &blur.transposed})
            v->reserve(n);
        for (PaddedPlane* p : {&means.L, &means.Cb, &means.Cr, &means.gxx, &means.gyy, &means.gxy})
            p->v.reserve(channels == 1 && (p == &means.Cb || p == &means.Cr) ? 0 : padded);
    }
};

// Denoises one piece of the plane into the copy; false when cancelled.
template <typename T>
bool denoisePiece(const Run& run, const Rect& piece, PieceScratch<T>& s)
{
    constexpr float scale = std::is_floating_point_v<T>             ? 255.0f
                            : std::is_same_v<T, unsigned short> ? 255.0f / 65535.0f
                                                                    : 1.0f;
    const ISize size = run.src.size();
    const bool rgb = run.rgb;
    const Rect area{std::max(piece.x0 - run.reach, 0), std::max(piece.y0 - run.reach, 0),
                    std::min(piece.x1 + run.reach, size.width), std::min(piece.y1 + run.reach, size.height)};
    const int ew = area.width(), eh = area.height(), channels = rgb ? 3 : 1;
    s.buffer.resize(size_t(ew) * size_t(eh) * size_t(channels));
    tGetData(run.src, area, s.buffer.data(), 0, run.format);
    MeansInput& m = s.means;
    s.L.resize(ew, eh);
    m.L.resize(ew, eh);
    m.Cb.resize(rgb ? ew : 0, rgb ? eh : 0);
    m.Cr.resize(rgb ? ew : 0, rgb ? eh : 0);
    for (int y = 0; y < eh; ++y) {
        const T* in = s.buffer.data() + size_t(y) * size_t(ew) * size_t(channels);
        float* l = m.L.row(y);
        if (!rgb) {
            for (int x = 0; x < ew; ++x)
                l[x] = float(in[x]) * scale;
        } else {
            float *cb = m.Cb.row(y), *cr = m.Cr.row(y);
            for (int x = 0; x < ew; ++x) {
                const float r = float(in[3 * x]), g = float(in[3 * x + 1]), b = float(in[3 * x + 2]);
                l[x] = (0.299f * r + 0.587f * g + 0.114f * b) * scale;
                cb[x] = (-0.16874f * r - 0.33126f * g + 0.5f * b) * scale;
                cr[x] = (0.5f * r - 0.41869f * g - 0.08131f * b) * scale;
            }
        }
        std::copy(l, l + ew, s.L.row(y));
    }
    if (run.progress && run.progress->canceled.load())
        return false;
    gaussianBlur(s.L, s.smooth, run.preSigma, s.blur);
    gradients(s.smooth, run.taps, s.sv, s.sh, s.gx, s.gy);
    m.gxx.resize(ew, eh);
    m.gyy.resize(ew, eh);
    m.gxy.resize(ew, eh);
    for (int y = 0; y < eh; ++y) {
        const float *gx = s.gx.row(y), *gy = s.gy.row(y);
        float *xx = m.gxx.row(y), *yy = m.gyy.row(y), *xy = m.gxy.row(y);
        for (int x = 0; x < ew; ++x) {
            xx[x] = gx[x] * gx[x];
            yy[x] = gy[x] * gy[x];
            xy[x] = gx[x] * gy[x];
        }
    }
    m.inside.resize(ew, 1);
    std::fill(m.inside.row(0), m.inside.row(0) + ew, 1.0f);
    m.kL = run.kL;
    m.kC = run.kC;

    const Rect inner = piece.translated(-area.x0, -area.y0);
    const int iw = inner.width();
    const size_t lanesWide = size_t((iw + kLanes - 1) / kLanes * kLanes);
    s.outL.resize(lanesWide);
    s.outCb.resize(lanesWide);
    s.outCr.resize(lanesWide);
    s.buffer.resize(size_t(iw) * size_t(inner.height()) * size_t(channels));
    const bool clipped = inner.x0 < kWindow || inner.x1 + kWindow > ew;
    for (int y = inner.y0; y < inner.y1; ++y) {
        T* out = s.buffer.data() + size_t(y - inner.y0) * size_t(iw) * size_t(channels);
        if (!rgb) {
            (clipped ? meansRowGrayClipped : meansRowGray)(m, y, inner.x0, inner.x1, s.outL.data());
            for (int x = 0; x < iw; ++x)
                out[x] = Detail::storeSample<T>(s.outL[size_t(x)] / scale, true);
        } else {
            (clipped ? meansRowRgbClipped : meansRowRgb)(m, y, inner.x0, inner.x1, s.outL.data(), s.outCb.data(),
                                                         s.outCr.data());
            for (int x = 0; x < iw; ++x) {
                const float l = s.outL[size_t(x)], cb = s.outCb[size_t(x)], cr = s.outCr[size_t(x)];
                out[3 * x] = Detail::storeSample<T>((l + 1.402f * cr) / scale, true);
                out[3 * x + 1] = Detail::storeSample<T>((l - 0.34414f * cb - 0.71414f * cr) / scale, true);
                out[3 * x + 2] = Detail::storeSample<T>((l + 1.772f * cb) / scale, true);
            }
        }
        if (run.progress) {
            if (run.progress->canceled.load())
                return false;
            run.progress->step();
        }
    }
    tSetData(run.copy, piece, s.buffer.data(), 0, run.format);
    return true;
}

template <typename T>
bool denoiseTyped(const PixelPlane& src, PixelPlane& copy, const DenoiseParams& params, bool rgb, int blockEdge,
                  const Rect& part, ProgressData* progress)
{
    const ISize size = src.size();
    const BoxBlurKernel pre(3, params.preSigma, params.preSigma);
    const int ids[] = {IdRed, IdGreen, IdBlue};
    Run run{src,
            copy,
            gaussTaps(params.gradientSigma),
            params.preSigma,
            float(std::pow(10.0, -double(params.level))),
            float(std::pow(10.0, -double(params.chromaExponent))),
            0,
            rgb,
            rgb ? PixelFormat(ids, size_t(3), Detail::typeTagOf<T>()) : PixelFormat(MaskGray, Detail::typeTagOf<T>()),
            progress};
    // Everything a result pixel depends on: the window, the 3 x 3 structure sums, the
    // gradient's smoothing and derivative, and the three box passes of the pre-smoothing.
    run.reach = kWindow + 1 + 2 * (int(run.taps.g.size()) - 1) +
                pre.x.passes * std::max(pre.x.halfWidth, pre.y.halfWidth);
    // Pieces on the tile grid, so that no two workers ever write into one tile.
    const int edge = std::clamp(blockEdge, kTile, kPiece) / kTile * kTile;
    std::vector<Rect> pieces;
    int64_t rows = 0;
    for (int y = 0; y < size.height; y += edge)
        for (int x = 0; x < size.width; x += edge) {
            const Rect piece{x, y, std::min(x + edge, size.width), std::min(y + edge, size.height)};
            if (!part.isEmpty() && !piece.overlaps(part))
                continue;
            pieces.push_back(piece);
            rows += piece.height();
        }
    // One unit per piece row, counted by whichever worker holds the piece.
    if (progress)
        progress->setTotal(int32_t(std::min<int64_t>(rows, INT32_MAX)));
    parallel_for(
        0, unsigned(pieces.size()),
        [&](unsigned first, unsigned last) {
            const int extent = edge + 2 * run.reach;
            PieceScratch<T> scratch(std::min(extent, size.width), std::min(extent, size.height), rgb ? 3 : 1);
            for (unsigned b = first; b < last; ++b)
                if (!denoisePiece<T>(run, pieces[b], scratch))
                    return;
        },
        1, unsigned(hardware_threads));
    return !(progress && progress->canceled.load());
}

} // namespace

bool FilterDenoiseGrade(const PixelPlane& src, PixelPlane& dst, const DenoiseParams& params, ProgressData* progress,
                        int blockEdge, Rect part)
{
    qCDebug(logCategoryDs, "FilterDenoiseGrade() exec");
    const unsigned colour = src.channelMask(MaskColor);
    const bool gray = colour == MaskGray, rgb = colour == MaskRGB;
    if (!gray && !rgb)
        return false;
    const int type = src.channelType(rgb ? IdRed : IdGray);
    if (type != TypeUInt8 && type != TypeUInt16 && type != TypeFloat)
        return false;
    if (rgb && (src.channelType(IdGreen) != type || src.channelType(IdBlue) != type))
        throw std::invalid_argument("Denoise needs red, green and blue of one sample type");
    ProgressStage stage(progress);
    if (src.size().width <= 0 || src.size().height <= 0)
        return true;
    PixelPlane copy(src);
    const int edge = std::max(blockEdge, 16);
    bool done = false;
    if (type == TypeUInt8)
        done = denoiseTyped<unsigned char>(src, copy, params, rgb, edge, part, progress);
    else if (type == TypeUInt16)
        done = denoiseTyped<unsigned short>(src, copy, params, rgb, edge, part, progress);
    else
        done = denoiseTyped<float>(src, copy, params, rgb, edge, part, progress);
    if (done)
        dst.swap(copy);
    return done;
}

} // namespace Vemra::DataStorage
