#pragma once
// An image at full size and at every halving of it, for display at any zoom.
//
// Level 0 holds the image as channels by id (1..16, all of one type); each coarser level
// is half the size of the one below (width max(1, ceil(w / 2)), likewise the height) and
// is computed from it lazily, one 64 x 64 tile of one channel at a time, when somebody
// reads that tile. Writing into level 0 invalidates the covered tiles of the coarser
// levels, stopping at the first level that was already invalid there. A pyramid with a
// palette holds exactly the 8-bit index channel (id 12) and halves by sampling; one
// without halves by averaging while its smoothing flag is set.
//
// Notifications (signals with a transaction number from one process-wide counter; after
// 4294967295 comes 1, never 0, and the number travels as int): `Recreated` when the shape
// changed, `Updated` when level-0 samples changed in the same shape, `PaletteChanged`,
// `ProfileChanged`. They are sent on the calling thread after every lock is released, so
// a directly connected listener may read the pyramid. `setRect` and writes through
// `Level::writableChannel` collect their area in the pending region until the next
// notifying operation reports it.
//
// Threads: the bookkeeping (dirty regions, valid bits, pending region) sits under one
// mutex per pyramid, held while tiles are brought up to date, so a view thread may read
// levels while another thread assigns planes of the same shape, calls `setRect` or
// writes through `Level::writableChannel`. Each level's reader/writer lock guards its
// channel slots and, while a coarser tile is computed or `setRect` writes level 0, the
// samples. Lock order: the pyramid's bookkeeping mutex, then level i - 1, then level i;
// between two pyramids, the source's bookkeeping is finished before the target's starts.
// Structural changes (swap, an assignment or plane that changes the shape) need the
// pyramid otherwise unused, like any change of a container's size.
//
// Failures: a format the pyramid cannot hold (ids outside 1..16, mixed or non-sample
// types, a palette without the 8-bit index channel alone) given to the format
// constructors is a programming error: a fatal log line ends the program. A plane it
// cannot hold is refused instead: a critical line in "lib.ds", and the pyramid stays as
// it was (the plane constructor gives a pyramid without levels).
//
// The colour-managed copy between a pyramid and a plane joins through the colour engine's
// processors and is not part of this store yet.

#include "datastorage/ColorProfileRef.h"
#include "datastorage/DataChannel.h"
#include "datastorage/DataPalette.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/RectList.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace Vemra::DataStorage {

class PixelPlane;

class DataPyramid : public QObject {
    Q_OBJECT

public:
    using Rect = Vemra::Detail::RectT<int>;
    static constexpr int MaxId = 16;

    class Level {
    public:
        Level() = default;
        Level(Level&&) noexcept = default;
        Level& operator=(Level&&) noexcept = default;

        ISize size() const { return size_; }
        ISize sizeInTiles() const { return sizeInTiles_; }
        Rect rect() const { return {0, 0, size_.width, size_.height}; }
        int index() const { return index_; }

        // The channel of id after bringing the clipped rect up to date; null when absent.
        // The pointer stays valid while the pyramid keeps the channel (see `channelRef`).
        DataChannel* channel(const Rect& rect, int id) const;
        // The same as a counted reference, for readers on another thread than the writer.
        RefPtr<DataChannel> channelRef(const Rect& rect, int id) const;
        // For a caller about to write rect of the channel (level 0): brings it up to date,
        // invalidates the coarser levels there and gives this level its own channel object.
        // The caller writes while no other thread reads the area, or under `lock()`
        // held exclusively.
        DataChannel* writableChannel(const Rect& rect, int id);

        PixelFormat pixelFormat(unsigned filter) const;
        unsigned channelMask(unsigned filter) const;
        // id 0: the type of the first present channel; 0 when absent or id > 16.
        int channelType(int id) const;
        int channelCount() const;
        bool hasChannel(int id) const;
        const DataPalette* palette() const;
        ProfileRef profile() const;

        // Reads rect into interleaved pixels like the plane transfer (PlaneTransfer.h):
        // clipped, stride 0 = the unclipped width's bytes, a missing alpha reads as opaque,
        // other missing ids leave their bytes alone. Computes what it reads.
        void getData(const Rect& rect, void* buffer, unsigned stride, const PixelFormat& format) const;
        // Expands the index channel through the palette into 32-bit pixels (stride 0 =
        // the unclipped width x 4).
        void getPaletteData(const Rect& rect, uint32_t* buffer, unsigned stride, const DataPalette& palette) const;

        std::shared_mutex& lock() const { return *lock_; }

        // Bookkeeping views for tests and diagnostics.
        bool isTileValid(int tileNum, int id) const;
        RectList dirtyRegion() const;

    private:
        friend class DataPyramid;
        friend class PixelPlane;

        void init(DataPyramid* owner, int index, const ISize& size, const PixelFormat& format, bool skipChannels);
        // Both need the owner's bookkeeping mutex held.
        void updateLocked(const Rect& rect, int id) const;
        void invalidateLocked(const Rect& rect, int id);
        RefPtr<DataChannel> slot(int id) const;

