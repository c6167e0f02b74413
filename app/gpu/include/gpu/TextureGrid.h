#pragma once
// One level of a pyramid on screen as a window of 128 x 128 tile textures. Tile (c, r)
// covers level pixels [128c, 128c + 128) x [128r, 128r + 128), clipped to the level, at
// its texture's origin. The grid follows the view: scrolling keeps the tiles that stay
// visible and re-fills up to 256 textures of those that left; a level change reuses the
// textures, invalid. Invalid tiles are uploaded lazily, at most `Budget()` per update once
// a first slow full upload has measured the rate (about one 30 Hz frame's worth, on a
// monotonic clock), nearest to the side the view moved towards first.
//
// Texels come from the shared cache entry of the image and shown channels; an entry made
// for another monitor profile is rebuilt for the grid's. GUI thread only, with the GL
// context current for every update, release and destruction.

#include "gpu/DAffineTransform.h"
#include "gpu/DrawModes.h"
#include "gpu/TextureCacheEntry.h"
#include "gpu/TileTexture.h"

#include "datastorage/RectList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Vemra::GPU {

class cTextureGrid {
public:
    using Rect = Vemra::Detail::RectT<int>;
    // Microseconds on a monotonic clock.
    using Clock = std::function<int64_t()>;
    static constexpr int TileSize = 128;
    static constexpr int FrameMicroseconds = 33333;

    struct sNodeInfo {
        enum Flag { Valid = 1, Drawn = 2 };
        int flags = 0;
        std::unique_ptr<cTileTexture> texture;
        TileQuad quad{};
        Rect bounds{};
        ISize size{};
    };

    // Without a clock: steady_clock.
    explicit cTextureGrid(Clock clock = {});
    ~cTextureGrid();
    cTextureGrid(const cTextureGrid&) = delete;
    cTextureGrid& operator=(const cTextureGrid&) = delete;

    // Finds or makes the entry of the image and channels (looked up only after Recreate or
    // at the start); true when it can be drawn.
    bool AcquireEntry(DataStorage::DataPyramid* source, unsigned channelMask, const CMM::cProfile::ptr_t& monitor);
    // Shows window (tile indices [first column, first row, end column, end row)) of level,
    // mapped to the viewport by toScreen, and uploads what the budget allows; returns the
    // number of tiles still invalid.
    int Update(const Rect& window, int level, const double scale[2], const DAffineTransform& toScreen, int minKind,
               int magKind, bool uniformTest);
    // Adds the screen bounds of every tile not drawn since it became valid or moved.
    void CollectDirty(RectList& region, const Rect& clip) const;
    void Recreate(int transaction);
    // Follows an update of the source: the tiles its reported region meets become invalid.
    void Invalidate(int transaction);
    bool HasGPUObjects() const;
    void ReleaseGPUObjects();

    std::pair<sCacheEntry*, bool> Entry() const { return {entry.get(), Usable()}; }
    int TextureFormat() const { return entry ? entry->TextureFormat() : 8; }
    bool IsMonitorIndependent() const;

    int Columns() const { return columns; }
    int Rows() const { return rows; }
    sNodeInfo& Node(int column, int row) { return nodes[size_t(row * columns + column)]; }
    const Rect& Window() const { return window; }
    int Level() const { return level; }
    int Budget() const { return budget; }
    int InvalidCount() const { return invalidCount; }
    int QueueLength() const { return int(queue.size()); }
    void MarkDrawn(sNodeInfo& node) { node.flags |= sNodeInfo::Drawn; }

private:
    struct sUploadItem {
        int distance;
        Rect rect;
        int node;
    };

    bool Usable() const { return entry && entry->IsUsable(); }
    void ReleaseEntry();
    void SetView(const Rect& newWindow, const Rect& newLevelRect, int newLevel, const double newScale[2],
                 const DAffineTransform& toScreen, int a, int b);
    void MoveWithin(const Rect& newWindow, const DAffineTransform& toScreen);
    void ReplaceAll(const Rect& newWindow, int newLevel, const DAffineTransform& toScreen);
    void ComputeGeometry(const DAffineTransform& toScreen);
    void BuildQueue(int dx, int dy);
    Rect TileRect(int index) const;
    void UploadTile(int index, const Rect& rect, bool uniformTest);
    std::unique_ptr<cTileTexture> NewTexture() const;

    Clock clock;
    Rect levelRect{};
    Rect window{};
    int level = -1;
    double scale[2] = {0, 0};
    Rect screenBounds{};
    int minKind = 3;
    int magKind = 0;
    int columns = 0;
    int rows = 0;
    std::vector<sNodeInfo> nodes;
    int invalidCount = 0;
    std::vector<sUploadItem> queue;
    int budget = -1;
    bool recreatePending = true;
    int pendingTransaction = -1;
    sCacheEntry::ptr_t entry;
};

} // namespace Vemra::GPU
