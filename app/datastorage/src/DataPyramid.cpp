/*
 * Keeps an image as a chain of levels, each half the size of the one before, and computes the
 * coarser levels tile by tile only when they are asked for. A read goes through channelRef, which
 * takes the owner's bookkeeping_ mutex, has updateLocked pull missing tiles from the next finer
 * level, and returns a counted reference. A write goes through writableChannel, which marks the
 * area changed and drops the coarser tiles derived from it. The bookkeeping_ mutex comes first and
 * a level's own lock second; channels that are shared get copied before they are written.
 */
#include "datastorage/DataPyramid.h"

#include "PixelBlocks.h"

#include "datastorage/BlockFill.h"
#include "datastorage/LevelKernels.h"
#include "datastorage/Logging.h"
#include "datastorage/PixelPlane.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

namespace Vemra::DataStorage {

namespace {

constexpr int Edge = DataTile::Edge;
// Bit n stands for channel id n, so bit 0 and the bits above 16 are excluded.
constexpr unsigned MaskPyramidIds = 0x1fffe; // ids 1..16

std::atomic<uint32_t> transactions{0};

ISize tilesOf(const ISize& s)
{
    // Rounds up, so a partly covered tile counts as a whole one; the sum is made in 64 bits
    // because adding Edge - 1 to a large int32 size could overflow.
    return {int32_t((int64_t(s.width) + Edge - 1) / Edge), int32_t((int64_t(s.height) + Edge - 1) / Edge)};
}

int floorTo(int v)
{
    // Integer division truncates toward zero, which would move a negative coordinate up to 0;
    // floor sends -1 to -Edge instead. A double holds any 32-bit int exactly.
    return int(std::floor(double(v) / Edge)) * Edge;
}

int ceilTo(int v)
{
    return int(std::ceil(double(v) / Edge)) * Edge;
}

// rect widened to whole tiles.
DataPyramid::Rect snapped(const DataPyramid::Rect& r)
{
    return {floorTo(r.x0), floorTo(r.y0), ceilTo(r.x1), ceilTo(r.y1)};
}

ISize usableSize(const ISize& size)
{
    // One bad dimension replaces both, so 0 by 500 becomes 64 by 64.
    return size.width <= 0 || size.height <= 0 ? ISize{64, 64} : size;
}

ISize halved(const ISize& s)
{
    // Rounds up so that an odd last row or column still has a pixel in the coarser level: 65
    // becomes 33. The size never drops below 1.
    return {std::max(1, (s.width + 1) / 2), std::max(1, (s.height + 1) / 2)};
}

} // namespace

// Transactions.

uint32_t DataPyramid::nextTransaction()
{
    uint32_t current = transactions.load();
    uint32_t next;
    do {
        // Wraps from UINT32_MAX to 1, so this function never hands out 0. When another thread gets
        // in first, the exchange reloads current and next is worked out again, which keeps
        // concurrent callers from getting the same number.
        next = current == UINT32_MAX ? 1u : current + 1u;
    } while (!transactions.compare_exchange_weak(current, next));
    return next;
}

uint32_t DataPyramid::transactionCounter()
{
    return transactions.load();
}

// The next number handed out is value + 1, or 1 when value is UINT32_MAX.
void DataPyramid::setTransactionCounter(uint32_t value)
{
    transactions.store(value);
}

// Formats.

bool DataPyramid::canHold(const PixelFormat& format, bool withPalette, QString* why)
{
    // Fills in the reason only if the caller asked for one, and returns false so that each refusal
    // is a single return statement.
    auto refuse = [why](QString text) {
        if (why)
            *why = std::move(text);
        return false;
    };
    int firstType = 0;
    bool first = true;
    for (int k = 0; k < format.count; ++k) {
        const int id = format.entries[k].id;
        const int type = format.entries[k].type;
        if (id == IdNone)
            continue;
        if (id < 1 || id > MaxId)
            return refuse(QString::asprintf("Unsupported ChannelId: %d\n", id));
        // An index channel and a palette need each other: this test refuses an index without a
        // palette, and the next refuses any other channel alongside one.
        if (id == IdIndex && !withPalette)
            return refuse(QStringLiteral("For indexed mode, palette must be defined\n"));
        if (id != IdIndex && withPalette)
            return refuse(QString::asprintf("Unsupported ChannelId: %d with palette\n", id));
        // Sample types are negative codes; zero and positive values are not accepted here.
        if (type >= 0)
            return refuse(QString::asprintf("Unsupported ChannelType: %d\n", type));
        // The first real channel sets the type that the later ones must share. A format with no
        // real channels passes.
        if (first) {
            if (withPalette && type != TypeUInt8)
                return refuse(QStringLiteral("Palette supported only 8bit channel type\n"));
            firstType = type;
            first = false;
        } else if (type != firstType) {
            return refuse(QString::asprintf("Expected ChannelType: %d\n", firstType));
        }
    }
    return true;
}

bool DataPyramid::canHold(const PixelPlane& plane, QString* why)
{
    // Ids outside 1..16 are caught on the mask first, and the lowest offending bit gives the id
    // for the message: a remainder of 0x60000 reports 17.
    const unsigned beyond = plane.channelMask(MaskAllSlots) & ~MaskPyramidIds;
    if (beyond) {
        if (why)
            *why = QString::asprintf("Unsupported ChannelId: %d\n", std::countr_zero(beyond));
        return false;
    }
    return canHold(plane.pixelFormat(MaskAllSlots), plane.palette() != nullptr, why);
}

// Construction.

DataPyramid::DataPyramid() = default;

DataPyramid::DataPyramid(const PixelFormat& format, const ISize& size, ProfileRef profile)
{
    // The last argument is false because there is no plane to borrow channels from, so the base
    // level allocates its own.
    init(usableSize(size), format, {}, std::move(profile), false);
}

DataPyramid::DataPyramid(DataPalette::ptr_t palette, const ISize& size, ProfileRef profile)
{
    // Indices are labels, and the mean of two of them names an unrelated colour, so smoothing is
    // off.
    smoothing_ = 0;
    init(usableSize(size), PixelFormat(MaskIndexed, TypeUInt8), std::move(palette), std::move(profile), false);
}

DataPyramid::DataPyramid(const PixelPlane& plane)
{
    initFromPlane(plane);
}

DataPyramid::DataPyramid(const DataPyramid& other)
    : QObject()
{
    // Holds the source's bookkeeping mutex throughout, so its tile flags, dirty regions and
    // channels are copied as one consistent state.
    std::lock_guard book(other.bookkeeping_);
    levels_.resize(other.levels_.size());
    for (size_t i = 0; i < levels_.size(); ++i) {
        const Level& from = other.levels_[i];
        Level& to = levels_[i];
        // Levels reach their finer neighbour, palette and mutex through owner_, so it must name
        // the new pyramid and not the source.
        to.owner_ = this;
        to.size_ = from.size_;
        to.sizeInTiles_ = from.sizeInTiles_;
        to.index_ = from.index_;
        to.dirty_ = from.dirty_;
        to.valid_ = from.valid_;
        std::shared_lock lock(from.lock());
        for (int id = 0; id <= MaxId; ++id)
            if (from.slots_[size_t(id)])
                to.slots_[size_t(id)] = RefPtr<DataChannel>(new DataChannel(*from.slots_[size_t(id)]));
    }
    palette_ = other.palette_;
    profile_ = other.profile_;
    smoothing_ = other.smoothing_;
    // The whole base counts as pending in the copy, whatever was pending in the source.
    if (!levels_.empty())
        pending_.assign(levels_[0].rect());
}

DataPyramid::~DataPyramid() = default;

void DataPyramid::init(const ISize& size, const PixelFormat& format, DataPalette::ptr_t palette, ProfileRef profile,
                       bool shareBase)
{
    QString why;
    // An unsupported format ends the program here; initFromPlane checks beforehand so that it can
    // log and return instead.
    if (!canHold(format, bool(palette), &why))
        qFatal("%s", qPrintable(why));
    palette_ = std::move(palette);
    profile_ = std::move(profile);
    ISize levelSize = size;
    int count = levelCountFor(levelSize);
    if (count == 0) {
        levelSize = {64, 64};
        count = 1;
    }
    levels_.clear();
    levels_.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        // With shareBase, only level 0 is left without channels, for the caller to fill; coarser
        // levels always allocate theirs.
        levels_[size_t(i)].init(this, i, levelSize, format, shareBase && i == 0);
        levelSize = halved(levelSize);
    }
}