        DataPyramid* owner_ = nullptr;
        ISize size_{};
        ISize sizeInTiles_{};
        int index_ = -1;
        mutable std::array<RefPtr<DataChannel>, MaxId + 1> slots_;
        mutable RectList dirty_;
        mutable std::vector<uint32_t> valid_;
        std::unique_ptr<std::shared_mutex> lock_ = std::make_unique<std::shared_mutex>();
    };

    // No levels, smoothing on.
    DataPyramid();
    // Zero channels of the format; a size with no pixel becomes 64 x 64.
    DataPyramid(const PixelFormat& format, const ISize& size, ProfileRef profile);
    // An indexed pyramid: one 8-bit channel of id 12, smoothing off.
    DataPyramid(DataPalette::ptr_t palette, const ISize& size, ProfileRef profile);
    // Level 0 shares the plane's channel objects; a plane with no pixel gives 64 x 64.
    explicit DataPyramid(const PixelPlane& plane);
    // Shares every tile of other; the pending region is the whole of level 0.
    DataPyramid(const DataPyramid& other);
    ~DataPyramid() override;

    // Shows other's image, sharing its level-0 channels; reports only the tiles that
    // differ (Updated), or Recreated when the shape differs.
    DataPyramid& operator=(const DataPyramid& other);
    // The same from a plane; false (and no change) for a plane the pyramid cannot hold.
    bool assign(const PixelPlane& plane);
    // Writes srcRect of the plane's channels in idMask into level 0 at dst (clipped); only
    // the whole-plane sharing case notifies.
    void setRect(const PixelPlane& plane, unsigned idMask, const Rect& srcRect, IPoint dst);
    // Exchanges the contents and sends Recreated on both with one transaction number.
    void swap(DataPyramid& other);
    // Sets the profile and sends ProfileChanged; nothing when it is the same object.
    void setProcessing(ProfileRef profile);

    static int levelCountFor(const ISize& size);
    int levelCount() const { return int(levels_.size()); }
    const Level& level(int i) const { return levels_[size_t(i)]; }
    Level& level(int i) { return levels_[size_t(i)]; }
    // Level 0's channel, brought up to date over the whole level.
    DataChannel* channel(int id) const;
    unsigned channelMask(unsigned filter) const;
    // The level to draw from for a display scale, and in scale what remains to apply.
    int levelForScale(double& scale) const;

    const DataPalette* palette() const { return palette_.get(); }
    DataPalette::ptr_t paletteRef() const { return palette_; }
    const ProfileRef& profile() const { return profile_; }
    bool smoothing() const { return smoothing_ != 0; }
    RectList pendingRegion() const;
    // The level-0 area that the last notification reported (Updated: the changed tiles;
    // the other notices: what was pending then); listeners read it in their slot.
    RectList reportedRegion() const;

    // Whether a pyramid can hold channels of this format (with or without a palette);
    // the reason goes to why when it cannot.
    static bool canHold(const PixelFormat& format, bool withPalette, QString* why);
    // The same for every channel of a plane (ids up to 30) with its palette.
    static bool canHold(const PixelPlane& plane, QString* why);
    // The last transaction number handed out; setting it is for tests of the wrap-around.
    static uint32_t transactionCounter();
    static void setTransactionCounter(uint32_t value);

Q_SIGNALS:
    void Recreated(int transaction);
    void Updated(int transaction);
    void PaletteChanged(int transaction);
    void ProfileChanged(int transaction);

private:
    enum class Notice { None, Updated, PaletteChanged, ProfileChanged };

    static uint32_t nextTransaction();
    void init(const ISize& size, const PixelFormat& format, DataPalette::ptr_t palette, ProfileRef profile,
              bool shareBase);
    void initFromPlane(const PixelPlane& plane);
    using Channels = std::array<RefPtr<DataChannel>, MaxId + 1>;

    bool sameShape(const ISize& size, int levelCount, int type, unsigned ids, bool withPalette) const;
    // Shares incoming into level 0 and invalidates the changed region: given, or worked
    // out by tile identity when compare is set (else the whole level). Takes the profile
    // and palette as the notification rules say and returns what to send; the changed
    // region goes to changedOut.
    Notice takeChannels(const Channels& incoming, const RectList* given, bool compare, const ProfileRef& profile,
                        const DataPalette::ptr_t& palette, RectList& changedOut);
    Notice adoptLooksLocked(const ProfileRef& profile, const DataPalette::ptr_t& palette);
    void send(Notice notice);

    RectList pending_;
    RectList reported_;
    std::vector<Level> levels_;
    DataPalette::ptr_t palette_;
    ProfileRef profile_;
    int32_t smoothing_ = 1;
    mutable std::mutex bookkeeping_;
};

} // namespace Vemra::DataStorage
