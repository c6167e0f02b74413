#pragma once
// A Gaussian blur of a float plane, approximated per axis by three extended box passes with
// clamped borders (edge samples repeated); an axis whose sigma is at most 1e-6 is left as it
// is. Columns are filtered first, then rows.
//
// `src` and `dst` hold width x height floats row after row and may be the same buffer. The
// scratch buffers grow to the plane's size and are reused from call to call; the function
// keeps no other state, so calls with their own scratch may run on any threads.

#include "datastorage/BoxBlur.h"

#include <vector>

namespace Vemra::DataStorage {

struct BlurScratch {
    std::vector<float> a, b, transposed;
};

void gaussianBlur(const float* src, int width, int height, float sigmaX, float sigmaY, float* dst, BlurScratch& s);

} // namespace Vemra::DataStorage
