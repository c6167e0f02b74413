/*
 * Applies a per-sample operation to a region of one channel, reading from another channel that may
 * be shifted against it, and supplies the operations that invert samples between uint8, uint16 and
 * float. applyToChannels clips the region to both planes, walks it by destination tile and cuts
 * each block so that a piece reads from one source tile. A uniform source piece is first offered
 * to the operation's check, which can replace the per-sample work by a skip, a constant fill or a
 * plain copy. Other pieces go to process, and what clipping removed can be filled with a fixed
 * value at the end.
 */
#include "datastorage/ChannelProcessing.h"

#include "PixelBlocks.h"

#include "datastorage/BlockFill.h"
#include "datastorage/ElementConvert.h"
#include "datastorage/Logging.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/SimdConvert.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdint>

namespace Vemra::DataStorage {

namespace {

constexpr int Edge = DataTile::Edge;
using Rect = Vemra::Detail::RectT<int>;
using Blocks::elementOffset;

// Maps a channel type tag to its C++ sample type, so that the templates below can be chosen by the
// tags found at run time.
template <int Tag>
struct SampleOf;
template <>
struct SampleOf<TypeUInt8> { using type = uint8_t; };
template <>
struct SampleOf<TypeUInt16> { using type = uint16_t; };
template <>
struct SampleOf<TypeFloat> { using type = float; };

// float to int32 truncating toward zero; values no int32 holds (and NaN) give the
// processor's answer for them, INT32_MIN, whose low bits are 0.
int32_t truncated(float v)
{
    return v > -2147483648.0f && v < 2147483648.0f ? int32_t(v) : INT32_MIN;
}

template <int Dst, int Src>
typename SampleOf<Dst>::type inverted(typename SampleOf<Src>::type v)
{
    // Integer scaling uses 65535 = 255 * 257, and adding 127 before dividing rounds to nearest: a
    // uint16 300 gives (65235 + 127) / 257 = 254. The float factor 65537 / 2^32 stands for 1 /
    // 65535, which equals 65537 / (2^32 - 1).
    if constexpr (Dst == TypeUInt8 && Src == TypeUInt8)
        return uint8_t(255 - v);
    else if constexpr (Dst == TypeUInt8 && Src == TypeUInt16)
        return uint8_t(((65535u - v) + 127u) / 257u);
    else if constexpr (Dst == TypeUInt8 && Src == TypeFloat)
        return uint8_t(truncated((1.0f - v) * 255.0f + 0.5f));
    else if constexpr (Dst == TypeUInt16 && Src == TypeUInt8)
        return uint16_t((255u - v) * 257u);
    else if constexpr (Dst == TypeUInt16 && Src == TypeUInt16)
        return uint16_t(65535u - v);
    else if constexpr (Dst == TypeUInt16 && Src == TypeFloat)
        return uint16_t(truncated((1.0f - v) * 65535.0f + 0.5f));
    else if constexpr (Dst == TypeFloat && Src == TypeUInt8)
        return float(255u - v) * (1.0f / 255.0f);
    else if constexpr (Dst == TypeFloat && Src == TypeUInt16)
        return float(65535u - v) * float(65537.0 / 4294967296.0);
    else
        return 1.0f - v;
}

using BlockKernel = void (*)(const int*, void*, const void*);

// The pair is resolved at compile time, so each instance of the operation refers to just one
// kernel. The branches must stay in step with those of inverted, which handles the widths the
// kernels can't take.
template <int Dst, int Src>
constexpr BlockKernel simdKernel()
{
    if constexpr (Dst == TypeUInt8 && Src == TypeUInt8)
        return invertU8ToU8BlockSimd;
    else if constexpr (Dst == TypeUInt8 && Src == TypeUInt16)
        return invertU16ToU8BlockSimd;
    else if constexpr (Dst == TypeUInt8 && Src == TypeFloat)
        return invertFloatToU8BlockSimd;
    else if constexpr (Dst == TypeUInt16 && Src == TypeUInt8)
        return invertU8ToU16BlockSimd;
    else if constexpr (Dst == TypeUInt16 && Src == TypeUInt16)
        return invertU16ToU16BlockSimd;
    else if constexpr (Dst == TypeUInt16 && Src == TypeFloat)
        return invertFloatToU16BlockSimd;
    else if constexpr (Dst == TypeFloat && Src == TypeUInt8)
        return invertU8ToFloatBlockSimd;
    else if constexpr (Dst == TypeFloat && Src == TypeUInt16)
        return invertU16ToFloatBlockSimd;
    else
        return invertFloatToFloatBlockSimd;
}

// One inversion for a fixed pair of types. It has no state; the tags in its template arguments are
// also what applyToChannels compares with the channels.
template <int Dst, int Src>
class DataProcessing_invert final : public BaseDataProcessing {
public:
    int argumentType(int index) const override { return index == 0 ? Dst : index == 1 ? Src : 0; }
    bool checkAlways() const override { return false; }
    // Inverting a uniform block gives a uniform block, so one computed sample is enough. A null
    // value means that the samples differ and have to be computed one by one.
    int check(const void* value) const override { return value ? Constant : Compute; }

