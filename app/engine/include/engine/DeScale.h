#pragma once
// Reduction of a gray or RGB plane by a factor below 1 with sharpening.
//
// The plane is cut into blocks of about 1024 x scale output pixels (with one output pixel
// of margin on inner sides, so blocks join without seams). Each block is resampled
// bilinearly to 2^n times its share of the target, n = round(log2(1 / scale)), then halved
// n times by 2 x 2 box means each followed by a four-tap sharpening filter whose centre
// weight is the sharpness s (smaller s sharpens more; the filter keeps the mean). RGB is
// split into BT.601 luma and chroma: only luma is sharpened, chroma is resampled with
// centre-aligned cubic convolution (a = -0.5, weights renormalised at the borders). Alpha
// (id 13) is resampled with rescaleBSpline; any other channel of the layout comes out zero.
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
// Runs on the calling thread; only the plane transfers and the alpha resampler use the
// worker pool. Memory per block is bounded by the block grid, not by the image.

#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"

#include <vector>

namespace Vemra::DataStorage {

// With a non-empty `part` (destination pixels) only the blocks that hold part of it are
// computed, each exactly as the whole run computes it; the rest of the destination is left
// zero (alpha is resampled whole). Within the part the result depends only on the source
// pixels of deScaleSourcePart.
bool DeScale(const PixelPlane& src, PixelPlane& dst, ProgressData* progress, float scale, float sharpness,
             Vemra::Detail::RectT<int> part = {});

// The size of the reduction of a plane of `size` by `scale`.
ISize deScaleSize(ISize size, float scale);

// The source pixels that the blocks holding destination pixels `part` of a reduction of a
// plane of `size` by `scale` read; empty for an empty part.
Vemra::Detail::RectT<int> deScaleSourcePart(ISize size, float scale, Vemra::Detail::RectT<int> part);

// Cubic convolution (a = -0.5) of one float plane from sw x sh to dw x dh with pixel
// centres aligned; taps outside the source are dropped and the rest renormalised, so
// constants stay constant up to the edges. scratch is resized as needed.
void resampleCatmullRom(std::vector<float>& scratch, const float* src, int sw, int sh, float* dst, int dw, int dh,
                        ProgressData* progress);

} // namespace Vemra::DataStorage
