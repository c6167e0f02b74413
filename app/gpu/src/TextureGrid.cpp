/*
 * Keeps a window of square tiles from one pyramid level as GL textures and refreshes stale ones
 * within a per-frame budget. Recreate only marks the grid; AcquireEntry then finds or builds the
 * converted image in the shared cache, and has to run before Update can read from it. Update
 * reconciles the window through SetView, which keeps, moves or replaces nodes, then passes tiles
 * to UploadTile, all at once or from a queue ordered by distance. The Valid flag, invalidCount and
 * the queue describe one backlog and have to change together.
 */
#include "gpu/TextureGrid.h"

#include "gpu/TextureFormats.h"

#include "datastorage/BlockFill.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <tuple>

namespace Vemra::GPU {

using Rect = cTextureGrid::Rect;

namespace {

// Covers bits 1 to 12, so bit 0 of a requested mask never becomes part of an entry's channel set.
constexpr unsigned kColorIds = 0x1ffeu;
constexpr int kMaxSpares = 256;

int64_t steadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Holds a measured rate between 5 and 500 tiles per frame. A budget of zero would upload nothing
// per call and the queue would never drain.
int clampedRate(int64_t rate) { return rate < 6 ? 5 : int(std::min<int64_t>(rate, 500)); }

// Rounds up for both signs, since integer division truncates toward zero: ceilDiv(9, 4) is 3 and
// ceilDiv(-9, 4) is -2.
int ceilDiv(int v, int d) { return v >= 0 ? (v + d - 1) / d : v / d; }

bool overlaps(const Rect& a, const Rect& b) { return !a.intersected(b).isEmpty(); }

// LockRect stores the address of its rectangle in the lock and Unlock reads it later, so the
// rectangle passed there has to outlive the call, as this one does.
const Rect kWholeTile{0, 0, cTextureGrid::TileSize, cTextureGrid::TileSize};

} // namespace

cTextureGrid::cTextureGrid(Clock clock) : clock(clock ? std::move(clock) : Clock(steadyMicroseconds)) {}

cTextureGrid::~cTextureGrid() { ReleaseEntry(); }

std::unique_ptr<cTileTexture> cTextureGrid::NewTexture() const { return std::make_unique<cTileTexture>(); }

// Does its lookup only after Recreate or a deferred Invalidate has set recreatePending; otherwise
// the arguments are ignored and the present entry stays. When a lookup is pending, source must not
// be null.
bool cTextureGrid::AcquireEntry(DataStorage::DataPyramid* source, unsigned channelMask,
                                const CMM::cProfile::ptr_t& monitor)
{
    if (!recreatePending)
        return Usable();
    recreatePending = false;
    const unsigned s = source->levelCount() > 0 ? source->level(0).channelMask(kColorIds) : 0;
    // The requested channels count only if they belong to the same model as the source's own
    // channels; otherwise the source's full set is used.
    const unsigned k = channelSetModel(s) == channelSetModel(channelMask) ? (channelMask & kColorIds) : s;
    const auto single = [](unsigned m) { return std::popcount(m) == 1; };

    std::vector<sCacheEntry::ptr_t>& cache = TextureCache::Instance();
    const auto found = std::find_if(cache.begin(), cache.end(), [&](const sCacheEntry::ptr_t& e) {
        // Two single-channel sets match even when the channels differ. The entry is then rebuilt
        // below for the new channel instead of a second one being added for the same source.
        return e->Source() == source && (e->ChannelSet() == k || (single(k) && single(e->ChannelSet())));
    });
    if (found != cache.end()) {
        if (*found != entry) {
            // Copied out first because ReleaseEntry may erase from this same vector, which would
            // leave found pointing at a shifted or vanished element.
            sCacheEntry::ptr_t taken = *found;
            ReleaseEntry();
            entry = std::move(taken);
        }
        // An entry converted for another monitor profile would show wrong colours here.
        if ((pendingTransaction != 0 && pendingTransaction != entry->Transaction()) || entry->ChannelSet() != k
            || entry->Monitor() != monitor)
            entry->Rebuild(pendingTransaction, k, monitor);
    } else {
        ReleaseEntry();
        entry = sCacheEntry::ptr_t(new sCacheEntry(source, k, monitor));
        cache.push_back(entry);
    }
    return Usable();
}

void cTextureGrid::ReleaseEntry()
{
    if (!entry)
        return;
    // Two references are the cache's and this grid's own, so at that count no other grid uses the
    // entry and it can leave the cache. With more, only this grid's reference is dropped.
    if (entry->useCount() <= 2) {
        std::vector<sCacheEntry::ptr_t>& cache = TextureCache::Instance();
        cache.erase(std::remove(cache.begin(), cache.end(), entry), cache.end());
    }
    entry = {};
}

bool cTextureGrid::IsMonitorIndependent() const
{
    return Usable() && entry->SourceCode() == 0 && entry->DisplayCode() == 0;
}

// Leaves the textures allocated and just marks their content stale; the entry itself is exchanged
// by the next AcquireEntry. The queue is emptied because its order and rectangles describe the old
// backlog.
void cTextureGrid::Recreate(int transaction)
{
    recreatePending = true;
    pendingTransaction = transaction;
    queue.clear();
    invalidCount = columns * rows;
    for (sNodeInfo& node : nodes)
        node.flags = 0;
}

// Applies a source change to the entry and marks the tiles it touches as stale. Without a usable
// entry the transaction is stored for AcquireEntry to apply.
void cTextureGrid::Invalidate(int transaction)
{
    if (!Usable()) {
        recreatePending = true;
        pendingTransaction = transaction;
        return;
    }
    // With a rebuild already pending, updating the entry now would be wasted, so just the newer
    // transaction number is kept.
    if (recreatePending)
        pendingTransaction = transaction;
    else
        entry->ApplyUpdate(transaction);
    if (level < 0)
        return;
    const int f = 1 << level;
    const RectList changed = entry->Source()->reportedRegion();
    for (const Rect& r : changed.rects()) {
        // Changed rectangles are divided by the level's factor, starts rounded down and ends up,
        // so a partly touched texel counts. At level 2, x from 1000 to 1101 becomes 250 to 276
        // before the division into tiles. The max with c0 + 1 keeps at least one column.
        const int c0 = r.x0 / f / TileSize, r0 = r.y0 / f / TileSize;
        const int c1 = std::max(c0 + 1, ceilDiv(ceilDiv(r.x1, f), TileSize));
        const int r1 = std::max(r0 + 1, ceilDiv(ceilDiv(r.y1, f), TileSize));
        const Rect hit = Rect{c0, r0, c1, r1}.intersected(window);
        for (int row = hit.y0; row < hit.y1; ++row)
            for (int column = hit.x0; column < hit.x1; ++column) {
                sNodeInfo& node = Node(column - window.x0, row - window.y0);
                // Only a valid tile raises the count, so overlapping changed rectangles do not
                // count a tile twice. The tile is not queued here; Update finds it when it
                // rebuilds the queue or makes a full pass.
                if (node.flags & sNodeInfo::Valid) {
                    node.flags = 0;
                    ++invalidCount;
                }
            }
    }
}

bool cTextureGrid::HasGPUObjects() const
{
    return std::any_of(nodes.begin(), nodes.end(), [](const sNodeInfo& n) { return n.texture && n.texture->HasTexture(); });
}

// Drops the GL names but keeps the nodes and their cTileTexture objects, so a later Update can
// refill the same grid.
void cTextureGrid::ReleaseGPUObjects()
{
    for (sNodeInfo& node : nodes) {
        node.flags = 0;
        if (node.texture)
            node.texture->Release();
    }
    queue.clear();
    invalidCount = columns * rows;
}

// Gives the tile's rectangle in level pixels. Tiles on the level's edge are cut short and tiles
// beyond it come out empty, which callers use to skip them. The max guards the division when there
// are no columns.
Rect cTextureGrid::TileRect(int index) const
{
    const int column = window.x0 + index % std::max(columns, 1);
    const int row = window.y0 + index / std::max(columns, 1);
    return Rect{column * TileSize, row * TileSize, (column + 1) * TileSize, (row + 1) * TileSize}.intersected(levelRect);
}

// Returns how many tiles are still counted as stale, so a nonzero result means another call is
// needed. The count can include tiles outside the level until a full pass resets it.
int cTextureGrid::Update(const Rect& newWindow, int newLevel, const double newScale[2],
                         const DAffineTransform& toScreen, int a, int b, bool uniformTest)
{
    // An unusable entry or a level out of range gives a zero size, so tile rectangles computed
    // from it are empty.
    const ISize size = Usable() && newLevel >= 0 && newLevel < entry->Source()->levelCount()
                           ? entry->Source()->level(newLevel).size()
                           : ISize{};
    SetView(newWindow, Rect{0, 0, size.width, size.height}, newLevel, newScale, toScreen, a, b);
    if (invalidCount == 0)
        return 0;
    const int64_t start = clock();

    if (!queue.empty() && budget >= 0) {
        const int n = std::min(budget, int(queue.size()));
        for (int i = 0; i < n; ++i)
            UploadTile(queue[size_t(i)].node, queue[size_t(i)].rect, uniformTest);
        const int64_t elapsed = clock() - start;
        // Only a full batch is used as a measurement, and elapsed must be positive because it
        // divides. With a budget of 40, a rate of 60 raises it to 60, a rate of 30 moves it to 35,
        // and a rate of 10, below half, leaves it alone.
        if (n == budget && elapsed > 0) {
            const int rate = clampedRate(int64_t(n) * FrameMicroseconds / elapsed);
            if (rate > budget)
                budget = rate;
            else if (budget / 2 <= rate && rate < budget)
                budget = (rate + budget) / 2;
        }
        // Uses n, not budget, which may just have changed.
        queue.erase(queue.begin(), queue.begin() + n);
        invalidCount -= n;
        // Rebuilds when the rest of the queue fits one batch but far more tiles are stale, as
        // after an Invalidate. With a budget of 20, 10 tiles queued and 45 stale, 45 exceeds 30
        // and a new queue is made.
        if (budget >= int(queue.size()) && invalidCount > budget * 3 / 2)
            BuildQueue(0, 0);
        return invalidCount;
    }

    // An empty queue means the backlog fits the budget or no budget is set yet, so every stale
    // tile is uploaded now.
    for (int i = 0; i < int(nodes.size()); ++i) {
        const Rect r = TileRect(i);
        if (!(nodes[size_t(i)].flags & sNodeInfo::Valid) && !r.isEmpty())
            UploadTile(i, r, uniformTest);
    }
    const int64_t elapsed = clock() - start;
    // The first full pass that overruns a frame sets the budget: 60 tiles taking three frames'
    // time give 20. Until then uploads are unlimited.
    if (budget == -1 && elapsed > FrameMicroseconds)
        budget = clampedRate(int64_t(invalidCount) * FrameMicroseconds / elapsed);
    invalidCount = 0;
    queue.clear();
    return 0;
}

// Picks the cheapest way to the new view: nothing, new geometry only, moved nodes, or a full
// replacement.
void cTextureGrid::SetView(const Rect& newWindow, const Rect& newLevelRect, int newLevel, const double newScale[2],
                           const DAffineTransform& toScreen, int a, int b)
{
    const auto mapped = toScreen.mapRect({double(newLevelRect.x0), double(newLevelRect.y0), double(newLevelRect.x1),
                                          double(newLevelRect.y1)});
    const Rect bounds{int(std::floor(mapped.x0)), int(std::floor(mapped.y0)), int(std::ceil(mapped.x1)),
                      int(std::ceil(mapped.y1))};
    const bool sameScale = newScale[0] == scale[0] && newScale[1] == scale[1];
    const auto store = [&] {
        levelRect = newLevelRect;
        scale[0] = newScale[0];
        scale[1] = newScale[1];
        screenBounds = bounds;
    };

    // Tile contents depend on level and window, not on the screen transform, so a change of
    // transform alone recomputes geometry and uploads nothing.
    if (!nodes.empty() && newWindow == window && newLevel == level && a == minKind && b == magKind) {
        if (newLevelRect == levelRect && sameScale && bounds == screenBounds)
            return;
        store();
        ComputeGeometry(toScreen);
        return;
    }
    if (nodes.empty()) {
        store();
        window = newWindow;
        level = newLevel;
        minKind = a;
        magKind = b;
        columns = std::max(0, newWindow.width());
        rows = std::max(0, newWindow.height());
        nodes = std::vector<sNodeInfo>(size_t(columns * rows));
        for (sNodeInfo& node : nodes)
            node.texture = NewTexture();
        ComputeGeometry(toScreen);
        invalidCount = columns * rows;
        BuildQueue(0, 0);
        return;
    }
    if (a != minKind || b != magKind) {
        // Changing the filters needs no upload, since the texture notes them and Bind sends them.
        // Textures whose min kind is 3 keep theirs.
        for (sNodeInfo& node : nodes)
            if (node.texture && node.texture->MinKind() != 3) {
                node.texture->SetMinKind(a);
                node.texture->SetMagKind(b);
            }
        minKind = a;
        magKind = b;
        if (newWindow == window && newLevel == level) {
            store();
            ComputeGeometry(toScreen);
            return;
        }
    }
    // Leaves window and level untouched, because the overlap test and MoveWithin still need the
    // old values.
    store();
    if (newLevel == level && overlaps(window, newWindow))
        MoveWithin(newWindow, toScreen);
    else
        ReplaceAll(newWindow, newLevel, toScreen);
}

// Carries over the tiles common to both windows and hands textures that scroll out to tiles that
// scroll in. Moving a full 10 by 4 window one column right keeps 36 tiles, so 4 are stale and the
// 4 textures of the lost column serve the new one.
void cTextureGrid::MoveWithin(const Rect& newWindow, const DAffineTransform& toScreen)
{
    const int newColumns = newWindow.width(), newRows = newWindow.height();
    std::vector<sNodeInfo> moved(size_t(newColumns * newRows));
    invalidCount = int(moved.size());
    // Drops below zero when more than kMaxSpares textures are carried over; then no spare is kept.
    int sparesWanted = std::min({int(moved.size()), int(nodes.size()), kMaxSpares});

    const Rect both = window.intersected(newWindow);
    for (int row = both.y0; row < both.y1; ++row)
        for (int column = both.x0; column < both.x1; ++column) {
            sNodeInfo& from = Node(column - window.x0, row - window.y0);
            sNodeInfo& to = moved[size_t((row - newWindow.y0) * newColumns + (column - newWindow.x0))];
            to.texture = std::move(from.texture);
            to.flags = from.flags & sNodeInfo::Valid;
            if (to.texture && to.texture->HasTexture()) {
                --sparesWanted;
                if (to.flags & sNodeInfo::Valid)
                    --invalidCount;
            }
        }
    std::vector<std::unique_ptr<cTileTexture>> spares;
    for (sNodeInfo& left : nodes) {
        // Nodes in the overlap had their texture moved out above, so only those left behind pass
        // this test.
        if (!left.texture || !left.texture->HasTexture())
            continue;
        if (sparesWanted > 0) {
            spares.push_back(std::move(left.texture));
            --sparesWanted;
        } else {
            left.texture->Release();
        }
    }
    for (sNodeInfo& node : moved) {
        if (node.texture && node.texture->HasTexture())
            continue;
        if (invalidCount > 0 && !spares.empty()) {
            node.texture = std::move(spares.back());
            spares.pop_back();
        } else if (!node.texture) {
            node.texture = NewTexture();
        }
    }
    // Taken before window is overwritten. Moving right makes dx negative, which tells BuildQueue
    // to start at the right edge.
    const int dx = window.x0 - newWindow.x0, dy = window.y0 - newWindow.y0;
    nodes = std::move(moved);
    window = newWindow;
    columns = newColumns;
    rows = newRows;
    ComputeGeometry(toScreen);
    BuildQueue(dx, dy);
}

// Used for another level or a window without overlap. Texture objects are reused by index to save
// allocations, but no content carries over, so every tile becomes stale.
void cTextureGrid::ReplaceAll(const Rect& newWindow, int newLevel, const DAffineTransform& toScreen)
{
    level = newLevel;
    const int newColumns = std::max(0, newWindow.width()), newRows = std::max(0, newWindow.height());
    std::vector<sNodeInfo> fresh(size_t(newColumns * newRows));
    const size_t reused = std::min(fresh.size(), nodes.size());
    for (size_t i = 0; i < reused; ++i)
        fresh[i].texture = std::move(nodes[i].texture);
    for (size_t i = reused; i < nodes.size(); ++i)
        if (nodes[i].texture)
            nodes[i].texture->Release();
    for (size_t i = reused; i < fresh.size(); ++i)
        fresh[i].texture = NewTexture();
    nodes = std::move(fresh);
    window = newWindow;
    columns = newColumns;
    rows = newRows;
    ComputeGeometry(toScreen);
    invalidCount = columns * rows;
    BuildQueue(0, 0);
}

void cTextureGrid::ComputeGeometry(const DAffineTransform& toScreen)
{
    for (int i = 0; i < int(nodes.size()); ++i) {
        sNodeInfo& node = nodes[size_t(i)];
        node.flags &= ~sNodeInfo::Drawn;
        const Rect r = TileRect(i);
        if (r.isEmpty()) {
            node.bounds = {};
            node.size = {};
            continue;
        }
        node.size = {r.width(), r.height()};
        const std::pair<int, int> corners[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
        for (int k = 0; k < 4; ++k) {
            const QPointF p = toScreen.map(corners[k].first, corners[k].second);
            // Neighbouring tiles share their corner coordinates, so rounding each corner gives
            // both the same screen point and leaves no seam.
            node.quad[size_t(k)] = QPointF(std::round(p.x()), std::round(p.y()));
        }
        double x0 = node.quad[0].x(), y0 = node.quad[0].y(), x1 = x0, y1 = y0;
        for (const QPointF& p : node.quad) {
            x0 = std::min(x0, p.x());
            y0 = std::min(y0, p.y());
            x1 = std::max(x1, p.x());
            y1 = std::max(y1, p.y());
        }
        node.bounds = {int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1)), int(std::ceil(y1))};
        // A tile shrunk until its corners round to one point, say x = 12, still gets bounds from
        // 12 to 13, or CollectDirty would skip it.
        node.bounds.x1 = std::max(node.bounds.x1, node.bounds.x0 + 1);
        node.bounds.y1 = std::max(node.bounds.y1, node.bounds.y0 + 1);
    }
}

