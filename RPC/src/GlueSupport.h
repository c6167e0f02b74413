#pragma once
// What the emulated suites share: the reply check and the fatal assertion.

#include "rpc/ChannelLog.h"
#include "rpc/GlueAPI.h"
#include "rpc/WireRecord.h"

#include <cstdint>
#include <string>

namespace Vemra::Glue::detail {

inline constexpr const char* GlueSource = "RPC/GlueAPI";

// The assertion line, then ProtocolError naming the proc, the condition and `found`.
[[noreturn]] void protocolViolation(const char* condition, int line, const char* function, const std::string& found);

// The reply in the pad must carry `code`; otherwise a protocol violation.
void expectReply(uint32_t code, const char* condition, int line, const char* function);

// Logs the assertion line and aborts: for misuse by the program's own code.
[[noreturn]] void assertionFailed(const char* condition, int line, const char* function);

// Sends a record (or the code alone) and returns when the master has answered.
template <uint32_t Size>
void request(uint32_t code, const RPC::WireRecord<Size>& record)
{
    slaveBroker().send_message(code, record);
}
inline void request(uint32_t code)
{
    slaveBroker().send_message(code, nullptr, 0);
}

template <uint32_t Size>
RPC::WireRecord<Size> loadReply()
{
    RPC::WireRecord<Size> record;
    slaveBroker().load(record);
    return record;
}

// A host error field: the host's 16-bit code, sign-extended into a wider field.
inline OSErr hostError(int64_t field)
{
    return static_cast<OSErr>(static_cast<uint16_t>(field & 0xFFFF));
}

template <class T>
uint64_t hostValue(T* object)
{
    return reinterpret_cast<uintptr_t>(object);
}

template <class T>
T objectFrom(uint64_t value)
{
    return reinterpret_cast<T>(static_cast<uintptr_t>(value));
}

} // namespace Vemra::Glue::detail

#define GLUE_EXPECT_REPLY(code) \
    ::Vemra::Glue::detail::expectReply(code, "message_code() == " #code, __LINE__, __func__)

#define GLUE_ASSERT(condition)                                                   \
    do {                                                                         \
        if (!(condition))                                                        \
            ::Vemra::Glue::detail::assertionFailed(#condition, __LINE__, __func__); \
    } while (false)
