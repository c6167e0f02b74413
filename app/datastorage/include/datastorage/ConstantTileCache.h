#pragma once
// The process-wide store of read-only uniform tiles: one tile per element size (1, 2, 4,
// 8 bytes) and bit pattern (+0.0 and -0.0 differ, each NaN pattern is its own value).
//
// Every cached tile is filled, in state Uniform, and held by the cache with one owner
// count; channels therefore always see it shared and copy it before writing.
// Entries of 2-, 4- and 8-byte values that only the cache still holds are dropped when
// their store has doubled since its last sweep, so a long-lived process keeps only the
// values that images still use (the 8-bit store is bounded by 256 tiles and keeps them).
//
// Thread-safe: one shared mutex per element size; look-ups take it shared, creation and
// adoption exclusive. Element sizes other than 1, 2, 4, 8 are ignored.

#include "datastorage/DataTile.h"

#include <cstddef>

class ConstantTileCache {
public:
    // out becomes a reference to the cached tile of the first elemSize bytes at value (a
    // null value means zero); out's previous tile is released.
    static void get(TileRef& out, unsigned elemSize, const void* value);
    // inout holds a tile in state Uniform: it is switched to the cached tile of that
    // constant, or, when the cache has none yet, the cache adopts it.
    static void canonicalize(TileRef& inout, unsigned elemSize);
    // Number of values cached for the element size (tests and diagnostics).
    static size_t cachedCount(unsigned elemSize);

private:
    struct Stores;
    static Stores& stores();
};