void DataPyramid::initFromPlane(const PixelPlane& plane)
{
    const PixelFormat format = plane.pixelFormat(MaskAllSlots);
    QString why;
    if (!canHold(plane, &why)) {
        qCCritical(logCategoryDs, "DataPyramid: plane refused: %s", qPrintable(why));
        // Returning before init leaves a newly constructed pyramid with no levels, a state that
        // channel, channelMask and levelForScale each check for.
        return;
    }
    // A plane without area has no usable pixels to share, so the pyramid gets its own channels at
    // the fallback size.
    const bool share = plane.size().width >= 1 && plane.size().height >= 1;
    init(usableSize(plane.size()), format, plane.paletteRef(), plane.profile(), share);
    smoothing_ = 1;
    if (!share)
        return;
    Level& base = levels_[0];
    // Takes references to the plane's channels instead of copying pixels. The use count then
    // exceeds one while the plane keeps its reference, so writableChannel makes a private copy
    // before the first write.
    for (int id = 1; id <= MaxId; ++id)
        base.slots_[size_t(id)] = plane.channelRef(id);
}

int DataPyramid::levelCountFor(const ISize& size)
{
    const int64_t across = (int64_t(size.width) + Edge - 1) / Edge;
    const int64_t down = (int64_t(size.height) + Edge - 1) / Edge;
    // The longer side decides, so the chain runs on until both sides fit in one tile.
    const int64_t tiles = std::max(across, down);
    if (tiles <= 0)
        return 0;
    int levels = 1;
    // Counts doublings until one tile of the coarsest level spans the image. For 5 tiles, reach
    // goes 1, 2, 4, 8 and gives 4 levels, which are 5, 3, 2 and 1 tiles long.
    for (int64_t reach = 1; reach < tiles; reach *= 2)
        ++levels;
    return levels;
}

