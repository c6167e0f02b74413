// The colour-managed copies of PixelPlane: a rectangle from another plane or a pyramid's
// level 0 through the colour conversion between the two profiles, and a buffer in a colour
// processor's input format written into the channels of its output format.

#include "datastorage/ColorProcessing.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"
#include "pixelformat/ColorFormatCode.h"

#include "kernel/ParallelFor.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Vemra::DataStorage {

namespace {

using Rect = PixelPlane::Rect;
constexpr int Edge = DataTile::Edge;
// Ids 13..30: alpha and the other channels that pass a colour conversion unchanged.
constexpr unsigned NonColorIds = MaskAllSlots & ~0x1fffu;
// Pixels one call of the processor converts at most: one whole tile.
constexpr unsigned RunPixels = Edge * Edge;

// Where a source rectangle lands: both sides clipped to their planes and of one size.
struct Placement {
    Rect source;
    Rect target;
    bool isEmpty() const { return target.isEmpty(); }
};

// srcRect clipped to the source bounds, moved to dst (shifted by what the clipping cut
// off), clipped to the target bounds, and the source rectangle moved along. 64-bit, so
// positions near the ends of the int range cannot wrap.
Placement place(const Rect& srcRect, IPoint dst, const Rect& sourceBounds, const Rect& targetBounds)
{
    const Rect s = srcRect.intersected(sourceBounds);
    if (s.isEmpty())
        return {};
    const int64_t dx = int64_t(dst.x) - srcRect.x0;
    const int64_t dy = int64_t(dst.y) - srcRect.y0;
    const int64_t x0 = std::max<int64_t>(s.x0 + dx, targetBounds.x0);
    const int64_t y0 = std::max<int64_t>(s.y0 + dy, targetBounds.y0);
    const int64_t x1 = std::min<int64_t>(s.x1 + dx, targetBounds.x1);
    const int64_t y1 = std::min<int64_t>(s.y1 + dy, targetBounds.y1);
    if (x0 >= x1 || y0 >= y1)
        return {};
    return {Rect{int(x0 - dx), int(y0 - dy), int(x1 - dx), int(y1 - dy)}, Rect{int(x0), int(y0), int(x1), int(y1)}};
}

Rect tileRect(int tx, int ty)
{
    return {tx * Edge, ty * Edge, tx * Edge + Edge, ty * Edge + Edge};
}

int elementIndex(int x, int y)
{
    return (y % Edge) * Edge + (x % Edge);
}

// Bytes of one pixel of a code: (colour + extra channels) x bytes per channel, float 4.
size_t codePixelBytes(ColorFormatCode code)
{
    const unsigned bytes = ColorFormat::bytesField(code);
    return size_t(ColorFormat::colorChannelsField(code) + ColorFormat::extraChannelsField(code))
           * (bytes == 0 ? 4u : bytes);
}

// The channels of the source side of a copy: a plane's own, or a pyramid level's brought
// up to date over the rectangle read.
struct SourceChannels {
    const PixelPlane* plane = nullptr;
    const DataPyramid::Level* level = nullptr;

