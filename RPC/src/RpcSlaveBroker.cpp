/*
 * Holds the slave end of a channel between two processes, which take turns writing one message at
 * a time into a shared pad. initBroker maps the channel file and settles how the sides wake each
 * other; until it has succeeded, pad() throws. send_message writes a slave message, wakes the
 * master and blocks until the pad holds a master code, so a request and its reply are one call.
 * The stream methods are built on that exchange, one block to a turn. doneBroker drops the mapping
 * together with the semaphore pointers, which point into it.
 */
#include "rpc/RpcSlaveBroker.h"

#include "ProtocolCheck.h"
#include "SemaphoreCalls.h"
#include "SpinFlag.h"
#include "platform/ProcessLiveness.h"
#include "rpc/ChannelLog.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace Vemra::RPC {

#define SLAVE_CHECK(condition, text, found) \
    RPC_PROTOCOL_CHECK("RpcSlaveBroker", "RPC/RpcSlaveBroker", condition, text, found)

namespace {

// The arguments are widened to long long to match %lld. A format with a single conversion leaves
// `b` unread, which printf permits.
std::string numbers(const char* format, long long a, long long b = 0)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

RpcSlaveBroker::RpcSlaveBroker() = default;

RpcSlaveBroker::~RpcSlaveBroker()
{
    doneBroker();
}

RpcMsgPad RpcSlaveBroker::pad() const
{
    // Methods that reach the pad through here fail with an exception, not a null access, when
    // called before initBroker or after doneBroker.
    if (!file.isMapped())
        throw std::runtime_error("RpcSlaveBroker: the channel is not mapped");
    return RpcMsgPad(file.mapping());
}

bool RpcSlaveBroker::initBroker(const std::string& path)
{
    rpc_log("RpcSlaveBroker::initBroker(), byte order = %d\n", static_cast<int>(RpcMsgPad::ByteOrderMark));
    // A second call on a live channel succeeds without looking at `path`, even if it names another
    // file.
    if (file.isMapped())
        return true;
    if (path.empty())
        throw std::runtime_error("slave open failed: no channel file path");

    file = MappedFileImpl::openSlave(path);
    rpc_log("RpcSlaveBroker::initBroker(), file mapped\n");
    // A channel refused half-way is given up whole, so that a later call starts afresh.
    try {
        attachToPad(path);
    } catch (...) {
        doneBroker();
        throw;
    }
    return true;
}

void RpcSlaveBroker::attachToPad(const std::string& path)
{
    const RpcMsgPad p = pad();
    // The mode is read once: a later change of the spin byte must not leave us posting
    // semaphores we never opened.
    mode = p.wake_mode();
    // In spin-lock mode both pointers stay null, and the wake-ups go through the flags in the pad
    // instead.
    if (mode == WakeMode::Semaphore) {
        // A shorter file would fault at the first wake-up.
        if (file.length() < RpcMsgPad::FileSize)
            throw std::runtime_error("slave open failed: " + path + ": channel file of " + std::to_string(file.length())
                                     + " bytes ends before its semaphores (" + std::to_string(RpcMsgPad::FileSize)
                                     + " bytes)");
        masterSemaphore = semaphoreAt(file.mapping(), MasterSemaphoreOffset);
        slaveSemaphore = semaphoreAt(file.mapping(), SlaveSemaphoreOffset);
    }
    rpc_log("RpcSlaveBroker::initBroker(), semaphores ready, master [%p], slave [%p], broken_system = %d\n",
            static_cast<void*>(masterSemaphore), static_cast<void*>(slaveSemaphore),
            static_cast<int>(p.wake_mode()));

    rpc_log("RpcSlaveBroker::InitBroker: master pid = %d\n", static_cast<int>(p.get_master_pid()));
    // The pid in the pad is taken only while no host id is set; send_message later watches this
    // process to learn whether a reply can still come.
    if (hostId == 0) {
        hostId = static_cast<pid_t>(p.get_master_pid());
        rpc_log("RpcSlaveBroker::InitBroker: set host_id to pid = %d\n", static_cast<int>(hostId));
    }
    // The throw goes through the handler in initBroker, which unmaps the file, so a channel of
    // another version never stays attached.
    if (p.get_version() != RpcDataVersion) {
        char text[96];
        std::snprintf(text, sizeof text, "Incompatible RpcDataVersion %d [expected:%d]",
                      static_cast<int>(p.get_version()), static_cast<int>(RpcDataVersion));
        throw std::runtime_error(text);
    }
}

void RpcSlaveBroker::doneBroker()
{
    // Makes repeated calls harmless: the destructor after an explicit doneBroker, or after a
    // refused attach, finds nothing left to release.
    if (!file.isMapped() && !masterSemaphore && !slaveSemaphore)
        return;
    rpc_log("RpcSlaveBroker::doneBroker\n");
    // The pointers go first because replacing `file` ends the mapping they point into.
    masterSemaphore = nullptr;
    slaveSemaphore = nullptr;
    file = MappedFileImpl();
}

// The result is true or nothing: a timeout, a host failure or an unexpected code throws, and a
// vanished host ends the process. On return the master's reply is still in the pad for the caller
// to read.
bool RpcSlaveBroker::send_message(uint32_t code, const void* data, uint32_t size, bool ignoreTimeout)
{
    RpcMsgPad p = pad();
    // Tested before the write below, which would overwrite the stop code and lose it.
    if (p.message_code() == M2S_Stop)
        throw std::runtime_error("send_message: M2S_Stop encountered");
    // Everything is checked before the pad is touched.
    SLAVE_CHECK(isSlaveCode(code), "S2M_First < id && id < S2M_Last", numbers("code %lld", code));
    // With size 0 the data pointer is not looked at, so a bare code can be sent with nullptr.
    if (size > 0) {
        SLAVE_CHECK(data != nullptr, "buff", "");
        SLAVE_CHECK(size <= RpcMsgPad::MaxDataSize, "buff_len <= RpcMsgPad::MaxDataSize", numbers("size %lld", size));
        SLAVE_CHECK(size <= p.get_max_data_size(), "buff_len <= pad()->get_max_data_size()",
                    numbers("size %lld of at most %lld", size, p.get_max_data_size()));
    }

    p.set_message_code(code);
    if (size > 0) {
        rpc_log("RpcSlaveBroker::send_message( %d [%p size:%d] )\n", static_cast<int>(code), data,
                static_cast<int>(size));
        std::memcpy(p.data(), data, size);
    } else {
        rpc_log("RpcSlaveBroker::send_message( %d )\n", static_cast<int>(code));
    }
    p.set_data_size(size);
    // The wake-up comes after code, payload and size are written; posted earlier, the master could
    // read a half-filled pad.
    postMaster();

    const auto start = std::chrono::steady_clock::now();
    // Waiting in slices of 10 ms lets the loop notice a dead host, a failure mark or the timeout
    // between slices, which one long wait would not.
    while (isProcessRunning(hostId)) {
        if (waitSlave(10)) {
            uint32_t c = p.message_code();
            // A wake-up taken while the pad still shows a slave code gets one yield and one more
            // read. If the code is still not a master's, the sides are out of step and the call
            // throws.
            if (isSlaveCode(c)) {
                rpc_log("___ slave sync: yield ___\n");
                sched_yield();
                c = p.message_code();
            }
            rpc_log("master msg %d [%d]\n", static_cast<int>(c), static_cast<int>(p.get_data_size()));
            if (isMasterCode(c))
                return true;
            rpc_log("M2S_First:%d M2S_Last:%d\n", static_cast<int>(M2S_First), static_cast<int>(M2S_Last));
            rpc_log_always("master msg %d [%d]\n", static_cast<int>(c), static_cast<int>(p.get_data_size()));
            throw std::runtime_error("RpcSlaveBroker: Synchronization error");
        }
        // Looked at only after a slice that took nothing, so a reply that has already been
        // signalled is handled first.
        if (p.get_host_failure() != 0)
            throw std::runtime_error("Fatal error in host process\nCan't continue");
        if (std::chrono::steady_clock::now() - start <= replyTimeout)
            continue;
        // Past the timeout the loop then runs on until a reply, a host failure or the end of the
        // host process.
        if (ignoreTimeout) {
            rpc_log("... ignoring timeout ...\n");
            continue;
        }
        throw std::runtime_error("RpcSlaveBroker: Timeout");
    }
    // The loop is left this way only when the host has died; hostGone exits, so there is no value
    // to return.
    hostGone();
}

void RpcSlaveBroker::hostGone()
{
    rpc_log("### Slave: host is not running anymore\n");
    rpc_log_banner("Slave: host is not running anymore");
    // std::exit runs static destructors and atexit handlers but does not unwind the stack, so
    // local objects of the callers are not destroyed.
    std::exit(1);
}

bool RpcSlaveBroker::receive_data_block(void* destination, uint64_t size)
{
    // An empty request returns false here, while send_data_block reports true for size 0.
    if (!destination || size == 0)
        return false;
    if (size > RpcMsgPad::MaxDataStreamSize)
        throw std::runtime_error("RpcSlaveBroker: data size > RpcMsgPad::MaxDataStreamSize");
    rpc_log("receiving data stream (size:%d)\n", static_cast<int>(size));

    const RpcMsgPad p = pad();
    auto* out = static_cast<std::byte*>(destination);
    uint64_t remaining = size;
    // The first block must already be in the pad on entry, as the reply to an earlier send. For 10
    // bytes arriving as 4, 4 and 2, `remaining` goes 10, 6, 2, 0 and S2M_ClearToSend is sent
    // twice, after the first two blocks.
    for (uint32_t expected = 0;; ++expected) {
        const uint32_t code = p.message_code();
        const uint32_t n = p.get_data_size();
        const uint32_t block = p.get_msg_block();
        rpc_log("data stream, block # %d, block size %d\n", static_cast<int>(block), static_cast<int>(n));
        SLAVE_CHECK(code == M2S_DataStream, "message_code() == M2S_DataStream", numbers("code %lld", code));
        SLAVE_CHECK(n > 0, "block_size > 0", "");
        SLAVE_CHECK(n <= RpcMsgPad::MaxDataSize, "block_size <= RpcMsgPad::MaxDataSize", numbers("block size %lld", n));
        SLAVE_CHECK(n <= p.get_max_data_size(), "block_size <= pad()->get_max_data_size()",
                    numbers("block size %lld of at most %lld", n, p.get_max_data_size()));
        // Numbers start at 0 and rise by one, so a repeated or skipped block is refused before its
        // bytes are copied.
        SLAVE_CHECK(block == expected, "bnum == block_number", numbers("block %lld, expected %lld", block, expected));
        // Keeps the copy inside the destination and the subtraction below from wrapping round
        // zero.
        SLAVE_CHECK(n <= remaining, "block_size <= size",
                    numbers("block of %lld bytes, %lld remain of the stream", n, static_cast<long long>(remaining)));
        std::memcpy(out, p.data(), n);
        remaining -= n;
        // The last block is not acknowledged here; the caller's next message serves as the answer
        // to it.
        if (remaining == 0)
            return true;
        // Returns once the master has replied, so the next pass finds the following block in the
        // pad.
        send_message(S2M_ClearToSend, nullptr, 0);
        out += n;
    }
}

bool RpcSlaveBroker::send_data_block(const void* source, uint64_t size)
{
    if (!source)
        return false;
    if (size > RpcMsgPad::MaxDataStreamSize)
        throw std::runtime_error("RpcSlaveBroker: data size > RpcMsgPad::MaxDataStreamSize");
    rpc_log("sending data stream (size:%d)\n", static_cast<int>(size));
    if (size == 0)
        return true;
    RpcMsgPad p = pad();
    const auto* in = static_cast<const std::byte*>(source);
    uint64_t remaining = size;
    for (uint32_t block = 0; remaining > 0; ++block) {
        // The reply to each block is checked at the start of the next pass. The reply to the last
        // block is left in the pad for the caller.
        if (block > 0) {
            const uint32_t code = p.message_code();
            SLAVE_CHECK(code == M2S_ClearToSend, "first_pass || message_code() == M2S_ClearToSend",
                        numbers("code %lld before block %lld", code, block));
        }
        // The minimum is taken in 64 bits before narrowing, so a large remainder is not truncated
        // first. Were the limit 4, 10 bytes would go out as blocks 0, 1 and 2 of 4, 4 and 2 bytes.
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(remaining, RpcMsgPad::MaxDataSize));
        // Set before send_message, which wakes the master and so must find the number in place.
        p.set_msg_block(block);
        send_message(S2M_DataStream, in, n);
        in += n;
        remaining -= n;
    }
    return true;
}