// Level set-up and bookkeeping.

void DataPyramid::Level::init(DataPyramid* owner, int index, const ISize& size, const PixelFormat& format,
                              bool skipChannels)
{
    owner_ = owner;
    index_ = index;
    size_ = size;
    sizeInTiles_ = tilesOf(size);
    if (!skipChannels) {
        for (int k = 0; k < format.count; ++k) {
            const int id = format.entries[k].id;
            if (id != IdNone)
                slots_[size_t(id)] = RefPtr<DataChannel>(new DataChannel(size_, format.entries[k].type));
        }
    }
    // A new level starts out entirely dirty. On the base this is also the first pending region.
    dirty_.add(rect());
    if (index == 0) {
        // The base is the source of the other levels and is never computed, so it keeps no
        // validity words.
        valid_.clear();
        owner->pending_ = dirty_;
    } else {
        // One word per tile, in row order, with bit id set once that channel's tile has been
        // computed. All start at zero, so nothing is computed before the first request.
        valid_.assign(size_t(sizeInTiles_.width) * size_t(sizeInTiles_.height), 0u);
    }
}

RefPtr<DataChannel> DataPyramid::Level::slot(int id) const
{
    if (id < 0 || id > MaxId)
        return {};
    std::shared_lock lock(*lock_);
    return slots_[size_t(id)];
}

