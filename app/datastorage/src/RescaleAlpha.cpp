/*
 * Rescales the channels two planes have in common from one rectangle to another, optionally
 * weighting them by alpha. rescalePlaneWithAlpha checks its input and picks a path: rescalePlain
 * scales channel by channel, while rescalePremultiplied multiplies each remaining channel by alpha
 * in float, scales the product and divides by the scaled alpha. multiplyByAlpha and divideByAlpha
 * do those two steps through one shared tile walk. Alpha has to be scaled first, because the
 * division needs it at the target size. A cancel ends the work with false.
 */
#include "datastorage/RescaleAlpha.h"

#include "PixelBlocks.h"

#include "datastorage/LevelKernels.h"
#include "datastorage/PixelFormat.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <type_traits>

using namespace Vemra::DataStorage;
using Rect = Vemra::Detail::RectT<int>;

namespace {

constexpr int Edge = DataTile::Edge;
constexpr unsigned MaskAllIds = 0x7ffffffe;

template <typename T>
float unitScale()
{
    if constexpr (std::is_same_v<T, uint8_t>)
        return 255.0f;
    else
        return 65535.0f;
}

struct Multiply {
    template <typename T>
    static void sample(const T& colour, float a, float& out)
    {
        // Integers are brought to 0..1 first: a uint8_t 51 at alpha 0.5 gives 51 / 255 * 0.5 =
        // 0.1. Floating samples are used without clamping.
        if constexpr (std::is_integral_v<T>)
            out = (float(colour) / unitScale<T>()) * a;
        else
            out = float(colour) * a;
    }
};

struct Divide {
    template <typename T>
    static void sample(float premultiplied, float a, T& out)
    {
        // A nearly clear pixel has no recoverable colour and the quotient would blow up, so out
        // keeps what it held before.
        if (std::fabs(a) <= 1e-6f)
            return;
        // Clamping keeps the cast below in range. For premultiplied 0.25 and alpha 0.5, v is 0.5,
        // and a uint8_t becomes 0.5 * 255 + 0.5 = 128.
        const float v = std::clamp(premultiplied / a, 0.0f, 1.0f);
        if constexpr (std::is_integral_v<T>)
            out = T(v * unitScale<T>() + 0.5f);
        else
            out = T(v);
    }
};

// The alpha tile walk shared by both kernels: In is the first input's sample type, Out
// the output's. Tiles whose alpha is uniformly 0 are handed to onClear.
template <typename In, typename Out, typename Op, typename OnClear>
void walk(const Rect& area, ProgressData* progress, const DataChannel& first, const DataChannel& alpha,
          DataChannel& out, OnClear&& onClear)
{
    const Rect r = area.intersected(first.rect()).intersected(alpha.rect()).intersected(out.rect());
    // One tile index serves all three channels, which works only if their sizes agree.
    if (r.isEmpty() || first.size() != alpha.size() || out.size() != alpha.size())
        return;
    std::optional<ProgressStage> stage;
    if (progress && !progress->isFlat())
        stage.emplace(progress);
    const int tx0 = r.x0 / Edge, ty0 = r.y0 / Edge;
    const int tx1 = std::max((r.x1 + Edge - 1) / Edge, tx0 + 1);
    const int ty1 = std::max((r.y1 + Edge - 1) / Edge, ty0 + 1);
    if (progress)
        progress->setTotal((tx1 - tx0) * (ty1 - ty0));
    DataChannel::TileReadOnly firstCursor(&first);
    DataChannel::TileReadOnly alphaCursor(&alpha);
    DataChannel::TileReadWrite outCursor(&out);
    const int across = alpha.sizeInTiles().width;
    for (int ty = ty0; ty < ty1; ++ty) {
        for (int tx = tx0; tx < tx1; ++tx) {
            if (progress)
                progress->step();
            const int tile = ty * across + tx;
            float uniformAlpha = 1.0f;
            // The comma runs tileValue first, which puts the tile's value into uniformAlpha, and
            // the test then reads it. A float has enough room because both callers admit only
            // float alpha.
            if (alpha.isTileUniform(tile) && (alpha.tileValue(tile, &uniformAlpha), uniformAlpha == 0.0f)) {
                onClear(tile);
            } else {
                alphaCursor.switchTo(tile);
                firstCursor.switchTo(tile);
                outCursor.switchTo(tile);
                const auto* a = static_cast<const float*>(alphaCursor.data());
                const auto* in = static_cast<const In*>(firstCursor.data());
                auto* o = static_cast<Out*>(outCursor.data());
                const Rect part = Rect{tx * Edge, ty * Edge, tx * Edge + Edge, ty * Edge + Edge}.intersected(r);
                for (int y = part.y0; y < part.y1; ++y) {
                    // The mask acts as a modulo, which needs Edge to be a power of two; with an
                    // Edge of 64, x = 130 would be offset 2 in its tile.
                    const size_t row = size_t(y & (Edge - 1)) * Edge;
                    for (int x = part.x0; x < part.x1; ++x) {
                        const size_t i = row + size_t(x & (Edge - 1));
                        Op::sample(in[i], a[i], o[i]);
                    }
                }
            }
            if (progress && progress->isCanceled())
                return;
        }
    }
}

template <typename T>
void multiplyTyped(const Rect& r, ProgressData* progress, const DataChannel& colour, const DataChannel& alpha,
                   DataChannel& out)
{
    walk<T, float, Multiply>(r, progress, colour, alpha, out, [&out](int tile) { out.fillTile(tile, nullptr); });
}

template <typename T>
void divideTyped(const Rect& r, ProgressData* progress, const DataChannel& premultiplied, const DataChannel& alpha,
                 DataChannel& out)
{
    // Nothing to do for a clear tile: Divide would leave these pixels as they are too.
    walk<float, T, Divide>(r, progress, premultiplied, alpha, out, [](int) {});
}

bool canceled(const ProgressData* progress)
{
    return progress && progress->isCanceled();
}

} // namespace

