/*
 * Rounds to the nearest int, with halves going up.
 */
#include "kernel/Rounding.h"

namespace Vemra {

int roundHalfUp(double x)
{
    if (x >= 0)
        return int(x + 0.5);
    // k lies below x, so the next cast truncates a positive number: -2.5 gives k = -3, then
    // int(1.0) = 1, and the result is -2.
    const int k = int(x - 1);
    return k + int(x - k + 0.5);
}

} // namespace Vemra
