#pragma once
// The colour table of an indexed image (channel id 12): an entry count, a kind word and
// up to 256 32-bit colour entries; index v reads entry v.
//
// Shared by counted reference between planes and pyramids; immutable after construction,
// so any thread may read it. Two palettes are equal when they are one object or when
// their counts, kind words and first `count` entries agree.

#include "datastorage/RefCounted.h"

#include <array>
#include <cstdint>

namespace Vemra::DataStorage {

class DataPalette : public RefCounted<MultiThreadedLocks> {
public:
    static constexpr int MaxEntries = 256;
    using ptr_t = RefPtr<DataPalette>;

    // count is cut to 0..256; entries beyond count read as 0. colors may be null (all 0).
    DataPalette(int count, uint32_t kind, const uint32_t* colors);

    int count() const { return count_; }
    uint32_t kind() const { return kind_; }
    // Entry v (0..255); entries at or beyond count() are 0.
    uint32_t color(unsigned v) const { return colors_[v & 0xffu]; }
    const uint32_t* colors() const { return colors_.data(); }

    // Either may be null; two nulls are equal, a null and a palette are not.
    static bool equal(const DataPalette* a, const DataPalette* b);

private:
    int count_;
    uint32_t kind_;
    std::array<uint32_t, MaxEntries> colors_{};
};

} // namespace Vemra::DataStorage
