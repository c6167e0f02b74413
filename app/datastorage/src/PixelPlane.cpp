/*
 * Holds a picture plane as reference-counted channels, one slot per id, that are shared between
 * copies until someone writes. Copying a plane, or taking one over from a pyramid level, copies
 * references and not samples; the methods that hand out a channel for writing first replace a
 * shared one with a private one. The slot table is guarded by lock_, with shared locking for
 * lookups. Assignments build a temporary plane and swap it in, so the old content is replaced in
 * one step.
 */
#include "datastorage/PixelPlane.h"

#include "datastorage/ElementConvert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace Vemra::DataStorage {

namespace {

constexpr int Edge = DataTile::Edge;

// Where a copy of srcRect to dst lands inside bounds (target) and the source rectangle
// that fills it (from; the channel copy clips it to the source). Computed in 64 bits, so
// rectangles and positions near the ends of the int range cannot wrap. False when nothing
// lands.
bool placeCopy(const PixelPlane::Rect& srcRect, IPoint dst, const PixelPlane::Rect& bounds, PixelPlane::Rect& target,
               PixelPlane::Rect& from)
{
    if (srcRect.isEmpty())
        return false;
    // The shift from source to destination position. A source span of 0 to 10 copied to -3 with
    // bounds 0 to 100 gives dx = -3, a target of 0 to 7 and a from span of 3 to 10.
    const int64_t dx = int64_t(dst.x) - srcRect.x0;
    const int64_t dy = int64_t(dst.y) - srcRect.y0;
    const int64_t x0 = std::max<int64_t>(srcRect.x0 + dx, bounds.x0);
    const int64_t y0 = std::max<int64_t>(srcRect.y0 + dy, bounds.y0);
    const int64_t x1 = std::min<int64_t>(srcRect.x1 + dx, bounds.x1);
    const int64_t y1 = std::min<int64_t>(srcRect.y1 + dy, bounds.y1);
    if (x0 >= x1 || y0 >= y1)
        return false;
    target = {int(x0), int(y0), int(x1), int(y1)};
    // Inside srcRect, so within the int range.
    from = {int(x0 - dx), int(y0 - dy), int(x1 - dx), int(y1 - dy)};
    return true;
}

// Rounds up so that a partly used tile counts, and a zero size gives zero tiles. The sum is made
// in 64 bits because a size near the int limit would overflow.
ISize tilesOf(const ISize& s)
{
    return {int32_t((int64_t(s.width) + Edge - 1) / Edge), int32_t((int64_t(s.height) + Edge - 1) / Edge)};
}

} // namespace

PixelPlane::PixelPlane() = default;

PixelPlane::PixelPlane(unsigned idMask, int type, const ISize& size, ProfileRef profile)
    : profile_(std::move(profile))
{
    // The size has to be set before the channels, which setChannelType creates with size_.
    setSize(size);
    std::unique_lock lock(lock_);
    for (int id = 1; id < SlotCount; ++id)
        if (idMask & (1u << id))
            setChannelType(id, type);
    // Set explicitly so that the plane reports the type even when the mask selects no channel.
    commonType_ = type;
}

PixelPlane::PixelPlane(const PixelFormat& format, const ISize& size, ProfileRef profile)
    : profile_(std::move(profile))
{
    setSize(size);
    std::unique_lock lock(lock_);
    // Entries marked IdNone only reserve bytes in a pixel and get no channel. If an id occurs
    // twice, the type of the later entry is the one that remains.
    for (int k = 0; k < format.count; ++k)
        if (format.entries[k].id != IdNone && validId(format.entries[k].id))
            setChannelType(format.entries[k].id, format.entries[k].type);
}

// Shares the channels by raising their reference counts; the first write through either plane then
// detaches its own copy. Only the source is locked, as no other thread can know the new object
// yet.
PixelPlane::PixelPlane(const PixelPlane& other)
    : RefCounted(other)
    , Tagged(other)
{
    std::shared_lock lock(other.lock_);
    size_ = other.size_;
    sizeInTiles_ = other.sizeInTiles_;
    channelCount_ = other.channelCount_;
    commonType_ = other.commonType_;
    palette_ = other.palette_;
    profile_ = other.profile_;
    slots_ = other.slots_;
}