    RefPtr<DataChannel> channel(int id, const Rect& area) const
    {
        return plane ? plane->channelRef(id) : level->channelRef(area, id);
    }
};

// Converts the colour channels of placement.source into this plane through the processor.
// Rows of target tiles go to the worker pool, so that no two tasks write one tile; each target
// tile is converted piece by piece from the source tiles under it: a wholly uniform source
// tile costs one converted pixel and a fill, whole-width pieces convert in one call, others
// row by row. Each task has its cursors, and the pixels pass through its thread's scratch
// buffers: nothing is allocated per tile.
void convertTiles(PixelPlane& target, const SourceChannels& source, const CMM::cProcessing& processing,
                  const Placement& placement)
{
    const CMM::cXForm* transform = processing.Transform();
    if (!transform)
        return;
    const PixelFormat in = pixel_format_from_code(transform->InputFormat());
    const PixelFormat out = pixel_format_from_code(transform->OutputFormat());
    if (in.count == 0 || out.count == 0)
        return;

    std::vector<RefPtr<DataChannel>> reads;
    for (int e = 0; e < in.count; ++e)
        if (in.entries[e].id != IdNone)
            reads.push_back(source.channel(in.entries[e].id, placement.source));
    std::vector<DataChannel*> writes;
    std::vector<int> writeOffsets;
    for (int e = 0; e < out.count; ++e) {
        if (out.entries[e].id == IdNone)
            continue;
        writes.push_back(target.writableChannel(out.entries[e].id));
        writeOffsets.push_back(out.offsets[e]);
    }
    // A side lacking a channel of its format would leave samples unconverted or stale.
    if (reads.empty() || writes.empty() || std::find(reads.begin(), reads.end(), nullptr) != reads.end()
        || std::find(writes.begin(), writes.end(), nullptr) != writes.end())
        return;
    const int sourceTilesAcross = reads.front()->sizeInTiles().width;
    const int targetTilesAcross = target.sizeInTiles().width;
    const int idZeroEntries = in.count - int(reads.size());

    const Rect& t = placement.target;
    const int dx = t.x0 - placement.source.x0;
    const int dy = t.y0 - placement.source.y0;
    const auto convertRows = [&](unsigned firstRow, unsigned lastRow) {
        auto* a = static_cast<unsigned char*>(scratchBufferA(size_t(in.pixelSize) * RunPixels, false));
        auto* b = static_cast<unsigned char*>(scratchBufferB(size_t(out.pixelSize) * RunPixels, false));
        std::vector<DataChannel::TileReadOnly> readCursors;
        readCursors.reserve(reads.size());
        for (const RefPtr<DataChannel>& ch : reads)
            readCursors.emplace_back(ch.get());
        std::vector<DataChannel::TileReadWrite> writeCursors;
        writeCursors.reserve(writes.size());
        for (DataChannel* ch : writes)
            writeCursors.emplace_back(ch);

        for (int tty = int(firstRow); tty < int(lastRow); ++tty) {
            for (int ttx = t.x0 / Edge; ttx * Edge < t.x1; ++ttx) {
                const Rect block = tileRect(ttx, tty).intersected(t);
                if (block.isEmpty())
                    continue;
                const Rect from = block.translated(-dx, -dy);
                for (int sty = from.y0 / Edge; sty * Edge < from.y1; ++sty) {
                    for (int stx = from.x0 / Edge; stx * Edge < from.x1; ++stx) {
                        const Rect part = tileRect(stx, sty).intersected(from);
                        const Rect targetPart = part.translated(dx, dy);
                        const int sourceTile = sty * sourceTilesAcross + stx;
                        int uniform = idZeroEntries;
                        for (size_t k = 0; k < reads.size(); ++k) {
                            readCursors[k].switchTo(sourceTile);
                            uniform += reads[k]->isTileUniform(sourceTile) ? 1 : 0;
                        }
                        if (uniform == in.count) {
                            packPixels(a, readCursors.data(), in, 0, 1);
                            processing.process(a, b, 1);
                            for (DataChannel::TileReadWrite& cursor : writeCursors)
                                cursor.switchTo(-1);
                            for (size_t k = 0; k < writes.size(); ++k)
                                writes[k]->fillRect(targetPart, b + writeOffsets[k]);
                            continue;
                        }
                        for (DataChannel::TileReadWrite& cursor : writeCursors)
                            cursor.switchTo(tty * targetTilesAcross + ttx);
                        int fromIndex = elementIndex(part.x0, part.y0);
                        int toIndex = elementIndex(targetPart.x0, targetPart.y0);
                        if (part.width() == Edge) {
                            const unsigned count = unsigned(part.height()) * Edge;
                            packPixels(a, readCursors.data(), in, fromIndex, count);
                            processing.process(a, b, int(count));
                            unpackPixels(writeCursors.data(), b, out, toIndex, count);
                            continue;
                        }
                        for (int row = part.y0; row < part.y1; ++row, fromIndex += Edge, toIndex += Edge) {
                            packPixels(a, readCursors.data(), in, fromIndex, unsigned(part.width()));
                            processing.process(a, b, part.width());
                            unpackPixels(writeCursors.data(), b, out, toIndex, unsigned(part.width()));
                        }
                    }
                }
            }
        }
    };
    parallel_for(unsigned(t.y0 / Edge), unsigned((t.y1 + Edge - 1) / Edge), convertRows, 1, 0);
}

void copyUnchanged(PixelPlane& target, const PixelPlane& source, unsigned mask, const Rect& srcRect, IPoint dst)
{
    if (mask)
        target.copyRect(source, mask, srcRect, dst);
}

void copyUnchanged(PixelPlane& target, const DataPyramid::Level& source, unsigned mask, const Rect& srcRect,
                   IPoint dst)
{
    if (mask)
        target.copyRect(source, mask, srcRect, dst);
}

// The conversion between the colour channels of a source format and this plane's, or null.
CMM::cProcessing::ptr_t colourProcessingFor(const PixelFormat& sourceColors, const ProfileRef& sourceProfile,
                                            const PixelPlane& target)
{
    CMM::cProfile::ptr_t from = sourceProfile.ref();
    CMM::cProfile::ptr_t to = target.profile().ref();
    return makeColorProcessing(sourceColors, from, target.pixelFormat(MaskColor), to);
}

} // namespace