void cTextureGrid::BuildQueue(int dx, int dy)
{
    queue.clear();
    // Leaves the queue empty when the backlog fits one batch, which sends Update into its full
    // pass.
    if (budget < 0 || invalidCount <= budget)
        return;
    // Picks the newly exposed edge on each axis, or the middle without movement. Going from
    // columns 0 to 10 to columns 1 to 11 gives dx = -1 and focus column 10, the one that just
    // appeared.
    const auto focus = [](int d, int first, int end) { return d < 0 ? end - 1 : d == 0 ? (first + end) / 2 : first; };
    const int focusColumn = focus(dx, window.x0, window.x1);
    const int focusRow = focus(dy, window.y0, window.y1);
    for (int i = 0; i < int(nodes.size()); ++i) {
        const Rect r = TileRect(i);
        if ((nodes[size_t(i)].flags & sNodeInfo::Valid) || r.isEmpty())
            continue;
        const int column = window.x0 + i % columns, row = window.y0 + i / columns;
        const int distance = (row - focusRow) * (row - focusRow) + (column - focusColumn) * (column - focusColumn);
        queue.push_back({distance, r, i});
    }
    std::stable_sort(queue.begin(), queue.end(), [](const sUploadItem& p, const sUploadItem& q) {
        return std::tie(p.distance, p.rect.y0, p.rect.x0) < std::tie(q.distance, q.rect.y0, q.rect.x0);
    });
}

