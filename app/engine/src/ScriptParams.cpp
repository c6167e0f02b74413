#include "engine/ScriptParams.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float lowestSharpness = 1.9f;
constexpr float highestSharpness = 6.0f;
constexpr int32_t maxSharpnessAmount = 100;

} // namespace

int32_t sharpnessToAmount(float sharpness)
{
    if (!std::isfinite(sharpness))
        sharpness = highestSharpness;
    const float f = (highestSharpness - sharpness) * 100.0f / (highestSharpness - lowestSharpness);
    // Beyond a billion the amount means nothing any more; the bound keeps the conversion defined.
    return int32_t(std::clamp(double(f) + 0.5, -1e9, 1e9));
}

float amountToSharpness(int32_t amount)
{
    const int32_t a = std::clamp(amount, 0, maxSharpnessAmount);
    return highestSharpness - float(a) * (highestSharpness - lowestSharpness) / 100.0f;
}
