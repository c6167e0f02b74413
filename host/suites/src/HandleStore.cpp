/*
 * Keeps blocks of bytes behind opaque handles, each with a count of its open locks. Both create
 * functions put a Block into the store, and every other method finds it again through its handle,
 * answering an unknown one with an error, null, false or an empty optional. While the lock count
 * is above zero, dispose and resize are refused, so an address returned by lock stays valid until
 * the matching unlock.
 */
#include "hostsuites/HandleStore.h"

#include "pluginapi/PIErrors.h"

namespace Vemra::Host {

namespace {

// vector::data() may be null while empty; a locked empty handle still needs an address.
void keepAddressable(std::vector<std::uint8_t>& bytes)
{
    if (bytes.capacity() == 0)
        bytes.reserve(1);
}

} // namespace

PIHandle HandleStore::create(std::int32_t size)
{
    if (size < 0)
        return nullptr;
    Block block;
    block.bytes.assign(std::size_t(size), 0);
    keepAddressable(block.bytes);
    return opaqueOf<PIHandle>(handles.add(std::move(block)));
}

PIHandle HandleStore::create(std::span<const std::uint8_t> bytes)
{
    // Sizes are reported as int32, so a longer block could not state its length.
    if (bytes.size() > std::size_t(INT32_MAX))
        return nullptr;
    Block block;
    block.bytes.assign(bytes.begin(), bytes.end());
    keepAddressable(block.bytes);
    return opaqueOf<PIHandle>(handles.add(std::move(block)));
}

OSErr HandleStore::dispose(PIHandle handle)
{
    const Block* block = find(handle);
    if (!block)
        return kHostErrUnknownObject;
    if (block->lockCount > 0)
        return kHostErrHandleLocked;
    handles.remove(idOf(handle));
    return kPINoErr;
}

std::optional<std::int32_t> HandleStore::size(PIHandle handle) const
{
    const Block* block = find(handle);
    if (!block)
        return std::nullopt;
    return std::int32_t(block->bytes.size());
}

OSErr HandleStore::resize(PIHandle handle, std::int32_t newSize)
{
    Block* block = find(handle);
    if (!block)
        return kHostErrUnknownObject;
    if (newSize < 0)
        return kPIParamErr;
    if (block->lockCount > 0)
        return kHostErrHandleLocked;
    // Growth adds zero bytes; shrinking to 0 keeps the vector's capacity, so a later lock still
    // has an address.
    block->bytes.resize(std::size_t(newSize), 0);
    return kPINoErr;
}

void* HandleStore::lock(PIHandle handle)
{
    Block* block = find(handle);
    if (!block)
        return nullptr;
    // Locks nest: after two locks and one unlock, the count is 1 and the handle is still locked.
    ++block->lockCount;
    return block->bytes.data();
}

bool HandleStore::unlock(PIHandle handle)
{
    Block* block = find(handle);
    if (!block || block->lockCount == 0)
        return false;
    --block->lockCount;
    return true;
}

bool HandleStore::isLocked(PIHandle handle) const
{
    const Block* block = find(handle);
    return block && block->lockCount > 0;
}

std::optional<std::vector<std::uint8_t>> HandleStore::bytes(PIHandle handle) const
{
    const Block* block = find(handle);
    if (!block)
        return std::nullopt;
    return block->bytes;
}

} // namespace Vemra::Host
