/*
 * Describes the layout of one interleaved pixel as an ordered list of entries, each a channel id
 * with an element type. Offsets, pixel size, common type and the lookup from id to position are
 * derived from that list. Code that edits the entries calls finish() afterwards to rebuild them,
 * while append() updates them step by step.
 */
#include "datastorage/PixelFormat.h"

#include <algorithm>
#include <iterator>

namespace Vemra::DataStorage {

PixelFormat::PixelFormat()
    : entries{}
    , offsets{}
{
    finish();
}

PixelFormat::PixelFormat(unsigned mask, int type)
    : PixelFormat()
{
    for (int id = 0; id < 32 && count < MaxEntries; ++id) {
        if (mask & (1u << id))
            entries[count++] = {id, type};
    }
    finish();
}

PixelFormat::PixelFormat(const int* ids, int type)
    : PixelFormat()
{
    // The list ends at -1 or after MaxEntries ids, so a full list needs no terminator.
    for (; count < MaxEntries && ids[count] != -1; ++count)
        entries[count] = {ids[count], type};
    finish();
}

PixelFormat::PixelFormat(const int* ids, size_t n, int type)
    : PixelFormat()
{
    count = int32_t(std::min<size_t>(n, MaxEntries));
    for (int k = 0; k < count; ++k)
        entries[k] = {ids[k], type};
    finish();
}

PixelFormat::PixelFormat(const Entry* list)
    : PixelFormat()
{
    for (; count < MaxEntries && list[count].id != -1; ++count)
        entries[count] = list[count];
    finish();
}

// Skipped entries turn into IdNone but keep their bytes, so the other offsets and the pixel size
// do not change. Use compactFrom to close the gaps.
PixelFormat::PixelFormat(const PixelFormat& src, unsigned skipMask)
    : PixelFormat(src)
{
    for (int k = 0; k < count; ++k) {
        if (skipMask & (1u << (entries[k].id & 31)))
            entries[k].id = IdNone;
    }
    finish();
}

void PixelFormat::clear()
{
    count = 0;
    finish();
}

// The write position never passes the read position, so src may be this object itself.
void PixelFormat::compactFrom(const PixelFormat& src)
{
    int n = 0;
    for (int k = 0; k < src.count; ++k) {
        if (src.entries[k].id != IdNone)
            entries[n++] = src.entries[k];
    }
    count = n;
    finish();
}

unsigned PixelFormat::channelMask() const
{
    unsigned mask = 0;
    for (int k = 0; k < count; ++k)
        mask |= 1u << (entries[k].id & 31);
    return mask;
}

// The caller must make sure that count is below MaxEntries.
void PixelFormat::append(int id, int type)
{
    entries[count] = {id, type};
    offsets[count] = pixelSize;
    pixelSize += int32_t(elementSize(type));
    if (id >= 0 && id < IdCount)
        index[id] = int8_t(count);
    if (count == 0)
        commonType = type;
    else if (type != commonType)
        commonType = 0;
    ++count;
}

void PixelFormat::remove(int id)
{
    const int p = indexOf(id);
    if (p < 0)
        return;
    std::copy(entries + p + 1, entries + count, entries + p);
    --count;
    finish();
}

bool PixelFormat::operator==(const PixelFormat& other) const
{
    return count == other.count && pixelSize == other.pixelSize
        && std::equal(entries, entries + count, other.entries);
}

PixelFormat PixelFormat::bgra8()
{
    static const int ids[] = {IdBlue, IdGreen, IdRed, IdAlpha};
    return PixelFormat(ids, 4, TypeUInt8);
}

// Entries are packed without alignment padding: an 8-bit entry followed by a 16-bit one gives
// offsets 0 and 1, size 3 and common type 0 for mixed. For a repeated id the first position is
// indexed.
void PixelFormat::finish()
{
    std::fill(std::begin(index), std::end(index), int8_t(-1));
    int32_t sum = 0;
    commonType = count > 0 ? entries[0].type : 0;
    for (int k = 0; k < count; ++k) {
        offsets[k] = sum;
        sum += int32_t(elementSize(entries[k].type));
        const int id = entries[k].id;
        if (id >= 0 && id < IdCount && index[id] == -1)
            index[id] = int8_t(k);
        if (entries[k].type != commonType)
            commonType = 0;
    }
    pixelSize = sum;
}

} // namespace Vemra::DataStorage
