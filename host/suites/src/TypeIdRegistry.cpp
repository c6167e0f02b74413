/*
 * Keeps two maps between string ids and numeric ids: an unseen string gets the next number on its
 * first lookup, and alias ties a further string to a number the caller names.
 */
#include "hostsuites/TypeIdRegistry.h"

#include "pluginapi/PIErrors.h"

namespace Vemra::Host {

std::optional<DescriptorTypeID> TypeIdRegistry::toTypeId(std::string_view stringId)
{
    if (stringId.empty())
        return std::nullopt;
    if (auto it = idsByString.find(stringId); it != idsByString.end())
        return it->second;
    const DescriptorTypeID id = nextId++;
    idsByString.emplace(std::string(stringId), id);
    stringsById.emplace(id, std::string(stringId));
    return id;
}

std::optional<std::string> TypeIdRegistry::toStringId(DescriptorTypeID typeId) const
{
    auto it = stringsById.find(typeId);
    if (it == stringsById.end())
        return std::nullopt;
    return it->second;
}

OSErr TypeIdRegistry::alias(DescriptorTypeID typeId, std::string_view stringId)
{
    if (stringId.empty())
        return kPIParamErr;
    // Repeating the same pair succeeds without change; a string bound to another id is refused, so
    // no string changes its meaning.
    if (auto it = idsByString.find(stringId); it != idsByString.end())
        return it->second == typeId ? kPINoErr : kHostErrIdInUse;
    idsByString.emplace(std::string(stringId), typeId);
    stringsById.emplace(typeId, std::string(stringId)); // keeps the first name of the id
    return kPINoErr;
}

} // namespace Vemra::Host
