/*
 * Builds a colour table of bounded size and compares two such tables by content.
 */
#include "datastorage/DataPalette.h"

#include <algorithm>

namespace Vemra::DataStorage {

DataPalette::DataPalette(int count, uint32_t kind, const uint32_t* colors)
    : count_(std::clamp(count, 0, MaxEntries))
    , kind_(kind)
{
    // The clamped count_ drives the copy, not the argument, so a negative count copies nothing.
    if (colors)
        std::copy(colors, colors + count_, colors_.begin());
}

bool DataPalette::equal(const DataPalette* a, const DataPalette* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return a->count_ == b->count_ && a->kind_ == b->kind_
        && std::equal(a->colors_.begin(), a->colors_.begin() + a->count_, b->colors_.begin());
}

} // namespace Vemra::DataStorage
