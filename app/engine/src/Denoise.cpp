#include "engine/Denoise.h"

#include "SampleTraits.h"
#include "datastorage/BoxBlur.h"
#include "datastorage/Logging.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/PlaneTransfer.h"
#include "datastorage/SimdConvert.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace Vemra::DataStorage {

namespace {

using Rect = Vemra::Detail::RectT<int>;
constexpr int kBand = 64;
constexpr int kWindow = 4; // the mean's window reaches 4 pixels each way

struct Plane {
    int w = 0, h = 0;
    std::vector<float> v;
    void resize(int width, int height)
    {
        w = width;
        h = height;
        v.assign(size_t(width) * size_t(height), 0.0f);
    }
    float at(int x, int y) const { return v[size_t(y) * size_t(w) + size_t(x)]; }
    float atClamped(int x, int y) const { return at(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1)); }
    float& at(int x, int y) { return v[size_t(y) * size_t(w) + size_t(x)]; }
};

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

// One axis of the three-pass box blur over the whole plane: positions along the axis,
// lanes across it; the result is stored transposed.
bool blurAxis(const float* src, int length, int lanes, float* out, const BoxBlurKernel::Axis& axis,
              std::vector<float>& a, std::vector<float>& b, ProgressData* progress)
{
    const int bands = (length + kBand - 1) / kBand;
    if (axis.identity) {
        for (int band = 0; band < bands; ++band)
            transposeFloatBlock(src, out, band, length, lanes, lanes, length);
        return true;
    }
    auto pass = cpuHasSse() ? &boxBlurPassSse : &boxBlurPass;
    std::vector<float> running(static_cast<size_t>(lanes));
    const float* in = src;
    for (int p = 0; p < axis.passes; ++p) {
        const bool last = p == axis.passes - 1;
        float* target = last ? out : (p % 2 == 0 ? a.data() : b.data());
        for (int j = 0; j < lanes; ++j)
            running[size_t(j)] = initialRunningSum(in + j, lanes, axis, length);
        for (int band = 0; band < bands; ++band) {
            pass(in, target, running.data(), axis, band, length, lanes, lanes, last ? length : lanes, last);
            if (progress && progress->canceled.load())
                return false;
        }
        in = target;
    }
    return true;
}

bool gaussianBlur(const Plane& src, Plane& dst, float sigma, ProgressData* progress)
{
    const BoxBlurKernel kernel(3, sigma, sigma);
    std::vector<float> a(src.v.size()), b(src.v.size()), transposed(src.v.size());
    dst.resize(src.w, src.h);
    return blurAxis(src.v.data(), src.h, src.w, transposed.data(), kernel.y, a, b, progress) &&
           blurAxis(transposed.data(), src.w, src.h, dst.v.data(), kernel.x, a, b, progress);
}

// gx and gy of the pre-smoothed plane: Gaussian across, derivative along each axis.
void gradients(const Plane& p, const GaussTaps& t, Plane& gx, Plane& gy)
{
    const int n = int(t.g.size());
    Plane sv, sh;
    sv.resize(p.w, p.h);
    sh.resize(p.w, p.h);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            float a = 0.0f, b = 0.0f;
            for (int j = -(n - 1); j <= n - 1; ++j) {
                a += t.g[size_t(std::abs(j))] * p.atClamped(x, y + j);
                b += t.g[size_t(std::abs(j))] * p.atClamped(x + j, y);
            }
            sv.at(x, y) = a;
            sh.at(x, y) = b;
        }
    gx.resize(p.w, p.h);
    gy.resize(p.w, p.h);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            float a = 0.0f, b = 0.0f;
            for (int j = 1; j < n; ++j) {
                a += t.d[size_t(j)] * (sv.atClamped(x - j, y) - sv.atClamped(x + j, y));
                b += t.d[size_t(j)] * (sh.atClamped(x, y - j) - sh.atClamped(x, y + j));
            }
            gx.at(x, y) = a;
            gy.at(x, y) = b;
        }
}

float weightOf(float t)
{
    if (t > -1.0f)
        return 0.3536f * t * t + 0.9664f * t + 1.0f;
    if (t > -2.4938f)
        return 0.2592f * t + 0.6464f;
    return 0.0f;
}

struct BlockPlanes {
    Plane L, Cb, Cr, smooth, gx, gy;
};