// Brings one channel's tiles under r up to date. The caller must hold bookkeeping_, which guards
// dirty_ and valid_, and must not hold a level lock, since this takes them itself.
void DataPyramid::Level::updateLocked(const Rect& r, int id) const
{
    const Rect whole = snapped(r);
    // Comes before the early return so that reading the base clears its dirty area too.
    // invalidateLocked depends on this to notice the next change there.
    dirty_.subtract(whole);
    if (index_ == 0 || id < 0 || id > MaxId || !slots_[size_t(id)])
        return;
    const Level& finer = owner_->levels_[size_t(index_ - 1)];
    const uint32_t bit = 1u << id;
    const bool averaged = !owner_->palette_ && owner_->smoothing_;
    const int ty0 = std::max(0, whole.y0 / Edge);
    const int ty1 = std::min(sizeInTiles_.height, whole.y1 / Edge);
    const int tx0 = std::max(0, whole.x0 / Edge);
    const int tx1 = std::min(sizeInTiles_.width, whole.x1 / Edge);
    for (int ty = ty0; ty < ty1; ++ty) {
        for (int tx = tx0; tx < tx1; ++tx) {
            uint32_t& word = valid_[size_t(ty) * size_t(sizeInTiles_.width) + size_t(tx)];
            if (word & bit)
                continue;
            const Rect dst = Rect{tx * Edge, ty * Edge, tx * Edge + Edge, ty * Edge + Edge}.intersected(rect());
            // A target pixel covers two by two finer pixels. The clip matters at odd sizes: a
            // finer width of 65 gives a target width of 33, whose doubled edge of 66 is cut back
            // to 65.
            const Rect src{2 * dst.x0, 2 * dst.y0, std::min(2 * dst.x1, finer.size_.width),
                           std::min(2 * dst.y1, finer.size_.height)};
            // Recurses toward the base before any lock is taken here; the finer level needs its
            // own lock exclusively, which would deadlock against the shared one taken below.
            finer.updateLocked(src, id);
            word |= bit;
            std::shared_lock finerLock(*finer.lock_);
            std::unique_lock ownLock(*lock_);
            RefPtr<DataChannel>& out = slots_[size_t(id)];
            // Someone else still holds this channel, perhaps a reader given it by channelRef, so
            // the result goes into a copy and theirs stays unchanged.
            if (out->useCount() > 1)
                out = RefPtr<DataChannel>(new DataChannel(*out));
            const DataChannel& in = *finer.slots_[size_t(id)];
            if (averaged)
                reduceHalfAveraged(*out, in, dst, src, nullptr);
            else
                reduceHalfSampled(*out, in, dst, src, nullptr);
        }
    }
}

void DataPyramid::Level::invalidateLocked(const Rect& r, int id)
{
    if (r.isEmpty())
        return;
    const Rect whole = snapped(r).intersected(rect());
    if (whole.isEmpty())
        return;
    // If the area was already dirty, nothing has been derived from it since the last change,
    // because updateLocked clears the area before a coarser tile uses it. The walk can then stop.
    const bool grew = dirty_.add(whole);
    if (index_ == 0)
        owner_->pending_.add(whole);
    if (!grew)
        return;
    if (index_ > 0) {
        bool anySet = false;
        for (int ty = whole.y0 / Edge; ty * Edge < whole.y1; ++ty) {
            for (int tx = whole.x0 / Edge; tx * Edge < whole.x1; ++tx) {
                uint32_t& word = valid_[size_t(ty) * size_t(sizeInTiles_.width) + size_t(tx)];
                anySet = anySet || word != 0;
                // Clears the whole word, so all channels of the tile are recomputed, not just id.
                word = 0;
            }
        }
        // A coarser tile is computed only after the tiles below it, so if none were valid here,
        // none further up can depend on them.
        if (!anySet)
            return;
    }
    if (size_t(index_ + 1) < owner_->levels_.size())
        owner_->levels_[size_t(index_ + 1)].invalidateLocked(
            {whole.x0 / 2, whole.y0 / 2, (whole.x1 + 1) / 2, (whole.y1 + 1) / 2}, id);
}

// Level access.

RefPtr<DataChannel> DataPyramid::Level::channelRef(const Rect& r, int id) const
{
    if (id < 0 || id > MaxId)
        return {};
    const Rect c = r.intersected(rect());
    // An empty overlap skips the update but still returns the channel, with whatever its tiles
    // hold at that point.
    if (!c.isEmpty()) {
        std::lock_guard book(owner_->bookkeeping_);
        updateLocked(c, id);
    }
    return slot(id);
}

DataChannel* DataPyramid::Level::channel(const Rect& r, int id) const
{
    // The counted reference ends with this statement, so the pointer stays good only while the
    // slot keeps that channel. Use channelRef to hold on to it across later writes.
    return channelRef(r, id).get();
}

DataChannel* DataPyramid::Level::writableChannel(const Rect& r, int id)
{
    if (id < 0 || id > MaxId)
        return nullptr;
    const Rect c = r.intersected(rect());
    std::lock_guard book(owner_->bookkeeping_);
    if (!c.isEmpty()) {
        // The order matters: updating clears the area from dirty_, so the following invalidation
        // sees it grow and passes the change on to coarser levels.
        updateLocked(c, id);
        invalidateLocked(c, id);
    }
    std::unique_lock lock(*lock_);
    RefPtr<DataChannel>& s = slots_[size_t(id)];
    // Copy before write: other holders keep the old pixels, and the caller gets a channel owned by
    // this slot alone.
    if (s && s->useCount() > 1)
        s = RefPtr<DataChannel>(new DataChannel(*s));
    return s.get();
}

