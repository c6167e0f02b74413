/*
 * Remembers, by kind, which host values the child has been given, so that a value coming back can
 * be checked before it is used as a pointer.
 */
#include "thunk/HostValues.h"

namespace Vemra::Thunk {

void HostValues::issue(HostKind kind, uint64_t value)
{
    if (value != 0)
        issued[static_cast<int>(kind)].insert(value);
}

void HostValues::withdraw(HostKind kind, uint64_t value)
{
    issued[static_cast<int>(kind)].erase(value);
}

bool HostValues::accepts(HostKind kind, uint64_t value) const
{
    // Zero is accepted as null although issue() does not store it.
    return value == 0 || issued[static_cast<int>(kind)].contains(value);
}

void HostValues::clear()
{
    for (auto& set : issued)
        set.clear();
}

HostValues& hostValues()
{
    static HostValues values;
    return values;
}

} // namespace Vemra::Thunk
