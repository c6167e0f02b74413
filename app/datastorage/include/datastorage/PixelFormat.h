#pragma once
// Channel type tags, channel ids and masks, and the interleaved pixel description.
//
// Type tags: -1 uint8, -2 uint16, -3 float (0..1), -4 double (0..1); a positive N is an
// opaque element of N bytes, copied but never converted; 0 is invalid.
// Channel ids 0..30: 0 a placeholder that occupies bytes but names no channel, 1 gray,
// 2-4 RGB, 5-8 CMYK, 9-11 Lab, 12 palette index, 13 alpha, 14-17 further extra channels.
//
// `PixelFormat` lists up to 16 (id, type) entries in memory order, packed without
// alignment. Invariants after every operation: offsets[k] is the sum of the element
// sizes before entry k, pixelSize the sum of all, index[id] the first entry with that
// id (-1 when absent), commonType the type of every entry or 0 when they differ or the
// format is empty. Plain value type, no sharing.

#include <cstddef>
#include <cstdint>

namespace Vemra::DataStorage {

enum ChannelType : int32_t {
    TypeUInt8 = -1,
    TypeUInt16 = -2,
    TypeFloat = -3,
    TypeDouble = -4,
};

// Bytes per element of a tag: 1 << ~t for negative tags (low five bits of the shift),
// t itself for positive ones, 0 for the invalid tag 0.
constexpr unsigned elementSize(int32_t type)
{
    return type < 0 ? 1u << (unsigned(~type) & 31u) : unsigned(type);
}

enum ChannelId : int32_t {
    IdNone = 0,
    IdGray = 1,
    IdRed = 2,
    IdGreen = 3,
    IdBlue = 4,
    IdCyan = 5,
    IdMagenta = 6,
    IdYellow = 7,
    IdBlack = 8,
    IdL = 9,
    IdA = 10,
    IdB = 11,
    IdIndex = 12,
    IdAlpha = 13,
    IdLast = 30,
};

enum ChannelMask : uint32_t {
    MaskGray = 0x2,
    MaskRGB = 0x1c,
    MaskCMYK = 0x1e0,
    MaskLab = 0xe00,
    MaskIndexed = 0x1000,
    MaskAlpha = 0x2000,
    MaskExtra = 0x3e000,
    MaskColor = 0x1ffe,
    MaskAllInUse = 0x3fffe,
    MaskAllSlots = 0x7ffffffe,
};

class PixelFormat {
public:
    static constexpr int MaxEntries = 16;
    static constexpr int IdCount = 31;

    struct Entry {
        int32_t id;
        int32_t type;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    PixelFormat();
    // One entry per set bit, lowest id first; bits above 16 set ones are ignored.
    PixelFormat(unsigned mask, int type);
    // Ids up to the first -1, at most 16.
    PixelFormat(const int* ids, int type);
    PixelFormat(const int* ids, size_t count, int type);
    // (id, type) pairs up to the first id -1, at most 16.
    explicit PixelFormat(const Entry* list);
    // src with every entry whose id is in skipMask turned into a placeholder (id 0).
    PixelFormat(const PixelFormat& src, unsigned skipMask);

    PixelFormat(const PixelFormat&) = default;
    PixelFormat& operator=(const PixelFormat&) = default;

    void clear();
    // Becomes src without its placeholder entries.
    void compactFrom(const PixelFormat& src);
    unsigned channelMask() const;
    // Adds an entry for id >= 1 at the end; the caller keeps the count at most 16.
    void append(int id, int type);
    // Removes the first entry with the id, if any.
    void remove(int id);

    bool operator==(const PixelFormat& other) const;

    static PixelFormat bgra8();

    // Position of the first entry of the id, or -1.
    int indexOf(int id) const { return id >= 0 && id < IdCount ? index[id] : -1; }

    Entry entries[MaxEntries];
    int32_t offsets[MaxEntries];
    int8_t index[IdCount];
    int32_t count = 0;
    int32_t pixelSize = 0;
    int32_t commonType = 0;

private:
    void finish();
};

} // namespace Vemra::DataStorage