PixelFormat DataPyramid::Level::pixelFormat(unsigned filter) const
{
    std::shared_lock lock(*lock_);
    PixelFormat format;
    // Channels are appended in ascending id order, which sets their order in the resulting format.
    for (int id = 0; id <= MaxId; ++id)
        if (slots_[size_t(id)] && (filter & (1u << id)) && id != IdNone)
            format.append(id, slots_[size_t(id)]->type());
    return format;
}

unsigned DataPyramid::Level::channelMask(unsigned filter) const
{
    std::shared_lock lock(*lock_);
    unsigned mask = 0;
    for (int id = 0; id <= MaxId; ++id)
        if (slots_[size_t(id)] && (filter & (1u << id)))
            mask |= 1u << id;
    return mask;
}

int DataPyramid::Level::channelType(int id) const
{
    if (id < 0 || id > MaxId)
        return 0;
    std::shared_lock lock(*lock_);
    // Id 0 asks for the type of the first channel present, which stands for all of them because
    // canHold insists on one shared type. A result of 0 means no such channel.
    if (id != 0)
        return slots_[size_t(id)] ? slots_[size_t(id)]->type() : 0;
    for (const auto& s : slots_)
        if (s)
            return s->type();
    return 0;
}

int DataPyramid::Level::channelCount() const
{
    std::shared_lock lock(*lock_);
    return int(std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return bool(s); }));
}

bool DataPyramid::Level::hasChannel(int id) const
{
    return bool(slot(id));
}

const DataPalette* DataPyramid::Level::palette() const
{
    return owner_ ? owner_->palette() : nullptr;
}

ProfileRef DataPyramid::Level::profile() const
{
    return owner_ ? owner_->profile() : ProfileRef();
}

bool DataPyramid::Level::isTileValid(int tileNum, int id) const
{
    std::lock_guard book(owner_->bookkeeping_);
    if (index_ == 0)
        return true;
    // A negative tile number turns into a huge unsigned value and fails the size test, so it
    // reports false.
    return size_t(tileNum) < valid_.size() && id >= 0 && id <= MaxId && (valid_[size_t(tileNum)] & (1u << id));
}

RectList DataPyramid::Level::dirtyRegion() const
{
    std::lock_guard book(owner_->bookkeeping_);
    return dirty_;
}

void DataPyramid::Level::getData(const Rect& r, void* buffer, unsigned stride, const PixelFormat& format) const
{
    if (r.isEmpty() || format.pixelSize <= 0)
        return;
    const Rect c = r.intersected(rect());
    if (c.isEmpty())
        return;
    // A stride of 0 means tightly packed rows as wide as the requested rectangle, not the clipped
    // one.
    const size_t rowBytes = stride ? size_t(stride) : size_t(int64_t(r.width()) * format.pixelSize);
    auto* out = static_cast<unsigned char*>(buffer);
    for (int ty = c.y0 / Edge; ty * Edge < c.y1; ++ty) {
        for (int tx = c.x0 / Edge; tx * Edge < c.x1; ++tx) {
            const Rect b = Rect{tx * Edge, ty * Edge, tx * Edge + Edge, ty * Edge + Edge}.intersected(c);
            const int tileNum = ty * sizeInTiles_.width + tx;
            // The buffer's origin is the corner of r even when r starts outside the level: with
            // r.x0 at -10, column 0 lands 10 pixels in. Bytes for pixels outside the level are
            // left untouched.
            unsigned char* blockStart = out + size_t(int64_t(b.y0) - r.y0) * rowBytes
                + size_t(int64_t(b.x0) - r.x0) * size_t(format.pixelSize);
            for (int k = 0; k < format.count; ++k) {
                const int id = format.entries[k].id;
                // Skips padding entries and any entry whose id is found at a different position,
                // so a repeated id is not written twice.
                if (id == IdNone || format.indexOf(id) != k)
                    continue;
                unsigned char* dst = blockStart + format.offsets[k];
                const int type = format.entries[k].type;
                const RefPtr<DataChannel> ch = channelRef(b, id);
                if (!ch) {
                    // A missing alpha channel reads as opaque; other missing channels leave their
                    // bytes in the buffer as they were.
                    unsigned char opaque[8] = {};
                    if (id == IdAlpha && Blocks::opaqueAlpha(opaque, type))
                        fillPixelBlockStrided(dst, opaque, int(elementSize(type)), b.width(), b.height(),
                                              format.pixelSize, int(rowBytes));
                    continue;
                }
                // Under the level's lock, so that a tile being computed or written is never read half done.
                std::shared_lock lock(*lock_);
                DataChannel::TileReadOnly cursor(ch.get());
                Blocks::readTileBlock(*ch, cursor, tileNum, b, dst, type, format.pixelSize, int(rowBytes));
            }
        }
    }
}

