/*
 * Fills 256 x 256 textures with a two-colour checkerboard or diagonal stripes. The make functions
 * pass a texel function to FillPattern, which locks the texture, writes it texel by texel and
 * unlocks it.
 */
#include "gpu/PatternTextures.h"

#include "gpu/TextureFormats.h"
#include "gpu/TileTexture.h"

#include <QColor>

#include <bit>
#include <cstring>

namespace Vemra::GPU {

namespace {

constexpr int patternSize = 256;

// Rounds down to a power of two, because the texel functions test a single bit: 20 gives 16. The
// cap lets the pattern repeat within the texture.
int CellSize(int period, int largest)
{
    return period <= 1 ? 1 : std::min(int(std::bit_floor(unsigned(period))), largest);
}

template <class TexelOf>
void FillPattern(cTileTexture& texture, TexelOf texelOf)
{
    texture.Setup(patternSize, patternSize, TextureBGRA8, 0, false, 0, 0);
    sTextureLock lock;
    if (!texture.Lock(lock, 0))
        return;
    const int width = lock.pitch / int(sizeof(uint32_t));
    for (int y = 0; y < lock.rows; ++y) {
        uint8_t* row = lock.buffer + size_t(y) * size_t(lock.pitch);
        for (int x = 0; x < width; ++x) {
            const uint32_t texel = texelOf(x, y);
            std::memcpy(row + size_t(x) * sizeof texel, &texel, sizeof texel);
        }
    }
    texture.Unlock(lock);
}

} // namespace

uint32_t checkerTexel(int x, int y, int period, uint32_t first, uint32_t second)
{
    // With a period of 8, (3, 0) gives second, (8, 0) first and (8, 8) second again.
    return ((x ^ y) & CellSize(period, 128)) == 0 ? second : first;
}

uint32_t stripeTexel(int x, int y, int period, uint32_t first, uint32_t second)
{
    // The sum is constant along a diagonal, and the added 255 keeps it from going negative for x
    // up to 255.
    return ((y + patternSize - 1 - x) & CellSize(period, 64)) == 0 ? first : second;
}

void makeCheckerTexture(cTileTexture& texture, int period, const QColor& first, const QColor& second)
{
    FillPattern(texture, [&, a = first.rgba(), b = second.rgba()](int x, int y) { return checkerTexel(x, y, period, a, b); });
}

void makeStripeTexture(cTileTexture& texture, int period, const QColor& first, const QColor& second)
{
    FillPattern(texture, [&, a = first.rgba(), b = second.rgba()](int x, int y) { return stripeTexel(x, y, period, a, b); });
}

} // namespace Vemra::GPU
