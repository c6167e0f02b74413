#include "engine/DeScale.h"

#include "FloatPlane.h"
#include "RowProgress.h"
#include "SampleTraits.h"
#include "datastorage/Logging.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/PlaneTransfer.h"
#include "engine/CubicResample.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Vemra::DataStorage {

namespace {

using Rect = Vemra::Detail::RectT<int>;

int roundHalfAway(float v) { return int(v >= 0.0f ? v + 0.5f : v - 0.5f); }

using Plane = Detail::FloatPlane;
using Detail::rowDone;

// Bilinear resampling with aligned corners; an axis of one output sample takes the first
// source sample.
bool bilinear(const Plane& src, Plane& dst, int dw, int dh, ProgressData* progress)
{
    dst.resize(dw, dh);
    const float sy = dh > 1 ? float(src.h - 1) / float(dh - 1) : 0.0f;
    const float sx = dw > 1 ? float(src.w - 1) / float(dw - 1) : 0.0f;
    for (int i = 0; i < dh; ++i) {
        const float py = float(i) * sy;
        const int r0 = std::min(int(py), src.h - 1), r1 = std::min(r0 + 1, src.h - 1);
        const float fy = py - float(r0);
        for (int j = 0; j < dw; ++j) {
            const float px = float(j) * sx;
            const int c0 = std::min(int(px), src.w - 1), c1 = std::min(c0 + 1, src.w - 1);
            const float fx = px - float(c0);
            dst.at(j, i) = (1 - fy) * (1 - fx) * src.at(c0, r0) + fy * (1 - fx) * src.at(c0, r1) +
                           (1 - fy) * fx * src.at(c1, r0) + fy * fx * src.at(c1, r1);
        }
        if (!rowDone(progress))
            return false;
    }
    return true;
}

// One 2 x 2 box halving followed by the sharpening filter; `box` is scratch.
bool halveSharpened(Plane& plane, Plane& box, float s, ProgressData* progress)
{
    const int hw = std::max(plane.w / 2, 1), hh = std::max(plane.h / 2, 1);
    box.resize(hw, hh);
    for (int y = 0; y < hh; ++y) {
        const int r = std::min(std::max(2 * y, 1), plane.h - 1), rp = std::max(r - 1, 0);
        for (int x = 0; x < hw; ++x) {
            const int c = std::min(std::max(2 * x, 1), plane.w - 1), cp = std::max(c - 1, 0);
            box.at(x, y) = 0.25f * (plane.at(cp, rp) + plane.at(c, rp) + plane.at(cp, r) + plane.at(c, r));
        }
        if (!rowDone(progress))
            return false;
    }
    const float weights[4] = {-1.0f, s, s, -1.0f};
    const float norm = 1.0f / (4.0f * (s - 1.0f) * (s - 1.0f));
    plane.resize(hw, hh);
    for (int y = 0; y < hh; ++y) {
        for (int x = 0; x < hw; ++x) {
            float sum = 0.0f;
            for (int j = 0; j < 4; ++j) {
                const int yy = std::clamp(y + j - 1, 0, hh - 1);
                float row = 0.0f;
                for (int i = 0; i < 4; ++i)
                    row += weights[i] * box.at(std::clamp(x + i - 1, 0, hw - 1), yy);
                sum += weights[j] * row;
            }
            plane.at(x, y) = sum * norm;
        }
        if (!rowDone(progress))
            return false;
    }
    return true;
}

// The luma path of one block: bilinear to W 2^n x H 2^n, then n sharpened halvings.
bool lumaPath(const Plane& src, Plane& out, Plane& box, int W, int H, int n, float s, ProgressData* progress)
{
    const int IW = W << n, IH = H << n;
    if (progress) {
        int64_t total = IH;
        for (int k = 0; k < n; ++k)
            total += 2 * int64_t(IH >> (k + 1));
        progress->setTotal(int32_t(std::min<int64_t>(total, INT32_MAX)));
    }
    if (!bilinear(src, out, IW, IH, progress))
        return false;
    for (int k = 0; k < n; ++k)
        if (!halveSharpened(out, box, s, progress))
            return false;
    return true;
}

double keysHalf(double x)
{
    x = std::fabs(x);
    if (x < 1)
        return (1.5 * x - 2.5) * x * x + 1;
    if (x < 2)
        return ((-0.5 * x + 2.5) * x - 4) * x + 2;
    return 0;
}

struct BlockGrid {
    int outW, outH;
    float rx, ry;
    int n;
    int blockW, blockH;
};

BlockGrid gridFor(ISize size, float f)
{
    BlockGrid g{};
    g.outW = std::max(roundHalfAway(f * float(size.width)), 1);
    g.outH = std::max(roundHalfAway(f * float(size.height)), 1);
    g.rx = float(g.outW) / float(size.width);
    g.ry = float(g.outH) / float(size.height);
    g.n = std::max(roundHalfAway(std::log(f) / -0.6931472f), 0);
    int b = int(1024.0f * f);
    if (b < 2)
        b = 1;
    const int across = size.width / b, down = size.height / b;
    g.blockW = across >= 2 ? (g.outW + across - 1) / across : g.outW;
    g.blockH = down >= 2 ? (g.outH + down - 1) / down : g.outH;
    return g;
}

// Source span [first, last) of output span [F, F2) of an axis, with one output pixel of
// margin on inner sides.
std::pair<int, int> sourceSpan(int F, int F2, int outLen, int srcLen, float r)
{
    const int first = F > 0 ? int(std::floor(float(F - 1) / r)) : 0;
    const int last = F2 < outLen ? int(std::floor(float(F2 + 1) / r + 0.5f)) : int(std::floor(float(outLen) / r + 0.5f));
    const int a = std::clamp(first, 0, srcLen - 1);
    return {a, std::clamp(last, a + 1, srcLen)};
}

template <typename T>
void resampleAlpha(const PixelPlane& src, PixelPlane& dst, ProgressData* progress)
{
    rescaleBSpline<T>(src.channel(IdAlpha), dst.channelForOverwrite(IdAlpha), progress, std::is_floating_point_v<T>);
}

} // namespace

