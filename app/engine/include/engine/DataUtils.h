#pragma once
// The job record of one run: the document as loaded from the host (pixel format, colour
// profile, resolution, image), the result written back, and the enlargement engine's job
// (request, last-run parameters and its four planes, ResizeJob.h).
//
// The record also brackets the neural-network layer: constructing it installs the layer's
// Qt log sink and starts ONNX Runtime (its answer is not used: without the runtime the null
// framework stands in and the engine falls back to cubic resampling); destroying it
// destroys the model manager and shuts the layer down. One record per run; the layer is
// process-wide, so destroying any record stops it.
//
// Threads: built and destroyed on the main thread. During a run the job thread reads the
// source plane and the engine fields and writes the engine's planes; the main thread leaves
// the record alone until the thread has finished. Not copyable.
#include "datastorage/ColorProfileRef.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"
#include "engine/ResizeJob.h"

#include <cstdint>

namespace Vemra {

class DataUtils : public ResizeJob {
public:
    DataUtils();
    ~DataUtils();
    DataUtils(const DataUtils&) = delete;
    DataUtils& operator=(const DataUtils&) = delete;

    // The document's own ICC profile; null when it has none or it does not parse.
    DataStorage::ProfileRef profile;
    // The document's channels and sample type as the host delivered them.
    DataStorage::PixelFormat pixelFormat;
    // Dots per inch; 72 until loading sets them.
    int32_t resolutionX = 72;
    int32_t resolutionY = 72;
    // The document's image, and the result to be written back.
    DataStorage::DataPyramid sourcePyramid;
    DataStorage::DataPyramid resultPyramid;
    // Scratch plane of the window's dialog run; the host link does not use it.
    DataStorage::PixelPlane workPlane;
};

// Empties the job's four planes, output first, so that their memory goes before the next
// run or when the window gives a run up. The parameters stay.
void releaseJobPlanes(ResizeJob& job);

} // namespace Vemra
