#pragma once
// An image as the program handles it: up to 31 channels by channel id (PixelFormat.h),
// all of one size, with the palette of an indexed image and the colour profile of the
// samples.
//
// Sharing: copying a plane copies channel references, not samples. A channel object held
// by more than one plane, pyramid level or caller is never written in place:
// `writableChannel` and `channelForOverwrite` first give this plane its own object (the
// tiles inside stay shared copy on write). Every constructor draws a new tag; swap,
// assignment and resize keep each plane's tag.
//
// Threads: the plane's lock guards the channel slots only. Queries take it shared;
// `writableChannel`, the slow path of `channelForOverwrite`, `resize` and `swap` take it
// exclusively. Samples move outside the lock under the channels' own tile locks, so
// several threads may read and write different tiles of one plane at once.
// `setProcessing` and `setPalette` take no lock: change them only while no other thread
// uses the plane.
//
// Failures: none are reported. Absent channels are skipped (queries give null, false or
// 0), empty and fully clipped rectangles do nothing. Ids and mask bits lie in 1..30.
//
// Interleaved rectangle transfers are in PlaneTransfer.h.

#include "datastorage/ColorProfileRef.h"
#include "datastorage/DataChannel.h"
#include "datastorage/DataPalette.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/PixelFormat.h"

#include <array>
#include <shared_mutex>

namespace Vemra::CMM {
class cProcessing;
}

namespace Vemra::DataStorage {

class PixelPlane : public RefCounted<MultiThreadedLocks>, public Tagged {
public:
    using Rect = Vemra::Detail::RectT<int>;
    using ptr_t = RefPtr<PixelPlane>;
    static constexpr int SlotCount = 31;

    // 0 x 0, no channels, common type 0.
    PixelPlane();
    // One zero channel of type per set bit of idMask (bits 1..30); the common type is
    // type even when the mask is empty.
    PixelPlane(unsigned idMask, int type, const ISize& size, ProfileRef profile = {});
    // One zero channel per entry of the format with a non-zero id; an id named twice
    // takes the later entry's type (converted from the earlier channel).
    PixelPlane(const PixelFormat& format, const ISize& size, ProfileRef profile = {});
    // Shares every channel object of other.
    PixelPlane(const PixelPlane& other);
    // The channels of a pyramid level, each brought up to date over the whole level first,
    // with the pyramid's palette and profile.
    explicit PixelPlane(const DataPyramid::Level& level);
    // Level 0 of the pyramid; a pyramid without levels gives an empty plane.
    explicit PixelPlane(const DataPyramid& pyramid);
    ~PixelPlane() override;

    PixelPlane& operator=(const PixelPlane& other);
    PixelPlane& operator=(PixelPlane&& other) noexcept;
    PixelPlane& operator=(const DataPyramid::Level& level);
    PixelPlane& operator=(const DataPyramid& pyramid);
    // Exchanges everything but the tags; deadlock-free against a swap in the other direction.
    void swap(PixelPlane& other);

    ISize size() const { return size_; }
    ISize sizeInTiles() const { return sizeInTiles_; }
    Rect rect() const { return {0, 0, size_.width, size_.height}; }
    int channelCount() const;
    const DataPalette* palette() const { return palette_.get(); }
    DataPalette::ptr_t paletteRef() const { return palette_; }
    const ProfileRef& profile() const { return profile_; }
    std::shared_mutex& lock() const { return lock_; }

    // Queries (shared lock).
    const DataChannel* channel(int id) const;
    // A counted reference, for readers that keep using the channel after the lock is gone.
    RefPtr<DataChannel> channelRef(int id) const;
    bool hasChannel(int id) const;
    // id 0: the common type; otherwise the channel's type, 0 when absent.
    int channelType(int id) const;
    unsigned channelMask(unsigned filter) const;
    // One entry per present id in filter, increasing, with that channel's type.
    PixelFormat pixelFormat(unsigned filter) const;

    void setProcessing(ProfileRef profile);
    void setPalette(DataPalette::ptr_t palette);

    // This plane's own object of the channel, copying a shared one first; null when absent.
    DataChannel* writableChannel(int id);
    // For a caller about to write every sample: the channel when unshared, else a new zero
    // channel of the same size and type in its place. The channel must exist. Concurrent
    // callers for one id all receive the same object.
    DataChannel* channelForOverwrite(int id);
    // New size; keep preserves the overlapping top-left samples, otherwise resized
    // channels come back zero.
    void resize(const ISize& size, bool keep);

    // Copies srcRect of the source's channels named in idMask to dst, clipped to this
    // plane (and inside the channel copy to the source). Copying the whole of an equal
    // plane shares its channel objects instead.
    void copyRect(const PixelPlane& source, unsigned idMask, const Rect& srcRect, IPoint dst);
    // The same from a pyramid level, bringing what it reads up to date.
    void copyRect(const DataPyramid::Level& source, unsigned idMask, const Rect& srcRect, IPoint dst);
    // Fills rect of every channel the format names with that entry's value of pixel,
    // converted to the channel's type; a null pixel fills zero.
    void fillRect(const Rect& rect, const void* pixel, const PixelFormat& format);

    // Colour-managed transfers (library grandisor_datastorage_color, which sees the colour
    // engine; the processor choice is ColorProcessing.h). Both run on the calling thread.
    //
    // Copies srcRect of the source to dst, clipped to both planes: the colour channels
    // (ids 1..12) through the conversion from the source's profile to this plane's (a
    // missing profile stands for the working profile of its colour model), every other
    // channel unchanged. Without a conversion (same colour model and profile object, a
    // colour model or sample-type mix the engine has no pixel format for, or no transform)
    // every channel of ids 1..30 is copied unchanged.
    void convertFrom(const PixelPlane& source, const Rect& srcRect, IPoint dst);
    // The same from the pyramid's level 0, brought up to date where it is read; nothing
    // when the pyramid has no level.
    void convertFrom(const DataPyramid& source, const Rect& srcRect, IPoint dst);
    // Writes rect (clipped to this plane) from a buffer laid out in the processing's input
    // format (stride 0: the unclipped rect's width in input pixels), converted into the
    // channels its output format names. A null processing, or one whose output format has
    // no pixel format here, writes nothing; output channels this plane lacks are skipped.
    void setDataConverted(const Rect& rect, const void* buffer, unsigned stride,
                          const RefPtr<CMM::cProcessing>& processing);

private:
    using Slots = std::array<RefPtr<DataChannel>, SlotCount>;

    void setSize(const ISize& size);
    // Under the exclusive lock.
    void setChannelType(int id, int type);
    void swapFieldsLocked(PixelPlane& other) noexcept;
    static bool validId(int id) { return id >= 0 && id < SlotCount; }

    ISize size_{};
    ISize sizeInTiles_{};
    int channelCount_ = 0;
    int commonType_ = 0;
    DataPalette::ptr_t palette_;
    ProfileRef profile_;
    Slots slots_;
    mutable std::shared_mutex lock_;
};

} // namespace Vemra::DataStorage