void resampleCatmullRom(std::vector<float>& scratch, const float* src, int sw, int sh, float* dst, int dw, int dh,
                        ProgressData* progress)
{
    scratch.resize(size_t(sw) * size_t(dh));
    if (progress)
        progress->setTotal(dh);
    // Centre-aligned taps of one axis, weights renormalised where taps leave the source.
    auto taps = [](int i, int n, int m, int& k0, double (&w)[4]) {
        const double p = (i + 0.5) * n / m - 0.5;
        k0 = int(std::floor(p)) - 1;
        double sum = 0;
        for (int t = 0; t < 4; ++t) {
            const int k = k0 + t;
            w[t] = (k >= 0 && k < n) ? keysHalf(p - k) : 0.0;
            sum += w[t];
        }
        for (double& v : w)
            v /= sum;
    };
    for (int i = 0; i < dh; ++i) {
        int k0;
        double w[4];
        taps(i, sh, dh, k0, w);
        for (int x = 0; x < sw; ++x) {
            double v = 0;
            for (int t = 0; t < 4; ++t)
                if (w[t] != 0.0)
                    v += w[t] * src[size_t(k0 + t) * size_t(sw) + size_t(x)];
            scratch[size_t(i) * size_t(sw) + size_t(x)] = float(v);
        }
        if (!rowDone(progress))
            return;
    }
    for (int j = 0; j < dw; ++j) {
        int k0;
        double w[4];
        taps(j, sw, dw, k0, w);
        for (int y = 0; y < dh; ++y) {
            double v = 0;
            for (int t = 0; t < 4; ++t)
                if (w[t] != 0.0)
                    v += w[t] * scratch[size_t(y) * size_t(sw) + size_t(k0 + t)];
            dst[size_t(y) * size_t(dw) + size_t(j)] = float(v);
        }
        if (progress && progress->canceled.load())
            return;
    }
}

