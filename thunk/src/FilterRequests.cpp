#include "FilterRequests.h"

#include "SelectorSupport.h"

#include "thunk/ParameterExchange.h"

#include "rpc/ChannelLog.h"
#include "rpc/MsgPad.h"
#include "rpc/ParameterText.h"

#include "pluginapi/PIErrors.h"

#include <string>

namespace Vemra::Thunk::detail {

using namespace RPC;

namespace {

constexpr int32_t NoProcedure = kPIParamErr;

void serveColorServices()
{
    auto record = requestRecord<296>();
    record.put(8, static_cast<int16_t>(NoProcedure));
    record.put(16, uint8_t{0});
    record.put(17, uint8_t{0});
    reply(M2S_ColorServicesReply, record);
}

void serveGetProperty()
{
    requestRecord<40>();
    WireRecord<40> answer;
    answer.put(32, NoProcedure);
    reply(M2S_PropertyReply, answer);
}

// The length, then the text as a stream once the child is ready (one NUL byte when empty).
void serveReadParameters()
{
    const std::string text = read_params_as_string(nullptr, nullptr);
    replyError(M2S_Int32, static_cast<int32_t>(text.size()));
    THUNK_CHECK(broker().message_code() == S2M_ClearToSend, "message_code() == S2M_ClearToSend");
    const char nul = 0;
    if (text.empty())
        broker().send_data_block(&nul, 1);
    else
        broker().send_data_block(text.data(), text.size());
}

void serveWriteParameters()
{
    const uint32_t length = requestRecord<8>().get<uint32_t>(4);
    THUNK_CHECK(length <= MaxParameterTextSize, "length <= MaxParameterTextSize");
    replyEmpty(M2S_ClearToSend);
    std::string text(std::max<uint32_t>(length, 1), '\0');
    broker().receive_data_block(text.data(), text.size());
    text.resize(length);
    write_params_from_string(nullptr, nullptr, text);
    WireRecord<16> answer;
    reply(M2S_Handle, answer);
}

} // namespace

bool serveFilterRequest(uint32_t code)
{
    switch (code) {
    case S2M_TestAbort: replyError(M2S_Boolean, 0); return true;
    case S2M_ColorServicesReq: serveColorServices(); return true;
    case S2M_CountPIResources:
        requestRecord<8>();
        replyError(M2S_Int32, 0);
        return true;
    case S2M_GetPIResource:
        requestRecord<12>();
        reply(M2S_Handle, WireRecord<16>());
        return true;
    case S2M_DeletePIResource:
        requestRecord<12>();
        replyEmpty(M2S_Void);
        return true;
    case S2M_AddPIResource:
        requestRecord<24>();
        replyError(M2S_Int32, NoProcedure);
        return true;
    case S2M_GetProperty: serveGetProperty(); return true;
    case S2M_SetProperty:
        requestRecord<40>();
        replyError(M2S_Int32, NoProcedure);
        return true;
    case S2M_ReadParameters: serveReadParameters(); return true;
    case S2M_WriteParameters: serveWriteParameters(); return true;
    default: return false;
    }
}

} // namespace Vemra::Thunk::detail
