#pragma once
// Moving rectangles between a plane's tiled channels and interleaved pixels.
//
// Buffer layout: pixels of format.pixelSize bytes holding the format's entries at their
// offsets; the pixel of plane position (x, y) lies at byte
// (y - rect.y0) x stride + (x - rect.x0) x pixelSize, also when only part of rect lies in
// the plane. A stride of 0 means the unclipped rect's width x pixelSize. The rectangle is
// clipped to the plane on entry; buffer bytes outside the plane are neither read nor
// written. Samples are converted between each entry's type and its channel's type by the
// element conversion (ElementConvert.h).
//
// Threads: both transfers spread rows of tiles over the worker pool and the calling
// thread and return when all are done. Concurrent transfers on disjoint tiles of one plane
// are fine; a read and a write of the same tiles at once are not.
//
// The colour-managed transfers (`PixelPlane::convertFrom`, `PixelPlane::setDataConverted`)
// live in grandisor_datastorage_color, above the store and the colour engine; they build on
// packPixels / unpackPixels and the scratch buffers below.

#include "datastorage/DataChannel.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"

#include <cstddef>

// Reads rect into buffer. Entries whose id the plane lacks keep their bytes, except alpha
// (id 13), which reads as opaque (255, 65535 or 1.0 in the entry's type).
void tGetData(const Vemra::DataStorage::PixelPlane& plane, const Vemra::Detail::RectT<int>& rect, void* buffer,
              unsigned stride, const Vemra::DataStorage::PixelFormat& format);

// Writes rect from buffer into every channel the format names and the plane holds (an id
// named twice: the later entry wins). Written tiles are scanned, and uniform ones become
// the shared constant tile of their value.
void tSetData(Vemra::DataStorage::PixelPlane& plane, const Vemra::Detail::RectT<int>& rect, const void* buffer,
              unsigned stride, const Vemra::DataStorage::PixelFormat& format);

// Gathers count elements from element start of each cursor's tile into interleaved
// pixels: the k-th entry with a non-zero id reads cursor k. Only formats of common type
// uint8, uint16 or float are handled; others, and id-0 entries, leave their bytes alone.
// start + count must stay inside one tile (4096 elements).
void packPixels(void* pixels, const Vemra::DataStorage::DataChannel::TileReadOnly* cursors,
                const Vemra::DataStorage::PixelFormat& format, int start, unsigned count);
// The reverse: scatters count interleaved pixels into the cursors' tiles from start on.
void unpackPixels(Vemra::DataStorage::DataChannel::TileReadWrite* cursors, const void* pixels,
                  const Vemra::DataStorage::PixelFormat& format, int start, unsigned count);

// This thread's scratch buffer A or B, at least bytes long (each starts at 65536 bytes,
// grows to exactly the request when smaller and never shrinks; growing drops the
// contents); zero clears the first bytes bytes. Valid until the next call of the same
// function on the same thread; freed when the thread ends.
void* scratchBufferA(size_t bytes, bool zero);
void* scratchBufferB(size_t bytes, bool zero);