// The weighted means of the pixels of `inner` (coordinates inside E); false when cancelled.
bool weightedMeans(BlockPlanes& p, bool rgb, const Rect& inner, double kL, double kC, std::vector<float>& outL,
                   std::vector<float>& outCb, std::vector<float>& outCr, ProgressData* progress)
{
    const int w = p.L.w, h = p.L.h, iw = inner.width();
    for (int y = inner.y0; y < inner.y1; ++y) {
        for (int x = inner.x0; x < inner.x1; ++x) {
            double sxx = 0, syy = 0, sxy = 0;
            for (int qy = std::max(y - 1, 0); qy <= std::min(y + 1, h - 1); ++qy)
                for (int qx = std::max(x - 1, 0); qx <= std::min(x + 1, w - 1); ++qx) {
                    const double gx = p.gx.at(qx, qy), gy = p.gy.at(qx, qy);
                    sxx += gx * gx;
                    syy += gy * gy;
                    sxy += gx * gy;
                }
            double sumL = 0, wL = 0, sumCb = 0, sumCr = 0, wC = 0;
            for (int dy = -kWindow; dy <= kWindow; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= h)
                    continue;
                for (int dx = -kWindow; dx <= kWindow; ++dx) {
                    const int xx = x + dx;
                    if (xx < 0 || xx >= w)
                        continue;
                    const double q = double(dx * dx) * sxx + 2.0 * dx * dy * sxy + double(dy * dy) * syy;
                    const double weightL = weightOf(float(-kL * q));
                    sumL += weightL * p.L.at(xx, yy);
                    wL += weightL;
                    if (rgb) {
                        const double weightC = weightOf(float(-kC * q));
                        sumCb += weightC * p.Cb.at(xx, yy);
                        sumCr += weightC * p.Cr.at(xx, yy);
                        wC += weightC;
                    }
                }
            }
            // The centre has q = 0 and weight 1, so no sum of weights is 0.
            const size_t o = size_t(y - inner.y0) * size_t(iw) + size_t(x - inner.x0);
            outL[o] = float(sumL / wL);
            if (rgb) {
                outCb[o] = float(sumCb / wC);
                outCr[o] = float(sumCr / wC);
            }
        }
        if (progress) {
            if (progress->canceled.load())
                return false;
            progress->step();
        }
    }
    return true;
}

