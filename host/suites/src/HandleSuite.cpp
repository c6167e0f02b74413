// The Handle suite and the filter record's handle procs: two tables over one handle store.

#include "SuiteSupport.h"

namespace Vemra::Host::detail {

namespace {

PIHandle New(std::int32_t size)
{
    return withHost<PIHandle>(nullptr, nullptr, nullptr, [&](SuiteHost& h) { return h.handles().create(size); });
}

// The procedure returns nothing, so the store's result is dropped: a locked handle stays alive and
// the caller is not told.
void Dispose(PIHandle handle)
{
    hostVoidCall([&](SuiteHost& h) { h.handles().dispose(handle); });
}

void SetLock(PIHandle handle, PIBoolean lock, void** address, PIBoolean* oldLock)
{
    hostVoidCall([&](SuiteHost& h) {
        // The old state must be read before the lock below changes it, or a first lock would
        // already report itself.
        if (oldLock)
            *oldLock = h.handles().isLocked(handle);
        if (lock) {
            // The lock is taken even when address is null. An unknown handle stores null there,
            // and unlocking leaves *address alone.
            void* p = h.handles().lock(handle);
            if (address)
                *address = p;
        } else {
            h.handles().unlock(handle);
        }
    });
}

std::int32_t GetSize(PIHandle handle)
{
    // An unknown handle reports 0, the same as an empty block.
    return withHost<std::int32_t>(0, 0, 0, [&](SuiteHost& h) { return h.handles().size(handle).value_or(0); });
}

OSErr SetSize(PIHandle handle, std::int32_t newSize)
{
    return hostCall([&](SuiteHost& h) { return h.handles().resize(handle, newSize); });
}

// Does nothing, but fills its slot in both tables.
void RecoverSpace(std::int32_t)
{
}

void* Lock(PIHandle handle, PIBoolean)
{
    return withHost<void*>(nullptr, nullptr, nullptr, [&](SuiteHost& h) { return h.handles().lock(handle); });
}

void Unlock(PIHandle handle)
{
    hostVoidCall([&](SuiteHost& h) { h.handles().unlock(handle); });
}

PSHandleSuite2 suite = {
    .New = New,
    .Dispose = Dispose,
    .DisposeRegularHandle = Dispose,
    .SetLock = SetLock,
    .GetSize = GetSize,
    .SetSize = SetSize,
    .RecoverSpace = RecoverSpace,
};

// Shares its functions with the suite above, so a handle made through one table can be locked,
// resized or disposed of through the other.
HandleProcs procs = {
    .handleProcsVersion = kCurrentHandleProcsVersion,
    .numHandleProcs = kCurrentHandleProcsCount,
    .newProc = New,
    .disposeProc = Dispose,
    .getSizeProc = GetSize,
    .setSizeProc = SetSize,
    .lockProc = Lock,
    .unlockProc = Unlock,
    .recoverSpaceProc = RecoverSpace,
    .disposeRegularHandleProc = Dispose,
};

} // namespace

PSHandleSuite2* handleSuite()
{
    return &suite;
}

} // namespace Vemra::Host::detail

namespace Vemra::Host {

HandleProcs* SuiteHost::handleProcs()
{
    return &detail::procs;
}

} // namespace Vemra::Host
