#pragma once
// Converted copies of a pyramid's levels, filled lazily: each level holds a plane in the
// display layout and a record of where it is still stale, per channel group (the colour
// channels 1..12 as one group, each extra id 13..17 as its own).
//
// Dirty lists stay coarse: invalidated areas are snapped outward to 64-pixel cells, and a
// list that reaches 100 rectangles doubles its group's merge granularity (64, 128, ...,
// 4096, 6400) and is snapped to it; shorter lists later bring the granularity back down.
// GUI thread only.

#include "datastorage/ColorProfileRef.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/RectList.h"

#include <array>
#include <memory>
#include <vector>

namespace Vemra::GPU {

class PlanePyramid {
public:
    using Rect = Vemra::Detail::RectT<int>;
    static constexpr int CellSize = 64;
    static constexpr int MaxGranularity = 6400;
    static constexpr int CompactAt = 100;

    // Dirty area per channel group. Id masks name groups: any colour bit the colour group,
    // bits 13..17 the extra groups; `mask` has a bit set for each group in use (the colour
    // group as MaskColor).
    class DirtyRecord {
    public:
        static constexpr int GroupCount = 6;

        // Each group of idMask holds exactly rect; an empty rect clears them.
        void reset(unsigned idMask, const Rect& rect);
        // True when any group gained area.
        bool add(unsigned idMask, const Rect& rect);
        bool addList(unsigned idMask, const RectList& region);
        // Removes rect from the groups both in idMask and in use; true when any changed.
        bool subtract(unsigned idMask, const Rect& rect);
        void clear(unsigned idMask);

        unsigned mask() const { return inUse; }
        // The list and merge granularity of the group of a channel id.
        const RectList& list(int id) const { return lists[size_t(groupOf(id))]; }
        int granularity(int id) const { return granularities[size_t(groupOf(id))]; }

    private:
        friend class PlanePyramid;
        static int groupOf(int id) { return id >= 13 && id <= 17 ? id - 12 : 0; }
        static unsigned bitOf(int group) { return group == 0 ? unsigned(DataStorage::MaskColor) : 1u << (group + 12); }
        template <class Fn>
        void forGroups(unsigned idMask, Fn&& fn);

        unsigned inUse = 0;
        std::array<RectList, GroupCount> lists;
        std::array<int, GroupCount> granularities{CellSize, CellSize, CellSize, CellSize, CellSize, CellSize};
    };

    struct Level {
        int index = 0;
        std::unique_ptr<DataStorage::PixelPlane> plane;
        DirtyRecord dirty;
    };

    // Levels for an image of size (as a pyramid of that size has; an empty size is 64 x 64
    // with one level), fewer when textureSize > 64 (the levels a texture of that size covers
    // are left out), each a plane of the format wholly dirty for all its groups.
    void create(const ISize& size, const DataStorage::PixelFormat& format, DataStorage::ProfileRef processing,
                int textureSize);
    void clear() { levels.clear(); }
    // Every level wholly dirty for exactly the groups of idMask, their granularity back to 64.
    void invalidateAll(unsigned idMask);
    // A region of level 0 (snapped to 64-pixel cells, clipped) made dirty on every level.
    void invalidate(const RectList& region, unsigned idMask);

    int levelCount() const { return int(levels.size()); }
    Level& level(int i) { return levels[size_t(i)]; }
    const Level& level(int i) const { return levels[size_t(i)]; }

private:
    static void compact(Level& level);

    std::vector<Level> levels;
};

} // namespace Vemra::GPU