template <typename T>
bool denoiseTyped(const PixelPlane& src, PixelPlane& copy, const DenoiseParams& params, bool rgb, int blockEdge,
                  ProgressData* progress)
{
    const ISize size = src.size();
    const GaussTaps taps = gaussTaps(params.gradientSigma);
    const BoxBlurKernel pre(3, params.preSigma, params.preSigma);
    // Everything a result pixel depends on: the window, the 3 x 3 structure sums, the
    // gradient's smoothing and derivative, and the three box passes of the pre-smoothing.
    const int reach = kWindow + 1 + 2 * (int(taps.g.size()) - 1) +
                      pre.x.passes * std::max(pre.x.halfWidth, pre.y.halfWidth);
    const double kL = std::pow(10.0, -double(params.level)), kC = std::pow(10.0, -double(params.chromaExponent));
    const int half = blockEdge / 2;
    const int across = std::max((size.width + half) / blockEdge, 1), down = std::max((size.height + half) / blockEdge, 1);
    const int bw = (size.width + across - 1) / across, bh = (size.height + down - 1) / down;
    const int ids[] = {IdRed, IdGreen, IdBlue};
    const PixelFormat format = rgb ? PixelFormat(ids, size_t(3), Detail::typeTagOf<T>()) : PixelFormat(MaskGray, Detail::typeTagOf<T>());
    const int channels = rgb ? 3 : 1;
    const float scale = std::is_floating_point_v<T> ? 255.0f : std::is_same_v<T, unsigned short> ? 255.0f / 65535.0f : 1.0f;
    std::vector<T> buffer;
    std::vector<float> outL, outCb, outCr;
    BlockPlanes p;
    for (int by = 0; by < size.height; by += bh) {
        for (int bx = 0; bx < size.width; bx += bw) {
            const Rect block{bx, by, std::min(bx + bw, size.width), std::min(by + bh, size.height)};
            const Rect area{std::max(block.x0 - reach, 0), std::max(block.y0 - reach, 0),
                            std::min(block.x1 + reach, size.width), std::min(block.y1 + reach, size.height)};
            const int ew = area.width(), eh = area.height();
            buffer.resize(size_t(ew) * size_t(eh) * size_t(channels));
            tGetData(src, area, buffer.data(), 0, format);
            if (progress)
                progress->nextStage(double(block.width()) * block.height() / (double(size.width) * size.height));
            ProgressStage blockStage(progress);
            p.L.resize(ew, eh);
            p.Cb.resize(rgb ? ew : 0, rgb ? eh : 0);
            p.Cr.resize(rgb ? ew : 0, rgb ? eh : 0);
            for (size_t i = 0; i < size_t(ew) * size_t(eh); ++i) {
                if (!rgb) {
                    p.L.v[i] = float(buffer[i]) * scale;
                    continue;
                }
                const float r = float(buffer[3 * i]), g = float(buffer[3 * i + 1]), b = float(buffer[3 * i + 2]);
                p.L.v[i] = (0.299f * r + 0.587f * g + 0.114f * b) * scale;
                p.Cb.v[i] = (-0.16874f * r - 0.33126f * g + 0.5f * b) * scale;
                p.Cr.v[i] = (0.5f * r - 0.41869f * g - 0.08131f * b) * scale;
            }
            if (progress && progress->canceled.load())
                return false;
            if (!gaussianBlur(p.L, p.smooth, params.preSigma, nullptr))
                return false;
            gradients(p.smooth, taps, p.gx, p.gy);
            if (progress)
                progress->setTotal(block.height());
            const Rect inner = block.translated(-area.x0, -area.y0);
            const size_t count = size_t(block.width()) * size_t(block.height());
            outL.resize(count);
            outCb.resize(rgb ? count : 0);
            outCr.resize(rgb ? count : 0);
            if (!weightedMeans(p, rgb, inner, kL, kC, outL, outCb, outCr, progress))
                return false;
            buffer.resize(count * size_t(channels));
            for (size_t i = 0; i < count; ++i) {
                const float l = outL[i];
                if (!rgb) {
                    buffer[i] = Detail::storeSample<T>(l / scale, true);
                    continue;
                }
                const float cb = outCb[i], cr = outCr[i];
                buffer[3 * i] = Detail::storeSample<T>((l + 1.402f * cr) / scale, true);
                buffer[3 * i + 1] = Detail::storeSample<T>((l - 0.34414f * cb - 0.71414f * cr) / scale, true);
                buffer[3 * i + 2] = Detail::storeSample<T>((l + 1.772f * cb) / scale, true);
            }
            tSetData(copy, block, buffer.data(), 0, format);
        }
    }
    return true;
}

} // namespace

bool FilterDenoiseGrade(const PixelPlane& src, PixelPlane& dst, const DenoiseParams& params, ProgressData* progress,
                        int blockEdge)
{
    qCDebug(logCategoryDs, "FilterDenoiseGrade() exec");
    const unsigned colour = src.channelMask(MaskColor);
    const bool gray = colour == MaskGray, rgb = colour == MaskRGB;
    if (!gray && !rgb)
        throw std::invalid_argument("Denoise supports gray and RGB images only");
    const int type = src.channelType(rgb ? IdRed : IdGray);
    if (type != TypeUInt8 && type != TypeUInt16 && type != TypeFloat)
        throw std::invalid_argument("Denoise supports 8-bit, 16-bit and float samples only");
    if (rgb && (src.channelType(IdGreen) != type || src.channelType(IdBlue) != type))
        throw std::invalid_argument("Denoise needs red, green and blue of one sample type");
    ProgressStage stage(progress);
    if (src.size().width <= 0 || src.size().height <= 0)
        return true;
    PixelPlane copy(src);
    const int edge = std::max(blockEdge, 16);
    bool done = false;
    if (type == TypeUInt8)
        done = denoiseTyped<unsigned char>(src, copy, params, rgb, edge, progress);
    else if (type == TypeUInt16)
        done = denoiseTyped<unsigned short>(src, copy, params, rgb, edge, progress);
    else
        done = denoiseTyped<float>(src, copy, params, rgb, edge, progress);
    if (done)
        dst.swap(copy);
    return done;
}

} // namespace Vemra::DataStorage
