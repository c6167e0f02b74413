/*
 * Places the channel's two semaphores at fixed offsets in a shared mapping, behind the message
 * pad. makeSemaphore constructs one with count 0, so the first wait blocks until a post;
 * semaphoreAt only finds one that was already constructed there.
 */
#include "rpc/ChannelSemaphores.h"

#include "rpc/MsgPad.h"

#include <boost/interprocess/sync/interprocess_semaphore.hpp>

#include <new>

namespace Vemra::RPC {

namespace {

constexpr std::size_t SlotSize = 32;

static_assert(sizeof(ChannelSemaphore) <= SlotSize && alignof(ChannelSemaphore) <= 8);
static_assert(MasterSemaphoreOffset >= RpcMsgPad::MappingSize + 1 && MasterSemaphoreOffset % 8 == 0);
static_assert(SlaveSemaphoreOffset == MasterSemaphoreOffset + SlotSize);
static_assert(RpcMsgPad::FileSize == SlaveSemaphoreOffset + SlotSize);

std::byte* slot(void* mapping, std::size_t offset)
{
    return static_cast<std::byte*>(mapping) + offset;
}

} // namespace

void EndSemaphore::operator()(ChannelSemaphore* semaphore) const
{
    // Only the destructor runs, because the memory belongs to the mapping.
    semaphore->~ChannelSemaphore();
}

MadeSemaphore makeSemaphore(void* mapping, std::size_t offset)
{
    return MadeSemaphore(new (slot(mapping, offset)) ChannelSemaphore(0));
}

ChannelSemaphore* semaphoreAt(void* mapping, std::size_t offset)
{
    return std::launder(reinterpret_cast<ChannelSemaphore*>(slot(mapping, offset)));
}

} // namespace Vemra::RPC
