/*
 * Wraps one GL texture whose texels are written through a staging buffer. Setup fixes size and
 * format, Lock or LockRect hands out a buffer laid out in that format, and Unlock converts,
 * uploads and frees it, so each successful lock needs its Unlock. If the texels turn out uniform,
 * Unlock asks the context's MonotoneCache for a texture of that colour instead of uploading. The
 * GL name is held by a shared pointer, and a nonzero state marks a name that must not be written
 * in place.
 */
#include "gpu/TileTexture.h"

#include "gpu/GPUCaps.h"
#include "gpu/Logging.h"
#include "gpu/MonotoneCache.h"
#include "gpu/OGLContext.h"
#include "gpu/StagingHeap.h"
#include "gpu/TextureFormats.h"

#include <QtGui/qopengl.h>

#include <algorithm>
#include <bit>

namespace Vemra::GPU {

namespace {

using Rect = Vemra::Detail::RectT<int>;

constexpr GLenum textureStorageHintApple = 0x85BC;
constexpr GLenum storageCachedApple = 0x85BE;

GPUCaps& CurrentCaps()
{
    const OGL::Context* context = OGL::CurrentContext();
    return *GPUCaps::ForWidget(context ? context->widget : nullptr);
}

MonotoneCache& CurrentCache()
{
    OGL::Context* context = OGL::CurrentContext();
    if (!context)
        qFatal("Texture upload without a current GL context\n");
    return context->cache;
}

// Rounds down, so 300 gives 256; anything below 1 gives 0, which Lock later refuses as
// uninitialized.
int PowerOfTwoAtMost(int value)
{
    return value < 1 ? 0 : int(std::bit_floor(unsigned(value)));
}

} // namespace

// Runs when the last texture sharing the name lets go of it, and glDeleteTextures then needs a
// current GL context.
sTextureName::~sTextureName()
{
    if (name != 0)
        glDeleteTextures(1, &name);
}

// Records the layout without creating a texture; the first Upload does that. Sides are clamped to
// the GL limit, if one is known, and rounded down to powers of two, so 300 by 200 becomes 256 by
// 128. If the layout is unchanged, the existing texture and filter kinds stay.
bool cTileTexture::Setup(int newWidth, int newHeight, int newFormat, int newWrapMode, bool mipmaps, int newMinKind,
                         int newMagKind)
{
    const int limit = CurrentCaps().maxTextureSize;
    const int w = PowerOfTwoAtMost(limit > 0 ? std::min(newWidth, limit) : newWidth);
    const int h = PowerOfTwoAtMost(limit > 0 ? std::min(newHeight, limit) : newHeight);
    // A full chain runs down to one texel: a longer side of 256 needs 9 levels, 256 to 1.
    const int levels = mipmaps && std::max(w, h) > 0 ? std::bit_width(unsigned(std::max(w, h))) : 1;
    if (w == width && h == height && newFormat == format && levels == levelCount && newWrapMode == wrapMode)
        return true;
    textureName.reset();
    state = 0;
    width = w;
    height = h;
    format = newFormat;
    levelCount = levels;
    wrapMode = newWrapMode;
    minKind = newMinKind;
    magKind = newMagKind;
    return true;
}

bool cTileTexture::Lock(sTextureLock& lock, int uniformTest)
{
    lock = {};
    if (width == 0 || height == 0 || levelCount == 0) {
        qCCritical(dataViewLog, "Texture not initialized\n");
        return false;
    }
    // A shared name has to be let go before writing, or the new texels would show in every tile
    // using it. After a uniform test the result may be a cached texture anyway.
    if (textureName && (uniformTest != 0 || state != 0))
        Release();
    return Start(lock, height, width * textureBytesPerTexel(format), uniformTest);
}

bool cTileTexture::LockRect(sTextureLock& lock, const Rect& rect, int uniformTest)
{
    lock = {};
    // A texture shared with other uniform tiles is not this one's to update in part: the
    // update would show in all of them.
    if (!textureName || state != 0) {
        qCCritical(dataViewLog, "Updated texture don't created\n");
        return false;
    }
    // Crossed edges would make a negative buffer size.
    if (rect.x0 < 0 || rect.y0 < 0 || rect.x1 > width || rect.y1 > height || rect.x1 < rect.x0 || rect.y1 < rect.y0) {
        qCCritical(dataViewLog, "Invalid locked rectange\n");
        return false;
    }
    const bool whole = rect == Rect{0, 0, width, height};
    // A uniform part says nothing about the rest of the texture, so the test is kept only when the
    // rectangle covers all of it.
    if (!Start(lock, rect.height(), rect.width() * textureBytesPerTexel(format), whole ? uniformTest : 0))
        return false;
    // Keeps a pointer, not a copy: the caller's rectangle has to live until Unlock.
    lock.rect = &rect;
    return true;
}

bool cTileTexture::Start(sTextureLock& lock, int rows, int pitch, int uniformTest)
{
    lock.rows = rows;
    lock.pitch = pitch;
    lock.texture = this;
    lock.format = format;
    lock.flag = uniformTest;
    return TextureFormatFallback(lock);
}

// Chooses the format GL will receive and allocates the staging buffer. The pitch was computed from
// the texture's own format, so callers write in that format and conversion waits until Unlock.
bool TextureFormatFallback(sTextureLock& lock)
{
    const GPUCaps& caps = CurrentCaps();
    const auto supported = [&caps](int format) {
        return format >= 0 && format < int(caps.formatSupported.size()) && caps.formatSupported[size_t(format)];
    };
    if (!supported(lock.format)) {
        switch (lock.format) {
        case TextureAlpha8:
        case TextureLuminance8:
            lock.format = supported(TextureLuminance8Alpha8) ? TextureLuminance8Alpha8 : TextureBGRA8;
            break;
        case TextureLuminance8Alpha8:
        case TextureBGRX8: lock.format = TextureBGRA8; break;
        default:
            qCCritical(dataViewLog).nospace() << "Convertion not found for texture format: " << lock.format;
            lock.format = TextureBGRA8;
            // The caller still gets a buffer to write to, but Unlock discards it because of this
            // flag.
            lock.flag = unconvertibleTexels;
        }
    }
    lock.buffer = cStagingHeap::Instance().Alloc(size_t(lock.rows) * size_t(lock.pitch));
    return true;
}

// Ends a lock in one of three ways: colour 0 from the cache for unconvertible texels, a cached
// texture for uniform ones, or an upload. Each path frees the buffer before the lock is cleared,
// since the lock holds the only pointer to it.
void cTileTexture::Unlock(sTextureLock& lock)
{
    if (!lock.texture)
        return;
    MonotoneCache& cache = CurrentCache();
    cStagingHeap& heap = cStagingHeap::Instance();
    if (lock.flag == unconvertibleTexels) {
        cache.Acquire(0, lock);
        heap.Free(lock.buffer);
        lock = {};
        return;
    }
    const Rect rect = lock.rect ? *lock.rect : Rect{0, 0, width, height};
    // Converted in place and before the uniform test, so the test sees the final texels. Upload
    // leaves this format out of its own conversion for the same reason.
    if (format == TextureBGRX8 && lock.format == TextureBGRA8)
        convertTexels(lock.buffer, TextureBGRA8, lock.pitch, lock.buffer, {rect.width(), lock.rows}, TextureBGRX8);
    if (lock.flag != 0) {
        uint32_t colour = 0;
        // The flag changes meaning here, from a request for the test to its result.
        lock.flag = testUniform(colour, lock.buffer, *this, format);
        if (lock.flag != 0) {
            cache.Acquire(colour, lock);
            heap.Free(lock.buffer);
            lock = {};
            return;
        }
    }
    Upload(lock);
    lock = {};
}

// Takes over the staging buffer and frees it, along with any converted or reduced copies.
void cTileTexture::Upload(sTextureLock& lock)
{
    cStagingHeap& heap = cStagingHeap::Instance();
    const GPUCaps& caps = CurrentCaps();
    Rect rect = lock.rect ? *lock.rect : Rect{0, 0, width, height};
    const int bytes = textureBytesPerTexel(lock.format);
    uint8_t* data = lock.buffer;
    if (format != lock.format && format != TextureBGRX8) {
        uint8_t* converted = heap.Alloc(size_t(rect.width()) * size_t(bytes) * size_t(lock.rows));
        convertTexels(converted, lock.format, rect.width() * bytes, data, {rect.width(), lock.rows}, format);
        heap.Free(data);
        data = converted;
    }

    if (!textureName) {
        GLuint name = 0;
        glGenTextures(1, &name);
        textureName = std::make_shared<sTextureName>(name);
    }
    const GLuint name = textureName->name;
    glBindTexture(GL_TEXTURE_2D, name);
    const GLclampf priority = 0.9f;
    glPrioritizeTextures(1, &name, &priority);
    if (caps.Capabilities() & OGL::APPLE_texture_range)
        glTexParameteri(GL_TEXTURE_2D, textureStorageHintApple, storageCachedApple);
    const GLint wrap = wrapMode == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);

