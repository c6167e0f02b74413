#pragma once
// The repeating 256 x 256 bgra8 pattern textures of the viewport's effect schemes, computed
// (no artwork). The cell size is the largest power of two not above the period, at least 1,
// at most 128 for the checkerboard and 64 for the stripes. Nearest filters, GL_REPEAT.
//
// GL context current, GUI thread; nothing is uploaded when the lock fails.

#include <cstdint>

class QColor;

namespace Vemra::GPU {

class cTileTexture;

// `second` at texel (0, 0) and wherever (x XOR y) AND cell is 0, else `first`.
void makeCheckerTexture(cTileTexture& texture, int period, const QColor& first, const QColor& second);
// Bands parallel to the diagonal through (0, 0) and (255, 255): `first` wherever
// (y + 255 - x) AND cell is 0, else `second`.
void makeStripeTexture(cTileTexture& texture, int period, const QColor& first, const QColor& second);


// The texels the pattern textures are filled with, 0xAARRGGBB.
uint32_t checkerTexel(int x, int y, int period, uint32_t first, uint32_t second);
uint32_t stripeTexel(int x, int y, int period, uint32_t first, uint32_t second);

} // namespace Vemra::GPU
