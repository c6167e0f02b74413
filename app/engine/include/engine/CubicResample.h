#pragma once
// Resizing a whole channel to the destination's current size by separable cubic
// convolution (a = -0.75, pixel centres aligned, no prefilter), with area reduction first
// where an axis shrinks to half or less.
//
// Instantiated for T = unsigned char, unsigned short and float (type tags -1, -2, -3).
// Integer results are rounded half away from zero and clamped to the type's range; float
// results keep the kernel's overshoot unless `clamp` is set (then [0, 1]). Whole-factor
// reductions go to reduceBoxed, other reductions to rescaleSumming (which gets `clamp`).
// A uniform source fills the destination with its value.
//
// A wrong sample type, or an empty source for a non-empty destination, throws
// std::invalid_argument before anything is written; an empty destination does nothing.
// Source and destination may be the same channel.
//
// Bands of 64 destination rows run on the worker pool; each counts one progress unit per
// row and pass and stops within one row when the record is cancelled (not an error: bands
// already written stay written, the band in hand is not).

#include "datastorage/DataChannel.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace Vemra::DataStorage {

// The weights of one destination coordinate for the source samples base - 2 .. base + 2;
// border is set when some of them may fall outside the source (base < 2 or base >= n - 2).
struct CubicTaps {
    float weights[5];
    int32_t base;
    bool border;
};

// Fills taps with one entry per destination index for an axis of sourceSize -> destSize
// (both at least 1).
void computeCubicTaps(std::vector<CubicTaps>& taps, int32_t sourceSize, int32_t destSize);

template <typename T>
void rescaleBSpline(const DataChannel* src, DataChannel* dst, ProgressData* progress, bool clamp);

// The same for every channel id 1..30 of a plane (alpha like any other channel); the
// destination must hold a channel of type T for each (else std::invalid_argument). A
// pre-reduction by area uses the plane form of rescaleSumming (colour weighted by alpha).
// Instantiated with PixelPlane for both plane types.
//
// With a non-empty `part` (destination pixels) the cubic passes write only the 64-row bands
// that hold the part's rows, each row exactly as the whole run writes it; the rest of the
// destination keeps what it held. Within the part the result depends only on the source
// pixels of cubicSourcePart, so a source that is right there suffices.
template <typename T, typename SrcPlane, typename DstPlane>
    requires(!std::is_same_v<SrcPlane, DataChannel>)
void rescaleBSpline(const SrcPlane* src, DstPlane* dst, ProgressData* progress, bool clamp,
                    Vemra::Detail::RectT<int> part = {});

extern template void rescaleBSpline<unsigned char, PixelPlane, PixelPlane>(const PixelPlane*, PixelPlane*,
                                                                            ProgressData*, bool,
                                                                            Vemra::Detail::RectT<int>);
extern template void rescaleBSpline<unsigned short, PixelPlane, PixelPlane>(const PixelPlane*, PixelPlane*,
                                                                             ProgressData*, bool,
                                                                             Vemra::Detail::RectT<int>);
extern template void rescaleBSpline<float, PixelPlane, PixelPlane>(const PixelPlane*, PixelPlane*, ProgressData*,
                                                                    bool, Vemra::Detail::RectT<int>);

// The source pixels that destination pixels `part` of a cubic resampling from -> to are
// computed from (its taps, repeated edge samples included); empty for an empty part.
Vemra::Detail::RectT<int> cubicSourcePart(ISize from, ISize to, Vemra::Detail::RectT<int> part);
extern template void rescaleBSpline<unsigned char>(const DataChannel*, DataChannel*, ProgressData*, bool);
extern template void rescaleBSpline<unsigned short>(const DataChannel*, DataChannel*, ProgressData*, bool);
extern template void rescaleBSpline<float>(const DataChannel*, DataChannel*, ProgressData*, bool);

} // namespace Vemra::DataStorage
