/*
 * The host's end of the channel: it creates the channel file, writes a message into the pad, wakes
 * the slave and waits for the slave's answer in the same pad. Since one pad serves both
 * directions, the two sides strictly take turns, and send_message() is one full turn. Data streams
 * are built from such turns, one block each, and the row forms pack strided buffers around them.
 * Wake-ups go through spin flags or semaphores, as chosen in initBroker(), and four small helpers
 * at the end hide which.
 */
#include "rpc/RpcMasterBroker.h"

#include "ProtocolCheck.h"
#include "SemaphoreCalls.h"
#include "SpinFlag.h"
#include "rpc/ChannelLog.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace Vemra::RPC {

#define MASTER_CHECK(condition, text, found) \
    RPC_PROTOCOL_CHECK("RpcMasterBroker", "RPC/RpcMasterBroker", condition, text, found)

namespace {

// Formats the values for a failed check; b is simply ignored when the format has one placeholder.
// Text beyond 127 characters is cut.
std::string numbers(const char* format, long long a, long long b = 0)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// The row forms may only describe a buffer whose packed size fits the stream limits.
void checkRows(size_t rowSize, size_t rows, size_t rowBytes)
{
    // The product is taken in 128 bits because it could wrap in 64: 2^32 rows of 2^32 bytes would
    // come out as 0, but here exceed the limit.
    const unsigned __int128 size2 = static_cast<unsigned __int128>(rowSize) * rows;
    MASTER_CHECK(size2 < std::numeric_limits<unsigned>::max(), "size2 < (size_t)std::numeric_limits<unsigned>::max()",
                 numbers("%lld rows of %lld bytes", static_cast<long long>(rows), static_cast<long long>(rowSize)));
    // Catches a single zero factor: 5 rows of 0 bytes give 0, which is less than 5. Two zeros
    // pass.
    MASTER_CHECK(size2 >= rows && size2 >= rowSize, "size2 >= rows && size2 >= rowsize",
                 numbers("%lld rows of %lld bytes", static_cast<long long>(rows), static_cast<long long>(rowSize)));
    // A stride shorter than the row would make neighbouring rows overlap.
    MASTER_CHECK(rowBytes >= rowSize, "rowbytes >= rowsize",
                 numbers("row stride %lld, row size %lld", static_cast<long long>(rowBytes),
                         static_cast<long long>(rowSize)));
}

} // namespace

RpcMasterBroker::RpcMasterBroker(ChildRunning isChildRunning) : isChildRunning(std::move(isChildRunning)) {}

RpcMasterBroker::~RpcMasterBroker()
{
    doneBroker();
}

// Throws without a channel, so methods that should merely refuse call hasChannel() first.
RpcMsgPad RpcMasterBroker::checkedPad() const
{
    if (!file.isMapped())
        throw std::runtime_error("RpcMasterBroker: the channel is not created");
    return RpcMsgPad(file.mapping());
}

bool RpcMasterBroker::hasChannel(const char* operation) const
{
    if (file.isMapped())
        return true;
    rpc_log("mfile_ == 0\n");
    rpc_log("RpcMasterBroker::%s refused: no channel\n", operation);
    return false;
}

bool RpcMasterBroker::initBroker(const std::string& path, WakeMode wakeMode)
{
    rpc_log("RpcMasterBrocker::initBroker(), byte order = %d\n", static_cast<int>(RpcMsgPad::ByteOrderMark));
    // An existing channel is kept as it is; the path and wake mode passed in are then ignored.
    if (file.isMapped())
        return true;

    // All parts are built in locals and moved into the members at the end. If a step throws, the
    // broker is unchanged and the local file object removes the new file.
    MappedFileImpl created = MappedFileImpl::createMaster(path);
    RpcMsgPad(created.mapping()).init(::getpid(), wakeMode);
    MadeSemaphore master;
    MadeSemaphore slave;
    if (wakeMode == WakeMode::SpinLock) {
        rpc_log("::: Using atomic + spin-lock :::\n");
    } else {
        rpc_log("semaphores in the channel file\n");
        master = makeSemaphore(created.mapping(), MasterSemaphoreOffset);
        slave = makeSemaphore(created.mapping(), SlaveSemaphoreOffset);
    }
    channelPath = path;
    mode = wakeMode;
    // The semaphores lie inside the mapping. Moving the file object hands over the same address,
    // so they stay where they were made.
    file = std::move(created);
    masterSemaphore = std::move(master);
    slaveSemaphore = std::move(slave);
    rpc_log("RpcMasterBrocker::initBroker() - done\n");
    return true;
}

