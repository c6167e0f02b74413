#pragma once
// The soft halo of a viewport's caption: its coverage mask blurred in place by a Gaussian of
// the given standard deviations (the image store's three-pass box blur), rounded back to
// 8 bits. Sigmas both at most 0 leave the mask as it is.

#include <cstdint>

namespace Vemra::GPU {

void cCaptionShadow(uint8_t* samples, int width, int height, float sigmaX, float sigmaY);

} // namespace Vemra::GPU
