/*
 * Holds an image as a series of planes, each half the size of the one before, and tracks which
 * rectangles of each level are out of date. create allocates the planes and marks them wholly
 * dirty; invalidate maps a changed region onto each level, and compact coarsens lists that grow
 * too long. Dirty lists are kept per channel group, and a bit in inUse tells which of them hold
 * something.
 */
#include "gpu/PlanePyramid.h"

#include "datastorage/DataPyramid.h"

#include <algorithm>

namespace Vemra::GPU {

using DataStorage::PixelFormat;
using Rect = PlanePyramid::Rect;

namespace {

// g must be a power of two for the mask to work. Starts round down and ends round up, so the
// result covers r: with g = 64, 10..70 becomes 0..128.
Rect snapped(const Rect& r, int g)
{
    const int m = -g;
    return {r.x0 & m, r.y0 & m, (r.x1 + g - 1) & m, (r.y1 + g - 1) & m};
}

int ceilDiv(int v, int d) { return (v + d - 1) / d; }

// Rounds up and stops at 1, so 5 x 1 becomes 3 x 1.
ISize halved(const ISize& s) { return {std::max(1, ceilDiv(s.width, 2)), std::max(1, ceilDiv(s.height, 2))}; }

} // namespace

template <class Fn>
void PlanePyramid::DirtyRecord::forGroups(unsigned idMask, Fn&& fn)
{
    // The colour channels share group 0, so fn runs once for them however many are set.
    if (idMask & DataStorage::MaskColor)
        fn(0);
    for (int id = 13; id <= 17; ++id)
        if (idMask & (1u << id))
            fn(groupOf(id));
}

void PlanePyramid::DirtyRecord::reset(unsigned idMask, const Rect& rect)
{
    forGroups(idMask, [&](int g) {
        if (rect.isEmpty()) {
            lists[size_t(g)].clear();
            inUse &= ~bitOf(g);
        } else {
            lists[size_t(g)].assign(rect);
            inUse |= bitOf(g);
        }
    });
}

bool PlanePyramid::DirtyRecord::add(unsigned idMask, const Rect& rect)
{
    return addList(idMask, RectList(rect));
}

bool PlanePyramid::DirtyRecord::addList(unsigned idMask, const RectList& region)
{
    bool grew = false;
    forGroups(idMask, [&](int g) {
        RectList& list = lists[size_t(g)];
        if (list.isEmpty()) {
            list = region;
            grew = grew || !region.isEmpty();
        } else {
            // The call stands before the ||, so it runs even when grew is already true; the other
            // way round later groups would be skipped.
            grew = list.add(region) || grew;
        }
        if (!list.isEmpty())
            inUse |= bitOf(g);
    });
    return grew;
}

bool PlanePyramid::DirtyRecord::subtract(unsigned idMask, const Rect& rect)
{
    bool changed = false;
    forGroups(idMask, [&](int g) {
        if (!(inUse & bitOf(g)))
            return;
        changed = lists[size_t(g)].subtract(rect) || changed;
        if (lists[size_t(g)].isEmpty())
            inUse &= ~bitOf(g);
    });
    return changed;
}

void PlanePyramid::DirtyRecord::clear(unsigned idMask)
{
    forGroups(idMask, [&](int g) {
        lists[size_t(g)].clear();
        inUse &= ~bitOf(g);
    });
}

void PlanePyramid::create(const ISize& size, const PixelFormat& format, DataStorage::ProfileRef processing,
                          int textureSize)
{
    const bool empty = size.width <= 0 || size.height <= 0;
    // An empty size still gets one plane of a single cell, so there is a level 0.
    const ISize base = empty ? ISize{CellSize, CellSize} : size;
    int count = empty ? 1 : DataStorage::DataPyramid::levelCountFor(base);
    if (textureSize > CellSize) {
        // Of the levels that one texture covers only the first is kept: 8 levels with 5 covered
        // give 8 - 5 + 1 = 4.
        const int covered = std::max(1, DataStorage::DataPyramid::levelCountFor({textureSize, textureSize}));
        count = covered >= count ? 1 : count - covered + 1;
    }
    levels.resize(size_t(count));
    ISize levelSize = base;
    for (int i = 0; i < count; ++i) {
        Level& level = levels[size_t(i)];
        level.index = i;
        level.plane = std::make_unique<DataStorage::PixelPlane>(format, levelSize, processing);
        // resize keeps levels from an earlier call, so a new record drops their old lists and
        // granularities.
        level.dirty = DirtyRecord();
        level.dirty.reset(level.plane->channelMask(DataStorage::MaskAllInUse), level.plane->rect());
        levelSize = halved(levelSize);
    }
}

void PlanePyramid::invalidateAll(unsigned idMask)
{
    for (Level& level : levels) {
        level.dirty.clear(DataStorage::MaskAllInUse);
        level.dirty.reset(idMask, level.plane->rect());
        level.dirty.forGroups(idMask, [&](int g) { level.dirty.granularities[size_t(g)] = CellSize; });
    }
}

void PlanePyramid::invalidate(const RectList& region, unsigned idMask)
{
    if (levels.empty())
        return;
    const Rect whole = levels[0].plane->rect();
    RectList cells;
    for (const Rect& r : region.rects()) {
        const Rect c = snapped(r, CellSize).intersected(whole);
        if (!c.isEmpty())
            cells.add(c);
    }
    for (Level& level : levels) {
        RectList scaled;
        const int f = 1 << level.index;
        // Ends round up so that an edge clipped to the image stays covered: at level 2, f is 4 and
        // 0..130 becomes 0..33.
        for (const Rect& r : cells.rects())
            scaled.add(Rect{r.x0 / f, r.y0 / f, ceilDiv(r.x1, f), ceilDiv(r.y1, f)});
        if (level.dirty.addList(idMask, scaled))
            compact(level);
    }
}

void PlanePyramid::compact(Level& level)
{
    DirtyRecord& d = level.dirty;
    for (int g = 0; g < DirtyRecord::GroupCount; ++g) {
        RectList& list = d.lists[size_t(g)];
        int& granularity = d.granularities[size_t(g)];
        // A list that reaches CompactAt rectangles doubles its granularity, up to MaxGranularity,
        // and is snapped to it so that close rectangles fall on the same cells. Shorter lists step
        // back on later calls: 256 goes to 128, and values below 130 go straight to CellSize.
        if (list.size() >= size_t(CompactAt)) {
            granularity = granularity == 0 ? CellSize : std::min(2 * granularity, MaxGranularity);
            const Rect bounds = list.bounds();
            RectList coarse;
            // Clipped to the old bounds, so coarsening does not spread past the list's extent.
            for (const Rect& r : list.rects())
                coarse.add(snapped(r, granularity).intersected(bounds));
            list = std::move(coarse);
        } else if (granularity > CellSize) {
            granularity = granularity >= 130 ? granularity / 2 : CellSize;
        }
    }
}

} // namespace Vemra::GPU
