#pragma once
// One GL texture of the preview: its size, format, filters and wrap mode, filled through a
// lock / unlock pair.
//
// A lock lends a staging buffer (cStagingHeap) into which the caller writes texels in the
// texture's own format, tightly packed at the lock's pitch; Unlock uploads them, converting
// to the format the driver takes when the texture's own is not supported. When the caller
// asks for it, the data is first tested for being all one texel: such a tile then shares one
// GL texture with every other uniform tile of its colour, size and format (MonotoneCache of
// the current context) instead of getting its own.
//
// GUI thread only, with the GPU widget's context current (OGL::CurrentContext), whose
// capability record gives the maximum texture size and the supported formats.

#include "datastorage/Geometry.h"

#include <cstdint>
#include <memory>

namespace Vemra::GPU {

class cTileTexture;
class MonotoneCache;

// A GL texture name shared by the tile textures that show it; the last owner deletes it.
class sTextureName {
public:
    explicit sTextureName(unsigned name) : name(name) {}
    ~sTextureName();
    sTextureName(const sTextureName&) = delete;
    sTextureName& operator=(const sTextureName&) = delete;

    unsigned name;
};

// Filled by a lock, consumed by Unlock; cleared by Unlock.
struct sTextureLock {
    int rows = 0;
    int pitch = 0;                                   // bytes per row, in the texture's own format
    uint8_t* buffer = nullptr;                       // lent by the staging heap
    const Vemra::Detail::RectT<int>* rect = nullptr; // the caller's, kept alive until Unlock; null: whole texture
    cTileTexture* texture = nullptr;
    int format = 8;                                  // the format the data goes to GL in
    int flag = 0; // in: non-zero asks for the uniform test, -666 no format carries the data; out: the test's result
};

// Marks a lock whose data no supported format can carry.
constexpr int unconvertibleTexels = -666;

class cTileTexture {
public:
    cTileTexture() = default;
    ~cTileTexture() = default;
    cTileTexture(const cTileTexture&) = delete;
    cTileTexture& operator=(const cTileTexture&) = delete;

    // Describes the texture: each side the largest power of two not above the request and
    // the screen's maximum texture size; with mipmaps a full chain of levels. An unchanged
    // description keeps the GL texture, its content and the filter kinds; a changed one
    // drops the GL texture. Always true.
    bool Setup(int width, int height, int format, int wrapMode, bool mipmaps, int minKind, int magKind);

    // Locks the whole level 0. Fails (critical "Texture not initialized") before Setup. A
    // uniform test, or a texture now sharing a cached one, drops the GL texture first, so
    // that the upload never writes into a shared texture.
    bool Lock(sTextureLock& lock, int uniformTest);
    // Locks a rectangle of the texture's own GL texture (critical "Updated texture don't
    // created" without one, also while it shares a uniform texture; "Invalid locked
    // rectange" for a rectangle reaching outside). The uniform test runs only when the
    // rectangle is the whole texture.
    bool LockRect(sTextureLock& lock, const Vemra::Detail::RectT<int>& rect, int uniformTest);
    // Uploads the locked data (or shares a cached uniform texture), returns the staging
    // buffers and clears the record. A record that holds no lock is left alone.
    void Unlock(sTextureLock& lock);

    // Binds the texture to GL_TEXTURE_2D of the active unit and gives GL the filters that
    // changed since the last Bind; without a GL texture nothing happens.
    void Bind();
    // Filter kinds: 1 linear (nearest mip level), 2 linear (between mip levels), others
    // nearest; 3 marks filters the texture grid leaves alone. GL sees a change at the next Bind.
    void SetMinKind(int kind);
    void SetMagKind(int kind);

    bool HasTexture() const { return textureName != nullptr; }
    // Drops the GL texture; the description stays, and the next whole lock makes a new one.
    void Release();

    int Width() const { return width; }
    int Height() const { return height; }
    int LevelCount() const { return levelCount; }
    // 0: owns its data; 1 shares a uniform colour; -1 shares a uniform transparent texture;
    // -2 shares transparent texels of differing colour or the placeholder of data no format
    // carries. The draw modes skip negative states.
    int State() const { return state; }
    int Format() const { return format; }
    int WrapMode() const { return wrapMode; }
    int MinKind() const { return minKind; }
    int MagKind() const { return magKind; }
    unsigned GLName() const { return textureName ? textureName->name : 0; }

private:
    friend class MonotoneCache;

    bool Start(sTextureLock& lock, int rows, int pitch, int uniformTest);
    void ShareWith(const cTileTexture& cached);
    void Upload(sTextureLock& lock);
    int MinFilter() const;
    int MagFilter() const;

    int width = 0;
    int height = 0;
    int levelCount = 0;
    int state = 0;
    std::shared_ptr<sTextureName> textureName;
    int format = 8;
    int wrapMode = 1;
    int minKind = 0;
    int magKind = 0;
    int wantedMinFilter = 0;
    int currentMinFilter = 0;
    int wantedMagFilter = 0;
    int currentMagFilter = 0;
};

// Replaces the lock's format by one the screen's driver takes when its own is not: alpha8
// and luminance8 go to luminance8-alpha8 or else bgra8, luminance8-alpha8 and bgrx8 to
// bgra8; the 16-bit formats and bgra8 are marked unconvertible (critical "Convertion not
// found for texture format: <code>") and show as the shared transparent placeholder. Then
// lends the staging buffer. Always true.
bool TextureFormatFallback(sTextureLock& lock);

} // namespace Vemra::GPU