void cTextureGrid::UploadTile(int index, const Rect& rect, bool uniformTest)
{
    sNodeInfo& node = nodes[size_t(index)];
    cTileTexture& texture = *node.texture;
    const int format = entry->TextureFormat() == 8 ? 1 : entry->TextureFormat();
    sTextureLock lock;
    bool locked;
    // Setup and Lock are needed when there is no private texture of the right format. Otherwise
    // LockRect over the whole tile updates the existing storage in place.
    if (!texture.HasTexture() || texture.Format() != format || texture.State() != 0) {
        texture.Setup(TileSize, TileSize, format, 1, false, minKind, magKind);
        locked = texture.Lock(lock, uniformTest ? 1 : 0);
    } else {
        locked = texture.LockRect(lock, kWholeTile, uniformTest ? 1 : 0);
    }
    if (!locked)
        return;
    if (!entry->ReadRect(level, rect, lock.buffer, lock.pitch)) {
        // Makes Unlock skip the upload and take the cache's texture for colour 0 instead.
        lock.flag = unconvertibleTexels;
    } else if (uniformTest) {
        // The texels outside the tile's pixels repeat its first, so a uniform tile stays uniform.
        const int bytes = textureBytesPerTexel(format);
        Rect pieces[4];
        const int count = subtractRect(kWholeTile, Rect{0, 0, rect.width(), rect.height()}, pieces);
        for (int k = 0; k < count; ++k)
            fillPixelBlock(lock.buffer + pieces[k].y0 * lock.pitch + pieces[k].x0 * bytes, lock.buffer, bytes,
                           pieces[k].width(), pieces[k].height(), lock.pitch);
    }
    texture.Unlock(lock);
    // Assigning also clears Drawn, so CollectDirty reports the tile for repainting with its new
    // content.
    node.flags = sNodeInfo::Valid;
}

void cTextureGrid::CollectDirty(RectList& region, const Rect& clip) const
{
    for (const sNodeInfo& node : nodes) {
        if ((node.flags & sNodeInfo::Drawn) || node.bounds.isEmpty())
            continue;
        const Rect r = node.bounds.intersected(clip);
        if (!r.isEmpty())
            region.add(r);
    }
}

} // namespace Vemra::GPU
