#pragma once
// The message pad at the start of the shared channel file, and the message codes.
//
// The channel joins the host plug-in (the master) and the program (the slave). One
// message is in flight at a time: a side writes its message into the pad, wakes the
// peer and waits for the peer's answer in the same pad. Master codes (2..129) and
// slave codes (257..319) are disjoint, so each side can tell its own message from
// the peer's. All numbers are in the machine's native byte order.
//
// Pad layout (byte offsets):
//   0 u32 version (5)          4 u32 max data size        8 u32 master pid
//  12 u32 byte-order mark 1234 16 i32 flag_master         20 i32 flag_slave
//  24 u32 message code        28 u32 data size           32 u32 block number
//  36 u32 host-failure word   40 u8  spin byte (1: spin-lock mode)
//  41 data area of 0x400000 bytes, then 3 bytes of padding up to the pad's length.
// The channel file goes on past the pad with semaphore mode's two semaphores
// (ChannelSemaphores.h); both sides map the whole file.
//
// `RpcMsgPad` is a view over a mapping (which must be 8-byte aligned, as mmap's is);
// it owns nothing. Message code, data size and block number are written with atomic
// exchanges and the two counters with atomic read-modify-write operations, so a
// reader always sees whole values; the data area is plain memory handed over by the
// wake-up. Not thread-safe beyond that: each process uses the pad from one thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/types.h>

namespace Vemra::RPC {

inline constexpr uint32_t RpcDataVersion = 5;

enum MsgCode : uint32_t {
    M2S_First = 1,
    M2S_None = 2,
    M2S_Init = 3,
    M2S_Stop = 4,
    M2S_About = 5,
    M2S_Parameters = 6,
    M2S_Prepare = 7,
    M2S_Start = 8,
    M2S_Continue = 9,
    M2S_Finish = 10,
    M2S_Void = 11,
    M2S_Boolean = 12,
    M2S_Int32 = 13,
    M2S_Handle = 14,
    M2S_DataStream = 16,
    M2S_ClearToSend = 17,
    M2S_ColorServicesReply = 18,
    M2S_PropertyReply = 19,
    M2S_Automation = 22,
    M2S_AcquireOrReleaseSuiteReply = 23,
    M2S_ActionDescriptorProcs_MakeReply = 24,
    M2S_ActionDescriptorProcs_FreeReply = 25,
    M2S_ActionDescriptorProcs_HasKeyReply = 26,
    M2S_ActionDescriptorProcs_PutIntegerReply = 27,
    M2S_ActionDescriptorProcs_PutDoubleReply = 28,
    M2S_ActionDescriptorProcs_PutUnitDoubleReply = 29,
    M2S_ActionDescriptorProcs_PutEnumeratedReply = 30,
    M2S_ActionDescriptorProcs_GetIntegerReply = 31,
    M2S_ActionDescriptorProcs_GetDoubleReply = 32,
    M2S_ActionDescriptorProcs_GetStringLengthReply = 33,
    M2S_ActionDescriptorProcs_GetStringReply = 34,
    M2S_ActionDescriptorProcs_GetEnumeratedReply = 35,
    M2S_ActionDescriptorProcs_GetZStringReply = 36,
    M2S_UIHooksSuite_GetPluginNameReply = 37,
    M2S_ASZStringSuite_ReleaseReply = 38,
    M2S_ActionReferenceProcs_MakeReply = 39,
    M2S_ActionReferenceProcs_FreeReply = 40,
    M2S_ActionReferenceProcs_PutIndexReply = 41,
    M2S_ActionReferenceProcs_PutPropertyReply = 42,
    M2S_ActionReferenceProcs_PutEnumeratedReply = 43,
    M2S_ActionControlProcs_PlayReply = 44,
    M2S_ActionControlProcs_GetReply = 45,
    M2S_ActionControlProcs_StringIDToTypeIDReply = 46,
    M2S_ActionControlProcs_SuspendHistoryReply = 47,
    M2S_ActionControlProcs_SuspendHistoryCallback = 48,
    M2S_ActionDescriptorProcs_PutStringReply = 49,
    M2S_ActionDescriptorProcs_PutBooleanReply = 52,
    M2S_AlienCall = 128,
    M2S_Last = 130,