void DataPyramid::Level::getPaletteData(const Rect& r, uint32_t* buffer, unsigned stride,
                                        const DataPalette& palette) const
{
    if (r.isEmpty())
        return;
    const Rect c = r.intersected(rect());
    if (c.isEmpty())
        return;
    const size_t rowBytes = stride ? size_t(stride) : size_t(int64_t(r.width()) * 4);
    auto* out = reinterpret_cast<unsigned char*>(buffer);
    for (int ty = c.y0 / Edge; ty * Edge < c.y1; ++ty) {
        for (int tx = c.x0 / Edge; tx * Edge < c.x1; ++tx) {
            const Rect b = Rect{tx * Edge, ty * Edge, tx * Edge + Edge, ty * Edge + Edge}.intersected(c);
            const int tileNum = ty * sizeInTiles_.width + tx;
            const RefPtr<DataChannel> ch = channelRef(b, IdIndex);
            // Pixels are read below as single-byte indices, so a channel of another element size
            // is passed over.
            if (!ch || ch->elemSize() != 1)
                continue;
            unsigned char* blockStart =
                out + size_t(int64_t(b.y0) - r.y0) * rowBytes + size_t(int64_t(b.x0) - r.x0) * 4;
            std::shared_lock lock(*lock_);
            // A tile of one value needs a single palette lookup and a plain fill.
            if (ch->isTileUniform(tileNum)) {
                uint8_t index = 0;
                ch->tileValue(tileNum, &index);
                const uint32_t color = palette.color(index);
                fillPixelBlock(blockStart, &color, 4, b.width(), b.height(), int(rowBytes));
                continue;
            }
            DataChannel::TileReadOnly cursor(ch.get(), tileNum);
            const auto* in = static_cast<const uint8_t*>(cursor.data());
            for (int y = b.y0; y < b.y1; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(blockStart + size_t(y - b.y0) * rowBytes);
                const uint8_t* src = in + Blocks::elementOffset(b.x0, y, 1);
                for (int x = 0; x < b.width(); ++x)
                    row[x] = palette.color(src[x]);
            }
        }
    }
}

// Pyramid queries.

DataChannel* DataPyramid::channel(int id) const
{
    if (levels_.empty())
        return nullptr;
    return levels_[0].channel(levels_[0].rect(), id);
}

unsigned DataPyramid::channelMask(unsigned filter) const
{
    return levels_.empty() ? 0u : levels_[0].channelMask(filter);
}

// Picks the level to draw from and changes scale to the factor still to be applied to it. The
// level is the coarsest one that needs no enlarging, within a small tolerance. A scale of 0.3 lies
// between 0.5 and 0.25, so level 1 is chosen and scale becomes 0.6.
int DataPyramid::levelForScale(double& scale) const
{
    const int count = levelCount();
    if (count == 0)
        return 0;
    const double e = double(1e-6f);
    // Stands when scale is smaller than the last level's step; the coarsest level is then shrunk
    // further.
    int level = count - 1;
    for (int i = 0; i < count; ++i) {
        const double step = std::ldexp(1.0, -i);
        if (step <= scale + e) {
            if (i == 0)
                return 0;
            // An almost exact match uses that level itself; otherwise the next finer one, so that
            // drawing shrinks and does not blur.
            level = std::abs(scale - step) <= e ? i : i - 1;
            break;
        }
    }
    if (level >= 1)
        scale *= std::ldexp(1.0, level);
    return level;
}

// Returns a copy made under the mutex, so the caller can walk it while writers go on adding to
// pending_.
RectList DataPyramid::pendingRegion() const
{
    std::lock_guard book(bookkeeping_);
    return pending_;
}

RectList DataPyramid::reportedRegion() const
{
    std::lock_guard book(bookkeeping_);
    return reported_;
}

} // namespace Vemra::DataStorage
