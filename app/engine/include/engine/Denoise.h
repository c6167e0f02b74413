#pragma once
// Edge-preserving denoise of a gray or RGB plane.
//
// Every pixel becomes a weighted mean of its 9 x 9 neighbourhood; a neighbour's weight
// falls with the image gradient along the offset to it (structure tensor of a smoothed
// luma), so averaging runs along edges, not across them. BT.601 luma is weighted with
// strength 10^-level, chroma with 10^-chromaExponent. The plane is processed in square
// pieces on the image store's 64-pixel tile grid, `blockEdge` clamped to 64..256 and rounded
// down to whole tiles on a side, each read with a margin that covers the whole reach of the
// filter, so the result does not depend on the piece layout (up to float rounding).
//
// The result is built in a copy of the source and swapped into the destination at the
// end; destination and source may be the same plane. Channels other than the colour
// channels pass through unchanged.
//
// Returns false, with the destination unchanged, when cancelled, for a colour layout other
// than exactly gray or exactly red, green, blue (CMYK and Lab planes included), and for a
// sample type other than 8-bit, 16-bit or float. Red, green and blue of different sample
// types throw std::invalid_argument before anything changes.
// Pieces run on the worker pool and the calling thread, one progress unit per piece row;
// every worker stops within a row once the record is cancelled. Each worker holds the
// planes of one piece with its margin (about 15 floats per pixel, some 5 MB).

#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"

namespace Vemra::DataStorage {

struct DenoiseParams {
    float preSigma = 0.9f;       // smoothing of the luma before its gradients are taken
    float gradientSigma = 1.2f;  // Gaussian of the gradient operator
    float level = 1.0f;          // luma strength 10^-level
    float chromaExponent = 4.5f; // chroma strength 10^-chromaExponent
};

// With a non-empty `part` only the pieces that hold pixels of it are denoised, each exactly as
// the whole run denoises it; the rest of the plane passes through unchanged.
bool FilterDenoiseGrade(const PixelPlane& src, PixelPlane& dst, const DenoiseParams& params, ProgressData* progress,
                        int blockEdge = 1024, Vemra::Detail::RectT<int> part = {});

} // namespace Vemra::DataStorage
