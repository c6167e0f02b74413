/*
 * Turns the pixels of a source pyramid into texel rows for one channel set and one monitor
 * profile. Rebuild picks the texture format through ChooseLayout, sets up the colour transform and
 * settles one of three modes: 0 reads the source directly, 1 keeps converted planes, 2 converts
 * the palette. ReadRect follows that mode, and a textureFormat of 8 makes it refuse. Conversion
 * waits until a rectangle is read; ApplyUpdate just marks what has gone stale. An entry holds a
 * plain pointer to its source, which must outlive the reads.
 */
#include "gpu/TextureCacheEntry.h"

#include "gpu/Logging.h"

#include "cmm/ProcessorFactory.h"
#include "cmm/ProfileManager.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"
#include "gui/color/ColorExchange.h"
#include "pixelformat/ColorFormatCode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace Vemra::GPU {

using CMM::cProfile;
using DataStorage::cManagerCMM_Profile;
using DataStorage::PixelFormat;
using DataStorage::XFormOptions;

namespace {

// Ids 1 to 12 are colours, 13 to 17 extras.
constexpr unsigned kColorIds = 0x1ffeu;
constexpr unsigned kExtraIds = 0x3e000u;

PixelFormat bytesOf(std::initializer_list<int> ids)
{
    return PixelFormat(std::data(ids), ids.size(), DataStorage::TypeUInt8);
}

bool isSingle(unsigned mask) { return std::popcount(mask) == 1; }

int lowestId(unsigned mask) { return mask ? std::countr_zero(mask) : -1; }

cProfile::ptr_t profileOf(const DataStorage::DataPyramid& pyramid)
{
    return cProfile::ptr_t(pyramid.profile().get());
}

} // namespace

int channelSetModel(unsigned m) { return GUI::ColorExchange::modelOfPixelMask(m); }

sCacheEntry::sCacheEntry(DataStorage::DataPyramid* source, unsigned channelSet, const cProfile::ptr_t& monitor)
    : source(source)
{
    Rebuild(0, channelSet, monitor);
}

void sCacheEntry::ChooseLayout()
{
    PixelFormat s = source->levelCount() > 0 ? source->level(0).pixelFormat(DataStorage::MaskAllInUse) : PixelFormat();
    unsigned a = s.channelMask();
    // One extra channel at most: the lowest id (alpha where there is one).
    if (std::popcount(a & kExtraIds) >= 2) {
        const int keep = lowestId(a & kExtraIds);
        // rest &= rest - 1 clears the lowest bit, so each extra but the kept one is visited: of
        // 13, 15 and 16, the last two go.
        for (unsigned rest = a & kExtraIds & ~(1u << keep); rest; rest &= rest - 1)
            s.remove(std::countr_zero(rest));
        a = s.channelMask();
    }
    const unsigned f = a & kColorIds;
    sourceChannels = f;
    // Colours the source has but the channel set does not show. With RGB in ids 2 to 4 and id 2
    // shown, bits 3 and 4 are excluded.
    excluded = f & ~channelSet;
    sourceFormat = excluded ? PixelFormat(s, excluded) : s;
    const bool alpha = (a & DataStorage::MaskAlpha) != 0;

    sourceCode = displayCode = 0;
    convertedFormat = PixelFormat();
    if (f == DataStorage::MaskGray) {
        textureFormat = alpha ? 2 : 1;
        displayFormat = alpha ? bytesOf({1, 13}) : bytesOf({1});
    } else if (f == DataStorage::MaskRGB || f == DataStorage::MaskCMYK || f == DataStorage::MaskLab) {
        const unsigned shown = channelSet & kColorIds;
        // A colour channel on its own is shown without a colour transform: sourceCode stays 0,
        // which keeps Rebuild from asking for one.
        if (isSingle(shown)) {
            const int c = lowestId(shown);
            textureFormat = alpha ? 2 : 1;
            displayFormat = alpha ? bytesOf({c, 13}) : bytesOf({c});
        } else if ((sourceCode = code_from_pixel_format(s)) != 0) {
            textureFormat = alpha ? 7 : 6;
            // Id 0 pads the texel to four bytes, while convertedFormat has three without alpha, to
            // match the BGR8 code the transform writes.
            displayFormat = alpha ? bytesOf({4, 3, 2, 13}) : bytesOf({4, 3, 2, 0});
            displayCode = alpha ? ColorFormat::BGRA8 : ColorFormat::BGR8;
            convertedFormat = alpha ? bytesOf({4, 3, 2, 13}) : bytesOf({4, 3, 2});
        } else {
            textureFormat = 8;
        }
    } else if (f == DataStorage::MaskIndexed) {
        textureFormat = 7;
        displayFormat = s;
        // An index has no colour of its own, so both codes describe the palette entries that get
        // converted in its place.
        sourceCode = displayCode = ColorFormat::BGRA8;
    } else if (f == 0 && isSingle(a) && lowestId(a) >= 13 && lowestId(a) <= 16) {
        textureFormat = 0;
        displayFormat = bytesOf({lowestId(a)});
    } else {
        textureFormat = 8;
    }
}

