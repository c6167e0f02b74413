/*
 * Blurs width x height tightly packed bytes in place, going through a float copy so that rounding
 * to bytes happens once, at the end.
 */
#include "gpu/CaptionShadow.h"

#include "datastorage/GaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vemra::GPU {

void cCaptionShadow(uint8_t* samples, int width, int height, float sigmaX, float sigmaY)
{
    if ((sigmaX <= 0 && sigmaY <= 0) || width < 1 || height < 1)
        return;
    const size_t count = size_t(width) * size_t(height);
    std::vector<float> plane(samples, samples + count);
    DataStorage::BlurScratch scratch;
    DataStorage::gaussianBlur(plane.data(), width, height, sigmaX, sigmaY, plane.data(), scratch);
    // Rounds to nearest, so 12.4 gives 12 and 12.5 gives 13; the clamp keeps the cast within a
    // byte.
    for (size_t i = 0; i < count; ++i)
        samples[i] = uint8_t(std::clamp(std::trunc(plane[i] + 0.5f), 0.0f, 255.0f));
}

} // namespace Vemra::GPU
