#pragma once
// What a texture grid reads its texels through: one shared entry per image and shown
// channel set. The entry picks the texture format and the texel layout, decides whether
// the pixels need converting into the monitor profile, and serves rectangles of any
// pyramid level as texels:
//   mode 0  read directly from the pyramid in the display layout;
//   mode 1  converted into the monitor profile, kept per level in a `PlanePyramid` and
//           re-converted only where stale and asked for;
//   mode 2  a palette image whose palette is converted once after each rebuild.
// Direct reads deliver 0 for every display channel the source cannot supply (alpha: 255);
// CMYK channels shown on their own read inverted (255 - v), as ink coverage.
//
// Entries live in the process-wide texture cache while a grid uses them (the cache holds
// one reference, each grid another). GUI thread only.

#include "gpu/PlanePyramid.h"

#include "cmm/Processing.h"
#include "cmm/Profile.h"
#include "cmm/XForm.h"
#include "datastorage/DataPalette.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/RefCounted.h"

#include <optional>
#include <vector>

namespace Vemra::GPU {

// The colour model of a channel mask: 0 none, 1 gray, 2 RGB, 3 CMYK, 4 Lab, 5 palette index.
int channelSetModel(unsigned channelMask);

class sCacheEntry : public RefCounted<MultiThreadedLocks> {
public:
    using ptr_t = RefPtr<sCacheEntry>;
    using Rect = Vemra::Detail::RectT<int>;

    // Built for transaction 0; the source must outlive the entry.
    sCacheEntry(DataStorage::DataPyramid* source, unsigned channelSet, const CMM::cProfile::ptr_t& monitor);

    // Chooses layout and mode anew for the shown colour channels and the monitor profile.
    void Rebuild(int transaction, unsigned channelSet, const CMM::cProfile::ptr_t& monitor);
    // Marks what the source's last notification reported as stale in the converted planes.
    void ApplyUpdate(int transaction);
    // Fills buffer (rows of pitch bytes, origin at rect's top left) with rect of the level
    // in the display layout (32-bit colours for palette images); false for an entry that
    // cannot show its channels, or a level it does not have.
    bool ReadRect(int level, const Rect& rect, void* buffer, int pitch);

    DataStorage::DataPyramid* Source() const { return source; }
    unsigned ChannelSet() const { return channelSet; }
    int TextureFormat() const { return textureFormat; }
    const DataStorage::PixelFormat& DisplayFormat() const { return displayFormat; }
    const DataStorage::PixelFormat& SourceFormat() const { return sourceFormat; }
    const DataStorage::PixelFormat& ConvertedFormat() const { return convertedFormat; }
    uint32_t SourceCode() const { return sourceCode; }
    uint32_t DisplayCode() const { return displayCode; }
    int Mode() const { return mode; }
    int Transaction() const { return transaction; }
    bool ZeroExcluded() const { return zeroExcluded; }
    const CMM::cProfile::ptr_t& Monitor() const { return monitor; }
    const PlanePyramid& Planes() const { return planes; }
    // Usable: the source has levels and the channels can be shown.
    bool IsUsable() const { return source->levelCount() > 0 && textureFormat != 8; }

private:
    void ChooseLayout();
    void ReadConverted(int level, const Rect& rect, void* buffer, int pitch);
    void ReadDirect(int level, const Rect& rect, void* buffer, int pitch);
    void RefreshPalette();

    DataStorage::DataPyramid* source;
    unsigned channelSet = 0;
    int textureFormat = 8;
    DataStorage::PixelFormat displayFormat;
    uint32_t sourceCode = 0;
    uint32_t displayCode = 0;
    CMM::cXForm::ptr_t xform;
    CMM::cProcessing::ptr_t processing;
    DataStorage::PixelFormat sourceFormat;
    DataStorage::PixelFormat convertedFormat;
    int mode = 0;
    int transaction = 0;
    PlanePyramid planes;
    std::optional<DataStorage::DataPalette> palette;
    bool paletteDirty = false;
    bool zeroExcluded = false;
    // The source's colour channels, and those of them read as padding (not shown).
    unsigned sourceChannels = 0;
    unsigned excluded = 0;
    CMM::cProfile::ptr_t monitor;
};

// The process-wide list of live entries, created on first use, freed at exit.
class TextureCache {
public:
    static std::vector<sCacheEntry::ptr_t>& Instance();
};

} // namespace Vemra::GPU