void sCacheEntry::Rebuild(int t, unsigned k, const cProfile::ptr_t& monitorProfile)
{
    transaction = t;
    channelSet = k;
    monitor = monitorProfile;
    zeroExcluded = false;
    ChooseLayout();
    // Results of an earlier layout are cleared here, so that nothing of them is left under the new
    // one.
    if (textureFormat == 8) {
        mode = 0;
        planes.clear();
        sourceCode = displayCode = 0;
        displayFormat.clear();
        xform = {};
        processing = {};
        palette.reset();
        paletteDirty = false;
        qCCritical(dataViewLog, "Unsupported channel set format\n");
        return;
    }

    const cProfile::ptr_t sourceProfile = profileOf(*source);
    // A transform needs a known source code and two different profiles; with any of these lacking,
    // none is used.
    const bool convert = sourceCode != 0 && sourceProfile && monitor && sourceProfile != monitor;
    const cManagerCMM_Profile* manager = convert ? cManagerCMM_Profile::Instance() : nullptr;
    if (manager) {
        XFormOptions options;
        options.intent = 0;
        const CMM::cXForm::ptr_t made =
            manager->XFormManager()->GetXForm(sourceProfile, sourceCode, monitor, displayCode, options);
        // The processing is remade only for a different transform. If that is null or invalid it
        // stays empty, and the entry falls through to mode 0.
        if (made != xform) {
            xform = made;
            processing = made && made->IsValid() ? create_cmm_processing(made) : CMM::cProcessing::ptr_t();
        }
    } else {
        xform = {};
        processing = {};
    }

    const bool withPalette = source->palette() != nullptr;
    if (processing && !withPalette) {
        const ISize size = source->level(0).size();
        const unsigned shown = displayFormat.channelMask() & DataStorage::MaskAllInUse; // padding names none
        const bool reusable = planes.levelCount() > 0 && planes.level(0).plane->size() == size
                              && planes.level(0).plane->channelMask(DataStorage::MaskAllInUse) == shown;
        // Planes of the same size and channels keep their memory and are just marked stale.
        // Staleness is recorded under the lowest shown id on behalf of all the channels;
        // ApplyUpdate and ReadConverted must use the same id.
        if (reusable)
            planes.invalidateAll(1u << lowestId(shown));
        else
            planes.create(size, displayFormat, {}, -1);
        mode = 1;
        paletteDirty = false;
    } else if (processing) {
        mode = 2;
        paletteDirty = true;
        planes.clear();
        convertedFormat = sourceFormat;
    } else {
        // Without a transform, hidden RGB channels have to read as 0 in the colour texture;
        // ReadDirect sees to that.
        zeroExcluded = excluded != 0 && sourceChannels == DataStorage::MaskRGB
                       && (textureFormat == 6 || textureFormat == 7);
        mode = 0;
        paletteDirty = withPalette;
        planes.clear();
        convertedFormat = displayFormat;
    }
}

void sCacheEntry::ApplyUpdate(int t)
{
    if (t == transaction)
        return;
    transaction = t;
    // Just mode 1 stores pixels; the other modes fetch them from the source at each read and have
    // none to mark.
    if (mode == 1 && planes.levelCount() > 0) {
        const unsigned shown = planes.level(0).plane->channelMask(DataStorage::MaskAllInUse);
        planes.invalidate(source->reportedRegion(), 1u << lowestId(shown));
    }
}

bool sCacheEntry::ReadRect(int level, const Rect& rect, void* buffer, int pitch)
{
    if (textureFormat == 8 || level < 0 || level >= source->levelCount())
        return false;
    if (mode == 2) {
        if (paletteDirty)
            RefreshPalette();
        source->level(level).getPaletteData(rect, static_cast<uint32_t*>(buffer), unsigned(pitch), *palette);
        return true;
    }
    if (mode == 1) {
        if (level >= planes.levelCount())
            return false;
        ReadConverted(level, rect, buffer, pitch);
        return true;
    }
    ReadDirect(level, rect, buffer, pitch);
    return true;
}

void sCacheEntry::RefreshPalette()
{
    const DataStorage::DataPalette& from = *source->palette();
    // Room for the largest palette, zero-filled; the first count entries are converted in place.
    std::array<uint32_t, DataStorage::DataPalette::MaxEntries> colours{};
    std::copy(from.colors(), from.colors() + from.count(), colours.begin());
    processing->process(colours.data(), colours.data(), from.count());
    palette.emplace(from.count(), from.kind(), colours.data());
    paletteDirty = false;
}

