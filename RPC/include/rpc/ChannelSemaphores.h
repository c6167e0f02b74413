#pragma once
// Semaphore mode's two semaphores: process-shared semaphores (boost::interprocess's
// interprocess_semaphore, sem_init with pshared) inside the channel file, past the message
// pad, where both sides reach them through the mapping they already have. They have no
// name, so no other user can see them, derive them from the channel's name or take them
// first; /dev/shm plays no part, and they go with the channel file.
//
// The channel file past the pad (byte offsets; the pad's mapping, the one byte the file
// always had beyond it, padding to 8):
//   4194352 master semaphore (32 bytes)   4194384 slave semaphore (32 bytes)
//   4194416 end of the file (RpcMsgPad::FileSize), in either mode.
//
// The master makes both before it starts the program and ends them before it removes the
// file; the program only uses them. No lock inside; the semaphores themselves are shared.

#include <cstddef>
#include <memory>

namespace boost::interprocess {
class interprocess_semaphore;
}

namespace Vemra::RPC {

using ChannelSemaphore = boost::interprocess::interprocess_semaphore;

inline constexpr std::size_t MasterSemaphoreOffset = 4194352;
inline constexpr std::size_t SlaveSemaphoreOffset = 4194384;

// Ends a semaphore the master made (sem_destroy); its memory stays the mapping's.
struct EndSemaphore {
    void operator()(ChannelSemaphore* semaphore) const;
};
using MadeSemaphore = std::unique_ptr<ChannelSemaphore, EndSemaphore>;

// The master's: a new semaphore with count 0 at `offset` of the channel's mapping, which
// must hold RpcMsgPad::FileSize bytes and outlive it. Throws
// boost::interprocess::interprocess_exception when the system refuses it.
MadeSemaphore makeSemaphore(void* mapping, std::size_t offset);
// The program's: the semaphore the master made at `offset` of its mapping of the file.
ChannelSemaphore* semaphoreAt(void* mapping, std::size_t offset);

} // namespace Vemra::RPC
