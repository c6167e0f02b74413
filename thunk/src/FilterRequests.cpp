/*
 * Answers the requests the child sends while a filter selector runs, by calling the host's own
 * procedures through the record in hostContext(). serveFilterRequest picks a handler by message
 * code; the handler reads its request from the broker, calls the host and replies. A missing
 * procedure is answered with a neutral value or an error code, so the child is not left waiting.
 * Pixel requests differ: the host first brings up the rectangle, then rows are streamed straight
 * from or into its buffer, and a failure there throws instead of being answered.
 */
#include "FilterRequests.h"

#include "SelectorSupport.h"

#include "thunk/ParameterExchange.h"
#include "thunk/SelectorService.h"

#include "rpc/ChannelLog.h"
#include "rpc/FilterMessages.h"
#include "rpc/MsgPad.h"
#include "rpc/ParameterText.h"

#include "pluginapi/PIErrors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace Vemra::Thunk::detail {

using namespace RPC;

namespace {

// Sent as the error when the host lacks the procedure, and also when a handle or selector is
// refused before the call.
constexpr int32_t NoProcedure = kPIParamErr;

// Null outside a filter call and during About, so callers must test it.
FilterRecord* record()
{
    return hostContext().filterRecord;
}

// ---- abort, colour services, resources, properties ----

void serveTestAbort()
{
    // With no record or no abortProc the answer is 0, meaning no abort.
    const FilterRecord* r = record();
    const bool abort = r && r->abortProc && r->abortProc();
    replyError(M2S_Boolean, abort ? 1 : 0);
}

void serveColorServices()
{
    auto request = requestRecord<296>();
    // Starts as a copy of the request, so fields not overwritten below go back as they came.
    auto answer = request;
    const FilterRecord* r = record();
    const int16_t selector = request.get<int16_t>(10);
    // Out of range, the selector does not reach the host: the child gets the error at offset 8
    // with both gamut flags cleared.
    if (!r || !r->colorServices || selector < plugIncolorServicesChooseColor ||
        selector > plugIncolorServicesGetSpecialColor) {
        answer.put(8, static_cast<int16_t>(NoProcedure));
        answer.put(16, uint8_t{0});
        answer.put(17, uint8_t{0});
        reply(M2S_ColorServicesReply, answer);
        return;
    }
    ColorServicesInfo info{};
    info.infoSize = sizeof info;
    info.selector = selector;
    info.sourceSpace = request.get<int16_t>(12);
    info.resultSpace = request.get<int16_t>(14);
    // Four 16-bit components at offsets 18, 20, 22 and 24; the results go back to the same places.
    for (int i = 0; i < 4; ++i)
        info.colorComponents[i] = request.get<int16_t>(18 + 2 * i);
    // Both are declared outside the switch because info may hold a pointer to one of them until
    // colorServices has returned.
    PIStr255 prompt = {};
    PIPoint16 point{};
    switch (selector) {
    case plugIncolorServicesChooseColor:
        std::memcpy(prompt, request.at(40, sizeof prompt), sizeof prompt);
        info.selectorParameter.pickerPrompt = prompt;
        break;
    case plugIncolorServicesSamplePoint:
        point.h = static_cast<int16_t>(request.get<int32_t>(32));
        point.v = static_cast<int16_t>(request.get<int32_t>(36));
        info.selectorParameter.globalSamplePoint = &point;
        break;
    case plugIncolorServicesGetSpecialColor: info.selectorParameter.specialColorID = request.get<int32_t>(28); break;
    default: break;
    }
    const OSErr error = r->colorServices(&info);
    answer.put(8, static_cast<int16_t>(error));
    answer.put(14, info.resultSpace);
    answer.put(16, static_cast<uint8_t>(info.resultGamutInfoValid));
    answer.put(17, static_cast<uint8_t>(info.resultInGamut));
    for (int i = 0; i < 4; ++i)
        answer.put(18 + 2 * i, info.colorComponents[i]);
    reply(M2S_ColorServicesReply, answer);
}

const ResourceProcs* resources()
{
    const FilterRecord* r = record();
    return r ? r->resourceProcs : nullptr;
}

// The default branch is S2M_AddPIResource, as serveFilterRequest passes only four codes here. A
// further code routed to this method needs its own case, or it would be read as an add.
void serveResource(uint32_t code)
{
    const ResourceProcs* procs = resources();
    switch (code) {
    case S2M_CountPIResources: {
        const auto type = requestRecord<8>().get<uint32_t>(4);
        // A host without countProc looks to the child like one with no resources of that type.
        replyError(M2S_Int32, procs && procs->countProc ? procs->countProc(type) : 0);
        return;
    }
    case S2M_GetPIResource: {
        const auto request = requestRecord<12>();
        PIHandle handle = procs && procs->getProc ? procs->getProc(request.get<uint32_t>(4), request.get<int16_t>(8))
                                                  : nullptr;
        // Noted so that the handle can pass the accepted check when the child returns it with
        // S2M_AddPIResource or S2M_SetProperty.
        hostValues().issue(HostKind::Handle, valueOf(handle));
        WireRecord<16> answer;
        answer.put(8, valueOf(handle));
        reply(M2S_Handle, answer);
        return;
    }
    case S2M_DeletePIResource: {
        const auto request = requestRecord<12>();
        if (procs && procs->deleteProc)
            procs->deleteProc(request.get<uint32_t>(4), request.get<int16_t>(8));
        replyEmpty(M2S_Void);
        return;
    }
    default: {
        const auto request = requestRecord<24>();
        const uint64_t value = request.get<uint64_t>(8);
        int32_t error = NoProcedure;
        // A zero or refused handle does not reach the host; the child gets NoProcedure instead.
        if (procs && procs->addProc && value != 0 && accepted(HostKind::Handle, value))
            error = procs->addProc(request.get<uint32_t>(16), objectFrom<PIHandle>(value));
        replyError(M2S_Int32, error);
        return;
    }
    }
}

// The suite's procedure wins; getPropertyObsolete serves only when the suite or its member is
// absent. The simple value is at offset 20 and the handle at 24, the places serveSetProperty reads
// them from.
void serveGetProperty()
{
    const auto request = requestRecord<40>();
    const FilterRecord* r = record();
    GetPropertyProc get = nullptr;
    if (r && r->propertyProcs && r->propertyProcs->getPropertyProc)
        get = r->propertyProcs->getPropertyProc;
    else if (r)
        get = r->getPropertyObsolete;
    WireRecord<40> answer;
    if (!get) {
        answer.put(32, NoProcedure);
        reply(M2S_PropertyReply, answer);
        return;
    }
    // Both start at zero, so whichever one the host leaves unset is sent as zero and not as stack
    // contents.
    intptr_t simple = 0;
    PIHandle complex = nullptr;
    const OSErr error = get(request.get<uint32_t>(8), request.get<uint32_t>(12), request.get<int32_t>(16), &simple,
                            &complex);
    hostValues().issue(HostKind::Handle, valueOf(complex));
    answer.put(20, static_cast<int32_t>(simple));
    answer.put(24, valueOf(complex));
    answer.put(32, static_cast<int32_t>(error));
    reply(M2S_PropertyReply, answer);
}

void serveSetProperty()
{
    const auto request = requestRecord<40>();
    const FilterRecord* r = record();
    int32_t error = NoProcedure;
    const uint64_t complex = request.get<uint64_t>(24);
    // Setting has no older fallback: a host with only getPropertyObsolete can be read from, but a
    // set gets NoProcedure.
    if (r && r->propertyProcs && r->propertyProcs->setPropertyProc && accepted(HostKind::Handle, complex))
        error = r->propertyProcs->setPropertyProc(request.get<uint32_t>(8), request.get<uint32_t>(12),
                                                  request.get<int32_t>(16), request.get<int32_t>(20),
                                                  objectFrom<PIHandle>(complex));
    replyError(M2S_Int32, error);
}

// ---- parameters as text ----

// The length, then the text as a stream once the child is ready (one NUL byte when empty).
void serveReadParameters()
{
    const FilterRecord* r = record();
    const std::string text = read_params_as_string(r ? r->descriptorParameters : nullptr, r ? r->handleProcs : nullptr);
    // Announces the true length, so an empty text is reported as 0 although one byte follows. The
    // check below expects the child's go-ahead to be the current message by then; the block must
    // not be sent before it.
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
    // The length comes from the other process, so it is bounded before it sizes the buffer and
    // before the child is told to send.
    THUNK_CHECK(length <= MaxParameterTextSize, "length <= MaxParameterTextSize");
    replyEmpty(M2S_ClearToSend);
    // Matches the empty case of serveReadParameters: length 0 still receives one byte, which the
    // resize then drops, while length 12 receives and keeps 12.
    std::string text(std::max<uint32_t>(length, 1), '\0');
    broker().receive_data_block(text.data(), text.size());
    text.resize(length);
    FilterRecord* r = record();
    PIDescriptorParameters* parameters = r ? r->descriptorParameters : nullptr;
    write_params_from_string(parameters, r ? r->handleProcs : nullptr, text);
    WireRecord<16> answer;
    // Read after the write, so the child learns the descriptor the record holds now, or 0 without
    // parameters.
    answer.put(8, parameters ? valueOf(parameters->descriptor) : uint64_t{0});
    reply(M2S_Handle, answer);
}

// ---- pixel rectangles ----

int bytesPerSample(const FilterRecord& r)
{
    // The depth counts bits, so 16 gives 2 bytes; the image mode decides only when the depth is
    // not positive.
    if (r.depth > 0)
        return r.depth / 8;
    switch (r.imageMode) {
    case plugInModeGrayScale:
    case plugInModeRGBColor:
    case plugInModeCMYKColor:
    case plugInModeLabColor: return 1;
    case plugInModeGray16:
    case plugInModeRGB48:
    case plugInModeLab48:
    case plugInModeCMYK64: return 2;
    case plugInModeRGB96:
    case plugInModeGray32: return 4;
    default:
        rpc_log("*** Unknown bytes_per_channel: imageMode = %d ***\n", static_cast<int>(r.imageMode));
        return 1;
    }
}

// Callers log the reason first, because only the line and file are passed on. Nothing after the
// call runs, so the pixel handlers need no error returns.
[[noreturn]] void refuse(int line)
{
    throw silent_exception(line, __FILE__);
}

// An empty rectangle asks the host for nothing, so advanceState fetches only the one set
// afterwards. The 16-bit and 32-bit forms have to be emptied together.
void clearRects(FilterRecord& r)
{
    r.inRect = r.outRect = r.maskRect = PIRect16{};
    if (BigDocumentStruct* big = r.bigDocumentData)
        big->inRect32 = big->outRect32 = big->maskRect32 = PIRect32{};
}

int16_t clamp16(int32_t value)
{
    return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// Puts the request's rectangle and planes into the record and lets the host fetch it.
OSErr advanceTo(FilterRecord& r, const RectDataRequest& q)
{
    clearRects(r);
    // Both forms are prepared: a bottom edge of 50000 is 32767 in the 16-bit rectangle and 50000
    // in the 32-bit one.
    const PIRect16 small = {clamp16(q.top), clamp16(q.left), clamp16(q.bottom), clamp16(q.right)};
    const PIRect32 wide = {q.top, q.left, q.bottom, q.right};
    BigDocumentStruct* big = r.bigDocumentData;
    switch (q.rectNumber) {
    case RPC_InRect:
        r.inRect = small;
        if (big)
            big->inRect32 = wide;
        r.inLoPlane = q.loPlane;
        r.inHiPlane = q.hiPlane;
        break;
    case RPC_OutRect:
        r.outRect = small;
        if (big)
            big->outRect32 = wide;
        r.outLoPlane = q.loPlane;
        r.outHiPlane = q.hiPlane;
        break;
    // The mask, which has no plane range to set; the callers refuse higher numbers beforehand.
    default:
        r.maskRect = small;
        if (big)
            big->maskRect32 = wide;
        break;
    }
    const OSErr error = r.advanceState ? r.advanceState() : OSErr(kPIParamErr);
    // Empties the rectangles after a failure too. The data pointers and row sizes set by the host
    // stay, and rowsOf needs them.
    clearRects(r);
    return error;
}

// A view of the host's buffer, not a copy: rowSize is the bytes used in a row, stride the distance
// between row starts.
struct Rows {
    void* data = nullptr;
    int32_t stride = 0;
    size_t rowSize = 0;
    size_t rows = 0;
};

// The request's rows in the record after advanceState.
Rows rowsOf(FilterRecord& r, const RectDataRequest& q)
{
    Rows rows;
    // The plane range is inclusive, so 0 to 2 is three planes. With 2-byte samples and 100 columns
    // a row is 2 * 100 * 3 = 600 bytes; a mask has one plane of one byte.
    const size_t planes = q.rectNumber == RPC_MaskRect ? 1 : size_t(q.hiPlane - q.loPlane + 1);
    const size_t sample = q.rectNumber == RPC_MaskRect ? 1 : size_t(bytesPerSample(r));
    // Widened before subtracting, since the difference of two int32_t edges can overflow. The
    // callers have refused empty and reversed rectangles, so the difference is positive.
    rows.rowSize = sample * size_t(int64_t(q.right) - q.left) * planes;
    rows.rows = size_t(int64_t(q.bottom) - q.top);
    switch (q.rectNumber) {
    case RPC_InRect:
        rows.data = r.inData;
        rows.stride = r.inRowBytes;
        break;
    case RPC_OutRect:
        rows.data = r.outData;
        rows.stride = r.outRowBytes;
        break;
    default:
        rows.data = r.maskData;
        rows.stride = r.maskRowBytes;
        break;
    }
    if (!rows.data) {
        rpc_log_banner("Vemra::Thunk::processSelector() : no data to send");
        refuse(__LINE__);
    }
    // The sign is tested first, because a negative stride cast to size_t would be huge and pass
    // the size test. Rows of 600 bytes fit a stride of 640, but at 512 they would run into the
    // next row.
    if (rows.stride < 0 || rows.rowSize > size_t(rows.stride)) {
        rpc_log_banner("Vemra::Thunk::processSelector() : rows of %zu bytes in a buffer of %d bytes per row",
                       rows.rowSize, static_cast<int>(rows.stride));
        refuse(__LINE__);
    }
    return rows;
}

void serveGetRectData(FilterRecord& r)
{
    RectDataRequest q;
    broker().load(q);
    char trace[256];
    std::snprintf(trace, sizeof trace, "S2M_GetRectData (%s) [rNum=%d] [%d,%d,%d,%d] [%d:%d] : (%d,%d) [%d,%d] [%d,%d]\n",
                  r.bigDocumentData ? "bigData" : "smallData", static_cast<int>(q.rectNumber), q.left, q.top, q.bottom,
                  q.right, static_cast<int>(q.loPlane), static_cast<int>(q.hiPlane), static_cast<int>(r.imageMode),
                  static_cast<int>(r.depth), static_cast<int>(r.imageSize.h), static_cast<int>(r.imageSize.v),
                  static_cast<int>(r.planes), static_cast<int>(r.inTransparencyMask));
    rpc_log("%s", trace);
    if (q.top > q.bottom || q.left > q.right) {
        rpc_log_banner("Bad rectangle request %s", trace);
        refuse(__LINE__);
    }
    // This bound is what lets the default branches in advanceTo and rowsOf mean the mask.
    if (q.rectNumber > RPC_MaskRect) {
        rpc_log_banner("Vemra::Thunk::processSelector(): Unexpected rect number %d", static_cast<int>(q.rectNumber));
        refuse(__LINE__);
    }
    // rowsOf counts on at least one row, column and plane. A rectangle with top and bottom both 10
    // passes the first test and stops here.
    if (q.top == q.bottom || q.left == q.right || q.loPlane > q.hiPlane) {
        rpc_log_banner("Bad rectangle request %s", trace);
        refuse(__LINE__);
    }
    // Must precede rowsOf: the record's data pointers describe the requested rectangle only after
    // the host has advanced to it.
    const OSErr error = advanceTo(r, q);
    if (error != 0) {
        rpc_log_banner("Vemra::Thunk::processSelector() : S2M_GetRectData failed (advanceState return %d)\n",
                       static_cast<int>(error));
        refuse(__LINE__);
    }
    const Rows rows = rowsOf(r, q);
    // The stride steps over padding at the row ends: with 600 of 640 bytes used, 40 per row are
    // left out.
    if (!broker().send_data_block(rows.data, rows.rowSize, rows.rows, size_t(rows.stride))) {
        rpc_log_banner("Vemra::Thunk::processSelector(): Error sending data block");
        refuse(__LINE__);
    }
}

// Only the output rectangle can be written. advanceTo runs first although the pixels come from the
// child, because it makes the host supply the buffer they land in.
void serveSetRectData(FilterRecord& r)
{
    RectDataRequest q;
    broker().load(q);
    char trace[160];
    std::snprintf(trace, sizeof trace, "S2M_SetRectData [rNum=%d] [%d,%d,%d,%d] [%d:%d]\n",
                  static_cast<int>(q.rectNumber), q.left, q.top, q.bottom, q.right, static_cast<int>(q.loPlane),
                  static_cast<int>(q.hiPlane));
    rpc_log("%s", trace);
    if (q.rectNumber != RPC_OutRect) {
        rpc_log_banner("S2M_SetRectData: unexpected rect # %d", static_cast<int>(q.rectNumber));
        refuse(__LINE__);
    }
    if (q.top >= q.bottom || q.left >= q.right || q.loPlane > q.hiPlane) {
        rpc_log_banner("Bad rectangle request %s", trace);
        refuse(__LINE__);
    }
    const OSErr error = advanceTo(r, q);
    if (error != 0) {
        rpc_log_banner("Vemra::Thunk::processSelector() : S2M_SetRectData failed (advanceState return %d), %s\n",
                       static_cast<int>(error), r.bigDocumentData ? "bigDocumentData present" : "no bigDocumentData");
        refuse(__LINE__);
    }
    const Rows rows = rowsOf(r, q);
    // The go-ahead is sent only once the buffer has been checked, since the rows are received
    // straight into it; if sending fails, nothing is received.
    if (!broker().send_message(M2S_ClearToSend, nullptr, 0) ||
        !broker().receive_data_block(rows.data, rows.rowSize, rows.rows, size_t(rows.stride))) {
        rpc_log_banner("Vemra::Thunk::processSelector() : S2M_SetRectData/receive_data_block failed\n");
        refuse(__LINE__);
    }
    // Tells the child that its rows have arrived in the host's buffer.
    replyEmpty(M2S_Void);
}

} // namespace

// True means the request has been dealt with, even if the reply was an error; false leaves the
// code to the caller.
bool serveFilterRequest(uint32_t code)
{
    switch (code) {
    case S2M_TestAbort: serveTestAbort(); return true;
    case S2M_ColorServicesReq: serveColorServices(); return true;
    case S2M_CountPIResources:
    case S2M_GetPIResource:
    case S2M_DeletePIResource:
    case S2M_AddPIResource: serveResource(code); return true;
    case S2M_GetProperty: serveGetProperty(); return true;
    case S2M_SetProperty: serveSetProperty(); return true;
    case S2M_ReadParameters: serveReadParameters(); return true;
    case S2M_WriteParameters: serveWriteParameters(); return true;
    case S2M_GetRectData:
    case S2M_SetRectData:
        // The pixel handlers take the record by reference and have no reply for its absence, so it
        // is tested here.
        if (FilterRecord* r = record()) {
            if (code == S2M_GetRectData)
                serveGetRectData(*r);
            else
                serveSetRectData(*r);
            return true;
        }
        return false;
    default: return false;
    }
}

} // namespace Vemra::Thunk::detail