    void process(void* dst, const void* src, const int size[2], int) const override
    {
        // The kernels need a width that is a multiple of 16; the first test keeps out width 0,
        // which would pass the modulo. A 64 x 10 block arrives from applyToChannels as {640, 1}
        // and qualifies, while a 20 x 10 block and the single sample of a constant fill take the
        // loop.
        if (size[0] >= 2 && size[0] % 16 == 0 && simdLevel() >= 1) {
            simdKernel<Dst, Src>()(size, dst, src);
            return;
        }
        using D = typename SampleOf<Dst>::type;
        using S = typename SampleOf<Src>::type;
        for (int y = 0; y < size[1]; ++y) {
            D* out = static_cast<D*>(dst) + size_t(y) * Edge;
            const S* in = static_cast<const S*>(src) + size_t(y) * Edge;
            for (int x = 0; x < size[0]; ++x)
                out[x] = inverted<Dst, Src>(in[x]);
        }
    }
};

template <int Dst>
BaseDataProcessing* invertFrom(int srcType)
{
    // Returns a new object that the caller must own, or null for a source tag without an
    // inversion.
    switch (srcType) {
    case TypeUInt8: return new DataProcessing_invert<Dst, TypeUInt8>;
    case TypeUInt16: return new DataProcessing_invert<Dst, TypeUInt16>;
    case TypeFloat: return new DataProcessing_invert<Dst, TypeFloat>;
    default: return nullptr;
    }
}

// The pieces of q that lie in one source tile each (at most four), top-left first.
int splitBySourceTiles(const Rect& q, int offsetX, int offsetY, Rect out[4])
{
    int n = 0;
    // Used as a stack: the piece on top is cut at its source tile and the remainders go back on. A
    // block no larger than a tile meets at most two source tiles along each axis, hence four
    // results.
    Rect pending[16] = {q};
    int queued = 1;
    while (queued > 0 && n < 4) {
        const Rect piece = pending[--queued];
        if (piece.isEmpty())
            continue;
        // Left edge, in destination coordinates, of the source tile holding the piece's first
        // column. With offsetX 10 and a piece from 64 to 128 it is 54 / 64 * 64 + 10 = 10, so the
        // first part is 64..74 and the next starts at 74. The division truncates toward zero, so
        // the piece must not start before the offset; the clipping in applyToChannels ensures
        // that.
        const int sx = (piece.x0 - offsetX) / Edge * Edge + offsetX;
        const int sy = (piece.y0 - offsetY) / Edge * Edge + offsetY;
        const Rect part = piece.intersected({sx, sy, sx + Edge, sy + Edge});
        out[n++] = part;
        Rect rest[4];
        const int k = subtractRect(piece, part, rest);
        // Pushed in reverse so the pieces come out top, left, right, bottom.
        for (int i = k - 1; i >= 0 && queued < 16; --i)
            pending[queued++] = rest[i];
    }
    return n;
}

void fatalType(int index, int channelType, int expected)
{
    // qFatal ends the program, so code after the type checks can rely on matching sample types.
    qFatal("Different type of argument%d ( DataChannel: %d, Function: %d )\n", index, channelType, expected);
}

} // namespace

// Picks the instance in two steps, destination type first and source type second. An unsupported
// pair is logged and yields a null pointer, which applyToChannels treats as nothing to do.
BaseDataProcessing::ptr_t createInvertProcessing(int dstType, int srcType)
{
    BaseDataProcessing* p = nullptr;
    switch (dstType) {
    case TypeUInt8: p = invertFrom<TypeUInt8>(srcType); break;
    case TypeUInt16: p = invertFrom<TypeUInt16>(srcType); break;
    case TypeFloat: p = invertFrom<TypeFloat>(srcType); break;
    default: break;
    }
    if (!p)
        qCCritical(logCategoryDs, "( %d, %d ) unsupported parameters type\n", dstType, srcType);
    return BaseDataProcessing::ptr_t(p);
}

// Source position = destination position - offset. Null arguments and a canceled progress end the
// call quietly, but a channel type that differs from the operation's is fatal.
void applyToChannels(BaseDataProcessing* processing, const ChannelTarget& dst, const ChannelSource& src,
                     ProgressData* progress)
{
    if (progress && progress->isCanceled())
        return;
    if (!processing || !dst.channel || !src.channel)
        return;
    DataChannel& out = *dst.channel;
    const DataChannel& in = *src.channel;
    if (processing->argumentType(0) != out.type())
        fatalType(0, out.type(), processing->argumentType(0));
    if (dst.region.isEmpty())
        return;
    const Rect b = dst.region.bounds();
    if (processing->argumentType(1) != in.type())
        fatalType(1, in.type(), processing->argumentType(1));

    const int offX = src.offsetX;
    const int offY = src.offsetY;
    // The plane size plus offset is summed in 64 bits and cut back to int, so a large offset can't
    // overflow.
    auto cut = [](int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    // Common part of the region's bounds, the destination plane and the shifted source plane, in
    // destination coordinates. A source 100 wide with offset -20 ends at 80; with offset 10 the
    // part can't start before 10. From here on neither coordinate is negative, which the tile
    // divisions and remainders below depend on.
    Rect r{std::max({b.x0, 0, offX}), std::max({b.y0, 0, offY}),
           cut(std::min<int64_t>({b.x1, out.size().width, int64_t(in.size().width) + offX})),
           cut(std::min<int64_t>({b.y1, out.size().height, int64_t(in.size().height) + offY}))};
    if (r.isEmpty())
        return;
    RectList list = dst.region;
    bool clipped = false;
    // r lies within the region's bounds, so a difference means something was cut off. The bounds
    // are read again afterwards because the remaining rectangles may span less than r. A region
    // with nothing left returns here, before the outside fill.
    if (list.bounds() != r) {
        list.intersect(r);
        clipped = true;
        if (list.isEmpty())
            return;
        r = list.bounds();
    }
    // True when both offsets are multiples of the tile edge. Each destination block then lies in a
    // single source tile and needs no splitting.
    const bool aligned = (r.x0 % Edge) == ((r.x0 - offX) % Edge) && (r.y0 % Edge) == ((r.y0 - offY) % Edge);

    if (progress) {
        int64_t total = 0;
        // Counts the tiles each rectangle touches, one step per pass of the tile loop: columns
        // 60..130 touch tiles 0 to 2, so 129 / 64 - 60 / 64 + 1 = 3. A tile shared by two
        // rectangles counts twice, as the loop visits it twice.
        for (const Rect& q : list.rects())
            total += int64_t((q.x1 - 1) / Edge - q.x0 / Edge + 1) * ((q.y1 - 1) / Edge - q.y0 / Edge + 1);
        progress->setTotal(int32_t(std::min<int64_t>(total, INT32_MAX)));
    }

    const bool ask = processing->checkAlways();
    const unsigned esOut = out.elemSize();
    const unsigned esIn = in.elemSize();
    const int outType = out.type();
    const int inType = in.type();
    const bool inPlace = &in == &out;
    const int outAcross = out.sizeInTiles().width;
    const int inAcross = in.sizeInTiles().width;

    // value must already have the destination's type. A whole tile is handed to fillTile; a
    // smaller block is written row by row, leaving the rest of the tile as it was.
    auto fillBlock = [&](int tile, const Rect& p, const void* value) {
        if (p.width() == Edge && p.height() == Edge) {
            out.fillTile(tile, value);
            return;
        }
        DataChannel::TileReadWrite w(&out, tile, 0);
        fillPixelBlock(static_cast<unsigned char*>(w.data()) + elementOffset(p.x0, p.y0, esOut), value, int(esOut),
                       p.width(), p.height(), Edge * int(esOut));
    };

    for (const Rect& area : list.rects()) {
        for (int ty = area.y0 / Edge; ty * Edge < area.y1; ++ty) {
            for (int tx = area.x0 / Edge; tx * Edge < area.x1; ++tx) {
                const int tile = ty * outAcross + tx;
                const Rect q = Rect{tx * Edge, ty * Edge, tx * Edge + Edge, ty * Edge + Edge}.intersected(r);
                Rect pieces[4];
                int count = 1;
                if (aligned)
                    pieces[0] = q;
                else
                    count = splitBySourceTiles(q, offX, offY, pieces);
                DataChannel::TileReadOnly reader(&in);
                bool uniform = false;
                for (int i = 0; i < count; ++i) {
                    // q was clipped only to the bounds of the list, so each piece is also limited
                    // to the current rectangle. The rectangles don't overlap, so no destination
                    // sample is handled twice.
                    const Rect p = pieces[i].intersected(area);
                    if (p.isEmpty())
                        continue;
                    const int sx = p.x0 - offX;
                    const int sy = p.y0 - offY;
                    const int srcTile = (sy / Edge) * inAcross + sx / Edge;
                    // The uniform state is looked up once per source tile and reused while
                    // consecutive pieces read the same one.
                    if (srcTile != reader.tileNumber()) {
                        uniform = in.isTileUniform(srcTile);
                        reader.switchTo(srcTile);
                    } else if (inPlace) {
                        uniform = false; // an earlier piece may have written it
                    }
                    const auto* element = static_cast<const unsigned char*>(reader.data()) + elementOffset(sx, sy, esIn);
                    const bool full = p.width() == Edge && p.height() == Edge;
                    // check gets a sample only when that sample stands for the whole piece, and
                    // null otherwise. Operations that return true from checkAlways are asked about
                    // mixed pieces too.
                    if (uniform || ask) {
                        const int k = processing->check(uniform ? element : nullptr);
                        if (k == BaseDataProcessing::Unchanged)
                            continue;
                        if (k == BaseDataProcessing::Constant) {
                            // Runs the operation on a single sample and spreads the result: a
                            // uniform uint8 200 under inversion becomes a fill with 55. The buffer
                            // holds one element of up to 8 bytes.
                            unsigned char result[8] = {};
                            const int one[2] = {1, 1};
                            processing->process(result, element, one, tile);
                            fillBlock(tile, p, result);
                            continue;
                        }
                        // Unchanged and Constant are already handled, so any remaining value of 1
                        // or more means that the source goes through as it is, converted if the
                        // types differ. Lower values fall through to process.
                        if (k >= 1) {
                            // Source and destination are the same samples, so nothing is copied
                            // and the tile is only opened for writing.
                            if (inPlace && srcTile == tile && offX == 0 && offY == 0) {
                                DataChannel::TileReadWrite touch(&out, tile, 0);
                            } else if (!uniform) {
                                // A full piece covers a whole tile on both sides, so with equal
                                // types the tile can be shared instead of copied.
                                if (full && outType == inType) {
                                    DataChannel::shareTile(out, tile, in, srcTile);
                                } else {
                                    DataChannel::TileReadWrite w(&out, tile, 0);
                                    convertElementsStrided(static_cast<unsigned char*>(w.data())
                                                               + elementOffset(p.x0, p.y0, esOut),
                                                           element, outType, inType, p.width(), p.height(),
                                                           int(esOut), int(esIn), Edge * int(esOut),
                                                           Edge * int(esIn));
                                }
                            } else {
                                unsigned char value[8] = {};
                                convertElements(value, element, outType, inType, 1);
                                fillBlock(tile, p, value);
                            }
                            continue;
                        }
                    }
                    // Whole-width pieces are contiguous in both tiles: one long row for the kernels.
                    const int size[2] = {p.width() == Edge ? Edge * p.height() : p.width(),
                                         p.width() == Edge ? 1 : p.height()};
                    DataChannel::TileReadWrite w(&out, tile, 0);
                    processing->process(static_cast<unsigned char*>(w.data()) + elementOffset(p.x0, p.y0, esOut),
                                        element, size, tile);
                }
                if (progress) {
                    // Counted even when the pieces were empty or skipped, to match the total
                    // above. Canceling keeps the tiles written so far and leaves out the fill
                    // below.
                    progress->step();
                    if (progress->isCanceled())
                        return;
                }
            }
        }
    }

    if (clipped && dst.fillOutside) {
        // The fill value is a uint8 sample and is converted once to the destination's type.
        // Subtracting the clipped list from the original region leaves just the parts that the
        // loop did not cover.
        unsigned char value[8] = {dst.fillValue};
        if (outType != TypeUInt8)
            convertElements(value, &dst.fillValue, outType, TypeUInt8, 1);
        RectList rest = dst.region;
        rest.subtract(list);
        for (const Rect& q : rest.rects())
            out.fillRect(q, value);
    }
}

} // namespace Vemra::DataStorage