void sCacheEntry::ReadConverted(int levelIndex, const Rect& rect, void* buffer, int pitch)
{
    PlanePyramid::Level& level = planes.level(levelIndex);
    DataStorage::PixelPlane& plane = *level.plane;
    const unsigned planeIds = plane.channelMask(DataStorage::MaskAllInUse);
    const int group = lowestId(planeIds);
    const DataStorage::DataPyramid::Level& from = source->level(levelIndex);

    // Converts just the stale part of the request: with 0 to 100 stale and 20 to 60 asked for, 20
    // to 60 is converted and the rest stays marked. Later reads of that area copy from the plane.
    RectList stale = level.dirty.list(group);
    stale.intersect(rect.intersected(plane.rect()));
    if (!stale.isEmpty()) {
        // Source channels that are not shown keep a neutral value: mid grey for Lab, else 0.
        std::vector<uint8_t> neutral(size_t(sourceFormat.pixelSize), 0);
        if (excluded && sourceChannels == DataStorage::MaskLab) {
            const PixelFormat lab(DataStorage::MaskLab, sourceFormat.entries[0].type);
            XFormOptions options;
            options.intent = 0;
            GUI::ColorExchange::fromLab(50, 0, 0).convertTo(lab, profileOf(*source), neutral.data(), options);
        }
        for (const Rect& r : stale.rects()) {
            const size_t pixels = size_t(r.width()) * size_t(r.height());
            std::vector<uint8_t> input(pixels * size_t(sourceFormat.pixelSize));
            // Each pixel starts as the neutral one, and getData then writes the shown channels
            // over it; the order matters, as filling afterwards would wipe them.
            for (size_t p = 0; p < pixels; ++p)
                std::copy(neutral.begin(), neutral.end(), input.begin() + std::ptrdiff_t(p * neutral.size()));
            from.getData(r, input.data(), 0, sourceFormat);
            std::vector<uint8_t> output(pixels * size_t(convertedFormat.pixelSize));
            processing->process(input.data(), output.data(), int(pixels));
            tSetData(plane, r, output.data(), 0, convertedFormat);
        }
        level.dirty.subtract(planeIds, rect);
    }
    tGetData(plane, rect, buffer, unsigned(pitch), displayFormat);
}

void sCacheEntry::ReadDirect(int levelIndex, const Rect& rect, void* buffer, int pitch)
{
    const DataStorage::DataPyramid::Level& from = source->level(levelIndex);
    if (source->palette() && !zeroExcluded) {
        from.getPaletteData(rect, static_cast<uint32_t*>(buffer), unsigned(pitch), *source->palette());
        return;
    }
    // Channels the source cannot supply read 0, never what the buffer held before.
    auto* rows = static_cast<uint8_t*>(buffer);
    // Limits the clearing to the rectangle's own bytes, so what lies between the rows of a wider
    // pitch is left alone.
    const size_t rowBytes = size_t(rect.width()) * size_t(displayFormat.pixelSize);
    for (int y = 0; y < rect.height(); ++y)
        std::memset(rows + std::ptrdiff_t(y) * pitch, 0, rowBytes);
    // Leaving out the excluded channels keeps the zeros just written in their bytes.
    const PixelFormat read = zeroExcluded ? PixelFormat(displayFormat, excluded) : displayFormat;
    from.getData(rect, buffer, unsigned(pitch), read);

    // Ink channels shown on their own read as coverage.
    const unsigned shown = channelSet & kColorIds;
    // 0x1e1e covers the colour ids other than 5 to 8, so the inversion runs for sets made of ink
    // channels alone.
    if ((shown & 0x1e1eu) != 0 || (shown & DataStorage::MaskCMYK) == 0)
        return;
    // Restricted to the source's own area: inverting beyond it would turn the zeros there into
    // 255.
    const Rect inside = rect.intersected(from.rect());
    for (int k = 0; k < displayFormat.count; ++k) {
        const int id = displayFormat.entries[k].id;
        if (id < DataStorage::IdCyan || id > DataStorage::IdBlack || !from.hasChannel(id))
            continue;
        for (int y = inside.y0; y < inside.y1; ++y) {
            uint8_t* p = rows + std::ptrdiff_t(y - rect.y0) * pitch
                         + std::ptrdiff_t(inside.x0 - rect.x0) * displayFormat.pixelSize + displayFormat.offsets[k];
            for (int x = inside.x0; x < inside.x1; ++x, p += displayFormat.pixelSize)
                *p = uint8_t(255 - *p);
        }
    }
}

// The list is made at the first call, and callers share the same one through the reference.
std::vector<sCacheEntry::ptr_t>& TextureCache::Instance()
{
    static std::vector<sCacheEntry::ptr_t> entries;
    return entries;
}

} // namespace Vemra::GPU