PixelPlane::PixelPlane(const DataPyramid::Level& level)
{
    size_ = level.size();
    sizeInTiles_ = level.sizeInTiles();
    channelCount_ = level.channelCount();
    commonType_ = level.channelType(0);
    if (level.owner_) {
        palette_ = level.owner_->paletteRef();
        profile_ = level.owner_->profile();
    }
    for (int id = 0; id <= DataPyramid::MaxId; ++id) {
        if (!level.hasChannel(id))
            continue;
        // Called for its effect on the level, as the result is dropped, so it has to come before
        // the slot is taken over.
        level.channel(level.rect(), id);
        slots_[size_t(id)] = level.slot(id);
    }
}

PixelPlane::PixelPlane(const DataPyramid& pyramid)
{
    if (pyramid.levelCount() == 0)
        return;
    PixelPlane fromLevel(pyramid.level(0));
    // No locks are needed here because both planes are still local to this constructor.
    swapFieldsLocked(fromLevel);
}

PixelPlane::~PixelPlane() = default;

PixelPlane& PixelPlane::operator=(const PixelPlane& other)
{
    if (this != &other) {
        // The copy is complete before this plane changes, and the source lock is already released
        // when swap takes its two locks.
        PixelPlane copy(other);
        swap(copy);
    }
    return *this;
}

// Swaps instead of clearing, so the old channels of this plane live on in other until that is
// destroyed or reassigned.
PixelPlane& PixelPlane::operator=(PixelPlane&& other) noexcept
{
    swap(other);
    return *this;
}

PixelPlane& PixelPlane::operator=(const DataPyramid::Level& level)
{
    PixelPlane fromLevel(level);
    swap(fromLevel);
    return *this;
}

PixelPlane& PixelPlane::operator=(const DataPyramid& pyramid)
{
    PixelPlane fromPyramid(pyramid);
    swap(fromPyramid);
    return *this;
}

void PixelPlane::swap(PixelPlane& other)
{
    // Locking the same mutex twice in one thread would be undefined, so a self-swap has to leave
    // early.
    if (this == &other)
        return;
    // Address order, so two swaps of the same pair in opposite directions cannot deadlock.
    PixelPlane* first = this < &other ? this : &other;
    PixelPlane* second = first == this ? &other : this;
    std::unique_lock a(first->lock_);
    std::unique_lock b(second->lock_);
    swapFieldsLocked(other);
}

// The caller must hold both locks or be the only one with access to the objects.
void PixelPlane::swapFieldsLocked(PixelPlane& other) noexcept
{
    std::swap(size_, other.size_);
    std::swap(sizeInTiles_, other.sizeInTiles_);
    std::swap(channelCount_, other.channelCount_);
    std::swap(commonType_, other.commonType_);
    palette_.swap(other.palette_);
    profile_.swap(other.profile_);
    slots_.swap(other.slots_);
}

// Negative sides become zero. Existing channels are not touched, so this alone does not resize a
// plane that already has some.
void PixelPlane::setSize(const ISize& size)
{
    size_ = {std::max(size.width, 0), std::max(size.height, 0)};
    sizeInTiles_ = tilesOf(size_);
}

// Creates the channel, or replaces it by one of the new type, and counts it only when the slot was
// empty. The common type follows a single channel and drops to 0 at a mismatch: 8-bit then 16-bit
// gives 0. The caller holds the exclusive lock.
void PixelPlane::setChannelType(int id, int type)
{
    RefPtr<DataChannel>& slot = slots_[size_t(id)];
    if (slot && slot->type() == type)
        return;
    if (slot) {
        slot = RefPtr<DataChannel>(new DataChannel(*slot, type));
    } else {
        slot = RefPtr<DataChannel>(new DataChannel(size_, type));
        ++channelCount_;
    }
    if (channelCount_ == 1)
        commonType_ = type;
    else if (type != commonType_)
        commonType_ = 0;
}

int PixelPlane::channelCount() const
{
    std::shared_lock lock(lock_);
    return channelCount_;
}