bool RpcSlaveBroker::slave_wait(int ms)
{
    return waitSlave(ms);
}

bool RpcSlaveBroker::waitSlave(int ms)
{
    if (mode == WakeMode::SpinLock)
        return timed_flag_slave(ms);
    // Without an open semaphore this returns false at once, without waiting out `ms`.
    return slaveSemaphore && detail::timedWaitSemaphore(*slaveSemaphore, ms);
}

void RpcSlaveBroker::postMaster()
{
    if (mode == WakeMode::SpinLock)
        post_flag_master();
    else if (masterSemaphore)
        detail::postSemaphore(*masterSemaphore);
}

// Ignores the mode, unlike postMaster; after a spin-lock attach the pointer is null and nothing is
// posted.
void RpcSlaveBroker::post_master_semaphore()
{
    if (masterSemaphore)
        detail::postSemaphore(*masterSemaphore);
}

bool RpcSlaveBroker::isProcessRunning(pid_t pid)
{
    return Platform::isProcessAlive(pid);
}

void RpcSlaveBroker::post_flag_master()
{
    // The post is made in the argument of the log call, so removing this line would remove the
    // wake-up too.
    rpc_log("post_flag_master(), %d\n", static_cast<int>(detail::postFlag(pad().flag_master())));
}

void RpcSlaveBroker::post_flag_slave()
{
    rpc_log("post_flag_slave(), %d\n", static_cast<int>(detail::postFlag(pad().flag_slave())));
}

bool RpcSlaveBroker::try_flag_slave()
{
    const bool taken = detail::tryTakeFlag(pad().flag_slave());
    rpc_log(taken ? "try_flag_slave() : ok\n" : "try_flag_slave() : false\n");
    return taken;
}

bool RpcSlaveBroker::timed_flag_slave(int ms)
{
    const bool taken = detail::timedTakeFlag(pad().flag_slave(), ms);
    rpc_log(taken ? "timed_flag_slave() : ok\n" : "timed_flag_slave() : false\n");
    return taken;
}

} // namespace Vemra::RPC
