/*
 * Wraps the host's callbacks so that the rest of the filter need not test for missing tables. The
 * entry point stores the record of the current call, and each wrapper finds its procedure through
 * it, answers a fallback value if any link is null, and otherwise makes the call under one mutex.
 * The lookup happens before the lock, so the mutex covers the host's procedures and not the record
 * pointer.
 */
#include "FilterHost.h"

#include "pluginapi/PIErrors.h"

// Not recursive: a wrapper must not call another wrapper while it holds this, or the thread would
// wait for itself.
std::mutex filterHostMutex;

namespace Vemra::BlockFilter {

namespace {

// Borrowed from the host and never freed here. It is replaced at the next entry-point call and may
// be null, which every lookup below allows for.
FilterRecord* record = nullptr;

HandleProcs* handleProcs() { return record ? record->handleProcs : nullptr; }

// The descriptor parameters are optional in a record, so both links are checked before the table
// is taken.
ReadDescriptorProcs* readProcs()
{
    return record && record->descriptorParameters ? record->descriptorParameters->readDescriptorProcs : nullptr;
}

WriteDescriptorProcs* writeProcs()
{
    return record && record->descriptorParameters ? record->descriptorParameters->writeDescriptorProcs : nullptr;
}

} // namespace

FilterRecord* currentRecord() { return record; }

void setCurrentRecord(FilterRecord* r) { record = r; }

// The host's procedure takes no arguments: it works from the rectangles and planes in the record,
// so these must be set first. A missing procedure is an error, since the caller would otherwise
// use buffers that were never filled.
OSErr advanceState()
{
    if (!record || !record->advanceState)
        return kPIParamErr;
    std::lock_guard lock(filterHostMutex);
    return record->advanceState();
}

// Without a dispose procedure the handle is simply left as it is.
void disposeHandle(PIHandle handle)
{
    HandleProcs* procs = handleProcs();
    if (!procs || !procs->disposeProc)
        return;
    std::lock_guard lock(filterHostMutex);
    procs->disposeProc(handle);
}

// Answers -1 when the size cannot be asked, which keeps that case apart from an empty handle of
// size 0.
std::int32_t handleSize(PIHandle handle)
{
    HandleProcs* procs = handleProcs();
    if (!procs || !procs->getSizeProc)
        return -1;
    std::lock_guard lock(filterHostMutex);
    return procs->getSizeProc(handle);
}

// Null when the host offers no locking. A handle that was locked is let go with unlockHandle once
// its bytes have been used.
void* lockHandle(PIHandle handle)
{
    HandleProcs* procs = handleProcs();
    if (!procs || !procs->lockProc)
        return nullptr;
    std::lock_guard lock(filterHostMutex);
    return procs->lockProc(handle, 0);
}

void unlockHandle(PIHandle handle)
{
    HandleProcs* procs = handleProcs();
    if (!procs || !procs->unlockProc)
        return;
    std::lock_guard lock(filterHostMutex);
    procs->unlockProc(handle);
}

// The token collects the values put into it until closeWriteDescriptor turns it into a descriptor.
// Null means there is nothing to write to, and callers must stop there.
PIWriteDescriptor openWriteDescriptor()
{
    WriteDescriptorProcs* procs = writeProcs();
    if (!procs || !procs->openWriteDescriptorProc)
        return nullptr;
    std::lock_guard lock(filterHostMutex);
    return procs->openWriteDescriptorProc();
}

// When the procedure is missing, *descriptor is not written, so the caller should set it to a
// known value first, as reportError does.
OSErr closeWriteDescriptor(PIWriteDescriptor token, PIDescriptorHandle* descriptor)
{
    WriteDescriptorProcs* procs = writeProcs();
    if (!procs || !procs->closeWriteDescriptorProc)
        return kPIParamErr;
    std::lock_guard lock(filterHostMutex);
    return procs->closeWriteDescriptorProc(token, descriptor);
}

OSErr putInteger(PIWriteDescriptor token, DescriptorKeyID key, std::int32_t value)
{
    WriteDescriptorProcs* procs = writeProcs();
    if (!procs || !procs->putIntegerProc)
        return kPIParamErr;
    std::lock_guard lock(filterHostMutex);
    return procs->putIntegerProc(token, key, value);
}

PIReadDescriptor openReadDescriptor(PIDescriptorHandle descriptor)
{
    ReadDescriptorProcs* procs = readProcs();
    if (!procs || !procs->openReadDescriptorProc)
        return nullptr;
    std::lock_guard lock(filterHostMutex);
    return procs->openReadDescriptorProc(descriptor, nullptr);
}

OSErr closeReadDescriptor(PIReadDescriptor token)
{
    ReadDescriptorProcs* procs = readProcs();
    if (!procs || !procs->closeReadDescriptorProc)
        return kPIParamErr;
    std::lock_guard lock(filterHostMutex);
    return procs->closeReadDescriptorProc(token);
}

// The host answers nonzero as long as it has another key. A missing procedure looks like the end
// of the keys, so a reading loop stops; key, type and flags are then not set here.
bool getKey(PIReadDescriptor token, DescriptorKeyID& key, DescriptorTypeID& type, std::int32_t& flags)
{
    ReadDescriptorProcs* procs = readProcs();
    if (!procs || !procs->getKeyProc)
        return false;
    std::lock_guard lock(filterHostMutex);
    return procs->getKeyProc(token, &key, &type, &flags) != 0;
}

// Reads the value of the key that getKey last returned. Without a procedure, value keeps what the
// caller put in it.
OSErr getInteger(PIReadDescriptor token, std::int32_t& value)
{
    ReadDescriptorProcs* procs = readProcs();
    if (!procs || !procs->getIntegerProc)
        return kPIParamErr;
    std::lock_guard lock(filterHostMutex);
    return procs->getIntegerProc(token, &value);
}

// The text arrives in a host handle and not as a C string: its length comes from handleSize and
// its bytes from lockHandle.
OSErr getText(PIReadDescriptor token, PIHandle& value)
{
    ReadDescriptorProcs* procs = readProcs();
    if (!procs || !procs->getTextProc)
        return kPIParamErr;
    std::lock_guard lock(filterHostMutex);
    return procs->getTextProc(token, &value);
}

} // namespace Vemra::BlockFilter