// The plain pointer adds no reference and the lock ends on return, so it is valid only while the
// slot or another owner keeps the channel. Use channelRef where the plane may change meanwhile.
const DataChannel* PixelPlane::channel(int id) const
{
    if (!validId(id))
        return nullptr;
    std::shared_lock lock(lock_);
    return slots_[size_t(id)].get();
}

RefPtr<DataChannel> PixelPlane::channelRef(int id) const
{
    if (!validId(id))
        return {};
    std::shared_lock lock(lock_);
    return slots_[size_t(id)];
}

bool PixelPlane::hasChannel(int id) const
{
    return channel(id) != nullptr;
}

// Id 0 asks for the type common to the channels, which is 0 when they differ. An absent channel
// also yields 0.
int PixelPlane::channelType(int id) const
{
    if (id == 0) {
        std::shared_lock lock(lock_);
        return commonType_;
    }
    const DataChannel* c = channel(id);
    return c ? c->type() : 0;
}

unsigned PixelPlane::channelMask(unsigned filter) const
{
    std::shared_lock lock(lock_);
    unsigned mask = 0;
    for (int id = 0; id < SlotCount; ++id)
        if (slots_[size_t(id)] && (filter & (1u << id)))
            mask |= 1u << id;
    return mask;
}

// Entries appear in ascending id order with each channel's own type; slot 0 is left out, and
// channels beyond MaxEntries are dropped.
PixelFormat PixelPlane::pixelFormat(unsigned filter) const
{
    std::shared_lock lock(lock_);
    PixelFormat format;
    for (int id = 1; id < SlotCount && format.count < PixelFormat::MaxEntries; ++id)
        if (slots_[size_t(id)] && (filter & (1u << id)))
            format.append(id, slots_[size_t(id)]->type());
    return format;
}

void PixelPlane::setProcessing(ProfileRef profile)
{
    if (profile.get() != profile_.get())
        profile_ = std::move(profile);
}

void PixelPlane::setPalette(DataPalette::ptr_t palette)
{
    palette_ = std::move(palette);
}

// A use count above 1 means that another plane or a caller still refers to the channel, so its
// samples are duplicated before writing. Pointers fetched earlier may then refer to the old,
// shared object. Returns null for an invalid id or empty slot.
DataChannel* PixelPlane::writableChannel(int id)
{
    if (!validId(id))
        return nullptr;
    std::unique_lock lock(lock_);
    RefPtr<DataChannel>& slot = slots_[size_t(id)];
    if (slot && slot->useCount() > 1)
        slot = RefPtr<DataChannel>(new DataChannel(*slot));
    return slot.get();
}

// For callers that replace the whole content: a shared channel gives way to a new one of equal
// size and type, without its samples being copied. The id must be a valid slot number.
DataChannel* PixelPlane::channelForOverwrite(int id)
{
    {
        std::shared_lock lock(lock_);
        DataChannel* c = slots_[size_t(id)].get();
        if (c && c->useCount() < 2)
            return c;
    }
    // The shared lock has been released by now, so the slot and its use count are examined again
    // under the exclusive one.
    std::unique_lock lock(lock_);
    RefPtr<DataChannel>& slot = slots_[size_t(id)];
    if (slot && slot->useCount() > 1)
        slot = RefPtr<DataChannel>(new DataChannel(slot->size(), slot->type()));
    return slot.get();
}

void PixelPlane::resize(const ISize& size, bool keep)
{
    // Declared outside the locked block, so after the swap the old channels are released only once
    // the lock is gone.
    PixelPlane fresh;
    fresh.setSize(size);
    fresh.palette_ = palette_;
    fresh.profile_ = profile_;
    {
        std::unique_lock lock(lock_);
        fresh.channelCount_ = channelCount_;
        fresh.commonType_ = commonType_;
        for (int id = 0; id < SlotCount; ++id) {
            const RefPtr<DataChannel>& old = slots_[size_t(id)];
            if (!old)
                continue;
            if (old->size() == fresh.size_) {
                fresh.slots_[size_t(id)] = old;
            } else if (keep) {
                // The resize works on a duplicate, as the old channel may be shared with other
                // planes that must keep their size.
                auto copy = RefPtr<DataChannel>(new DataChannel(*old));
                copy->resize(fresh.size_, true);
                fresh.slots_[size_t(id)] = std::move(copy);
            } else {
                fresh.slots_[size_t(id)] = RefPtr<DataChannel>(new DataChannel(fresh.size_, old->type()));
            }
        }
        swapFieldsLocked(fresh);
    }
}