void RpcMasterBroker::doneBroker()
{
    // A non-empty channelPath marks a broker that is set up, which makes a second call, such as
    // the destructor's, do nothing.
    if (channelPath.empty())
        return;
    rpc_log("doneBroker()\n");
    // The semaphores go first, because replacing the file object unmaps the memory they lie in.
    masterSemaphore.reset();
    slaveSemaphore.reset();
    file = MappedFileImpl();
    channelPath.clear();
}

uint32_t RpcMasterBroker::message_code() const
{
    return hasChannel("message_code") ? checkedPad().message_code() : 0;
}

uint32_t RpcMasterBroker::data_size() const
{
    return hasChannel("data_size") ? checkedPad().get_data_size() : 0;
}

// Returns true only when a slave message is in the pad, ready for the caller to read. It returns
// false without a channel or once the child has ended, and throws when a living child breaks the
// turn order.
bool RpcMasterBroker::send_message(uint32_t code, const void* data, uint32_t size)
{
    if (!hasChannel("send_message"))
        return false;
    RpcMsgPad p = checkedPad();
    // Everything is checked before the pad is touched.
    MASTER_CHECK(isMasterCode(code), "M2S_First < id && id < M2S_Last", numbers("code %lld", code));
    if (size > 0) {
        MASTER_CHECK(data != nullptr, "buff", "");
        MASTER_CHECK(size <= RpcMsgPad::MaxDataSize, "buff_len <= RpcMsgPad::MaxDataSize", numbers("size %lld", size));
        MASTER_CHECK(size <= p.get_max_data_size(), "buff_len <= pad()->get_max_data_size()",
                     numbers("size %lld of at most %lld", size, p.get_max_data_size()));
    }

    p.set_message_code(code);
    if (size > 0) {
        rpc_log("RpcMasterBroker::send_message( %d [%p size:%d] )\n", static_cast<int>(code), data,
                static_cast<int>(size));
        std::memcpy(p.data(), data, size);
    } else {
        rpc_log("RpcMasterBroker::send_message( %d )\n", static_cast<int>(code));
    }
    p.set_data_size(size);
    // The wake-up comes last, so code, data and size are all in place when the slave looks.
    postSlave();

    // Waits in slices of 10 ms so that a dead child is noticed soon. There is no overall limit: a
    // slow slave is waited for as long as it runs.
    while (isChildRunning()) {
        if (!timedWaitMaster(10))
            continue;
        uint32_t c = p.message_code();
        // A master code means the pad still holds the message just sent, so the wake-up arrived
        // without a visible answer. The slave gets one chance to run before the code is read
        // again.
        if (isMasterCode(c)) {
            rpc_log("___ master sync: yield ___\n");
            sched_yield();
            // A wake-up that came early: put back what a second post left.
            if (tryWaitMaster())
                postMaster();
            c = p.message_code();
        }
        rpc_log("slave msg %d [%d]\n", static_cast<int>(c), static_cast<int>(p.get_data_size()));
        if (isSlaveCode(c))
            return true;
        // A slave that disconnects wakes the master without writing a message. A missing answer is
        // therefore an ordinary end if the child is gone, and an error if it still runs.
        if (!isChildRunning()) {
            rpc_log("RpcMasterBroker: child is not running anymore (disconnected from master)\n");
            return false;
        }
        rpc_log_always("slave msg %d [%d]\n", static_cast<int>(c), static_cast<int>(p.get_data_size()));
        throw std::runtime_error("RpcMasterBroker: Synchronization error");
    }
    rpc_log("RpcMasterBroker: child is not running anymore\n");
    return false;
}

