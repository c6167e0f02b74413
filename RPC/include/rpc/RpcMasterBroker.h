#pragma once
// The host plug-in's side of the channel. The master creates and owns everything the
// channel consists of: it creates, sizes, maps and finally deletes the channel file,
// writes the pad's initial values and, in semaphore mode, makes the two semaphores in the
// file (ChannelSemaphores.h) and ends them at the end. It sends one message at a time and
// waits, in 10 ms slices and without any overall time-out, for as long as the child
// process lives.
//
// Threading: only the host's calling thread uses a broker; no lock inside.
//
// How it fails - never by ending the process, because the host holds the user's work:
// - std::runtime_error "master open failed..." / "master mmap failed..." from
//   initBroker, "RpcMasterBroker: Synchronization error" for an answer of neither
//   code range while the child lives, "RpcMasterBroker: data size >
//   RpcMsgPad::MaxDataStreamSize", and the record-size texts of SimpleMsgBase::load;
// - ProtocolError (a std::runtime_error) for a malformed child message or a message
//   this side may not send;
// - ChannelFolderFull (ChannelLocation.h) from initBroker when the channel file's folder has
//   no room left;
// - boost::interprocess::interprocess_exception when the system refuses a semaphore.
// The child's death is no error here: sends and streams return false.
// Operations on a broker that is not initialised log "mfile_ == 0" and return false
// (or 0 for reads).

#include "rpc/ChannelLocation.h"
#include "rpc/ChannelSemaphores.h"
#include "rpc/Messages.h"
#include "rpc/MsgPad.h"
#include "rpc/MappedFileImpl.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

namespace Vemra::RPC {

class RpcMasterBroker {
public:
    // Asked between wait slices: does the child process still run?
    using ChildRunning = std::function<bool()>;

    explicit RpcMasterBroker(ChildRunning isChildRunning);
    ~RpcMasterBroker(); // doneBroker
    RpcMasterBroker(const RpcMasterBroker&) = delete;
    RpcMasterBroker& operator=(const RpcMasterBroker&) = delete;

    // Creates the channel at `path` in `mode` with this process as the host. True,
    // also when the broker already exists (then nothing is touched).
    bool initBroker(const std::string& path, WakeMode mode);
    // Ends the semaphores and removes the file.
    void doneBroker();
    bool isInitialised() const { return file.isMapped(); }

    // Writes one master message (code 2..129, at most RpcMsgPad::MaxDataSize bytes),
    // wakes the child and waits for its next message: true when a child message is in
    // the pad, false when the child has ended.
    bool send_message(uint32_t code, const void* data, uint32_t size);
    template <class Record>
        requires std::is_class_v<Record>
    bool send_message(uint32_t code, const Record& record)
    {
        return send_message(code, &record, record.size);
    }

    uint32_t message_code() const;
    uint32_t data_size() const;
    template <class Record>
    void load(Record& record) const { SimpleMsgBase::load(checkedPad(), record); }

    // Streams of at most RpcMsgPad::MaxDataStreamSize bytes in blocks of at most
    // RpcMsgPad::MaxDataSize. Receiving: false for no buffer or size 0, or when the
    // child ended. Sending: false for no source or when the child ended; 0 bytes move
    // nothing and return true. The row forms move `rows` rows of `rowSize` bytes lying
    // `rowBytes` apart, packing them when they are not contiguous.
    bool receive_data_block(void* destination, uint64_t size);
    bool receive_data_block(void* destination, size_t rowSize, size_t rows, size_t rowBytes);
    bool send_data_block(const void* source, uint64_t size);
    bool send_data_block(const void* source, size_t rowSize, size_t rows, size_t rowBytes);

    // The hello: M2S_Init answered by S2M_Inited.
    bool connectToChild();
    // The stop: M2S_Stop, without waiting for an answer.
    void disconnectFromChild();

    // Spin-lock primitives on the pad's counters.
    void post_flag_slave();
    void post_flag_master();
    bool try_flag_master();
    bool timed_flag_master(int ms);

    // The four wrappers that choose by mode.
    void postSlave();
    bool timedWaitMaster(int ms);
    bool tryWaitMaster();
    void postMaster();

    // The pad; throws std::runtime_error when the broker is not initialised.
    RpcMsgPad pad() const { return checkedPad(); }

private:
    RpcMsgPad checkedPad() const;
    bool hasChannel(const char* operation) const;

    ChildRunning isChildRunning;
    std::string channelPath;
    MappedFileImpl file;
    WakeMode mode = WakeMode::Semaphore;
    // In the file's mapping: declared after it, so they end before it goes.
    MadeSemaphore masterSemaphore;
    MadeSemaphore slaveSemaphore;
};

} // namespace Vemra::RPC
