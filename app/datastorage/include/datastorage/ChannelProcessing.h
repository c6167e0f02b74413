#pragma once
// Computing a destination channel from a source channel block by block, tile by tile.
//
// A `BaseDataProcessing` says which channel types it takes, decides per block whether the
// result is unchanged (-2), one constant (-1), computed (0) or a copy of source argument
// k (k >= 1), and computes blocks laid out in tile rows (64 elements apart).
// `applyToChannels` runs one over a region of the destination: uniform source tiles cost
// one element of work and become cached constant tiles, whole tiles equal to the source
// are shared, and every block it hands over lies inside one destination tile and one
// source tile. The invert family (`createInvertProcessing`) turns v into its complement
// with a change of sample type; the CMYK documents are inverted with it in place.
//
// Failures: an unsupported type pair makes `createInvertProcessing` log a critical line
// in "lib.ds" and return null. A channel whose type differs from the processing's
// argument type is a programming error: a fatal line ends the program. Cancellation is
// tested before starting and after every destination tile; what was done stays done.
//
// Threads: `applyToChannels` runs on the calling thread under the channels' tile locks.
// Processing objects keep no state between calls (apart from `parameter`) and may be
// shared. In-place use (source and destination the same channel, offset 0) is supported.

#include "datastorage/DataChannel.h"
#include "datastorage/ProgressData.h"
#include "datastorage/RectList.h"
#include "datastorage/RefCounted.h"

#include <cstdint>

namespace Vemra::DataStorage {

class BaseDataProcessing : public RefCounted<MultiThreadedLocks> {
public:
    using ptr_t = RefPtr<BaseDataProcessing>;

    enum Decision { Unchanged = -2, Constant = -1, Compute = 0 };

    virtual void setParameter(float value) { parameter = value; }
    // Type tag argument index must have: 0 the destination, 1 the first source; 0 for an
    // index the processing does not have.
    virtual int argumentType(int index) const = 0;
    // True: ask `check` for every block, not only for uniform sources.
    virtual bool checkAlways() const = 0;
    // value: the source's constant when the source tile is uniform, else null.
    virtual int check(const void* value) const = 0;
    // size[1] rows of size[0] elements, both blocks 64 elements per row.
    virtual void process(void* dst, const void* src, const int size[2], int dstTile) const = 0;

    float parameter = 0.0f;
};

struct ChannelTarget {
    DataChannel* channel = nullptr;
    RectList region;          // destination rectangles to compute
    bool fillOutside = false; // fill the region's part without source with fillValue
    uint8_t fillValue = 0;    // 8-bit value, converted to the destination type
};

struct ChannelSource {
    const DataChannel* channel = nullptr;
    // Destination (x, y) reads source (x - offsetX, y - offsetY).
    int offsetX = 0;
    int offsetY = 0;
};

// The complement processing for (dstType, srcType), both in -1..-3; null (and a critical
// line) for any other pair.
BaseDataProcessing::ptr_t createInvertProcessing(int dstType, int srcType);

// Computes dst.region from src (the region's bounds may be refreshed in place). progress
// may be null.
void applyToChannels(BaseDataProcessing* processing, const ChannelTarget& dst, const ChannelSource& src,
                     ProgressData* progress);

} // namespace Vemra::DataStorage
