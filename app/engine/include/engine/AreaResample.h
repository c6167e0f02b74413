#pragma once
// Area-averaging reduction of one channel to any smaller size: every destination sample
// is the mean of the source over its footprint, each source sample weighted by the part of
// its area inside it.
//
// Instantiated for T = unsigned char, unsigned short and float (type tags -1, -2, -3).
// Integer results are rounded half away from zero and clamped to the type's range; float
// results are stored unrounded and clamped to [0, 1] only when `clamp` is set. A uniform
// source fills the destination with its value (unclamped) without any tile work. Weights
// and sums are kept in double, so 16-bit results are exact to the rounding.
//
// The destination keeps its size, which must not exceed the source's in either axis.
// A wrong sample type, an enlargement or an empty source for a non-empty destination
// throw std::invalid_argument before anything is written; an empty destination does
// nothing. Source and destination may be the same channel.
//
// Work runs tile by tile on the worker pool, one progress step per destination tile; a
// cancelled record stops each chunk after its current tile (not an error). Source samples
// are read in place through tile cursors: per chunk only one 64 x 64 accumulator is held,
// whatever the scale.

#include "datastorage/DataChannel.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"

#include <type_traits>

namespace Vemra::DataStorage {

template <typename T>
void rescaleSumming(const DataChannel& src, DataChannel& dst, ProgressData* progress, bool clamp);

// The same for every channel of a plane (ids 1..30); the destination must hold a channel of
// type T for every id the source has (else std::invalid_argument). When the plane has a
// non-uniform alpha channel (id 13), colour is the alpha-weighted mean (sum of v a area over
// sum of a area; 0 where the coverage is 0). Progress units are destination tiles times
// non-uniform channels. Instantiated with PixelPlane for both plane types.
template <typename T, typename SrcPlane, typename DstPlane>
    requires(!std::is_same_v<SrcPlane, DataChannel>)
void rescaleSumming(const SrcPlane& src, DstPlane& dst, ProgressData* progress, bool clamp);

extern template void rescaleSumming<unsigned char, PixelPlane, PixelPlane>(const PixelPlane&, PixelPlane&,
                                                                            ProgressData*, bool);
extern template void rescaleSumming<unsigned short, PixelPlane, PixelPlane>(const PixelPlane&, PixelPlane&,
                                                                             ProgressData*, bool);
extern template void rescaleSumming<float, PixelPlane, PixelPlane>(const PixelPlane&, PixelPlane&, ProgressData*,
                                                                    bool);
extern template void rescaleSumming<unsigned char>(const DataChannel&, DataChannel&, ProgressData*, bool);
extern template void rescaleSumming<unsigned short>(const DataChannel&, DataChannel&, ProgressData*, bool);
extern template void rescaleSumming<float>(const DataChannel&, DataChannel&, ProgressData*, bool);

} // namespace Vemra::DataStorage
