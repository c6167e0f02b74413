#pragma once
// Reduction of a gray or RGB plane by a factor below 1 with sharpening.
//
// Output sample i stands for the source interval [i, i + 1) x source size / output size on
// each axis. The source is resampled bilinearly to 2^n times the target, n =
// round(log2(1 / scale)), sample centres on the same intervals, then halved n times by 2 x 2
// box means each followed by a four-tap sharpening filter whose centre weight is the
// sharpness s (smaller s sharpens more; the filter keeps the mean and centres each result on
// what it stands for). RGB is split into BT.601 luma and chroma: only luma is sharpened,
// chroma is resampled with centre-aligned cubic convolution (a = -0.5, weights renormalised
// at the borders). Alpha (id 13) is resampled with rescaleBSpline; any other channel of the
// layout comes out zero.
//
// The plane is computed in blocks of about 1024 x scale source pixels on a side, each read
// with the whole reach of the passes and computed on the whole image's grid, so the result
// does not depend on where the blocks fall: each block gives the bytes of a one-block run.
//
// The destination becomes a new plane of the source's layout and profile, of size
// round(scale x source size), at least 1 x 1.
//
// Returns false, leaving the destination untouched, for a colour layout other than exactly
// gray or exactly red, green, blue (CMYK and Lab planes are reduced by the caller through
// the colour-managed copy). A sample type other than 8-bit, 16-bit or float, or a scale
// outside (0, 1), throws std::invalid_argument with a message for the job to report; the
// destination is then untouched too. Sharpness is limited to the user range 1.9 .. 6.0
// (s = 1 would divide by zero). Cancellation returns true with the destination partly
// written.
//
// Blocks run on the worker pool (the thread count changes no byte); the calling thread writes
// their results. Memory per block is bounded by the block grid, not by the image.

#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"

#include <vector>

namespace Vemra::DataStorage {

// With a non-empty `part` (destination pixels) only the part is computed, exactly as the
// whole run computes it; the rest of the destination is left zero (alpha is resampled whole).
// Within the part the result depends only on the source pixels of deScaleSourcePart.
// `blockEdge` > 0 replaces the block grid by square blocks of that many output pixels (a
// value at least the output's size gives one block), for tests.
bool DeScale(const PixelPlane& src, PixelPlane& dst, ProgressData* progress, float scale, float sharpness,
             Vemra::Detail::RectT<int> part = {}, int blockEdge = 0);

// The size of the reduction of a plane of `size` by `scale`.
ISize deScaleSize(ISize size, float scale);

// The source pixels that the computation of destination pixels `part` of a reduction of a
// plane of `size` by `scale` reads; empty for an empty part.
Vemra::Detail::RectT<int> deScaleSourcePart(ISize size, float scale, Vemra::Detail::RectT<int> part);

} // namespace Vemra::DataStorage