void PixelPlane::copyRect(const PixelPlane& source, unsigned idMask, const Rect& srcRect, IPoint dst)
{
    // When the copy would replace everything with matching content, the channels are shared
    // instead of copying samples. The mask must name exactly the channels of both planes,
    // otherwise the assignment would add or drop some.
    if (&source != this && srcRect == source.rect() && size_ == source.size() && dst == IPoint{0, 0}) {
        const int type = source.channelType(0);
        if (type != 0 && type == channelType(0) && source.profile().get() == profile_.get()
            && bool(source.palette()) == bool(palette_) && idMask == source.channelMask(MaskAllSlots)
            && idMask == channelMask(MaskAllSlots)) {
            *this = source;
            return;
        }
    }
    Rect target, from;
    if (!placeCopy(srcRect, dst, rect(), target, from))
        return;
    for (int id = 1; id < SlotCount; ++id) {
        if (!(idMask & (1u << id)) || !hasChannel(id))
            continue;
        // This extra reference also matters when source is this plane: the use count is then above
        // 1, so writableChannel detaches a copy and overlapping areas still read the original
        // samples.
        const RefPtr<DataChannel> src = source.channelRef(id);
        if (!src)
            continue;
        DataChannel* out = writableChannel(id);
        DataChannel::copyRect(*out, *src, from, {target.x0, target.y0});
    }
}

void PixelPlane::copyRect(const DataPyramid::Level& source, unsigned idMask, const Rect& srcRect, IPoint dst)
{
    if (srcRect == source.rect() && size_ == source.size() && dst == IPoint{0, 0} && source.owner_) {
        const int type = source.channelType(0);
        if (type != 0 && type == channelType(0) && source.profile().get() == profile_.get()
            && bool(source.palette()) == bool(palette_) && idMask == source.channelMask(MaskAllInUse)
            && idMask == channelMask(MaskAllSlots)) {
            *this = source;
            return;
        }
    }
    Rect target, from;
    if (!placeCopy(srcRect, dst, rect(), target, from))
        return;
    for (int id = 1; id <= DataPyramid::MaxId; ++id) {
        if (!(idMask & (1u << id)) || !hasChannel(id) || !source.hasChannel(id))
            continue;
        // Only the part that will really be copied is requested from the level.
        const RefPtr<DataChannel> src = source.channelRef(from, id);
        DataChannel* out = writableChannel(id);
        DataChannel::copyRect(*out, *src, from, {target.x0, target.y0});
    }
}

// Channels that the plane lacks are skipped, and a null pixel is passed on as a null value.
// Otherwise the value is converted to the channel's type once, before the fill; the 8-byte buffer
// is enough for a double.
void PixelPlane::fillRect(const Rect& area, const void* pixel, const PixelFormat& format)
{
    if (area.isEmpty())
        return;
    for (int k = 0; k < format.count; ++k) {
        const int id = format.entries[k].id;
        if (id == IdNone || !hasChannel(id))
            continue;
        DataChannel* out = writableChannel(id);
        if (!pixel) {
            out->fillRect(area, nullptr);
            continue;
        }
        // For a repeated id this finds the first entry, so each repetition fills with the same
        // value.
        const int entry = format.indexOf(id);
        const auto* value = static_cast<const unsigned char*>(pixel) + format.offsets[entry];
        const int entryType = format.entries[entry].type;
        unsigned char converted[8] = {};
        if (entryType == out->type())
            std::memcpy(converted, value, out->elemSize());
        else
            convertElements(converted, value, out->type(), entryType, 1);
        out->fillRect(area, converted);
    }
}

} // namespace Vemra::DataStorage
