#pragma once
// The block filter's access to the host: the filter record of the current call and the host
// procedures it calls through that record.
//
// The record pointer is replaced at every call of the entry point. Every wrapper takes
// filterHostMutex around its one call into the host, so no two host procedures ever run at
// once, and answers the host's result; a procedure the host does not provide fails (kPIParamErr,
// a null value or false) without a call. None of them calls back into the filter, so the
// mutex is never taken twice.
//
// Threading: the host's calling thread; the mutex only guards the calls into the host.

#include "pluginapi/PIFilter.h"

#include <cstdint>
#include <mutex>

extern std::mutex filterHostMutex;

namespace Vemra::BlockFilter {

FilterRecord* currentRecord();
void setCurrentRecord(FilterRecord* record);

OSErr advanceState();

void disposeHandle(PIHandle handle);
// The handle's size, or -1 without the procedure.
std::int32_t handleSize(PIHandle handle);
// Locks without moving the block high; null on failure.
void* lockHandle(PIHandle handle);
void unlockHandle(PIHandle handle);

PIWriteDescriptor openWriteDescriptor();
OSErr closeWriteDescriptor(PIWriteDescriptor token, PIDescriptorHandle* descriptor);
OSErr putInteger(PIWriteDescriptor token, DescriptorKeyID key, std::int32_t value);

// Opens without a key array.
PIReadDescriptor openReadDescriptor(PIDescriptorHandle descriptor);
OSErr closeReadDescriptor(PIReadDescriptor token);
bool getKey(PIReadDescriptor token, DescriptorKeyID& key, DescriptorTypeID& type, std::int32_t& flags);
OSErr getInteger(PIReadDescriptor token, std::int32_t& value);
OSErr getText(PIReadDescriptor token, PIHandle& value);

} // namespace Vemra::BlockFilter
