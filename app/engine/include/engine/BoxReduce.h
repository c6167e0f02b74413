#pragma once
// Shrinking one channel by whole factors per axis: every destination sample is the mean of
// the factorX x factorY source block it covers; a block cut by the right or bottom edge of
// the source averages only the samples that exist.
//
// Instantiated for T = unsigned char, unsigned short and float (type tags -1, -2, -3).
// Integer means round half up ((sum + count / 2) / count) with 64-bit sums, so any box
// size is exact; float means are summed in double and stored without clamping.
//
// The destination keeps its size; it must not be larger than the source divided by the
// factors and rounded up, so that every destination sample covers at least one source
// sample. Violations (wrong sample type, factor below 1, destination too large) throw
// std::invalid_argument before anything is written. An empty destination does nothing.
//
// Work runs tile by tile on the worker pool, one progress step per destination tile; a
// cancelled record stops each chunk after its current tile, leaving later tiles as they
// were (cancellation is not an error: the caller reads `canceled`). Each chunk reads the
// source through a scratch block of bounded size, whatever the factors. The source is only
// read; concurrent writers of either channel are the caller's business.

#include "datastorage/DataChannel.h"
#include "datastorage/ProgressData.h"

namespace Vemra::DataStorage {

template <typename T>
void reduceBoxed(const DataChannel* src, DataChannel* dst, int factorX, int factorY, ProgressData* progress);

extern template void reduceBoxed<unsigned char>(const DataChannel*, DataChannel*, int, int, ProgressData*);
extern template void reduceBoxed<unsigned short>(const DataChannel*, DataChannel*, int, int, ProgressData*);
extern template void reduceBoxed<float>(const DataChannel*, DataChannel*, int, int, ProgressData*);

} // namespace Vemra::DataStorage
