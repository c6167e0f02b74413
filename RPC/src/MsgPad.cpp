#include "rpc/MsgPad.h"

#include "rpc/ChannelLog.h"

namespace Vemra::RPC {

void RpcMsgPad::init(pid_t masterPid, WakeMode mode)
{
    // Version and max data size in one store, so a slave never sees one without the other.
    const uint64_t versionAndSize = uint64_t{RpcDataVersion} | (uint64_t{MaxDataSize} << 32);
    std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(base)).store(versionAndSize);
    set_message_code(M2S_None);
    const uint32_t mark = ByteOrderMark;
    std::memcpy(base + 12, &mark, sizeof mark);
    const auto pid = static_cast<uint32_t>(masterPid);
    std::memcpy(base + 8, &pid, sizeof pid);
    flag_master().exchange(0);
    flag_slave().exchange(0);
    base[40] = std::byte{static_cast<uint8_t>(mode)};
    rpc_log("RpcMsgPad::init() version = %d max_data_size = %d master_pid = %d bo_mark_ = %d broken_system_ = %d\n",
            static_cast<int>(get_version()), static_cast<int>(get_max_data_size()),
            static_cast<int>(get_master_pid()), static_cast<int>(get_bo_mark()), static_cast<int>(mode));
}

} // namespace Vemra::RPC
