#pragma once
// What the selector service's parts share: the protocol check, the suite cache, the
// host-value check and the broker's record forms. Internal to grandisor-thunk.
//
// Host's calling thread only.

#include "thunk/HostValues.h"
#include "thunk/ThunkMachine.h"

#include "rpc/WireRecord.h"

#include "pluginapi/ASZString.h"
#include "pluginapi/PIActions.h"
#include "pluginapi/PIHandleSuite.h"
#include "pluginapi/PIUIHooks.h"
#include "pluginapi/SPBasic.h"

#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <utility>

namespace Vemra::Thunk::detail {

// The assertion line "ASSERTION FAILED: RPC/ThunkSelectors:<line>, <function>: <condition>"
// in the channel log, then RPC::ProtocolError. The host process never ends for it.
[[noreturn]] void protocolViolation(const char* condition, int line, const char* function);

#define THUNK_CHECK(condition, text)                                         \
    do {                                                                     \
        if (!(condition))                                                    \
            ::Vemra::Thunk::detail::protocolViolation(text, __LINE__, __func__); \
    } while (false)

struct SuiteEntry {
    const void* suite = nullptr;
    int32_t count = 0;
    SPBasicSuite* basic = nullptr; // the SPBasic that acquired it
};

using SuiteKey = std::pair<std::string, int32_t>;
std::map<SuiteKey, SuiteEntry>& suiteCache();

// Set while the host's SuspendHistory runs our callback: failures wait here until the
// host call has returned.
std::exception_ptr& pendingFailure();
int& callbackDepth();

// Null when the child has not acquired the suite.
const void* cachedSuite(const char* name, int32_t version);
// Throws silent_exception (after the GetSuite line) when the child has not acquired it.
const void* acquiredSuite(const char* name, int32_t version);
const PSActionDescriptorProcs& descriptorSuite();
const PSActionReferenceProcs& referenceSuite();
const PSActionControlProcs& controlSuite();
const PSHandleSuite2* handleSuite();

std::string fourChars(int32_t code);
// The request's code name for the log, or its number.
std::string requestName(uint32_t code);

// Null or issued to the child; a refusal is logged.
bool accepted(HostKind kind, uint64_t value);

template <class T>
T objectFrom(uint64_t value)
{
    return reinterpret_cast<T>(static_cast<uintptr_t>(value));
}

template <class T>
uint64_t valueOf(T* object)
{
    return reinterpret_cast<uintptr_t>(object);
}

template <uint32_t Size>
RPC::WireRecord<Size> requestRecord()
{
    RPC::WireRecord<Size> record;
    broker().load(record);
    return record;
}

template <uint32_t Size>
void reply(uint32_t code, const RPC::WireRecord<Size>& record)
{
    broker().send_message(code, record);
}

void replyEmpty(uint32_t code);
// A 32-bit value at 4.
void replyError(uint32_t code, int32_t error);
// A 64-bit value at 8 and a 32-bit error at 16.
void replyValue(uint32_t code, uint64_t value, int32_t error);

} // namespace Vemra::Thunk::detail
