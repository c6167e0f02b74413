// Replacing a pyramid's contents in place and telling the views what changed.

#include "datastorage/DataPyramid.h"

#include "datastorage/Logging.h"
#include "datastorage/PixelPlane.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace Vemra::DataStorage {

namespace {

constexpr unsigned MaskPyramidIds = 0x1fffe; // ids 1..16

// Replaces a size with no area by 64 x 64, so 0 x 100 also becomes 64 x 64. In assign() this makes
// an empty plane differ from its shown size and forces a rebuild.
ISize shownSize(const ISize& size)
{
    return size.width < 1 || size.height < 1 ? ISize{64, 64} : size;
}

// The rectangle of width x height at position p, with the far edges kept inside int.
DataPyramid::Rect placed(IPoint p, int width, int height)
{
    // The sum is formed in 64 bits because position plus width can exceed int; it then saturates
    // at INT_MAX instead of wrapping to a negative edge.
    auto edge = [](int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
    return {p.x, p.y, edge(int64_t(p.x) + width), edge(int64_t(p.y) + height)};
}

} // namespace

// Decides whether channels can be exchanged in place. Only the presence of a palette counts, not
// its colors, which adoptLooksLocked() compares later. The empty test comes first because the
// others read level 0.
bool DataPyramid::sameShape(const ISize& size, int levels, int type, unsigned ids, bool withPalette) const
{
    return !levels_.empty() && levels_[0].size() == size && levelCount() == levels && levels_[0].channelType(0) == type
        && levels_[0].channelMask(MaskPyramidIds) == ids && bool(palette_) == withPalette;
}

// Keeps the existing levels when the shapes match and only takes over the other side's channel
// references, so views get a narrow notice. Otherwise it copies and swaps, and views get
// Recreated.
DataPyramid& DataPyramid::operator=(const DataPyramid& other)
{
    if (this == &other)
        return *this;
    const ISize size = other.levels_.empty() ? ISize{64, 64} : shownSize(other.levels_[0].size());
    const int type = other.levels_.empty() ? 0 : other.levels_[0].channelType(0);
    if (!sameShape(size, other.levelCount(), type, other.channelMask(MaskPyramidIds), bool(other.palette_))) {
        DataPyramid copy(other);
        swap(copy);
        return *this;
    }
    Channels incoming;
    for (int id = 1; id <= MaxId; ++id)
        incoming[size_t(id)] = other.levels_[0].slot(id);
    // Must be computed before smoothing_ is overwritten below. Tiles are compared only if profile
    // and smoothing agree; otherwise the whole base counts as changed.
    const bool compare = profile_.get() == other.profile_.get() && smoothing_ == other.smoothing_;
    {
        std::lock_guard book(bookkeeping_);
        smoothing_ = other.smoothing_;
    }
    RectList changed;
    const Notice notice = takeChannels(incoming, nullptr, compare, other.profile_, other.palette_, changed);
    {
        // What was taken is current on the other side too.
        std::lock_guard book(other.bookkeeping_);
        for (const Rect& r : changed.rects())
            other.levels_[0].updateLocked(r, IdNone);
    }
    // Signals go out after the locks above are released, so a handler can call back into either
    // pyramid.
    send(notice);
    return *this;
}

// A refused plane is logged and leaves the pyramid as it was. A plane of matching shape hands over
// its channels; any other one leads to a fresh pyramid that is swapped in.
bool DataPyramid::assign(const PixelPlane& plane)
{
    QString why;
    if (!canHold(plane, &why)) {
        qCCritical(logCategoryDs, "DataPyramid::assign: plane refused: %s", qPrintable(why));
        return false;
    }
    const ISize size = shownSize(plane.size());
    if (plane.size() != size || levels_.empty() || levels_[0].size() != size
        || levels_[0].channelType(0) != plane.channelType(0)
        || levels_[0].channelMask(MaskPyramidIds) != plane.channelMask(MaskAllSlots)
        || bool(palette_) != bool(plane.palette())) {
        DataPyramid fresh(plane);
        swap(fresh);
        return true;
    }
    Channels incoming;
    for (int id = 1; id <= MaxId; ++id)
        incoming[size_t(id)] = plane.channelRef(id);
    RectList changed;
    send(takeChannels(incoming, nullptr, profile_.get() == plane.profile().get(), plane.profile(),
                      plane.paletteRef(), changed));
    return true;
}

// A plane that replaces the whole base with the same type, profile and channels is taken by
// reference and announced through send(). Anything else is copied pixel by pixel, channel by
// channel, without a call to send().
void DataPyramid::setRect(const PixelPlane& plane, unsigned idMask, const Rect& srcRect, IPoint dst)
{
    if (levels_.empty())
        return;
    Level& base = levels_[0];
    const int planeType = plane.channelType(0);
    if (srcRect == plane.rect() && base.size() == plane.size() && dst == IPoint{0, 0} && planeType != 0
        && planeType == base.channelType(0) && plane.profile().get() == profile_.get()
        && bool(plane.palette()) == bool(palette_) && idMask == plane.channelMask(MaskAllSlots)
        && idMask == channelMask(MaskAllInUse)) {
        Channels incoming;
        for (int id = 1; id <= MaxId; ++id)
            incoming[size_t(id)] = plane.channelRef(id);
        const RectList given(srcRect);
        RectList changed;
        send(takeChannels(incoming, &given, false, plane.profile(), plane.paletteRef(), changed));
        return;
    }
    if (srcRect.isEmpty())
        return;
    const Rect target = placed(dst, srcRect.width(), srcRect.height()).intersected(base.rect());
    if (target.isEmpty())
        return;
    // Maps the clipped target back to source coordinates. A 100 x 100 source from the origin
    // placed at x = -20 has target x 0..80, so it is read from x 20..100.
    const Rect from = target.translated(srcRect.x0 - dst.x, srcRect.y0 - dst.y);
    for (int id = 1; id <= MaxId; ++id) {
        if (!(idMask & (1u << id)) || !base.hasChannel(id))
            continue;
        const RefPtr<DataChannel> source = plane.channelRef(id);
        if (!source)
            continue;
        // Invalidation and the write form one step for readers on other threads: a coarser
        // tile is computed either wholly before or wholly after it.
        std::lock_guard book(bookkeeping_);
        base.updateLocked(target, id);
        base.invalidateLocked(target, id);
        // The level lock is taken inside bookkeeping_, the same order as in takeChannels();
        // reversing it in one place could deadlock.
        std::unique_lock lock(base.lock());
        RefPtr<DataChannel>& slot = base.slots_[size_t(id)];
        // Channels may be shared with a plane or another pyramid after an assignment, so a shared
        // one is cloned before writing; otherwise the other holder's pixels would change too.
        if (slot->useCount() > 1)
            slot = RefPtr<DataChannel>(new DataChannel(*slot));
        DataChannel::copyRect(*slot, *source, from, {target.x0, target.y0});
    }
}

void DataPyramid::swap(DataPyramid& other)
{
    if (this == &other)
        return;
    {
        // Locking both mutexes in one step avoids a deadlock when two threads swap the same pair
        // in opposite directions.
        std::scoped_lock both(bookkeeping_, other.bookkeeping_);
        levels_.swap(other.levels_);
        palette_.swap(other.palette_);
        profile_.swap(other.profile_);
        std::swap(smoothing_, other.smoothing_);
        // The levels moved with their vectors and still point at their former pyramid, so both
        // sides need their owner reset.
        for (Level& l : levels_)
            l.owner_ = this;
        for (Level& l : other.levels_)
            l.owner_ = &other;
        // While Recreated is being emitted the whole base counts as pending; each side is cleared
        // only after its own signal. Both signals carry the same transaction number.
        pending_ = levels_.empty() ? RectList() : RectList(levels_[0].rect());
        other.pending_ = other.levels_.empty() ? RectList() : RectList(other.levels_[0].rect());
    }
    const int t = int(nextTransaction());
    Q_EMIT Recreated(t);
    {
        std::lock_guard book(bookkeeping_);
        pending_.clear();
    }
    Q_EMIT other.Recreated(t);
    std::lock_guard book(other.bookkeeping_);
    other.pending_.clear();
}

void DataPyramid::setProcessing(ProfileRef profile)
{
    // Profiles are compared by pointer, so an equal profile in another object still counts as a
    // change.
    if (profile.get() == profile_.get())
        return;
    {
        std::lock_guard book(bookkeeping_);
        profile_ = std::move(profile);
        pending_.clear();
    }
    send(Notice::ProfileChanged);
}

// Swaps in the incoming channel references and works out the changed area: the given list, a tile
// comparison, or the whole base. The pyramid must have a level 0 of the same shape as the source.
// Nothing is emitted here; the caller passes the returned notice to send() once bookkeeping_ is
// released.
DataPyramid::Notice DataPyramid::takeChannels(const Channels& incoming, const RectList* given, bool compare,
                                              const ProfileRef& profile, const DataPalette::ptr_t& palette,
                                              RectList& changedOut)
{
    std::lock_guard book(bookkeeping_);
    Level& base = levels_[0];
    RectList changed;
    if (given) {
        changed = *given;
    } else if (compare) {
        changed = base.dirty_;
        std::shared_lock lock(base.lock());
        for (int id = 1; id <= MaxId; ++id)
            if (base.slots_[size_t(id)] && incoming[size_t(id)])
                DataChannel::collectChangedTiles(*base.slots_[size_t(id)], *incoming[size_t(id)], changed);
    } else {
        changed.assign(base.rect());
    }
    // Adds to areas still pending from before, so an earlier unannounced change is reported along
    // with this one.
    pending_.add(changed);
    int firstId = -1;
    {
        std::unique_lock lock(base.lock());
        for (int id = 1; id <= MaxId; ++id) {
            if (!base.slots_[size_t(id)] || !incoming[size_t(id)])
                continue;
            base.slots_[size_t(id)] = incoming[size_t(id)];
            if (firstId < 0)
                firstId = id;
        }
    }
    // Invalidation clears every channel's valid bits, so one id is enough.
    if (firstId >= 0)
        for (const Rect& r : changed.rects())
            base.invalidateLocked(r, firstId);
    const Notice notice = adoptLooksLocked(profile, palette);
    // The area moves to reported_ before the signal goes out, and pending_ starts empty for the
    // next change.
    if (notice != Notice::None)
        reported_ = std::exchange(pending_, RectList());
    changedOut = std::move(changed);
    return notice;
}

// Picks a single notice for several changes: a new profile outranks a new palette, which outranks
// changed pixels. It reads pending_, so the changed area must already have been added.
DataPyramid::Notice DataPyramid::adoptLooksLocked(const ProfileRef& profile, const DataPalette::ptr_t& palette)
{
    if (profile.get() != profile_.get()) {
        profile_ = profile;
        palette_ = palette;
        return Notice::ProfileChanged;
    }
    const Notice samePixels = pending_.isEmpty() ? Notice::None : Notice::Updated;
    if (!palette_ || palette_.get() == palette.get())
        return samePixels;
    if (palette) {
        // Equal colors in a different object keep the current palette and do not cause a palette
        // notice.
        if (DataPalette::equal(palette_.get(), palette.get()))
            return samePixels;
        palette_ = palette;
        return Notice::PaletteChanged;
    }
    palette_.reset();
    return Notice::PaletteChanged;
}

void DataPyramid::send(Notice notice)
{
    if (notice == Notice::None)
        return;
    // A number is drawn only when a signal will follow; Notice::None uses none up.
    const int t = int(nextTransaction());
    switch (notice) {
    case Notice::Updated: Q_EMIT Updated(t); break;
    case Notice::PaletteChanged: Q_EMIT PaletteChanged(t); break;
    case Notice::ProfileChanged: Q_EMIT ProfileChanged(t); break;
    case Notice::None: break;
    }
}

} // namespace Vemra::DataStorage
