#pragma once
// Record framing and the records of the general messages.
//
// Every record begins with a u32 holding its total size and travels whole: the
// message's data size equals the record's size. A reader loads the pad's data into a
// local record whose size field already holds the size it expects
// (`SimpleMsgBase::load`), which refuses any other size with a std::runtime_error.
// Fields a layout leaves "not set" are zero in records of this program.

#include "rpc/MsgPad.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace Vemra::RPC {

struct SimpleMsgBase {
    // Copies the pad's current data into `record` (of `expectedSize` bytes).
    // Throws std::runtime_error "SimpleMsgBase::load failed -- small buffer" when the
    // pad's data size is below the size field found in the data, and
    // "SimpleMsgBase::load failed -- invalid size" when that size field is not
    // `expectedSize`. A data size above the size field is accepted (and logged).
    static void load(const RpcMsgPad& pad, void* record, uint32_t expectedSize);

    // The record form: the expected size is the record's own size field.
    template <class Record>
    static void load(const RpcMsgPad& pad, Record& record)
    {
        static_assert(std::is_trivially_copyable_v<Record>);
        load(pad, &record, record.size);
    }
};

// Text fields of 64 bytes: filled up to 64 bytes and padded with zeros (a text of 64
// bytes or more fills the field without a terminator); read up to the first zero or
// the end of the field.
inline constexpr size_t TextFieldSize = 64;
void setTextField(char (&field)[TextFieldSize], std::string_view text);
std::string_view textField(const char (&field)[TextFieldSize]);

// M2S_Init: the master's hello.
struct InitMsg {
    uint32_t size = 8;
    int32_t entryPoint = 0; // the master of this system sends 0
};

// S2M_Inited: the answer to the hello.
struct InitedMsg {
    uint32_t size = 24;
    uint32_t unused0 = 0;
    uint64_t zero = 0;
    int32_t slavePid = 0;
    uint32_t unused1 = 0;
};

// M2S_Automation: one automation call of the host. `self`, `globals` and
// `descriptor` are host values, carried but never dereferenced by the program.
struct AutomationCallMsg {
    uint32_t size = 176;
    uint32_t unused0 = 0;
    char caller[TextFieldSize] = {};
    char selector[TextFieldSize] = {};
    uint64_t self = 0;
    uint64_t globals = 0;
    int32_t playInfo = 0;   // set only with action parameters
    int32_t recordInfo = 0; // set only with action parameters
    uint64_t descriptor = 0;
    uint8_t hasActionParameters = 0; // 1 for caller "PS Photoshop" with selector "Do It"
    uint8_t unused1[7] = {};
};

// S2M_AutomationFinish: the end of one automation call.
struct AutomationFinishMsg {
    uint32_t size = 48;
    uint32_t unused0 = 0;
    uint64_t descriptor = 0;
    uint32_t hasActionParameters = 0;
    int32_t recordInfo = 0;
    uint8_t unused1[16] = {};
    int32_t result = 0;
    uint32_t unused2 = 0;
};

// S2M_Return, 24-byte form: the end of the About filter selector.
struct ReturnMsg {
    uint32_t size = 24;
    uint32_t unused0 = 0;
    int64_t data = 0;
    int16_t result = 0;
    uint8_t unused1[6] = {};
};

// The layouts are the channel's format: keep them in sync with the peer.
static_assert(sizeof(InitMsg) == 8 && offsetof(InitMsg, entryPoint) == 4);
static_assert(sizeof(InitedMsg) == 24 && offsetof(InitedMsg, zero) == 8 && offsetof(InitedMsg, slavePid) == 16);
static_assert(sizeof(AutomationCallMsg) == 176);
static_assert(offsetof(AutomationCallMsg, caller) == 8 && offsetof(AutomationCallMsg, selector) == 72);
static_assert(offsetof(AutomationCallMsg, self) == 136 && offsetof(AutomationCallMsg, globals) == 144);
static_assert(offsetof(AutomationCallMsg, playInfo) == 152 && offsetof(AutomationCallMsg, recordInfo) == 156);
static_assert(offsetof(AutomationCallMsg, descriptor) == 160 && offsetof(AutomationCallMsg, hasActionParameters) == 168);
static_assert(sizeof(AutomationFinishMsg) == 48);
static_assert(offsetof(AutomationFinishMsg, descriptor) == 8 && offsetof(AutomationFinishMsg, hasActionParameters) == 16);
static_assert(offsetof(AutomationFinishMsg, recordInfo) == 20 && offsetof(AutomationFinishMsg, result) == 40);
static_assert(sizeof(ReturnMsg) == 24 && offsetof(ReturnMsg, data) == 8 && offsetof(ReturnMsg, result) == 16);

} // namespace Vemra::RPC
