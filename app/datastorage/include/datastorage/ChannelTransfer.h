#pragma once
// Moving a rectangle of a channel's elements between its tiles and a plain buffer, in the
// channel's own type, with the tiles spread over the worker pool.
//
// The buffer holds the rectangle's rows: row r (y = rect.y0 + r) starts at byte
// r x stride, element 0 of a row is x = rect.x0. The rectangle is clipped to the channel
// first; buffer bytes of the parts outside the channel are neither read nor written, and
// the buffer keeps its mapping to the unclipped rectangle. Bytes between rows are left
// alone.
//
// The tiles are cut into at most maxChunks runs (3 by default: the per-tile work is one
// copy per row, so more threads mostly add scheduling), one on the calling thread, the
// others on the pool; the call returns when all are done. Concurrent calls on disjoint
// tiles of one channel are fine; overlapping concurrent setData calls leave the overlap
// undefined.

#include "datastorage/DataChannel.h"

// Writes the rectangle from buffer; every written tile is fully tested for uniformity
// (and made the cached tile of its value when it is).
void setData(Vemra::DataStorage::DataChannel& channel, const Vemra::Detail::RectT<int>& rect, const void* buffer,
             unsigned stride, unsigned maxChunks = 3);

// Reads the rectangle into buffer.
void getData(const Vemra::DataStorage::DataChannel& channel, const Vemra::Detail::RectT<int>& rect, void* buffer,
             unsigned stride, unsigned maxChunks = 3);