// Expects the first block to be in the pad already, as the slave's answer to an earlier message.
// Each further block is asked for with M2S_ClearToSend: a stream of two and a half times
// MaxDataSize, sent in full blocks, takes three blocks and two such requests.
bool RpcMasterBroker::receive_data_block(void* destination, uint64_t size)
{
    if (!destination || size == 0)
        return false;
    if (size > RpcMsgPad::MaxDataStreamSize)
        throw std::runtime_error("RpcMasterBroker: data size > RpcMsgPad::MaxDataStreamSize");
    if (!hasChannel("receive_data_block"))
        return false;
    rpc_log("receiving data stream (size:%d)\n", static_cast<int>(size));

    const RpcMsgPad p = checkedPad();
    auto* out = static_cast<std::byte*>(destination);
    uint64_t remaining = size;
    // Blocks are numbered from 0 in each stream, so a lost or repeated block is caught. The loop
    // has no condition; it ends through the returns and throws inside.
    for (uint32_t expected = 0;; ++expected) {
        const uint32_t code = p.message_code();
        const uint32_t n = p.get_data_size();
        const uint32_t block = p.get_msg_block();
        MASTER_CHECK(code == S2M_DataStream, "message_code() == S2M_DataStream", numbers("code %lld", code));
        MASTER_CHECK(n > 0, "block_size > 0", "");
        MASTER_CHECK(n <= RpcMsgPad::MaxDataSize, "block_size <= RpcMsgPad::MaxDataSize",
                     numbers("block size %lld", n));
        MASTER_CHECK(n <= p.get_max_data_size(), "block_size <= pad()->get_max_data_size()",
                     numbers("block size %lld of at most %lld", n, p.get_max_data_size()));
        MASTER_CHECK(block == expected, "pad()->get_msg_block() == block_number",
                     numbers("block %lld, expected %lld", block, expected));
        if (n > remaining) {
            rpc_log_banner("receive_data_block: expected %d bytes of %d, block_size %d\n", static_cast<int>(remaining),
                           static_cast<int>(size), static_cast<int>(n));
            MASTER_CHECK(false, "block_size <= size",
                         numbers("block of %lld bytes, %lld remain of the stream", n,
                                 static_cast<long long>(remaining)));
        }
        // n has been checked against both the pad's limits and the room left in the destination.
        std::memcpy(out, p.data(), n);
        remaining -= n;
        // Returns before asking for more, so the last block is still unanswered; the caller's next
        // message takes that turn.
        if (remaining == 0)
            return true;
        if (!send_message(M2S_ClearToSend, nullptr, 0))
            return false;
        out += n;
    }
}

// A null source is refused even for size 0, while an empty stream from a valid pointer succeeds
// without sending anything.
bool RpcMasterBroker::send_data_block(const void* source, uint64_t size)
{
    if (!source)
        return false;
    if (size > RpcMsgPad::MaxDataStreamSize)
        throw std::runtime_error("RpcMasterBroker: data size > RpcMsgPad::MaxDataStreamSize");
    rpc_log("sending data stream (size:%d)\n", static_cast<int>(size));
    if (size == 0)
        return true;
    if (!hasChannel("send_data_block"))
        return false;

    RpcMsgPad p = checkedPad();
    const auto* in = static_cast<const std::byte*>(source);
    uint64_t remaining = size;
    for (uint32_t block = 0; remaining > 0; ++block) {
        // Each answer is checked only when another block follows. The answer to the last block
        // stays in the pad for the caller.
        if (block > 0) {
            const uint32_t code = p.message_code();
            MASTER_CHECK(code == S2M_ClearToSend, "first_pass || message_code() == S2M_ClearToSend",
                         numbers("code %lld before block %lld", code, block));
        }
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(remaining, RpcMsgPad::MaxDataSize));
        // Must be set before send_message(), which wakes the slave.
        p.set_msg_block(block);
        rpc_log("data stream : block # %d size %d\n", static_cast<int>(block), static_cast<int>(n));
        if (!send_message(M2S_DataStream, in, n))
            return false;
        in += n;
        remaining -= n;
    }
    return true;
}

// Receives rows packed end to end and spreads them to the stride. With rowSize 3 and rowBytes 4,
// row 2 moves from packed offset 6 to offset 8.
bool RpcMasterBroker::receive_data_block(void* destination, size_t rowSize, size_t rows, size_t rowBytes)
{
    checkRows(rowSize, rows, rowBytes);
    const size_t packedSize = rowSize * rows;
    if (rowBytes == rowSize)
        return receive_data_block(destination, packedSize);
    // The destination is written only after the whole stream has arrived, and the gaps between
    // rows are left untouched.
    std::vector<std::byte> packed(packedSize);
    if (!receive_data_block(packed.data(), packedSize))
        return false;
    auto* out = static_cast<std::byte*>(destination);
    for (size_t row = 0; row < rows; ++row)
        std::memcpy(out + row * rowBytes, packed.data() + row * rowSize, rowSize);
    return true;
}

