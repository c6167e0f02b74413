#pragma once
// Nearest-neighbour rescale of a plane rectangle onto another plane rectangle of any
// size, channel by channel, optionally with the colours premultiplied by alpha.
//
// With `premultiply` set and alpha (id 13) beside at least one colour channel, each colour
// channel is multiplied by alpha in float, resampled, and divided by the resampled alpha,
// so that colours of transparent pixels do not bleed into visible ones; a source alpha
// that is uniform over the rectangle skips that and resamples plainly. Destination
// samples whose resampled alpha is (within 1e-6 of) 0 keep their colour.
//
// Rectangles: the sample mapping comes from the rectangles as given; every walk is
// clipped to its planes, so parts outside a plane are neither read nor written.
//
// Result: true when done or when there was nothing to do (an empty source rectangle, or
// a rectangle wholly outside its plane); false without touching the destination for one
// plane with overlapping rectangles, different colour formats (ids and types of ids
// 1..12) or no common channel; false after partial work for a cancelled progress record
// or an unsupported sample type.
//
// Threads: runs on the calling thread; the destination's channels are detached from other
// holders first (PixelPlane::writableChannel), so planes sharing them are not changed.

#include "datastorage/DataChannel.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"

bool rescalePlaneWithAlpha(Vemra::DataStorage::PixelPlane* dst, Vemra::Detail::RectT<int> dstRect,
                           Vemra::DataStorage::PixelPlane* src, Vemra::Detail::RectT<int> srcRect, bool premultiply,
                           Vemra::DataStorage::ProgressData* progress);

// out (float) = colour scaled to 0..1 (type tag colourType) x alpha (float), over rect
// clipped to the three channels. Tiles whose alpha is uniformly 0 become the constant 0.
// A tag outside -4..-1 does nothing.
void multiplyByAlpha(int colourType, const Vemra::Detail::RectT<int>& rect, Vemra::DataStorage::ProgressData* progress,
                     const Vemra::DataStorage::DataChannel& colour, const Vemra::DataStorage::DataChannel& alpha,
                     Vemra::DataStorage::DataChannel& out);

// out (type tag outType) = clamp(premultiplied / alpha, 0, 1) scaled to the type (integers
// + 0.5 truncated), over rect clipped to the three channels; samples with |alpha| <= 1e-6
// keep their value. A tag outside -4..-1 does nothing.
void divideByAlpha(int outType, const Vemra::Detail::RectT<int>& rect, Vemra::DataStorage::ProgressData* progress,
                   const Vemra::DataStorage::DataChannel& premultiplied, const Vemra::DataStorage::DataChannel& alpha,
                   Vemra::DataStorage::DataChannel& out);
