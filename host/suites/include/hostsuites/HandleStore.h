#pragma once
// The host's handles: resizable, lockable blocks of bytes, known by opaque PIHandle values.
//
// Every operation on a value this store did not make (or has disposed) reports failure and
// touches nothing. A locked handle's address stays valid until its last unlock, so resizing
// or disposing a locked handle is refused. Sizes are 0..INT32_MAX bytes. Host thread only.

#include "hostsuites/ObjectRegistry.h"

#include "pluginapi/PITypes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Vemra::Host {

class HandleStore {
public:
    HandleStore() : handles(ObjectKind::Handle) {}

    // A new zero-filled handle; null for a negative size.
    PIHandle create(std::int32_t size);
    PIHandle create(std::span<const std::uint8_t> bytes);

    // 0, kHostErrUnknownObject, or kHostErrHandleLocked.
    OSErr dispose(PIHandle handle);
    // The size, or nothing for an unknown handle.
    std::optional<std::int32_t> size(PIHandle handle) const;
    // 0, kHostErrUnknownObject, kPIParamErr (negative), or kHostErrHandleLocked. New bytes are 0.
    OSErr resize(PIHandle handle, std::int32_t newSize);

    // The address of the bytes (never null for a known handle, even when empty), or null.
    void* lock(PIHandle handle);
    // False for an unknown or unlocked handle.
    bool unlock(PIHandle handle);
    bool isLocked(PIHandle handle) const;

    // A copy of the bytes, or nothing for an unknown handle.
    std::optional<std::vector<std::uint8_t>> bytes(PIHandle handle) const;

    std::size_t count() const { return handles.size(); }

private:
    struct Block {
        std::vector<std::uint8_t> bytes;
        int lockCount = 0;
    };
    Block* find(PIHandle handle) const { return handles.find(idOf(handle)); }

    ObjectRegistry<Block> handles;
};

} // namespace Vemra::Host
