// The pixel rectangles of the local filter record: loaded from and saved to the host over the
// channel, and the filter record's data pointers into them.

#include "rpc/GlueFilterRecord.h"

#include "GlueSupport.h"

#include "rpc/GlueFilterProcs.h"

#include "pluginapi/PIErrors.h"

#include <algorithm>
#include <array>

namespace Vemra::Glue {

using namespace RPC;

namespace {

// One holder for each RectNumber, created at first use and kept between calls, which is what lets
// a later request be met without a transfer.
std::array<RectHolder, 3>& holders()
{
    static std::array<RectHolder, 3> rects;
    return rects;
}

RectBounds bounds(const PIRect16& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

RectBounds bounds(const PIRect32& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// Each factor is widened to 64 bits before multiplying: 30000 x 30000 pixels with 4 planes of 2
// bytes is 7,200,000,000, too much for 32 bits. The result means something only for a rectangle
// that is not reversed.
uint64_t byteCount(const RectBounds& r, int planes, int bytesPerSample)
{
    return static_cast<uint64_t>(r.right - r.left) * static_cast<uint64_t>(r.bottom - r.top) *
           static_cast<uint64_t>(planes) * static_cast<uint64_t>(bytesPerSample);
}

// The 32-bit size of the big document record is used whenever that record is present.
RectBounds imageBounds()
{
    const FilterRecord& r = *filterRecord();
    if (r.bigDocumentData)
        return {0, 0, r.bigDocumentData->imageSize32.h, r.bigDocumentData->imageSize32.v};
    return {0, 0, r.imageSize.h, r.imageSize.v};
}

// Rounds up to a multiple of 64: 1 and 64 give 64, 65 gives 128. The sum is made in 64 bits so
// that adding 63 cannot overflow.
int32_t roundUp64(int32_t value)
{
    return static_cast<int32_t>((static_cast<int64_t>(value) + 63) / 64 * 64);
}

bool foreignByteOrder()
{
    return slaveBroker().is_foreign_byte_order();
}

// Points the record's data at the rectangles it asks for; empty rectangles get no data.
void fixPointers()
{
    FilterRecord& r = *filterRecord();
    auto point = [](RectNumber number, int lo, void*& data, int32_t& rowBytes, int32_t* columnBytes,
                    int32_t* planeBytes) {
        const RectBounds rect = requestedRect(number);
        RectHolder& holder = rectData(number);
        // Cleared first, so a rectangle that turns out empty leaves a null pointer and zero steps,
        // not those of an earlier one.
        data = nullptr;
        rowBytes = 0;
        if (columnBytes)
            *columnBytes = 0;
        if (planeBytes)
            *planeBytes = 0;
        if (rect.empty())
            return;
        // The holder may cover more than was asked for, so the pointer goes to the requested
        // corner while the row step is that of the whole buffer.
        data = holder.at(rect, lo);
        rowBytes = static_cast<int32_t>(holder.rowBytes());
        if (columnBytes)
            *columnBytes = static_cast<int32_t>(holder.columnBytes());
        if (planeBytes)
            *planeBytes = holder.bytesPerSample();
    };
    const RectBounds inR = requestedRect(RPC_InRect);
    const RectBounds outR = requestedRect(RPC_OutRect);
    const RectBounds maskR = requestedRect(RPC_MaskRect);
    // at() does no range check, so the holders must be known to cover the requests before pointers
    // are made from them.
    GLUE_ASSERT(inR.empty() || rectData( RPC_InRect ).haveData( inR, filterRecord()->inLoPlane, filterRecord()->inHiPlane ));
    GLUE_ASSERT(outR.empty() || rectData( RPC_OutRect ).haveData( outR, filterRecord()->outLoPlane, filterRecord()->outHiPlane ));
    GLUE_ASSERT(maskR.empty() || rectData( RPC_MaskRect ).haveData( maskR, 0, 0 ));
    point(RPC_InRect, r.inLoPlane, r.inData, r.inRowBytes, &r.inColumnBytes, &r.inPlaneBytes);
    point(RPC_OutRect, r.outLoPlane, r.outData, r.outRowBytes, &r.outColumnBytes, &r.outPlaneBytes);
    point(RPC_MaskRect, 0, r.maskData, r.maskRowBytes, nullptr, nullptr);
}

// Used when a load fails, since holders may have been cleared by then and the old pointers would
// lead into freed buffers.
void dropPointers()
{
    FilterRecord& r = *filterRecord();
    r.inData = r.outData = r.maskData = nullptr;
    r.inRowBytes = r.outRowBytes = r.maskRowBytes = 0;
}

} // namespace

// Clears before testing, so a refusal leaves an empty holder and not the previous contents.
bool RectHolder::setRect(const RectBounds& rect, int loPlane, int hiPlane, int bytesPerSample, uint64_t maxBytes)
{
    clear();
    const uint64_t size = byteCount(rect, hiPlane - loPlane + 1, bytesPerSample);
    // For an empty or reversed rectangle the size may have wrapped round, but such a rectangle is
    // refused here before the size is used.
    if (rect.empty() || hiPlane < loPlane || bytesPerSample <= 0 || size > maxBytes)
        return false;
    buffer.resize(static_cast<size_t>(size));
    bounds = rect;
    lo = loPlane;
    hi = hiPlane;
    sampleBytes = bytesPerSample;
    return true;
}

void RectHolder::clear()
{
    buffer.clear();
    buffer.shrink_to_fit();
    bounds = {};
    lo = 0;
    // With lo at 0 this makes the plane count, and with it columnBytes(), zero.
    hi = -1;
    sampleBytes = 0;
}

// Tests for containment, not equality: a holder of columns 0 to 128 serves a request for 10 to
// 100. An empty request gives false, so callers deal with that case first.
bool RectHolder::haveData(const RectBounds& rect, int loPlane, int hiPlane) const
{
    return !empty() && !rect.empty() && rect.left >= bounds.left && rect.top >= bounds.top &&
           rect.right <= bounds.right && rect.bottom <= bounds.bottom && loPlane >= lo && hiPlane <= hi &&
           loPlane <= hiPlane;
}

// Rows follow each other without padding, and the samples of one pixel lie side by side, plane by
// plane.
size_t RectHolder::rowBytes() const
{
    return static_cast<size_t>(bounds.right - bounds.left) * columnBytes();
}

size_t RectHolder::columnBytes() const
{
    return static_cast<size_t>(hi - lo + 1) * static_cast<size_t>(sampleBytes);
}

// Finds the sample by row, then pixel, then plane. In a holder starting at 0,0 that is 128 wide
// with planes 0 to 2 of one byte, a row is 384 bytes, so left 10, top 2, plane 1 is at 2*384 +
// 10*3 + 1 = 799. The position must lie inside the holder.
std::byte* RectHolder::at(const RectBounds& rect, int plane)
{
    return buffer.data() + static_cast<size_t>(rect.top - bounds.top) * rowBytes() +
           static_cast<size_t>(rect.left - bounds.left) * columnBytes() +
           static_cast<size_t>(plane - lo) * static_cast<size_t>(sampleBytes);
}

// at() throws for a number outside the three holders.
RectHolder& rectData(RectNumber number)
{
    return holders().at(number);
}

RectBounds requestedRect(RectNumber number)
{
    const FilterRecord& r = *filterRecord();
    if (const BigDocumentStruct* big = r.bigDocumentData) {
        const PIRect32& wide = number == RPC_InRect ? big->inRect32 : number == RPC_OutRect ? big->outRect32 : big->maskRect32;
        // An empty 32-bit rectangle does not count as a request; the 16-bit one of the record is
        // used then.
        if (!bounds(wide).empty())
            return bounds(wide);
    }
    return bounds(number == RPC_InRect ? r.inRect : number == RPC_OutRect ? r.outRect : r.maskRect);
}

// Enlarges a request to the next multiples of 64 at the right and bottom, within the image, so
// that a nearby later request may be met from the same buffer. In an image 120 wide and 1000 high,
// [0,0,100,100] becomes [0,0,120,128].
RectBounds checkLoadRectData(const RectBounds& rect, int planes, int bytesPerSample, const RectBounds& image,
                             uint64_t maxBytes)
{
    // Already over the limit, so there is no room to grow; whether it can be loaded at all is
    // decided by setRect with its own limit.
    if (byteCount(rect, planes, bytesPerSample) > maxBytes)
        return rect;
    RectBounds grown = rect;
    grown.right = std::max(rect.right, std::min(image.right, roundUp64(rect.right)));
    grown.bottom = std::max(rect.bottom, std::min(image.bottom, roundUp64(rect.bottom)));
    // Gives up the extra rows first, then the extra columns. With one plane of one byte and a
    // limit of 12000, [0,0,120,128] takes 15360 bytes and falls back to [0,0,120,100], which just
    // fits.
    if (byteCount(grown, planes, bytesPerSample) > maxBytes) {
        grown.bottom = rect.bottom;
        if (byteCount(grown, planes, bytesPerSample) > maxBytes)
            grown = rect;
    }
    if (!(grown == rect))
        rpc_log("checkLoadRectData: expand rect from [%d,%d:%d,%d] to [%d,%d:%d,%d]\n", rect.left, rect.top,
                rect.right, rect.bottom, grown.left, grown.top, grown.right, grown.bottom);
    return grown;
}

bool loadRectData(RectNumber number, const RectBounds& rect, int loPlane, int hiPlane)
{
    if (rect.empty())
        return true;
    RectHolder& holder = rectData(number);
    // Besides saving a transfer, this keeps what the plug-in has already drawn into the buffer; a
    // reload would overwrite it.
    if (holder.haveData(rect, loPlane, hiPlane))
        return true;
    holder.clear();
    const FilterRecord& r = *filterRecord();
    const bool mask = number == RPC_MaskRect;
    // The mask is handled as one plane of single bytes, whatever the image mode.
    const int bytesPerSample = mask ? 1 : bytesPerChannel(r.imageMode);
    const int planes = mask ? 1 : r.planes;
    const RectBounds image = imageBounds();
    // Refused before anything is sent. The plane checks also matter because the numbers are
    // narrowed to uint8_t in the request.
    if (bytesPerSample == 0 || loPlane < 0 || hiPlane < loPlane || hiPlane >= planes || rect.left < 0 ||
        rect.top < 0 || rect.right > image.right || rect.bottom > image.bottom) {
        rpc_log("Vemra::Glue::loadRectData( %d ) : refused [%d,%d,%d,%d] [%d:%d] of a %dx%d image, mode %d\n",
                static_cast<int>(number), rect.left, rect.top, rect.right, rect.bottom, loPlane, hiPlane,
                image.right, image.bottom, static_cast<int>(r.imageMode));
        return false;
    }
    // Growth is held to what one message carries, while the rectangle itself may take up to the
    // larger stream limit given to setRect.
    const uint64_t messageSize = std::min<uint64_t>(RpcMsgPad::MaxDataSize, slaveBroker().get_max_data_size());
    const RectBounds grown = checkLoadRectData(rect, hiPlane - loPlane + 1, bytesPerSample, image, messageSize);
    if (!holder.setRect(grown, loPlane, hiPlane, bytesPerSample, RpcMsgPad::MaxDataStreamSize)) {
        rpc_log("Vemra::Glue::loadRectData( %d ) : [%d,%d,%d,%d] [%d:%d] is more than the channel carries\n",
                static_cast<int>(number), rect.left, rect.top, rect.right, rect.bottom, loPlane, hiPlane);
        return false;
    }
    RectDataRequest request;
    request.left = grown.left;
    request.top = grown.top;
    request.bottom = grown.bottom;
    request.right = grown.right;
    request.loPlane = static_cast<uint8_t>(loPlane);
    request.hiPlane = static_cast<uint8_t>(hiPlane);
    request.rectNumber = number;
    rpc_log("Vemra::Glue::loadRectData( %d ) : [%d,%d,%d,%d] [%d:%d]\n", static_cast<int>(number), grown.left,
            grown.top, grown.right, grown.bottom, loPlane, hiPlane);
    slaveBroker().send_message(S2M_GetRectData, request);
    GLUE_EXPECT_REPLY(M2S_DataStream);
    if (!slaveBroker().receive_data_block(holder.bytes().data(), holder.bytes().size())) {
        // A partly filled buffer must not stay, or haveData() would report it as loaded next time.
        holder.clear();
        return false;
    }
    // Adapts the samples in place to the image mode and byte order; single mask bytes need no such
    // step.
    if (!mask)
        fixBuffer(holder.bytes(), r.imageMode, foreignByteOrder());
    return true;
}

bool syncRectsLoad()
{
    const FilterRecord& r = *filterRecord();
    // Stops at the first rectangle that fails. The pointers are set only after all three have
    // loaded, because fixPointers() asserts each one that is not empty.
    const bool loaded = loadRectData(RPC_MaskRect, requestedRect(RPC_MaskRect), 0, 0) &&
                        loadRectData(RPC_OutRect, requestedRect(RPC_OutRect), r.outLoPlane, r.outHiPlane) &&
                        loadRectData(RPC_InRect, requestedRect(RPC_InRect), r.inLoPlane, r.inHiPlane);
    if (!loaded) {
        dropPointers();
        return false;
    }
    fixPointers();
    return true;
}

// Sends the output buffer back and empties the holder. Without force this happens only when the
// record asks for an output area the holder does not cover; a holder with nothing in it counts as
// saved.
bool saveOutRectData(bool force)
{
    RectHolder& holder = rectData(RPC_OutRect);
    if (holder.empty())
        return true;
    const FilterRecord& r = *filterRecord();
    if (!force) {
        const RectBounds rect = requestedRect(RPC_OutRect);
        // The plug-in may still be drawing into this buffer, or has asked for no new one, so the
        // pixels stay here for a later save.
        if (rect.empty() || rect == holder.rect() || holder.haveData(rect, r.outLoPlane, r.outHiPlane))
            return true;
    }
    // The area and planes come from the holder, not from the record, which may already name the
    // next rectangle. The reference is good only until the holder is cleared below.
    const RectBounds& rect = holder.rect();
    RectDataRequest request;
    request.left = rect.left;
    request.top = rect.top;
    request.bottom = rect.bottom;
    request.right = rect.right;
    request.loPlane = static_cast<uint8_t>(holder.loPlane());
    request.hiPlane = static_cast<uint8_t>(holder.hiPlane());
    request.rectNumber = RPC_OutRect;
    rpc_log("Vemra::Glue::saveOutRectData() : [%d,%d,%d,%d] [%d:%d]\n", rect.left, rect.top, rect.right,
            rect.bottom, holder.loPlane(), holder.hiPlane());
    slaveBroker().send_message(S2M_SetRectData, request);
    GLUE_EXPECT_REPLY(M2S_ClearToSend);
    // Done in place, so from here on the buffer holds the samples as they are to be sent.
    fixBuffer(holder.bytes(), r.imageMode, foreignByteOrder());
    if (!slaveBroker().send_data_block(holder.bytes().data(), holder.bytes().size())) {
        rpc_log_banner("Vemra::Glue::saveOutRectData() : send_data_block() failed");
        return false;
    }
    GLUE_EXPECT_REPLY(M2S_Void);
    // Cleared only once the host has confirmed with M2S_Void.
    holder.clear();
    // The pointer led into the buffer just released.
    if (r.outData)
        filterRecord()->outData = nullptr;
    return true;
}

// The save has to come first: loading a new output rectangle clears the holder, and pixels not yet
// sent would be lost. When the output moves from columns 0-64 to an area outside the holder, the
// old pixels go out, the holder is emptied, and the new area is loaded.
OSErr glueAdvanceState()
{
    if (!saveOutRectData(false)) {
        rpc_log("glueAdvanceState() : syncRectsSave error\n");
        return kPIParamErr;
    }
    if (!syncRectsLoad()) {
        rpc_log("glueAdvanceState() : syncRectsLoad error\n");
        return kPIParamErr;
    }
    return kPINoErr;
}

} // namespace Vemra::Glue