void multiplyByAlpha(int colourType, const Rect& rect, ProgressData* progress, const DataChannel& colour,
                     const DataChannel& alpha, DataChannel& out)
{
    // walk casts raw tile memory to the types chosen here, so a channel of another type must be
    // turned away; out is then left unwritten.
    if (colour.type() != colourType || alpha.type() != TypeFloat || out.type() != TypeFloat)
        return;
    switch (colourType) {
    case TypeUInt8: multiplyTyped<uint8_t>(rect, progress, colour, alpha, out); break;
    case TypeUInt16: multiplyTyped<uint16_t>(rect, progress, colour, alpha, out); break;
    case TypeFloat: multiplyTyped<float>(rect, progress, colour, alpha, out); break;
    case TypeDouble: multiplyTyped<double>(rect, progress, colour, alpha, out); break;
    default: break;
    }
}

void divideByAlpha(int outType, const Rect& rect, ProgressData* progress, const DataChannel& premultiplied,
                   const DataChannel& alpha, DataChannel& out)
{
    if (out.type() != outType || alpha.type() != TypeFloat || premultiplied.type() != TypeFloat)
        return;
    switch (outType) {
    case TypeUInt8: divideTyped<uint8_t>(rect, progress, premultiplied, alpha, out); break;
    case TypeUInt16: divideTyped<uint16_t>(rect, progress, premultiplied, alpha, out); break;
    case TypeFloat: divideTyped<float>(rect, progress, premultiplied, alpha, out); break;
    case TypeDouble: divideTyped<double>(rect, progress, premultiplied, alpha, out); break;
    default: break;
    }
}

