#pragma once
// The program's side of the channel: maps the channel file the host plug-in created,
// finds its semaphores in it, sends one message at a time and waits for the plug-in's
// answer, moves data streams both ways and notices when the host process has gone.
//
// Threading: one thread (the program's main thread) uses a broker; no lock inside.
// The program holds one broker for its life; the host id, once known, stays.
//
// How it fails:
// - std::runtime_error with the channel's texts: "slave open failed...",
//   "slave mmap failed...", "slave open failed: <path>: channel file of <n> bytes ends before
//   its semaphores..." (semaphore mode), "Incompatible RpcDataVersion %d [expected:%d]",
//   "send_message: M2S_Stop encountered", "RpcSlaveBroker: Synchronization error",
//   "Fatal error in host process\nCan't continue", "RpcSlaveBroker: Timeout",
//   "RpcSlaveBroker: data size > RpcMsgPad::MaxDataStreamSize" and the record-size
//   texts of SimpleMsgBase::load; the program's loop ends the process on them.
// - ProtocolError for a malformed message of the plug-in or a message this side may
//   not send.
// - boost::interprocess::interprocess_exception when a semaphore refuses an operation.
// - The host process ending during a wait: the banner line and the alert
//   "Slave: host is not running anymore", then the process exits with status 1.

#include "rpc/ChannelSemaphores.h"
#include "rpc/Messages.h"
#include "rpc/MsgPad.h"
#include "rpc/MappedFileImpl.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <type_traits>
#include <sys/types.h>

namespace Vemra::RPC {

class RpcSlaveBroker {
public:
    // Without the ignore flag a wait for the plug-in ends with "RpcSlaveBroker: Timeout"
    // after this long (tests shorten it).
    static constexpr std::chrono::milliseconds DefaultReplyTimeout{120'000};

    RpcSlaveBroker();
    ~RpcSlaveBroker();
    RpcSlaveBroker(const RpcSlaveBroker&) = delete;
    RpcSlaveBroker& operator=(const RpcSlaveBroker&) = delete;

    // Maps the channel, finds the semaphores (semaphore mode) and takes the host id
    // from the pad; then checks the version. True, also when already done. When it
    // throws, nothing stays open.
    bool initBroker(const std::string& path);
    // Lets go of the semaphores (the plug-in ends them) and unmaps.
    void doneBroker();
    bool isInitialised() const { return file.isMapped(); }

    // Writes one slave message (code 257..319, at most RpcMsgPad::MaxDataSize bytes),
    // wakes the plug-in and waits in 10 ms slices for its next message. Returns true
    // when a master message is in the pad; never returns false (see above).
    // `ignoreTimeout` is for the one request whose answer waits for the user.
    bool send_message(uint32_t code, const void* data, uint32_t size, bool ignoreTimeout = false);
    template <class Record>
        requires std::is_class_v<Record>
    bool send_message(uint32_t code, const Record& record, bool ignoreTimeout = false)
    {
        return send_message(code, &record, record.size, ignoreTimeout);
    }

    uint32_t message_code() const { return pad().message_code(); }
    uint32_t data_size() const { return pad().get_data_size(); }
    uint32_t get_max_data_size() const { return pad().get_max_data_size(); }
    uint32_t get_msg_block() const { return pad().get_msg_block(); }
    template <class Record>
    void load(Record& record) const { SimpleMsgBase::load(pad(), record); }

    // Data streams (the caller's last send_message has returned with the first block in
    // the pad for receiving). False for no buffer or size 0 (receiving) / no source
    // (sending); sending 0 bytes moves nothing and returns true.
    bool receive_data_block(void* destination, uint64_t size);
    bool send_data_block(const void* source, uint64_t size);

    // Takes one wake-up of the slave within `ms` milliseconds; false on time-out, and in
    // semaphore mode when the channel is not mapped.
    bool slave_wait(int ms);
    // Wakes a master that may still wait (nothing in spin-lock mode).
    void post_master_semaphore();
    WakeMode wake_mode() const { return mode; }
    bool is_foreign_byte_order() const { return pad().get_bo_mark() != RpcMsgPad::ByteOrderMark; }

    // The host-alive test: the process exists and is not a zombie.
    static bool isProcessRunning(pid_t pid);
    pid_t host_id() const { return hostId; }

    // Spin-lock primitives on the pad's counters.
    void post_flag_master();
    void post_flag_slave();
    bool try_flag_slave();
    bool timed_flag_slave(int ms);

    void setReplyTimeout(std::chrono::milliseconds timeout) { replyTimeout = timeout; }

    // The pad; throws std::runtime_error when the channel is not mapped.
    RpcMsgPad pad() const;

private:
    void attachToPad(const std::string& path);
    bool waitSlave(int ms);
    void postMaster();
    [[noreturn]] void hostGone();

    MappedFileImpl file;
    // The master's, in the file's mapping; none in spin-lock mode.
    ChannelSemaphore* masterSemaphore = nullptr;
    ChannelSemaphore* slaveSemaphore = nullptr;
    WakeMode mode = WakeMode::Semaphore;
    pid_t hostId = 0;
    std::chrono::milliseconds replyTimeout = DefaultReplyTimeout;
};

} // namespace Vemra::RPC
