/*
 * Copies records out of the message pad after checking their size, and packs text into
 * fixed-length fields.
 */
#include "rpc/Messages.h"

#include "rpc/ChannelLog.h"

#include <algorithm>
#include <stdexcept>

namespace Vemra::RPC {

// A record begins with its own size, which must equal expectedSize and fit within the pad's data
// size; extra bytes are only logged.
void SimpleMsgBase::load(const RpcMsgPad& pad, void* record, uint32_t expectedSize)
{
    const uint32_t total = pad.get_data_size();
    uint32_t found;
    std::memcpy(&found, pad.data(), sizeof found);
    if (found != expectedSize || total != found)
        rpc_log("SimpleMsgBase::load()  : expected %08X, size in buffer %08X, total %d\n", expectedSize, found,
                static_cast<int>(total));
    if (total < found)
        throw std::runtime_error("SimpleMsgBase::load failed -- small buffer");
    if (found != expectedSize)
        throw std::runtime_error("SimpleMsgBase::load failed -- invalid size");
    std::memcpy(record, pad.data(), found);
}

void setTextField(char (&field)[TextFieldSize], std::string_view text)
{
    // Longer text is cut and leaves no terminator; textField() then returns the whole field.
    const size_t n = std::min(text.size(), TextFieldSize);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, TextFieldSize - n);
}

std::string_view textField(const char (&field)[TextFieldSize])
{
    const auto* end = std::find(field, field + TextFieldSize, '\0');
    return {field, static_cast<size_t>(end - field)};
}

} // namespace Vemra::RPC