namespace {

// Calls visit(F, F2, D, D2) for each block of the grid that holds pixels of part (every block
// for an empty part), in reading order.
template <typename Visit>
void forBlocks(const BlockGrid& g, const Rect& part, Visit&& visit)
{
    for (int D = 0; D < g.outH; D += g.blockH) {
        const int D2 = std::min(D + g.blockH, g.outH);
        if (!part.isEmpty() && (D2 <= part.y0 || D >= part.y1))
            continue;
        for (int F = 0; F < g.outW; F += g.blockW) {
            const int F2 = std::min(F + g.blockW, g.outW);
            if (!part.isEmpty() && (F2 <= part.x0 || F >= part.x1))
                continue;
            if (!visit(F, F2, D, D2))
                return;
        }
    }
}

template <typename T>
void reduceBlocks(const PixelPlane& src, PixelPlane& dst, ProgressData* progress, const BlockGrid& g, float s, bool rgb,
                  const Rect& part)
{
    const ISize size = src.size();
    const int ids[] = {IdRed, IdGreen, IdBlue};
    const PixelFormat format = rgb ? PixelFormat(ids, size_t(3), Detail::typeTagOf<T>()) : PixelFormat(MaskGray, TypeFloat);
    std::vector<T> samples;
    std::vector<float> grayIn;
    Plane Y, Cb, Cr, luma, box, cbOut, crOut;
    std::vector<float> scratch;
    forBlocks(g, part, [&](int F, int F2, int D, int D2) {
        const auto [y0, y1] = sourceSpan(D, D2, g.outH, size.height, g.ry);
        const auto [x0, x1] = sourceSpan(F, F2, g.outW, size.width, g.rx);
        const int sw = x1 - x0, sh = y1 - y0;
        const int W = std::max(int(float(sw) * g.rx + 0.5f), 1), H = std::max(int(float(sh) * g.ry + 0.5f), 1);
        if (progress)
            progress->nextStage(double(F2 - F) * double(D2 - D) / (double(g.outW) * double(g.outH)));
        ProgressStage blockStage(progress);
        const Rect area{x0, y0, x1, y1};
        const size_t pixels = size_t(sw) * size_t(sh);
        if (!rgb) {
            Y.resize(sw, sh);
            tGetData(src, area, Y.v.data(), unsigned(sw * sizeof(float)), format);
            if (progress && progress->canceled.load())
                return false;
            if (!lumaPath(Y, luma, box, W, H, g.n, s, progress))
                return false;
            for (float& v : luma.v)
                v = std::clamp(v, 0.0f, 1.0f);
        } else {
            samples.resize(pixels * 3);
            tGetData(src, area, samples.data(), unsigned(size_t(sw) * 3 * sizeof(T)), format);
            if (progress && progress->canceled.load())
                return false;
            Y.resize(sw, sh);
            Cb.resize(sw, sh);
            Cr.resize(sw, sh);
            for (size_t i = 0; i < pixels; ++i) {
                const float r = float(samples[3 * i]), gr = float(samples[3 * i + 1]), b = float(samples[3 * i + 2]);
                Y.v[i] = 0.299f * r + 0.587f * gr + 0.114f * b;
                Cb.v[i] = -0.16874f * r - 0.33126f * gr + 0.5f * b;
                Cr.v[i] = 0.5f * r - 0.41869f * gr - 0.08131f * b;
            }
            if (progress)
                progress->nextStage(0.3);
            cbOut.resize(W, H);
            crOut.resize(W, H);
            resampleCatmullRom(scratch, Cb.v.data(), sw, sh, cbOut.v.data(), W, H, progress);
            if (progress)
                progress->nextStage(0.3);
            resampleCatmullRom(scratch, Cr.v.data(), sw, sh, crOut.v.data(), W, H, progress);
            if (progress)
                progress->nextStage(0.4);
            if ((progress && progress->canceled.load()) || !lumaPath(Y, luma, box, W, H, g.n, s, progress))
                return false;
        }
        // The block result, less its margin column and row, goes to (F, D)..(F2, D2).
        const int offX = F > 0 ? 1 : 0, offY = D > 0 ? 1 : 0;
        const int cols = std::min(F2 - F, luma.w - offX), rows = std::min(D2 - D, luma.h - offY);
        if (cols <= 0 || rows <= 0)
            return true;
        const Rect out{F, D, F + cols, D + rows};
        if (!rgb) {
            grayIn.resize(size_t(cols) * size_t(rows));
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < cols; ++x)
                    grayIn[size_t(y) * size_t(cols) + size_t(x)] = luma.at(x + offX, y + offY);
            tSetData(dst, out, grayIn.data(), unsigned(size_t(cols) * sizeof(float)), format);
        } else {
            samples.resize(size_t(cols) * size_t(rows) * 3);
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < cols; ++x) {
                    const float l = luma.at(x + offX, y + offY);
                    const float cb = cbOut.at(std::min(x + offX, W - 1), std::min(y + offY, H - 1));
                    const float cr = crOut.at(std::min(x + offX, W - 1), std::min(y + offY, H - 1));
                    T* p = &samples[(size_t(y) * size_t(cols) + size_t(x)) * 3];
                    p[0] = Detail::storeSample<T>(l + 1.402f * cr, true);
                    p[1] = Detail::storeSample<T>(l - 0.34414f * cb - 0.71414f * cr, true);
                    p[2] = Detail::storeSample<T>(l + 1.772f * cb, true);
                }
            tSetData(dst, out, samples.data(), unsigned(size_t(cols) * 3 * sizeof(T)), format);
        }
        return true;
    });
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

bool DeScale(const PixelPlane& src, PixelPlane& dst, ProgressData* progress, float scale, float sharpness, Rect part)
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
    const BlockGrid g = gridFor(size, scale);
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
    const BlockGrid g = gridFor(size, scale);
    return {g.outW, g.outH};
}

Rect deScaleSourcePart(ISize size, float scale, Rect part)
{
    if (part.isEmpty() || size.width <= 0 || size.height <= 0)
        return {};
    const BlockGrid g = gridFor(size, scale);
    Rect reach;
    forBlocks(g, part, [&](int F, int F2, int D, int D2) {
        const auto [y0, y1] = sourceSpan(D, D2, g.outH, size.height, g.ry);
        const auto [x0, x1] = sourceSpan(F, F2, g.outW, size.width, g.rx);
        reach = reach.isEmpty() ? Rect{x0, y0, x1, y1}
                                : Rect{std::min(reach.x0, x0), std::min(reach.y0, y0), std::max(reach.x1, x1),
                                       std::max(reach.y1, y1)};
        return true;
    });
    return reach;
}

} // namespace Vemra::DataStorage