    const bool generated = levelCount > 1 && (caps.Capabilities() & OGL::SGIS_generate_mipmap);
    if (generated) {
        glHint(GL_GENERATE_MIPMAP_HINT, GL_NICEST);
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    }
    // Sets wanted and current filters alike, so the next Bind sends nothing again.
    wantedMinFilter = currentMinFilter = MinFilter();
    wantedMagFilter = currentMagFilter = MagFilter();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, currentMinFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, currentMagFilter);

    // Rows are packed without padding, so the alignment must not exceed the texel size: a row of
    // one 2-byte texel takes 2 bytes, where GL's default of 4 would step too far.
    const GLint alignment = lock.format == TextureAlpha8 || lock.format == TextureLuminance8 ? 1 : bytes;
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    const TextureFormatGL& gl = TextureFormatInfo(lock.format);
    // A lock from LockRect counts as partial even when it covers everything, so it updates the
    // existing storage instead of defining it anew.
    const bool whole = lock.rect == nullptr;
    if (whole) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levelCount - 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(gl.internalFormat), width, height, 0, gl.pixelFormat, gl.pixelType, data);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x0, rect.y0, rect.width(), rect.height(), gl.pixelFormat, gl.pixelType,
                        data);
    }

    // Without automatic generation the levels are reduced here, each from the one before.
    for (int level = 1; level < levelCount && !generated; ++level) {
        const ISize previous{rect.width(), rect.height()};
        // The max keeps the short side of an oblong texture at one texel while the long side goes
        // on halving. For a partial update, x from 5 to 6 becomes 2 to 3 and then 1 to 1, which is
        // empty and ends the loop.
        rect = whole ? Rect{0, 0, std::max(1, rect.x1 / 2), std::max(1, rect.y1 / 2)}
                     : Rect{rect.x0 / 2, rect.y0 / 2, std::max(1, rect.x1 / 2), std::max(1, rect.y1 / 2)};
        // A one-texel rectangle at an odd position halves to nothing: the levels below it
        // keep what they had.
        if (rect.isEmpty())
            break;
        uint8_t* reduced = heap.Alloc(size_t(rect.width()) * size_t(bytes) * size_t(rect.height()));
        reduceMipLevel(reduced, rect.width() * bytes, data, previous, lock.format);
        // The previous level can go only now, since the reduction read from it.
        heap.Free(data);
        data = reduced;
        if (whole)
            glTexImage2D(GL_TEXTURE_2D, level, GLint(gl.internalFormat), rect.width(), rect.height(), 0,
                         gl.pixelFormat, gl.pixelType, data);
        else
            glTexSubImage2D(GL_TEXTURE_2D, level, rect.x0, rect.y0, rect.width(), rect.height(), gl.pixelFormat,
                            gl.pixelType, data);
    }
    heap.Free(data);
}

