// The handle procs and the Handle suite. A locked handle is worked on as a local copy:
// its bytes come over at the first lock and go back at the last unlock, so the plug-in
// code may lock and unlock as often as it likes at the cost of two transfers.

#include "rpc/GlueAPI.h"

#include "GlueSupport.h"

#include <algorithm>
#include <list>
#include <memory>

namespace Vemra::Glue {

using namespace RPC;
using detail::hostValue;
using detail::loadReply;
using detail::objectFrom;
using detail::request;

namespace {

// The copy lives on the heap behind a unique_ptr, so its address stays the same when the entry is
// moved into or out of the list. Callers hold that address until the last unlock.
struct LockedHandle {
    uint64_t handle = 0;
    std::unique_ptr<std::byte[]> copy;
    uint32_t size = 0;
    int32_t lockCount = 0;
};

// Newest first; at most one entry per handle, present exactly while it is locked.
std::list<LockedHandle> lockedList;

// The text behind cur_text_handle, which is answered from here with no request to the host. Null
// until create_cur_text() runs; the size, resize and lock procs assert that it exists.
std::unique_ptr<std::string> currentText;

// Gives end() for a handle that is not locked; callers must test for that before using the entry.
std::list<LockedHandle>::iterator findLocked(uint64_t handle)
{
    return std::find_if(lockedList.begin(), lockedList.end(),
                        [handle](const LockedHandle& entry) { return entry.handle == handle; });
}

bool isCurText(PIHandle handle)
{
    return hostValue(handle) == cur_text_handle;
}

// The handle travels as 64 bits at offset 8, the same offset from which glueNewPIHandle reads it
// in the reply.
WireRecord<16> handleRecord(PIHandle handle)
{
    WireRecord<16> record;
    record.put(8, hostValue(handle));
    return record;
}

// One entry point for both directions: a non-zero lock goes through glueLockPIHandle, zero through
// glueUnlockPIHandle. On unlock the address argument is left as it was.
void glueSetLock(PIHandle handle, PIBoolean lock, void** address, PIBoolean* oldLock)
{
    rpc_log("> glueLockPiHandle2 h:%p\n", static_cast<void*>(handle));
    // Must be taken before the lock or unlock below, since either may add or remove the list
    // entry.
    if (oldLock)
        *oldLock = findLocked(hostValue(handle)) != lockedList.end() ? 1 : 0;
    if (lock) {
        void* bytes = glueLockPIHandle(handle);
        if (address)
            *address = bytes;
    } else {
        glueUnlockPIHandle(handle);
    }
}

void glueRecoverSpace(int32_t)
{
    rpc_log(" *** [PSHandleSuite2] %s - NOT IMPLEMENTED YET ***\n", "glueRecoverSpace");
    detail::assertionFailed("false", __LINE__, "glueRecoverSpace");
}

const PSHandleSuite2 handles = {
    glueNewPIHandle,     glueDisposePIHandle,  glueDisposeRegularHandlePIHandle, glueSetLock,
    glueGetPIHandleSize, glueSetPIHandleSize,  glueRecoverSpace,
};

} // namespace

const PSHandleSuite2& handleSuite()
{
    return handles;
}

std::string* cur_text()
{
    return currentText.get();
}

std::string& create_cur_text()
{
    // An existing string is kept with its old text, so the caller has to assign to the result if
    // it wants new content.
    if (!currentText)
        currentText = std::make_unique<std::string>();
    return *currentText;
}

// Ends the life of the string, so addresses obtained by locking cur_text_handle are invalid from
// here on.
void delete_cur_text()
{
    currentText.reset();
}

// Counts handles, not locks: a handle locked three times adds one. cur_text_handle is not counted,
// because locking it makes no entry.
size_t lockedHandleCount()
{
    return lockedList.size();
}

PIHandle glueNewPIHandle(int32_t size)
{
    WireRecord<8> record;
    record.put(4, size);
    request(S2M_NewPIHandle, record);
    GLUE_EXPECT_REPLY(M2S_Handle);
    const auto handle = objectFrom<PIHandle>(loadReply<16>().get<uint64_t>(8));
    rpc_log("glueNewPIHandle( %d ) -> %p\n", static_cast<int>(size), static_cast<void*>(handle));
    return handle;
}

void glueDisposePIHandle(PIHandle handle)
{
    const uint64_t value = hostValue(handle);
    // These three values are made and answered on this side of the channel, so no dispose request
    // may go out for them. The text and the parameter trees behind them are released by
    // clean_parameters().
    if (value == cur_text_handle || value == SPD_ReadedList || value == SPD_WrittenList) {
        rpc_log("glueDisposePIHandle : skip %p\n", static_cast<void*>(handle));
        return;
    }
    request(S2M_DisposePIHandle, handleRecord(handle));
    GLUE_EXPECT_REPLY(M2S_Void);
    rpc_log("glueDisposePIHandle( %p )\n", static_cast<void*>(handle));
}

void glueDisposeRegularHandlePIHandle(PIHandle handle)
{
    request(S2M_DisposeRegularHandlePIHandle, handleRecord(handle));
    GLUE_EXPECT_REPLY(M2S_Void);
    rpc_log("glueDisposeRegularPIHandle( %p )\n", static_cast<void*>(handle));
}

int32_t glueGetPIHandleSize(PIHandle handle)
{
    if (isCurText(handle)) {
        GLUE_ASSERT(cur_text());
        // Capped so that the length fits the signed 32-bit result.
        return static_cast<int32_t>(std::min<size_t>(cur_text()->size(), INT32_MAX));
    }
    request(S2M_GetPIHandleSize, handleRecord(handle));
    GLUE_EXPECT_REPLY(M2S_Int32);
    const int32_t size = loadReply<8>().get<int32_t>(4);
    rpc_log("glueGetPIHandleSize( %p ) -> %d\n", static_cast<void*>(handle), static_cast<int>(size));
    return size;
}

OSErr glueSetPIHandleSize(PIHandle handle, int32_t newSize)
{
    if (isCurText(handle)) {
        GLUE_ASSERT(cur_text());
        // A negative size would turn into a huge size_t in the resize below.
        if (newSize < 0)
            return kPIParamErr;
        // New bytes are zero. Growing may move the string's storage, so an address from an earlier
        // lock has to be fetched again.
        cur_text()->resize(static_cast<size_t>(newSize), '\0');
        return kPINoErr;
    }
    WireRecord<24> record;
    record.put(8, hostValue(handle));
    record.put(16, newSize);
    request(S2M_SetPIHandleSize, record);
    GLUE_EXPECT_REPLY(M2S_Int32);
    const OSErr error = detail::hostError(loadReply<8>().get<int32_t>(4));
    rpc_log("glueSetPIHandleSize( %p, %d ) -> %d\n", static_cast<void*>(handle), static_cast<int>(newSize),
            static_cast<int>(error));
    return error;
}

// The first lock asks for the size, allocates the copy and fetches the bytes; later locks only
// raise the count. Lock, lock, unlock, unlock gives counts of 1, 2, 1, 0, with the load at the
// first step and the store at the last.
void* glueLockPIHandle(PIHandle handle)
{
    if (isCurText(handle)) {
        GLUE_ASSERT(cur_text());
        return cur_text()->data();
    }
    auto entry = findLocked(hostValue(handle));
    if (entry == lockedList.end()) {
        const int32_t size = glueGetPIHandleSize(handle);
        // Checked before the cast to unsigned, where a negative size would become a very large
        // allocation.
        if (size < 0)
            detail::protocolViolation("size >= 0", __LINE__, __func__, "size " + std::to_string(size));
        LockedHandle fresh;
        fresh.handle = hostValue(handle);
        fresh.size = static_cast<uint32_t>(size);
        // One byte at least, so that even an empty handle locks to an address of its own.
        fresh.copy = std::make_unique<std::byte[]>(std::max<uint32_t>(fresh.size, 1));
        // Listed with a count of 0; the count rises only after the bytes have arrived.
        lockedList.push_front(std::move(fresh));
        entry = lockedList.begin();
        rpc_log("addToLockedList( %p, %d ) -> %p\n", static_cast<void*>(handle), static_cast<int>(size),
                static_cast<void*>(entry->copy.get()));

        request(S2M_LoadHandleMemory, handleRecord(handle));
        try {
            // An empty handle has no block to receive, so the host answers the request with a
            // plain M2S_Void.
            if (entry->size == 0)
                GLUE_EXPECT_REPLY(M2S_Void);
            else
                slaveBroker().receive_data_block(entry->copy.get(), entry->size);
        } catch (...) {
            // Without this, the next lock would find the entry and hand out a buffer that was
            // never filled.
            lockedList.erase(entry);
            throw;
        }
        rpc_log("glueLockPIHandle -- LoadHandleMemory done\n");
    }
    ++entry->lockCount;
    return entry->copy.get();
}

void glueUnlockPIHandle(PIHandle handle)
{
    if (isCurText(handle))
        return;
    const auto entry = findLocked(hostValue(handle));
    const bool lh = entry != lockedList.end();
    // An unlock without a matching lock stops here, before the end iterator could be used.
    GLUE_ASSERT(lh);
    // An inner unlock sends nothing; the changes stay in the copy until the count reaches 0.
    if (--entry->lockCount > 0)
        return;

    // The entry goes before the transfer, so that it never outlives its last lock.
    const LockedHandle unlocked = std::move(*entry);
    lockedList.erase(entry);
    request(S2M_StoreHandleMemory, handleRecord(handle));
    // As with the load, an empty handle sends no block, only the request and its M2S_Void reply.
    if (unlocked.size > 0) {
        // The master's clear-to-send is not examined: the stream's blocks are.
        slaveBroker().send_data_block(unlocked.copy.get(), unlocked.size);
    }
    GLUE_EXPECT_REPLY(M2S_Void);
    rpc_log("glueUnlockPIHandle -- StoreHandleMemory done\n");
    rpc_log("dropFromLockedList( %p ) handle = %p size = %d\n", static_cast<void*>(unlocked.copy.get()),
            static_cast<void*>(handle), static_cast<int>(unlocked.size));
}

} // namespace Vemra::Glue