bool RpcMasterBroker::send_data_block(const void* source, size_t rowSize, size_t rows, size_t rowBytes)
{
    checkRows(rowSize, rows, rowBytes);
    const size_t packedSize = rowSize * rows;
    if (rowBytes == rowSize)
        return send_data_block(source, packedSize);
    // Tested here because the packing loop would read the source before the other overload could
    // refuse it.
    if (!source)
        return false;
    std::vector<std::byte> packed(packedSize);
    const auto* in = static_cast<const std::byte*>(source);
    for (size_t row = 0; row < rows; ++row)
        std::memcpy(packed.data() + row * rowSize, in + row * rowBytes, rowSize);
    return send_data_block(packed.data(), packedSize);
}

// Sends a default InitMsg and succeeds only if the answer is S2M_Inited. The channel must exist
// and the child must be running, or send_message() returns false.
bool RpcMasterBroker::connectToChild()
{
    rpc_log("RpcMasterBroker::connectToChild() ...\n");
    const InitMsg hello;
    if (send_message(M2S_Init, hello) && message_code() == S2M_Inited) {
        rpc_log("RpcMasterBroker::connectToChild() ... OK\n");
        return true;
    }
    rpc_log("RpcMasterBroker::connectToChild() ... failed\n");
    rpc_log("*** Received message code: %d wanted: %d \n", static_cast<int>(message_code()),
            static_cast<int>(S2M_Inited));
    return false;
}

// Writes M2S_Stop straight into the pad and wakes the slave without waiting, since the slave
// leaves its loop on this code. The code must be stored before the wake-up.
void RpcMasterBroker::disconnectFromChild()
{
    rpc_log("RpcMasterBroker::disconnectFromChild()...started\n");
    if (file.isMapped()) {
        checkedPad().set_message_code(M2S_Stop);
        if (mode == WakeMode::SpinLock)
            post_flag_slave();
    }
    // In spin-lock mode this pointer is null, so the slave is woken through one mechanism only.
    if (slaveSemaphore)
        detail::postSemaphore(*slaveSemaphore);
    rpc_log("RpcMasterBroker::disconnectFromChild()...finished\n");
}

// The flag is posted inside the argument of the log call, so removing that line would also remove
// the wake-up.
void RpcMasterBroker::post_flag_slave()
{
    if (hasChannel("post_flag_slave"))
        rpc_log("post_flag_slave(), %d\n", static_cast<int>(detail::postFlag(checkedPad().flag_slave())));
}

void RpcMasterBroker::post_flag_master()
{
    if (hasChannel("post_flag_master"))
        rpc_log("post_flag_master(), %d\n", static_cast<int>(detail::postFlag(checkedPad().flag_master())));
}

bool RpcMasterBroker::try_flag_master()
{
    if (!hasChannel("try_flag_master"))
        return false;
    const bool taken = detail::tryTakeFlag(checkedPad().flag_master());
    rpc_log(taken ? "try_flag_master() : ok\n" : "try_flag_master() : false\n");
    return taken;
}

// False means that the flag was not taken within ms, or that there is no channel.
bool RpcMasterBroker::timed_flag_master(int ms)
{
    if (!hasChannel("timed_flag_master"))
        return false;
    const bool taken = detail::timedTakeFlag(checkedPad().flag_master(), ms);
    rpc_log(taken ? "timed_flag_master() : ok\n" : "timed_flag_master() : false\n");
    return taken;
}

void RpcMasterBroker::postSlave()
{
    if (mode == WakeMode::SpinLock)
        post_flag_slave();
    else if (slaveSemaphore)
        detail::postSemaphore(*slaveSemaphore);
}

bool RpcMasterBroker::timedWaitMaster(int ms)
{
    if (mode == WakeMode::SpinLock)
        return timed_flag_master(ms);
    if (!masterSemaphore)
        return false;
    return detail::timedWaitSemaphore(*masterSemaphore, ms);
}

// Takes a pending wake-up without waiting. send_message() uses it with postMaster() to put a
// second post back for the next wait.
bool RpcMasterBroker::tryWaitMaster()
{
    if (mode == WakeMode::SpinLock)
        return try_flag_master();
    return masterSemaphore && detail::tryWaitSemaphore(*masterSemaphore);
}

void RpcMasterBroker::postMaster()
{
    if (mode == WakeMode::SpinLock)
        post_flag_master();
    else if (masterSemaphore)
        detail::postSemaphore(*masterSemaphore);
}

} // namespace Vemra::RPC