    S2M_First = 256,
    S2M_Inited = 257,
    S2M_Return = 259,
    S2M_Progress = 261,
    S2M_TestAbort = 262,
    S2M_NewPIHandle = 263,
    S2M_DisposePIHandle = 264,
    S2M_DisposeRegularHandlePIHandle = 265,
    S2M_GetPIHandleSize = 266,
    S2M_SetPIHandleSize = 267,
    S2M_LoadHandleMemory = 268,
    S2M_ClearToSend = 269,
    S2M_StoreHandleMemory = 270,
    S2M_DataStream = 271,
    S2M_ColorServicesReq = 272,
    S2M_CountPIResources = 273,
    S2M_GetPIResource = 274,
    S2M_DeletePIResource = 275,
    S2M_AddPIResource = 276,
    S2M_GetProperty = 277,
    S2M_SetProperty = 278,
    S2M_GetRectData = 286,
    S2M_SetRectData = 287,
    S2M_AutomationFinish = 288,
    S2M_AcquireOrReleaseSuite = 289,
    S2M_ActionDescriptorProcs_Make = 290,
    S2M_ActionDescriptorProcs_Free = 291,
    S2M_ActionDescriptorProcs_HasKey = 292,
    S2M_ActionDescriptorProcs_PutInteger = 293,
    S2M_ActionDescriptorProcs_PutDouble = 294,
    S2M_ActionDescriptorProcs_PutUnitDouble = 295,
    S2M_ActionDescriptorProcs_PutEnumerated = 296,
    S2M_ActionDescriptorProcs_GetInteger = 297,
    S2M_ActionDescriptorProcs_GetDouble = 298,
    S2M_ActionDescriptorProcs_PutGetStringLength = 299,
    S2M_ActionDescriptorProcs_GetString = 300,
    S2M_ActionDescriptorProcs_GetEnumerated = 301,
    S2M_ActionDescriptorProcs_GetZString = 302,
    S2M_ActionDescriptorProcs_PutString = 303,
    S2M_UIHooksSuite_GetPluginName = 304,
    S2M_ASZStringSuite_Release = 305,
    S2M_ActionReferenceProcs_Make = 306,
    S2M_ActionReferenceProcs_Free = 307,
    S2M_ActionReferenceProcs_PutIndex = 308,
    S2M_ActionReferenceProcs_PutProperty = 309,
    S2M_ActionReferenceProcs_PutEnumerated = 310,
    S2M_ActionControlProcs_Play = 311,
    S2M_ActionControlProcs_Get = 312,
    S2M_ActionControlProcs_StringIDToTypeID = 313,
    S2M_ActionControlProcs_SuspendHistory = 314,
    S2M_ActionControlProcs_SuspendHistoryCallbackReturn = 315,
    // A slave's report that it cannot go on; this program never sends it.
    S2M_PluginNotRunning = 316,
    S2M_ReadParameters = 317,
    S2M_WriteParameters = 318,
    S2M_ActionDescriptorProcs_PutBoolean = 319,
    S2M_Last = 320,
};

constexpr bool isMasterCode(uint32_t code) { return M2S_First < code && code < M2S_Last; }
constexpr bool isSlaveCode(uint32_t code) { return S2M_First < code && code < S2M_Last; }

// How the two sides wake each other; chosen by the master, read by the slave from
// the spin byte.
enum class WakeMode : uint8_t {
    Semaphore = 0, // two semaphores in the channel file
    SpinLock = 1,  // the two counters in the pad, polled once per millisecond
};

class RpcMsgPad {
public:
    // The most data one message carries.
    static constexpr uint32_t MaxDataSize = 0x400000;
    // The most data one data stream carries.
    static constexpr uint64_t MaxDataStreamSize = 0x40000000;
    static constexpr uint32_t ByteOrderMark = 1234;
    static constexpr size_t HeaderSize = 41;
    // The pad's length: the least a channel file holds.
    static constexpr size_t MappingSize = 4194348;
    // The whole channel file, semaphores included.
    static constexpr size_t FileSize = 4194416;

    explicit RpcMsgPad(void* mapping) : base(static_cast<std::byte*>(mapping)) {}

    // The master's initial values: version, max data size, no message yet, byte-order
    // mark, master pid, both counters 0 and the spin byte. Data size, block number and
    // host-failure word are left as the fresh file has them (zero).
    void init(pid_t masterPid, WakeMode mode);

    uint32_t get_version() const { return plain(0); }
    uint32_t get_max_data_size() const { return plain(4); }
    uint32_t get_master_pid() const { return plain(8); }
    uint32_t get_bo_mark() const { return plain(12); }
    uint32_t message_code() const { return atomic(24).load(); }
    uint32_t get_data_size() const { return atomic(28).load(); }
    uint32_t get_msg_block() const { return atomic(32).load(); }
    uint32_t get_host_failure() const { return plain(36); }
    WakeMode wake_mode() const { return base[40] == std::byte{1} ? WakeMode::SpinLock : WakeMode::Semaphore; }

    void set_message_code(uint32_t code) { atomic(24).exchange(code); }
    void set_data_size(uint32_t size) { atomic(28).exchange(size); }
    void set_msg_block(uint32_t block) { atomic(32).exchange(block); }

    std::atomic_ref<int32_t> flag_master() const { return counter(16); }
    std::atomic_ref<int32_t> flag_slave() const { return counter(20); }

    std::byte* data() const { return base + HeaderSize; }

    // Raw header access for tests that play a misbehaving peer.
    std::byte* header() const { return base; }

private:
    uint32_t plain(size_t offset) const
    {
        uint32_t v;
        std::memcpy(&v, base + offset, sizeof v);
        return v;
    }
    std::atomic_ref<uint32_t> atomic(size_t offset) const
    {
        return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(base + offset));
    }
    std::atomic_ref<int32_t> counter(size_t offset) const
    {
        return std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(base + offset));
    }

    std::byte* base;
};

} // namespace Vemra::RPC
