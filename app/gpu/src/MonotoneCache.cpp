/*
 * Lets tiles filled with one colour share a single texture instead of each uploading its own.
 * Acquire takes a locked tile and looks under its colour for a cached texture of the same shape
 * and format; on a miss it fills a new texture from the tile's locked buffer, uploads it, and
 * stores it after sharing it with the tile.
 */
#include "gpu/MonotoneCache.h"

#include "gpu/StagingHeap.h"
#include "gpu/TextureFormats.h"
#include "gpu/TileTexture.h"

#include <algorithm>
#include <cstring>

namespace Vemra::GPU {

MonotoneCache::MonotoneCache() = default;

MonotoneCache::~MonotoneCache() = default;

void MonotoneCache::Clear()
{
    entries.clear();
}

void MonotoneCache::Discard()
{
    // With the names zeroed, destroying the textures has no GL name left to delete. This is for a
    // context that is already gone.
    for (auto& [colour, texture] : entries)
        if (texture->textureName)
            texture->textureName->name = 0;
    entries.clear();
}

void MonotoneCache::Acquire(uint32_t colour, sTextureLock& lock)
{
    cTileTexture& tile = *lock.texture;
    // A colour can have several entries that differ in size, level count, wrap mode or format, so
    // the whole range is searched.
    const auto [first, last] = entries.equal_range(colour);
    for (auto it = first; it != last; ++it) {
        const cTileTexture& cached = *it->second;
        if (cached.width == tile.width && cached.height == tile.height && cached.levelCount == tile.levelCount
            && cached.wrapMode == tile.wrapMode && cached.format == lock.format) {
            tile.ShareWith(cached);
            return;
        }
    }

    auto cached = std::make_unique<cTileTexture>();
    cached->Setup(tile.width, tile.height, lock.format, tile.wrapMode, tile.levelCount >= 2, tile.minKind, 0);
    sTextureLock own;
    if (!cached->Lock(own, 0))
        return;
    // Without bgra8 even the placeholder has no format: its upload would come back here.
    if (own.flag == unconvertibleTexels) {
        cStagingHeap::Instance().Free(own.buffer);
        return;
    }
    // Stays -2 if the tile's texels could not be converted; the cached texture is then all zero
    // bytes.
    int state = -2;
    if (lock.flag == unconvertibleTexels) {
        std::memset(own.buffer, 0, size_t(own.rows) * size_t(own.pitch));
    } else {
        state = lock.flag;
        const int width = lock.pitch / textureBytesPerTexel(tile.format);
        if (lock.format != tile.format) {
            convertTexels(own.buffer, lock.format, own.pitch, lock.buffer, {width, lock.rows}, tile.format);
        } else if (own.pitch == lock.pitch) {
            std::memcpy(own.buffer, lock.buffer, size_t(own.rows) * size_t(own.pitch));
        } else {
            // Rows are copied one by one, each limited to the shorter of the two pitches.
            for (int y = 0; y < own.rows; ++y)
                std::memcpy(own.buffer + size_t(y) * size_t(own.pitch), lock.buffer + size_t(y) * size_t(lock.pitch),
                            size_t(std::min(own.pitch, lock.pitch)));
        }
    }
    cached->Unlock(own);
    cached->state = state;
    // Must come before the emplace, which moves the pointer out of cached.
    tile.ShareWith(*cached);
    entries.emplace(colour, std::move(cached));
}

} // namespace Vemra::GPU
