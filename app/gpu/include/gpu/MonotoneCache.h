#pragma once
// The uniform textures of one GL context: one texture per colour key, size, format, level
// count and wrap mode, whose GL name every uniform tile of that kind shares.
//
// The context owns it; it grows with each new kind and is emptied only by Clear (with the
// context current) or, once the context has gone, by Discard.

#include <cstdint>
#include <map>
#include <memory>

namespace Vemra::GPU {

class cTileTexture;
struct sTextureLock;

class MonotoneCache {
public:
    MonotoneCache();
    ~MonotoneCache();
    MonotoneCache(const MonotoneCache&) = delete;
    MonotoneCache& operator=(const MonotoneCache&) = delete;

    bool IsEmpty() const { return entries.empty(); }
    // Drops every cached texture (deleting its GL texture once no tile shares it).
    void Clear();
    // Forgets every cached texture without a GL call: their context, and with it the GL
    // textures, are gone; tiles still sharing them hold a dead name that they never delete.
    void Discard();

    // Makes the lock's texture share the cached texture of `colour` that matches its size,
    // level count, wrap mode and the lock's format; without one, a new texture is made from
    // the lock's data (zero texels for an unconvertible lock) and cached.
    void Acquire(uint32_t colour, sTextureLock& lock);

private:
    std::multimap<uint32_t, std::unique_ptr<cTileTexture>> entries;
};

} // namespace Vemra::GPU