namespace {

// Scales each channel in ids by itself. Both planes must own these channels, which the caller
// ensures by intersecting their masks. After a false return the channels already done stay
// changed.
bool rescalePlain(PixelPlane& dst, const Rect& dstRect, PixelPlane& src, const Rect& srcRect, unsigned ids,
                  ProgressData* progress)
{
    ProgressStage stage(progress);
    const int count = std::popcount(ids);
    for (int id = 1; id <= IdLast; ++id) {
        if (!(ids & (1u << id)))
            continue;
        if (progress && !progress->isFlat())
            progress->nextStage(1.0 / count);
        DataChannel* out = dst.writableChannel(id);
        const Vemra::RefPtr<DataChannel> in = src.channelRef(id);
        if (!rescaleNearest(*out, *in, dstRect, srcRect, progress) || canceled(progress))
            return false;
    }
    return true;
}

bool rescalePremultiplied(PixelPlane& dst, const Rect& dstRect, PixelPlane& src, const Rect& srcRect,
                          unsigned colourIds, ProgressData* progress)
{
    const int g = std::popcount(colourIds);
    ProgressStage stage(progress);
    StageWeights weights;
    weights.add(QStringLiteral("alphaScale"), 1);
    // Each colour pass weighs g, and the loop divides its fraction by g to get one channel's
    // share.
    weights.add(QStringLiteral("colorMul"), g);
    weights.add(QStringLiteral("colorScale"), g);
    weights.add(QStringLiteral("colorDiv"), g);

    DataChannel* dstAlpha = dst.writableChannel(IdAlpha);
    const Vemra::RefPtr<DataChannel> srcAlpha = src.channelRef(IdAlpha);
    // Float scratch channels, source-sized before scaling and target-sized after it; premultiplied
    // and resampled are reused for each colour in turn.
    DataChannel alphaIn(srcAlpha->size(), TypeFloat);
    DataChannel alphaOut(dstAlpha->size(), TypeFloat);
    DataChannel premultiplied(srcAlpha->size(), TypeFloat);
    DataChannel resampled(dstAlpha->size(), TypeFloat);
    DataChannel::copyRect(alphaIn, *srcAlpha, srcAlpha->rect(), {0, 0});

    if (progress)
        progress->nextStage(weights.fraction(QStringLiteral("alphaScale")));
    if (!rescaleNearest(alphaOut, alphaIn, dstRect, srcRect, progress) || canceled(progress))
        return false;
    // Alpha reaches dst before any colour does, so a cancel after this point can leave new alpha
    // beside old colours.
    DataChannel::copyRect(*dstAlpha, alphaOut, dstRect, {dstRect.x0, dstRect.y0});

    const int srcType = src.channelType(0);
    const int dstType = dst.channelType(0);
    for (int id = 1; id <= IdLast; ++id) {
        if (!(colourIds & (1u << id)))
            continue;
        if (progress)
            progress->nextStage(weights.fraction(QStringLiteral("colorMul")) / g);
        {
            const Vemra::RefPtr<DataChannel> colour = src.channelRef(id);
            multiplyByAlpha(srcType, srcRect, progress, *colour, alphaIn, premultiplied);
        }
        if (canceled(progress))
            return false;
        if (progress)
            progress->nextStage(weights.fraction(QStringLiteral("colorScale")) / g);
        if (!rescaleNearest(resampled, premultiplied, dstRect, srcRect, progress) || canceled(progress))
            return false;
        if (progress)
            progress->nextStage(weights.fraction(QStringLiteral("colorDiv")) / g);
        // Dividing by alphaOut, not alphaIn, undoes the weighting at the target size; where
        // alphaOut is 0 the old target colour stays.
        divideByAlpha(dstType, dstRect, progress, resampled, alphaOut, *dst.writableChannel(id));
        if (canceled(progress))
            return false;
    }
    return true;
}

} // namespace

bool rescalePlaneWithAlpha(PixelPlane* dst, Rect dstRect, PixelPlane* src, Rect srcRect, bool premultiply,
                           ProgressData* progress)
{
    // Having nothing to copy counts as success; false is kept for refused input, a failed step or
    // a cancel.
    if (!dst || !src || srcRect.isEmpty() || srcRect.intersected(src->rect()).isEmpty()
        || dstRect.intersected(dst->rect()).isEmpty())
        return true;
    // Within one plane, overlapping rectangles could have pixels overwritten before they are read.
    if (src == dst && srcRect.overlaps(dstRect))
        return false;
    if (!(src->pixelFormat(MaskColor) == dst->pixelFormat(MaskColor)))
        return false;
    unsigned ids = src->channelMask(MaskAllIds) & dst->channelMask(MaskAllIds);
    if (ids == 0)
        return false;
    // Weighting takes alpha in both planes and at least one more channel. Alpha leaves ids because
    // it is handled apart from the others.
    if (premultiply && (ids & MaskAlpha) && std::popcount(ids) >= 2) {
        ids &= ~unsigned(MaskAlpha);
        const Vemra::RefPtr<DataChannel> srcAlpha = src->channelRef(IdAlpha);
        unsigned char value[8] = {};
        if (!srcAlpha->isUniform(srcRect, value))
            return rescalePremultiplied(*dst, dstRect, *src, srcRect, ids, progress);
        // With the same alpha everywhere the factor cancels out, so the colours can go the plain
        // way and alpha is just filled in. This includes a uniform 0, where the division would
        // have kept the old colours.
        dst->writableChannel(IdAlpha)->fillRect(dstRect, value);
    }
    return rescalePlain(*dst, dstRect, *src, srcRect, ids, progress);
}
