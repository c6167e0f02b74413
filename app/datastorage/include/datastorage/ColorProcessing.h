#pragma once
// The choice of the colour processor between two pixel layouts and profiles, for the image
// store's colour-managed copies (library grandisor_datastorage_color, above both the store
// and the colour engine).
//
// Colour model of a layout: from its colour channels (ids 1..12) exactly: gray (0x2), RGB
// (0x1c), CMYK (0x1e0), Lab (0xe00) or palette index (0x1000); any other set has none.
//
// Working profiles: where a side has no profile, the working profile of its model stands in,
// as the process-wide profile manager names it (cmm/ProfileManager.h: the settings' choice
// for gray, RGB and palette index, and CMYK; Lab always "*LabD65"). The manager hands out
// the same object for a name, so identity comparisons hold.
//
// Transforms come from the manager's transform cache, so every copy between the same
// profiles and layouts shares one transform. Options left at -1 (or null) take the cache's
// defaults (from the settings; built in: perceptual intent, black-point compensation, no
// proofing, proof intent absolute colorimetric).
//
// Threads: every function may be called from any thread; the processors handed out are
// immutable and may convert on several threads at once. Failures give null: the engine
// logs why a transform or processor could not be made ("lib.cmm").

#include "cmm/Processing.h"
#include "cmm/Profile.h"
#include "cmm/TransformCache.h"
#include "datastorage/PixelFormat.h"

#include <utility>

namespace Vemra::DataStorage {

// The colour model (ColorModel of pixelformat/ColorFormatCode.h) of the colour channels of
// a channel mask; ColorModelNone for any set other than the five exact ones.
int colorModelOfMask(unsigned channelMask);

// The manager's working profile of a colour model; null for ColorModelNone, unknown numbers
// and once the process teardown has destroyed the manager.
CMM::cProfile::ptr_t workingProfile(int model);

// A processor converting pixels of `source` in `sourceProfile` into pixels of
// `destination` in `destinationProfile`, or null when nothing needs converting (same model
// and the same profile object) or nothing can: a model outside the five, a layout without
// an engine pixel-format code (mixed or 64-bit sample types, other channel sets), or no
// valid transform. A null profile of a side with a known model is replaced, in the
// caller's variable, by that model's working profile.
CMM::cProcessing::ptr_t makeColorProcessing(const PixelFormat& source, CMM::cProfile::ptr_t& sourceProfile,
                                            const PixelFormat& destination,
                                            CMM::cProfile::ptr_t& destinationProfile,
                                            const XFormOptions& options = {});

// The mask and the index of its lowest set bit (32 for an empty mask): where every walk
// over the ids of a channel mask starts.
constexpr std::pair<unsigned, int> maskAndShift(const unsigned* mask)
{
    unsigned m = *mask;
    if (m == 0)
        return {0u, 32};
    int shift = 0;
    for (int half = 16; half > 0; half /= 2) {
        const unsigned low = (1u << half) - 1u;
        if ((m & low) == 0) {
            m >>= half;
            shift += half;
        }
    }
    return {*mask, shift};
}

} // namespace Vemra::DataStorage
