#pragma once
// Neural enlargement of a plane: the colour channels go through a network of the
// neural-network layer in overlapping tiles that are blended into full-width strips, the
// network's output is fitted to the exact target size by cubic resampling, and the alpha
// channel is resampled on its own.
//
// Colours: the network works on float RGB. RGB images are read as they are; gray, CMYK and
// Lab images go through the colour-managed copy (datastorage/ColorProcessing.h) from their
// profile into the RGB working profile and back, so a gray image comes back through its own
// tone curve rather than a fixed luma mix.
//
// Tiles: edge T, overlap margin M and network factor S come from the model type's tables
// (nn/ModelType.h). Tiles start every T - M source pixels; clip-strategy networks get edge
// tiles cut at the image border, fixed-size networks get tiles moved back inside the image
// and, where the image is smaller than a tile, filled by mirroring (0 1 2 | 2 1 0 | 0 1 2).
// Overlaps of S x M output pixels are blended with the smooth ramp of makeBlendRamp, first
// across the columns of a strip, then across strips. Memory stays at two strips of
// S x width x S x min(T, height) pixels of three floats plus, per tile in the network, its
// input, output and the runtime's working memory, whatever the image height; tiles and strips
// follow the image's extent on each axis, so a thin image costs what its pixels do.
//
// Failures: false, with a text in `message` where there is one (the runtime's error text,
// "Invalid parameters", "Unknown model kind (..)", "Unsupported tile strategy (..) of ..",
// "Too small buffer (..) for result (..)"); a set cancel flag gives
// false without text. The destination may already have been replaced then. Exceptions of
// the services called propagate. When no network can run (no framework, the null framework
// that stands in for a missing or unusable runtime, a tile not larger than its margin,
// colour channels other than gray, RGB, CMYK or Lab, or no colour transform for them) the
// enlargement is done by cubic resampling instead: the result is true and `message` says
// "Neural enlargement unavailable (<reason>): cubic resampling", which is also logged as a
// critical line in "lib.ds".
//
// Cancel: the progress record's cancel flag is tested between tiles and strips, and cancelling
// the record also stops the tiles in the network at once (the runs of the enlargement form one
// group of the neural-network layer, nn/RunGroup.h), leaving other jobs' runs alone.
//
// Threads: job thread only. Several tiles are in the network at once (concurrentTileRuns), their
// runs on the worker pool; tiles are read, blended and counted as progress steps on the job
// thread in reading order, so the result is the same whatever the number of runs at once. A
// failed tile ends the enlargement with its error before anything after it is written; the
// runs still going are waited for. Transfers and resampling use the worker pool too.
#include "datastorage/Geometry.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"
#include "nn/ModelType.h"

namespace Vemra::NN {
class RunGroup;
}

#include <QString>

#include <cstdint>
#include <vector>

// Three float channels red, green, blue: the layout of every tile buffer.
extern const Vemra::DataStorage::PixelFormat nnWorkFormat;

// width x height pixels of three floats, rows top to bottom, channels R, G, B.
struct TileBuffer {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> data;

    void resize(int32_t w, int32_t h);
    float* row(int32_t y) { return data.data() + std::size_t(y) * std::size_t(width) * 3; }
    const float* row(int32_t y) const { return data.data() + std::size_t(y) * std::size_t(width) * 3; }
};

// The network for a model kind (0 photo, 1 hard, 2 universal) and enlargement factor x, with
// its factor F; {Unknown, 1} for any other kind.
struct NeuralChoice {
    Vemra::NN::ModelType type = Vemra::NN::ModelType::Unknown;
    int32_t factor = 1;
};
NeuralChoice chooseNetwork(int32_t kind, double x);

// Enlarges src into a new dst of exactly `target` pixels with src's channels, sample types and
// profile. Factors up to 1.5 (x = the mean of the two axis ratios) and kind -1 use cubic
// resampling only; otherwise the network chosen for the kind and x, then a cubic fit to the
// target when the network's output differs from it in either axis.
//
// With a non-empty `part` (target pixels) only that part is computed, byte for byte as the
// whole run computes it: the cubic passes write the bands of its rows, the network runs the
// whole run's tiles that reach it (read from a window of the source on the whole run's tile
// grid); alpha is resampled whole. The rest of dst is unspecified.
bool nn_scale(const Vemra::DataStorage::PixelPlane& src, Vemra::DataStorage::PixelPlane& dst, int32_t kind,
              QString& message, Vemra::DataStorage::ProgressData* progress, ISize target,
              Vemra::Detail::RectT<int> part = {});
// The source pixels that target pixels `part` of nn_scale of a plane of `size` depend on
// (the cubic road's taps, or the window of whole-run tiles of the chosen network, whichever
// road the enlargement takes); empty for an empty part.
Vemra::Detail::RectT<int> nnSourcePart(ISize size, int32_t kind, ISize target, Vemra::Detail::RectT<int> part);
// The same for target (round(x w), round(x h)), rounding half away from zero.
bool nn_scale(const Vemra::DataStorage::PixelPlane& src, Vemra::DataStorage::PixelPlane& dst, int32_t kind,
              QString& message, Vemra::DataStorage::ProgressData* progress, double x);

// What an enlargement of src to target by the network of type holds at its peak, in bytes,
// besides src: `planes` once (a working RGB copy of sources other than RGB, the network's output
// unless it goes straight into the destination, the copy fitted to the target, the destination
// and two strips of S x width x S x min(T, height) pixels) and `perTile` for every tile in the
// network at once (its input and output and the runtime's working memory for it). Tiles follow
// the source's extent on each axis (clipped networks) or are T x T (fixed-size ones). Needs the
// framework for the tile edge; the type must be a network's.
struct NeuralMemory {
    uint64_t planes = 0;
    uint64_t perTile = 0;
};
NeuralMemory neuralMemory(const Vemra::DataStorage::PixelPlane& src, ISize target, Vemra::NN::ModelType type);

// How many tiles may be in the network at once: half the worker pool's threads, rounded up (one
// for a pool of one or two threads); fewer when the memory budget is short. A positive setting
// replaces the choice for the process, 0 restores it (for tests and measurements).
int32_t concurrentTileRuns();
void setConcurrentTileRuns(int32_t runs);

// Reads rect of the plane in nnWorkFormat into buffer (resized to the rect). The part of the
// rect inside the plane must start at the rect's top left; with mirror set, the buffer's
// pixels outside that part are copied from mirrored positions inside it.
void readTileMirrored(TileBuffer& buffer, const Vemra::DataStorage::PixelPlane& plane,
                      const Vemra::Detail::RectT<int>& rect, bool mirror);
// Runs the network of type on input; output becomes (S x width) x (S x height). A run of a
// group stops when the group is cancelled (message: the layer's runCanceledText).
bool runModelTile(TileBuffer& output, const TileBuffer& input, Vemra::NN::ModelType type, QString& message,
                  Vemra::NN::RunGroup* group = nullptr);
// Copies the rows of source rect to (x, y) of destination, clipped to the destination.
void copyTileRegion(TileBuffer& destination, const TileBuffer& source, const Vemra::Detail::RectT<int>& rect, int x,
                    int y);
// d += (s - d) * wx[x - x0] * wy[y - y0] for every pixel of source rect, d at (x, y) onwards.
// The caller keeps the rectangle inside both buffers and the weights long enough.
void blendTileRegion(TileBuffer& destination, const TileBuffer& source, const float* wx, const float* wy,
                     const Vemra::Detail::RectT<int>& rect, int x, int y);