int cTileTexture::MinFilter() const
{
    if (levelCount > 1)
        return minKind == 1 ? GL_LINEAR_MIPMAP_NEAREST : minKind == 2 ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    return minKind == 1 || minKind == 2 ? GL_LINEAR : GL_NEAREST;
}

int cTileTexture::MagFilter() const
{
    // GL has no mipmap filters for magnification, so kinds 1 and 2 both give GL_LINEAR.
    return magKind == 1 || magKind == 2 ? GL_LINEAR : GL_NEAREST;
}

// Sends filter changes noted since the last upload or bind, because GL applies them to the bound
// texture. Without a texture it returns early and leaves the previous binding in place.
void cTileTexture::Bind()
{
    if (!textureName)
        return;
    glBindTexture(GL_TEXTURE_2D, textureName->name);
    if (wantedMinFilter != currentMinFilter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, wantedMinFilter);
        currentMinFilter = wantedMinFilter;
    }
    if (wantedMagFilter != currentMagFilter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, wantedMagFilter);
        currentMagFilter = wantedMagFilter;
    }
}

// Makes no GL call; the new filter reaches GL at the next Bind or Upload.
void cTileTexture::SetMinKind(int kind)
{
    if (kind == minKind)
        return;
    minKind = kind;
    wantedMinFilter = MinFilter();
}

void cTileTexture::SetMagKind(int kind)
{
    if (kind == magKind)
        return;
    magKind = kind;
    wantedMagFilter = MagFilter();
}

// Gives up this tile's hold on the name but keeps size and format, so Lock can be called again
// without Setup.
void cTileTexture::Release()
{
    textureName.reset();
    state = 0;
}

// Copies the state along with the name, so that a nonzero state makes Lock and LockRect treat the
// texture as shared.
void cTileTexture::ShareWith(const cTileTexture& cached)
{
    textureName = cached.textureName;
    state = cached.state;
}

} // namespace Vemra::GPU
