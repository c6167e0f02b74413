#pragma once
// What one resize job asks for and what the enlargement job thread keeps with it between
// runs, so that a second run recomputes only what its changed parameters require.
//
// Sizes are pixels; the road (reduce, copy, enlarge) follows from the requested size
// against the source size, never from `scale`, which only describes the request.
//
// Ownership and threads: the job's owner (the host link's job record, or a test) holds the
// planes; the job thread reads and writes them only while it runs, the owner only while it
// does not. Plain data, no locking of its own.
#include "datastorage/PixelPlane.h"

#include <cstdint>

namespace Vemra {

struct ResizeRequest {
    int32_t outputWidth = 0;
    int32_t outputHeight = 0;
    double scale = 100.0;   // percent, as the user gave it
    int32_t denoise = 0;    // 0..25, 0 = no denoise
    int32_t model = 0;      // neural model kind: 0 photo, 1 hard, 2 universal
    float sharpness = 6.0f; // reduction sharpness 1.9 (sharpest) .. 6.0
    // The part of the output to compute (output pixels), byte for byte as the run of the whole
    // output computes it; empty for the whole output. The output plane keeps the full size,
    // its pixels outside the part unspecified.
    Vemra::Detail::RectT<int> part;

    friend bool operator==(const ResizeRequest&, const ResizeRequest&) = default;
};

class ResizeJob {
public:
    ResizeRequest request;
    // What produced resultPlane; only a successful run writes it.
    ResizeRequest lastRun;

    // The loaded image, with its colour profile; set by the owner before a run.
    DataStorage::PixelPlane sourcePlane;
    // The source after the optional denoise, kept between runs.
    DataStorage::PixelPlane workingPlane;
    // The denoise strength that turned sourcePlane into workingPlane; 0 when workingPlane is
    // the source itself. A kept working plane is reused only for the same strength.
    float workingDenoiseLevel = 0.0f;
    // The output part whose source pixels the working plane's denoise covers (empty: all).
    Vemra::Detail::RectT<int> workingPart;
    // The resized working plane.
    DataStorage::PixelPlane resultPlane;
    // What the owner writes back: the result with the source's colour profile.
    DataStorage::PixelPlane outputPlane;
};

} // namespace Vemra
