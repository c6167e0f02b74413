#pragma once
// The host's string ids: StringIDToTypeID and TypeIDToStringID.
//
// A string id that the host has not seen gets a new runtime type id; the same string always
// gives the same id for the life of the registry. Runtime ids lie in 0x0F000001 upwards: their
// top byte is below any printable character, so they never equal a four-character code.
// Host thread only.

#include "pluginapi/PITypes.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Vemra::Host {

class TypeIdRegistry {
public:
    static constexpr DescriptorTypeID firstRuntimeId = 0x0F000001;

    // The id of a non-empty string id (made on first use); nothing for an empty one.
    std::optional<DescriptorTypeID> toTypeId(std::string_view stringId);
    // The string id registered first for the type id, or nothing.
    std::optional<std::string> toStringId(DescriptorTypeID typeId) const;
    // Makes stringId another name of typeId. 0; kPIParamErr for an empty string; kHostErrIdInUse
    // when the string already names another id.
    OSErr alias(DescriptorTypeID typeId, std::string_view stringId);

private:
    std::map<std::string, DescriptorTypeID, std::less<>> idsByString;
    std::map<DescriptorTypeID, std::string> stringsById;
    DescriptorTypeID nextId = firstRuntimeId;
};

} // namespace Vemra::Host
