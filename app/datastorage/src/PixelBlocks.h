#pragma once
// Moving one tile block of a channel into one entry of interleaved pixels; shared by the
// plane transfer and the pyramid level reads so that both convert alike.

#include "datastorage/BlockFill.h"
#include "datastorage/DataChannel.h"
#include "datastorage/ElementConvert.h"
#include "datastorage/PixelFormat.h"

#include <cstddef>
#include <cstdint>

namespace Vemra::DataStorage::Blocks {

inline size_t elementOffset(int x, int y, unsigned es)
{
    return (size_t(y & (DataTile::Edge - 1)) * DataTile::Edge + size_t(x & (DataTile::Edge - 1))) * es;
}

// The value an absent alpha entry reads as (opaque), in the entry's type; false when the
// type has no conversion.
inline bool opaqueAlpha(void* value, int entryType)
{
    const unsigned char opaque = 255;
    return convertElements(value, &opaque, entryType, TypeUInt8, 1);
}

// Writes block b (inside tile tileNum of ch) into the entry at dst (the block's top-left
// pixel plus the entry offset): one converted value for a uniform tile, else the samples
// through the cursor.
inline void readTileBlock(const DataChannel& ch, DataChannel::TileReadOnly& cursor, int tileNum,
                          const Vemra::Detail::RectT<int>& b, unsigned char* dst, int entryType, int pixelSize,
                          int rowBytes)
{
    if (ch.isTileUniform(tileNum)) {
        unsigned char value[8] = {};
        unsigned char converted[8] = {};
        ch.tileValue(tileNum, value);
        if (convertElements(converted, value, entryType, ch.type(), 1))
            fillPixelBlockStrided(dst, converted, int(elementSize(entryType)), b.width(), b.height(), pixelSize,
                                  rowBytes);
        return;
    }
    cursor.switchTo(tileNum);
    const auto* src = static_cast<const unsigned char*>(cursor.data());
    if (!src)
        return;
    convertElementsStrided(dst, src + elementOffset(b.x0, b.y0, ch.elemSize()), entryType, ch.type(), b.width(),
                           b.height(), pixelSize, int(ch.elemSize()), rowBytes,
                           DataTile::Edge * int(ch.elemSize()));
}

} // namespace Vemra::DataStorage::Blocks
