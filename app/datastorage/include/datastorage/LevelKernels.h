#pragma once
// Filling a rectangle of one channel from a rectangle of another channel of the same
// sample type (uint8, uint16, float or double), tile by tile:
//
// - reduceHalfAveraged: each destination sample is the rounded average of its 2 x 2
//   source block (integers: (a + b + c + d + 2) / 4 and pairs (a + b + 1) / 2; float and
//   double: ((a + b) + c) + d times 0.25, pairs (a + b) x 0.5; a lone corner is copied).
// - reduceHalfSampled: each destination sample is the top-right sample of its block (the
//   lower one of a vertical edge pair, the right one of a horizontal edge pair).
// - rescaleNearest: nearest-neighbour resampling of any source rectangle onto any
//   destination rectangle; destination samples that map outside the source keep their
//   old values.
//
// Halving rule: the destination rectangle must be (x0 / 2, y0 / 2, (x1 + 1) / 2,
// (y1 + 1) / 2) of the source rectangle, which lies inside the source channel and has
// non-negative, even left and top edges; the destination must lie inside its channel.
// rescaleNearest clips both rectangles to their channels itself.
//
// Result: true when the work ran to its end (also when nothing was to be written); false
// without touching anything for an unsupported type or a broken halving rule, and false
// after the tile in progress when the progress record was cancelled. Nothing is logged.
// The caller keeps the destination of the same type and keeps others from writing its
// rectangle meanwhile; the kernels take no lock beyond the channels' cursors.
// Uniform source tiles (and uniform covering areas in rescaleNearest) are filled without
// reading a sample.

#include "datastorage/DataChannel.h"
#include "datastorage/ProgressData.h"

bool reduceHalfAveraged(Vemra::DataStorage::DataChannel& dst, const Vemra::DataStorage::DataChannel& src,
                        const Vemra::Detail::RectT<int>& dstRect, const Vemra::Detail::RectT<int>& srcRect,
                        Vemra::DataStorage::ProgressData* progress);
bool reduceHalfSampled(Vemra::DataStorage::DataChannel& dst, const Vemra::DataStorage::DataChannel& src,
                       const Vemra::Detail::RectT<int>& dstRect, const Vemra::Detail::RectT<int>& srcRect,
                       Vemra::DataStorage::ProgressData* progress);
bool rescaleNearest(Vemra::DataStorage::DataChannel& dst, const Vemra::DataStorage::DataChannel& src,
                    const Vemra::Detail::RectT<int>& dstRect, const Vemra::Detail::RectT<int>& srcRect,
                    Vemra::DataStorage::ProgressData* progress);