void PixelPlane::convertFrom(const PixelPlane& source, const Rect& srcRect, IPoint dst)
{
    const CMM::cProcessing::ptr_t processing =
        colourProcessingFor(source.pixelFormat(MaskColor), source.profile(), *this);
    if (!processing) {
        copyUnchanged(*this, source, source.channelMask(MaskAllSlots), srcRect, dst);
        return;
    }
    const Placement placement = place(srcRect, dst, source.rect(), rect());
    if (!placement.isEmpty())
        convertTiles(*this, SourceChannels{&source, nullptr}, *processing, placement);
    copyUnchanged(*this, source, source.channelMask(NonColorIds), srcRect, dst);
}

void PixelPlane::convertFrom(const DataPyramid& source, const Rect& srcRect, IPoint dst)
{
    if (source.levelCount() == 0)
        return;
    const DataPyramid::Level& level = source.level(0);
    const CMM::cProcessing::ptr_t processing = colourProcessingFor(level.pixelFormat(MaskColor), source.profile(), *this);
    if (!processing) {
        copyUnchanged(*this, level, level.channelMask(MaskAllSlots), srcRect, dst);
        return;
    }
    const Placement placement = place(srcRect, dst, level.rect(), rect());
    if (!placement.isEmpty())
        convertTiles(*this, SourceChannels{nullptr, &level}, *processing, placement);
    copyUnchanged(*this, level, level.channelMask(NonColorIds), srcRect, dst);
}

void PixelPlane::setDataConverted(const Rect& r, const void* buffer, unsigned stride,
                                  const RefPtr<CMM::cProcessing>& processing)
{
    if (!processing || !buffer || r.isEmpty())
        return;
    const Rect c = r.intersected(rect());
    const CMM::cXForm* transform = processing->Transform();
    if (c.isEmpty() || !transform)
        return;
    const size_t inPixel = codePixelBytes(transform->InputFormat());
    const PixelFormat out = pixel_format_from_code(transform->OutputFormat());
    if (inPixel == 0 || out.count == 0)
        return;
    const size_t rowBytes = stride ? size_t(stride) : size_t(int64_t(r.width())) * inPixel;

    std::vector<DataChannel*> writes;
    for (int e = 0; e < out.count; ++e)
        if (out.entries[e].id != IdNone)
            writes.push_back(writableChannel(out.entries[e].id));
    // A channel the plane lacks gets an unpositioned cursor and is skipped by the unpacking.
    std::vector<DataChannel::TileReadWrite> cursors;
    cursors.reserve(writes.size());
    for (DataChannel* ch : writes)
        cursors.emplace_back(ch, -1, 1);
    std::vector<unsigned char> converted(size_t(out.pixelSize) * Edge);

    const auto* in = static_cast<const unsigned char*>(buffer);
    const int across = sizeInTiles().width;
    for (int ty = c.y0 / Edge; ty * Edge < c.y1; ++ty) {
        for (int tx = c.x0 / Edge; tx * Edge < c.x1; ++tx) {
            const Rect part = tileRect(tx, ty).intersected(c);
            for (size_t k = 0; k < cursors.size(); ++k)
                if (writes[k])
                    cursors[k].switchTo(ty * across + tx);
            for (int y = part.y0; y < part.y1; ++y) {
                const unsigned char* row = in + size_t(int64_t(y) - r.y0) * rowBytes
                                           + size_t(int64_t(part.x0) - r.x0) * inPixel;
                processing->process(row, converted.data(), part.width());
                unpackPixels(cursors.data(), converted.data(), out, elementIndex(part.x0, y),
                             unsigned(part.width()));
            }
        }
    }
}

} // namespace Vemra::DataStorage
