#pragma once
// The taps of the sharpened reduction along one axis of the whole image.
//
// Every pass of the reduction is linear and works along each axis on its own: the bilinear
// resampling to the intermediate size, each 2 x 2 box halving and each sharpening filter are
// products of one weight along x and one along y, and each clamps its indices at the edges
// of its own level. So the chain of one axis folds into one row of weights per output sample
// over a run of source samples, computed once on the whole image's grid. A block of the image
// that applies these rows gives exactly the bytes the whole image gives there, wherever the
// block falls, and reads only the source that the rows name.
//
// Positions are exact fractions of whole numbers, so two images whose grids differ by a
// whole shift get the same rows, shifted.

#include <cstddef>
#include <vector>

namespace Vemra::DataStorage::Detail {

struct AxisTaps {
    std::vector<int> first;      // first source sample of output i
    std::vector<int> start;      // index of output i's first weight in weights; size() + 1 entries
    std::vector<float> weights;  // summed in order from first[i] on

    int size() const { return int(first.size()); }
    int count(int i) const { return start[size_t(i) + 1] - start[size_t(i)]; }
    const float* of(int i) const { return weights.data() + start[size_t(i)]; }
    int end(int i) const { return first[size_t(i)] + count(i); }
};

// Luma: `outLen` samples from `srcLen`, through an intermediate of outLen x 2^halvings samples
// centred on the source (sample j at source position (j + 1/2) srcLen / (outLen 2^halvings) - 1/2,
// taps limited to the source), then `halvings` times a box mean of the pairs (2x - 1, 2x)
// ((0, 1) for x = 0) and the four-tap filter (-1, s, s, -1) / (2 (s - 1)) over box samples
// x - 1 .. x + 2, indices limited to the level. The even filter centres each result between
// two box samples, so output i stands for the source interval [i, i + 1) x srcLen / outLen.
AxisTaps lumaTaps(int srcLen, int outLen, int halvings, float sharpness);

// Chroma: cubic convolution (a = -0.5) at source position (i + 1/2) srcLen / outLen - 1/2;
// taps outside the source are dropped and the rest renormalised.
AxisTaps cubicTaps(int srcLen, int outLen);

} // namespace Vemra::DataStorage::Detail
